// Module queues and the record form they carry, checked against the kernel's
// own {long mtype; body} messages.
#include <gtest/gtest.h>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "ipc/msgwire.h"
#include "support/fake_time.h"
#include "support/output.h"
#include "support/sandbox.h"

#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using camtest::Captured;
using camtest::SaidLast;

key_t Key(int id) { return ftok("/opt/ch", id); }

// A record of the given size: type at offset 0, a byte pattern after it.
std::vector<unsigned char> Record(unsigned size, int32_t type, unsigned char seed) {
    std::vector<unsigned char> r(size);
    memcpy(r.data(), &type, 4);
    for (unsigned i = 4; i < size; ++i) r[i] = (unsigned char)(seed + i * 7);
    return r;
}

// The kernel's message form, for sending and receiving without the library.
struct RawMsg {
    long mtype;
    unsigned char body[8192];
};

}  // namespace

TEST(MsgInit, TwiceGivesTheSameQueueAndSaysSo) {
    debug_setlevel(9);
    int first = -1, second = -1;
    std::string created = Captured([&] { first = MsgInit(5); });
    std::string opened = Captured([&] { second = MsgInit(5); });
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first);
    char key[16];
    snprintf(key, sizeof key, "%#x", (unsigned)Key(5));
    EXPECT_TRUE(SaidLast(created, "MsgInit",
                         "create msg queue, qid=" + std::to_string(first) + ", msgkey=5, key=" + key + "\n\n"))
        << created;
    EXPECT_TRUE(SaidLast(opened, "MsgInit",
                         "open existed queue, qid=" + std::to_string(first) + ", msgkey=5, key=" + key + "\n\n"))
        << opened;
    EXPECT_EQ(msgget(Key(5), 0), first);
}

