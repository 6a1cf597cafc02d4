// Whole-file reads and writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "camcore/diag.h"
#include "camcore/util.h"
#include "util/file_io.h"

namespace camcore {

// One read() may return less than asked, as pipes often do, so each pass continues at p + done.
// After an error that follows some data the caller sees only a short count, just as at end of
// file.
ssize_t ReadFull(int fd, void* buf, size_t n) {
    auto* p = static_cast<char*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t r = read(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

// A result of -1 does not mean that nothing was written: bytes accepted before the error stay in
// the file.
ssize_t WriteFull(int fd, const void* buf, size_t n) {
    const auto* p = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t w = write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<size_t>(w);
    }
    return static_cast<ssize_t>(n);
}

// Reads until end of file instead of asking for the size first, since proc files report a size of
// 0. Reaching max counts as success, so a longer file is cut without notice.
bool ReadWholeFile(const char* path, std::string* out, size_t max, bool* opened) {
    out->clear();
    if (opened != nullptr) *opened = false;
    if (path == nullptr) return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (opened != nullptr) *opened = true;
    char buf[4096];
    bool ok = true;
    while (out->size() < max) {
        size_t want = sizeof buf;
        // The last request is trimmed so that out never exceeds max: with max 5000, the requests
        // for a long file are 4096 and then 904 bytes.
        if (max - out->size() < want) want = max - out->size();
        ssize_t r = read(fd, buf, want);
        if (r < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (r == 0) break;
        out->append(buf, static_cast<size_t>(r));
    }
    close(fd);
    return ok;
}

bool ReadFileHead(const char* path, int len, std::string& out) {
    bool opened = false;
    // A negative len must be caught before the cast, which would turn it into a huge limit. A
    // failed read still counts as success here if the file was opened.
    if (len < 0 || (!ReadWholeFile(path, &out, static_cast<size_t>(len), &opened) && !opened)) {
        out.clear();
        return false;
    }
    out.resize(strnlen(out.c_str(), out.size()));
    return true;
}

}  // namespace camcore

namespace {

// The shared writer: flags chooses between truncating and appending, and mode matters only when
// the file is created, where the umask also applies. Null data is allowed with len 0, which
// creates an empty file, or empties an existing one under O_TRUNC. Returns len or -1.
int WriteWhole(const char* path, const void* data, int len, int flags, mode_t mode, bool sync) {
    if (path == nullptr || len < 0 || (data == nullptr && len > 0)) return -1;
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, mode);
    if (fd < 0) {
        DebugPrint(DEBUG_LEVEL_ERROR, DEBUG_WAY_ALL, "Open %s Failed!\n", path);
        return -1;
    }
    ssize_t w = camcore::WriteFull(fd, data, static_cast<size_t>(len));
    if (w != len) {
        // errno is saved first, because the logging call may change it.
        int e = errno;
        DebugPrint(DEBUG_LEVEL_ERROR, DEBUG_WAY_ALL, "write Error, return %d, error %d(%s)\n",
                   static_cast<int>(w), e, strerror(e));
        close(fd);
        return -1;
    }
    // Data the storage could not take is a failed write; devices and pipes
    // that cannot be synced (EINVAL) or read-only file systems are not.
    if (sync && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        int e = errno;
        DebugPrint(DEBUG_LEVEL_ERROR, DEBUG_WAY_ALL, "write Error, return %d, error %d(%s)\n", -1, e, strerror(e));
        close(fd);
        return -1;
    }
    // Some file systems report a delayed write error only at close, so its result counts too.
    if (close(fd) != 0) return -1;
    return len;
}

}  // namespace

extern "C" {

int write_file(const char* path, const void* data, int len) {
    return WriteWhole(path, data, len, O_TRUNC, 0644, true) < 0 ? -1 : 0;
}

int apend_file(const char* path, const void* data, int len) {
    return WriteWhole(path, data, len, O_APPEND, 0644, true) < 0 ? -1 : 0;
}

// Unlike the two functions above, this returns the length on success and does not sync, so a power
// cut soon afterwards may lose the data.
int write_buffer_to_file(const char* path, const void* buffer, int length) {
    return WriteWhole(path, buffer, length, O_TRUNC, 0700, false);
}

// 0 stands for an empty file as well as for one that is missing or cannot be opened; sizes past
// the int range are reported as 0x7FFFFFFF.
int GetFileLength(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    int len = 0;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        len = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(st.st_size);
    close(fd);
    return len;
}

int FileExist(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    return access(path, F_OK) == 0 ? 1 : 0;
}

// Keeps one byte for the NUL, so at most size - 1 bytes are read and a longer file is cut.
int read_file_to_string(const char* path, char* buffer, int size) {
    if (path == nullptr || buffer == nullptr || size <= 0) return -1;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t n = camcore::ReadFull(fd, buffer, static_cast<size_t>(size - 1));
    // A read error with no data is handled like an empty file: the buffer becomes "" and the
    // result is -1.
    if (n < 0) n = 0;
    buffer[n] = '\0';
    // An empty file fails even when the buffer has no room for text.
    char probe;
    // With size 1 nothing could be read above, so n is 0 for every file; one probe byte then tells
    // an empty file (-1) from one with content (0).
    bool empty = n == 0 && (size > 1 || camcore::ReadFull(fd, &probe, 1) <= 0);
    close(fd);
    return empty ? -1 : static_cast<int>(n);
}

// Fills the whole buffer and adds no NUL. Failure and an empty file both give 0.
int read_file_to_buffer(const char* path, void* buffer, int size) {
    if (path == nullptr || buffer == nullptr || size <= 0) return 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t n = camcore::ReadFull(fd, buffer, static_cast<size_t>(size));
    close(fd);
    return n < 0 ? 0 : static_cast<int>(n);
}

}  // extern "C"
