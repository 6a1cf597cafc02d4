// Calendar arithmetic against the C library (TZ from tzdata), the schedule
// checks at midnight, month ends and the leap day, and the time-zone change
// as the reference peers see it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "../diag/debug_listener.h"
#include "camcore/util_time.h"
#include "peer_support.h"

using namespace peertest;
using ::testing::HasSubstr;

namespace {

// A TZ for the test's process, restored afterwards.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        // Copied because setenv may invalidate the pointer from getenv; had_ separates an unset TZ
        // from an empty one.
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        // Makes the C library take up the new zone at once, since localtime_r need not reread TZ.
        tzset();
    }
    ~ScopedTz() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// Days from 1970-01-01 of a civil date, by the proleptic Gregorian rules:
// the reference where a 32-bit time_t cannot hold the instant.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last:
    // 2024-02-29 is handled with y = 2023.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years: -1 gives era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of a year that starts in March. February is month 11, so the 29th gives (153 * 11 + 2) /
    // 5 + 29 - 1 = 365.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2024-02-29: 5 * 146097 + 8765 - 719468 = 19782.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// timegm, or the civil-day reference when time_t is too narrow for it.
int64_t Utc(struct tm t) {
    const int64_t civil = DaysFromCivil(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1),
                                        static_cast<unsigned>(t.tm_mday)) * 86400 +
                          t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
    // Applies only where time_t is narrower than 64 bits; elsewhere timegm stays the independent
    // reference.
    if (sizeof(time_t) < 8 && (civil < INT32_MIN || civil > INT32_MAX)) return civil;
    return static_cast<int64_t>(timegm(&t));
}

TEST(Calendar, LeapYears) {
    struct Row { int year, leap; };
    // Covers both century rules: 1900 and 2100 are common years, while 1600 and 2000 divide by 400
    // and are leap years.
    for (Row r : {Row{1900, 0}, Row{2000, 1}, Row{2024, 1}, Row{2023, 0}, Row{2100, 0}, Row{1600, 1}, Row{1972, 1}})
        EXPECT_EQ(isleapyear(r.year), r.leap) << r.year;
}

TEST(Calendar, KnownInstants) {
    // The last argument is the zone code, minutes east of UTC plus 720. 1972-03-01 is 365 + 365 +
    // 31 + 29 = 790 days after the epoch, and 790 * 86400 = 68256000.
    EXPECT_EQ(ch_mktime(1972, 3, 1, 0, 0, 0, 720), 68256000);
    // Code 1200 is 480 minutes east, so 08:00 local time is the epoch itself.
    EXPECT_EQ(ch_mktime(1970, 1, 1, 8, 0, 0, 1200), 0);
    // Here -1 is a real instant, one second before the epoch, so callers cannot read it as an
    // error.
    EXPECT_EQ(ch_mktime(1969, 12, 31, 23, 59, 59, 720), -1);
}

// Every month start and the day before it, 1901 to 2099, against timegm.
TEST(Calendar, AgreesWithTheCLibraryInUtc) {
    for (int y = 1901; y <= 2099; ++y) {
        for (int m = 1; m <= 12; ++m) {
            // Both days exist in every month, and 28 February with 1 March encloses the leap day.
            for (int d : {1, 28}) {
                struct tm t;
                memset(&t, 0, sizeof t);
                t.tm_year = y - 1900;
                t.tm_mon = m - 1;
                t.tm_mday = d;
                t.tm_hour = 13;
                t.tm_min = 5;
                t.tm_sec = 7;
                ASSERT_EQ(ch_mktime(y, m, d, 13, 5, 7, 720), Utc(t)) << y << "-" << m << "-" << d;
            }
        }
    }
    // The leap days themselves.
    for (int y : {1904, 1968, 1972, 2000, 2024, 2096}) {
        struct tm t;
        memset(&t, 0, sizeof t);
        t.tm_year = y - 1900;
        t.tm_mon = 1;
        t.tm_mday = 29;
        EXPECT_EQ(ch_mktime(y, 2, 29, 0, 0, 0, 720), Utc(t)) << y;
    }
}

struct ZoneRow {
    const char* tz;
    int code;
};
void PrintTo(const ZoneRow& r, std::ostream* os) { *os << r.tz; }
class CalendarZones : public ::testing::TestWithParam<ZoneRow> {};

