// Output patterns: pulse, flicker, complementary flicker, double flicker,
// and how they stop.  Times are read from the stand-in's write log; the
// pattern threads measure with the same monotonic clock, so a step is never
// shorter than its period (less the millisecond the clocks round off).
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "camcore/hwio.h"
#include "hwio_support.h"
#include "support/output.h"

using camtest::GpioTree;
using camtest::Levels;
using camtest::PinWrite;

namespace {

const GpioThreadInfo* SlotOf(int pin1, int pin2) {
    for (const GpioThreadInfo& s : g_gpio_threadinfo)
        if (s.pin1 == pin1 && s.pin2 == pin2) return &s;
    return nullptr;
}

bool Running(int pin1, int pin2 = -1) {
    const GpioThreadInfo* s = SlotOf(pin1, pin2);
    return s != nullptr && __atomic_load_n(&s->thread, __ATOMIC_ACQUIRE) != pthread_t{};
}

// Waits (without a deadline of its own: ctest's time-out ends a hang) until
// the pin has had n value writes.
std::vector<PinWrite> WaitForWrites(int gpio, size_t n) {
    for (;;) {
        std::vector<PinWrite> w = GpioTree::Get().ValueWrites(gpio);
        if (w.size() >= n) return w;
        usleep(5 * 1000);
    }
}

void ExpectSteps(const std::vector<PinWrite>& w, const std::vector<int>& gaps_ms) {
    ASSERT_GE(w.size(), gaps_ms.size() + 1);
    for (size_t i = 0; i < gaps_ms.size(); ++i)
        EXPECT_GE(w[i + 1].ms - w[i].ms + 1, static_cast<uint64_t>(gaps_ms[i])) << "step " << i;
}

class Patterns : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int g = 20; g < 60; ++g) tree_.Export(g, true);
    }
    GpioTree& tree_ = GpioTree::Get();
};

}  // namespace

TEST_F(Patterns, PulseDrivesThenReturns) {
    std::string said = camtest::Said([&] {
        EXPECT_EQ(io_output_start(20, 1, 500), 0);
        WaitForWrites(20, 1);
        // A second start during the pulse changes nothing.
        EXPECT_EQ(io_output_start(20, 0, 100), 0);
        while (Running(20)) usleep(10 * 1000);
    });
    const std::vector<PinWrite> w = tree_.ValueWrites(20);
    EXPECT_EQ(Levels(w), (std::vector<std::string>{"1", "0"}));
    ExpectSteps(w, {500});
    EXPECT_NE(camtest::SaidBy(said, "io_output_thread", "thread_start, duration= 500 s...\n\n"), std::string::npos);
    EXPECT_NE(camtest::SaidBy(said, "io_output_start", "exist pParam->threadid="), std::string::npos);
    EXPECT_NE(camtest::SaidBy(said, "io_output_thread", "thread exited.\n\n"), std::string::npos);
    const GpioThreadInfo* s = SlotOf(20, -1);
    ASSERT_NE(s, nullptr);  // the slot stays the pin's
    EXPECT_EQ(s->run, 0);
}

TEST_F(Patterns, ZeroDurationStopsAndWrites) {
    EXPECT_EQ(io_output_flicker(21, 100000), 0);
    WaitForWrites(21, 1);
    EXPECT_TRUE(Running(21));
    camtest::Captured([] { EXPECT_EQ(io_output_start(21, 1, 0), 0); });
    EXPECT_FALSE(Running(21));
    EXPECT_EQ(Levels(tree_.ValueWrites(21)), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(io_output_start(-1, 1, 100), -1);
}

TEST_F(Patterns, FlickerSwapsAndStopsWhereItIs) {
    camtest::Captured([] { EXPECT_EQ(io_output_flicker(22, 100), 0); });
    WaitForWrites(22, 4);
    camtest::Captured([] { EXPECT_EQ(io_output_stop(22), 0); });
    EXPECT_FALSE(Running(22));
    const std::vector<PinWrite> w = tree_.ValueWrites(22);
    for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].text, i % 2 ? "1" : "0") << i;
    ExpectSteps(w, {100, 100, 100});
    EXPECT_EQ(io_output_flicker(22, 0), 0);  // period 0: nothing
    EXPECT_EQ(tree_.ValueWrites(22).size(), w.size());
}

TEST_F(Patterns, ComplementaryPairUntilStopped) {
    camtest::Captured([] { EXPECT_EQ(io_output_flicker2(23, 24, 1, 250), 0); });
    WaitForWrites(23, 5);
    std::string said = camtest::Said([] { EXPECT_EQ(io_output_flicker2_stop(23, 24, 0), 0); });
    EXPECT_FALSE(Running(23, 24));
    std::vector<PinWrite> a = tree_.ValueWrites(23), b = tree_.ValueWrites(24);
    // The first write is the stop before the start, the last the stop's level.
    ASSERT_GE(a.size(), 6u);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.front().text, "1");
    EXPECT_EQ(b.front().text, "1");
    EXPECT_EQ(a.back().text, "0");
    EXPECT_EQ(b.back().text, "0");
    a = std::vector<PinWrite>(a.begin() + 1, a.end() - 1);
    b = std::vector<PinWrite>(b.begin() + 1, b.end() - 1);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, i % 2 ? "0" : "1") << i;
        EXPECT_NE(a[i].text, b[i].text) << i;
    }
    ExpectSteps(a, {250, 250});
    // The wait is reported only while the thread is still going, which a
    // quick machine may not see; the end of the stop always is.
    EXPECT_NE(camtest::SaidBy(said, "io_output_flicker2_stop", "end to stop IO output."), std::string::npos) << said;
    EXPECT_EQ(tree_.Level(23), 0);
    EXPECT_EQ(tree_.Level(24), 0);
}

