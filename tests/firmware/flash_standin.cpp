/*
 * Imitates flash partitions with ordinary files, so that the library's own open, ioctl and write
 * calls can run unchanged. AddPartition installs the replacement /dev and /proc if needed,
 * registers the partition and creates its file. From then on HandleIoctl and HandleWrite look up
 * which partition a descriptor belongs to, apply any armed fault, change the file and append to
 * the event list. Both leave handled false for descriptors that are not theirs. The registered
 * partitions, faults, events and feed count sit in one State, and g_raw suspends the write rules
 * while a test prepares contents itself.
 */
#include "flash_standin.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/watchdog.h>
#include <mtd/mtd-user.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "support/sandbox.h"

namespace fwtest {
namespace {

struct State {
    // Ordered by index, which is also the order of the lines in /proc/mtd.
    std::map<int, Partition> parts;
    std::vector<FlashEvent> events;
    // Pairs of partition and erase block number, whereas the two sets below hold partition and
    // byte offset.
    std::set<std::pair<int, int>> fail_erase;
    std::set<std::pair<int, uint64_t>> fail_write;
    std::set<std::pair<int, uint64_t>> corrupt;
    int feeds = 0;
    // Until this is set, HandleIoctl and HandleWrite claim nothing, so the set-up's own calls pass
    // through.
    bool installed = false;
};

// Built on first use, so an interposed call made while other static objects are still being
// constructed finds it ready.
State& S() {
    static State s;
    return s;
}
// Held wherever the event list is read, cleared or appended to.
std::mutex g_mu;
// Set while the test itself lays out or reads the files: no flash rules.
bool g_raw = false;

// Restores the rules when its scope ends, also on an exception. Scopes must not be nested, as the
// end of the inner one would switch the rules back on for the outer.
struct Raw {
    Raw() { g_raw = true; }
    ~Raw() { g_raw = false; }
};

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": " + strerror(errno));
}

