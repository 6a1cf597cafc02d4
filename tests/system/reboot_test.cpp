// Reboot and shutdown sequences, read back from the recorded commands of the
// private device (reboot, killall, rmmod and the flash tools are stand-ins;
// the tests add recording stand-ins for mount, umount and fuser where the
// real ones would reach beyond the test).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "camcore/storage.h"
#include "camcore/system.h"
#include "support/output.h"
#include "support/sandbox.h"
#include "support/watchdog_standin.h"
#include "system/reboot.h"

namespace fs = std::filesystem;

namespace {

// Guards g_sleeps, which RecordSleep appends to from whatever thread asks for a sleep while the
// test body polls it.
std::mutex g_mu;
std::vector<unsigned> g_sleeps;
// Sleeps that may still succeed. The count goes on falling below zero, so once it is used up
// further sleeps are refused until it is set again.
std::atomic<int> g_allowed{0};

// Records each sleep; the first g_allowed sleeps go on, later ones end their
// reboot thread.
bool RecordSleep(unsigned s) {
    std::lock_guard<std::mutex> l(g_mu);
    g_sleeps.push_back(s);
    // The value before the decrement is compared: with g_allowed = 1 the first call sees 1 and
    // returns true, the second sees 0 and returns false.
    return g_allowed-- > 0;
}

// Returns a copy, so callers compare and search without holding the lock.
std::vector<unsigned> Sleeps() {
    std::lock_guard<std::mutex> l(g_mu);
    return g_sleeps;
}

// A recording stand-in first on PATH; `then` runs after it is recorded.
void StandIn(const std::string& name, const std::string& then = "exit 0") {
    const std::string path = "/run/camcore/bin/" + name;
    // The script logs its name and arguments as one line, joined by the byte 0x1f so that an
    // argument with spaces stays one field. `then` comes after the logging because an `exec` in it
    // never returns to the script.
    camtest::WriteFile(path, "#!/bin/bash\nout=" + name +
                                 "\nfor a in \"$@\"; do out+=$'\\x1f'\"$a\"; done\nprintf '%s\\n' \"$out\" >> "
                                 "\"$CAMCORE_STANDIN_LOG\"\n" +
                                 then + "\n");
    chmod(path.c_str(), 0755);
}

// Index of the first exact match at or after `from`, which is clamped so that the iterator cannot
// pass the end. An absent string gives npos, the largest size_t: in EXPECT_LT a missing left side
// fails, but a missing right side passes, so the right side needs its own check.
size_t Find(const std::vector<std::string>& v, const std::string& s, size_t from = 0) {
    auto it = std::find(v.begin() + std::min(from, v.size()), v.end(), s);
    return it == v.end() ? std::string::npos : static_cast<size_t>(it - v.begin());
}

class Reboot : public testing::Test {
protected:
    void SetUp() override {
        camtest::ShieldHostWatchdog();
        g_sleeps.clear();
        // With nothing allowed, the first sleep of a reboot thread also ends it. A test that needs
        // the thread to go further raises this before starting it.
        g_allowed = 0;
        camcore::SetRebootSleep(RecordSleep);
        camtest::ClearRecordedCommands();
    }
    // Waits (bounded, without timing anything) until n sleeps were asked.
    void AwaitSleeps(size_t n) {
        // At most 5000 polls of a millisecond each. Running out is not reported here; the caller's
        // next expectation fails instead.
        for (int i = 0; i < 5000 && Sleeps().size() < n; ++i) usleep(1000);
    }
    // Counts whole-line matches, so a caller can wait for a repeated command. Like AwaitSleeps, it
    // returns quietly when the bound is reached.
    void AwaitCommand(const std::string& line, int times) {
        for (int i = 0; i < 5000; ++i) {
            auto v = camtest::RecordedCommandLines();
            if (std::count(v.begin(), v.end(), line) >= times) return;
            usleep(1000);
        }
    }
};

// One case: the delay passed to delay_reboot and the length expected of the first sleep, both in
// seconds.
struct Delay {
    int asked;
    unsigned slept;
};

class DelayedReboot : public Reboot, public testing::WithParamInterface<Delay> {};

TEST_P(DelayedReboot, SleepsThenRebootsSixTimesAndArmsAgain) {
    // Lets the initial delay pass so that the thread reaches its reboot commands; the following 3
    // second sleep is refused and ends it.
    g_allowed = 1;
    std::string said = camtest::Said([&] {
        delay_reboot(GetParam().asked);
        AwaitSleeps(2);
    });
    EXPECT_EQ(Sleeps(), (std::vector<unsigned>{GetParam().slept, 3}));
    // The sleeps alone do not show that the commands have been logged, so the snapshot waits for
    // the second kill of record_server.
    AwaitCommand("killall record_server", 2);
    const auto cmds = camtest::RecordedCommandLines();
    const size_t first_reboot = Find(cmds, "reboot -f");
    // Needed before the order checks: with npos on the right, they would pass without any reboot.
    ASSERT_NE(first_reboot, std::string::npos);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "reboot -f"), 6);
    EXPECT_LT(Find(cmds, "killall procman"), first_reboot);
    EXPECT_LT(Find(cmds, "killall record_server"), first_reboot);
    EXPECT_TRUE(fs::exists(SOFT_REBOOT_FLAG));
    EXPECT_NE(said.find("delay_reboot: reboot.\n"), std::string::npos);
    // The message names the delay asked for, even where the sleep is shorter: a request of 60 logs
    // "60s" but sleeps 10.
    EXPECT_NE(camtest::SaidBy(said, "delay_reboot",
                              "reboot_thread start, system will reboot after " + std::to_string(GetParam().asked) +
                                  "s...\n\n"),
              std::string::npos)
        << said;
    EXPECT_NE(camtest::SaidBy(said, "delay_reboot", "call reboot to reboot system...\n\n"), std::string::npos);
}

