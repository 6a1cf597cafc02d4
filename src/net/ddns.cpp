// The dynamic DNS clients: recognising the provider of a setting, writing
// the client's file, starting and stopping it, and following the VODUZ
// client through the machine status table it writes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "camcore/capability.h"
#include "camcore/ipc_msgq.h"
#include "camcore/net.h"
#include "diag/clock.h"
#include "capability/ddns_list.h"
#include "diag/log.h"
#include "net/net_internal.h"
#include "system/procfs.h"
#include "util/spawn.h"

namespace {

constexpr char kDomain3322[] = "3322.org";
constexpr char kDomainDyn[] = "dyndns.org";
constexpr char kClientName[] = "updatednsip";
// The polling loops sleep kPollUs before each of at most 200 looks at the table. If PollSleep
// counts microseconds, as the Us suggests, that is 200 x 100000, or 20 seconds at the longest.
constexpr int kPolls = 200;
constexpr unsigned kPollUs = 100000;


// Values that pass this test are written into line-based key=value files, where a CR or LF would
// end the value and start a line of its own. Null counts as having no break, which fits Or()
// turning it into an empty value.
bool HasLineBreak(const char* s) { return s != nullptr && strpbrk(s, "\r\n") != nullptr; }

// Building or appending to a std::string from a null pointer is undefined, so optional arguments
// go through here first.
const char* Or(const char* s) { return s ? s : ""; }

// Credentials live in these files: owner only, whatever was there before.
bool WritePrivate(const char* path, const std::string& text) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the
    // text is not written to the link's target.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The mode given to open() counts only when the file is created. An existing file keeps its
    // old mode, so it is narrowed here, before the first byte is written.
    bool ok = fchmod(fd, 0600) == 0;
    // A short write counts as failure too; the callers then give up before starting a client on
    // half a file.
    ok = ok && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close() stands on the left of && so that it runs even when an earlier step failed; the other
    // way round the descriptor would leak.
    ok = (close(fd) == 0) && ok;
    return ok;
}

// Must succeed before TableInt, TableText or RunningClient is used, since those read through
// shmstatustb without checking it for null.
bool OpenTable(const char* func) {
    if (InitSemaphore(MSTAT_SEM_KEY, 1) != 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "Initialize MSTATUSSEMID semaphore error.\n\n");
        return false;
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "Initialize MSTATUSSEMID semaphore succeed.\n\n");
    if (setupMStatustb(1) != 0 || shmstatustb == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "App module initialize MStatus table shared memory error.\n\n");
        return false;
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "App module initialize MStatus table shared memory ok.\n\n");
    return true;
}

// Reads four bytes at a byte offset into the shared table. memcpy is used because the offset need
// not be aligned for an int32_t. The other process can change the table between two calls, so a
// value needed twice is kept in a local.
int32_t TableInt(int off) {
    int32_t v;
    memcpy(&v, const_cast<const uint8_t*>(static_cast<volatile uint8_t*>(shmstatustb)) + off, sizeof v);
    return v;
}

// out must hold size bytes. For size 32, 31 bytes are copied and out[31] becomes the terminator,
// so the result ends even if the table text does not.
void TableText(int off, int size, char* out) {
    memcpy(out, shmstatustb + off, static_cast<size_t>(size - 1));
    out[size - 1] = '\0';
}

// The pid the client wrote, when that process really is the client: a
// stale or forged pid must not have another process signalled.
int RunningClient() {
    int pid = TableInt(MSTAT_DDNS_PID);
    // kill() treats 0 and negative numbers as process groups or broad sets of processes, so such a
    // value must not get as far as the callers' kill().
    if (pid <= 0) return 0;
    return camcore::ProcessHasName(pid, kClientName) ? pid : 0;
}

// The pid must come from RunningClient, which has matched it to the client's name. The pause after
// SIGTERM gives the old client time to end before a new one is started.
void StopClient(const char* func, int pid) {
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "Send SIGTERM signal to COMM Module.\n\n");
    kill(pid, SIGTERM);
    camcore::PollSleep(200000);
}

