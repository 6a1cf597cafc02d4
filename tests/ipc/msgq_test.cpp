// The shared message queue, its semaphores, the status table and the
// SIGALRM timers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "camcore/ipc_msgq.h"
#include "support/sandbox.h"

namespace {

// Fills a page whose body depends on both writer and sequence number, so a mix of two pages can be
// noticed. For writer 2 and sequence 3, byte 8 is 62 + 3 + 8 = 73.
void Page(uint8_t* page, uint32_t writer, uint32_t seq) {
    memcpy(page, &writer, 4);
    memcpy(page + 4, &seq, 4);
    for (int i = 8; i < MSGQ_PAGE_SIZE; ++i) page[i] = static_cast<uint8_t>(writer * 31 + seq + i);
}

// Rebuilds the pattern from the header found in the page. The writer and sequence are handed back
// even when the body does not match.
bool PageIsWhole(const uint8_t* page, uint32_t* writer, uint32_t* seq) {
    memcpy(writer, page, 4);
    memcpy(seq, page + 4, 4);
    for (int i = 8; i < MSGQ_PAGE_SIZE; ++i)
        if (page[i] != static_cast<uint8_t>(*writer * 31 + *seq + i)) return false;
    return true;
}

class MsgQueue : public testing::Test {
protected:
    // A failed assertion ends SetUp and skips the test body, so outside the sandbox nothing is
    // made under these fixed keys.
    void SetUp() override {
        ASSERT_TRUE(camtest::InSandbox());
        ASSERT_EQ(InitSemaphore(MSGQ_SEM_KEY, 0), 0);
        ASSERT_EQ(setupSharedMsgqueue(0), 0);
    }
};

TEST_F(MsgQueue, ObjectsAreMadeAsThePeersExpect) {
    struct semid_ds sd;
    // On Linux the caller has to define this union for semctl itself.
    union { int val; struct semid_ds* buf; } arg;
    arg.buf = &sd;
    ASSERT_EQ(semctl(MSGQ_SEM, 0, IPC_STAT, arg), 0);
    EXPECT_EQ(sd.sem_perm.mode & 0777, 0660u);
    EXPECT_EQ(sd.sem_nsems, 2u);
    EXPECT_EQ(sd.sem_perm.__key, MSGQ_SEM_KEY);
    EXPECT_EQ(sem_get_val(MSGQ_SEM, 0), 1);
    EXPECT_EQ(sem_get_val(MSGQ_SEM, 1), 1);

    struct shmid_ds md;
    // With size 0 and no flags this only looks the segment up; it fails if setup did not create
    // it.
    int id = shmget(MSGQ_SHM_KEY, 0, 0);
    ASSERT_GE(id, 0);
    ASSERT_EQ(shmctl(id, IPC_STAT, &md), 0);
    EXPECT_EQ(md.shm_segsz, 11206u);
    EXPECT_EQ(md.shm_perm.mode & 0777, 0660u);

    ASSERT_EQ(setupMStatustb(0), 0);
    id = shmget(MSTAT_SHM_KEY, 0, 0);
    ASSERT_GE(id, 0);
    ASSERT_EQ(shmctl(id, IPC_STAT, &md), 0);
    EXPECT_EQ(md.shm_segsz, 108u);

    // The APP module attaches to what is there; keep leaves the values.
    shmmsgqueue->count = 3;
    ASSERT_EQ(setupSharedMsgqueue(1), 0);
    EXPECT_EQ(shmmsgqueue->count, 3);
    // A fresh setup gives 1, so a value still 0 afterwards shows that keep left the semaphore
    // alone.
    ASSERT_EQ(semctl(MSGQ_SEM, 1, SETVAL, 0), 0);
    ASSERT_EQ(InitSemaphore(MSGQ_SEM_KEY, 1), 0);
    EXPECT_EQ(sem_get_val(MSGQ_SEM, 1), 0);
    EXPECT_EQ(InitSemaphore(300, 0), -1);
}

TEST_F(MsgQueue, FullQueueDropsTheNewPageAndWrapsAround) {
    uint8_t page[MSGQ_PAGE_SIZE], got[MSGQ_PAGE_SIZE];
    for (uint32_t i = 0; i < 100; ++i) {
        Page(page, 1, i);
        ASSERT_EQ(putMsgData(page), 0);
    }
    Page(page, 1, 100);
    EXPECT_EQ(putMsgData(page), -1);
    EXPECT_EQ(shmmsgqueue->count, 100);
    // The oldest page comes out first, and the refused page 100 replaced nothing.
    ASSERT_EQ(takeMsgData(got), 0);
    uint32_t w, s;
    ASSERT_TRUE(PageIsWhole(got, &w, &s));
    EXPECT_EQ(s, 0u);

    ASSERT_EQ(setupSharedMsgqueue(0), 0);   // cleared again
    // 1 means empty, 0 means a page was taken and -1 is an error.
    EXPECT_EQ(takeMsgData(got), 1);
    for (uint32_t i = 0; i < 150; ++i) {
        Page(page, 2, i);
        ASSERT_EQ(putMsgData(page), 0);
        ASSERT_EQ(takeMsgData(got), 0);
        ASSERT_TRUE(PageIsWhole(got, &w, &s));
        ASSERT_EQ(s, i);
    }
    // The ring has 100 slots, so after 150 puts and takes both indices stand at 150 - 100 = 50.
    EXPECT_EQ(shmmsgqueue->head, 50);
    EXPECT_EQ(shmmsgqueue->tail, 50);
    EXPECT_EQ(shmmsgqueue->count, 0);
}

TEST_F(MsgQueue, DamagedIndicesAndAHeldLockChangeNothing) {
    uint8_t page[MSGQ_PAGE_SIZE] = {1}, got[MSGQ_PAGE_SIZE];
    // Valid indices are 0 to 99, so 100 is the first one out of range.
    shmmsgqueue->tail = 100;
    EXPECT_EQ(putMsgData(page), -1);
    EXPECT_EQ(shmmsgqueue->count, 0);
    shmmsgqueue->tail = 0;
    // A count of 1 keeps the empty-queue answer from hiding the bad head.
    shmmsgqueue->count = 1;
    shmmsgqueue->head = 120;
    EXPECT_EQ(takeMsgData(got), -1);
    EXPECT_EQ(shmmsgqueue->count, 1);
    EXPECT_EQ(sem_get_val(MSGQ_SEM, 0), 1);   // released on every path

    // Held by a process that never lets go: put gives up after 5 s and
    // leaves the ring alone.
    shmmsgqueue->head = 0;
    ASSERT_EQ(semlock(MSGQ_SEM, 0, 0), 1);
    pid_t child = fork();
    // The child reports through its exit status, and _exit keeps it from running the test
    // program's own exit handlers.
    if (child == 0) _exit(putMsgData(page) == -1 && shmmsgqueue->count == 1 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(semunlock(MSGQ_SEM, 0), 1);
}

TEST_F(MsgQueue, SemaphoreRules) {
    // Never above 1.
    EXPECT_EQ(semunlock(MSGQ_SEM, 1), 1);
    EXPECT_EQ(sem_get_val(MSGQ_SEM, 1), 1);
    EXPECT_EQ(semlock(MSGQ_SEM, 1, 0), 1);
    EXPECT_EQ(semlock(MSGQ_SEM, 1, 0), 0);    // would block
    // Cleared first, so the SIGALRM seen below comes from this wait.
    sig_received = 0;
    EXPECT_EQ(semlock(MSGQ_SEM, 1, 2), 0);    // times out
    EXPECT_EQ(sig_received, SIGALRM);
    EXPECT_EQ(semunlock(MSGQ_SEM, 1), 1);
    EXPECT_EQ(sem_get_val(MSGQ_SEM, 1), 1);

    // A holder that dies gives the lock back.
    pid_t child = fork();
    // The child exits without unlocking; the value is 1 again because the kernel undoes a dead
    // process's decrement.
    if (child == 0) _exit(semlock(MSGQ_SEM, 1, -1) == 1 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(sem_get_val(MSGQ_SEM, 1), 1);
    EXPECT_EQ(semlock(12345678, 0, 0), -1);
    EXPECT_EQ(vq_sem_init(MSGQ_SEM, 0, 5), 1);
}

// 4 writers send 1600 pages through 100 slots, so they may well find the queue full while the
// parent drains it.
TEST_F(MsgQueue, ConcurrentWritersLoseNothingAndTearNothing) {
    constexpr int kWriters = 4;
    constexpr uint32_t kPages = 400;
    std::vector<pid_t> kids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            uint8_t page[MSGQ_PAGE_SIZE];
            // The number moves on only after a successful put. A refused page is tried again,
            // otherwise the reader would see a gap.
            for (uint32_t i = 0; i < kPages;) {
                Page(page, static_cast<uint32_t>(w), i);
                if (putMsgData(page) == 0) ++i;
                else usleep(100);
            }
            _exit(0);
        }
        kids.push_back(pid);
    }
    std::vector<uint32_t> next(kWriters, 0);
    uint32_t taken = 0;
    uint8_t got[MSGQ_PAGE_SIZE];
    while (taken < kWriters * kPages) {
        int r = takeMsgData(got);
        ASSERT_NE(r, -1);
        if (r == 1) {
            usleep(100);
            continue;
        }
        uint32_t w, s;
        ASSERT_TRUE(PageIsWhole(got, &w, &s)) << "torn page";
        // Checked before w is used as an index into next.
        ASSERT_LT(w, static_cast<uint32_t>(kWriters));
        // Order is promised per writer only; pages of different writers may interleave freely.
        ASSERT_EQ(s, next[w]) << "writer " << w;
        ++next[w];
        ++taken;
    }
    for (pid_t pid : kids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(shmmsgqueue->count, 0);
}

std::atomic<int> g_fired[8];
std::atomic<int> g_nfired{0};
char g_names[8][MSGQ_EVENT_NAME_LEN];   // the name lives only during the call

// Stores a timer without a name as -1 - id, which keeps id 0 distinct: 0 becomes -1 and 2 becomes
// -3. Copying one byte less than the buffer leaves the final zero of the static array in place.
void Record(int id, const char* name, int unnamed) {
    int n = g_nfired.fetch_add(1);
    if (n < 8) {
        g_fired[n] = unnamed ? -1 - id : id;
        if (name) strncpy(g_names[n], name, MSGQ_EVENT_NAME_LEN - 1);
    }
}

TEST(SmEvent, TimersFireInExpiryThenAddedOrder) {
    sm_eventInit();
    EXPECT_EQ(sm_eventAdd(0, Record, "x"), -1);
    // Added first but due last. The two later timers share an expiry and fire in the order they
    // were added, so the expected order is b, c, a.
    int a = sm_eventAdd(2, Record, "second");
    int b = sm_eventAdd(1, Record, "first");
    int c = sm_eventAdd(1, Record, nullptr);
    int d = sm_eventAdd(1, Record, "cleared");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    sm_eventClear(d);
    sm_eventClear(999);   // no such timer: the others still fire
    while (g_nfired.load() < 3) pause();
    EXPECT_EQ(g_fired[0].load(), b);
    EXPECT_STREQ(g_names[0], "first");
    EXPECT_EQ(g_fired[1].load(), -1 - c);
    EXPECT_STREQ(g_names[1], "");
    EXPECT_EQ(g_fired[2].load(), a);
    // Leaves time for the cleared timer to show itself if it were still pending.
    sleep(1);
    EXPECT_EQ(g_nfired.load(), 3);

    // Ids count 0..256 and start again.
    sm_eventInit();
    // 257 timers use ids 0 to 256, and the next one gets 0 again. The long delay keeps them from
    // firing during the loop.
    for (int i = 0; i <= MSGQ_EVENT_MAX_ID; ++i) ASSERT_EQ(sm_eventAdd(100, Record, nullptr), i);
    EXPECT_EQ(sm_eventAdd(100, Record, nullptr), 0);
    sm_eventFlush();
    // alarm(0) returns the seconds left on a pending alarm, so 0 shows that the flush cancelled
    // it.
    EXPECT_EQ(alarm(0), 0u);
}

}  // namespace