// A bind mount needs an existing target of the same kind, so a directory or an empty file is made
// first. A node that the host does not have is skipped.
void BindBack(const char* name) {
    const std::string src = std::string("/run/camcore/hostdev/") + name;
    const std::string dst = std::string("/dev/") + name;
    struct stat st;
    if (stat(src.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        mkdir(dst.c_str(), 0755);
    } else {
        int fd = open(dst.c_str(), O_CREAT | O_WRONLY, 0666);
        if (fd >= 0) close(fd);
    }
    Check(mount(src.c_str(), dst.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0, "bind " + dst);
}

void WriteProcMtd() {
    std::string text = "dev:    size   erasesize  name\n";
    for (const auto& [i, p] : S().parts) {
        char line[128];
        // Sizes are eight hex digits without a prefix, as in the kernel's table: a 128 KiB
        // partition with 64 KiB blocks reads 00020000 00010000.
        snprintf(line, sizeof line, "mtd%d: %08x %08x \"%s\"\n", i, p.size, p.erasesize, p.name.c_str());
        text += line;
    }
    camtest::WriteFile("/proc/mtd", text);
}

// "/dev/mtd<N>" or "/dev/mtdblock<N>" of a registered partition.
bool Classify(int fd, int* index, bool* block) {
    char link[64], path[128];
    // Both device names are hard links to one file, so the inode cannot tell them apart. The link
    // under /proc/self/fd gives the name that was used to open it.
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    int i = -1, used = 0;
    // %n stores how much of the path was consumed and is not counted in the result. Requiring the
    // end of the string there rejects names such as "/dev/mtd3x".
    if (sscanf(path, "/dev/mtdblock%d%n", &i, &used) == 1 && path[used] == '\0') {
        *block = true;
    } else if (sscanf(path, "/dev/mtd%d%n", &i, &used) == 1 && path[used] == '\0') {
        *block = false;
    } else {
        return false;
    }
    if (S().parts.count(i) == 0) return false;
    *index = i;
    return true;
}

bool IsWatchdog(int fd) {
    char link[64], path[128];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return strcmp(path, "/dev/watchdog") == 0;
}

}  // namespace

// Repeated calls return at once, which lets AddPartition call it for each partition. The order of
// the mounts matters: the old /dev must be bound elsewhere before the tmpfs hides it, or BindBack
// would have nothing to bind.
void Install() {
    if (S().installed) return;
    // The mounts below cover /dev and /proc, which must not happen outside the sandbox.
    if (!camtest::InSandbox()) throw std::runtime_error("the flash stand-in needs the sandbox");
    mkdir("/run/camcore/hostdev", 0755);
    Check(mount("/dev", "/run/camcore/hostdev", nullptr, MS_BIND | MS_REC, nullptr) == 0, "keep /dev");
    Check(mount("camcore-dev", "/dev", "tmpfs", 0, "mode=755") == 0, "tmpfs /dev");
    for (const char* n : {"null", "zero", "full", "random", "urandom", "tty", "pts"}) BindBack(n);
    symlink("pts/ptmx", "/dev/ptmx");
    symlink("/proc/self/fd", "/dev/fd");
    symlink("/proc/self/fd/0", "/dev/stdin");
    symlink("/proc/self/fd/1", "/dev/stdout");
    symlink("/proc/self/fd/2", "/dev/stderr");
    mkdir("/dev/shm", 01777);
    Check(mount("camcore-shm", "/dev/shm", "tmpfs", 0, "mode=1777") == 0, "tmpfs /dev/shm");
    camtest::WriteFile("/dev/watchdog", "");

    // The kernel here has no MTD: /proc becomes links into a proc mount
    // beside a /proc/mtd of our own.
    mkdir("/run/camcore/realproc", 0555);
    Check(mount("proc", "/run/camcore/realproc", "proc", 0, nullptr) == 0, "proc");
    Check(mount("camcore-proc", "/proc", "tmpfs", 0, "mode=755") == 0, "tmpfs /proc");
    DIR* d = opendir("/run/camcore/realproc");
    Check(d != nullptr, "list proc");
    // The links are made once, from the entries present now, so a process started later gets no
    // numbered entry in /proc. "self" still resolves for whichever process follows it, and
    // Classify depends on that.
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0 || strcmp(e->d_name, "mtd") == 0) continue;
        symlink((std::string("/run/camcore/realproc/") + e->d_name).c_str(), (std::string("/proc/") + e->d_name).c_str());
    }
    closedir(d);
    WriteProcMtd();

    const std::string busybox = camtest::ReadFile(std::string(CAMCORE_SOURCE_DIR) + "/tests/firmware/busybox_standin.py");
    camtest::WriteFile("/bin/busybox", busybox);
    chmod("/bin/busybox", 0755);
    // Set last, so an exception on the way leaves the handlers inactive.
    S().installed = true;
}

void AddPartition(const Partition& p) {
    Install();
    {
        std::lock_guard<std::mutex> lock(g_mu);
        // An index that is already registered is replaced, and its file is created anew below.
        S().parts[p.index] = p;
    }
    // Without this, filling a registered partition's file could be treated as flash programming
    // and recorded.
    Raw raw;
    camtest::WriteFile(DevPath(p.index), std::string(p.size, '\xff'));
    // link() fails if the name exists, as it does when a partition is added a second time.
    unlink(BlockPath(p.index).c_str());
    Check(link(DevPath(p.index).c_str(), BlockPath(p.index).c_str()) == 0, "link " + BlockPath(p.index));
    WriteProcMtd();
}

// The 128 KiB of mtd3 matter to the environment tests, which expect the environment in its last
// 4096-byte sector.
void AddNorLayout() {
    AddPartition({0, 128 * 1024, 64 * 1024, "sn"});
    AddPartition({1, 1024 * 1024, 64 * 1024, "kernel"});
    AddPartition({2, 2 * 1024 * 1024, 64 * 1024, "rootfs"});
    AddPartition({3, 128 * 1024, 64 * 1024, "u-boot"});
    AddPartition({4, 256 * 1024, 64 * 1024, "data"});
    AddPartition({5, 128 * 1024, 64 * 1024, "oem"});
}

