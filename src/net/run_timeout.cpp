// Commands under a time limit.  The child leads its own process group so
// that a time-out ends the whole tree (a shell's children too), and it is
// always reaped before the call returns.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/net.h"
#include "diag/clock.h"
#include "diag/log.h"
#include "net/net_internal.h"

// Starts a command with posix_spawn in a process group of its own, then polls for its end, so that
// one loop serves both the normal finish and the deadline. StartGroup returns a pid or a negative
// code, which RunWithTimeout turns into its own result. That result is a raw wait status, to be
// read with WIFEXITED and its relatives, or -1 when starting or waiting fails.
extern char** environ;

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#define NET_SPAWN_CLOSEFROM 1
#endif

namespace {

uint64_t NowMs() {
    uint64_t t = 0;
    camcore::MonotonicMs(&t);
    return t;
}

// posix_spawn does no PATH search, so argv[0] must be a path. The pointers borrow from argv's
// strings, which outlive the call. Returns -1 for lack of resources, -2 for other start failures.
pid_t StartGroup(const std::vector<std::string>& argv) {
    std::vector<char*> av;
    for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t fa;
    if (posix_spawnattr_init(&attr) != 0) return -1;
    if (posix_spawn_file_actions_init(&fa) != 0) {
        posix_spawnattr_destroy(&attr);
        return -1;
    }
    sigset_t none, dfl;
    // Blocked and ignored signals survive an exec, so the child gets an empty mask and the default
    // action for these two.
    sigemptyset(&none);
    sigemptyset(&dfl);
    sigaddset(&dfl, SIGPIPE);
    sigaddset(&dfl, SIGALRM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &dfl);
    // Group 0 means the child's own pid, which is what lets kill(-pid) reach its descendants in
    // the group.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
#ifdef NET_SPAWN_CLOSEFROM
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
#endif
    pid_t pid = -1;
    int rc = posix_spawn(&pid, av[0], &fa, &attr, av.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // Exec failures are reaped by the C library; report them as 127.
        if (rc == EAGAIN || rc == ENOMEM) return -1;
        return -2;
    }
    return pid;
}

}  // namespace

namespace camcore {

int RunWithTimeout(const char* func, const std::vector<std::string>& argv, uint32_t timeout_ms,
                   const std::string& display) {
    const uint64_t start = NowMs();
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "%u begin: %s\n", static_cast<unsigned>(start), display.c_str());
    pid_t pid = StartGroup(argv);
    // The wait status of a process that exited with 127, the code a shell gives for a command not
    // found.
    if (pid == -2) return 127 << 8;
    if (pid < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "fork failed: %s\n", strerror(errno));
        return -1;
    }
    // Short commands end within a few hundred microseconds: the pauses
    // start short and grow to the 1 ms step.
    unsigned pause_us = 50;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            const uint64_t now = NowMs();
            CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "%u: %d normal finished. spend %d ms. cmd: %s\n",
                       static_cast<unsigned>(now), static_cast<int>(pid), static_cast<int>(now - start),
                       display.c_str());
            return status;
        }
        if (r < 0 && errno != EINTR) return -1;
        const uint64_t now = NowMs();
        // A limit of 0 waits without end.
        if (timeout_ms != 0 && now - start > timeout_ms) {
            CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "%u: kill %d: %s\n", static_cast<unsigned>(now),
                       static_cast<int>(pid), display.c_str());
            // The child is not yet reaped, so its pid cannot have passed to another process.
            if (kill(-pid, SIGKILL) != 0) {
                CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "kill %d failed. exec kill -9\n", static_cast<int>(pid));
                kill(pid, SIGKILL);
            }
            // A killed command gives a status with WIFSIGNALED true; one that ended just before
            // the kill still gives its own exit code.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return status;
        }
        PollSleep(pause_us);
        // The pauses run 50, 100, 200, 400, 800 and then 1000 microseconds.
        pause_us = pause_us >= 500 ? 1000 : pause_us * 2;
    }
}

}  // namespace camcore

extern "C" {

int sh_with_timeout(const char* cmd, uint32_t timeout_ms) {
    if (cmd == nullptr) return 1;
    return camcore::RunWithTimeout(__FUNCTION__, {"/bin/sh", "-c", cmd}, timeout_ms, cmd);
}

}  // extern "C"
