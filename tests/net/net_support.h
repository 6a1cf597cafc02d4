// Helpers for the network tests: commands of the test machine (ip, python)
// run inside this case's own network namespace.
#pragma once

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/sandbox.h"
#include "util/spawn.h"

namespace nettest {

// Output of the program (argv, no shell); "" when it fails.
inline std::string Run(const std::vector<std::string>& argv, int* status = nullptr) {
    std::vector<const char*> av;
    for (const auto& a : argv) av.push_back(a.c_str());
    av.push_back(nullptr);
    std::string out;
    int st = camcore::SpawnWait(av[0], av.data(), &out, nullptr);
    if (status) *status = st;
    return out;
}

inline bool Ok(const std::vector<std::string>& argv) {
    int st = -1;
    Run(argv, &st);
    return st == 0;
}

inline std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// One value out of `ip -j ...` output, picked by a Python expression on
// the parsed list `j` (e.g. "j[0]['mtu']").
inline std::string IpJson(const std::vector<std::string>& ip_args, const std::string& expr) {
    std::vector<std::string> argv = {"ip", "-j"};
    argv.insert(argv.end(), ip_args.begin(), ip_args.end());
    std::string json = Run(argv);
    camtest::WriteFile("/tmp/ip.json", json);
    return Trim(Run({"/usr/bin/python3", "-c",
                     "import json\nj=json.load(open('/tmp/ip.json'))\ntry:\n print(" + expr +
                         ")\nexcept Exception as e:\n print('none')\n"}));
}

inline uint32_t Addr(const char* dotted) {
    struct in_addr a;
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// A veth pair va/vb, both in this namespace, va up.
inline bool MakeVeth(const char* a = "va", const char* b = "vb") {
    return Ok({"ip", "link", "add", a, "type", "veth", "peer", "name", b});
}

inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline void Install(const std::string& from, const std::string& to) {
    camtest::WriteFile(to, camtest::ReadFile(from));
    chmod(to.c_str(), 0755);
}

// Waits (a bounded number of 20 ms steps, 15 s in all) for the file.
inline bool WaitFile(const std::string& path, int steps = 750) {
    for (int i = 0; i < steps; ++i) {
        if (Exists(path)) return true;
        usleep(20000);
    }
    return false;
}

}  // namespace nettest
