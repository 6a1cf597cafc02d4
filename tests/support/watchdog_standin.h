// The watchdog stand-in: runs the watchdog probe with the shim preloaded
// and reads back the calls that reached "/dev/watchdog", in order.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sandbox.h"

namespace camtest {

struct WatchdogRun {
    int status = -1;                  // wait status of the probe
    std::string out;                  // its standard output
    std::vector<std::string> calls;   // what the stand-in device saw
};

inline const char* WatchdogLogPath() { return "/tmp/watchdog-standin.log"; }

// Runs the probe with the calls `ops`; env holds extra "NAME=value" entries
// for the stand-in (CAMCORE_WATCHDOG_FAIL, CAMCORE_WATCHDOG_MAX).
inline WatchdogRun RunWatchdogProbe(const std::vector<std::string>& ops, const std::vector<std::string>& env = {}) {
    WatchdogRun run;
    unlink(WatchdogLogPath());
    std::vector<std::string> argv = ToolCommand(CAMCORE_WATCHDOG_PROBE, ops);
    std::vector<std::string> envv;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        if (s.rfind("LD_PRELOAD=", 0) == 0 || s.rfind("ASAN_OPTIONS=", 0) == 0) continue;
        envv.push_back(s);
    }
    const std::string preload = std::string("LD_PRELOAD=") + CAMCORE_WATCHDOG_SHIM;
    if (std::string(CAMCORE_EMULATOR).empty()) {
        envv.push_back(preload);
    } else {
        // The emulator itself must not load the guest's shim.
        argv.insert(argv.begin() + 1, {"-E", preload});
    }
    const char* asan = getenv("ASAN_OPTIONS");
    // The shim comes before the sanitizer runtime in the preload list.
    envv.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                   "verify_asan_link_order=0");
    envv.push_back(std::string("CAMCORE_WATCHDOG_LOG=") + WatchdogLogPath());
    envv.insert(envv.end(), env.begin(), env.end());
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(&a[0]);
    cargv.push_back(nullptr);
    for (auto& e : envv) cenv.push_back(&e[0]);
    cenv.push_back(nullptr);
    int p[2];
    if (pipe(p) != 0) return run;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    posix_spawn_file_actions_addclose(&fa, p[0]);
    pid_t pid;
    int rc = posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    close(p[1]);
    if (rc != 0) {
        close(p[0]);
        return run;
    }
    char buf[4096];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
    close(p[0]);
    waitpid(pid, &run.status, 0);
    std::ifstream in(WatchdogLogPath());
    for (std::string line; std::getline(in, line);) run.calls.push_back(line);
    return run;
}

// Covers a real watchdog of the host, if it has one, with /dev/null inside
// this test's private mount namespace: a process that opens it by mistake
// gets a device that ignores every request.
inline void ShieldHostWatchdog() {
    for (const char* dev : {"/dev/watchdog", "/dev/watchdog0"}) {
        struct stat st {};
        if (InSandbox() && stat(dev, &st) == 0) mount("/dev/null", dev, nullptr, MS_BIND, nullptr);
    }
}

}  // namespace camtest
