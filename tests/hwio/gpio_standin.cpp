/*
 * Serves the GPIO files of sysfs and procfs from memory, so that the library's file reads and
 * writes act on simulated pins. FuseTree turns file access into Lookup, Stat, List, Read and Write
 * calls, which name a file by a node id that encodes its pin. Tests reach the same pin state
 * through the public methods, so both sides take lock_ first. In GpioTree a level change is passed
 * on to an attached bus model, whose pull on the data line is mixed in when a value file is read.
 */
#include "gpio_standin.h"

#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "camcore/hwio.h"
#include "i2c_model.h"
#include "support/sandbox.h"

namespace camtest {

namespace {

constexpr uint64_t kExport = 2;
constexpr uint64_t kUnexport = 3;
constexpr uint64_t kPinBase = 0x10000;
constexpr int kMaxGpio = 1024;

// Node ids of a pin: its directory, value and direction files.
uint64_t PinDir(int gpio) { return kPinBase + static_cast<uint64_t>(gpio) * 4; }
// Integer division drops the part: pin 5 has the directory id 0x10014 and the value id 0x10015,
// and both give 5. Ids below kPinBase belong to no pin and give -1.
int PinOf(uint64_t id) { return id >= kPinBase ? static_cast<int>((id - kPinBase) / 4) : -1; }
int PartOf(uint64_t id) { return static_cast<int>((id - kPinBase) % 4); }
enum { kDir = 0, kValue = 1, kDirection = 2 };

std::string Chomp(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\0')) s.pop_back();
    return s;
}

// A decimal number as the kernel's kstrtol reads it (a newline may end it).
bool Number(const std::string& text, long* out) {
    const std::string t = Chomp(text);
    // strtol would turn empty text into 0 without an error, and the *end check would pass as well.
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes prefixes too: "0x10" is 16 and "010" is 8. errno is cleared beforehand because
    // strtol sets it on overflow but does not reset it on success.
    const long v = strtol(t.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}

bool MakeDir(const char* path) { return mkdir(path, 0755) == 0 || errno == EEXIST; }

// Before the exit checks (LeakSanitizer stops every thread, the server
// thread among them) no pattern thread may be left inside a write.
void StopPatternsAtExit() {
    // Slots without a thread or with a negative pin1 have nothing to stop. pin1 is read after the
    // acquire load of the thread field, and that order must stay.
    for (const GpioThreadInfo& s : g_gpio_threadinfo)
        if (__atomic_load_n(&s.thread, __ATOMIC_ACQUIRE) != pthread_t{} && s.pin1 >= 0) io_output_stop(s.pin1);
}

// Runs before the first mount of either tree. ADD_FAILURE only records the failure and returns, so
// abort is what keeps the mounts from going ahead outside the sandbox.
void RequireSandbox() {
    if (!InSandbox()) {
        ADD_FAILURE() << "the stand-in hardware mounts only on a private device (camcore-sandbox)";
        abort();
    }
}

}  // namespace

// Uses the clock that does not jump when the system time is set, so differences between write
// times hold. Fractions are dropped: 2 s and 5,999,999 ns give 2005.
uint64_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// ---- /sys/class/gpio ----------------------------------------------------------

GpioTree& GpioTree::Get() {
    // The lambda runs once, on the first call, and later calls return the same tree. It is not
    // deleted, so the exit handler below still finds a live tree.
    static GpioTree* tree = [] {
        RequireSandbox();
        auto* t = new GpioTree;
        atexit(StopPatternsAtExit);
        // This machine has no GPIO class: a tmpfs over /sys/class gives the
        // tree a place, in this test's mount namespace only.
        if (access("/sys/class/gpio", F_OK) != 0) {
            if (mount("camcore-sysclass", "/sys/class", "tmpfs", MS_NOSUID | MS_NODEV, "mode=755") != 0 ||
                !MakeDir("/sys/class/gpio")) {
                ADD_FAILURE() << "cannot make /sys/class/gpio: " << strerror(errno);
                abort();
            }
        }
        std::string why;
        if (!t->MountAt("/sys/class/gpio", &why)) {
            ADD_FAILURE() << why;
            abort();
        }
        return t;
    }();
    return *tree;
}

// Bypasses the export file, so nothing is recorded and the bus is not told; AttachBus afterwards
// hands over the levels. Exporting a pin again replaces its state with the settings made before
// export, or with defaults, which drops a latch or read failure set since.
void GpioTree::Export(int gpio, bool out) {
    std::lock_guard<std::mutex> hold(lock_);
    Pin p = unexported_.count(gpio) ? unexported_[gpio] : Pin{};
    p.out = out;
    pins_[gpio] = p;
}

bool GpioTree::Exported(int gpio) {
    std::lock_guard<std::mutex> hold(lock_);
    return pins_.count(gpio) != 0;
}

std::string GpioTree::Direction(int gpio) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = pins_.find(gpio);
    if (it == pins_.end()) return "";
    return it->second.out ? "out" : "in";
}

// Needs lock_ held. Gives -1 for a pin that is not exported, which the bus model takes as a
// released line.
int GpioTree::DrivenLocked(int gpio) {
    auto it = pins_.find(gpio);
    if (it == pins_.end()) return -1;
    const Pin& p = it->second;
    return p.out ? p.latch : p.input;
}

int GpioTree::LevelLocked(int gpio) {
    int level = DrivenLocked(gpio);
    // The device can pull a high line low but cannot raise a low one, and -1 passes through
    // unchanged. The model takes its own lock inside this one, so it must not call back into the
    // tree.
    if (level > 0 && bus_ != nullptr && bus_->HoldsLow(gpio)) level = 0;
    return level;
}

int GpioTree::Level(int gpio) {
    std::lock_guard<std::mutex> hold(lock_);
    return LevelLocked(gpio);
}

void GpioTree::SetInput(int gpio, int level) {
    std::lock_guard<std::mutex> hold(lock_);
    // Before export the setting waits in unexported_, where an entry is made if needed, and both
    // ways of exporting pick it up.
    auto it = pins_.find(gpio);
    (it != pins_.end() ? it->second : unexported_[gpio]).input = level ? 1 : 0;
}

void GpioTree::FailReads(int gpio, bool fail) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = pins_.find(gpio);
    (it != pins_.end() ? it->second : unexported_[gpio]).fail_reads = fail;
}

