// Stand-in hardware on the private device: the sysfs GPIO tree over
// "/sys/class/gpio" and the SoC pin files of "/proc/gio", both answering
// as the kernel does and recording each write with its time.
#pragma once

#include <stdint.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "fuse_tree.h"

namespace camtest {

class I2cExpanderModel;

// One write of the library (or of a shell it started).
struct PinWrite {
    uint64_t ms;        // monotonic milliseconds
    int gpio;           // -1 for export and unexport
    std::string file;   // "value", "direction", "export", "unexport", "gio"
    std::string text;   // as written, newline removed
    int error;          // 0, or the errno the kernel would give
};

// The server is a thread of the test process: a test ends only when no
// library thread is in the middle of a read or write of the tree (stop the
// patterns, or wait for their writes), or the exit checks would wait on it.
class GpioTree : public FuseTree {
  public:
    // The tree of this process, mounted on first use; the test fails when it
    // cannot be (outside the sandbox nothing is mounted).
    static GpioTree& Get();

    // Exports a pin as the board set-up would.
    void Export(int gpio, bool out);
    bool Exported(int gpio);
    std::string Direction(int gpio);
    // The line level: the latch of an output, else what drives the input.
    int Level(int gpio);
    // What an input pin reads when nothing on a bus holds it low (1 without).
    void SetInput(int gpio, int level);
    // Makes reads of the pin's value file fail with EIO.
    void FailReads(int gpio, bool fail);
    void AttachBus(I2cExpanderModel* bus);

    std::vector<PinWrite> Writes();
    // The value writes of one pin (texts and times).
    std::vector<PinWrite> ValueWrites(int gpio);
    void ClearWrites();
    // Reads of the pin's value file so far (failed ones included).
    int ValueReads(int gpio);

  protected:
    bool Lookup(uint64_t parent, const std::string& name, Node* out) override;
    bool Stat(uint64_t id, Node* out) override;
    std::vector<std::pair<std::string, Node>> List(uint64_t dir) override;
    int Read(uint64_t id, std::string* out) override;
    int Write(uint64_t id, const std::string& data) override;

  private:
    struct Pin {
        bool out = false;
        int latch = 0;
        int input = 1;
        bool fail_reads = false;
    };
    int DrivenLocked(int gpio);  // without the bus
    int LevelLocked(int gpio);
    void Record(int gpio, const std::string& file, const std::string& text, int error);
    void BusChanged();

    std::mutex lock_;
    std::map<int, Pin> pins_;  // exported pins
    std::map<int, Pin> unexported_;  // settings made before export
    std::vector<PinWrite> writes_;
    std::map<int, int> reads_;
    I2cExpanderModel* bus_ = nullptr;
};

// "/proc/gio/gio<n>" for the pins given at mount time.
class GioTree : public FuseTree {
  public:
    static GioTree& Get(const std::set<int>& pins);
    std::vector<PinWrite> Writes();
    std::string Text(int gio);

  protected:
    bool Lookup(uint64_t parent, const std::string& name, Node* out) override;
    bool Stat(uint64_t id, Node* out) override;
    std::vector<std::pair<std::string, Node>> List(uint64_t dir) override;
    int Read(uint64_t id, std::string* out) override;
    int Write(uint64_t id, const std::string& data) override;

  private:
    std::mutex lock_;
    std::set<int> pins_;
    std::map<int, std::string> text_;
    std::vector<PinWrite> writes_;
};

uint64_t MonotonicMs();

}  // namespace camtest
