#include <gtest/gtest.h>
#include "camcore/diag.h"
#include "support/sandbox.h"

TEST(Clock, MonotonicMillisecondsAdvance) {
    uint64_t a = GetCurrentTimeStamp_u64();
    struct timespec d = {0, 20 * 1000 * 1000};
    nanosleep(&d, nullptr);
    uint64_t b = GetCurrentTimeStamp_u64();
    EXPECT_GE(b - a, 20u);
    EXPECT_EQ((uint32_t)b, (uint32_t)GetCurrentTimeStamp_u64() - ((uint32_t)GetCurrentTimeStamp_u64() - (uint32_t)b));
    EXPECT_TRUE(camtest::InSandbox());
}

TEST(Clock, TimevalDiffer) {
    EXPECT_EQ(timeval_differ(10, 500000, 9, 0), 1500);
    EXPECT_EQ(timeval_differ(9, 0, 10, 500000), -1500);
}
