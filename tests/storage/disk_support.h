// Real block devices for the storage tests: loop devices over images in the
// private /tmp, and a private /dev and /proc/partitions that name them as
// the camera's cards.
//
// A loop device is kernel-wide: it is named only by what losetup returned,
// marked to detach itself once its last user closes it (so a crashed test
// leaves nothing behind), and detached by the fixture on every path.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace camtest {

// Output of a shell command line of the test (never of the library).
inline std::string Sh(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = st;
    return out;
}

inline std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class LoopDisk {
public:
    LoopDisk() = default;
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;
    ~LoopDisk() { Detach(); }

    // Attaches a zeroed image of `mib` MiB (with partition scanning);
    // false when no loop device is available.
    bool Attach(const std::string& image, int mib) {
        image_ = image;
        if (truncate(image.c_str(), 0) != 0) {
            FILE* f = fopen(image.c_str(), "w");
            if (!f) return false;
            fclose(f);
        }
        if (truncate(image.c_str(), static_cast<off_t>(mib) << 20) != 0) return false;
        dev_ = Trimmed(Sh("losetup -f --show -P " + image + " 2>/dev/null"));
        if (dev_.rfind("/dev/loop", 0) != 0) {
            dev_.clear();
            return false;
        }
        fd_ = open(dev_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            Sh("losetup -d " + dev_);
            dev_.clear();
            return false;
        }
        struct loop_info64 info {};
        if (ioctl(fd_, LOOP_GET_STATUS64, &info) == 0) {
            info.lo_flags |= LO_FLAGS_AUTOCLEAR;
            ioctl(fd_, LOOP_SET_STATUS64, &info);
        }
        struct stat st {};
        fstat(fd_, &st);
        rdev_ = st.st_rdev;
        return true;
    }

    void Detach() {
        if (fd_ < 0) return;
        ioctl(fd_, LOOP_CLR_FD, 0);
        close(fd_);
        fd_ = -1;
        dev_.clear();
    }

    // Lets the kernel know the partitions of a table just written: this
    // machine's kernel does not read DOS tables itself.
    void AddPartitions() const { Sh("partx -a " + dev_ + " 2>/dev/null"); }

    // Writes a table with sfdisk (its script on standard input).
    bool Partition(const std::string& script) const {
        int st = 0;
        Sh("printf '" + script + "' | sfdisk -q " + dev_ + " >/dev/null 2>&1", &st);
        AddPartitions();
        return st == 0;
    }

    const std::string& dev() const { return dev_; }
    std::string part(int n) const { return dev_ + "p" + std::to_string(n); }
    dev_t rdev() const { return rdev_; }

private:
    std::string image_, dev_;
    int fd_ = -1;
    dev_t rdev_ = 0;
};

inline dev_t DeviceNumber(const std::string& node) {
    struct stat st {};
    return stat(node.c_str(), &st) == 0 ? st.st_rdev : 0;
}

// Replaces /dev of this test's mount namespace with a small one holding the
// usual character devices and `blocks` (name, device number), and
// /proc/partitions with `partitions`.  Only this test process sees them.
inline bool PrivateDevices(const std::vector<std::pair<std::string, dev_t>>& blocks, const std::string& partitions) {
    const dev_t null = DeviceNumber("/dev/null"), zero = DeviceNumber("/dev/zero"),
                urandom = DeviceNumber("/dev/urandom"), random = DeviceNumber("/dev/random");
    if (mount("camcore-dev", "/dev", "tmpfs", 0, "mode=755") != 0) return false;
    mknod("/dev/null", S_IFCHR | 0666, null);
    mknod("/dev/zero", S_IFCHR | 0666, zero);
    mknod("/dev/urandom", S_IFCHR | 0666, urandom);
    mknod("/dev/random", S_IFCHR | 0666, random);
    mkdir("/dev/shm", 01777);
    for (const auto& [name, num] : blocks)
        if (mknod(("/dev/" + name).c_str(), S_IFBLK | 0660, num) != 0) return false;
    FILE* f = fopen("/run/camcore/partitions", "w");
    if (!f) return false;
    fputs(("major minor  #blocks  name\n\n" + partitions).c_str(), f);
    fclose(f);
    return mount("/run/camcore/partitions", "/proc/partitions", nullptr, MS_BIND, nullptr) == 0;
}

}  // namespace camtest
