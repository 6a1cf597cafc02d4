// Name lookup against a DNS stub in the namespace, and echo checks against
// the kernel's own replies: on loopback and across a veth pair whose far
// end lives in a namespace of its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "camcore/net.h"
#include "net_support.h"
#include "support/fake_time.h"
#include "support/sandbox.h"

using nettest::Addr;
using nettest::Ok;

namespace {

// Answers A queries on 127.0.0.1:53: "cam.test" with 10.1.2.3, "nx.test"
// with NXDOMAIN, "slow.test" never; counts the queries by name.
class DnsStub {
public:
    DnsStub() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (ok_) thread_ = std::thread([this] { Serve(); });
    }
    ~DnsStub() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return ok_; }
    int Count(const std::string& name) {
        std::lock_guard<std::mutex> g(m_);
        return counts_[name];
    }

private:
    void Serve() {
        while (!stop_) {
            struct pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t q[512];
            struct sockaddr_in from;
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(fd_, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (n < 17) continue;
            std::string name;
            size_t i = 12;
            while (i < static_cast<size_t>(n) && q[i] != 0) {
                size_t len = q[i];
                if (!name.empty()) name += '.';
                name.append(reinterpret_cast<char*>(q + i + 1), std::min(len, static_cast<size_t>(n) - i - 1));
                i += len + 1;
            }
            if (i + 5 > static_cast<size_t>(n)) continue;
            const uint16_t qtype = static_cast<uint16_t>(q[i + 1] << 8 | q[i + 2]);
            const size_t qend = i + 5;
            {
                std::lock_guard<std::mutex> g(m_);
                if (qtype == 1) ++counts_[name];
            }
            if (name == "slow.test") continue;
            uint8_t r[600];
            memcpy(r, q, qend);
            r[2] = 0x81;
            r[3] = 0x80;                       // response, recursion available
            r[6] = r[7] = r[8] = r[9] = r[10] = r[11] = 0;
            size_t len = qend;
            if (name == "cam.test" && qtype == 1) {
                r[7] = 1;
                const uint8_t ans[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 10, 1, 2, 3};
                memcpy(r + len, ans, sizeof ans);
                len += sizeof ans;
            } else if (name != "cam.test") {
                r[3] = 0x83;                   // NXDOMAIN
            }
            sendto(fd_, r, len, 0, reinterpret_cast<sockaddr*>(&from), fl);
        }
    }

    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::map<std::string, int> counts_;
};

void UseStub() {
    camtest::WriteFile("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n");
}

void IgnoreEcho(bool on) {
    camtest::WriteFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", on ? "1\n" : "0\n");
}

// A veth pair whose end vb is in a namespace of its own (a child process),
// 10.5.0.1 here and 10.5.0.2 there.
class FarEnd {
public:
    FarEnd() {
        pid_ = fork();
        if (pid_ == 0) {
            if (unshare(CLONE_NEWNET) != 0) _exit(1);
            pause();
            _exit(0);
        }
        // The child has its own namespace once it has unshared: wait for it.
        const std::string mine = Readlink("/proc/self/ns/net");
        for (int i = 0; i < 500 && Readlink("/proc/" + std::to_string(pid_) + "/ns/net") == mine; ++i)
            usleep(10000);
        const std::string p = std::to_string(pid_);
        ok_ = nettest::MakeVeth() && Ok({"ip", "link", "set", "vb", "netns", p}) &&
              Ok({"ip", "addr", "add", "10.5.0.1/24", "dev", "va"}) && Ok({"ip", "link", "set", "va", "up"}) &&
              Ok({"nsenter", "-t", p, "-n", "ip", "addr", "add", "10.5.0.2/24", "dev", "vb"}) &&
              Ok({"nsenter", "-t", p, "-n", "ip", "link", "set", "vb", "up"});
    }
    ~FarEnd() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return ok_; }

private:
    static std::string Readlink(const std::string& p) {
        char buf[128] = "";
        ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    }
    pid_t pid_ = -1;
    bool ok_ = false;
};

}  // namespace

