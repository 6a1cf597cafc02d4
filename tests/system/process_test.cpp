// Finding and stopping processes by name through /proc and killall.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "camcore/system.h"
#include "peer.h"
#include "support/output.h"
#include "support/sandbox.h"
#include "system/procfs.h"
#include "util/spawn.h"

namespace {

// What the system's pidof prints for the name.
std::string Pidof(const char* name) {
    const char* argv[] = {"pidof", name, nullptr};
    std::string out;
    // Several matches would come back as one blank-separated list, so comparing the result with a
    // single pid also proves that no other process has the name.
    camcore::SpawnWait("pidof", argv, &out, nullptr);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Counts names that do not start with a dot, which leaves out "." and "..". A directory that
// cannot be opened gives -1, so the wait loops below keep polling instead of stopping early.
int CountEntries(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

// Keeps the recorded command lines that begin with "killall", in order. Call ClearRecordedCommands
// first, or commands from earlier steps are counted too.
std::vector<std::string> KillallLines() {
    std::vector<std::string> out;
    for (const auto& l : camtest::RecordedCommandLines())
        if (l.rfind("killall", 0) == 0) out.push_back(l);
    return out;
}

}  // namespace

// A process name may itself hold blanks and parentheses, so fields can only be counted from the
// last ")". In the second case the name is "a b) c", followed by state R and parent 8. The third
// and fourth lines stop right at cstime, the last field needed; a line that ends sooner is
// refused.
TEST(ProcStat, FieldsCountFromTheLastParenthesis) {
    struct {
        const char* line;
        bool ok;
        const char* comm;
        char state;
        int ppid;
        unsigned long long utime, stime;
        long long cutime, cstime;
    } cases[] = {
        {"42 (sleep) S 7 42 7 0 -1 4194304 100 0 0 0 11 12 13 14 20 0 1 0", true, "sleep", 'S', 7, 11, 12, 13, 14},
        {"42 (a b) c) R 8 1 1 0 -1 0 0 0 0 0 5 6 0 0 20", true, "a b) c", 'R', 8, 5, 6, 0, 0},
        {"42 ()) (x) Z 9 1 1 0 -1 0 0 0 0 0 1 2 3 4", true, ")) (x", 'Z', 9, 1, 2, 3, 4},
        {"42 () S 1 1 1 0 -1 0 0 0 0 0 1 2 3 4", true, "", 'S', 1, 1, 2, 3, 4},
        {"42 (short) S 1 1 1", false, "", '?', 0, 0, 0, 0, 0},
        {"42 no parenthesis S 1", false, "", '?', 0, 0, 0, 0, 0},
        {"42 (x)", false, "", '?', 0, 0, 0, 0, 0},
        {"", false, "", '?', 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        camcore::ProcStat st;
        ASSERT_EQ(camcore::ParseProcStat(c.line, &st), c.ok) << c.line;
        // For a refused line only the return value is checked, not what st holds.
        if (!c.ok) continue;
        EXPECT_EQ(st.pid, 42);
        EXPECT_EQ(st.comm, c.comm) << c.line;
        EXPECT_EQ(st.state, c.state) << c.line;
        EXPECT_EQ(st.ppid, c.ppid) << c.line;
        EXPECT_EQ(st.utime, c.utime) << c.line;
        EXPECT_EQ(st.stime, c.stime) << c.line;
        EXPECT_EQ(st.cutime, c.cutime) << c.line;
        EXPECT_EQ(st.cstime, c.cstime) << c.line;
    }
}

TEST(ProcessFacts, NameWithBlanksAndParenthesis) {
    systest::Peer peer;
    systest::PeerOptions opt;
    opt.burn_ms = 300;
    ASSERT_TRUE(peer.Start("a b) c", opt));
    // Found by its kernel name, as the camera's pidof finds renamed processes.
    EXPECT_EQ(get_process_pid("a b) c"), peer.pid());
    EXPECT_EQ(get_process_ppid(peer.pid()), getpid());
    // 0 means still running; part of the name is enough for a match here.
    EXPECT_EQ(check_process_finish("b) c"), 0);
    // The child's own CPU clock against the ticks read from its stat line.
    const long hz = sysconf(_SC_CLK_TCK);
    // Converts nanoseconds to clock ticks: 300 ms at 100 ticks a second is 30.
    const double expect = static_cast<double>(peer.cpu_ns()) * hz / 1e9;
    const double ticks = get_cpu_process_occupy(peer.pid());
    // Allows three ticks plus 5 percent, because ticks are coarse and the peer uses a little more
    // CPU after taking its reading. For 30 ticks the margin is 4.5.
    EXPECT_NEAR(ticks, expect, 3.0 + expect * 0.05);
    EXPECT_EQ(get_pid_cpu(peer.pid(), 100), 0.0f) << "a waiting process uses no CPU";
}

TEST(ProcessFacts, PidMatchesPidof) {
    pid_t pid = systest::SpawnProgram({"sleep", "30"});
    ASSERT_GT(pid, 0);
    // The child may still be exec'ing; wait for it to carry its name.
    for (int i = 0; i < 5000 && get_process_pid("sleep") == 0; ++i) usleep(1000);
    EXPECT_EQ(get_process_pid("sleep"), pid);
    // Holds only while this is the sole process named sleep, so other tests must end theirs.
    EXPECT_EQ(Pidof("sleep"), std::to_string(pid));
    EXPECT_EQ(get_process_ppid(pid), getpid());
    kill(pid, SIGKILL);
    // Reaping removes the entry from /proc before the name is looked up again.
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(get_process_pid("sleep"), 0);
    EXPECT_EQ(get_process_pid("no_such_process"), 0);
    EXPECT_EQ(get_process_pid(""), 0);
    EXPECT_EQ(get_process_pid(nullptr), 0);
    // Linux pids stay below 4194304, so this one cannot exist.
    EXPECT_EQ(get_process_ppid(99999999), 0);
}

TEST(ProcessFacts, ThreadAndDescriptorCounts) {
    systest::Peer peer;
    systest::PeerOptions opt;
    opt.threads = 3;
    ASSERT_TRUE(peer.Start("thread_peer", opt));
    const std::string task = "/proc/" + std::to_string(peer.pid()) + "/task";
    // Three extra threads and the main one make four tasks. The loop gives up after roughly five
    // seconds.
    for (int i = 0; i < 5000 && CountEntries(task) < 4; ++i) usleep(1000);
    EXPECT_EQ(get_thread_count("thread_peer"), CountEntries(task));
    EXPECT_GE(get_thread_count("thread_peer"), 4);
    EXPECT_EQ(get_thread_count("no_such_process"), 0);

    // The later counts are compared with this one, so descriptors the test program already holds
    // do not matter.
    const int before = get_pid_fd_count(getpid());
    EXPECT_GE(before, 3);
    int fds[5];
    for (int& fd : fds) fd = open("/dev/null", O_RDONLY);
    EXPECT_EQ(get_pid_fd_count(getpid()), before + 5);
    for (int fd : fds) close(fd);
    EXPECT_EQ(get_pid_fd_count(getpid()), before);
    EXPECT_EQ(get_pid_fd_count(99999999), 0);
}

TEST(ProcessFacts, ThreadCountBehindALongGroupsLine) {
    // The peer calls setgroups, which an ordinary user may not do.
    if (getuid() != 0) GTEST_SKIP() << "needs root inside the sandbox";
    systest::Peer peer;
    systest::PeerOptions opt;
    opt.threads = 2;
    // The group ids have six digits, so with separators 300 of them take about 2100 bytes. The
    // Groups line comes before Threads in the status file and pushes that field past the first
    // kilobyte.
    opt.groups = 300;
    ASSERT_TRUE(peer.Start("groups_peer", opt));
    const std::string status = camtest::ReadFile("/proc/" + std::to_string(peer.pid()) + "/status");
    // Guards the premise: with a shorter file the test would pass without reaching the case it is
    // meant for.
    ASSERT_GT(status.find("Threads:"), 1024u) << "the field should lie past the first kilobyte";
    const std::string task = "/proc/" + std::to_string(peer.pid()) + "/task";
    for (int i = 0; i < 5000 && CountEntries(task) < 3; ++i) usleep(1000);
    // An emulator may add threads of its own, so the task list is the reference.
    EXPECT_EQ(get_thread_count("groups_peer"), CountEntries(task));
    EXPECT_GE(get_thread_count("groups_peer"), 3);
}

TEST(ProcessFinish, NamesHoldingShAndZombies) {
    // "sh" in the name hid the process from the old "grep -v sh" filter.
    systest::Peer peer;
    ASSERT_TRUE(peer.Start("push_peer"));
    EXPECT_EQ(check_process_finish("push_peer"), 0);
    EXPECT_EQ(check_process_finish("ush_pe"), 0);  // a part of the name
    EXPECT_EQ(get_process_pid("push_peer"), peer.pid());
    // Stop also reaps the child, so the next check sees a name that is gone, not a zombie.
    peer.Stop();
    EXPECT_EQ(check_process_finish("push_peer"), 1);

    // An ended but unreaped child is no longer running.
    systest::Peer zombie;
    systest::PeerOptions opt;
    opt.exit_at_once = true;
    // With exit_at_once, Start returns after the child has exited but leaves it unreaped, so its
    // /proc entry still exists for the two checks below.
    ASSERT_TRUE(zombie.Start("zombie_peer", opt));
    EXPECT_EQ(check_process_finish("zombie_peer"), 1);
    EXPECT_EQ(get_process_pid("zombie_peer"), 0);
    zombie.Reap();

    EXPECT_EQ(check_process_finish("no_such_process"), 1);
    EXPECT_EQ(check_process_finish(nullptr), 1);
}

TEST(KillProcess, MissingNameReturnsAtOnce) {
    camtest::ClearRecordedCommands();
    // 1 means the process is not running, so a name that was never there counts as success, and no
    // killall is started.
    EXPECT_EQ(killprocess("no_such_process"), 1);
    EXPECT_EQ(killprocess_force("no_such_process"), 1);
    EXPECT_TRUE(KillallLines().empty());
}

TEST(KillProcess, NameIsNeverAnOptionOfKillall) {
    // A running process whose command line holds the names, so that the
    // stop loop runs for each of them.
    const char* argv[] = {"sleep -e -9 --help", "30", nullptr};
    pid_t pid = -1;
    // Runs the sleep program, but with an argv[0] that holds all three names; the check reads this
    // command line.
    ASSERT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    for (int i = 0; i < 5000 && check_process_finish("--help") != 0; ++i) usleep(1000);
    camtest::ClearRecordedCommands();
    for (const char* name : {"-e", "-9", "--help"}) {
        // Shows that each name counts as running, so the 0 on the next line means it was not
        // stopped, rather than not found.
        ASSERT_EQ(check_process_finish(name), 0) << name;
        EXPECT_EQ(killprocess_force(name), 0) << name;
    }
    EXPECT_TRUE(KillallLines().empty());
    EXPECT_EQ(check_process_finish("--help"), 0) << "nothing was stopped";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(KillProcess, EndsARealChild) {
    camtest::ClearRecordedCommands();
    pid_t pid = systest::SpawnProgram({"sleep", "30"});
    ASSERT_GT(pid, 0);
    // Waits for the exact pid, so the kill does not start before the child carries its name.
    for (int i = 0; i < 5000 && get_process_pid("sleep") != pid; ++i) usleep(1000);
    ASSERT_EQ(check_process_finish("sleep"), 0);

    testing::internal::CaptureStdout();
    // The child has not been reaped at this point. The call can return 1 because a zombie counts
    // as finished.
    EXPECT_EQ(killprocess("sleep"), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // Both reports carry the public function's name.
    EXPECT_NE(camtest::SaidBy(out, "killprocess", "start to kill sleep...\n\n"), std::string::npos) << out;
    EXPECT_NE(camtest::SaidBy(out, "killprocess", "sleep stop ok!!!\n\n"), std::string::npos) << out;
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(st));
    // SIGTERM as the cause of death shows that the plain killall was enough.
    EXPECT_EQ(WTERMSIG(st), SIGTERM);
    auto lines = KillallLines();
    ASSERT_FALSE(lines.empty());
    // The number of tries depends on how fast the child dies, so only the wording is fixed.
    for (const auto& l : lines) EXPECT_EQ(l, "killall sleep");
}

TEST(KillProcess, EscalatesToSignal9AfterAHundredTries) {
    systest::Peer peer;
    systest::PeerOptions opt;
    opt.ignore_term = true;
    ASSERT_TRUE(peer.Start("stubborn_peer", opt));
    camtest::ClearRecordedCommands();
    EXPECT_EQ(killprocess("stubborn_peer"), 1);
    // Reap sends no signal of its own, so the status shows what killprocess did.
    int st = peer.Reap();
    ASSERT_TRUE(WIFSIGNALED(st));
    EXPECT_EQ(WTERMSIG(st), SIGKILL);
    auto lines = KillallLines();
    // 101 plain calls, then a single one with -9: the process has to outlast all the SIGTERMs
    // before the stronger signal is used.
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "killall stubborn_peer"), 101);
    EXPECT_EQ(lines.back(), "killall -9 stubborn_peer");
}

TEST(KillProcess, ReportsFailureWhenKillallCannotReachIt) {
    // Its command line holds the name, so it counts as running, but killall
    // matches program names only and never reaches it.
    const char* argv[] = {"sleep_keeper_zq", "30", nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    for (int i = 0; i < 5000 && check_process_finish("keeper_zq") != 0; ++i) usleep(1000);
    ASSERT_EQ(check_process_finish("keeper_zq"), 0);

    camtest::ClearRecordedCommands();
    // Even the final -9 finds no target, so after all 102 calls the process is still there and the
    // result is 0.
    EXPECT_EQ(killprocess("keeper_zq"), 0);
    auto lines = KillallLines();
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "killall keeper_zq"), 101);
    EXPECT_EQ(lines.back(), "killall -9 keeper_zq");

    camtest::ClearRecordedCommands();
    EXPECT_EQ(killprocess_force("keeper_zq"), 0);
    lines = KillallLines();
    // One call fewer than above: the forced form uses -9 throughout and has no further step to
    // add.
    EXPECT_EQ(lines.size(), 101u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "killall -9 keeper_zq"), 101);

    // Ended by pid, since killall cannot find it under this name.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(check_process_finish("keeper_zq"), 1);
}

TEST(KillProcess, ForceUsesSignal9FromTheStart) {
    systest::Peer peer;
    systest::PeerOptions opt;
    // The peer ignores SIGTERM, so a plain killall would leave it running.
    opt.ignore_term = true;
    ASSERT_TRUE(peer.Start("stubborn_peer", opt));
    camtest::ClearRecordedCommands();
    testing::internal::CaptureStdout();
    EXPECT_EQ(killprocess_force("stubborn_peer"), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The report must carry the name of the forced function, not that of killprocess.
    EXPECT_NE(camtest::SaidBy(out, "killprocess_force", "stubborn_peer stop ok!!!\n\n"), std::string::npos) << out;
    int st = peer.Reap();
    ASSERT_TRUE(WIFSIGNALED(st));
    EXPECT_EQ(WTERMSIG(st), SIGKILL);
    auto lines = KillallLines();
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) EXPECT_EQ(l, "killall -9 stubborn_peer");
}
