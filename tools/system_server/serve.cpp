// The system server's work on the library's commands: configuration reads
// through the library's dispatch, configuration writes read back with the
// section readers and saved through the guarded save, users and sessions
// from the accounts of the configuration, device commands recorded, alarm
// reports taken from the sender's slot.
#include "serve.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camcore/config.h"
#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/sysreq_requests.h"

namespace {

// Points at the configuration record in shared memory and stays null until ServePublishConfig has
// run. The functions here read it directly, but after publishing they change it only through
// StoreSection.
GlobalConfig* g_live = nullptr;
unsigned g_idle_seconds = 600;

// Checks the slot limit and the end of the shared segment. The sum is taken in unsigned long long,
// so a large offset plus length cannot wrap round and pass.
bool RangeOk(const SystemMsgBuf& m, size_t length) {
    return m.offset >= 0 && length <= SYSMSG_SLOT_BYTES &&
           static_cast<unsigned long long>(m.offset) + length <= ShmCurrentSize();
}

// Here length is the number of bytes the caller needs, not what the request announces. Bytes sent
// beyond it are ignored, and a length of 0 succeeds without touching shared memory.
bool ReadSlot(const SystemMsgBuf& m, size_t length, void* out) {
    if (static_cast<size_t>(m.length) < length || !RangeOk(m, length)) return false;
    return length == 0 || ShmRead(m.offset, out, static_cast<int>(length)) == 0;
}

// The reply goes to the request's own offset and does not look at the old m->length, so callers
// may clear that field first. Clearing it here means a failed reply announces no data.
int Reply(SystemMsgBuf* m, const void* data, size_t length) {
    m->length = 0;
    if (!RangeOk(*m, length)) return -1;
    if (length && ShmWrite(m->offset, data, static_cast<int>(length)) != 0) return -1;
    m->length = static_cast<int>(length);
    return 0;
}

// Every write of the server into the live configuration goes through the
// sequence word, so whole-section readers never copy a mixture.
void StoreSection(size_t offset, const void* data, size_t size) { ShmConfigWrite(offset, data, size); }

// ---- configuration writes --------------------------------------------------

enum Saver { kSaveSystem, kSaveNetwork, kSaveMedia, kSavePlatform, kSaveGB28181 };

// One configuration write: the bytes from offset to offset + size in GlobalConfig are replaced,
// then the section named by save is written out. That section has to be the one that contains the
// offset.
struct WriteRow {
    int cmd;
    size_t offset;
    size_t size;
    int (*read)(void* record, const char* xml);  // null: a binary record
    Saver save;
};

// Adapts a typed section reader to the void* signature of WriteRow::read. The cast is unchecked,
// so T must be the type that really lies at the row's offset.
template <class T, int (*R)(T*, const char*)>
int Rd(void* p, const char* xml) {
    return R(static_cast<T*>(p), xml);
}
// As Rd, for readers with a third argument, which is fixed at 1 here.
template <class T, int (*R)(T*, const char*, int)>
int RdMerge(void* p, const char* xml) {
    return R(static_cast<T*>(p), xml, 1);
}

#define OFF(member) offsetof(GlobalConfig, member)
// Write searches this table from the top and takes the first row with the command, so each command
// needs a single row. Rows may overlap: 220 replaces all of system_config, 222 only its
// time_config, and both save the whole system section.
const WriteRow kWrites[] = {
    {220, OFF(system_config), sizeof(SystemConfig), Rd<SystemConfig, GetSystemConfigByXml>, kSaveSystem},
    {221, OFF(system_config.ptz_config), sizeof(PTZConfig), Rd<PTZConfig, System_getPTZCfgByXml>, kSaveSystem},
    {222, OFF(system_config.time_config), sizeof(TimeConfig), Rd<TimeConfig, System_getTimeCfgByXml>, kSaveSystem},
    {223, OFF(system_config.user_config), sizeof(UserConfig), Rd<UserConfig, System_getUserCfgByXml>, kSaveSystem},
    {224, OFF(system_config.system_log_config), sizeof(SystemLogConfig), Rd<SystemLogConfig, System_getLogCfgByXml>,
     kSaveSystem},
    {227, OFF(system_config.misc_config), sizeof(MiscConfig), Rd<MiscConfig, System_getMiscCfgByXml>, kSaveSystem},
    {228, OFF(system_config.maintain_config), sizeof(MaintainConfig), Rd<MaintainConfig, System_getMaintainCfgByXml>,
     kSaveSystem},
    {230, OFF(system_config.alarm_clock_config), sizeof(AlarmClockConfig),
     Rd<AlarmClockConfig, System_getAlarmClockByXml>, kSaveSystem},
    {232, OFF(system_config.ptz_config.dzoom_config), sizeof(DZoomConfig), Rd<DZoomConfig, System_getPTZDzoomCfgByXml>,
     kSaveSystem},
    {320, OFF(network_config), sizeof(NetworkConfigNew), RdMerge<NetworkConfigNew, GetNetworkCfgByXml>, kSaveNetwork},
    {325, OFF(network_config.lan_config), sizeof(LANConfig), RdMerge<LANConfig, Network_getLANCfgByXml>, kSaveNetwork},
    {326, OFF(network_config.wifi_config), sizeof(WIFIConfig), Rd<WIFIConfig, Network_getWIFICfgByXml>, kSaveNetwork},
    {335, OFF(network_config.p2p_config), sizeof(P2PConfig), Rd<P2PConfig, Network_getP2PCfgByXml>, kSaveNetwork},
    {336, OFF(network_config.wifi_ap_config), sizeof(WIFIApConfig), Rd<WIFIApConfig, Network_getWIFIApCfgByXml>,
     kSaveNetwork},
    {338, OFF(network_config.alarm_server_config), sizeof(AlarmServerConfig),
     Rd<AlarmServerConfig, Network_getAlarmServerCfgByXml>, kSaveNetwork},
    {520, OFF(media_config), sizeof(MediaConfig), RdMerge<MediaConfig, GetMediaCfgByXml>, kSaveMedia},
    {521, OFF(media_config.video), sizeof(VideoConfig), RdMerge<VideoConfig, Media_getVideoByXml>, kSaveMedia},
    {522, OFF(media_config.audio), sizeof(AudioConfig), Rd<AudioConfig, Media_getAudioByXml>, kSaveMedia},
    {523, OFF(media_config.video.encode), sizeof(VideoEncode), Rd<VideoEncode, Media_getVideoEncodeByXml>, kSaveMedia},
    {524, OFF(media_config.video.capture), sizeof(VideoCapture), RdMerge<VideoCapture, Media_getVideoCaptureByXml>,
     kSaveMedia},
    {525, OFF(media_config.video.overlay), sizeof(VideoOverlay), Rd<VideoOverlay, Media_getVideoOverlayByXml>,
     kSaveMedia},
    {526, OFF(media_config.video.jpeg_config), sizeof(VideoJpegConfig), Rd<VideoJpegConfig, Media_getJpegEncodeByXml>,
     kSaveMedia},
    {527, OFF(media_config.audio.capture), sizeof(AudioCapture), Rd<AudioCapture, Media_getAudioCaptureByXml>,
     kSaveMedia},
    {528, OFF(media_config.audio.encode), sizeof(AudioEncode), Rd<AudioEncode, Media_getAudioEncodeByXml>,
     kSaveMedia},
    {529, OFF(media_config.video.mask), sizeof(VideoMask), Rd<VideoMask, Media_getVideoMaskByXml>, kSaveMedia},
    {530, OFF(media_config.video.roi), sizeof(VideoROI), Rd<VideoROI, Media_getVideoROIByXml>, kSaveMedia},
    {531, OFF(media_config.video.user_overlay), sizeof(VideoUserOverlay),
     Rd<VideoUserOverlay, Media_getVideoUserOverlayByXml>, kSaveMedia},
    {532, OFF(media_config.video.yuv), sizeof(VideoYuv), Rd<VideoYuv, Media_getVideoYuvByXml>, kSaveMedia},
    {670, OFF(platform_config), sizeof(PlatformConfig), nullptr, kSavePlatform},
    {681, OFF(gb28181_config), sizeof(GB28181Config), nullptr, kSaveGB28181},
};

// The configuration file as last read or written by this server: reads are
// answered from the live record, and the file is parsed again only when
// someone else replaced it (another inode or change time).
struct FileStamp {
    // Stays false when there is no path or stat fails, which ReloadIfChanged takes as nothing to
    // reload.
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec ctime = {0, 0};
};
FileStamp g_stamp;
unsigned long g_reloads = 0;
// Set only when ParseConfigXML accepted the file at start. While it is null, as after a start from
// the default document, no reload takes place.
const char* g_source = nullptr;   // the file the configuration came from

FileStamp StampOf(const char* path) {
    FileStamp f;
    struct stat st;
    if (path && stat(path, &st) == 0) {
        f.known = true;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.ctime = st.st_ctim;
    }
    return f;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
    return a.known == b.known && a.dev == b.dev && a.ino == b.ino && a.ctime.tv_sec == b.ctime.tv_sec &&
           a.ctime.tv_nsec == b.ctime.tv_nsec;
}

// Brings an outside change of the file into the live record. The new document is parsed into a
// separate record, so one that fails to parse leaves the live configuration as it was.
void ReloadIfChanged() {
    // Taken before the parse: if the file is replaced while it is being read, the next stamp
    // differs and the file is read again.
    const FileStamp now = StampOf(g_source);
    if (!now.known || SameStamp(now, g_stamp)) return;
    std::unique_ptr<GlobalConfig> fresh(new GlobalConfig);
    memset(fresh.get(), 0, sizeof(GlobalConfig));
    if (ParseConfigXML(g_source, fresh.get()) == 0) {
        StoreSection(0, fresh.get(), sizeof(GlobalConfig));
        ++g_reloads;
    }
    // Stored even after a failed parse, so an unreadable document is tried once and not again on
    // every request.
    g_stamp = now;
}

// The setters are given sections of g_live, so a change must be stored there before this is
// called. The stamp is renewed only when the live configuration came from the standard path.
int Save(Saver s) {
    int r = -1;
    switch (s) {
    case kSaveSystem: r = SetSystemConfig(&g_live->system_config); break;
    case kSaveNetwork: r = SetNetworkConfig(&g_live->network_config); break;
    case kSaveMedia: r = SetMediaConfig(&g_live->media_config); break;
    case kSavePlatform: r = SetPlatformConfig(&g_live->platform_config); break;
    case kSaveGB28181: r = SetGB28181Config(&g_live->gb28181_config); break;
    }
    // Our own save is not a change from outside.
    if (r == 0 && g_source && strcmp(g_source, CONFIG_FILE_PATH()) == 0) g_stamp = StampOf(g_source);
    return r;
}

// A malformed text changes nothing: the record is read into a copy first.
int Write(const WriteRow& w, const SystemMsgBuf& req) {
    std::vector<char> record(w.size);
    // Starting from the live bytes lets fields that a reader does not set keep their present
    // values.
    memcpy(record.data(), reinterpret_cast<char*>(g_live) + w.offset, w.size);
    if (w.read) {
        // Text requests need flag 1 and a positive length. Binary rows take the other branch and
        // need w.size bytes instead.
        if (req.flag != 1 || req.length <= 0) return -1;
        std::string text(static_cast<size_t>(req.length), '\0');
        // The request need not carry a terminator, since c_str supplies one after the last byte.
        if (!ReadSlot(req, text.size(), &text[0])) return -1;
        if (w.read(record.data(), text.c_str()) != 0) return -1;
    } else if (!ReadSlot(req, w.size, record.data())) {
        return -1;
    }
    // Must come before Save, which writes out what the live record holds.
    StoreSection(w.offset, record.data(), w.size);
    return Save(w.save) == 0 ? 0 : -1;
}

// ---- users and sessions ------------------------------------------------------

struct Session {
    std::string id;
    std::string user;
    uint64_t last_ms;
};
std::vector<Session> g_sessions;

// Collects the differences of all bytes and has no early exit, so the time does not tell where the
// first mismatch lies. Both buffers must have size readable bytes.
bool SameSecret(const char* a, const char* b, size_t size) {
    unsigned char diff = 0;
    for (size_t i = 0; i < size; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The stored count is forced into 0..USER_MAX_ACCOUNTS before it bounds the loop; a count of -1
// finds nobody. The result points into the live configuration, so it shows later changes to that
// entry.
const UserAccount* FindUser(const char* name) {
    const UserConfig& u = g_live->system_config.user_config;
    int n = u.count < 0 ? 0 : u.count > USER_MAX_ACCOUNTS ? USER_MAX_ACCOUNTS : u.count;
    for (int i = 0; i < n; ++i)
        if (strncmp(u.account[i].Username, name, sizeof u.account[i].Username) == 0) return &u.account[i];
    return nullptr;
}

// Drops sessions idle for longer than the limit. With 600 seconds, one idle for 600000 ms stays
// and one idle for 600001 ms goes.
void Expire() {
    uint64_t now = GetCurrentTimeStamp_u64();
    for (size_t i = 0; i < g_sessions.size();) {
        if (now - g_sessions[i].last_ms > 1000ull * g_idle_seconds) {
            // The last session fills the gap, and i stays put because the moved one has not been
            // checked yet.
            g_sessions[i] = g_sessions.back();
            g_sessions.pop_back();
        } else {
            ++i;
        }
    }
}

// Expiry runs first, so a stale id cannot match. The comparison includes the terminator: a
// 32-character id compares 33 bytes, so a longer text with the same beginning is refused. Callers
// pass a 40-byte buffer, hence the size limit. The pointer holds only until g_sessions changes.
Session* FindSession(const char* id) {
    Expire();
    for (Session& s : g_sessions)
        if (s.id.size() < 40 && SameSecret(s.id.c_str(), id, s.id.size() + 1)) return &s;
    return nullptr;
}

// The request is 80 bytes, the name in the first 40 and the password in the second 40. The 72-byte
// reply has the group at 0 and the session id at 32, the rest zero. Refused credentials give -2,
// other failures -1.
int Login(SystemMsgBuf* m) {
    char req[80];
    if (!ReadSlot(*m, sizeof req, req)) return -1;
    // Ends both texts inside their own halves, so a name without a terminator cannot run on into
    // the password.
    req[39] = req[79] = '\0';
    const UserAccount* a = FindUser(req);
    char pw[40];
    memset(pw, 0, sizeof pw);
    if (a) memcpy(pw, a->Password, sizeof pw);
    // An account without a password cannot log in; compare anyway, so a
    // refusal takes the same time either way.
    bool ok = SameSecret(pw, req + 40, sizeof pw) && a && a->Password[0] != '\0';
    memset(req, 0, sizeof req);
    memset(pw, 0, sizeof pw);
    if (!ok) return -2;
    unsigned char raw[16];
    if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) return -1;
    char id[33];
    // Each call writes two digits and a terminator, which the next call overwrites: byte 10
    // becomes "0a". The last terminator lands in id[32].
    for (int i = 0; i < 16; ++i) snprintf(id + 2 * i, 3, "%02x", raw[i]);
    g_sessions.push_back(Session{id, a->Username, GetCurrentTimeStamp_u64()});
    char reply[72];
    memset(reply, 0, sizeof reply);
    memcpy(reply, a->Group, sizeof a->Group);
    memcpy(reply + 32, id, 32);
    int r = Reply(m, reply, sizeof reply);
    // The buffer holds the session id, so it is wiped once it has been copied out.
    memset(reply, 0, sizeof reply);
    return r;
}

// 104 ends the session; 102 and 103 both restart its idle time. An unknown or expired id gives -1.
int SessionRequest(SystemMsgBuf* m) {
    char id[40];
    if (!ReadSlot(*m, sizeof id, id)) return -1;
    id[39] = '\0';
    Session* s = FindSession(id);
    memset(id, 0, sizeof id);
    if (!s) return -1;
    if (m->cmd == 104) {
        *s = g_sessions.back();
        g_sessions.pop_back();
    } else {
        s->last_ms = GetCurrentTimeStamp_u64();
    }
    return 0;
}

// 105 adds and fails if the name exists, 106 replaces and fails if it does not, 109 does whichever
// fits, and 107 removes. The work is done on a copy, so a refused request leaves the live accounts
// alone.
int AccountChange(SystemMsgBuf* m) {
    UserConfig u = g_live->system_config.user_config;
    int n = u.count < 0 ? 0 : u.count > USER_MAX_ACCOUNTS ? USER_MAX_ACCOUNTS : u.count;
    UserAccount a;
    memset(&a, 0, sizeof a);
    // A removal sends just a 32-byte name; the rest of the record stays zero from the memset.
    size_t need = m->cmd == 107 ? 32 : sizeof a;
    if (!ReadSlot(*m, need, &a)) return -1;
    a.Username[m->cmd == 107 ? 31 : 39] = '\0';
    a.Password[39] = a.Group[31] = a.Status[7] = '\0';
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (strcmp(u.account[i].Username, a.Username) == 0) at = i;
    if (a.Username[0] == '\0') return -1;
    if (m->cmd == 107) {
        if (at < 0) return -1;
        // The last account moves into the gap to keep the list dense: removing index 0 of three
        // puts account 2 there and clears slot 2. Order among accounts is not kept.
        u.account[at] = u.account[n - 1];
        memset(&u.account[n - 1], 0, sizeof u.account[0]);
        u.count = n - 1;
    } else if (at >= 0 && m->cmd != 105) {
        // Reached by 106 and 109 for a name that exists.
        u.account[at] = a;
    } else if (at < 0 && m->cmd != 106 && n < USER_MAX_ACCOUNTS) {
        // Reached by 105 and 109 for a new name while a slot is free.
        u.account[n] = a;
        u.count = n + 1;
    } else {
        return -1;
    }
    memset(&a, 0, sizeof a);
    // SetSystemConfig takes its data from the live record, so the copy has to be stored first.
    StoreSection(offsetof(GlobalConfig, system_config.user_config), &u, sizeof u);
    memset(&u, 0, sizeof u);
    return SetSystemConfig(&g_live->system_config) == 0 ? 0 : -1;
}

// 110 answers with "name:password" of the first account in a zero-filled 40-byte field; 108 takes
// a name and answers with that account's password field.
int PasswordRequest(SystemMsgBuf* m) {
    char name[40];
    if (m->cmd == 110) {
        const UserConfig& u = g_live->system_config.user_config;
        if (u.count <= 0) return -1;
        // strnlen bounds each part to its 40-byte field, which may be full and lack a terminator.
        std::string joined = std::string(u.account[0].Username, strnlen(u.account[0].Username, 40)) + ":" +
                             std::string(u.account[0].Password, strnlen(u.account[0].Password, 40));
        // At most 39 characters fit beside the terminator: a five-letter name and the colon leave
        // 33 for the password.
        if (joined.size() >= 40) return -1;  // a cut text would be another password
        char text[40];
        memset(text, 0, sizeof text);
        memcpy(text, joined.data(), joined.size());
        joined.assign(joined.size(), '\0');
        int r = Reply(m, text, sizeof text);
        memset(text, 0, sizeof text);
        return r;
    }
    if (!ReadSlot(*m, sizeof name, name)) return -1;
    name[39] = '\0';
    const UserAccount* a = FindUser(name);
    if (!a) return -1;
    return Reply(m, a->Password, sizeof a->Password);
}

// ---- device commands and alarms ---------------------------------------------

std::string g_replay_name;
// Set by 1117 and returned by 1116; kept only while the server runs.
int g_relay = 0;

// Answers without data must not echo the request's length.
int Device(SystemMsgBuf* m) {
    // The copy keeps the request's length, which 1028 still needs after the reply's length has
    // been cleared.
    const SystemMsgBuf req = *m;
    m->length = 0;
    switch (m->cmd) {
    case 1012:
    case 1095: {
        // The whole 512-byte buffer is sent, with zeros after the text.
        char text[512] = "camcore reference system server";
        return Reply(m, text, sizeof text);
    }
    case 1019: return Reply(m, "0000000000000000", 16);
    case 1028: {
        char name[128] = "";
        size_t n = req.length < 0 ? 0 : static_cast<size_t>(req.length);
        // Names of up to 127 bytes are taken; a longer one is refused rather than cut.
        if (n >= sizeof name || !ReadSlot(req, n, name)) return -1;
        g_replay_name.assign(name, n);
        return 0;
    }
    // Before any 1028 the name is empty, and the reply succeeds with length 0.
    case 1029: return Reply(m, g_replay_name.data(), g_replay_name.size());
    case 1085:
    case 1086: {
        int32_t state = 0;
        return Reply(m, &state, sizeof state);
    }
    // The state itself is the result, so 1 here means on and not a failure.
    case 1116: return g_relay;
    case 1117: g_relay = m->flag ? 1 : 0; return 0;
    default: return 0;  // recorded by the request line
    }
}

void Alarm(const SystemMsgBuf& m) {
    AlarmEventRecord a;
    if (!ReadSlot(m, sizeof a, &a)) {
        printf("system_server: alarm report outside the slot\n");
        return;
    }
    printf("system_server: alarm %04d-%02d-%02d %02d:%02d:%02d words %u %u %u\n", a.year, a.month, a.day, a.hour,
           a.minute, a.second, a.first, a.second_word, a.third);
}

}  // namespace

// Expire reads the limit on each call, so a new value also applies to sessions already open.
void ServeSetIdleSeconds(unsigned seconds) { g_idle_seconds = seconds; }

// Fills the record before marking it ready, since readers wait for that mark. False means the
// segment could not be created or marked; an unreadable document still gives a published
// configuration.
bool ServePublishConfig(const char* document) {
    g_live = CreateShmConfig();
    if (!g_live) return false;
    memset(g_live, 0, sizeof *g_live);
    const char* path = document ? document : CONFIG_FILE_PATH();
    char default_path[128] = "";
    if (ParseConfigXML(path, g_live) == 0) {
        // Keeps the caller's pointer, so document must stay valid as long as the server runs; an
        // argument of main does.
        g_source = path;
        g_stamp = StampOf(path);
        if (document) printf("system_server: configuration from %s\n", path);
    } else if (!document && GetDefaultConfig(default_path, g_live) == 0) {
        // A device without its configuration file starts from the default
        // document of its product.
        printf("system_server: no readable %s, configuration from %s\n", path, default_path);
    } else {
        // Clears whatever a failed parse may have left behind.
        memset(g_live, 0, sizeof *g_live);
        printf("system_server: no readable %s, serving an empty configuration\n", path);
    }
    return SetShmConfigReady() != nullptr;
}

// Returns true when the command was dealt with, whatever its result, and false to let the caller
// refuse it. The order matters: library dispatch comes first, then the write table, and what
// remains of 200..838 is answered -1.
bool ServeLibraryCommand(SystemMsgBuf* m) {
    if (!g_live) return false;
    const int cmd = m->cmd;
    if (cmd == 130) {
        Alarm(*m);
        // The caller replies only to a source above 0, so this suppresses the answer.
        m->src = 0;  // one-way
        return true;
    }
    // Runs before writes as well as reads, so a change is applied on top of the newest file.
    if (cmd >= 200 && cmd <= 816) ReloadIfChanged();
    if (cmd >= 200 && cmd <= 816 && SysReqDispatch(m) == 0) return true;
    for (const WriteRow& w : kWrites) {
        if (w.cmd != cmd) continue;
        m->result = Write(w, *m);
        m->length = 0;
        return true;
    }
    if (cmd >= 200 && cmd <= 838) {
        m->result = -1;
        m->length = 0;
        return true;
    }
    int r;
    switch (cmd) {
    case 101: r = Login(m); break;
    case 102:
    case 103:
    // The request's length is still in the record and would otherwise be announced as reply data.
    case 104: r = SessionRequest(m); m->length = 0; break;
    case 105:
    case 106:
    case 107:
    case 109: r = AccountChange(m); m->length = 0; break;
    case 108:
    case 110: r = PasswordRequest(m); break;
    default:
        if (cmd < 1001 || cmd > 1151) return false;
        r = Device(m);
        break;
    }
    // A nonzero result normally means failure and carries no data; for 1116 it is the relay state.
    if (r != 0 && cmd != 1116) m->length = 0;
    m->result = r;
    return true;
}