// The client keeps running after the call; a thread of ours reaps it.
void StartClient(const char* func, std::vector<std::string> argv, const std::string& display) {
    // The thread outlives this call, so argv and display are captured as copies. func is captured
    // as a bare pointer and must therefore point to static text, as __FUNCTION__ does. display is
    // the form meant for showing, so a caller with a password masks it there.
    std::thread([func, argv, display] { camcore::RunWithTimeout(func, argv, 0, display); }).detach();
}

void CopyIp(char* ip_out) {
    if (ip_out == nullptr) return;
    uint32_t a = static_cast<uint32_t>(TableInt(MSTAT_DDNS_IP));
    get_ip_str(a, ip_out, 16);
}

// Starts the VODUZ client for login (keep 0) or update (keep 1).
int StartVoduz(const char* func, const char* server, const char* name, const char* user, const char* password,
               char* ip_out, int* state_out) {
    // Name and server are joined with a dot: "cam1" and "3322.org" give "cam1.3322.org".
    // CheckDomain then refuses CR and LF along with other characters, which is why only user and
    // password get the line break test below.
    const std::string domain = std::string(Or(name)) + "." + Or(server);
    if (!CheckDomain(domain.c_str())) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "invalid domain: %s\n\n", domain.c_str());
        return -2;
    }
    if (HasLineBreak(user) || HasLineBreak(password)) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "line break in the user name or password refused\n\n");
        return -4;
    }
    if (!OpenTable(func)) return -4;
    // The mode follows from the output pointers. LoginDdnsDomain passes null for both, while
    // UpdateDdnsDomain passes a state pointer in each case, so an update is recognised even when
    // its caller wants no results.
    const bool update = ip_out != nullptr || state_out != nullptr;
    int pid = RunningClient();
    // A login stops a running client so that the new one starts with the new account. An update
    // leaves it alone and answers at once from what the table holds, without rewriting the file or
    // polling.
    if (!update) {
        if (pid > 0)
            StopClient(func, pid);
        else
            CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "updatednsip not running\n\n");
    } else if (pid > 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "Updatednsip has already run. pid:%d.\n\n", pid);
        CopyIp(ip_out);
        if (state_out) *state_out = TableInt(MSTAT_DDNS_STATE);
        return 0;
    } else {
        CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "updatednsip not running ,start it...\n\n");
    }
    char dvrid[16];
    if (DdnsReadSerialNumber(dvrid) != 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "DdnsReadSerialNumber failed!!!\n\n");
        return -4;
    }
    // The text is split just before the password value so that head can be logged as it is; the
    // password is joined on only in the WritePrivate call.
    const std::string head = std::string("[DVRInfo]\r\nDVRID=") + dvrid + "\r\n[LoginInfo]\r\nDomain=" + domain +
                             "\r\nUserID=" + Or(user) + "\r\nUserPwd=";
    if (!WritePrivate(DDNS_CLIENT_INI, head + Or(password) + "\r\n")) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "create /tmp/DDNSClient.ini failed!!!\n\n");
        return -4;
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "file_buf: %s******\r\n\n\n", head.c_str());
    // The file is complete before the client starts. The last argument repeats the command line
    // with the password starred out, because that copy is the one for display.
    StartClient(func, {DDNS_VODUZ_CLIENT, domain, Or(user), Or(password)},
                std::string(DDNS_VODUZ_CLIENT) + " " + domain + " " + Or(user) + " ******");
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "Run update login %s.\n\n", domain.c_str());
    int state = 0;
    pid = 0;
    bool ok = false;
    for (int i = 0; i < kPolls; ++i) {
        camcore::PollSleep(kPollUs);
        pid = TableInt(MSTAT_DDNS_PID);
        state = TableInt(MSTAT_DDNS_STATE);
        // Success needs both a pid and a state in the same round; a pid alone means the client has
        // started but reported nothing yet, so polling goes on.
        if (pid != 0 && state != 0) {
            ok = true;
            break;
        }
        // The client gets three rounds to enter its pid. With pid still 0 at i = 2 it is taken as
        // ended, and the loop stops instead of using up all 200 rounds.
        if (pid == 0 && i >= 2) break;
    }
    // The last pid and state read tell the outcomes apart: both 0 is an unregistered domain, pid 0
    // with a state is a wrong password, and a pid whose state stayed 0 through all rounds is a
    // timeout. These three are only logged; ip_out and state_out stay untouched and the return
    // value is still 0.
    if (ok) {
        if (update) {
            CopyIp(ip_out);
            if (state_out) *state_out = state;
        }
    } else if (pid == 0 && state == 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "no registered domain, client ended: pid %d domain %s user %s state %d\n\n",
                   pid, domain.c_str(), Or(user), state);
    } else if (pid == 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "password error, client ended: pid %d domain %s user %s state %d\n\n", pid,
                   domain.c_str(), Or(user), state);
    } else {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR,
                   "client offline (network timeout): pid %d domain %s user %s state %d\n\n", pid, domain.c_str(),
                   Or(user), state);
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "%s %s ret = %d\n\n", domain.c_str(), func, 0);
    return 0;
}

}  // namespace