TEST(MsgInit, QueueIsNotWorldAccessible) {
    int q = MsgInit(1);
    ASSERT_GE(q, 0);
    struct msqid_ds ds;
    ASSERT_EQ(msgctl(q, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.msg_perm.mode & 0777, 0660u);
}

TEST(MsgInit, FtokFailureIsReported) {
    debug_setlevel(8);
    // Without the key directory there is no key (the device's /opt/ch is gone).
    umount2("/opt/ch", MNT_DETACH);
    ASSERT_EQ(rmdir("/opt/ch"), 0) << strerror(errno);
    struct Case {
        const char* name;
        std::function<int()> call;
        std::string text;
    } cases[] = {
        {"MsgInit", [] { return MsgInit(2); }, "ftok /opt/ch get msg key failed, err=No such file or directory"},
        // Never waits for a key that cannot exist.
        {"MsgInitWait", [] { return MsgInitWait(2); }, "ftok /opt/ch get msg key failed, err=No such file or directory"},
        {"ShmInit", [] { return ShmInit(1); }, "ftok get shm key failed, err=No such file or directory"},
        {"ShmInitSize", [] { return ShmInitSize(2, 6144); }, "ftok get shm key failed, err=No such file or directory"},
    };
    for (const Case& c : cases) {
        int r = 0;
        uint64_t start = GetCurrentTimeStamp_u64();
        std::string out = Captured([&] { r = c.call(); });
        EXPECT_EQ(r, -1) << c.name;
        EXPECT_LT(GetCurrentTimeStamp_u64() - start, 10000u) << c.name;
        EXPECT_TRUE(SaidLast(out, c.name, c.text + "\n\n")) << c.name << ": " << out;
    }
    EXPECT_EQ(ShmCurrentSize(), 0u);
}

// On the real clock, once: the queue appears while the caller waits.
TEST(MsgInitWait, ReturnsQueueCreatedLaterByAnotherProcess) {
    pid_t child = fork();
    if (child == 0) {
        usleep(300 * 1000);
        _exit(msgget(Key(6), IPC_CREAT | 0660) >= 0 ? 0 : 1);
    }
    int q = MsgInitWait(6);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GE(q, 0);
    EXPECT_EQ(q, msgget(Key(6), 0));
}

// Polls 10 ms apart: the queue is found on the try after it appears.
TEST(MsgInitWait, FindsTheQueueOnTheTryAfterItAppears) {
    camtest::FakeTime clock([](unsigned pauses) {
        if (pauses == 250) msgget(Key(6), IPC_CREAT | 0660);
    });
    int q = MsgInitWait(6);
    ASSERT_GE(q, 0);
    EXPECT_EQ(q, msgget(Key(6), 0));
    EXPECT_EQ(clock.Pauses(), 250u);
    EXPECT_EQ(clock.PausedUs(), 250u * 10000u);
}

// A queue that never appears: 1000 tries 10 ms apart, then -1.
TEST(MsgInitWait, GivesUpAfterTenSecondsWithoutCreating) {
    debug_setlevel(8);
    camtest::FakeTime clock;
    int q = 0;
    std::string out = Captured([&] { q = MsgInitWait(7); });
    EXPECT_EQ(q, -1);
    EXPECT_EQ(clock.Pauses(), 1000u);
    EXPECT_EQ(clock.PausedUs(), 10000000u);  // it waited the whole time
    EXPECT_EQ(msgget(Key(7), 0), -1);
    char key[16];
    snprintf(key, sizeof key, "%#x", (unsigned)Key(7));
    EXPECT_TRUE(SaidLast(out, "MsgInitWait", std::string("qid=-1, msgkey=7, key=") + key + "\n\n")) << out;
}

TEST(MsgSendRecv, RecordsMatchTheKernelForm) {
    int q = MsgInit(2);
    ASSERT_GE(q, 0);
    // Library send, raw receive.
    std::vector<unsigned char> rec = Record(264, 2, 11);
    ASSERT_EQ(MsgSend(q, rec.data(), 264), 0);
    RawMsg raw;
    ASSERT_EQ(msgrcv(q, &raw, sizeof raw.body, 0, IPC_NOWAIT), 260);
    EXPECT_EQ(raw.mtype, 2);
    EXPECT_EQ(memcmp(raw.body, rec.data() + 4, 260), 0);
    // Raw send, library receive.
    raw.mtype = 3;
    for (int i = 0; i < 28; ++i) raw.body[i] = (unsigned char)(0xA0 + i);
    ASSERT_EQ(msgsnd(q, &raw, 28, 0), 0);
    std::vector<unsigned char> got(32, 0xEE);
    ASSERT_EQ(MsgRecv(q, 3, got.data(), 32), 28);
    int32_t type;
    memcpy(&type, got.data(), 4);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(memcmp(got.data() + 4, raw.body, 28), 0);
}

TEST(MsgSendRecv, QueueRecordsOfOddSizesKeepTypeAndBytes) {
    int q = MsgInit(3);
    ASSERT_GE(q, 0);
    const unsigned sizes[] = {4, 5, 7, 13, 32, 263, 532, 1039, 2012, 2053, 3001, 8000};
    const int32_t types[] = {1, 21, 0x77777777 + 3, INT32_MAX};
    for (unsigned size : sizes) {
        for (int32_t type : types) {
            std::vector<unsigned char> rec = Record(size, type, (unsigned char)size);
            ASSERT_EQ(camcore::QueueSend(q, rec.data(), size, IPC_NOWAIT), 0) << size << " " << strerror(errno);
            // Received into a larger record: the bytes past the body stay as they were.
            std::vector<unsigned char> got(size + 9, 0xEE);
            ASSERT_EQ(camcore::QueueRecv(q, type, got.data(), size + 9, IPC_NOWAIT), (ssize_t)size - 4) << size;
            EXPECT_EQ(memcmp(got.data(), rec.data(), size), 0) << size << " type " << type;
            EXPECT_TRUE(std::all_of(got.begin() + size, got.end(), [](unsigned char c) { return c == 0xEE; }));
        }
    }
}

TEST(MsgSendRecv, QueueErrorsAreTheKernels) {
    int q = MsgInit(8);
    ASSERT_GE(q, 0);
    unsigned char rec[32] = {};
    // Nothing of that type: the kernel's "no message".
    errno = 0;
    EXPECT_EQ(camcore::QueueRecv(q, 4, rec, sizeof rec, IPC_NOWAIT), -1);
    EXPECT_EQ(errno, ENOMSG);
    // A record larger than the receiving one stays queued.
    std::vector<unsigned char> big = Record(64, 4, 1);
    ASSERT_EQ(MsgSend(q, big.data(), 64), 0);
    memset(rec, 0x11, sizeof rec);
    EXPECT_EQ(camcore::QueueRecv(q, 4, rec, sizeof rec, IPC_NOWAIT), -1);
    EXPECT_EQ(errno, E2BIG);
    if (sizeof(long) != 4) {
        // The copy out of the kernel's form happens only after a success.  (On
        // the camera's ABI the kernel writes the record itself, and qemu-arm
        // fills in the type even on failure.)
        EXPECT_EQ(rec[0], 0x11);
    }
    std::vector<unsigned char> got(64);
    EXPECT_EQ(MsgRecv(q, 4, got.data(), 64), 60);
    EXPECT_EQ(got, big);
    // The kernel refuses a record whose type is not positive.
    int32_t zero = 0;
    memcpy(big.data(), &zero, 4);
    EXPECT_EQ(MsgSend(q, big.data(), 64), -1);
    EXPECT_EQ(errno, EINVAL);
    // Records shorter than their type, and a queue that is gone.
    EXPECT_EQ(camcore::QueueSend(q, rec, 3, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(MsgKill(q), 0);
    EXPECT_EQ(MsgSend(q, big.data(), 64), -1);
    EXPECT_EQ(MsgSendRecv(q, 4, big.data(), 64), -1);
}

TEST(MsgSendRecv, RequestAndReplyWithAPeer) {
    int q = MsgInit(1);
    ASSERT_GE(q, 0);
    pid_t server = fork();
    if (server == 0) {
        // A system server in miniature: take a type-1 request, send it back to
        // its source with the result field set.
        int32_t rec[8];
        if (MsgRecv(q, 1, rec, sizeof rec) != 28) _exit(1);
        rec[0] = rec[1];
        rec[3] = 77;
        _exit(MsgSend(q, rec, sizeof rec) == 0 ? 0 : 2);
    }
    int32_t rec[8] = {1, 3, 503, 0, 1 << 15, 0, 0, 0};
    EXPECT_EQ(MsgSendRecv(q, 3, rec, sizeof rec), 28);
    EXPECT_EQ(rec[0], 3);
    EXPECT_EQ(rec[2], 503);
    EXPECT_EQ(rec[3], 77);
    int status = 0;
    ASSERT_EQ(waitpid(server, &status, 0), server);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(MsgKill, RemovesTheQueueAndSaysSo) {
    int q = MsgInit(9);
    ASSERT_GE(q, 0);
    std::string out = Captured([&] { EXPECT_EQ(MsgKill(q), 0); });
    EXPECT_TRUE(SaidLast(out, "MsgKill", "Kill queue id:" + std::to_string(q) + "\n\n")) << out;
    EXPECT_EQ(msgget(Key(9), 0), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(IdCompareID, OrdersRecordsByLeadingId) {
    struct Rec {
        int id;
        char name[8];
    };
    Rec recs[] = {{12, "c"}, {1, "a"}, {7, "b"}, {-3, "z"}};
    qsort(recs, 4, sizeof(Rec), (int (*)(const void*, const void*))IdCompareID);
    EXPECT_EQ(recs[0].id, -3);
    EXPECT_EQ(recs[1].id, 1);
    EXPECT_EQ(recs[3].id, 12);
    int key = 7;
    Rec* found = (Rec*)bsearch(&key, recs, 4, sizeof(Rec), (int (*)(const void*, const void*))IdCompareID);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "b");
    int a = 5, b = 9, lo = INT_MIN, one = 1;
    EXPECT_EQ(IdCompareID(&a, &b), -4);
    EXPECT_EQ(IdCompareID(&b, &a), 4);
    EXPECT_EQ(IdCompareID(&lo, &one), INT_MAX);  // wraps as on the camera, no overflow trap
}