// Zones whose offset is fixed: the zone code and the zoneinfo file agree.
TEST_P(CalendarZones, LocalTimeInTheZoneAgreesWithMktime) {
    ScopedTz tz(GetParam().tz);
    for (int y : {1975, 2000, 2024, 2038, 2090}) {
        for (int m : {1, 2, 3, 12}) {
            struct tm t;
            memset(&t, 0, sizeof t);
            t.tm_year = y - 1900;
            t.tm_mon = m - 1;
            // Takes the last day of the month at 23:59:30, close to a month or year change;
            // February stays at 28 even in leap years.
            t.tm_mday = m == 2 ? 28 : 31;
            t.tm_hour = 23;
            t.tm_min = 59;
            t.tm_sec = 30;
            t.tm_isdst = 0;
            // mktime normalises and rewrites its argument, so it gets a copy and t keeps the
            // requested date.
            struct tm copy = t;
            time_t want = mktime(&copy);
            if (want == (time_t)-1) continue;  // past a 32-bit time_t: the UTC test covers it
            EXPECT_EQ(ch_mktime(y, m, t.tm_mday, 23, 59, 30, GetParam().code), static_cast<int64_t>(want)) << y << m;
            // mktime_utc: mktime of the UTC fields of that instant.
            struct tm u;
            gmtime_r(&want, &u);
            // The UTC fields are read again as local time, which shifts the result by the zone
            // offset. In Etc/GMT-8, 23:59:30 is 15:59:30 UTC, so the expected value lies eight
            // hours before want.
            time_t expect = mktime(&u);
            EXPECT_EQ(mktime_utc(y, m, t.tm_mday, 23, 59, 30), expect);
        }
    }
}