// 30 and 31 sit on either side of the limit: up to 30 the request is slept in full, above it the
// sleep is 10.
INSTANTIATE_TEST_SUITE_P(Delays, DelayedReboot,
                         testing::Values(Delay{60, 10}, Delay{31, 10}, Delay{30, 30}, Delay{20, 20}, Delay{1, 1}),
                         [](const testing::TestParamInfo<Delay>& i) { return "After" + std::to_string(i.param.asked); });

TEST_F(Reboot, OrderlyRebootStopsServersThenUnmounts) {
    // Logs the call and then really unmounts, so both the order and the resulting mount state can
    // be checked. The full path keeps the script from finding itself on PATH again.
    StandIn("umount", "exec /usr/bin/umount \"$@\"");
    std::string said = camtest::Said([] { SystemReboot(); });
    const auto cmds = camtest::RecordedCommandLines();
    const size_t procman = Find(cmds, "killall procman"), record = Find(cmds, "killall record_server");
    const size_t media = Find(cmds, "killall -9 media_server"), mmc0 = Find(cmds, "umount /mnt/mmc0");
    const size_t nand = Find(cmds, "umount /mnt/nand");
    ASSERT_NE(procman, std::string::npos);
    ASSERT_NE(media, std::string::npos);
    // Since nand is found, the strictly rising chain below also proves that record and mmc0 were
    // found, as npos is above every index.
    ASSERT_NE(nand, std::string::npos);
    EXPECT_LT(procman, record);
    EXPECT_LT(record, media);
    EXPECT_LT(media, mmc0);
    EXPECT_LT(mmc0, nand);
    EXPECT_NE(Find(cmds, "umount /mnt/usb"), std::string::npos);
    EXPECT_EQ(Find(cmds, "killall -9 mainctrl"), std::string::npos);
    EXPECT_EQ(DRIVER_isDeviceMounted("/mnt/mmc0"), 0);
    EXPECT_EQ(DRIVER_isDeviceMounted("/mnt/nand"), 0);
    EXPECT_NE(said.find("SystemReboot: reboot.\n"), std::string::npos);
    EXPECT_NE(camtest::SaidBy(said, "SystemReboot", "record_server exited, start to kill other processes...\n\n"),
              std::string::npos);
    // The Wi-Fi drivers go in the background; both safety nets were armed.
    AwaitCommand("rmmod ssw101b_wifi_usb", 1);
    EXPECT_NE(Find(camtest::RecordedCommandLines(), "rmmod atbm603x_wifi_usb"), std::string::npos);
    AwaitSleeps(2);
    const auto s = Sleeps();
    // Searched by value, because the two delays may be recorded in either order.
    EXPECT_NE(std::find(s.begin(), s.end(), 30u), s.end());
    EXPECT_NE(std::find(s.begin(), s.end(), 1u), s.end());
    // RecordSleep refused both delays, so neither thread got as far as its forced reboot.
    EXPECT_EQ(Find(camtest::RecordedCommandLines(), "reboot -f"), std::string::npos);
}

