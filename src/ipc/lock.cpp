// CMutex and whole-file write locks.
#include "camcore/diag.h"
#include "camcore/ipc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// The locked time and line are read by other threads (a watchdog asking how
// long the lock is held), so they are accessed atomically.
namespace {
template <typename T> void Store(T* p, T v) { __atomic_store_n(p, v, __ATOMIC_RELAXED); }
template <typename T> T Load(const T* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }

// Sets or clears a lock over the whole file without waiting.
int SetWholeFileLock(int fd, short type) {
    struct flock64 fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fcntl(fd, F_SETLK64, &fl);
}
}  // namespace

CMutex::CMutex() : m_lockedTime(0), m_lockedLine(0) { pthread_mutex_init(&m_mutex, nullptr); }

CMutex::~CMutex() { pthread_mutex_destroy(&m_mutex); }

void CMutex::Lock() { Lock(0); }

void CMutex::Lock(unsigned int line) {
    pthread_mutex_lock(&m_mutex);
    Store(&m_lockedTime, GetCurrentTimeStamp_u64());
    Store(&m_lockedLine, (uint32_t)line);
}

int CMutex::TryLock() {
    int ret = pthread_mutex_trylock(&m_mutex);
    // A failed attempt leaves the holder's time and line alone: overwriting
    // them would hide how long the holder has had the lock.
    if (ret == 0) {
        Store(&m_lockedTime, GetCurrentTimeStamp_u64());
        Store(&m_lockedLine, (uint32_t)0);
    }
    return ret;
}

void CMutex::Unlock() {
    // Cleared while still held: cleared after the release, the next holder's
    // time and line could be wiped and its lock would look free.
    Store(&m_lockedTime, (uint64_t)0);
    Store(&m_lockedLine, (uint32_t)0);
    pthread_mutex_unlock(&m_mutex);
}

uint64_t CMutex::GetLockedTime() {
    uint64_t t = Load(&m_lockedTime);
    return t == 0 ? 0 : GetCurrentTimeStamp_u64() - t;
}

bool CMutex::IsLockedExeedtime(uint64_t limit) {
    uint64_t t = Load(&m_lockedTime);
    return t != 0 && GetCurrentTimeStamp_u64() - t > limit;
}

unsigned int CMutex::GetLockedLine() { return Load(&m_lockedLine); }

extern "C" {

int createFileLock(const char* path) {
    int fd = path ? open(path, O_RDWR | O_CLOEXEC) : -1;
    if (fd < 0) {
        printf("%s open fail \n", path ? path : "(null)");
        return -1;
    }
    if (SetWholeFileLock(fd, F_WRLCK) != 0) {
        printf("%s get lock fail \n", path);
        close(fd);
        return -2;
    }
    return fd;
}

int deleteFileLock(int fd) {
    int ret = SetWholeFileLock(fd, F_UNLCK);
    if (ret != 0) puts("fcntl fail !");
    close(fd);
    return ret == 0 ? 0 : -1;
}

}  // extern "C"
