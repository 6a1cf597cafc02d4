// A stand-in for the library's clock and the pauses of its wait and poll
// loops, so a time-out of seconds is reached at once.
#pragma once

#include <cstdint>
#include <functional>

namespace camtest {

// While one lives, each pause returns at once and moves the clock on by its
// length instead, and the monotonic clock reads the moved time.  on_pause
// runs after each pause with the count so far: a peer that shows up after a
// number of polls.  One at a time; a forked child keeps its parent's.
class FakeTime {
public:
    explicit FakeTime(std::function<void(unsigned pauses)> on_pause = nullptr);
    ~FakeTime();
    FakeTime(const FakeTime&) = delete;
    FakeTime& operator=(const FakeTime&) = delete;

    uint64_t NowMs() const;
    void Advance(uint64_t ms);
    // Pauses made so far, and their length in all.
    unsigned Pauses() const;
    uint64_t PausedUs() const;
};

}  // namespace camtest
