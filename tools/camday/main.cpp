// camday: the client of the demo's day on a camera, one step per command.
//
//   camday config              the published configuration, key=value lines
//   camday requests PASSWORD   through mainctrl: a section read and changed,
//                              a login, a session check, a device command and
//                              an alarm report, the file on flash replaced
//   camday alarm               one alarm to the protocol and record servers
//   camday search YYYYMMDD     the recordings of that day on the mounted cards
//   camday log LINES           event log lines on the card copy, rotated; the
//                              daily files backed up by the log server
//   camday firmware PKG DIR    the package checked, split into DIR and flashed
//   camday reboot              the reboot sequence (the sandbox records it)
//
// Exit status 0 when the step went as expected, 1 when not, 2 for a wrong
// command line.  The library's own prints are kept off standard output
// except where a step is about them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "camcore/capability.h"
#include "camcore/config.h"
#include "camcore/diag.h"
#include "camcore/firmware.h"
#include "camcore/ipc.h"
#include "camcore/peers.h"
#include "camcore/storage.h"
#include "camcore/system.h"
#include "camcore/sysreq.h"
#include "camcore/sysreq_requests.h"

namespace {

// The web server's index: a client that every peer answers.
constexpr unsigned kIndex = PROC_WEB;

// The IPC301 of the firmware tests, product version 2.1.0.
constexpr int kProductType = 769;

int Config() {
    // Waits for the ready word: the caller bounds the wait.
    const GlobalConfig* c = GetShmConfig();
    if (!c) return 1;
    const VideoOverlay& o = c->media_config.video.overlay;
    printf("version=%.*s\n", CONFIG_VERSION_LEN, c->ConfigVersion);
    printf("timezone=%d\n", c->system_config.time_config.TimeZone);
    printf("language=%.*s\n", 32, c->system_config.misc_config.Language);
    printf("loglevel=%.*s\n", 200, c->system_config.system_log_config.LogLevel);
    printf("overlay=%d\n", o.Enable);
    printf("timeformat=%.*s\n", 32, o.time_overlay.Format);
    printf("title=%.*s\n", 200, o.title_overlay.Title);
    return 0;
}

int Alarm() {
    int failed = 0;
    failed += P2pMsgDrvInit(kIndex) != 0;
    failed += RecordMsgDrvInit(kIndex) != 0;
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    const int32_t when[6] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    // Motion (4) on input 1, as the recording's event type says.
    const int p2p = P2pMsgReportAlarm(when, RECORD_EVENT_MOTION, 1, 0, "motion", "front door");
    const char detail[] = "motion area 3";
    const int rec = RecordMsgNotifyEvent_ex(RECORD_EVENT_MOTION, 1, 0, detail, sizeof detail, "front door");
    printf("P2pMsgReportAlarm(motion, input 1) -> %d\n", p2p);
    printf("RecordMsgNotifyEvent_ex(motion, input 1) -> %d\n", rec);
    return failed || p2p != 0 || rec != 0;
}

int Search(const char* day) {
    if (strlen(day) != 8) return 2;
    const int ymd = atoi(day);
    REPLAY_QUERY_CONDITION q;
    memset(&q, 0, sizeof q);  // the cache compares the whole record
    q.type = -1;
    q.kind = -1;
    q.substream = -1;
    q.min_size = -1;
    q.max_size = -1;
    q.start.tm_year = q.end.tm_year = ymd / 10000 - 1900;
    q.start.tm_mon = q.end.tm_mon = ymd / 100 % 100 - 1;
    q.start.tm_mday = q.end.tm_mday = ymd % 100;
    q.end.tm_hour = 23;
    q.end.tm_min = 59;
    q.end.tm_sec = 59;
    static REPLAY_QUERY_RESULT r;
    int total = 0;
    if (ReplayQueryEx(&q, &r, 0, RECORD_PAGE_MAX, &total) != 0) return 1;
    printf("matches=%d page=%d\n", total, r.count);
    for (int i = 0; i < r.count; ++i) {
        const REPLAY_QUERY_ENTRY& e = r.entry[i];
        printf("%02d:%02d:%02d type=%u kind=%u substream=%u %s\n", e.time.tm_hour, e.time.tm_min, e.time.tm_sec,
               e.type, e.kind, e.substream, e.path);
    }
    ReplayQueryCacheClear();
    return total > 0 ? 0 : 1;
}

long SizeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

int Log(int lines) {
    // A card copy of 2 KB, backed up whole when it grows past that; the
    // temporary copy of 1 KB keeps its newer half.
    MsgLogSetLogFileLen(2048, 1024);
    MsgLogSetPath(1, 0, 0);
    // write_log reports each temporary copy's length on standard output.
    fflush(stdout);
    const int saved = dup(1), null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved < 0 || null < 0) return 1;
    dup2(null, 1);
    for (int i = 1; i <= lines; ++i) MsgLogEvent2(1, "event %03d: motion on input 1, recording started", i);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    int backups = 0;
    for (int n = 1; n <= LOG_BACKUP_MAX; ++n) {
        const std::string b = std::string(g_log_root_path) + "/velcamera" + std::to_string(n) + ".log";
        const long size = SizeOf(b);
        if (size < 0) continue;
        ++backups;
        printf("backup %s %ld bytes\n", b.c_str(), size);
    }
    printf("current %s %ld bytes\n", g_log_file_full_path, SizeOf(g_log_file_full_path));
    printf("temporary %s %ld bytes\n", LOG_TMP_FILE, SizeOf(LOG_TMP_FILE));
    printf("backups=%d\n", backups);
    // The daily files go to the card's backup folder through the log server.
    const int copied = LogMsgDrvInit(static_cast<int>(kIndex)) == 0 ? MsgLogBackup() : -1;
    printf("MsgLogBackup -> %d\n", copied);
    return backups > 0 && copied > 0 && SizeOf(LOG_TMP_FILE) <= 1024 + 200 ? 0 : 1;
}

