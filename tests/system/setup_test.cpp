// Daemon set-up, the program's directory, oom_adj and the root login.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "camcore/system.h"
#include "camcore/util.h"
#include "peer.h"
#include "support/sandbox.h"
#include "util/spawn.h"

namespace {

// Runs body in a forked child; its exit code (the body's result).
template <typename F>
int InChild(F body) {
    // The fork keeps changes of identity, environment, directory and mounts out of the test
    // process. _exit skips the exit handlers and stream buffers inherited from the parent.
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int st = 0;
    // -1 covers a failed fork, a failed wait and death by a signal. It cannot be mistaken for a
    // body's result, since exit codes arrive as 0 to 255.
    if (pid < 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st)) return -1;
    return WEXITSTATUS(st);
}

}  // namespace

TEST(RunPath, DirectoryOfTheProgramWithItsSlash) {
    char out[256];
    ASSERT_NE(get_run_path(out, sizeof out), nullptr);
    EXPECT_EQ(std::string(out).back(), '/');
    char exe[512];
    // readlink adds no terminator, so one byte is held back for the zero written below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    // Together these show that `out` is the whole directory and not just a parent: for
    // /opt/ch/prog it must be "/opt/ch/", leaving "prog" without another slash.
    EXPECT_EQ(std::string(exe).rfind(out, 0), 0u);
    EXPECT_EQ(std::string(exe).find('/', strlen(out)), std::string::npos);

    // A path that does not fit gives back the buffer holding an empty string, not a cut path; the
    // "xyz" filling shows that it was overwritten. A null buffer or a zero size gives null.
    char tiny[4] = "xyz";
    EXPECT_EQ(get_run_path(tiny, sizeof tiny), tiny);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(get_run_path(nullptr, 10), nullptr);
    EXPECT_EQ(get_run_path(out, 0), nullptr);

    // A program installed directly in /opt/ch.
    const std::string copy = "/opt/ch/run_path_probe";
    camtest::WriteFile(copy, camtest::ReadFile(RUN_PATH_PROBE));
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    auto argv = camtest::ToolCommand(copy);
    // These pointers refer to the strings in argv, which must stay unchanged until the call
    // returns. The list ends with the null pointer that exec needs.
    std::vector<const char*> a;
    for (auto& s : argv) a.push_back(s.c_str());
    a.push_back(nullptr);
    std::string printed;
    ASSERT_EQ(camcore::SpawnWait(a[0], a.data(), &printed, nullptr), 0);
    EXPECT_EQ(printed, "/opt/ch/\n");
}

TEST(OomAdj, WritesTheProcFile) {
    systest::Peer peer;
    ASSERT_TRUE(peer.Start("oom_peer"));
    ASSERT_EQ(set_oom_adj(15, peer.pid()), 0);
    // The kernel keeps the value as oom_score_adj: 15 is the top, 1000.
    EXPECT_EQ(camtest::ReadFile("/proc/" + std::to_string(peer.pid()) + "/oom_score_adj"), "1000\n");
    EXPECT_EQ(camtest::ReadFile("/proc/" + std::to_string(peer.pid()) + "/oom_adj"), "15\n");
    // This pid is above the largest Linux hands out, so there is no proc file to open.
    EXPECT_EQ(set_oom_adj(3, 99999999), -1);
}

