// log_server: the reference log server.  Serves the log queue (project id
// 19): takes the requests of type 0x77777777, keeps the daily log files
// "/mnt/nand/yyyymmdd.log" of 75-byte lines, and answers each request with
// type 0x77777777 plus the sender's process index and the result at offset 12.
//
//   1  add a line to today's file: level (int32) at data offset 0, text at 4
//   2  clear the lines between two times (two 44-byte broken-down times)
//   3  clear every daily file                      result: files removed
//   4  copy the daily files into the backup folder result: files copied
//   5  remove one daily file (path, 256 bytes)     result: 0 or -1
//
// Only daily log files directly in /mnt/nand are ever removed or rewritten:
// a path that names anything else is refused.  Every request taken is also
// appended, as its 2012 bytes, to the journal file (-j), so that a test can
// read exactly what the clients sent.
//
//   log_server [-j JOURNAL] [-b BACKUP_DIR]
//
// Stops on SIGTERM or SIGINT.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/system.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

std::string g_journal = "/tmp/log_server.journal";
std::string g_backup = "/mnt/mmc0/logbackup";

bool IsDailyName(const char* name) {
    if (strlen(name) != 12 || strcmp(name + 8, ".log") != 0) return false;
    for (int i = 0; i < 8; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// The daily file a path names: "/mnt/nand/<yyyymmdd>.log", a regular file;
// empty for any other path (other folders, "..", links, devices).
std::string DailyFile(const char* path) {
    const std::string dir = std::string(LOG_DAILY_DIR) + "/";
    if (strncmp(path, dir.c_str(), dir.size()) != 0 || !IsDailyName(path + dir.size())) return "";
    struct stat st {};
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return "";
    return path;
}

std::vector<std::string> DailyFiles() {
    std::vector<std::string> out;
    DIR* d = opendir(LOG_DAILY_DIR);
    if (!d) return out;
    while (struct dirent* e = readdir(d)) {
        const std::string p = std::string(LOG_DAILY_DIR) + "/" + e->d_name;
        if (IsDailyName(e->d_name) && !DailyFile(p.c_str()).empty()) out.push_back(p);
    }
    closedir(d);
    return out;
}

bool ReadAll(const std::string& path, std::string* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    out->clear();
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out->append(buf, n);
    fclose(f);
    return true;
}

bool WriteAll(const std::string& path, const std::string& data) {
    const std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = fclose(f) == 0 && ok;
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

int AddLine(const uint8_t* data) {
    int32_t level;
    memcpy(&level, data, 4);
    if (level < 0 || level > 6) return -1;
    char text[64] = {0};
    memcpy(text, data + 4, 63);
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char line[LOG_DAILY_LINE + 1];
    // "HH:MM:SS L text", the text blank-padded to 63 bytes.
    snprintf(line, sizeof line, "%02d:%02d:%02d %d %-63.63s\n", t.tm_hour, t.tm_min, t.tm_sec, level, text);
    for (int i = 11; i < 74; ++i)
        if (line[i] == '\n' || line[i] == '\0') line[i] = ' ';
    char path[64];
    snprintf(path, sizeof path, "%s/%04d%02d%02d.log", LOG_DAILY_DIR, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    FILE* f = fopen(path, "ab");
    if (!f) return -1;
    const bool ok = fwrite(line, 1, LOG_DAILY_LINE, f) == LOG_DAILY_LINE;
    fclose(f);
    return ok ? 0 : -1;
}

long long Stamp(int y, int mo, int d, int h, int mi, int s) {
    return ((((y * 100LL + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + s;
}

int ClearRange(const uint8_t* data) {
    LOG_CLEAR_RANGE r;
    memcpy(&r, data, sizeof r);
    const long long lo = Stamp(r.start.tm_year + 1900, r.start.tm_mon + 1, r.start.tm_mday, r.start.tm_hour,
                               r.start.tm_min, r.start.tm_sec);
    const long long hi =
        Stamp(r.end.tm_year + 1900, r.end.tm_mon + 1, r.end.tm_mday, r.end.tm_hour, r.end.tm_min, r.end.tm_sec);
    int removed = 0;
    for (const std::string& path : DailyFiles()) {
        const char* name = path.c_str() + strlen(LOG_DAILY_DIR) + 1;
        int y, mo, d;
        if (sscanf(name, "%4d%2d%2d", &y, &mo, &d) != 3) continue;
        std::string text, kept;
        if (!ReadAll(path, &text)) continue;
        int here = 0;
        for (size_t at = 0; at + LOG_DAILY_LINE <= text.size(); at += LOG_DAILY_LINE) {
            int h, mi, s;
            const bool timed = sscanf(text.c_str() + at, "%2d:%2d:%2d", &h, &mi, &s) == 3;
            const long long t = timed ? Stamp(y, mo, d, h, mi, s) : -1;
            if (timed && t >= lo && t <= hi)
                ++here;
            else
                kept.append(text, at, LOG_DAILY_LINE);
        }
        if (here && WriteAll(path, kept)) removed += here;
    }
    return removed;
}

int ClearAll() {
    int n = 0;
    for (const std::string& p : DailyFiles())
        if (unlink(p.c_str()) == 0) ++n;
    return n;
}

int Backup() {
    if (mkdir(g_backup.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    int n = 0;
    for (const std::string& p : DailyFiles()) {
        std::string text;
        const std::string dst = g_backup + p.substr(strlen(LOG_DAILY_DIR));
        if (ReadAll(p, &text) && WriteAll(dst, text)) ++n;
    }
    return n;
}

int RemoveFile(const uint8_t* data) {
    char path[256];
    memcpy(path, data, sizeof path);
    path[sizeof path - 1] = '\0';
    const std::string file = DailyFile(path);
    if (file.empty()) {
        fprintf(stderr, "log_server: refused to remove %s\n", path);
        return -1;
    }
    return unlink(file.c_str()) == 0 ? 0 : -1;
}

void Journal(const LOG_MSG_REQUEST& req) {
    int fd = open(g_journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (write(fd, &req, sizeof req) != static_cast<ssize_t>(sizeof req)) fprintf(stderr, "log_server: journal\n");
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    for (int opt; (opt = getopt(argc, argv, "j:b:")) != -1;) {
        if (opt == 'j')
            g_journal = optarg;
        else if (opt == 'b')
            g_backup = optarg;
        else {
            fprintf(stderr, "usage: log_server [-j JOURNAL] [-b BACKUP_DIR]\n");
            return 2;
        }
    }
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    const int qid = MsgInit(PROC_LOG);
    if (qid < 0) {
        fprintf(stderr, "log_server: no log queue\n");
        return 1;
    }
    printf("log_server: serving queue %d\n", qid);
    fflush(stdout);
    while (!g_stop) {
        LOG_MSG_REQUEST req;
        memset(&req, 0, sizeof req);
        if (MsgRecv(qid, LOG_QUEUE_TYPE, &req, sizeof req) < 0) continue;
        Journal(req);
        int result = -1;
        switch (req.command) {
        case 1: result = AddLine(req.data); break;
        case LOG_CMD_CLEAR: result = ClearRange(req.data); break;
        case LOG_CMD_CLEAR_ALL: result = ClearAll(); break;
        case LOG_CMD_BACKUP: result = Backup(); break;
        case LOG_CMD_REMOVE_FILE: result = RemoveFile(req.data); break;
        default: break;
        }
        LOG_MSG_REPLY rsp;
        memset(&rsp, 0, sizeof rsp);
        rsp.type = LOG_QUEUE_TYPE + static_cast<uint32_t>(req.source);
        rsp.command = req.command;
        rsp.source = req.source;
        rsp.result = result;
        MsgSend(qid, &rsp, sizeof rsp);
    }
    return 0;
}
