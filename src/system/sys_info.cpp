// Process and resource queries, stopping processes, daemon set-up.
// Everything is read from /proc; process names are only ever handed to
// killall as one argv entry.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "camcore/diag.h"
#include "camcore/system.h"
#include "system/procfs.h"
#include "util/spawn.h"
#include "util/file_io.h"
#include "diag/log.h"

namespace {

constexpr int kKillTries = 100;

void RunKillall(const char* name, bool force) {
    // A name is one argument and never an option of the tool.
    if (name == nullptr || name[0] == '-') {
        CAM_ERR("refused process name %s\n\n", name ? name : "(null)");
        return;
    }
    const char* plain[] = {"killall", name, nullptr};
    const char* nine[] = {"killall", "-9", name, nullptr};
    camcore::SpawnWait("killall", force ? nine : plain, nullptr, nullptr);
}

// Polls up to kKillTries times, 1 ms apart, running `again` between polls
// when given.  True once no process of the name is left; with `caller`, the
// end is reported under that name.
bool WaitEnded(const char* name, const char* caller, void (*again)(const char*)) {
    for (int i = 0; i < kKillTries; ++i) {
        if (check_process_finish(name)) {
            if (caller) CAM_LOG_AS(caller, DEBUG_LEVEL_INFO, "%s stop ok!!!\n\n", name);
            return true;
        }
        if (again) again(name);
        usleep(1000);
    }
    return false;
}

void KillallTerm(const char* name) { RunKillall(name, false); }
void KillallNine(const char* name) { RunKillall(name, true); }

// Runs `kill` on the name, again between polls, until no process of the
// name is left; false after the last poll.  Messages name func.
bool KillAndWait(const char* func, const char* name, void (*kill)(const char*)) {
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "start to kill %s...\n\n", name);
    kill(name);
    usleep(1000);
    if (WaitEnded(name, func, kill)) return true;
    CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "wait %s exit time out, please try again.\n\n", name);
    return false;
}

// The keyed number of /proc/meminfo; 0 when unreadable or missing.
int MeminfoValue(const char* key) {
    std::string text;
    long long v = 0;
    if (!camcore::ReadWholeFile("/proc/meminfo", &text, 64 * 1024) || !camcore::FindKeyedNumber(text, key, &v))
        return 0;
    return static_cast<int>(v);
}

}  // namespace

extern "C" {

int get_process_pid(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    for (int pid : camcore::ListProcessIds())
        if (camcore::ProcessHasName(pid, name)) return pid;
    return 0;
}

int get_process_ppid(int pid) {
    camcore::ProcStat st;
    return camcore::ReadProcStat(pid, &st) ? st.ppid : 0;
}

int get_thread_count(const char* name) {
    int pid = get_process_pid(name);
    if (pid <= 0) return 0;
    // The whole file: with many groups "Threads:" lies past the first 1 KB.
    std::string path = camcore::ProcPath(pid, "status"), text;
    if (!camcore::ReadWholeFile(path.c_str(), &text, 64 * 1024)) {
        DebugPrint(DEBUG_LEVEL_ERROR, DEBUG_WAY_ALL, "fopen: %s return NULL.\n", path.c_str());
        return 0;
    }
    long long v = 0;
    return camcore::FindKeyedNumber(text, "Threads:", &v) ? static_cast<int>(v) : 0;
}

int get_pid_fd_count(int pid) {
    std::string path = camcore::ProcPath(pid, "fd");
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return 0;
    int count = 0;
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (*n == '\0' || strspn(n, "0123456789") != strlen(n)) continue;
        bool link = e->d_type == DT_LNK;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            link = fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        }
        if (link) ++count;
    }
    closedir(d);
    return count;
}

int get_listen_port(const char* path) {
    if (path == nullptr) return 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    uint16_t port = 0;
    ssize_t n = camcore::ReadFull(fd, &port, sizeof port);
    close(fd);
    return n == static_cast<ssize_t>(sizeof port) ? port : 0;
}