void GpioTree::AttachBus(I2cExpanderModel* bus) {
    std::lock_guard<std::mutex> hold(lock_);
    bus_ = bus;
    if (bus_) bus_->Lines(DrivenLocked(bus_->scl()), DrivenLocked(bus_->sda()));
}

std::vector<PinWrite> GpioTree::Writes() {
    std::lock_guard<std::mutex> hold(lock_);
    return writes_;
}

std::vector<PinWrite> GpioTree::ValueWrites(int gpio) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<PinWrite> out;
    for (const PinWrite& w : writes_)
        if (w.gpio == gpio && w.file == "value") out.push_back(w);
    return out;
}

void GpioTree::ClearWrites() {
    std::lock_guard<std::mutex> hold(lock_);
    writes_.clear();
    reads_.clear();
}

int GpioTree::ValueReads(int gpio) {
    std::lock_guard<std::mutex> hold(lock_);
    return reads_[gpio];
}

// Needs lock_ held and must not take it, since std::mutex is not recursive. Refused writes are
// kept as well, with their errno.
void GpioTree::Record(int gpio, const std::string& file, const std::string& text, int error) {
    writes_.push_back(PinWrite{MonotonicMs(), gpio, file, Chomp(text), error});
}

// The bus sees the lines after every change of its pins; what the device
// then drives shows on the next read.
void GpioTree::BusChanged() {
    if (bus_ == nullptr) return;
    bus_->Lines(DrivenLocked(bus_->scl()), DrivenLocked(bus_->sda()));
}

bool GpioTree::Lookup(uint64_t parent, const std::string& name, Node* out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (parent == kRoot) {
        if (name == "export") return *out = Node{kExport, false, 0200}, true;
        if (name == "unexport") return *out = Node{kUnexport, false, 0200}, true;
        if (name.compare(0, 4, "gpio") != 0) return false;
        long n;
        // "gpiochip0" and a bare "gpio" fail in Number. The pin must also be exported, so its
        // directory appears and vanishes with the export.
        if (!Number(name.substr(4), &n) || pins_.count(static_cast<int>(n)) == 0) return false;
        return *out = Node{PinDir(static_cast<int>(n)), true, 0755}, true;
    }
    const int gpio = PinOf(parent);
    // Only a pin's directory has children; its part is 0, so adding kValue or kDirection gives the
    // file's id.
    if (gpio < 0 || PartOf(parent) != kDir || pins_.count(gpio) == 0) return false;
    if (name == "value") return *out = Node{parent + kValue, false, 0644}, true;
    if (name == "direction") return *out = Node{parent + kDirection, false, 0644}, true;
    return false;
}

