// Quiet clock readings for the print itself (it must not report through itself).
#pragma once

#include <cstdint>

namespace camcore {

// Monotonic milliseconds; false when the clock cannot be read.
bool MonotonicMs(uint64_t* out);

// The pause between two tries of a wait or poll loop.
void PollSleep(unsigned microseconds);

// Test seam: stands in for the monotonic clock and the pauses above, so a
// test reaches a time-out without sitting through it.  A null member keeps
// the real one; a null seam restores both.  Not exported.
struct TimeSeam {
    bool (*monotonic_ms)(uint64_t* out);
    void (*poll_sleep)(unsigned microseconds);
};
__attribute__((visibility("hidden"))) void SetTimeSeam(const TimeSeam* seam);

}  // namespace camcore