int get_tcp_recvq(int port) {
    if (port == 0) return 0;
    if (port < 0 || port > 0xFFFF) return -1;
    std::string text;
    if (!camcore::ReadWholeFile("/proc/net/tcp", &text, 16 << 20)) return -1;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        // "sl: local rem st tx_queue:rx_queue ...", addresses as hex "ADDR:PORT".
        std::istringstream f(line);
        std::string sl, local, remote, state, queues;
        if (!(f >> sl >> local >> remote >> state >> queues)) continue;
        size_t colon = local.find(':');
        if (colon != 8 || local.compare(0, 8, "00000000") != 0) continue;
        if (strtol(local.c_str() + 9, nullptr, 16) != port || state != "0A") continue;
        size_t q = queues.find(':');
        if (q == std::string::npos) continue;
        return static_cast<int>(strtoul(queues.c_str() + q + 1, nullptr, 16));
    }
    return -1;
}

char* get_run_path(char* out, int size) {
    if (out == nullptr || size <= 0) return nullptr;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        int e = errno;
        DebugPrint(DEBUG_LEVEL_ERROR, DEBUG_WAY_ALL, "readlink return: %d, error %d (%s)\n", static_cast<int>(n), e,
                   strerror(e));
        return nullptr;
    }
    exe[n] = '\0';
    char* slash = strrchr(exe, '/');
    size_t len = slash ? static_cast<size_t>(slash - exe) + 1 : 0;
    if (len + 1 > static_cast<size_t>(size)) len = 0;
    memcpy(out, exe, len);
    out[len] = '\0';
    return out;
}

int check_process_finish(const char* name) {
    if (name == nullptr || *name == '\0') return 1;
    bool listed = false;
    const std::vector<int> pids = camcore::ListProcessIds(&listed);
    if (!listed) {
        // Nothing to look at counts as ended, as when no list could be made.
        CAM_ERR("cannot read /proc: %s\n\n", strerror(errno));
        return 1;
    }
    for (int pid : pids) {
        camcore::ProcStat st;
        if (!camcore::ReadProcStat(pid, &st) || st.state == 'Z' || st.state == 'X') continue;
        if (st.comm.find(name) != std::string::npos) return 0;
        if (camcore::ReadProcCmdline(pid).find(name) != std::string::npos) return 0;
    }
    return 1;
}

int killprocess(const char* name) {
    if (check_process_finish(name)) return 1;
    if (KillAndWait(__FUNCTION__, name, KillallTerm)) return 1;
    KillallNine(name);
    // A killed process needs a moment to be gone from the list.
    return WaitEnded(name, nullptr, nullptr) ? 1 : 0;
}

int killprocess_force(const char* name) {
    if (check_process_finish(name)) return 1;
    if (KillAndWait(__FUNCTION__, name, KillallNine)) return 1;
    return check_process_finish(name);
}

void init_daemon(void) {
    // Buffered output would otherwise be written once by every copy.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) exit(1);
    if (pid > 0) _exit(0);
    setsid();
    pid = fork();
    if (pid < 0) exit(1);
    if (pid > 0) _exit(0);
    for (int fd = 0; fd < 256; ++fd) close(fd);
    // With every descriptor closed there is nowhere to report a failure.
    int ignored = chdir("/tmp");
    (void)ignored;
    umask(0);
}

int set_oom_adj(int value, int pid) {
    std::string path = camcore::ProcPath(pid, "oom_adj");
    char text[16];
    int len = snprintf(text, sizeof text, "%d", value);
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || camcore::WriteFull(fd, text, static_cast<size_t>(len)) != len) {
        int e = errno;
        if (fd >= 0) close(fd);
        DebugPrint(DEBUG_LEVEL_ERROR, DEBUG_WAY_ALL, "set oom_adj failed, pid = %d, err = %d(%s)\n", pid, e, strerror(e));
        return -1;
    }
    close(fd);
    return 0;
}

