// The weekly hour-mask check and the local clock it reads.
#include <string.h>

#include <atomic>

#include "camcore/device_settings.h"
#include "util/local_clock.h"

namespace camcore {

namespace {
// Tells whether the current local hour is set in a weekly mask, with the clock read through a
// replaceable function; storing null brings back the system clock.
std::atomic<LocalNowFn> g_local_now{nullptr};
}

bool LocalNow(struct tm* out) {
    if (LocalNowFn fn = g_local_now.load()) return fn(out);
    const time_t now = time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

void SetLocalNowForTest(LocalNowFn fn) { g_local_now.store(fn); }

}  // namespace camcore

extern "C" int CheckNowIsInTimeSpan(const uint32_t mask[7]) {
    if (mask == nullptr) return 0;
    struct tm now;
    memset(&now, 0, sizeof now);
    if (!camcore::LocalNow(&now)) return 0;
    if (now.tm_wday < 0 || now.tm_wday > 6 || now.tm_hour < 0 || now.tm_hour > 23) return 0;
    // One word per weekday, Sunday first, and one bit per hour: mask[1] = 0x300 covers Monday from
    // 08:00 to 09:59.
    return (mask[now.tm_wday] >> now.tm_hour) & 1u ? 1 : 0;
}