TEST_F(Reboot, MountedShareIsUnmountedLazily) {
    // Only logs and reports success, so the share stays mounted and the unmount is tried until the
    // rounds run out.
    StandIn("umount");
    fs::create_directories("/tmp/network");
    // A real mount is needed, since a plain directory would not count as a mounted share.
    ASSERT_EQ(mount("camcore-share", "/tmp/network", "tmpfs", 0, nullptr), 0);
    SystemReboot();
    AwaitCommand("umount -fl /tmp/network", 1);
    EXPECT_NE(Find(camtest::RecordedCommandLines(), "umount -fl /tmp/network"), std::string::npos);
    // The stand-in unmounted nothing: ten rounds, a second apart.
    const auto s = Sleeps();
    // A lower bound, because a safety net may add a 1 second sleep of its own to the ten.
    EXPECT_GE(std::count(s.begin(), s.end(), 1u), 10);
}

class EraseAll : public Reboot {
protected:
    void SetUp() override {
        Reboot::SetUp();
        StandIn("umount", "exec /usr/bin/umount \"$@\"");
        // Logged only: a real `fuser -k` would kill the processes that use the mount.
        StandIn("fuser");
        // The erased partition comes back as an empty file system.
        StandIn("mount", "exec /usr/bin/mount -t tmpfs camcore-jffs2 \"$4\"");
        camtest::WriteFile("/mnt/nand/config.xml", "<IPCConfig/>");
        // A dot file, which a plain `*` in a shell copy would miss.
        camtest::WriteFile("/mnt/nand/.hidden", "dot");
        camtest::WriteFile("/mnt/nand/ring.mp3", "audio");
        fs::create_directories("/mnt/nand/mp3");
        camtest::WriteFile("/mnt/nand/mp3/a.mp3", "audio");
        fs::create_directories("/mnt/nand/sub");
        // Audio below another directory stays; ring.mp3 and the mp3 directory at the top level go.
        camtest::WriteFile("/mnt/nand/sub/b.mp3", "kept");
    }
};

TEST_F(EraseAll, RefillsTheErasedPartitionWithoutAudio) {
    // A leftover staging directory must not leak its files into the refilled partition.
    fs::create_directories("/tmp/nand");
    camtest::WriteFile("/tmp/nand/stale.txt", "from an earlier attempt");
    EXPECT_EQ(System_Eraseall_MP3(), 0);
    std::set<std::string> left;
    // The iterator yields directories as well, hence /mnt/nand/sub in the expected set. A set is
    // used because the iteration order is unspecified.
    for (const auto& e : fs::recursive_directory_iterator("/mnt/nand")) left.insert(e.path());
    EXPECT_EQ(left, (std::set<std::string>{"/mnt/nand/config.xml", "/mnt/nand/.hidden", "/mnt/nand/sub",
                                           "/mnt/nand/sub/b.mp3"}));
    const auto cmds = camtest::RecordedCommandLines();
    const std::vector<std::string> order = {"killall procman", "fuser -k /mnt/nand/", "umount -fl /mnt/nand",
                                            "flash_eraseall -j /dev/mtd4", "mount -t jffs2 /dev/mtdblock4 /mnt/nand",
                                            "reboot"};
    size_t at = 0;
    for (const std::string& c : order) {
        size_t i = Find(cmds, c, at);
        ASSERT_NE(i, std::string::npos) << c;
        // Each search starts just behind the previous hit, which proves the order while letting
        // other commands lie in between.
        at = i + 1;
    }
    EXPECT_EQ(Sleeps(), (std::vector<unsigned>{2}));
}

