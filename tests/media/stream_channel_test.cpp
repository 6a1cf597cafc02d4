// The stream channel against a raw stream service written here from the
// record layout: offsets are the table's, not the struct's.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "camcore/ipc.h"
#include "camcore/media.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace {

constexpr int kMe = 9;   // this process's index

struct Kernel {   // the kernel's form of a 264-byte record
    long mtype;
    uint8_t body[260];
};

uint32_t U32(const uint8_t* rec, int at) {
    uint32_t v;
    memcpy(&v, rec + at, 4);
    return v;
}
void Put32(uint8_t* rec, int at, uint32_t v) { memcpy(rec + at, &v, 4); }

int Queue() { return msgget(ftok(MSG_KEY_PATH, STREAM_SERVICE_INDEX), IPC_CREAT | 0660); }

// Takes one request (record bytes, type at 0) off the queue.
std::vector<uint8_t> TakeRequest(int q) {
    Kernel k;
    ssize_t n = msgrcv(q, &k, sizeof k.body, STREAM_SERVICE_INDEX, 0);
    std::vector<uint8_t> rec(STREAM_RECORD_SIZE, 0);
    if (n < 0) return {};
    uint32_t t = static_cast<uint32_t>(k.mtype);
    memcpy(rec.data(), &t, 4);
    memcpy(rec.data() + 4, k.body, static_cast<size_t>(n));
    return rec;
}

void Reply(int q, std::vector<uint8_t> rec, int32_t result, const std::function<void(uint8_t*)>& data = {}) {
    Put32(rec.data(), 12, static_cast<uint32_t>(result));
    if (data) data(rec.data());
    Kernel k;
    k.mtype = static_cast<long>(U32(rec.data(), 4));   // to the requester
    memcpy(k.body, rec.data() + 4, 260);
    msgsnd(q, &k, 260, 0);
}

// Runs a service body in a child; returns its pid.
pid_t Service(const std::function<void(int)>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        body(Queue());
        _exit(0);
    }
    return pid;
}

