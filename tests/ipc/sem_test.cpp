// Semaphore handles.
#include <gtest/gtest.h>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "support/output.h"

#include <thread>
#include <vector>

// 0 is the invalid handle, which is why the other tests check that SemCreate does not return it.
// Each operation must return -1 and log under its own name.
TEST(SemHandle, InvalidHandleIsRefused) {
    debug_setlevel(8);
    struct {
        const char* name;
        int (*op)(SemHandle);
    } ops[] = {{"SemWait", SemWait}, {"SemRelease", SemRelease}, {"SemDestroy", SemDestroy}};
    for (const auto& o : ops) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(o.op(0), -1) << o.name;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(camtest::SaidLast(out, o.name, "Invalid Semaphore handler\n\n")) << out;
    }
}

TEST(SemHandle, SerialisesThreads) {
    SemHandle h = SemCreate();
    ASSERT_NE(h, 0u);
    // An unguarded read-modify-write that only the handle keeps whole.
    volatile long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // A failed assertion here leaves only this thread's function, so the final count
                // would also come out short.
                ASSERT_EQ(SemWait(h), 0);
                counter = counter + 1;
                ASSERT_EQ(SemRelease(h), 0);
            }
        });
    }
    for (auto& th : threads) th.join();
    // 4 threads times 20000 steps; a lost update would leave less.
    EXPECT_EQ(counter, 80000);
    // Destroyed only after every thread has been joined, so none can still be waiting on it.
    EXPECT_EQ(SemDestroy(h), 0);
}

TEST(SemHandle, EachHandleIsItsOwnLock) {
    SemHandle a = SemCreate(), b = SemCreate();
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    ASSERT_EQ(SemWait(a), 0);
    ASSERT_EQ(SemWait(b), 0);  // would deadlock if the two were one lock
    EXPECT_EQ(SemRelease(b), 0);
    EXPECT_EQ(SemRelease(a), 0);
    EXPECT_EQ(SemDestroy(a), 0);
    EXPECT_EQ(SemDestroy(b), 0);
}