extern "C" {

// Returns 1 for an acceptable full domain and 0 otherwise, null included. It checks length and
// characters only, not where the dots stand.
int CheckDomain(const char* domain) {
    if (domain == nullptr) return 0;
    size_t n = strlen(domain);
    // The limits apply to the joined name: "a.3322.org" has 10 characters and is refused,
    // "ab.3322.org" has 11 and passes.
    if (n < 11 || n > 32) {
        CAM_ERR("CheckDomain(): bad len \n\n");
        return 0;
    }
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed, in which case bytes above 127 would be negative and the c >=
        // 128 test, which lets non-ASCII names through, could not match.
        unsigned char c = static_cast<unsigned char>(domain[i]);
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                  c == '.' || c == '_' || c >= 128;
        if (!ok) {
            CAM_ERR("CheckDomain(); %d invalid exit \n\n", c);
            return 0;
        }
    }
    return 1;
}

// Writes the last four serial bytes, read as one big-endian number, in decimal. out needs 11
// bytes: ten digits for the largest value, 4294967295, and the terminator. Returns -1 on a null
// out or when the serial cannot be read, leaving out unwritten.
int DdnsReadSerialNumber(char* out) {
    if (out == nullptr) return -1;
    uint8_t sn[8];
    if (sn_get_serial(sn) != 0) return -1;
    char hex[17];
    // Each round writes two digits and a terminator that the next round overwrites, so 8 bytes
    // need 16 + 1 places.
    for (int i = 0; i < 8; ++i) snprintf(hex + 2 * i, 3, "%02X", sn[i]);
    CAM_INFO("sn_buf: %s\n\n", hex);
    // The casts come before the shifts because a byte would otherwise be promoted to signed int,
    // and 0x80 or more shifted by 24 does not fit there. Bytes 12 34 56 78 (hex) give 0x12345678,
    // printed as 305419896.
    uint32_t v = (static_cast<uint32_t>(sn[4]) << 24) | (static_cast<uint32_t>(sn[5]) << 16) |
                 (static_cast<uint32_t>(sn[6]) << 8) | sn[7];
    snprintf(out, 11, "%u", v);
    CAM_INFO("low 4 bytes of sn_buf: %s\n\n", out);
    return 0;
}