TEST(Daemon, DetachesIntoTmpWithNothingOpen) {
    // An old report would end the polling below before the daemon has written its own.
    camtest::RemoveFile("/tmp/daemon_report");
    const pid_t our_sid = getsid(0);
    int code = InChild([&] {
        // A mask other than zero, so that the reported mask=0 proves that init_daemon changed it.
        umask(077);
        // The calling process exits in here with 0, which is what InChild collects. The code below
        // runs in a descendant the test cannot wait for, so its findings travel through a file.
        init_daemon();
        // Now the grandchild: report what it is.
        char cwd[256] = "";
        if (!getcwd(cwd, sizeof cwd)) strcpy(cwd, "?");
        // The mask can only be read by setting it; umask returns the previous one.
        mode_t mask = umask(0);
        int open_std = 0;
        // fcntl gives -1 for a closed descriptor. The count must come before the open below, which
        // could take one of these three numbers.
        for (int fd = 0; fd < 3; ++fd) open_std += fcntl(fd, F_GETFD) != -1;
        // In a new session but not its leader, so opening a terminal cannot make it the
        // controlling one.
        bool new_session = getsid(0) != our_sid && getsid(0) != getpid();
        std::string report = std::string(cwd) + " mask=" + std::to_string(mask) + " std=" +
                             std::to_string(open_std) + " session=" + (new_session ? "new" : "old");
        int fd = open("/tmp/daemon_report.part", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(fd, report.data(), report.size()) < 0) _exit(3);
        close(fd);
        // The rename makes the report appear complete, so the polling parent never reads half of
        // it.
        rename("/tmp/daemon_report.part", "/tmp/daemon_report");
        return 0;
    });
    EXPECT_EQ(code, 0) << "the first parent exits with 0";
    for (int i = 0; i < 10000 && !FileExist("/tmp/daemon_report"); ++i) usleep(1000);
    EXPECT_EQ(camtest::ReadFile("/tmp/daemon_report"), "/tmp mask=0 std=0 session=new");
}

TEST(Autologin, TakesRootsIdentityAndEnvironment) {
    if (getuid() != 0) GTEST_SKIP() << "needs root inside the sandbox";
    struct passwd* pw = getpwnam("root");
    ASSERT_NE(pw, nullptr);
    // Copied because getpwnam's result may be overwritten by a later lookup, such as one inside
    // autologin.
    const std::string home = pw->pw_dir, shell = pw->pw_shell;
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    // Each step returns its own code from 10 to 18, which names the failed step in the parent,
    // where the final check is made.
    int code = InChild([&] {
        // The host's terminals stay untouched: ours are files on a private /dev.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("camtest-dev", "/dev", "tmpfs", 0, "mode=755") != 0)
            return 10;
        for (const char* t : {"/dev/console", "/dev/tty"}) {
            int fd = open(t, O_WRONLY | O_CREAT, 0600);
            // An owner other than root, so that the later stat proves autologin changed it. The
            // environment and directory are spoiled below for the same reason.
            if (fd < 0 || fchown(fd, 1234, 1234) != 0) return 11;
            close(fd);
        }
        unsetenv("USER");
        setenv("HOME", "/nowhere", 1);
        if (chdir("/tmp") != 0) return 12;
        if (autologin() != 0) return 13;
        struct stat a, b;
        if (stat("/dev/console", &a) != 0 || stat("/dev/tty", &b) != 0) return 14;
        if (a.st_uid != uid || a.st_gid != gid || b.st_uid != uid || b.st_gid != gid) return 15;
        // Real, effective and saved ids are all compared, because a saved id left behind could be
        // switched back to.
        uid_t r, e, s;
        gid_t gr, ge, gs;
        getresuid(&r, &e, &s);
        getresgid(&gr, &ge, &gs);
        if (r != uid || e != uid || s != uid || gr != gid || ge != gid || gs != gid) return 16;
        char cwd[256];
        if (!getcwd(cwd, sizeof cwd) || home != cwd) return 17;
        auto env = [](const char* k) { const char* v = getenv(k); return std::string(v ? v : ""); };
        if (env("HOME") != home || env("SHELL") != shell || env("USER") != "root" || env("LOGNAME") != "root")
            return 18;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST(Autologin, FailsWithoutARootAccount) {
    if (getuid() != 0) GTEST_SKIP() << "needs root inside the sandbox";
    int code = InChild([] {
        // Only the account file answers (no service that makes up "root").
        camtest::WriteFile("/tmp/passwd", "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n");
        camtest::WriteFile("/tmp/nsswitch.conf", "passwd: files\ngroup: files\n");
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("/tmp/passwd", "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
            mount("/tmp/nsswitch.conf", "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0)
            return 10;
        // Turned into 0 or 1 because a -1 passed to _exit would arrive as 255.
        return autologin() == -1 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}
