/*
 * Puts a clock and a pause made of process-wide atomics in the library's TimeSeam. The constructor
 * starts from the real monotonic time, resets the counts and installs the seam last; the
 * destructor takes it out before dropping the hook.
 */
#include "support/fake_time.h"

#include <atomic>
#include <ctime>

#include "diag/clock.h"

namespace camtest {
namespace {

std::atomic<uint64_t> g_now_us{0};
std::atomic<unsigned> g_pauses{0};
std::atomic<uint64_t> g_paused_us{0};
std::function<void(unsigned)> g_on_pause;

bool FakeMonotonicMs(uint64_t* out) {
    *out = g_now_us.load() / 1000u;
    return true;
}

void FakePause(unsigned us) {
    // The clock moves before the hook runs, so NowMs() inside the hook already includes this
    // pause. Values are kept in microseconds and cut to milliseconds on reading.
    g_now_us += us;
    g_paused_us += us;
    const unsigned n = ++g_pauses;
    if (g_on_pause) g_on_pause(n);
}

constexpr camcore::TimeSeam kSeam = {FakeMonotonicMs, FakePause};

}  // namespace

FakeTime::FakeTime(std::function<void(unsigned)> on_pause) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    g_now_us = static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
    g_pauses = 0;
    g_paused_us = 0;
    g_on_pause = std::move(on_pause);
    camcore::SetTimeSeam(&kSeam);
}

FakeTime::~FakeTime() {
    camcore::SetTimeSeam(nullptr);
    g_on_pause = nullptr;
}

uint64_t FakeTime::NowMs() const { return g_now_us.load() / 1000u; }
void FakeTime::Advance(uint64_t ms) { g_now_us += ms * 1000u; }
unsigned FakeTime::Pauses() const { return g_pauses.load(); }
uint64_t FakeTime::PausedUs() const { return g_paused_us.load(); }

}  // namespace camtest