TEST_F(Patterns, DoubleFlickerTwoBlinksThenAPause) {
    camtest::Captured([] { EXPECT_EQ(io_output_double_flicker2(25, 0, 200, 2000), 0); });
    const std::vector<PinWrite> w = WaitForWrites(25, 7);
    camtest::Captured([] { EXPECT_EQ(io_output_stop(25), 0); });
    EXPECT_EQ(Levels(std::vector<PinWrite>(w.begin(), w.begin() + 7)),
              (std::vector<std::string>{"0", "1", "0", "1", "0", "1", "0"}));
    ExpectSteps(w, {200, 200, 200, 2000, 200, 200});
    // Either time 0: the thread ends at once, after the first level.
    camtest::Captured([] { EXPECT_EQ(io_output_double_flicker2(26, 1, 0, 2000), 0); });
    while (Running(26)) usleep(10 * 1000);
    EXPECT_EQ(Levels(tree_.ValueWrites(26)), (std::vector<std::string>{"1"}));
}

TEST_F(Patterns, StopExReportsEachStep) {
    camtest::Captured([] { EXPECT_EQ(io_output_flicker(27, 100000), 0); });
    WaitForWrites(27, 1);
    std::string said = camtest::Said([] { EXPECT_EQ(io_output_stop_ex(27), 0); });
    size_t at = 0;
    // "waitting for io_output_thread exit..." comes between the first two
    // only while the thread is still going, which a quick stop may not see.
    for (const char* text : {"begin to stop IO output. pParam->threadid=", "end to stop IO output. pParam->threadid=",
                             "io_output_stop_ex exit!!!\n\n"}) {
        at = camtest::SaidBy(said, "io_output_stop_ex", text, at);
        ASSERT_NE(at, std::string::npos) << text << "\n" << said;
    }
    EXPECT_EQ(io_output_stop(-3), 0);
}

TEST_F(Patterns, ThirtyThreeDistinctPins) {
    std::string said = camtest::Captured([] {
        for (int g = 20; g < 20 + GPIO_THREAD_SLOTS; ++g) EXPECT_EQ(io_output_flicker(g, 100000), 0);
        EXPECT_EQ(io_output_flicker(20 + GPIO_THREAD_SLOTS, 100000), 0);
    });
    EXPECT_NE(said.find("GetGpioThreadHandle:"), std::string::npos);
    EXPECT_NE(said.find(" Get GPIO thread failed\n"), std::string::npos);
    // Each thread has written its first level (and sleeps): no write is in
    // flight when the process ends, as the stand-in's server ends with it.
    for (int g = 20; g < 20 + GPIO_THREAD_SLOTS; ++g) WaitForWrites(g, 1);
    EXPECT_TRUE(tree_.ValueWrites(20 + GPIO_THREAD_SLOTS).empty());
    EXPECT_EQ(GetGpioThreadHandle(20 + GPIO_THREAD_SLOTS, -1), nullptr);
    EXPECT_EQ(GetGpioThreadHandle(31, -1), SlotOf(31, -1));
}

TEST_F(Patterns, SlotsAreClaimedOncePerPin) {
    std::vector<std::thread> starters;
    for (int round = 0; round < 2; ++round)
        for (int g = 40; g < 48; ++g) starters.emplace_back([g] { io_output_flicker(g, 100000); });
    camtest::Captured([&] {
        for (std::thread& t : starters) t.join();
    });
    std::multiset<int> pins;
    for (const GpioThreadInfo& s : g_gpio_threadinfo)
        if (s.pin1 >= 0) pins.insert(s.pin1);
    for (int g = 40; g < 48; ++g) EXPECT_EQ(pins.count(g), 1u) << g;
    EXPECT_EQ(pins.size(), 8u);
    for (int g = 40; g < 48; ++g) WaitForWrites(g, 1);
}

// The lookups choose the table on first use and reset the slots then; a
// pattern started before that must survive the first lookup.
TEST_F(Patterns, FirstLookupKeepsRunningPatterns) {
    camtest::Captured([] { EXPECT_EQ(io_output_flicker(28, 100000), 0); });
    WaitForWrites(28, 1);
    EXPECT_EQ(GetResetGpioPort(), 10);
    EXPECT_TRUE(Running(28));
    camtest::Captured([] { EXPECT_EQ(io_output_stop(28), 0); });
    EXPECT_FALSE(Running(28));
}