bool GpioTree::Stat(uint64_t id, Node* out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (id == kRoot) return *out = Node{kRoot, true, 0755}, true;
    if (id == kExport || id == kUnexport) return *out = Node{id, false, 0200}, true;
    const int gpio = PinOf(id);
    if (gpio < 0 || pins_.count(gpio) == 0) return false;
    return *out = Node{id, PartOf(id) == kDir, static_cast<mode_t>(PartOf(id) == kDir ? 0755 : 0644)}, true;
}

std::vector<std::pair<std::string, FuseTree::Node>> GpioTree::List(uint64_t dir) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::pair<std::string, Node>> out;
    if (dir == kRoot) {
        out.push_back({"export", Node{kExport, false, 0200}});
        out.push_back({"unexport", Node{kUnexport, false, 0200}});
        for (const auto& p : pins_) out.push_back({"gpio" + std::to_string(p.first), Node{PinDir(p.first), true, 0755}});
    } else if (PinOf(dir) >= 0 && pins_.count(PinOf(dir))) {
        out.push_back({"value", Node{dir + kValue, false, 0644}});
        out.push_back({"direction", Node{dir + kDirection, false, 0644}});
    }
    return out;
}

int GpioTree::Read(uint64_t id, std::string* out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (id == kExport || id == kUnexport) return -EACCES;
    const int gpio = PinOf(id);
    auto it = pins_.find(gpio);
    if (it == pins_.end()) return -ENOENT;
    if (PartOf(id) == kDirection) {
        *out = it->second.out ? "out\n" : "in\n";
        return 0;
    }
    // Counted before the failure check, so a poll that ends in EIO still shows in ValueReads;
    // reads of the direction file are not counted.
    ++reads_[gpio];
    if (it->second.fail_reads) return -EIO;
    *out = std::to_string(LevelLocked(gpio)) + "\n";
    return 0;
}

int GpioTree::Write(uint64_t id, const std::string& data) {
    std::lock_guard<std::mutex> hold(lock_);
    if (id == kExport || id == kUnexport) {
        const bool exporting = id == kExport;
        long n;
        int error = 0;
        // n is set only when Number succeeds, so the range test must come after it. Pins 0 to 1023
        // are accepted.
        if (!Number(data, &n) || n < 0 || n >= kMaxGpio)
            error = EINVAL;
        else if (exporting && pins_.count(static_cast<int>(n)))
            error = EBUSY;
        else if (!exporting && !pins_.count(static_cast<int>(n)))
            error = EINVAL;
        Record(-1, exporting ? "export" : "unexport", data, error);
        if (error) return -error;
        const int gpio = static_cast<int>(n);
        if (exporting) {
            Pin p = unexported_.count(gpio) ? unexported_[gpio] : Pin{};
            p.out = false;  // a freshly exported pin is an input
            pins_[gpio] = p;
        } else {
            // Saved before the erase, so that input level, read failure and latch return with the
            // next export.
            unexported_[gpio] = pins_[gpio];
            pins_.erase(gpio);
        }
        BusChanged();
        return 0;
    }
    const int gpio = PinOf(id);
    auto it = pins_.find(gpio);
    if (it == pins_.end()) return -ENOENT;
    Pin& p = it->second;
    const std::string text = Chomp(data);
    if (PartOf(id) == kDirection) {
        int error = 0;
        // As gpiolib: "out" and "low" drive 0, "high" drives 1.
        if (text == "in") {
            p.out = false;
        } else if (text == "out" || text == "low") {
            p.out = true;
            p.latch = 0;
        } else if (text == "high") {
            p.out = true;
            p.latch = 1;
        } else {
            error = EINVAL;
        }
        Record(gpio, "direction", data, error);
        if (error) return -error;
        BusChanged();
        return 0;
    }
    if (PartOf(id) != kValue) return -EACCES;
    long v;
    int error = 0;
    // Checked before the text, so even a malformed number written to an input gives EPERM, not
    // EINVAL.
    if (!p.out)
        error = EPERM;
    else if (!Number(data, &v))
        error = EINVAL;
    Record(gpio, "value", data, error);
    if (error) return -error;
    // Any nonzero number drives high: "5" and "-1" both latch 1.
    p.latch = v != 0 ? 1 : 0;
    BusChanged();
    return 0;
}

