// Clock readings used by the print and by every time-out of the library.
#include "diag/clock.h"

#include "camcore/diag.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include "diag/log.h"

namespace camcore {
namespace {

// One relaxed load and a branch when no test has set a seam; a seam is a
// constant the test defines, so its members need no ordering.
std::atomic<const TimeSeam*> g_seam{nullptr};

}  // namespace

void SetTimeSeam(const TimeSeam* seam) { g_seam.store(seam, std::memory_order_relaxed); }

void PollSleep(unsigned microseconds) {
    const TimeSeam* seam = g_seam.load(std::memory_order_relaxed);
    if (seam != nullptr && seam->poll_sleep != nullptr) return seam->poll_sleep(microseconds);
    usleep(microseconds);
}

bool MonotonicMs(uint64_t* out) {
    const TimeSeam* seam = g_seam.load(std::memory_order_relaxed);
    if (seam != nullptr && seam->monotonic_ms != nullptr) return seam->monotonic_ms(out);
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
    *out = (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
    return true;
}

}  // namespace camcore

extern "C" {

struct tm gLocalTime;

uint64_t GetCurrentTimeStamp_u64(void) {
    uint64_t ms;
    if (!camcore::MonotonicMs(&ms)) {
        CAM_ERR("clock gettime err: %s\n\n", strerror(errno));
        return 0;
    }
    return ms;
}

uint32_t GetCurrentTimeStamp(void) {
    uint64_t ms;
    if (!camcore::MonotonicMs(&ms)) {
        CAM_ERR("clock gettime err: %s\n\n", strerror(errno));
        return 0;
    }
    return (uint32_t)ms;
}

int SystemGetTimeofRun(struct timeval* out, int) {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        CAM_ERR("clock gettime err: %s\n\n", strerror(errno));
        return -1;
    }
    if (out) {
        out->tv_sec = ts.tv_sec;
        out->tv_usec = ts.tv_nsec / 1000;
    }
    return 0;
}

int timeval_differ(long sec_a, long usec_a, long sec_b, long usec_b) {
    return (int)(1000LL * ((long long)sec_a - sec_b) + ((long long)usec_a - usec_b) / 1000);
}

struct tm* SystemLocalTime(int) {
    time_t now = time(nullptr);
    localtime_r(&now, &gLocalTime);
    return &gLocalTime;
}

}  // extern "C"
