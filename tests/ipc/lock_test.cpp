// CMutex and whole-file locks.
#include <gtest/gtest.h>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "support/sandbox.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

// GetLockedTime gives the milliseconds the lock has been held, not a clock reading, and falls back
// to 0 on release.
TEST(CMutex, RemembersLineAndTime) {
    CMutex m;
    EXPECT_EQ(m.GetLockedTime(), 0u);
    // A free mutex exceeds no limit, not even 0.
    EXPECT_FALSE(m.IsLockedExeedtime(0));
    m.Lock(120);
    EXPECT_EQ(m.GetLockedLine(), 120u);
    usleep(30 * 1000);
    uint64_t held = m.GetLockedTime();
    EXPECT_GE(held, 30u);
    EXPECT_TRUE(m.IsLockedExeedtime(0));
    // usleep waits at least the time asked, so 30 ms or more must pass a limit of 29.
    EXPECT_TRUE(m.IsLockedExeedtime(29));
    EXPECT_FALSE(m.IsLockedExeedtime(UINT64_MAX));
    usleep(5 * 1000);
    EXPECT_GT(m.GetLockedTime(), held);
    m.Unlock();
    EXPECT_EQ(m.GetLockedLine(), 0u);
    EXPECT_EQ(m.GetLockedTime(), 0u);
    EXPECT_FALSE(m.IsLockedExeedtime(0));

    m.Lock();
    EXPECT_EQ(m.GetLockedLine(), 0u);
    m.UnLock();
}

TEST(CMutex, TryLock) {
    CMutex m;
    EXPECT_EQ(m.TryLock(), 0);
    EXPECT_EQ(m.GetLockedLine(), 0u);
    // Lets the held time rise above 0, which shows that TryLock starts the clock although it
    // records no line.
    usleep(2000);
    EXPECT_TRUE(m.IsLockedExeedtime(0));
    m.Unlock();

    m.Lock(77);
    usleep(20 * 1000);
    int busy = 0;
    // The attempt needs a second thread to be real contention; join makes busy ready to read.
    std::thread([&] { busy = m.TryLock(); }).join();
    EXPECT_NE(busy, 0);
    // A failed attempt leaves the holder's line and time alone.
    EXPECT_EQ(m.GetLockedLine(), 77u);
    EXPECT_GE(m.GetLockedTime(), 20u);
    m.Unlock();
}

TEST(CMutex, ExcludesOtherThreads) {
    CMutex m;
    std::atomic<int> inside{0};
    // A plain int is enough because it is touched only under the mutex, while the atomic counter
    // stays exact even if two threads get in.
    int maxInside = 0;
    std::thread threads[4];
    for (auto& t : threads) {
        t = std::thread([&] {
            for (int i = 0; i < 5000; ++i) {
                m.Lock(__LINE__);
                int now = ++inside;
                if (now > maxInside) maxInside = now;
                --inside;
                m.Unlock();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(maxInside, 1);
}

// While a thread holds the lock, what it recorded stays: neither the release
// by the previous holder nor failed attempts of others may clear or replace it.
TEST(CMutex, HolderKeepsItsLineUnderContention) {
    CMutex m;
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    std::thread threads[4];
    for (int t = 0; t < 4; ++t) {
        threads[t] = std::thread([&, t] {
            // Each thread has its own line, 100 to 103, so a cleared value or another holder's
            // value shows up as wrong.
            const unsigned line = 100 + t;
            for (int i = 0; i < 5000; ++i) {
                m.Lock(line);
                // The volatile counter keeps this delay from being optimised away, so others
                // collide with the holder.
                for (volatile int k = 0; k < 200; k = k + 1) {
                }
                if (m.GetLockedLine() != line) ++wrong;
                m.Unlock();
            }
        });
    }
    // Mixes failed attempts with short successful holds between the workers' locks.
    std::thread prober([&] {
        while (!stop) {
            if (m.TryLock() == 0) m.Unlock();
        }
    });
    for (auto& t : threads) t.join();
    // Set only after the workers have finished, so the prober competes through their whole run.
    stop = true;
    prober.join();
    EXPECT_EQ(wrong, 0);
}

// These kernel locks belong to a process and never conflict within one, so the holder must be a
// fork. The ready pipe tells the parent that the lock is taken; the done pipe tells the child to
// release it.
TEST(FileLock, HeldByAnotherProcessIsRefusedAtOnce) {
    const char* path = "/tmp/init_i2c.flag";
    camtest::WriteFile(path, "");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int fd = createFileLock(path);
        char c = fd >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        if (read(done[0], &c, 1) != 1) _exit(3);
        _exit(deleteFileLock(fd) == 0 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    // The kernel shows the holder's write lock over the whole file.
    int probe = open(path, O_RDWR);
    // The zeroed start and length ask about the whole file. F_GETLK overwrites the structure with
    // the lock that is in the way, and takes none itself.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(probe, F_GETLK, &fl), 0);
    EXPECT_EQ(fl.l_type, F_WRLCK);
    EXPECT_EQ(fl.l_pid, holder);
    EXPECT_EQ(fl.l_start, 0);
    EXPECT_EQ(fl.l_len, 0);
    // Closing any descriptor of a file drops the process's own locks on it, so this comes before
    // the parent takes one.
    close(probe);

    testing::internal::CaptureStdout();
    EXPECT_EQ(createFileLock(path), -2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(path) + " get lock fail \n");

    // The child blocks on this byte, so waiting for it first would hang.
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int fd = createFileLock(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(deleteFileLock(fd), 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed
}

TEST(FileLock, MissingFileAndBadDescriptor) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(createFileLock("/tmp/no_such.flag"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "/tmp/no_such.flag open fail \n");
    EXPECT_EQ(access("/tmp/no_such.flag", F_OK), -1);  // never created
    testing::internal::CaptureStdout();
    EXPECT_EQ(deleteFileLock(-1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fcntl fail !\n");
}
