/*
 * Ends the test program at start-up when it is outside the sandbox, and gives tests helpers for
 * files, for the log of recorded commands and for starting tools. The guard is a namespace-scope
 * object, so its check runs during static initialisation, before main.
 */
#include "sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace camtest {

namespace {
const char* LogPath() {
    const char* p = getenv("CAMCORE_STANDIN_LOG");
    return p ? p : "/run/camcore/commands.log";
}

// Tests use the camera's real paths and keys: refuse to run them on the host.
struct Guard {
    Guard() {
        if (InSandbox()) return;
        const char* filter = getenv("CAMCORE_ALLOW_HOST");
        if (filter && strcmp(filter, "1") == 0) return;
        // Listing tests touches nothing; everything else needs the sandbox.
        std::ifstream cmd("/proc/self/cmdline");
        // The arguments are separated by null bytes, which std::string keeps, so the search below
        // covers the whole command line.
        std::string all((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
        if (all.find("--gtest_list_tests") != std::string::npos) return;
        fprintf(stderr, "camcore tests run only inside tools/sandbox/camcore-sandbox\n");
        _exit(3);
    }
} guard;
}  // namespace

// Only the variable's presence counts; an empty value is enough.
bool InSandbox() { return getenv("CAMCORE_SANDBOX") != nullptr; }

// Each log line is one command with its arguments separated by byte 0x1f, so arguments may contain
// spaces. An empty argument is kept as an empty string.
std::vector<std::vector<std::string>> RecordedCommands() {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(LogPath());
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> argv;
        size_t start = 0;
        for (;;) {
            size_t sep = line.find('\x1f', start);
            argv.push_back(line.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
            if (sep == std::string::npos) break;
            start = sep + 1;
        }
        out.push_back(argv);
    }
    return out;
}

std::vector<std::string> RecordedCommandLines() {
    std::vector<std::string> out;
    for (const auto& argv : RecordedCommands()) {
        std::string s;
        for (const auto& a : argv) s += (s.empty() ? "" : " ") + a;
        out.push_back(s);
    }
    return out;
}

void ClearRecordedCommands() { std::ofstream(LogPath(), std::ios::trunc); }

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

std::string ToolPath(const std::string& name) { return std::string(CAMCORE_TOOLS_DIR) + "/" + name + "/" + name; }

std::vector<std::string> ToolCommand(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv;
    // Splits the emulator command at blanks; an empty setting adds nothing and the tool runs
    // directly.
    std::istringstream emu(CAMCORE_EMULATOR);
    for (std::string w; emu >> w;) argv.push_back(w);
    argv.push_back(path);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

int SpawnTool(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv = ToolCommand(path, args);
    std::vector<char*> cargv;
    // These pointers refer to the strings in argv, which must stay unchanged until the spawn
    // returns.
    for (auto& a : argv) cargv.push_back(&a[0]);
    cargv.push_back(nullptr);
    pid_t pid;
    // Does not wait for the tool: the caller gets its process id, or -1 if the spawn failed, and
    // has to reap it.
    if (posix_spawnp(&pid, cargv[0], nullptr, nullptr, cargv.data(), environ) != 0) return -1;
    return pid;
}

}  // namespace camtest