TEST_F(EraseAll, FailedCopyErasesNothing) {
    // The copy is the only thing the partition can be refilled from, so a failure must stop the
    // sequence before the erase.
    StandIn("cp", "exit 1");
    std::string said = camtest::Said([] { EXPECT_EQ(System_Eraseall_MP3(), -1); });
    const auto cmds = camtest::RecordedCommandLines();
    EXPECT_EQ(Find(cmds, "flash_eraseall -j /dev/mtd4"), std::string::npos);
    EXPECT_EQ(Find(cmds, "reboot"), std::string::npos);
    EXPECT_TRUE(fs::exists("/mnt/nand/ring.mp3"));
    EXPECT_NE(said.find("copy of /mnt/nand failed"), std::string::npos);
}

struct Flags {
    const char* name;
    std::vector<std::string> files;
    bool record_stopped, rtsp_stopped;
};

class EncodeRestart : public Reboot, public testing::WithParamInterface<Flags> {};

TEST_P(EncodeRestart, SparesWhatTheFlagsKeep) {
    for (const auto& f : GetParam().files) camtest::WriteFile(f, "");
    EXPECT_EQ(KillProcessForEncodeRestart(), 0);
    const auto cmds = camtest::RecordedCommandLines();
    // Comparing "found" with the expected flag checks both directions: a spared server must not be
    // killed, and an unspared one must be.
    EXPECT_EQ(Find(cmds, "killall record_server") != std::string::npos, GetParam().record_stopped);
    EXPECT_EQ(Find(cmds, "killall rtsp_server") != std::string::npos, GetParam().rtsp_stopped);
    EXPECT_NE(Find(cmds, "killall stream_caster"), std::string::npos);
}

// All four combinations, showing that each flag file spares one server and leaves the other's fate
// alone.
INSTANTIATE_TEST_SUITE_P(
    Flags, EncodeRestart,
    testing::Values(Flags{"None", {}, true, true}, Flags{"TfTest", {"/opt/ch/flag.tf.test"}, false, true},
                    Flags{"KeepLink", {"/opt/ch/flag.rtsp.keep.link"}, true, false},
                    Flags{"Both", {"/opt/ch/flag.tf.test", "/opt/ch/flag.rtsp.keep.link"}, false, false}),
    [](const testing::TestParamInfo<Flags>& i) { return std::string(i.param.name); });

TEST_F(Reboot, FormatChangeStopsThePublisherLast) {
    camtest::WriteFile("/opt/ch/tencent_iot", "");
    // The status of the last command: killall finds no publisher here.
    const int st = KillProcessForEncodeFormatChanged();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
    const auto cmds = camtest::RecordedCommandLines();
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back(), "killall rtmp_publisher");
    EXPECT_NE(Find(cmds, "killall -9 p2p_server"), std::string::npos);
}

TEST_F(Reboot, FirmwareUpgradeKeepsItsOwnProtocolServer) {
    // The kill of fire_detect is expected with this file present; none is written for
    // plate_attendance, whose kill must be absent.
    camtest::WriteFile("/opt/ch/fire_detect", "");
    std::string said = camtest::Said([] { EXPECT_EQ(KillProcessForFirmware(0, 6), 0); });
    const auto cmds = camtest::RecordedCommandLines();
    EXPECT_EQ(Find(cmds, "killall hik_server"), std::string::npos);
    EXPECT_NE(Find(cmds, "killall juan_server"), std::string::npos);
    EXPECT_LT(Find(cmds, "killall media_server"), Find(cmds, "killall record_server"));
    EXPECT_NE(Find(cmds, "killall fire_detect"), std::string::npos);
    EXPECT_EQ(Find(cmds, "killall plate_attendance"), std::string::npos);
    EXPECT_TRUE(fs::exists("/tmp/not.check.stream.exist"));
    EXPECT_NE(camtest::SaidBy(said, "KillProcessForFirmware", "freemem="), std::string::npos);
}

}  // namespace
