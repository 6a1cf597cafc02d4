// Files written anew or replaced whole, synced, with a fault hook for tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "util/file_io.h"

namespace camcore {
namespace {

constexpr size_t kWriteChunk = 4096;

std::atomic<FileFaultHook> g_fault_hook{nullptr};
// The temporary's name is fixed: two threads replacing one file at once
// would otherwise rename each other's half-written temporary into place.
std::mutex g_replace_mutex;

bool Fault(const char* step) {
    const FileFaultHook hook = g_fault_hook.load();
    return hook != nullptr && hook(step);
}

// Every chunk is checked, so a full device is seen at the chunk it fills.
bool WriteChunks(int fd, const std::string& data) {
    for (size_t at = 0; at < data.size(); at += kWriteChunk) {
        const size_t n = data.size() - at < kWriteChunk ? data.size() - at : kWriteChunk;
        if (Fault("write")) return false;
        if (WriteFull(fd, data.data() + at, n) != static_cast<ssize_t>(n)) return false;
    }
    return true;
}

bool SyncAndClose(int fd) {
    bool ok = !Fault("fsync") && fsync(fd) == 0;
    if (Fault("close")) ok = false;
    if (close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) { g_fault_hook.store(hook); }

std::string ParentDirectory(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

FileWrite PutNewFile(const char* path, const std::string& data, mode_t mode) {
    unlink(path);
    const int fd = Fault("open") ? -1 : open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return FileWrite::kOpen;
    // Readers in other processes need the mode as asked, whatever the umask.
    if (fchmod(fd, mode) != 0) {
        close(fd);
        unlink(path);
        return FileWrite::kOpen;
    }
    const bool written = WriteChunks(fd, data);
    const bool synced = SyncAndClose(fd);
    return written && synced ? FileWrite::kOk : FileWrite::kWrite;
}

FileWrite ReplaceFileAtomic(const char* path, const std::string& data, mode_t mode) {
    const std::string target(path);
    const std::string dir = ParentDirectory(target);
    const size_t slash = target.rfind('/');
    // A fixed name, so that what a power cut left behind is replaced by the
    // next write instead of piling up on the flash.
    const std::string temp = dir + "/." + (slash != std::string::npos ? target.substr(slash + 1) : target) + ".new";
    std::lock_guard<std::mutex> lock(g_replace_mutex);
    const FileWrite put = PutNewFile(temp.c_str(), data, mode);
    if (put != FileWrite::kOk) {
        if (put == FileWrite::kWrite) unlink(temp.c_str());
        return put;
    }
    if (Fault("rename") || rename(temp.c_str(), path) != 0) {
        unlink(temp.c_str());
        return FileWrite::kRename;
    }
    // The rename is durable only once the directory is on the device.
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool dir_synced = dfd >= 0 && !Fault("dirsync") && fsync(dfd) == 0;
    if (dfd >= 0) close(dfd);
    return dir_synced ? FileWrite::kOk : FileWrite::kDirSync;
}

}  // namespace camcore