// Erase blocks are 128 KiB here instead of 64. Indexes 0 to 2 are not registered.
void AddNandLayout() {
    AddPartition({3, 256 * 1024, 128 * 1024, "u-boot"});
    AddPartition({4, 256 * 1024, 128 * 1024, "u-boot-bk"});
    AddPartition({5, 256 * 1024, 128 * 1024, "env"});
    AddPartition({6, 1024 * 1024, 128 * 1024, "kernel"});
    AddPartition({7, 1024 * 1024, 128 * 1024, "kernel-bk"});
    AddPartition({8, 2 * 1024 * 1024, 128 * 1024, "rootfs"});
    AddPartition({9, 256 * 1024, 128 * 1024, "sn"});
    AddPartition({10, 256 * 1024, 128 * 1024, "data"});
}

std::string DevPath(int index) { return "/dev/mtd" + std::to_string(index); }
std::string BlockPath(int index) { return "/dev/mtdblock" + std::to_string(index); }
std::string Contents(int index) { return camtest::ReadFile(DevPath(index)); }

// Overlays the bytes at the start and keeps the rest of the partition. It bypasses the NOR rules,
// so it can turn 0 bits back into 1, and it records no event.
void SetContents(int index, const std::string& bytes) {
    std::string all = Contents(index);
    if (bytes.size() > all.size()) throw std::runtime_error("contents larger than the partition");
    all.replace(0, bytes.size(), bytes);
    Raw raw;
    camtest::WriteFile(DevPath(index), all);
}

std::vector<FlashEvent> Events() {
    std::lock_guard<std::mutex> lock(g_mu);
    return S().events;
}
void ClearEvents() {
    std::lock_guard<std::mutex> lock(g_mu);
    S().events.clear();
}
// A running count that ClearEvents does not reset.
int WatchdogFeeds() { return S().feeds; }

// The block is counted in the partition's own erase size, so block 1 of a 64 KiB layout starts at
// 0x10000. Faults armed here and by the next two functions stay in force until ClearFaults.
void FailErase(int index, int block) { S().fail_erase.insert({index, block}); }
void FailWrite(int index, uint64_t offset) { S().fail_write.insert({index, offset}); }
void CorruptAfterWrite(int index, uint64_t offset) { S().corrupt.insert({index, offset}); }
void ClearFaults() {
    S().fail_erase.clear();
    S().fail_write.clear();
    S().corrupt.clear();
}

void FailTool(const std::string& tool, int count) {
    // The count is handed over in a file because the tools run as separate processes and cannot
    // see State.
    camtest::WriteFile("/run/camcore/fail." + tool, std::to_string(count));
}

// ---- the device side, called from the interposed ioctl and write --------

int HandleIoctl(int fd, unsigned long req, void* arg, bool* handled) {
    *handled = false;
    if (!S().installed) return 0;
    if (IsWatchdog(fd)) {
        *handled = true;
        if (req == WDIOC_KEEPALIVE) ++S().feeds;
        // A fixed timeout of 60 seconds. Other watchdog requests also succeed, without doing
        // anything.
        if (req == WDIOC_GETTIMEOUT && arg != nullptr) *static_cast<int*>(arg) = 60;
        return 0;
    }
    int index = -1;
    bool block = false;
    if (!Classify(fd, &index, &block)) return 0;
    *handled = true;
    const Partition p = S().parts[index];
    if (block) {
        if (req == BLKBSZGET) {
            *static_cast<int*>(arg) = 4096;
            return 0;
        }
        // BLKGETSIZE counts 512-byte units whatever the block size, so 128 KiB gives 256.
        if (req == BLKGETSIZE) {
            *static_cast<unsigned long*>(arg) = p.size / 512;
            return 0;
        }
        // The block name does not understand the MTD requests below, even though it shares its
        // file with the character device.
        errno = ENOTTY;
        return -1;
    }
    if (req == MEMGETINFO) {
        mtd_info_user* info = static_cast<mtd_info_user*>(arg);
        memset(info, 0, sizeof *info);
        info->type = MTD_NORFLASH;
        info->flags = MTD_CAP_NORFLASH;
        info->size = p.size;
        info->erasesize = p.erasesize;
        info->writesize = 1;
        return 0;
    }
    if (req == MEMERASE) {
        const erase_info_user* e = static_cast<const erase_info_user*>(arg);
        // Start and length must both be whole erase blocks. The sum is taken in 64 bits so that it
        // cannot wrap round and pass the size check.
        if (e->start % p.erasesize != 0 || e->length % p.erasesize != 0 ||
            static_cast<uint64_t>(e->start) + e->length > p.size) {
            errno = EINVAL;
            return -1;
        }
        // The whole range is checked before anything is erased, so one failing block leaves its
        // neighbours in the same request unchanged too.
        for (uint32_t b = e->start / p.erasesize; b < (e->start + e->length) / p.erasesize; ++b)
            if (S().fail_erase.count({index, static_cast<int>(b)})) {
                errno = EIO;
                return -1;
            }
        const std::string ff(e->length, '\xff');
        // pwrite leaves the descriptor's position alone, as an erase ioctl should, and does not go
        // through the interposed write.
        if (pwrite(fd, ff.data(), ff.size(), e->start) != static_cast<ssize_t>(ff.size())) return -1;
        std::lock_guard<std::mutex> lock(g_mu);
        S().events.push_back({FlashEvent::kErase, index, e->start, e->length, false});
        return 0;
    }
    errno = ENOTTY;
    return -1;
}

