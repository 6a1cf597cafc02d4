// The clock readings, checked against clock_gettime and localtime_r.
#include <gtest/gtest.h>

#include "camcore/diag.h"

#include <cstdlib>
#include <ctime>

namespace {

uint64_t MonotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

}  // namespace

TEST(Clock, ReadingsAreTheMonotonicClock) {
    uint64_t before = MonotonicMs();
    uint64_t u64 = GetCurrentTimeStamp_u64();
    uint32_t u32 = GetCurrentTimeStamp();
    struct timeval run = {-1, -1};
    EXPECT_EQ(SystemGetTimeofRun(&run, 0), 0);
    uint64_t after = MonotonicMs();

    EXPECT_LE(before, u64);
    EXPECT_LE(u64, after);
    // The 32-bit reading is the low word of the same clock.
    EXPECT_LE((uint32_t)(u32 - (uint32_t)before), (uint32_t)(after - before));
    uint64_t runMs = (uint64_t)run.tv_sec * 1000u + (uint64_t)run.tv_usec / 1000u;
    EXPECT_LE(before, runMs);
    EXPECT_LE(runMs, after);
    EXPECT_GE(run.tv_usec, 0);
    EXPECT_LT(run.tv_usec, 1000000);

    struct timespec d = {0, 20 * 1000 * 1000};
    nanosleep(&d, nullptr);
    EXPECT_GE(GetCurrentTimeStamp_u64() - u64, 20u);
}

TEST(Clock, TimevalDiffer) {
    struct Case {
        long secA, usecA, secB, usecB;
        int ms;
    } cases[] = {
        {10, 500000, 9, 0, 1500},
        {9, 0, 10, 500000, -1500},
        {5, 999, 5, 0, 0},        // less than a millisecond
        {5, 0, 4, 999999, 1},     // 1000 - 999: the microseconds are divided on their own
        {0, 0, 0, 0, 0},
        {100000, 0, 0, 0, 100000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeval_differ(c.secA, c.usecA, c.secB, c.usecB), c.ms)
            << c.secA << "." << c.usecA << " - " << c.secB << "." << c.usecB;
}

TEST(Clock, SystemLocalTimeIsTheLocalWallTime) {
    // A zone far from UTC, so that a UTC reading cannot pass for local time.
    setenv("TZ", "CST-8", 1);
    tzset();
    time_t before = time(nullptr);
    struct tm* t = SystemLocalTime(0);
    time_t after = time(nullptr);
    ASSERT_EQ(t, &gLocalTime);
    EXPECT_EQ(t->tm_gmtoff, 8 * 3600);
    struct tm copy = *t;
    time_t back = mktime(&copy);
    EXPECT_LE(before, back);
    EXPECT_LE(back, after);
    // One buffer, refreshed by every call.
    gLocalTime.tm_year = 0;
    EXPECT_EQ(SystemLocalTime(0), &gLocalTime);
    EXPECT_GE(gLocalTime.tm_year, 120);
}
