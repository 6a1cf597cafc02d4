// Storage devices: finding the block devices behind the slots, partitioning,
// formatting, the file-system check, space figures and the directory-size
// cache.  Device paths reach programs as single argv entries, never a shell.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "camcore/storage.h"
#include "diag/log.h"
#include "storage/storage_devices.h"
#include "system/procfs.h"
#include "util/spawn.h"
#include "util/file_io.h"

// Finds the block devices behind the storage slots, prepares them and measures their space.
// InitSdcardNameInfo looks the fixed base devices up in /proc/partitions and rebuilds the shared
// g_sdcard records; formatting, the status query and the file-system check functions work from
// those records, so their node and mount point mean nothing before it has run. Programs are judged
// by their wait status, and mounts are confirmed in /proc/mounts. The space functions use statvfs
// on g_mount_path or a given path instead. The directory-size cache is a small file inside the
// directory it describes. No lock guards g_sdcard here, so a rebuild must not overlap with
// readers.
extern char** environ;

extern "C" {
// Indexed by slot. The first three entries must stay in the order of kBases, because
// InitSdcardNameInfo pairs the two tables by index; the fourth has no block device, and the null
// ends the table.
const char* g_mount_path[5] = {"/mnt/mmc0", "/mnt/mmc1", "/mnt/usb", "/tmp/network", nullptr};
SDCARD_NAME_INFO g_sdcard[3];
}