int Firmware(const char* pkg, const char* dir) {
    sn_set_product_type(kProductType);
    const int rc = FirmwareUpgradeFile(pkg, dir);
    fprintf(stderr, "camday: FirmwareUpgradeFile -> %d\n", rc);
    printf("FirmwareUpgradeFile(%s) -> %d\n", pkg, rc);
    return rc == 0 ? 0 : 1;
}

int Reboot() {
    SystemReboot();
    // Its last step hands over to a reboot thread one second later; the
    // stand-ins return, so give it time to run once, then leave.
    sleep(2);
    fflush(stdout);
    _exit(0);
}

int Usage() {
    fprintf(stderr, "usage: camday config | alarm | search YYYYMMDD | log LINES | firmware PKG DIR | reboot\n");
    return 2;
}

}  // namespace

// The system service requests of a client, each reported as one line.
int Requests(const char* password) {
    if (SystemMsgDrvInit(static_cast<int>(kIndex)) != 0) {
        printf("no request channel\n");
        return 1;
    }
    int bad = 0;
    auto say = [&](bool ok, const char* what) {
        printf("%s %s\n", ok ? "ok  " : "FAIL", what);
        if (!ok) ++bad;
    };
    struct stat before {}, after {};
    stat(CONFIG_FILE_PATH(), &before);
    TimeConfig t;
    say(MsgGetTimeConfig(&t) == 0, "time settings read (command 202)");
    const int zone = t.TimeZone;
    t.TimeZone = zone == 480 ? 1200 : 480;
    say(MsgSetTimeConfig(&t) == 0, "time zone changed (command 222, a document)");
    TimeConfig back;
    say(MsgGetTimeConfig(&back) == 0 && back.TimeZone == t.TimeZone, "the change read back");
    stat(CONFIG_FILE_PATH(), &after);
    say(after.st_ino != before.st_ino, "the file on flash replaced by the guarded save");
    char group[32] = "", session[40] = "";
    say(MsgUserLogin("admin", "not-the-password", group, session) != 0, "a wrong password refused");
    say(MsgUserLogin("admin", password, group, session) == 0 && session[0] != '\0', "login of admin");
    say(MsgUserCheckSession(session) == 0, "its session checked");
    say(MsgUserLogout(session) == 0 && MsgUserCheckSession(session) != 0, "logout ends the session");
    say(MsgSetRelayStatus(1) == 0 && MsgGetRelayStatus() == 1, "device command: relay on and read back");
    say(MsgNotifyAlarm(1, 2, 3, nullptr) == 0, "alarm reported to the system server");
    t.TimeZone = zone;
    MsgSetTimeConfig(&t);
    SystemMsgDrvRelease();
    return bad == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // Library messages at level 1 would crowd the step's own lines.
    debug_setlevel(cmd == "firmware" || cmd == "reboot" ? DEBUG_LEVEL_ERROR : 0);
    if (cmd == "config" && argc == 2) return Config();
    if (cmd == "requests" && argc == 3) return Requests(argv[2]);
    if (cmd == "alarm" && argc == 2) return Alarm();
    if (cmd == "search" && argc == 3) return Search(argv[2]);
    if (cmd == "log" && argc == 3) return Log(atoi(argv[2]));
    if (cmd == "firmware" && argc == 4) return Firmware(argv[2], argv[3]);
    if (cmd == "reboot" && argc == 2) return Reboot();
    return Usage();
}
