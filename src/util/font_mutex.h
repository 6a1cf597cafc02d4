// The lock object of the glyph and codec maps.
#pragma once

#include <pthread.h>

namespace camcore {

class CFontMutex {
public:
    CFontMutex() = default;
    CFontMutex(const CFontMutex&) = delete;
    CFontMutex& operator=(const CFontMutex&) = delete;
    // Not destroyed: a detached loader may still hold it while the process exits.
    virtual ~CFontMutex() = default;
    void Lock() { pthread_mutex_lock(&mutex_); }
    void UnLock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

// Holds a CFontMutex for one scope.
class FontLockGuard {
public:
    explicit FontLockGuard(CFontMutex& m) : m_(m) { m_.Lock(); }
    ~FontLockGuard() { m_.UnLock(); }
    FontLockGuard(const FontLockGuard&) = delete;
    FontLockGuard& operator=(const FontLockGuard&) = delete;

private:
    CFontMutex& m_;
};

}  // namespace camcore