namespace camcore {
namespace {

const char* const kBases[3] = {"/dev/mmcblk0", "/dev/mmcblk1", "/dev/sda"};
// Any one of these names in a slot's root marks the storage as set up, see is_sdcard_initialized.
const char* const kSlotMarkers[] = {"schedule", "manual", "motion", "alarm", STORAGE_FORMATTED};
constexpr const char* kDevPrefix = "/dev/";

// Cuts src to size - 1 bytes and always terminates, except that size 0 writes nothing: "/dev" into
// 4 bytes becomes "/de".
void CopyText(char* dst, size_t size, const char* src) {
    if (size == 0) return;
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// The name column of /proc/partitions (whole file).
std::vector<PartitionLine> ReadPartitions(bool* ok) {
    std::string text;
    *ok = ReadWholeFile("/proc/partitions", &text, 1 << 20);
    return ParsePartitions(text);
}

// Compares the full name, so "mmcblk0" is not found through a line for "mmcblk0p1".
bool Listed(const std::vector<PartitionLine>& parts, const std::string& name) {
    for (const auto& p : parts)
        if (p.name == name) return true;
    return false;
}

std::string DevName(const std::string& node) {
    return node.compare(0, strlen(kDevPrefix), kDevPrefix) == 0 ? node.substr(strlen(kDevPrefix)) : node;
}

// Opens the node instead of testing its mode bits, so a listed device that cannot be opened for
// reading is passed over.
bool Readable(const std::string& node) {
    int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// The first candidate that is listed and opens.
bool PickNode(const std::vector<std::string>& candidates, char* dst, int size) {
    // Emptied first, so that a caller who ignores the result finds no old node name when nothing
    // matches.
    if (dst && size > 0) dst[0] = '\0';
    bool ok = false;
    // A failed read is not reported apart: with no lines to match it ends as "no device".
    std::vector<PartitionLine> parts = ReadPartitions(&ok);
    for (const std::string& c : candidates) {
        // The order of the candidates is the order of preference, and a name the kernel does not
        // list is never opened.
        if (Listed(parts, DevName(c)) && Readable(c)) {
            if (dst && size > 0) CopyText(dst, static_cast<size_t>(size), c.c_str());
            return true;
        }
    }
    return false;
}

bool Variant1() {
    // Asked once, on the first call; the answer then holds for the life of the process.
    static const bool v = CustomizeHasVariant(1, CUSTOMIZE_HEAD_LEN) != 0;
    return v;
}

// The argv pointers point into args, which must outlive the call and hold at least the program
// name. Gives a wait status, or -1, for RanOk to judge.
int Run(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return SpawnWait(argv[0], argv.data(), nullptr, nullptr);
}

// Only a normal exit with code 0 counts. Exit code 1 arrives as status 256 and fails, as does
// death by a signal.
bool RanOk(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// For log lines only: nothing is quoted, so an argument with a space in it cannot be told from
// two.
std::string Joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

// Runs a program with `input` on its standard input; the wait status or -1.
int RunWithInput(const std::vector<std::string>& args, const std::string& input) {
    int p[2];
    // Close-on-exec keeps the write end out of the child. If the child held a copy, it would never
    // see the end of its own input.
    if (pipe2(p, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[0], 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Keeps descriptors opened elsewhere without close-on-exec from leaking into the child, where
    // they could hold a device busy.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
#endif
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must give up its read end, or a write after the child's exit would not fail with
    // EPIPE.
    close(p[0]);
    if (rc != 0) {
        close(p[1]);
        return -1;
    }
    // A child that stops reading must not kill us with SIGPIPE.
    struct sigaction ign {}, old {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, &old);
    WriteFull(p[1], input.data(), input.size());
    sigaction(SIGPIPE, &old, nullptr);
    // Closing comes before the wait: a child that reads to the end of its input would otherwise
    // never exit, and both sides would wait for each other.
    close(p[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// The slot must be 0 to 2 and its record filled in, since an empty mount point would be found in
// any mount table.
bool SlotMounted(int slot) { return DRIVER_isDeviceMounted(g_sdcard[slot].mount_point) != 0; }

// Block counts are in units of f_frsize, not f_bsize. bfree includes blocks reserved for root,
// bavail does not. With nothing mounted on the path, statvfs describes the file system that holds
// the directory.
bool SpaceOf(const char* path, struct statvfs* st, bool report, const char* func) {
    if (!path || statvfs(path, st) != 0) return false;
    if (report) {
        const unsigned long long bs = st->f_frsize, total = bs * st->f_blocks, free = bs * st->f_bfree,
                                 avail = bs * st->f_bavail;
        CAM_LOG_AS(func, DEBUG_LEVEL_INFO,
                   "blocksize= %llu, Total=%llu(%llu MB), free=%llu(%llu MB), avail=%llu(%llu MB)\n", bs, total,
                   total >> 20, free, free >> 20, avail, avail >> 20);
    }
    return true;
}

// Null for a slot out of range; SpaceOf turns that into a failure, so the space functions need no
// check of their own.
const char* SlotPath(int slot) { return slot >= 0 && slot <= STORAGE_SLOT_NETWORK ? g_mount_path[slot] : nullptr; }

std::string CacheFile(const char* dir) { return std::string(dir) + "/" + DIR_SPACE_CACHE_FILE; }

}  // namespace

std::vector<PartitionLine> ParsePartitions(const std::string& text) {
    std::vector<PartitionLine> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string major, minor, blocks, name;
        // A blank line stops here. The heading "major minor #blocks name" has four words and gets
        // past, but is dropped below because "#blocks" is not a number.
        if (!(f >> major >> minor >> blocks >> name)) continue;
        char* end = nullptr;
        errno = 0;
        unsigned long long b = strtoull(blocks.c_str(), &end, 10);
        // Refuses overflow, a field without digits and trailing characters such as "12x". The line
        // "179 1 31166976 mmcblk0p1" gives the name mmcblk0p1 with 31166976 blocks.
        if (errno || end == blocks.c_str() || *end) continue;
        out.push_back({name, b});
    }
    return out;
}

}  // namespace camcore

using namespace camcore;

extern "C" {

int GetSdcardDeviceName(const char* base, char* dst, int size) {
    if (!base) {
        if (dst && size > 0) dst[0] = '\0';
        return -1;
    }
    // The first partition is preferred; the bare disk serves cards that carry a file system
    // without a partition table. For /dev/mmcblk0 the order is /dev/mmcblk0p1, then /dev/mmcblk0.
    if (!PickNode({std::string(base) + "p1", base}, dst, size)) return -1;
    CAM_INFO("%s: Get dev: %s\n\n", base, dst ? dst : "");
    return 0;
}

// Tries /dev/sda1 to /dev/sda4 and then /dev/sda itself, so the lowest usable partition wins.
int GetUsbDeviceName(char* dst, int size) {
    std::vector<std::string> c;
    for (int i = 1; i <= 4; ++i) c.push_back(std::string(kBases[2]) + std::to_string(i));
    c.push_back(kBases[2]);
    if (!PickNode(c, dst, size)) return -1;
    CAM_INFO("Get usb dev: %s\n\n", dst ? dst : "");
    return 0;
}

// Only builds the text. dst must have room for STORAGE_CMD_SIZE bytes, and a command that would be
// cut off is replaced by an empty string so that half a command is never run.
int DRIVER_MountSDCardCmd(char* dst, const char* node, const char* mount_point) {
    if (!dst || !node || !mount_point) return -1;
    int n = snprintf(dst, STORAGE_CMD_SIZE, "mount -o errors=continue -t auto %s %s", node, mount_point);
    if (n < 0 || n >= STORAGE_CMD_SIZE) {
        dst[0] = '\0';
        return -1;
    }
    return 0;
}

// Starts each record from zero, so a device that has gone leaves present at 0 and the node empty.
// The result is 0 even when no device was found; callers must look at present.
int InitSdcardNameInfo(void) {
    for (int i = 0; i < 3; ++i) {
        SDCARD_NAME_INFO& r = g_sdcard[i];
        memset(&r, 0, sizeof r);
        CopyText(r.base, sizeof r.base, kBases[i]);
        CopyText(r.mount_point, sizeof r.mount_point, g_mount_path[i]);
        int rc = i < 2 ? GetSdcardDeviceName(r.base, r.node, sizeof r.node) : GetUsbDeviceName(r.node, sizeof r.node);
        if (rc == 0 && r.node[0]) {
            r.present = 1;
            // For this variant mount_cmd stays empty although the device is present.
            if (!Variant1()) DRIVER_MountSDCardCmd(r.mount_cmd, r.node, r.mount_point);
        }
    }
    return 0;
}

// A substring search, so a device or a mount point may be given, and "/dev/sda" is also found in a
// line for "/dev/sda1". An unreadable table counts as not mounted.
int DRIVER_isDeviceMounted(const char* text) {
    std::string mounts;
    // The whole table: the storage roots may come after many other mounts.
    if (!ReadWholeFile("/proc/mounts", &mounts, 1 << 20)) {
        CAM_ERR("open /proc/mounts failed. err=%s\n\n", strerror(errno));
        return 0;
    }
    return text && mounts.find(text) != std::string::npos ? 1 : 0;
}

// Reports 2 for a device found by the last InitSdcardNameInfo, else 0. It does not look at the
// mount table, and null outputs are skipped.
void CheckStorageStatus(int* sd1, int* sd2, int* usb) {
    int* out[3] = {sd1, sd2, usb};
    for (int i = 0; i < 3; ++i)
        if (out[i]) *out[i] = g_sdcard[i].present > 0 ? 2 : 0;
}

// A freshly formatted card passes before it holds any recording, because DRIVER_format leaves the
// STORAGE_FORMATTED directory behind.
int is_sdcard_initialized(int slot) {
    const char* root = SlotPath(slot);
    if (!root) return 0;
    for (const char* m : kSlotMarkers)
        if (access((std::string(root) + "/" + m).c_str(), F_OK) == 0) return 1;
    return 0;
}

uint32_t DRIVER_getDeviceBlocks(const char* device) {
    // Five characters are taken as the "/dev/" prefix below, so at least one more is needed for a
    // name.
    if (!device || strlen(device) < 6) return 0;
    bool ok = false;
    std::vector<PartitionLine> parts = ReadPartitions(&ok);
    if (!ok) {
        CAM_ERR("open %s failed, err=%s\n\n", "/proc/partitions", strerror(errno));
        return 0;
    }
    const std::string name = device + 5;
    for (const auto& p : parts)
        if (p.name == name) return static_cast<uint32_t>(p.blocks);
    return 0;
}

// Gives the highest partition number from 1 to 10, not a count: a disk with p1 and p3 gives 3. An
// unreadable table gives 1.
int GetSdcardPartitions(const char* disk) {
    if (!disk) return 0;
    bool ok = false;
    std::vector<PartitionLine> parts = ReadPartitions(&ok);
    if (!ok) {
        CAM_ERR("popen failed.\n");
        return 1;
    }
    const std::string base = DevName(disk);
    for (int n = 10; n >= 1; --n) {
        const std::string name = base + "p" + std::to_string(n);
        if (Listed(parts, name)) {
            CAM_INFO("Found %s\n", (std::string(kDevPrefix) + name).c_str());
            return n;
        }
    }
    return 0;
}

// Replaces the partition table, so what the disk held is lost; no file system is made here. The
// disk must be of the kind whose partitions are named with a "p", as /dev/mmcblk0p1 is.
int FdiskSdCard(const char* disk) {
    if (!disk || !disk[0]) return -1;
    // o: new DOS table; n p 1 and two defaults: one primary partition over
    // the disk; t c: FAT32 (LBA); w: write.
    RunWithInput({"fdisk", disk}, "o\nn\np\n1\n\n\nt\nc\nw\n");
    sleep(1);
    const std::string node = std::string(disk) + "p1";
    // The partition node can appear some time after fdisk has written the table. This looks up to
    // 31 times, 100 ms apart, about 3 seconds on top of the first one.
    for (int i = 0; i < 31; ++i) {
        if (access(node.c_str(), F_OK) == 0) {
            CAM_INFO("%s OK.\n", disk);
            return 0;
        }
        CAM_INFO("Not found %s\n", node.c_str());
        usleep(100 * 1000);
    }
    CAM_ERR("device %s not found.\n", node.c_str());
    return -1;
}

int DRIVER_format(int slot) {
    if (slot < 0 || slot > 2) {
        CAM_ERR("Invalid index: %d\n\n", slot);
        return -1;
    }
    // The card may have been changed since the last look, so the node to be erased is looked up
    // again.
    InitSdcardNameInfo();
    SDCARD_NAME_INFO& r = g_sdcard[slot];
    // Comes before the test for presence, so a card pulled out while mounted still has its stale
    // mount removed.
    if (SlotMounted(slot)) {
        if (umount(r.mount_point) != 0) {
            CAM_ERR("umount %s on %s failed. try again\n", r.node, r.mount_point);
            // A lazy unmount detaches the mount point at once even when files are open. The mount
            // table decides afterwards, not the exit status.
            Run({"umount", "-fl", r.mount_point});
            usleep(10 * 1000);
            if (SlotMounted(slot)) {
                CAM_ERR("umount %s on %s failed.\n", r.node, r.mount_point);
                return -1;
            }
        }
        CAM_INFO("umount %s on %s OK\n", r.node, r.mount_point);
    }
    if (r.present <= 0) {
        CAM_ERR("%d not exist\n", slot);
        return -1;
    }
    const std::vector<std::string> mkfs = {STORAGE_MKFS, "-n", STORAGE_VOLUME_LABEL, r.node};
    CAM_INFO("format cmd: %s\n\n", Joined(mkfs).c_str());
    // A formatter that fails leaves no file system to mount or mark.
    int st = Run(mkfs);
    if (!RanOk(st)) {
        CAM_ERR("format %s failed, status %d\n\n", r.node, st);
        return -1;
    }
    const std::vector<std::string> mount = {"mount", "-o", "errors=continue", "-t", "auto", r.node, r.mount_point};
    CAM_INFO("mount cmd: %s\n\n", Joined(mount).c_str());
    st = Run(mount);
    // Both must hold: the program has to succeed and the mount point has to show up in the table.
    // Otherwise the marker would be created in the bare directory underneath.
    if (!RanOk(st) || !SlotMounted(slot)) {
        CAM_ERR("mount %s on %s failed, status %d\n\n", r.node, r.mount_point, st);
        return -1;
    }
    const std::string marker = std::string(r.mount_point) + "/" + STORAGE_FORMATTED;
    // The marker is a directory, and one that already exists is as good as a new one.
    if (mkdir(marker.c_str(), 0777) != 0 && errno != EEXIST) {
        CAM_ERR("mdir %s failed, errno = %d \n\n", marker.c_str(), errno);
        return -1;
    }
    return 0;
}

int DRIVER_sd1Format(void) { return DRIVER_format(STORAGE_SLOT_SD1); }
int DRIVER_sd2Format(void) { return DRIVER_format(STORAGE_SLOT_SD2); }
int DRIVER_usbFormat(void) { return DRIVER_format(STORAGE_SLOT_USB); }

// Only builds the text, from the node found by the last InitSdcardNameInfo, which it does not call
// itself. dst must hold STORAGE_CMD_SIZE bytes and is not to be used after -1.
int DRIVER_fsckCmd(int slot, char* dst) {
    if (slot < 0 || slot > 2) {
        CAM_ERR("Invalid index: %d\n\n", slot);
        return -1;
    }
    if (!dst) return -1;
    int n = snprintf(dst, STORAGE_CMD_SIZE, "%s -a %s", STORAGE_FSCK, g_sdcard[slot].node);
    return n >= 0 && n < STORAGE_CMD_SIZE ? 0 : -1;
}

int kill_filesystem_check(int slot) {
    if (slot < 0 || slot > 2) {
        CAM_ERR("Invalid index: %d\n\n", slot);
        return -1;
    }
    InitSdcardNameInfo();
    const SDCARD_NAME_INFO& r = g_sdcard[slot];
    // Without a node the pattern would end after the option and match a check of any device.
    if (!r.node[0]) {
        CAM_INFO("%d: no device.\n\n", slot);
        return 0;
    }
    const std::string pattern = std::string("fsck.fat -s ") + r.node;
    CAM_INFO("cmd: %s\n\n", pattern.c_str());
    std::string pids;
    const int self = getpid();
    for (int pid : ListProcessIds()) {
        if (pid == self) continue;
        const std::string cmd = ReadProcCmdline(pid);
        if (cmd.find(pattern) == std::string::npos) continue;
        ProcStat st;
        // The shells and greps that name the check are not the check.
        if (ReadProcStat(pid, &st) && (st.comm == "sh" || st.comm == "grep" || st.comm == "bash")) continue;
        // Only processes that were really signalled are listed; one that ended in the meantime
        // makes kill fail. The function returns 0 whether or not it found a check.
        if (kill(pid, SIGKILL) == 0) pids += (pids.empty() ? "" : " ") + std::to_string(pid);
    }
    if (!pids.empty())
        CAM_INFO("pid_str: %s\n\n", pids.c_str());
    else
        CAM_INFO("fread return %d\n\n", 0);
    return 0;
}

uint32_t GetStorageFreeSpace(int slot) {
    struct statvfs st {};
    if (!SpaceOf(SlotPath(slot), &st, false, __FUNCTION__)) return 0;
    // Widened before multiplying, since the product soon passes 32 bits: 2000000 blocks of 4096
    // bytes are 8192000000 bytes, which gives 7812 MiB. A result of 0 means a full disk or a
    // failed query.
    return static_cast<uint32_t>((static_cast<unsigned long long>(st.f_bfree) * st.f_frsize) >> 20);
}

uint32_t GetStorageTotalSpace(int slot) {
    struct statvfs st {};
    if (!SpaceOf(SlotPath(slot), &st, true, __FUNCTION__)) return 0;
    return static_cast<uint32_t>((static_cast<unsigned long long>(st.f_blocks) * st.f_frsize) >> 20);
}

double GetStorageUsedPercentage(int slot) {
    struct statvfs st {};
    if (!SpaceOf(SlotPath(slot), &st, true, __FUNCTION__)) return 0.0;
    const double total = static_cast<double>(st.f_blocks) * st.f_frsize;
    // Avoids a division by zero; a file system without blocks counts as full, while a failed query
    // above counts as 0 percent used.
    if (total == 0) return 100.0;
    // With 1000 blocks of which 250 are free, this is 25 and the function returns 75.
    const double free_rate = 100.0 * static_cast<double>(st.f_bfree) * st.f_frsize / total;
    CAM_INFO("fFreeRate=%f\n\n", free_rate);
    return 100.0 - free_rate;
}

uint64_t GetStoragePathFreeSpaceInBytes(const char* path) {
    struct statvfs st {};
    if (!SpaceOf(path, &st, true, __FUNCTION__)) return 0;
    return static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
}

uint32_t GetStoragePathFreeSpace(const char* path) {
    struct statvfs st {};
    if (!SpaceOf(path, &st, true, __FUNCTION__)) return 0;
    return static_cast<uint32_t>((static_cast<uint64_t>(st.f_bfree) * st.f_frsize) >> 20);
}

// Success is 1, not 0. Only the last level is created, so the parent must exist.
int SafeMakeDir(const char* path) {
    if (!path) return -1;
    struct stat st {};
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return 1;
    // Someone else may create the directory between the two calls. EEXIST is accepted only if the
    // name really is a directory, not a file.
    if (mkdir(path, 0777) == 0 || (errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode))) return 1;
    CAM_ERR("mdir %s failed, errno = %d \n\n", path, errno);
    return -1;
}

int LoadDirSpaceFromCache(const char* dir) {
    if (!dir) return -1;
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char today[40];
    snprintf(today, sizeof today, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    // Today's directory can still grow, so a stored size would soon be wrong. The date digits may
    // stand anywhere in the path.
    if (strstr(dir, today)) {
        CAM_INFO("dir_path: %s, yymmdd: %s is the same day, don't use cache\n\n", dir, today);
        return -1;
    }
    int fd = open(CacheFile(dir).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    int32_t v = 0;
    ssize_t n = ReadFull(fd, &v, sizeof v);
    close(fd);
    if (n != static_cast<ssize_t>(sizeof v)) {
        CAM_ERR("read size of dir %s failed, err = %s\n\n", dir, strerror(n < 0 ? errno : EIO));
        // A short read does not set errno, so the log line gets EIO in its place.
        return -1;
    }
    return v;
}

// Stores four raw bytes in the machine's own order, as LoadDirSpaceFromCache reads them. A write
// cut short leaves a file that the loader rejects by its length.
int SaveDirSpaceToCache(const char* dir, int value) {
    if (!dir) return -1;
    int fd = open(CacheFile(dir).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const int32_t v = value;
    ssize_t n = WriteFull(fd, &v, sizeof v);
    close(fd);
    if (n != static_cast<ssize_t>(sizeof v)) {
        CAM_ERR("write size of dir %s failed, err = %s\n\n", dir, strerror(errno));
        return -1;
    }
    return 0;
}

// Also gives -1 when there was no cache file to remove.
int ClearDirSpaceCache(const char* dir) {
    if (!dir) return -1;
    return remove(CacheFile(dir).c_str());
}

// Drops the cache of the directory that holds the file: "/mnt/usb/a/b.avi" removes the cache file
// in "/mnt/usb/a".
int ClearDirSpaceCacheFromFile(const char* file) {
    if (!file) return -1;
    const size_t len = strlen(file);
    const char* slash = strrchr(file, '/');
    // Without a directory part other than the root nothing is removed and the length comes back:
    // "a.avi" gives 5.
    if (len < 2 || !slash || slash == file) return static_cast<int>(len);
    const std::string cache = std::string(file, static_cast<size_t>(slash - file)) + "/" + DIR_SPACE_CACHE_FILE;
    CAM_INFO("filename of cache is: %s\n\n", cache.c_str());
    return remove(cache.c_str());
}

}  // extern "C"
