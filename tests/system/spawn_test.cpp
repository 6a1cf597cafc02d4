// Command runners: results, the length refusal, what the child inherits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "camcore/system.h"
#include "camcore/util.h"
#include "support/sandbox.h"
#include "util/spawn.h"

namespace {

using SpawnFn = int (*)(const char*, const char* const[], std::string*, int*);

struct Runner {
    const char* name;
    SpawnFn fn;
};

// The posix_spawn variant joins only where SpawnHasPosixCloseFrom reports support, so the loops
// over this list run once or twice.
std::vector<Runner> Runners() {
    std::vector<Runner> r = {{"vfork", camcore::SpawnWaitVfork}};
    if (camcore::SpawnHasPosixCloseFrom()) r.push_back({"posix_spawn", camcore::SpawnWaitPosix});
    return r;
}

}  // namespace

TEST(Mysystem, WaitStatuses) {
    EXPECT_EQ(mysystem(nullptr), 1);
    // In the signal case `$$` is the shell's own pid, so the shell itself dies and there is no
    // exit code. 127 is the shell's answer to an unknown command.
    struct {
        const char* cmd;
        bool exited;
        int code;  // exit code, or signal
    } cases[] = {
        {"true", true, 0},
        {"exit 3", true, 3},
        {"false", true, 1},
        {"kill -TERM $$", false, SIGTERM},
        {"no_such_command_here 2>/dev/null", true, 127},
    };
    for (const auto& c : cases) {
        int st = mysystem(c.cmd);
        // -1 is no wait status, so it is ruled out before the macros decode it: "exit 3" must give
        // WIFEXITED and 3, not a plain 3.
        ASSERT_NE(st, -1) << c.cmd;
        if (c.exited) {
            ASSERT_TRUE(WIFEXITED(st)) << c.cmd;
            EXPECT_EQ(WEXITSTATUS(st), c.code) << c.cmd;
        } else {
            ASSERT_TRUE(WIFSIGNALED(st)) << c.cmd;
            EXPECT_EQ(WTERMSIG(st), c.code) << c.cmd;
        }
    }
}

TEST(Mysystem, WithParamRunsUpTo255BytesAndRefusesLonger) {
    // "touch /tmp/r_" is 13 bytes.
    const std::string fits(255 - 13, 'f'), too_long(256 - 13, 'l');
    // 13 + 242 gives exactly 255 bytes, the longest command that still runs; one more letter makes
    // 256 and is refused with -1.
    EXPECT_EQ(mysystem_with_param("touch /tmp/r_%s", fits.c_str()), 0);
    EXPECT_EQ(FileExist(("/tmp/r_" + fits).c_str()), 1);

    // The cut text would create /tmp/r_lll...l without its last letter.
    EXPECT_EQ(mysystem_with_param("touch /tmp/r_%s", too_long.c_str()), -1);
    EXPECT_EQ(FileExist(("/tmp/r_" + too_long).c_str()), 0);
    // All letters are equal, so dropping the first gives the same name as losing the last.
    EXPECT_EQ(FileExist(("/tmp/r_" + too_long.substr(1)).c_str()), 0);

    int st = mysystem_with_param("exit %d", 7);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 7);
}

TEST(Mysystem, ChildHasOnlyStandardDescriptors) {
    int fd = open("/dev/null", O_RDONLY);  // inheritable on purpose
    ASSERT_GE(fd, 0);
    // Descriptors made by dup2 do not carry close-on-exec, so the runner has to close them itself;
    // one low and one high number are tried.
    ASSERT_EQ(dup2(fd, 9), 9);
    ASSERT_EQ(dup2(fd, 200), 200);
    // Exit code 4 is reached only if neither descriptor exists in the child; finding either gives
    // 0.
    int st = mysystem("test -e /proc/self/fd/9 || test -e /proc/self/fd/200 || exit 4");
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 4);
    EXPECT_EQ(WEXITSTATUS(mysystem("test -e /proc/self/fd/2")), 0);

    for (const auto& r : Runners()) {
        const char* argv[] = {"sh", "-c", "ls /proc/self/fd", nullptr};
        std::string out;
        ASSERT_EQ(r.fn("/bin/sh", argv, &out, nullptr), 0) << r.name;
        // 0, 1, 2 and the descriptor ls opens to list the directory.
        EXPECT_EQ(out.find("200"), std::string::npos) << r.name << ": " << out;
        EXPECT_EQ(out.find('9'), std::string::npos) << r.name << ": " << out;
        EXPECT_NE(out.find('2'), std::string::npos) << r.name << ": " << out;
    }
    close(9);
    close(200);
    close(fd);
}