// Accepts two forms: "type:server", and text without a colon that is searched for a known
// provider. type_out and server_out need 256 bytes each; flag may be null. On -1 the outputs are
// left as they were.
int GetDdnsInfo(const char* setting, char* type_out, char* server_out, int* flag) {
    if (setting == nullptr || type_out == nullptr || server_out == nullptr) return -1;
    auto put = [](char* dst, const std::string& s) {
        size_t n = std::min<size_t>(s.size(), 255);
        memcpy(dst, s.data(), n);
        dst[n] = '\0';
    };
    const char* colon = strchr(setting, ':');
    if (colon == nullptr) {
        std::string type, server;
        // The match may be anywhere in the text, so "cam.3322.org" gives type 3322 and server
        // 3322.org. The order of the tests decides when several words occur, and among the
        // optional providers the first in the list wins.
        if (strstr(setting, kDomain3322) != nullptr) {
            type = "3322", server = kDomain3322;
        } else if (strstr(setting, kDomainDyn) != nullptr) {
            type = "DYNDNS", server = kDomainDyn;
        } else {
            // The optional customer providers, by the word of each.
            size_t n = 0;
            const camcore::DdnsOptionalProvider* p = camcore::DdnsOptionalProviders(&n);
            for (size_t i = 0; i < n; ++i)
                if (strstr(setting, p[i].word) != nullptr) {
                    type = p[i].info.name, server = p[i].info.server;
                    break;
                }
        }
        if (type.empty()) return -1;
        put(type_out, type);
        put(server_out, server);
        if (flag) *flag = 1;
        return 0;
    }
    // The split is at the first colon, so a port stays with the server: "VODUZ:host:80" gives type
    // VODUZ and server "host:80".
    std::string type(setting, static_cast<size_t>(colon - setting));
    std::string server(colon + 1);
    CAM_INFO("ddns_server: %s, str = %s\n\n", server.c_str(), setting);
    CAM_INFO("str: [%s], type_name: [%s], server_addr: [%s]\n\n", setting, type.c_str(), server.c_str());
    // Type and server are made to agree, and the order matters. Type DYNDNS first forces its
    // server; then a known server forces the type. So "DYNDNS:x" ends with server dyndns.org, and
    // "x:f3322.org" gets type 3322 but keeps its server.
    if (type == "DYNDNS") server = kDomainDyn;
    if (server == kDomain3322 || server == std::string("f") + kDomain3322) type = "3322";
    if (server == kDomainDyn) type = "DYNDNS";
    CAM_INFO("after check str: [%s], type_name: [%s], server_addr: [%s]\n\n", setting, type.c_str(),
             server.c_str());
    put(type_out, type);
    put(server_out, server);
    // The lookup reads type_out, so it has to follow the put() that fills it.
    if (flag) *flag = camcore::DdnsProviderFlag(type_out);
    return 0;
}

// VODUZ goes through StartVoduz, which restarts a running client; ORAY gets its own settings file
// and program. Other types, null and values with line breaks return -4.
int LoginDdnsDomain(const char* type, const char* server, const char* name, const char* user,
                    const char* password) {
    if (type == nullptr) return -4;
    if (HasLineBreak(server) || HasLineBreak(name) || HasLineBreak(user) || HasLineBreak(password)) {
        CAM_ERR("line break in a value refused\n\n");
        return -4;
    }
    if (strcmp(type, "VODUZ") == 0)
        return StartVoduz(__FUNCTION__, server, name, user, password, nullptr, nullptr);
    if (strcmp(type, "ORAY") != 0) return -4;
    const std::string text = std::string("[settings]\r\nszHost = ") + Or(server) + "\r\nszUserID = " + Or(name) +
                             "\r\nszUserPWD = " + Or(password) +
                             "\r\nnicName = eth0\r\nszLog = /tmp/oray_log.txt\r\n";
    // The client is given this path with -c, so the file has to be written before it is launched.
    if (!WritePrivate(DDNS_ORAY_CFG, text)) {
        CAM_ERR("create %s failed!!!\n\n", DDNS_ORAY_CFG);
        return -4;
    }
    const char* argv[] = {DDNS_ORAY_CLIENT, "-c", DDNS_ORAY_CFG, "-d", nullptr};
    int err = 0;
    int rc = camcore::SpawnWait(DDNS_ORAY_CLIENT, argv, nullptr, &err);
    CAM_INFO("%s LoginDdnsDomain ret = %d\n\n", type, rc);
    return 0;
}

int UpdateDdnsDomain(const char* type, const char* server, const char* name, const char* user,
                     const char* password, char* ip_out, int* state_out) {
    if (type == nullptr || strcmp(type, "VODUZ") != 0) return -1;
    if (HasLineBreak(server) || HasLineBreak(name)) return -4;
    // Stands in for a missing state_out: with both pointers null, StartVoduz would take the call
    // for a login and stop the running client.
    int dummy_state = 0;
    return StartVoduz(__FUNCTION__, server, name, user, password, ip_out, state_out ? state_out : &dummy_state);
}

