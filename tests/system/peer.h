// Child processes with chosen names for the process queries.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace systest {

struct PeerOptions {
    bool ignore_term = false;  // survives a plain killall
    int threads = 0;           // extra threads that only wait
    int burn_ms = 0;           // CPU time to use before waiting
    bool exit_at_once = false; // becomes a zombie (not reaped)
    int groups = 0;            // supplementary groups (needs root), lengthening its status file
};

// A forked child named `name` (its kernel name) that waits until killed.
// Stop() kills and reaps it.
class Peer {
public:
    Peer() = default;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer() { Stop(); }

    // Starts the child; false when fork fails.  cpu_ns() is the CPU time the
    // child had used when it reported ready.
    bool Start(const char* name, PeerOptions opt = PeerOptions()) {
        int p[2];
        if (pipe(p) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            close(p[0]);
            if (opt.ignore_term) signal(SIGTERM, SIG_IGN);
            if (opt.groups > 0) {
                std::vector<gid_t> g(static_cast<size_t>(opt.groups));
                for (size_t i = 0; i < g.size(); ++i) g[i] = static_cast<gid_t>(100000 + i);
                if (setgroups(g.size(), g.data()) != 0) _exit(3);
            }
            prctl(PR_SET_NAME, name, 0, 0, 0);
            for (int i = 0; i < opt.threads; ++i) {
                pthread_t t;
                pthread_create(&t, nullptr, [](void*) -> void* { for (;;) pause(); }, nullptr);
            }
            if (opt.burn_ms > 0) {
                volatile uint64_t sink = 0;
                while (CpuNs() < static_cast<uint64_t>(opt.burn_ms) * 1000000u) sink = sink + 1;
            }
            uint64_t used = CpuNs();
            if (write(p[1], &used, sizeof used) != sizeof used) _exit(2);
            if (opt.exit_at_once) _exit(0);
            for (;;) pause();
        }
        close(p[1]);
        bool ok = read(p[0], &cpu_ns_, sizeof cpu_ns_) == sizeof cpu_ns_;
        close(p[0]);
        if (ok && opt.exit_at_once) {
            // Wait until it has exited, leaving it unreaped.
            siginfo_t info;
            waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
        }
        return ok;
    }

    pid_t pid() const { return pid_; }
    uint64_t cpu_ns() const { return cpu_ns_; }

    // Reaps the child after something else ended it; its wait status.
    int Reap() {
        int status = -1;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    static uint64_t CpuNs() {
        timespec ts;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    }

    pid_t pid_ = -1;
    uint64_t cpu_ns_ = 0;
};

// posix_spawnp of argv; the pid or -1.
inline pid_t SpawnProgram(std::vector<std::string> argv) {
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(&s[0]);
    a.push_back(nullptr);
    pid_t pid;
    return posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), environ) == 0 ? pid : -1;
}

}  // namespace systest