TEST(Spawn, ArgumentsReachTheProgramUnchanged) {
    for (const auto& r : Runners()) {
        // The first entry is the program's own name. printf reuses "%s|" for each remaining
        // argument, so four arguments give four fields, and a shell in between would have altered
        // them.
        const char* argv[] = {"printf", "%s|", "a;b", "$(touch /tmp/pwned)", "*", "x y", nullptr};
        std::string out;
        // Starts at -1, so the 0 checked below must have been stored by the runner.
        int err = -1;
        ASSERT_EQ(r.fn("printf", argv, &out, &err), 0) << r.name;
        EXPECT_EQ(err, 0);
        EXPECT_EQ(out, "a;b|$(touch /tmp/pwned)|*|x y|") << r.name;
        EXPECT_EQ(FileExist("/tmp/pwned"), 0);
    }
}

TEST(Spawn, MissingProgramGivesExit127AndErrno) {
    for (const auto& r : Runners()) {
        // One name with a slash, used as a path, and one without, looked up on PATH; both must
        // fail alike.
        for (const char* file : {"/nonexistent/prog", "no_such_program_on_path"}) {
            const char* argv[] = {file, nullptr};
            int err = 0;
            int st = r.fn(file, argv, nullptr, &err);
            ASSERT_TRUE(WIFEXITED(st)) << r.name << " " << file;
            EXPECT_EQ(WEXITSTATUS(st), 127) << r.name << " " << file;
            // qemu-user runs a vfork child as a fork, so the child's errno
            // never reaches our memory there.
            if (CAMCORE_EMULATOR[0] == '\0' || err != 0) {
                EXPECT_EQ(err, ENOENT) << r.name << " " << file;
            }
        }
        // An argument list without even a program name is refused with -1, not run.
        const char* empty[] = {nullptr};
        EXPECT_EQ(r.fn("true", empty, nullptr, nullptr), -1) << r.name;
    }
}

TEST(Spawn, ParentWithClosedStandardDescriptorsStillCollectsOutput) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With 0 and 1 free, the runner's pipe can land on the very numbers the child needs for
        // its standard descriptors. This happens in a fork so that the test keeps its own output.
        close(0);
        close(1);
        int bad = 0;
        for (const auto& r : Runners()) {
            // Exit code 9 would mean that the child got a descriptor 0 its parent did not have,
            // for instance a leaked pipe end.
            const char* argv[] = {"sh", "-c", "echo out; test -e /proc/self/fd/0 && exit 9; exit 0", nullptr};
            std::string out;
            int st = r.fn("/bin/sh", argv, &out, nullptr);
            // The outcome is gathered in the exit code, since a failed expectation in the fork
            // would not be counted by the parent.
            if (out != "out\n" || !WIFEXITED(st) || WEXITSTATUS(st) != 0) bad |= 1;
        }
        _exit(bad);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
}

TEST(Mysystem, ThreadsEachGetTheirOwnChild) {
    // One slot per thread, sized beforehand, so the writes need no lock; they are read only after
    // the joins.
    std::vector<int> results(6, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([i, &results] {
            int sum = 0;
            for (int k = 0; k < 5; ++k) {
                // Each thread expects its own code, 10 to 15, so collecting another thread's child
                // would show up as a wrong code and a sum below 5.
                int st = mysystem_with_param("exit %d", 10 + i);
                if (WIFEXITED(st) && WEXITSTATUS(st) == 10 + i) ++sum;
            }
            results[i] = sum;
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(results[i], 5) << "thread " << i;
}
