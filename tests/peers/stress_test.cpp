// Several processes send media payload commands and record events at once:
// the reference peers must get every payload whole and unmixed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "peer_support.h"

using namespace peertest;

namespace {

// Forks four processes that each send 40 numbered payloads to one peer, then checks the peer's log
// in the parent. Payload bytes follow from sender and sequence number, so the parent can rebuild
// what each record should hold and detect mixing or truncation. The peer starts before the fork,
// and each child opens its own channel under its own index.
constexpr int kSenders = 4;
constexpr int kEach = 40;
// Distinct process indices: answers are taken by index.
constexpr int kIndices[kSenders] = {PROC_WEB, PROC_HIK, PROC_JUAN, PROC_P2P};

// Needs n of at least 2 for the two identifying bytes. The rest depend on sender, sequence and
// position: sender 1, sequence 2, position 2 gives 31 + 14 + 2 = 47.
Bytes Payload(size_t n, int sender, int seq) {
    Bytes b(n);
    b[0] = static_cast<uint8_t>(sender);
    b[1] = static_cast<uint8_t>(seq);
    for (size_t i = 2; i < n; ++i) b[i] = static_cast<uint8_t>(sender * 31 + seq * 7 + i);
    return b;
}

// Forks the senders; each runs body(sender) and exits with its failures.
void RunSenders(const std::function<int(int)>& body) {
    std::vector<pid_t> kids;
    // Empties the stdio buffers so that no child inherits, and could print again, the parent's
    // pending output.
    fflush(nullptr);
    for (int s = 0; s < kSenders; ++s) {
        pid_t pid = fork();
        // _exit skips the parent's cleanup and test reporting in the child. The status holds at
        // most 40 failures, or 100 for a failed init, so it fits in eight bits.
        if (pid == 0) _exit(body(s));
        ASSERT_GT(pid, 0);
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(PeerStress, MediaPayloadsArriveWholeFromConcurrentProcesses) {
    debug_setlevel(0);
    Peer peer("media");
    RunSenders([](int s) {
        if (MediaMsgInit(kIndices[s]) != 0) return 100;
        int failures = 0;
        for (int i = 0; i < kEach; ++i) {
            // Two commands of different lengths share the one data area.
            Bytes p = Payload(i % 2 ? 429 : 492, s, i);
            int r = i % 2 ? SetEncMotionConfig(p.data()) : SetEncPdAlarmConfig(p.data());
            if (r != 0) ++failures;
        }
        return failures;
    });
    // The peer's log has one line besides the records: 1 + 4 x 40 = 161.
    ASSERT_TRUE(peer.WaitLines(1 + kSenders * kEach));
    std::set<std::pair<int, int>> seen;
    for (const Logged& r : peer.Records()) {
        ASSERT_GE(r.area.size(), 2u);
        int s = r.area[0], i = r.area[1];
        ASSERT_LT(s, kSenders);
        EXPECT_EQ(r.cmd, i % 2 ? 272 : 313);
        EXPECT_EQ(Le32(r.raw, 4), kIndices[s]);
        EXPECT_EQ(r.area, Payload(i % 2 ? 429 : 492, s, i)) << "sender " << s << " command " << i;
        // A repeated pair fails here and a lost one fails the size check below, so together they
        // prove exactly one arrival each.
        EXPECT_TRUE(seen.insert({s, i}).second);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kSenders * kEach));
}

TEST(PeerStress, RecordEventsArriveWholeFromConcurrentProcesses) {
    debug_setlevel(0);
    Peer peer("record");
    RunSenders([](int s) {
        if (RecordMsgDrvInit(kIndices[s]) != 0) return 100;
        for (int i = 0; i < kEach; ++i) {
            Bytes p = Payload(512, s, i);
            // A full queue is the caller's to retry.
            while (RecordMsgNotifyEvent_ex(s, i, 0, p.data(), 512, "stress") != 0) usleep(1000);
        }
        return 0;
    });
    ASSERT_TRUE(peer.WaitLines(1 + kSenders * kEach));
    std::set<std::pair<int, int>> seen;
    for (const Logged& r : peer.Records()) {
        int s = Le32(r.raw, 16), i = Le32(r.raw, 20);
        ASSERT_GE(s, 0);
        ASSERT_LT(s, kSenders);
        EXPECT_EQ(Le32(r.raw, 28), 512);
        EXPECT_EQ(Slice(r.raw, 32, 512), Payload(512, s, i));
        EXPECT_EQ(Slice(r.raw, 544, 96), Text("stress", 96));
        EXPECT_TRUE(seen.insert({s, i}).second);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kSenders * kEach));
}

}  // namespace
