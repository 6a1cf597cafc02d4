// Memory and CPU figures, listening sockets, the port file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "camcore/system.h"
#include "peer.h"
#include "support/sandbox.h"

namespace {

// /proc/meminfo as "Key:" -> kB, read with a plain stream.
std::map<std::string, long long> Meminfo() {
    std::map<std::string, long long> m;
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long v;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        if (ls >> key >> v) m[key] = v;
    }
    return m;
}

// Lays a file of our own over a /proc file for the rest of the case.
class ProcFileOverlay {
public:
    ProcFileOverlay(const char* target, const std::string& content) : target_(target) {
        camtest::WriteFile(source_, content);
        ok_ = mount(source_.c_str(), target, nullptr, MS_BIND, nullptr) == 0;
    }
    ~ProcFileOverlay() {
        if (ok_) umount2(target_, MNT_DETACH);
    }
    bool ok() const { return ok_; }

private:
    const char* target_;
    std::string source_ = "/tmp/proc_overlay";
    bool ok_ = false;
};

int Listener(const char* addr, uint16_t* port, int backlog = 16) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, addr, &a.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, backlog) != 0) return -1;
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return s;
}

int Connect(uint16_t port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? s : -1;
}

}  // namespace

TEST(Memory, FiguresMatchMeminfoAndSysinfo) {
    auto m = Meminfo();
    struct sysinfo si;
    ASSERT_EQ(sysinfo(&si), 0);
    const long long total_kb = static_cast<long long>(si.totalram) * si.mem_unit / 1024;
    EXPECT_EQ(get_system_totalmem(), m["MemTotal:"]);
    // A 32-bit program under an emulator on a big host gets the total cut to
    // 32 bits (a real kernel raises mem_unit instead); compare only when the
    // figure could be represented.
    if (sizeof si.totalram >= 8 || si.mem_unit > 1 || m["MemTotal:"] < (1LL << 32) / 1024) {
        EXPECT_EQ(get_system_totalmem(), total_kb);
    }
    EXPECT_EQ(get_total_mem(), m["MemTotal:"]);
    // These move while we read; the same order of magnitude is the check.
    EXPECT_NEAR(get_system_freemem(), m["MemFree:"], m["MemTotal:"] * 0.05);
    EXPECT_NEAR(get_system_avaiablemem(), m["MemAvailable:"], m["MemTotal:"] * 0.05);
    EXPECT_GT(get_system_avaiablemem(), 0);
}