int autologin(void) {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwnam_r("root", &pw, buf, sizeof buf, &found) != 0 || found == nullptr) {
        DebugPrint(DEBUG_LEVEL_ERROR, DEBUG_WAY_ALL, "get root password info failed!");
        return -1;
    }
    DebugPrint(DEBUG_LEVEL_INFO, DEBUG_WAY_ALL, "get root password info ok, dir = %s, shell = %s\n", pw.pw_dir,
               pw.pw_shell);
    // A board without a console lacks the terminals; that is no failure.
    int ignored = chown("/dev/console", pw.pw_uid, pw.pw_gid);
    ignored |= chown("/dev/tty", pw.pw_uid, pw.pw_gid);
    (void)ignored;
    if (setresgid(pw.pw_gid, pw.pw_gid, pw.pw_gid) != 0 || setresuid(pw.pw_uid, pw.pw_uid, pw.pw_uid) != 0) return -1;
    setenv("HOME", pw.pw_dir, 1);
    setenv("SHELL", pw.pw_shell, 1);
    setenv("USER", "root", 1);
    setenv("LOGNAME", "root", 1);
    return chdir(pw.pw_dir) == 0 ? 0 : -1;
}

int get_system_totalmem(void) { return MeminfoValue("MemTotal:"); }
int get_system_freemem(void) { return MeminfoValue("MemFree:"); }
int get_system_avaiablemem(void) { return MeminfoValue("MemAvailable:"); }

int get_total_mem(void) {
    FILE* f = fopen("/proc/meminfo", "re");
    if (f == nullptr) return 0;
    char name[64] = "";
    int value = 0;
    if (fscanf(f, "%63s %d", name, &value) != 2) value = 0;
    fclose(f);
    fprintf(stderr, "====%s\xA3\xBA%d====\n", name, value);
    return value;
}

int get_phy_mem(int pid) {
    fprintf(stderr, "current pid:%d\n", pid);
    std::string path = camcore::ProcPath(pid, "status");
    FILE* f = fopen(path.c_str(), "re");
    if (f == nullptr) return 0;
    char line[256];
    int value = 0;
    for (int i = 0; i < 100 && fgets(line, sizeof line, f) != nullptr; ++i) {
        if (strncmp(line, "VmRSS", 5) == 0) {
            const char* p = line + 5;
            while (*p == ':' || *p == ' ' || *p == '\t') ++p;
            value = atoi(p);
            break;
        }
    }
    fclose(f);
    return value;
}

int get_rmem(int pid) { return get_phy_mem(pid); }

float get_pid_mem(int pid) {
    int total = get_total_mem();
    if (total <= 0) return 0.0f;
    return static_cast<float>(get_phy_mem(pid)) / static_cast<float>(total);
}

unsigned int get_cpu_total_occupy(void) {
    FILE* f = fopen("/proc/stat", "re");
    if (f == nullptr) return 0;
    char line[512] = "";
    char name[32];
    // Read wide: on a many-core machine the idle count passes 2^32 within
    // days, and a %u conversion of a larger number is undefined.  The sum
    // wraps like the 32-bit counters it stands for; callers use differences.
    unsigned long long user = 0, nice = 0, sys = 0, idle = 0;
    if (fgets(line, sizeof line, f) == nullptr ||
        sscanf(line, "%31s %llu %llu %llu %llu", name, &user, &nice, &sys, &idle) != 5)
        user = nice = sys = idle = 0;
    fclose(f);
    return static_cast<unsigned>(user + nice + sys + idle);
}

unsigned int get_cpu_process_occupy(int pid) {
    camcore::ProcStat st;
    if (!camcore::ReadProcStat(pid, &st)) return 0;
    return static_cast<unsigned>(st.utime + st.stime + static_cast<unsigned long long>(st.cutime) +
                                 static_cast<unsigned long long>(st.cstime));
}

const char* get_items(const char* buffer, int ie) {
    if (buffer == nullptr || ie < 1) return nullptr;
    const char* p = buffer;
    for (int blanks = 0; blanks < ie - 1; ++blanks) {
        p = strchr(p, ' ');
        if (p == nullptr) return nullptr;
        ++p;
    }
    return p;
}

float get_pid_cpu(int pid, int ms) {
    unsigned total1 = get_cpu_total_occupy();
    unsigned proc1 = get_cpu_process_occupy(pid);
    if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000u);
    unsigned total2 = get_cpu_total_occupy();
    unsigned proc2 = get_cpu_process_occupy(pid);
    unsigned dt = total2 - total1;
    if (dt == 0 || proc2 < proc1) return 0.0f;
    return 100.0f * static_cast<float>(proc2 - proc1) / static_cast<float>(dt);
}

}  // extern "C"
