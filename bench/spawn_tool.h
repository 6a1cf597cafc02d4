// Starts a reference peer of this build for a benchmark.  A cross build runs
// it under the emulator (CAMCORE_BENCH_EMULATOR): the host cannot exec an
// armhf program by itself.
#pragma once

#include <spawn.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace camcore_bench {

// The pid of <build>/tools/<name>/<name>, or -1 when it cannot start.
inline pid_t SpawnTool(const std::string& name) {
    std::vector<std::string> words;
    std::istringstream emu(CAMCORE_BENCH_EMULATOR);
    for (std::string w; emu >> w;) words.push_back(w);
    words.push_back(std::string(CAMCORE_TOOLS_DIR) + "/" + name + "/" + name);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

}  // namespace camcore_bench