// Asks for a new account for the domain and waits for the result code in the table. user_out needs
// 32 bytes and password_out 20; either may be null, and both are filled only on success. Returns 0
// when registered, -2 for an invalid or refused domain, -3 when it is taken, -1 for another code
// or no answer in time, and -4 when the request could not be made.
int RegisterDdnsDomain(const char* type, const char* server, const char* name, char* user_out,
                       char* password_out) {
    if (type == nullptr || strcmp(type, "VODUZ") != 0) return -4;
    if (HasLineBreak(server) || HasLineBreak(name)) return -4;
    const std::string domain = std::string(Or(name)) + "." + Or(server);
    if (!CheckDomain(domain.c_str())) {
        CAM_ERR("invalid domain: %s\n\n", domain.c_str());
        return -2;
    }
    char dvrid[16];
    if (DdnsReadSerialNumber(dvrid) != 0) {
        CAM_ERR("DdnsReadSerialNumber failed!!!\n\n");
        return -4;
    }
    // Only the device section is written. WritePrivate truncates, so the login section of an
    // earlier StartVoduz is gone afterwards.
    const std::string text = std::string("[DVRInfo]\r\nDVRID=") + dvrid + "\r\n";
    if (!WritePrivate(DDNS_CLIENT_INI, text)) {
        CAM_ERR("create /tmp/DDNSClient.ini failed!!!\n\n");
        return -4;
    }
    CAM_INFO("file_buf: %s\n\n", text.c_str());
    if (!OpenTable(__FUNCTION__)) return -4;
    int pid = RunningClient();
    if (pid > 0) {
        CAM_INFO("updatednsip running, kill it..\n\n");
        kill(pid, SIGTERM);
        camcore::PollSleep(200000);
        CAM_INFO("restart updatednsip...\n\n");
    } else {
        CAM_INFO("updatednsip not running ,start it...\n\n");
    }
    // A code left by an earlier registration must not answer this one.
    memset(shmstatustb + MSTAT_DDNS_RESULT, 0, 4);
    StartClient(__FUNCTION__, {DDNS_VODUZ_CLIENT, domain}, std::string(DDNS_VODUZ_CLIENT) + " " + domain);
    CAM_INFO("Run update register %s.\n\n", domain.c_str());
    int code = 0;
    for (int i = 0; i < kPolls; ++i) {
        camcore::PollSleep(kPollUs);
        code = TableInt(MSTAT_DDNS_RESULT);
        // Zero means no answer yet, which works because the field was cleared before the start. If
        // it is still zero after the last round, the mapping below gives -1.
        if (code != 0) break;
    }
    int ret;
    if (code == DDNS_REGISTER_OK) {
        if (user_out) TableText(MSTAT_DDNS_USER, 32, user_out);
        if (password_out) TableText(MSTAT_DDNS_PASSWORD, 20, password_out);
        ret = 0;
    } else {
        ret = code == DDNS_REGISTER_REFUSED ? -2 : code == DDNS_REGISTER_TAKEN ? -3 : -1;
        CAM_ERR("Register failed rc:%d.\n\n", code);
    }
    CAM_INFO("%s RegisterDdnsDomain ret = %d\n\n", domain.c_str(), ret);
    return ret;
}

// ORAY is killed by program name, VODUZ by the pid in its table. A client that is not running also
// counts as stopped and returns 0. An unknown or null type gives -1, a table that cannot be opened
// -4.
int StopDdns(const char* type) {
    if (type == nullptr) return -1;
    if (strcmp(type, "ORAY") == 0) {
        camcore::NetRunArgv(__FUNCTION__, {"killall", "-9", DDNS_ORAY_CLIENT});
        return 0;
    }
    if (strcmp(type, "VODUZ") != 0) return -1;
    if (!OpenTable(__FUNCTION__)) return -4;
    int pid = RunningClient();
    if (pid > 0) {
        CAM_INFO("Send SIGTERM signal to COMM Module.\n\n");
        // Unlike StopClient there is no pause here, so the client may still be ending when this
        // returns.
        kill(pid, SIGTERM);
    } else {
        CAM_INFO("updatednsip not running\n\n");
    }
    return 0;
}

}  // extern "C"