ssize_t HandleWrite(int fd, const void* buf, size_t n, bool* handled) {
    *handled = false;
    if (!S().installed || g_raw) return 0;
    int index = -1;
    bool block = false;
    if (!Classify(fd, &index, &block)) return 0;
    *handled = true;
    const Partition p = S().parts[index];
    const off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0) return -1;
    // A write that crosses the end is refused whole, not shortened: 4096 bytes at 131072 in a 128
    // KiB partition fail and the file does not grow.
    if (static_cast<uint64_t>(pos) + n > p.size) {
        errno = ENOSPC;
        return -1;
    }
    // The fault strikes if its byte lies anywhere in the range being written, and it does so
    // before the file is touched.
    for (const auto& f : S().fail_write)
        if (f.first == index && f.second >= static_cast<uint64_t>(pos) && f.second < static_cast<uint64_t>(pos) + n) {
            errno = EIO;
            return -1;
        }
    std::string data(static_cast<const char*>(buf), n);
    bool unerased = false;
    // Character device only, since the block driver does its own erasing. New and old bytes are
    // ANDed: 0xF0 over 0xFF gives 0xF0, but 0xF0 over 0x0F gives 0x00 and counts as unerased.
    // Reading the old bytes requires a descriptor that is also open for reading.
    if (!block) {
        std::string old(n, '\0');
        if (pread(fd, &old[0], n, pos) != static_cast<ssize_t>(n)) return -1;
        for (size_t k = 0; k < n; ++k) {
            if ((data[k] & ~old[k]) != 0) unerased = true;
            data[k] = static_cast<char>(data[k] & old[k]);
        }
    }
    // Flips the lowest bit after the AND, so the damage is not taken for a missing erase. The
    // caller still sees a complete write and can notice only by reading back.
    for (const auto& c : S().corrupt)
        if (c.first == index && c.second >= static_cast<uint64_t>(pos) && c.second < static_cast<uint64_t>(pos) + n)
            data[c.second - static_cast<uint64_t>(pos)] ^= 0x01;
    if (pwrite(fd, data.data(), n, pos) != static_cast<ssize_t>(n)) return -1;
    // pwrite did not move the position, so it is advanced here as a real write would do.
    lseek(fd, pos + static_cast<off_t>(n), SEEK_SET);
    std::lock_guard<std::mutex> lock(g_mu);
    // An unerased write still succeeds. It leaves two events, this one first and then the ordinary
    // write.
    if (unerased) S().events.push_back({FlashEvent::kUnerased, index, static_cast<uint64_t>(pos), n, block});
    S().events.push_back({FlashEvent::kWrite, index, static_cast<uint64_t>(pos), n, block});
    return static_cast<ssize_t>(n);
}

}  // namespace fwtest
