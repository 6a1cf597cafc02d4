// Helpers for the peer channel tests: a reference peer (tools/peer_server)
// in a role, its log of every record it took, and little-endian field
// readers for decoding those records from the layout tables.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/peers.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace peertest {

using Bytes = std::vector<uint8_t>;

inline int32_t Le32(const Bytes& b, size_t off) {
    if (off + 4 > b.size()) return INT32_MIN;
    return static_cast<int32_t>(uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
                                uint32_t(b[off + 3]) << 24);
}
inline Bytes Slice(const Bytes& b, size_t off, size_t n) {
    if (off >= b.size()) return Bytes();
    return Bytes(b.begin() + off, b.begin() + std::min(b.size(), off + n));
}
inline Bytes Put32(Bytes b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
}
inline Bytes Text(const std::string& s, size_t field) {
    Bytes b(field, 0);
    memcpy(b.data(), s.data(), std::min(s.size(), field));
    return b;
}
inline Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}
inline bool AllZero(const Bytes& b) {
    for (uint8_t c : b)
        if (c) return false;
    return true;
}

inline Bytes FromHex(const std::string& h) {
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

// One logged record: the command, the raw bytes and the area payload.
struct Logged {
    int cmd = 0;
    Bytes raw;
    Bytes area;
};

inline std::string Field(const std::string& line, const std::string& key) {
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    size_t end = line.find(' ', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

inline int QueueCount(int qid) {
    struct msqid_ds ds;
    if (msgctl(qid, IPC_STAT, &ds) != 0) return -1;
    return static_cast<int>(ds.msg_qnum);
}

// A reference peer running for the test's lifetime.
class Peer {
public:
    Peer(const std::string& role, std::vector<std::string> args = {}) : log_("/tmp/peer_" + role + std::to_string(counter_++) + ".log") {
        camtest::RemoveFile(log_);
        args.insert(args.begin(), {role, "-l", log_});
        pid_ = camtest::SpawnTool(camtest::ToolPath("peer_server"), args);
        EXPECT_GT(pid_, 0);
        ready_ = WaitLines(1);
        EXPECT_TRUE(ready_) << "peer " << role << " did not start";
    }
    ~Peer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::string all = camtest::ReadFile(log_), line;
        for (char c : all) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line.push_back(c);
            }
        }
        return out;
    }
    // Waits (bounded, for a broken run) until the log has n lines.
    bool WaitLines(size_t n) const {
        for (int i = 0; i < 6000; ++i) {
            if (Lines().size() >= n) return true;
            usleep(10000);
        }
        return false;
    }
    // The records taken so far (the ready line left out).
    std::vector<Logged> Records() const {
        std::vector<Logged> out;
        for (const std::string& l : Lines()) {
            std::string raw = Field(l, "raw");
            if (raw.empty()) continue;
            Logged r;
            r.cmd = std::stoi(Field(l, "cmd"));
            r.raw = FromHex(raw);
            r.area = FromHex(Field(l, "area"));
            out.push_back(r);
        }
        return out;
    }
    // Waits for the n-th record (1-based) and returns it.
    Logged Nth(size_t n) const {
        EXPECT_TRUE(WaitLines(n + 1));
        std::vector<Logged> r = Records();
        return r.size() >= n ? r[n - 1] : Logged();
    }

private:
    static inline int counter_ = 0;
    std::string log_;
    int pid_ = -1;
    bool ready_ = false;
};

}  // namespace peertest
