// The event log file: time-stamped lines appended by any process, bounded in
// size, with numbered backups of the storage copy.
//
// Every append, truncation and rotation runs under one lock shared by all
// processes (flock on a file in /tmp), and every file that is cut or created
// is written beside its place and renamed over it, so a process killed at
// any point leaves each log file whole: never empty, never cut inside a line.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "camcore/storage.h"
#include "camcore/system.h"
#include "diag/log.h"
#include "util/file_io.h"

extern "C" {
int g_log_on_sdcard1 = 0;
int g_log_on_sdcard2 = 0;
int g_log_on_usb = 0;
int g_sdcard_log_file_max_len = 0;
int g_tmp_log_file_max_len = 0;
int g_log_file_len = 0;
int g_sdcard_log_file_len = 0;
int g_tmp_log_file_len = 0;
char g_log_root_path[256] = {0};
char g_log_file_full_path[256] = {0};
}

namespace {

constexpr const char* kLockFile = "/tmp/velcamera.log.lock";
constexpr size_t kMessageMax = 1024;
char g_log_time[32];

void SetPaths(const char* root) {
    snprintf(g_log_root_path, sizeof g_log_root_path, "%s", root);
    snprintf(g_log_file_full_path, sizeof g_log_file_full_path, "%s/velcamera.log", root);
}

// "yyyy-mm-dd HH:MM:SS" (19 characters for every year up to 9999).
void FormatTime(char* out, size_t size) {
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char text[80];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    const size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

// The lock around every change of the log files, across processes and
// threads alike (each call opens its own description).
class LogLock {
public:
    LogLock() {
        fd_ = open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~LogLock() {
        if (fd_ >= 0) close(fd_);
    }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;

private:
    int fd_ = -1;
};

// "<dir>/.<name>.new": where a file is written before it is renamed.
std::string Beside(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "/." + name + ".new";
}

// Replaces path with data in one step; false when it cannot be written.
bool ReplaceFile(const std::string& path, const char* data, size_t size) {
    const std::string tmp = Beside(path);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = camcore::WriteFull(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Appends one whole line; the file's size afterwards, or -1 when it cannot
// be opened.  A missing file is created with the line already in it.
long AppendLine(const std::string& path, const std::string& line) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT || !ReplaceFile(path, line.data(), line.size())) return -1;
        return static_cast<long>(line.size());
    }
    camcore::WriteFull(fd, line.data(), line.size());
    struct stat st {};
    long size = fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : -1;
    close(fd);
    return size;
}

long FileSize(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

const char* TmpCopyPath() { return FlashIsSpiNandFlash() ? LOG_TMP_FILE_SPI_NAND : LOG_TMP_FILE; }

}  // namespace

extern "C" {

int MsgLogSetPath(int sdcard1, int sdcard2, int usb) {
    g_log_on_sdcard1 = sdcard1;
    g_log_on_sdcard2 = sdcard2;
    g_log_on_usb = usb;
    if (sdcard1)
        SetPaths("/mnt/mmc0");
    else if (sdcard2)
        SetPaths("/mnt/mmc1");
    else if (usb)
        SetPaths("/mnt/usb");
    return 0;
}

int MsgLogSetLogFileLen(int sdcard_max, int tmp_max) {
    g_sdcard_log_file_max_len = sdcard_max;
    g_tmp_log_file_max_len = tmp_max;
    SetPaths("/mnt/mmc0");
    return 0;
}

const char* log_time(void) {
    FormatTime(g_log_time, sizeof g_log_time);
    return g_log_time;
}

int MsgLogEvent(void) { return 0; }

int MsgLogEvent2(int kind, const char* format, ...) {
    if (!format) return -1;
    char* buf = static_cast<char*>(malloc(kMessageMax));
    if (!buf) return 0;
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, kMessageMax, format, ap);
    va_end(ap);
    const size_t len = strlen(buf);
    if (len == 0) {
        free(buf);
        return -1;
    }
    if (buf[len - 1] == '\n') buf[len - 1] = ' ';
    write_log(buf);
    free(buf);
    return 0;
}

int write_log(const char* text) {
    char stamp[32];
    FormatTime(stamp, sizeof stamp);
    std::string line = std::string(stamp) + " " + (text ? text : "") + "\n";
    LogLock lock;
    if (g_sdcard_log_file_max_len <= 0) {
        long size = AppendLine(LOG_NAND_FILE, line);
        if (size >= 0) {
            g_log_file_len = static_cast<int>(size);
            if (size > LOG_NAND_FILE_MAX) {
                truncate_file(LOG_NAND_FILE, LOG_NAND_FILE_MAX / 2);
                g_log_file_len = static_cast<int>(FileSize(LOG_NAND_FILE));
            }
        }
    } else if (g_log_on_sdcard1 || g_log_on_sdcard2 || g_log_on_usb) {
        long size = AppendLine(g_log_file_full_path, line);
        if (size >= 0) {
            g_sdcard_log_file_len = static_cast<int>(size);
            if (size > g_sdcard_log_file_max_len) backup_file(g_log_file_full_path);
        }
    }
    if (g_tmp_log_file_max_len <= 0) return 0;
    const char* tmp = TmpCopyPath();
    long size = AppendLine(tmp, line);
    if (size < 0) {
        printf("open %s failed\n", tmp);
        return 0;
    }
    g_tmp_log_file_len = static_cast<int>(size);
    printf("%s g_tmp_log_file_len=%d\n", tmp, g_tmp_log_file_len);
    if (size > g_tmp_log_file_max_len) truncate_file(tmp, g_tmp_log_file_max_len / 2);
    return 0;
}

int truncate_file(const char* path, int offset) {
    if (!path) return -1;
    std::string data;
    if (!camcore::ReadWholeFile(path, &data, 64u << 20)) return -1;
    if (offset < 0) offset = 0;
    const size_t size = data.size();
    size_t cut = static_cast<size_t>(offset);
    if (cut >= size) return 0;
    // Cut at a line start: the first at or after offset, else the start of
    // the last line, which is kept whole.
    if (cut > 0 && data[cut - 1] != '\n') {
        size_t nl = data.find('\n', cut);
        if (nl == std::string::npos || nl + 1 >= size) {
            size_t prev = data.rfind('\n', cut - 1);
            cut = prev == std::string::npos ? 0 : prev + 1;
        } else {
            cut = nl + 1;
        }
    }
    if (cut == 0) return 0;
    return ReplaceFile(path, data.data() + cut, size - cut) ? 0 : -1;
}

int get_backup_logfile_idx(void) {
    char buf[257] = {0};
    int fd = open(LOG_BACKUP_INDEX_FILE, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    ssize_t n = camcore::ReadFull(fd, buf, 256);
    close(fd);
    if (n <= 0) return 2;
    const int last = atoi(buf);
    return last >= 1 && last < LOG_BACKUP_MAX ? last + 1 : 1;
}

int save_backup_file_idx(int n) {
    char buf[16];
    const int len = snprintf(buf, sizeof buf, "%d", n);
    return ReplaceFile(LOG_BACKUP_INDEX_FILE, buf, static_cast<size_t>(len)) ? 0 : -1;
}

int backup_file(const char* path) {
    if (!path) return -1;
    const int n = get_backup_logfile_idx();
    char dst[300];
    snprintf(dst, sizeof dst, "%s/velcamera%d.log", g_log_root_path, n);
    // The index is noted only once the backup it names exists.
    if (rename(path, dst) != 0) {
        CAM_ERR("rename %s to %s failed, err=%s\n\n", path, dst, strerror(errno));
        return -1;
    }
    save_backup_file_idx(n);
    return 0;
}

}  // extern "C"
