// Whether an alarm source is armed now.
#include <stdio.h>
#include <string.h>

#include "camcore/device_settings.h"
#include "diag/log.h"
#include "util/local_clock.h"

namespace {

// Keeps a stored count within the timespan array: negative reads as no spans, too large as
// ARMING_MAX_SPANS.
int SpansInUse(const ArmingStruct& t) {
    if (t.timespan_num < 0) return 0;
    return t.timespan_num > ARMING_MAX_SPANS ? ARMING_MAX_SPANS : t.timespan_num;
}

void TimeText(char* out, size_t size, int h, int m, int s) { snprintf(out, size, "%02d:%02d:%02d", h, m, s); }

// Types 1 to 3; -1 for any other.
int ByPointer(int type, const void* p) {
    switch (type) {
    case ARMING_ALWAYS: return 1;
    // Day and night are told apart only by whether p is null; what it points to is not read.
    case ARMING_DAY: return p == nullptr ? 1 : 0;
    case ARMING_NIGHT: return p != nullptr ? 1 : 0;
    default: return -1;
    }
}

}  // namespace

extern "C" {

// Looks only at the spans in use, so a count of zero or less also returns 1. Other arming types
// return 0.
int CheckArmingTimeSpanAllZero(const ArmingStruct* t) {
    if (t == nullptr || t->flag != ARMING_TIMESPANS) return 0;
    static const CfgTimeSpan kZero = {};
    for (int i = 0; i < SpansInUse(*t); ++i)
        if (memcmp(&t->timespan[i], &kZero, sizeof kZero) != 0) return 0;
    return 1;
}

int CheckArmingEnable(ArmingStruct t, const void* p) {
    const int by_pointer = ByPointer(t.flag, p);
    if (by_pointer >= 0) return by_pointer;
    if (t.flag != ARMING_TIMESPANS) return 0;
    struct tm tm_now;
    memset(&tm_now, 0, sizeof tm_now);
    // Without a local time, a source armed by time spans counts as not armed.
    if (!camcore::LocalNow(&tm_now)) return 0;
    // Each field prints at most three digits.
    char now[16], from[16], to[16];
    TimeText(now, sizeof now, tm_now.tm_hour, tm_now.tm_min, tm_now.tm_sec);
    const int n = SpansInUse(t);
    for (int i = 0; i < n; ++i) {
        const CfgTimeSpan& s = t.timespan[i];
        TimeText(from, sizeof from, s.start.hour, s.start.minute, s.start.second);
        TimeText(to, sizeof to, s.end.hour, s.end.minute, s.end.second);
        // Comparing text works because the fields are zero-padded and run from hour to second:
        // "09:05:00" sorts before "10:00:00". Both ends belong to the span, and one whose end is
        // before its start matches nothing.
        if (strcmp(now, from) >= 0 && strcmp(now, to) <= 0) {
            CAM_INFO("Now %s in [%s - %s]\n", now, from, to);
            return 1;
        }
    }
    CAM_INFO("Now %s not in timespans. timespan_num=%d\n", now, static_cast<int>(t.timespan_num));
    return 0;
}

// Same decision as CheckArmingEnable for the first three types, but time spans come from a weekly
// mask instead of a list.
int CheckArmingEnable_2(int type, const void* p, const uint32_t mask[7]) {
    const int by_pointer = ByPointer(type, p);
    if (by_pointer >= 0) return by_pointer;
    if (type != ARMING_TIMESPANS) return 0;
    if (CheckNowIsInTimeSpan(mask)) return 1;
    CAM_INFO("Alarm but not in timespan, forget it.\n\n");
    return 0;
}

}  // extern "C"