void Reap(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

int Quiet(const std::function<int()>& f) {
    int r = 0;
    camtest::Captured([&] { r = f(); });
    return r;
}

TEST(StreamChannel, ClosedChannelSendsNothing) {
    ASSERT_TRUE(camtest::InSandbox());
    StreamEntry e;
    std::string said = camtest::Captured([&] { EXPECT_EQ(StreamReadLock(0, 1, &e), -1); });
    EXPECT_NE(said.find("StreamReadLock(): qid < 0 !!!"), std::string::npos) << said;
    said = camtest::Said([&] { EXPECT_EQ(RegisterStreamReader(0, 1, nullptr, 0), -1); });
    EXPECT_NE(camtest::SaidBy(said, "RegisterStreamReader", "qid < 0 !!!"), std::string::npos) << said;
    EXPECT_EQ(Quiet([] { return StreamReset(); }), -1);
    struct msqid_ds ds;
    int q = Queue();
    ASSERT_EQ(msgctl(q, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.msg_qnum, 0u);

    ASSERT_EQ(Quiet([] { return StreamMsgInit(kMe); }), 0);
    EXPECT_EQ(Testflag, 1);
    StreamMsgExit();
    EXPECT_EQ(Testflag, 0);
    EXPECT_EQ(Quiet([] { return StreamReset(); }), -1);   // closed again
    ASSERT_EQ(msgctl(q, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.msg_qnum, 0u);
}

TEST(StreamChannel, RequestsAndRepliesByTheLayout) {
    ASSERT_EQ(Quiet([] { return StreamMsgInit(kMe); }), 0);
    pid_t svc = Service([](int q) {
        // 1: memory info, answered negative, still copied out.
        auto r = TakeRequest(q);
        if (U32(r.data(), 0) != 21 || U32(r.data(), 4) != kMe || U32(r.data(), 8) != 1) _exit(10);
        Reply(q, r, -5, [](uint8_t* d) { Put32(d, 24, 0x1000); Put32(d, 28, 0x2000); });
        // 12: registration with a variant; a stale reply of another command first.
        r = TakeRequest(q);
        if (U32(r.data(), 8) != 12 || U32(r.data(), 24) != 2 || U32(r.data(), 28) != 0xABCD) _exit(11);
        double asked;
        memcpy(&asked, r.data() + 32, 8);
        if (asked != 1.5) _exit(12);
        auto stale = r;
        Put32(stale.data(), 8, 6);
        Reply(q, stale, 99);
        Reply(q, r, 0, [](uint8_t* d) { double g = 0.25; memcpy(d + 32, &g, 8); });
        // 6: read lock with result 0 (untouched), then 1 (all 32 bytes).
        r = TakeRequest(q);
        Reply(q, r, 0, [](uint8_t* d) { memset(d + 24, 0x77, 32); });
        r = TakeRequest(q);
        Reply(q, r, 1, [](uint8_t* d) { for (int i = 0; i < 32; ++i) d[24 + i] = static_cast<uint8_t>(i); });
        // 10: VOL cut to 232 bytes.
        r = TakeRequest(q);
        if (U32(r.data(), 8) != 10 || U32(r.data(), 28) != 232 || r[32] != 0x11 || r[263] != 0x11) _exit(13);
        Reply(q, r, 0);
        // 4: VOL, answered negative, copied out.
        r = TakeRequest(q);
        Reply(q, r, -1, [](uint8_t* d) { Put32(d, 24, 3); d[28] = 0x42; });
        // 9: write unlock carries the f64 at +40.
        r = TakeRequest(q);
        double ts;
        memcpy(&ts, r.data() + 40, 8);
        if (U32(r.data(), 8) != 9 || U32(r.data(), 32) != 7 || ts != 12.5) _exit(14);
        Reply(q, r, 3);
    });
    StreamMemInfo mi{};
    EXPECT_EQ(GetStreamMemInfo(&mi), -5);
    EXPECT_EQ(mi.address, 0x1000u);
    EXPECT_EQ(mi.size, 0x2000u);
    double diff = 1.5;
    EXPECT_EQ(RegisterStreamReader(2, 0xABCD, &diff, 1), 0);
    EXPECT_EQ(diff, 0.25);
    StreamEntry e;
    memset(&e, 0xEE, sizeof e);
    EXPECT_EQ(StreamReadLock(2, 0xABCD, &e), 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&e)[0], 0xEE);
    EXPECT_EQ(StreamReadLock(2, 0xABCD, &e), 1);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&e)[31], 31);
    EXPECT_EQ(e.offset, 0x03020100u);
    std::vector<uint8_t> vol(300, 0x11);
    EXPECT_EQ(StreamWriteVOL(2, vol.data(), 300), 0);
    StreamVol v{};
    EXPECT_EQ(GetStreamVol(2, &v), -1);
    EXPECT_EQ(v.length, 3u);
    EXPECT_EQ(v.data[0], 0x42);
    EXPECT_EQ(StreamWriteUnlock(1, 2, 7, 12.5), 3);
    Reap(svc);
    StreamMsgExit();
}

TEST(StreamChannel, PoolThatCannotBeJoinedUndoesTheOpen) {
    // A foreign segment under the pool's key: every join fails.
    int id = shmget(ftok(MSG_KEY_PATH, CMEM_PROJECT_ID), 8192, IPC_CREAT | 0660);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Quiet([] { return StreamMsgInitWait(kMe); }), -1);
    EXPECT_EQ(Testflag, 0);
    EXPECT_EQ(Quiet([] { return StreamReset(); }), -1);
    EXPECT_EQ(Quiet([] { return StreamMsgInit(kMe); }), -1);   // 50 tries, about 5 s
    EXPECT_EQ(Testflag, 0);
    shmctl(id, IPC_RMID, nullptr);
}

}  // namespace