TEST(NetPure, ChecksumRfc1071) {
    // The classic example of RFC 1071: 00 01 f2 03 f4 f5 f6 f7 sums to ddf2.
    const uint8_t even[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    uint16_t c = cal_chksum(even, sizeof even);
    uint8_t be[2];
    memcpy(be, &c, 2);
    EXPECT_EQ(static_cast<uint8_t>(~be[0]), 0xdd);
    EXPECT_EQ(static_cast<uint8_t>(~be[1]), 0xf2);
    // An odd last byte counts as the first byte of a final word.
    const uint8_t odd[] = {0x00, 0x01, 0xf2};
    const uint8_t padded[] = {0x00, 0x01, 0xf2, 0x00};
    EXPECT_EQ(cal_chksum(odd, 3), cal_chksum(padded, 4));
    // Carries folded twice: ffff + ffff + 0001 is 1ffff, 10000, then 0001.
    const uint8_t carry[] = {0xff, 0xff, 0xff, 0xff, 0x01, 0x00};
    EXPECT_EQ(cal_chksum(carry, sizeof carry), 0xfffe);
    // A buffer holding its own checksum sums to zero.
    uint8_t pkt[64];
    for (int i = 0; i < 64; ++i) pkt[i] = static_cast<uint8_t>(i * 7 + 3);
    pkt[2] = pkt[3] = 0;
    uint16_t sum = cal_chksum(pkt, 64);
    memcpy(pkt + 2, &sum, 2);
    EXPECT_EQ(cal_chksum(pkt, 64), 0);
    EXPECT_EQ(cal_chksum(nullptr, 0), 0xffff);
}

TEST(NetPure, ReplyCheckReadsOnlyWhatArrived) {
    uint8_t d[64] = {};
    d[0] = 0x45;
    const uint16_t id = 0x1234;
    memcpy(d + 24, &id, 2);  // ICMP id after a 20-byte header
    d[20] = 0;               // echo reply
    EXPECT_EQ(handle_pkt(d, 28, nullptr, nullptr, id), 0);
    EXPECT_EQ(handle_pkt(d, 27, nullptr, nullptr, id), -1);   // 7 bytes of ICMP
    EXPECT_EQ(handle_pkt(d, 0, nullptr, nullptr, id), -1);
    EXPECT_EQ(handle_pkt(nullptr, 28, nullptr, nullptr, id), -1);
    EXPECT_EQ(handle_pkt(d, 28, nullptr, nullptr, 0x4321), -1);  // another process's ping
    d[20] = 8;
    EXPECT_EQ(handle_pkt(d, 28, nullptr, nullptr, id), -1);   // a request, not a reply
    d[20] = 0;
    d[0] = 0x4F;                                              // 60-byte header
    EXPECT_EQ(handle_pkt(d, 64, nullptr, nullptr, id), -1);
    d[0] = 0x44;                                              // header length below 20
    EXPECT_EQ(handle_pkt(d, 64, nullptr, nullptr, id), -1);
}

TEST(NetPing, LoopbackAndTheFarEnd) {
    EXPECT_EQ(icmp_ping("127.0.0.1", 2000), 1);
    FarEnd far;
    ASSERT_TRUE(far.ok());
    EXPECT_EQ(icmp_ping("10.5.0.2", 3000), 1);
    EXPECT_EQ(NetworkPing("10.5.0.2"), 1);
    EXPECT_EQ(icmp_ping("", 100), 0);
    EXPECT_EQ(icmp_ping(nullptr, 100), 0);
}

TEST(NetPing, NoReplyWaitsItsTime) {
    IgnoreEcho(true);
    EXPECT_EQ(icmp_ping("127.0.0.1", 300), 0);  // the real wait, once
    IgnoreEcho(false);
    EXPECT_EQ(icmp_ping("127.0.0.1", 2000), 1);  // the ping flag was given back
}

TEST(NetPing, NetworkPingGivesUpAfterThreeAttempts) {
    IgnoreEcho(true);
    camtest::FakeTime fake;
    EXPECT_EQ(NetworkPing("127.0.0.1"), 0);
    EXPECT_GE(fake.PausedUs(), 2900000u);
    EXPECT_LE(fake.PausedUs(), 3400000u);
    IgnoreEcho(false);
}

TEST(NetPing, NetworkStatusWithOneResolverAnswering) {
    FarEnd far;
    ASSERT_TRUE(far.ok());
    const char* saved[6];
    memcpy(saved, ping_ip_list, sizeof saved);
    // Only addresses of this namespace: one that is silent, one that answers.
    const char* local[6] = {"10.5.0.9", "not an address", "10.5.0.2", nullptr, nullptr, nullptr};
    memcpy(ping_ip_list, local, sizeof local);
    EXPECT_EQ(NetworkStatus(), 1);
    memcpy(ping_ip_list, saved, sizeof saved);
}

TEST(NetLookup, AnsweredAndUnanswered) {
    DnsStub stub;
    ASSERT_TRUE(stub.ok());
    UseStub();
    EXPECT_EQ(gethostbyname_ex("cam.test"), Addr("10.1.2.3"));
    EXPECT_EQ(WS_getIpFromName("cam.test"), Addr("10.1.2.3"));
    EXPECT_EQ(gethostbyname_timeout("cam.test", 5), Addr("10.1.2.3"));
    EXPECT_EQ(gethostbyname_ex("nx.test"), 0u);
    EXPECT_EQ(gethostbyname_ex(""), 0u);
    EXPECT_EQ(gethostbyname_ex(nullptr), 0u);
    EXPECT_EQ(gethostbyname_ex("127.0.0.1"), Addr("127.0.0.1"));
    // The real time limit, once: the stub never answers this name.
    struct sigaction before;
    sigaction(SIGALRM, nullptr, &before);
    EXPECT_EQ(gethostbyname_timeout("slow.test", 1), 0u);
    struct sigaction after;
    sigaction(SIGALRM, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);  // the alarm signal is left alone
    // A second lookup while the first resolver is still stuck.
    EXPECT_EQ(gethostbyname_timeout("cam.test", 5), Addr("10.1.2.3"));
}

TEST(NetLookup, PingOfAnUnresolvableNameLooksUpTwice) {
    DnsStub stub;
    ASSERT_TRUE(stub.ok());
    UseStub();
    EXPECT_EQ(icmp_ping("nx.test", 500), 0);
    EXPECT_EQ(stub.Count("nx.test"), 2);
    EXPECT_EQ(icmp_ping("cam.test", 300), 0);  // resolved, but 10.1.2.3 is nowhere
}

TEST(NetLookup, HostileNamesAreOnlyNames) {
    DnsStub stub;
    ASSERT_TRUE(stub.ok());
    UseStub();
    for (const char* bad : {"cam.test;touch /tmp/pwned", "$(touch /tmp/pwned)", "`touch /tmp/pwned`",
                            "cam.test\ntouch /tmp/pwned", "../../tmp/pwned"}) {
        EXPECT_EQ(gethostbyname_timeout(bad, 5), 0u) << bad;
        EXPECT_EQ(icmp_ping(bad, 100), 0) << bad;
        camtest::FakeTime fake;  // nothing can be sent: the three rounds pass at once
        EXPECT_EQ(NetworkPing(bad), 0) << bad;
    }
    EXPECT_FALSE(nettest::Exists("/tmp/pwned"));
}
