// The timer module: the table's rules, the checking thread, and the sleeps
// a run flag cuts short.
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camcore/util_timer.h"
#include "support/output.h"
#include "util/timer_module.h"

namespace {

std::mutex g_lock;
std::string g_fired;   // one letter per call, in call order
std::atomic<int> g_calls{0};

template <char C>
void Mark(int32_t arg) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_fired += arg == 0 ? C : '?';
    ++g_calls;
}

std::string Fired() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_fired;
}

void WaitCalls(int n) {
    while (g_calls.load() < n) usleep(1000);
}

using Callback = void (*)(int32_t);
const Callback kMarks[] = {Mark<'a'>, Mark<'b'>, Mark<'c'>, Mark<'d'>, Mark<'e'>, Mark<'f'>,
                           Mark<'g'>, Mark<'h'>, Mark<'i'>, Mark<'j'>, Mark<'k'>};

TEST(TimerModule, TableRules) {
    timer t = {0, Mark<'a'>};
    EXPECT_EQ(AddTimer(&t), -1);     // before TimerModuleInit
    EXPECT_EQ(DeleteTimer(&t), -1);
    int stop = 1;                    // the thread ends at once
    ASSERT_EQ(TimerModuleInit(&stop), 0);
    for (int i = 0; i < 10; ++i) {
        timer e = {100, kMarks[i]};
        ASSERT_EQ(AddTimer(&e), 0);
    }
    timer eleventh = {100, kMarks[10]};
    std::string said = camtest::Said([&] { EXPECT_EQ(AddTimer(&eleventh), -1); });
    EXPECT_NE(camtest::SaidBy(said, "AddTimer", "too many timer"), std::string::npos) << said;
    timer again = {5, kMarks[3]};
    EXPECT_EQ(AddTimer(&again), 0);          // replaces, the count stays 10
    EXPECT_EQ(AddTimer(&eleventh), -1);
    EXPECT_EQ(DeleteTimer(&eleventh), 0);    // not there: still 0
    EXPECT_EQ(DeleteTimer(&again), 0);
    EXPECT_EQ(AddTimer(&eleventh), 0);       // room again
    EXPECT_EQ(TimevalCompare(2, 0, 1, 999999), 1);
    EXPECT_EQ(TimevalCompare(1, 5, 1, 5), 0);
    EXPECT_EQ(TimevalCompare(1, 4, 1, 5), -1);
    EXPECT_EQ(TimerModuleDestory(), 0);
    EXPECT_EQ(AddTimer(&t), -1);
}

TEST(TimerModule, CheckingThreadFiresDueTimersInTableOrder) {
    camcore::SetTimerCheckPeriodMsForTest(20);
    int stop = 0;
    ASSERT_EQ(TimerModuleInit(&stop), 0);
    timer a = {0, Mark<'a'>}, b = {0, Mark<'b'>}, c = {0, Mark<'c'>};
    ASSERT_EQ(AddTimer(&a), 0);
    ASSERT_EQ(AddTimer(&b), 0);
    ASSERT_EQ(AddTimer(&c), 0);
    ASSERT_EQ(DeleteTimer(&a), 0);   // the first goes, the others close up in order
    g_calls = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_fired.clear();
    }
    WaitCalls(6);
    std::string seen = Fired();
    ASSERT_GE(seen.size(), 6u);
    // Whole checks only: "bc" repeated (a check may have been cut by the clear).
    size_t from = seen[0] == 'c' ? 1 : 0;
    for (size_t i = from; i + 1 < seen.size(); i += 2) EXPECT_EQ(seen.substr(i, 2), "bc") << seen;

    // A timer is never called before it is due.
    timer slow = {1, Mark<'s'>};
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    ASSERT_EQ(AddTimer(&slow), 0);
    while (Fired().find('s') == std::string::npos) usleep(1000);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    EXPECT_GE((t1.tv_sec - t0.tv_sec) * 1000000 + (t1.tv_nsec - t0.tv_nsec) / 1000, 1000000);

    // Destroying waits for the thread: nothing runs afterwards, though the
    // flag was never set.
    EXPECT_EQ(TimerModuleDestory(), 0);
    int after = g_calls.load();
    usleep(100000);
    EXPECT_EQ(g_calls.load(), after);
}

TEST(TimerModule, SleepsStopWhenTheFlagDrops) {
    int run = 0;
    SLEEP_SECOND_if_run(100, &run);       // flag already 0: at once
    SLEEP_MSECOND_if_run(100000, &run);
    run = 1;
    std::thread clear([&] {
        usleep(200000);
        __atomic_store_n(&run, 0, __ATOMIC_SEQ_CST);
    });
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    SLEEP_SECOND_if_run(60, &run);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    clear.join();
    EXPECT_LT(t1.tv_sec - t0.tv_sec, 30);   // far from the minute asked for
    SLEEP_MSECOND_if_run(50, nullptr);
    SLEEP_SECOND(0);
}

}  // namespace