// Etc names carry the opposite sign: Etc/GMT-8 is eight hours east, 720 + 480 = 1200, and
// Etc/GMT+12 gives 0. Asia/Kabul at +4:30 gives 720 + 270 = 990.
INSTANTIATE_TEST_SUITE_P(Tzdata, CalendarZones,
                         ::testing::Values(ZoneRow{"UTC", 720}, ZoneRow{"Etc/GMT-8", 1200}, ZoneRow{"Etc/GMT+12", 0},
                                           ZoneRow{"Etc/GMT-13", 1500}, ZoneRow{"Asia/Kabul", 990},
                                           ZoneRow{"Etc/GMT+5", 420}),
                         [](const ::testing::TestParamInfo<ZoneRow>& i) {
                             std::string n;
                             // gtest accepts only letters, digits and underscores in these names.
                             // Etc/GMT-8 and Etc/GMT+8 would both become Etc_GMT_8, and duplicate
                             // names are rejected, so do not list both.
                             for (const char* p = i.param.tz; *p; ++p) n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(Calendar, MktimeUtcInUtcIsTimegm) {
    ScopedTz tz("UTC");
    struct tm t;
    memset(&t, 0, sizeof t);
    t.tm_year = 124;
    t.tm_mon = 1;
    t.tm_mday = 29;
    t.tm_hour = 12;
    EXPECT_EQ(mktime_utc(2024, 2, 29, 12, 0, 0), timegm(&t));
}

struct tm At(int y, int m, int d, int hh, int mm, int ss) {
    struct tm t;
    memset(&t, 0, sizeof t);
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = hh;
    t.tm_min = mm;
    t.tm_sec = ss;
    time_t s = timegm(&t);
    gmtime_r(&s, &t);  // fills the weekday
    return t;
}

struct SpanRow {
    int hh, mm, ss;
    int in;
};

TEST(Schedule, CheckTmIncludesBothEnds) {
    // Start and end as hour, minute, second: 08:00:00 to 17:30:00. Both ends count as inside, so
    // 17:30:00 gives 1 and 17:30:01 gives 0.
    const uint8_t span[6] = {8, 0, 0, 17, 30, 0};
    for (SpanRow r : {SpanRow{8, 0, 0, 1}, SpanRow{17, 30, 0, 1}, SpanRow{17, 30, 1, 0}, SpanRow{7, 59, 59, 0},
                      SpanRow{12, 0, 0, 1}, SpanRow{0, 0, 0, 0}, SpanRow{23, 59, 59, 0}}) {
        struct tm t = At(2024, 2, 29, r.hh, r.mm, r.ss);
        EXPECT_EQ(CheckTm(&t, span), r.in) << r.hh << ":" << r.mm << ":" << r.ss;
    }
    // Equal start and end still cover that one second, unlike in IsInTimeScope, whose ends are
    // excluded.
    const uint8_t midnight[6] = {0, 0, 0, 0, 0, 0};
    struct tm t = At(2025, 1, 1, 0, 0, 0);
    EXPECT_EQ(CheckTm(&t, midnight), 1);
    EXPECT_EQ(CheckTm(nullptr, span), 0);
}

// The entry count is passed separately from the data, so a test can claim more or fewer entries
// than the one filled. The spans are copied without a bound and must fit the entry's array.
TimeSpanList Schedule(int count, int day, std::vector<CfgTimeSpan> spans) {
    TimeSpanList s;
    memset(&s, 0, sizeof s);
    s.day_num = count;
    s.day[0].Day = day;
    s.day[0].span_num = static_cast<int32_t>(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) s.day[0].span[i] = spans[i];
    return s;
}

// The entry's day uses the tm_wday numbering, and 7 matches whatever the weekday, as the
// LeapDayEveryDay row shows.
struct ScopeRow {
    const char* name;
    int day;  // of the entry
    int y, m, d, hh, mm, ss;
    int in;
};
void PrintTo(const ScopeRow& r, std::ostream* os) { *os << r.name; }
class ScheduleScope : public ::testing::TestWithParam<ScopeRow> {};

TEST_P(ScheduleScope, StrictlyInsideASpanOfTheWeekday) {
    const ScopeRow& r = GetParam();
    // With both ends excluded, the first span misses 00:00:00 and 23:59:59, and the second, having
    // no length, matches nothing. The last second of the day therefore gives 0.
    TimeSpanList s = Schedule(1, r.day, {CfgTimeSpan{{0, 0, 0}, {23, 59, 59}}, CfgTimeSpan{{23, 59, 59}, {23, 59, 59}}});
    struct tm t = At(r.y, r.m, r.d, r.hh, r.mm, r.ss);
    EXPECT_EQ(IsInTimeScope(&s, &t), r.in);
}

// 2024-02-29 is a Thursday (4), 2025-01-31 a Friday (5), 2024-12-31 a Tuesday (2).
INSTANTIATE_TEST_SUITE_P(
    Dates, ScheduleScope,
    ::testing::Values(ScopeRow{"LeapDayNoon", 4, 2024, 2, 29, 12, 0, 0, 1}, ScopeRow{"LeapDayOtherWeekday", 3, 2024, 2, 29, 12, 0, 0, 0},
                      ScopeRow{"LeapDayEveryDay", 7, 2024, 2, 29, 12, 0, 0, 1},
                      ScopeRow{"MidnightIsTheStart", 4, 2024, 2, 29, 0, 0, 0, 0},
                      ScopeRow{"OneSecondPastMidnight", 4, 2024, 2, 29, 0, 0, 1, 1},
                      ScopeRow{"LastSecondIsTheEnd", 5, 2025, 1, 31, 23, 59, 59, 0},
                      ScopeRow{"MonthEndEvening", 5, 2025, 1, 31, 23, 59, 58, 1},
                      ScopeRow{"YearEnd", 2, 2024, 12, 31, 18, 0, 0, 1},
                      ScopeRow{"NextDayAfterYearEnd", 2, 2025, 1, 1, 18, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ScopeRow>& i) { return std::string(i.param.name); });

TEST(Schedule, NegativeAndOversizedCounts) {
    TimeSpanList s = Schedule(-1, 7, {CfgTimeSpan{{0, 0, 0}, {23, 0, 0}}});
    struct tm t = At(2024, 2, 29, 12, 0, 0);
    EXPECT_EQ(IsInTimeScope(&s, &t), 0);
    s.day_num = 1000;  // read as the seven entries there are
    EXPECT_EQ(IsInTimeScope(&s, &t), 1);
    // The span that matches is the first, so an oversized span count must not change the answer.
    s.day[0].span_num = 1000;
    EXPECT_EQ(IsInTimeScope(&s, &t), 1);
    EXPECT_EQ(IsInTimeScope(nullptr, &t), 0);
}

TEST(Schedule, ShowsEverySpanAndEveryHourBit) {
    TimeSpanList s = Schedule(1, 3, {CfgTimeSpan{{8, 5, 0}, {9, 0, 30}}});
    std::string out = camtest::Said([&] { ShowSchedule(&s); });
    EXPECT_THAT(out, HasSubstr("workday:3, 08:05:00 - 09:00:30\n\n"));
    // One word per day, with bit h standing for hour h: 0x800000 is bit 23, so day 6 shows only
    // hour 23 as set.
    const uint32_t mask[7] = {1, 0, 0, 0, 0, 0, 0x800000};
    out = camtest::Said([&] { ShowTimeSpanCfg(mask); });
    EXPECT_THAT(out, HasSubstr("day0-- 0:1 1:0 2:0"));
    EXPECT_THAT(out, HasSubstr("day6-- 0:0"));
    EXPECT_THAT(out, HasSubstr("22:0 23:1\n"));
}

// ---- the time zone, announced to every running peer -------------------------

Bytes FileBytes(const char* path) {
    std::string s = camtest::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

std::string LinkOf(const char* path) {
    char buf[256];
    // readlink adds no closing zero, so one byte is held back and the string is built from the
    // returned length; a missing link gives an empty string.
    ssize_t n = readlink(path, buf, sizeof buf - 1);
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

class TimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        debug_setlevel(0);
        camtest::WriteFile(MEDIA_SERVER_READY_FLAG, "");
        ASSERT_EQ(MediaMsgInit(PROC_SYSTEM), 0);
        ASSERT_EQ(RecordMsgDrvInit(PROC_SYSTEM), 0);
        ASSERT_EQ(AuxMsgDrvInit(PROC_SYSTEM), 0);
        ASSERT_EQ(P2pMsgDrvInit(PROC_SYSTEM), 0);
    }
};

TEST_F(TimeZone, EveryPeerHearsOfTheChangeOnce) {
    // Bound before the first change, so the datagram that change sends has a socket to arrive at.
    DebugListener debug;
    ASSERT_TRUE(debug.bound());
    Peer media("media"), record("record"), aux("aux"), p2p("proto", {"-q", "9"}), web("proto", {"-q", "3"});
    EXPECT_EQ(SetTimeZone(1200), 0);
    EXPECT_EQ(LinkOf(TIMEZONE_LINK), "/usr/share/zoneinfo/Etc/GMT-8");
    // The code is stored as four little-endian bytes: 0x04b0 = 1200, and below 0x02d0 = 720.
    EXPECT_EQ(FileBytes(TIMEZONE_RUN_FILE), (Bytes{0xb0, 0x04, 0, 0}));
    EXPECT_EQ(FileBytes(TIMEZONE_SAVED_FILE), (Bytes{0xb0, 0x04, 0, 0}));
    DebugDatagram d;
    EXPECT_TRUE(debug.Next(&d));

    EXPECT_EQ(SetTimeZone(1200), 0);  // the same code: nothing
    EXPECT_EQ(SetTimeZone(720), 0);
    EXPECT_EQ(LinkOf(TIMEZONE_LINK), "/usr/share/zoneinfo/Etc/GMT+0");
    EXPECT_EQ(FileBytes(TIMEZONE_SAVED_FILE), (Bytes{0xd0, 0x02, 0, 0}));

    // Each channel has its own record size and text offset; everything from text_at to the end
    // must be zero, for example 264 - 24 = 240 bytes for media.
    struct Seen {
        const Peer& peer;
        size_t size, text_at;
    };
    for (Seen s : {Seen{media, 264, 24}, Seen{record, 1040, 16}, Seen{aux, 532, 20}, Seen{p2p, 532, 20},
                   Seen{web, 524, 12}}) {
        // Asks for the second record before reading the whole log. Three calls must leave exactly
        // two records, because the repeated code sends nothing.
        Logged second = s.peer.Nth(2);
        std::vector<Logged> all = s.peer.Records();
        ASSERT_EQ(all.size(), 2u);
        for (const Logged& r : all) {
            EXPECT_EQ(r.cmd, 1052);
            EXPECT_EQ(r.raw.size(), s.size);
            EXPECT_TRUE(AllZero(Slice(r.raw, s.text_at, s.size - s.text_at)));
        }
    }
}

TEST_F(TimeZone, UnknownCodeLinksUtcPlusEightButKeepsTheGivenCode) {
    // The explicit length keeps the zero bytes. The saved file already holds 5, yet the link and
    // run file must still be written, so a matching saved code alone does not end the call early.
    camtest::WriteFile(TIMEZONE_SAVED_FILE, std::string("\x05\x00\x00\x00", 4));
    EXPECT_EQ(SetTimeZone(5), 0);
    EXPECT_EQ(LinkOf(TIMEZONE_LINK), "/usr/share/zoneinfo/Etc/GMT-8");
    EXPECT_EQ(FileBytes(TIMEZONE_RUN_FILE), (Bytes{0xb0, 0x04, 0, 0}));
    EXPECT_EQ(FileBytes(TIMEZONE_SAVED_FILE), (Bytes{5, 0, 0, 0}));
    camtest::RemoveFile(TIMEZONE_SAVED_FILE);
    EXPECT_EQ(SetTimeZone(6), 0);
    EXPECT_EQ(FileBytes(TIMEZONE_SAVED_FILE), (Bytes{6, 0, 0, 0}));
    EXPECT_EQ(LoadTimezoneFromFile(), 0);
}

TEST_F(TimeZone, LinkAtTheCodeFileIsReplacedNotFollowed) {
    camtest::WriteFile("/tmp/victim", "keep");
    // A link planted where the run file belongs: writing through it would overwrite the target.
    ASSERT_EQ(symlink("/tmp/victim", TIMEZONE_RUN_FILE), 0);
    EXPECT_EQ(SetTimeZone(780), 0);
    // This check tells the two outcomes apart, because reading the run file through a followed
    // link would also show the new code, 0x030c = 780.
    EXPECT_EQ(camtest::ReadFile("/tmp/victim"), "keep");
    EXPECT_EQ(FileBytes(TIMEZONE_RUN_FILE), (Bytes{0x0c, 0x03, 0, 0}));
}

}  // namespace
