// Calendar arithmetic and the schedule checks of a given time.
#include <cstdio>
#include <cstring>
#include <string>

#include "camcore/util_time.h"
#include "diag/log.h"

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Rounds down where plain division rounds towards zero: FloorDiv(-1, 4) is -1, not 0. ch_mktime
// needs this for years before 1968.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

int SecondsOfDay(int h, int m, int s) { return h * 3600 + m * 60 + s; }

}  // namespace

extern "C" {

int isleapyear(int year) { return (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0) ? 1 : 0; }

int64_t ch_mktime(int year, int month, int day, int hour, int minute, int second, int zone_code) {
    // Months outside 1-12 count no month days rather than read past the table.
    int64_t days = 365ll * (year - 1970) + FloorDiv(year - 1968, 4);
    bool leap = year % 4 == 0;
    // The division above already counts the leap day of the current year, so it is taken back
    // while February is not yet over. For January 1972 it gives 1, and the day count returns to
    // 730.
    if (leap && month <= 2) days -= 1;
    for (int m = 1; m < month && m <= 12; ++m) days += kMonthDays[m - 1];
    days += day - 1;
    // zone_code is the zone's offset in minutes plus 720, so 720 means no offset. With 780,
    // 01:00:00 on 1 January 1970 gives 3600 - 3600 = 0.
    return days * 86400 + hour * 3600ll + minute * 60ll + second - 60ll * (zone_code - 720);
}

time_t mktime_utc(int year, int month, int day, int hour, int minute, int second) {
    struct tm t;
    memset(&t, 0, sizeof t);
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = 0;
    time_t local = mktime(&t);
    if (local == (time_t)-1) return (time_t)-1;
    struct tm u;
    if (!gmtime_r(&local, &u)) return (time_t)-1;
    return mktime(&u);
}

// span holds start hour, minute, second, then the same for the end. Both ends count as inside: for
// 08:30:00 to 17:00:00, 17:00:00 matches and 17:00:01 does not. The hour test is just an early
// exit.
int CheckTm(const struct tm* t, const uint8_t span[6]) {
    if (!t || !span) return 0;
    if (t->tm_hour < span[0] || t->tm_hour > span[3]) return 0;
    int now = SecondsOfDay(t->tm_hour, t->tm_min, t->tm_sec);
    return now >= SecondsOfDay(span[0], span[1], span[2]) && now <= SecondsOfDay(span[3], span[4], span[5]) ? 1 : 0;
}

int IsInTimeScope(const TimeSpanList* s, const struct tm* t) {
    if (!s || !t || s->day_num < 0) return 0;
    // Counts past the record's room are read as the room, never beyond it.
    int days = s->day_num > TIMESPAN_LIST_MAX_DAYS ? TIMESPAN_LIST_MAX_DAYS : s->day_num;
    int now = SecondsOfDay(t->tm_hour, t->tm_min, t->tm_sec);
    for (int d = 0; d < days; ++d) {
        const TimeSpanDay& e = s->day[d];
        // Day uses the numbering of tm_wday, where 0 is Sunday, plus one value that matches every
        // day. Several entries may apply to the same day, so the search goes on after one without
        // a match.
        if (e.Day != t->tm_wday && e.Day != TIMESPAN_LIST_EVERY_DAY) continue;
        int spans = e.span_num < 0 ? 0 : e.span_num > TIMESPAN_LIST_MAX_SPANS ? TIMESPAN_LIST_MAX_SPANS : e.span_num;
        for (int i = 0; i < spans; ++i) {
            const CfgTimeSpan& sp = e.span[i];
            int start = SecondsOfDay(sp.start.hour, sp.start.minute, sp.start.second);
            int end = SecondsOfDay(sp.end.hour, sp.end.minute, sp.end.second);
            // Both ends are outside the span, unlike in CheckTm: for 08:00:00 to 09:00:00, 28800
            // does not match but 28801 does.
            if (start < now && now < end) return 1;
        }
    }
    return 0;
}

// Clamps the counts as IsInTimeScope does, so the log lists the same spans that the check looks
// at.
void ShowSchedule(const TimeSpanList* s) {
    if (!s || s->day_num < 0) return;
    int days = s->day_num > TIMESPAN_LIST_MAX_DAYS ? TIMESPAN_LIST_MAX_DAYS : s->day_num;
    for (int d = 0; d < days; ++d) {
        const TimeSpanDay& e = s->day[d];
        int spans = e.span_num < 0 ? 0 : e.span_num > TIMESPAN_LIST_MAX_SPANS ? TIMESPAN_LIST_MAX_SPANS : e.span_num;
        for (int i = 0; i < spans; ++i) {
            const CfgTimeSpan& sp = e.span[i];
            CAM_INFO("workday:%d, %02d:%02d:%02d - %02d:%02d:%02d\n\n", e.Day, sp.start.hour, sp.start.minute,
                     sp.start.second, sp.end.hour, sp.end.minute, sp.end.second);
        }
    }
}

void ShowTimeSpanCfg(const uint32_t mask[7]) {
    if (!mask) return;
    for (int d = 0; d < 7; ++d) {
        std::string line = "day" + std::to_string(d) + "--";
        // Each day is one word with bit h standing for hour h, so 0x300 prints 1 for hours 8 and 9
        // only.
        for (int h = 0; h < 24; ++h) line += " " + std::to_string(h) + ":" + std::to_string((mask[d] >> h) & 1u);
        DebugPrint(DEBUG_LEVEL_INFO, DEBUG_WAY_ALL, "%s\n", line.c_str());
    }
}

}  // extern "C"