TEST(Memory, ReadsKeysAnywhereAndMissingKeysAsZero) {
    struct {
        const char* what;
        std::string content;
        int total, free, avail, first_line;
    } cases[] = {
        {"usual", "MemTotal:        1000 kB\nMemFree:          200 kB\nMemAvailable:     300 kB\n", 1000, 200, 300, 1000},
        {"no MemAvailable", "MemTotal: 64 kB\nMemFree: 8 kB\nBuffers: 1 kB\n", 64, 8, 0, 64},
        // A key behind a 1023-byte boundary and a look-alike key first.
        {"late keys", "MemTotal: 5 kB\n" + std::string(1000, 'x') + "\nXMemFree: 1 kB\nMemFree: 77 kB\n" +
                          "MemAvailable: 88 kB\n",
         5, 77, 88, 5},
        {"empty", "", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ProcFileOverlay overlay("/proc/meminfo", c.content);
        if (!overlay.ok()) GTEST_SKIP() << "cannot lay a file over /proc/meminfo here";
        EXPECT_EQ(get_system_totalmem(), c.total) << c.what;
        EXPECT_EQ(get_system_freemem(), c.free) << c.what;
        EXPECT_EQ(get_system_avaiablemem(), c.avail) << c.what;
        EXPECT_EQ(get_total_mem(), c.first_line) << c.what;
    }
}

TEST(Memory, ResidentSizeOfAWaitingProcess) {
    systest::Peer peer;
    ASSERT_TRUE(peer.Start("rss_peer"));
    // The kernel's own count, read around each call: a process under an
    // emulator may map or drop a few pages between two reads.
    auto resident_kb = [&] {
        std::ifstream statm("/proc/" + std::to_string(peer.pid()) + "/statm");
        long long size = 0, resident = 0;
        statm >> size >> resident;
        return resident * sysconf(_SC_PAGESIZE) / 1024;
    };
    auto expect_near = [&](long long got, long long before, long long after) {
        const long long lo = std::min(before, after) - 256, hi = std::max(before, after) + 256;
        EXPECT_GE(got, lo);
        EXPECT_LE(got, hi);
    };
    long long before = resident_kb();
    long long got = get_phy_mem(peer.pid());
    expect_near(got, before, resident_kb());
    before = resident_kb();
    got = get_rmem(peer.pid());
    expect_near(got, before, resident_kb());
    const long long kb = resident_kb();
    EXPECT_NEAR(get_pid_mem(peer.pid()), static_cast<float>(kb) / static_cast<float>(get_total_mem()),
                512.0f / static_cast<float>(get_total_mem()));
    EXPECT_EQ(get_phy_mem(99999999), 0);
}

TEST(Cpu, TotalTicksAndItems) {
    unsigned a = get_cpu_total_occupy();
    EXPECT_GT(a, 0u);
    usleep(20000);
    EXPECT_GE(get_cpu_total_occupy(), a);
    EXPECT_EQ(get_cpu_process_occupy(99999999), 0u);

    const char* line = "a b  c d";
    struct {
        int ie;
        const char* rest;
    } items[] = {{1, "a b  c d"}, {2, "b  c d"}, {3, " c d"}, {4, "c d"}, {5, "d"}, {6, nullptr}, {0, nullptr}};
    for (const auto& it : items) {
        const char* got = get_items(line, it.ie);
        if (it.rest == nullptr)
            EXPECT_EQ(got, nullptr) << it.ie;
        else
            EXPECT_STREQ(got, it.rest) << it.ie;
    }
}

TEST(TcpRecvq, BacklogOfTheAnyAddressListener) {
    EXPECT_EQ(get_tcp_recvq(0), 0);
    uint16_t port = 0;
    int ls = Listener("0.0.0.0", &port);
    ASSERT_GE(ls, 0);
    EXPECT_EQ(get_tcp_recvq(port), 0);
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) clients.push_back(Connect(port));
    for (int c : clients) ASSERT_GE(c, 0);
    // Handshakes finish in the kernel's own time; wait within a generous bound.
    for (int i = 0; i < 5000 && get_tcp_recvq(port) != 3; ++i) usleep(1000);
    EXPECT_EQ(get_tcp_recvq(port), 3);
    for (int c : clients) close(c);
    close(ls);
    EXPECT_EQ(get_tcp_recvq(port), -1);

    // Only a listener on 0.0.0.0 counts.
    uint16_t lo_port = 0;
    int lo = Listener("127.0.0.1", &lo_port);
    ASSERT_GE(lo, 0);
    EXPECT_EQ(get_tcp_recvq(lo_port), -1);
    close(lo);
    EXPECT_EQ(get_tcp_recvq(70000), -1);
}

TEST(ListenPort, FirstTwoBytesInNativeOrder) {
    uint16_t port = 43981;  // 0xABCD
    camtest::WriteFile("/tmp/port", std::string(reinterpret_cast<char*>(&port), 2) + "junk");
    EXPECT_EQ(get_listen_port("/tmp/port"), 43981);
    camtest::WriteFile("/tmp/port", "x");
    EXPECT_EQ(get_listen_port("/tmp/port"), 0);
    EXPECT_EQ(get_listen_port("/tmp/none"), 0);
    EXPECT_EQ(get_listen_port(nullptr), 0);
}
