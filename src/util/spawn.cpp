// Starting programs without a shell.  The child runs nothing but async-signal-safe calls
// before exec: it shares the parent's memory (vfork, or the clone that
// posix_spawn uses), so it must not take locks or allocate.
#include "util/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#define CAMCORE_SPAWN_CLOSEFROM 1
#endif

#if defined(__linux__) && !defined(SYS_close_range)
#define SYS_close_range 436  // the same number on every architecture
#endif

namespace {

constexpr size_t kMaxOutput = 64 * 1024;
constexpr int kExecFailedStatus = 127 << 8;  // exited with 127

// Pipe ends above the standard descriptors, so a caller that has closed
// 0 to 2 (a daemon) does not hand the read end to the child as stdin.
int AboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

bool MakeOutputPipe(int p[2]) {
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    p[0] = AboveStandard(p[0]);
    p[1] = AboveStandard(p[1]);
    if (p[0] < 0 || p[1] < 0) {
        if (p[0] >= 0) close(p[0]);
        if (p[1] >= 0) close(p[1]);
        return false;
    }
    return true;
}

void DrainOutput(int fd, std::string* out) {
    char buf[4096];
    for (;;) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        size_t room = kMaxOutput - std::min(kMaxOutput, out->size());
        out->append(buf, std::min(room, static_cast<size_t>(r)));
    }
}

int WaitChild(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, 0);
        if (r == pid) return status;
        if (r < 0 && errno == EINTR) {
            usleep(1000);
            continue;
        }
        return -1;
    }
}

// The program file for execve: `file` itself when it holds a '/', else the
// first executable regular file of that name on PATH; "" when none.
std::string ResolveOnPath(const char* file) {
    if (strchr(file, '/') != nullptr) return file;
    const char* path = getenv("PATH");
    if (path == nullptr || *path == '\0') path = "/bin:/usr/bin";
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + file;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::string();
}

}  // namespace

namespace camcore {

bool SpawnHasPosixCloseFrom() {
#ifdef CAMCORE_SPAWN_CLOSEFROM
    return true;
#else
    return false;
#endif
}

int SpawnWaitPosix(const char* file, const char* const argv[], std::string* out, int* exec_errno) {
#ifdef CAMCORE_SPAWN_CLOSEFROM
    if (exec_errno) *exec_errno = 0;
    if (file == nullptr || argv == nullptr || argv[0] == nullptr) return -1;
    int p[2] = {-1, -1};
    if (out) {
        out->clear();
        if (!MakeOutputPipe(p)) return -1;
    }
    posix_spawn_file_actions_t fa;
    if (posix_spawn_file_actions_init(&fa) != 0) {
        if (out) close(p[0]), close(p[1]);
        return -1;
    }
    if (out) posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    pid_t pid = -1;
    char* const* av = const_cast<char* const*>(argv);
    int rc = strchr(file, '/') ? posix_spawn(&pid, file, &fa, nullptr, av, environ)
                               : posix_spawnp(&pid, file, &fa, nullptr, av, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (out) close(p[1]);
    if (rc != 0) {
        if (out) close(p[0]);
        if (rc == EAGAIN || rc == ENOMEM) {  // no child could be made
            errno = rc;
            return -1;
        }
        // The C library has already reaped the child, which exited with 127.
        if (exec_errno) *exec_errno = rc;
        return kExecFailedStatus;
    }
    if (out) {
        DrainOutput(p[0], out);
        close(p[0]);
    }
    return WaitChild(pid);
#else
    return SpawnWaitVfork(file, argv, out, exec_errno);
#endif
}

int SpawnWaitVfork(const char* file, const char* const argv[], std::string* out, int* exec_errno) {
    if (exec_errno) *exec_errno = 0;
    if (file == nullptr || argv == nullptr || argv[0] == nullptr) return -1;
    // Everything the child needs is made here, before the vfork.
    const std::string program = ResolveOnPath(file);
    const char* const program_path = program.empty() ? nullptr : program.c_str();
    char* const* const av = const_cast<char* const*>(argv);
    struct rlimit rl;
    const int max_fd = (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
                        rl.rlim_cur < 1u << 20)
                           ? static_cast<int>(rl.rlim_cur)
                           : 1 << 20;
    int p[2] = {-1, -1};
    if (out) {
        out->clear();
        if (!MakeOutputPipe(p)) return -1;
    }
    const int out_fd = p[1];

    // No handler of ours may run in the child while it borrows our memory.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    volatile int child_errno = 0;
    pid_t pid = vfork();
    if (pid == 0) {
        for (int s = 1; s < NSIG; ++s) {
            struct sigaction sa;
            if (sigaction(s, nullptr, &sa) == 0 && sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN) {
                sa.sa_handler = SIG_DFL;
                sa.sa_flags = 0;
                sigemptyset(&sa.sa_mask);
                sigaction(s, &sa, nullptr);
            }
        }
        if (out_fd >= 0 && dup2(out_fd, 1) < 0) {
            child_errno = errno;
            _exit(127);
        }
#ifdef SYS_close_range
        if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
            for (int fd = 3; fd < max_fd; ++fd) close(fd);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        if (program_path != nullptr) execve(program_path, av, environ);
        child_errno = program_path != nullptr ? errno : ENOENT;
        _exit(127);
    }
    const int fork_errno = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (out) close(p[1]);
    if (pid < 0) {
        if (out) close(p[0]);
        errno = fork_errno;
        return -1;
    }
    if (out) {
        DrainOutput(p[0], out);
        close(p[0]);
    }
    int status = WaitChild(pid);
    if (exec_errno) *exec_errno = child_errno;
    return status;
}

int SpawnWait(const char* file, const char* const argv[], std::string* out, int* exec_errno) {
    return SpawnHasPosixCloseFrom() ? SpawnWaitPosix(file, argv, out, exec_errno)
                                    : SpawnWaitVfork(file, argv, out, exec_errno);
}

}  // namespace camcore
