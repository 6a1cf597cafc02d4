/* camcore calendar arithmetic and schedule checks.
 *
 * Zone code: the time zone as minutes east of UTC plus 720 (720 is UTC,
 * 1200 is UTC+08:00).  Weekly schedules are TimeSpanList records (a count
 * of day entries, each with its weekday, 7 for every day, and its spans).
 */
#ifndef CAMCORE_UTIL_TIME_H
#define CAMCORE_UTIL_TIME_H

#include <stdint.h>
#include <time.h>

#include "camcore/base.h"
#include "camcore/config_blocks.h"

CAMCORE_BEGIN_DECLS

/* 1 for Gregorian leap years (divisible by 400, or by 4 and not by 100). */
int isleapyear(int year);
/* Seconds since 1970-01-01 00:00 UTC of the local time in the zone of the
 * code (month 1-12); leap days by the four-year rule, so 1901 to 2099. */
int64_t ch_mktime(int year, int month, int day, int hour, int minute, int second, int zone_code);
/* mktime of the UTC broken-down time of the instant that the fields name in
 * local time (month 1-12, no daylight saving); -1 when out of range. */
time_t mktime_utc(int year, int month, int day, int hour, int minute, int second);
/* 1 when the time of day of t lies within span (start h, m, s, end h, m, s),
 * both ends included; 0 otherwise and for null arguments. */
int CheckTm(const struct tm* t, const uint8_t span[6]);
/* 1 when t falls strictly inside a span of a day entry of t's weekday (or
 * of every day, 7); 0 otherwise, for a negative count and for null. */
int IsInTimeScope(const TimeSpanList* schedule, const struct tm* t);
/* Report every span of the schedule, and one line of hour bits per weekday
 * of the masks, at the info level. */
void ShowSchedule(const TimeSpanList* schedule);
void ShowTimeSpanCfg(const uint32_t mask[7]);

CAMCORE_END_DECLS

#endif /* CAMCORE_UTIL_TIME_H */
