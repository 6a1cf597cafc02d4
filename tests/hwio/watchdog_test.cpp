// The watchdog against the stand-in device: every request that reaches
// "/dev/watchdog", in order, for each sequence of calls.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "camcore/hwio.h"
#include "support/output.h"
#include "support/watchdog_standin.h"

namespace {

using camtest::RunWatchdogProbe;
using Calls = std::vector<std::string>;

const Calls kOpened = {"open /dev/watchdog", "settimeout 60", "gettimeout"};

Calls Then(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Sequence {
    const char* name;
    std::vector<std::string> ops;
    Calls device;          // what the device sees
    std::string results;   // "<call>=<rc>" lines of the probe, joined by blanks
};

std::string Results(const std::string& out) {
    std::string r;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        std::string line = out.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? out.size() : nl + 1;
        // Only the probe's own lines: "<call>=<rc>" without brackets.
        if (line.find('=') != std::string::npos && line.find('[') == std::string::npos &&
            line.find(' ') == std::string::npos)
            r += (r.empty() ? "" : " ") + line;
    }
    return r;
}

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class WatchdogSequence : public testing::TestWithParam<Sequence> {};

TEST_P(WatchdogSequence, DeviceSeesTheRequestsInOrder) {
    const Sequence& s = GetParam();
    camtest::WatchdogRun run = RunWatchdogProbe(s.ops);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.out;
    EXPECT_EQ(run.calls, s.device);
    EXPECT_EQ(Results(run.out), s.results);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, WatchdogSequence,
    testing::Values(
        Sequence{"OpenSetsSixtySeconds", {"open"}, kOpened, "open=1"},
        Sequence{"FeedBeforeOpenDoesNothing", {"feed", "close"}, {}, "feed=1 close=0"},
        Sequence{"FeedAndClose", {"open", "feed", "feed", "close", "feed"},
                 Then(kOpened, {"keepalive", "keepalive", "close"}), "open=1 feed=1 feed=1 close=0 feed=1"},
        // No magic close character: a driver that keeps running still resets.
        Sequence{"CloseWritesNothing", {"open", "close"}, Then(kOpened, {"close"}), "open=1 close=0"},
        Sequence{"ResetWhenClosedOpensFirst", {"reset", "feed"}, Then(kOpened, {"reset", "close"}),
                 "reset=1 feed=1"},
        Sequence{"ResetWhenOpenUsesTheDescriptor", {"open", "feed", "reset"},
                 Then(kOpened, {"keepalive", "reset", "close"}), "open=1 feed=1 reset=1"},
        // A second open must not leak the first descriptor (the driver
        // allows one opener; the leaked one would never be fed).
        Sequence{"OpenTwiceReopens", {"open", "open", "feed"}, Then(Then(kOpened, {"close"}), Then(kOpened, {"keepalive"})),
                 "open=1 open=1 feed=1"},
        // A daemon that closed its standard input gets descriptor 0 for
        // the watchdog, and must still feed it.
        Sequence{"DescriptorZeroIsFed", {"stdin-closed", "open", "feed", "close"},
                 Then(kOpened, {"keepalive", "close"}), "stdin-closed=0 open=1 feed=1 close=0"}),
    [](const testing::TestParamInfo<Sequence>& i) { return std::string(i.param.name); });

struct Refusal {
    const char* name;
    const char* fail;   // CAMCORE_WATCHDOG_FAIL
    std::vector<std::string> ops;
    Calls device;
    std::string results;
    const char* said;   // a message the call must print
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class WatchdogRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(WatchdogRefusal, ReportedAndHandled) {
    const Refusal& r = GetParam();
    camtest::WatchdogRun run = RunWatchdogProbe(r.ops, {std::string("CAMCORE_WATCHDOG_FAIL=") + r.fail});
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.out;
    EXPECT_EQ(run.calls, r.device);
    EXPECT_EQ(Results(run.out), r.results);
    EXPECT_NE(run.out.find(r.said), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Driver, WatchdogRefusal,
    testing::Values(
        Refusal{"OpenFails", "open", {"open", "feed"}, {"open refused"}, "open=-1 feed=1",
                "]open watch dog /dev/watchdog failed, err="},
        Refusal{"ResetCannotOpen", "open", {"reset"}, {"open refused"}, "reset=-1",
                "]open watch dog /dev/watchdog failed"},
        // The device stays open and is fed after a refused time-out.
        Refusal{"TimeoutRefusedStaysOpen", "settimeout", {"open", "feed"},
                {"open /dev/watchdog", "settimeout 60", "gettimeout", "keepalive"}, "open=1 feed=1",
                "]WDIOC_SETTIMEOUT\n"},
        Refusal{"TimeoutUnreadable", "gettimeout", {"open"}, kOpened, "open=1", "]WDIOC_GETTIMEOUT\n"},
        // A driver without the reset request must not look like a reset.
        Refusal{"ResetRefused", "reset", {"open", "reset", "feed"}, Then(kOpened, {"reset", "close"}),
                "open=1 reset=-1 feed=1", "]force reset refused"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST(Watchdog, ReportsTheTimeoutTheDriverGrants) {
    camtest::WatchdogRun run = RunWatchdogProbe({"open"}, {"CAMCORE_WATCHDOG_MAX=30"});
    EXPECT_NE(run.out.find("]open watch dog /dev/watchdog ok, fd="), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("]restart in 30 secs\n"), std::string::npos) << run.out;
}

TEST(Watchdog, ForceResetAnnouncesItself) {
    camtest::WatchdogRun run = RunWatchdogProbe({"reset"});
    const size_t plain = run.out.find("WatchDogForceReset\n");
    const size_t ioctl_said = run.out.find("]ioctl watch dog to force reset, fd=");
    ASSERT_NE(plain, std::string::npos) << run.out;
    ASSERT_NE(ioctl_said, std::string::npos) << run.out;
    EXPECT_LT(plain, ioctl_said);
}

// The orderly reboot ends in the watchdog's forced reset, after the storage
// and the data partition were unmounted.
TEST(Watchdog, SystemRebootResetsThroughTheWatchdog) {
    camtest::ClearRecordedCommands();
    camtest::WatchdogRun run = RunWatchdogProbe({"reboot"});
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.out;
    EXPECT_EQ(run.calls, Then(kOpened, {"reset", "close"}));
    EXPECT_NE(run.out.find("]record_server exited, start to kill other processes...\n"), std::string::npos);
}

struct Pin {
    int gio, value, result;
    const char* said;   // "" for no message
};

void PrintTo(const Pin& p, std::ostream* os) { *os << p.gio << "=" << p.value; }

class GioWrite : public testing::TestWithParam<Pin> {};

// The sandbox has no /proc/gio, so every valid value meets a failed open,
// and an invalid one is refused before any open.
TEST_P(GioWrite, RefusesBadValuesBeforeOpening) {
    const Pin& p = GetParam();
    std::string said = camtest::Said([&] { EXPECT_EQ(fast_gio_write(p.gio, p.value), p.result); });
    if (*p.said)
        EXPECT_NE(camtest::SaidBy(said, "fast_gio_write", p.said), std::string::npos) << said;
    else
        EXPECT_EQ(said.find("open device error"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Pins, GioWrite,
                         testing::Values(Pin{5, 2, -1, ""}, Pin{5, -1, -1, ""},
                                         Pin{5, 1, -1, "open device error !! gio = 5\n\n"},
                                         Pin{7, 0, -1, "open device error !! gio = 7\n\n"}),
                         [](const testing::TestParamInfo<Pin>& i) {
                             return "Gio" + std::to_string(i.param.gio) + "Value" +
                                    (i.param.value < 0 ? "Minus" : "") + std::to_string(std::abs(i.param.value));
                         });

}  // namespace