// ---- /proc/gio ------------------------------------------------------------------

GioTree& GioTree::Get(const std::set<int>& pins) {
    // The pin set counts on the first call only; later calls get the mounted tree whatever they
    // pass.
    static GioTree* tree = [&pins] {
        RequireSandbox();
        auto* t = new GioTree;
        t->pins_ = pins;
        // procfs takes no new directory: /proc becomes a tmpfs whose entries
        // lead to the real one (mounted again beside it), plus "gio".  Only
        // this test process's mount namespace sees it.
        const char* real = "/run/camcore/realproc";
        // The real procfs is mounted aside before /proc is covered, so the links have a target.
        // MakeDir makes one level only, so /run/camcore must exist already.
        if (!MakeDir(real) || mount("proc", real, "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0 ||
            mount("camcore-proc", "/proc", "tmpfs", MS_NOSUID | MS_NODEV, "mode=555") != 0) {
            ADD_FAILURE() << "cannot cover /proc: " << strerror(errno);
            abort();
        }
        if (DIR* d = opendir(real)) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                // Links are made once: a process started later gets no numbered entry here, but
                // "self" still resolves, because the real procfs works it out for whoever asks.
                if (symlink((std::string(real) + "/" + name).c_str(), ("/proc/" + name).c_str()) != 0) {
                    ADD_FAILURE() << "symlink /proc/" << name << ": " << strerror(errno);
                }
            }
            closedir(d);
        }
        std::string why;
        if (!MakeDir("/proc/gio") || !t->MountAt("/proc/gio", &why)) {
            ADD_FAILURE() << "/proc/gio: " << why;
            abort();
        }
        return t;
    }();
    return *tree;
}

std::vector<PinWrite> GioTree::Writes() {
    std::lock_guard<std::mutex> hold(lock_);
    return writes_;
}

std::string GioTree::Text(int gio) {
    std::lock_guard<std::mutex> hold(lock_);
    return text_[gio];
}

bool GioTree::Lookup(uint64_t parent, const std::string& name, Node* out) {
    std::lock_guard<std::mutex> hold(lock_);
    long n;
    if (parent != kRoot || name.compare(0, 3, "gio") != 0 || !Number(name.substr(3), &n) ||
        pins_.count(static_cast<int>(n)) == 0)
        return false;
    // One id per pin and no parts, unlike the sysfs tree: pin 12 is 0x1000C.
    return *out = Node{kPinBase + static_cast<uint64_t>(n), false, 0644}, true;
}

bool GioTree::Stat(uint64_t id, Node* out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (id == kRoot) return *out = Node{kRoot, true, 0755}, true;
    if (id < kPinBase || pins_.count(static_cast<int>(id - kPinBase)) == 0) return false;
    return *out = Node{id, false, 0644}, true;
}

std::vector<std::pair<std::string, FuseTree::Node>> GioTree::List(uint64_t dir) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::pair<std::string, Node>> out;
    if (dir == kRoot)
        for (int p : pins_) out.push_back({"gio" + std::to_string(p), Node{kPinBase + static_cast<uint64_t>(p), false, 0644}});
    return out;
}

int GioTree::Read(uint64_t id, std::string* out) {
    std::lock_guard<std::mutex> hold(lock_);
    *out = text_[static_cast<int>(id - kPinBase)];
    return 0;
}

int GioTree::Write(uint64_t id, const std::string& data) {
    std::lock_guard<std::mutex> hold(lock_);
    const int gio = static_cast<int>(id - kPinBase);
    // Takes any text as it comes, with no Chomp and no check of the value, so a stray newline or a
    // bad digit from the library would show up in the test.
    writes_.push_back(PinWrite{MonotonicMs(), gio, "gio", data, 0});
    text_[gio] = data;
    return 0;
}

}  // namespace camtest
