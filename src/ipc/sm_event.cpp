// One-shot timers on SIGALRM.  The list lives in a fixed pool: the handler
// only unlinks nodes, it never allocates or frees.
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "camcore/ipc_msgq.h"

namespace {

// Pending timers at most; untouched pool pages cost no memory.
constexpr int kPoolSize = 1024;

struct Timer {
    bool used;
    int id;
    int64_t expiry;   // monotonic seconds
    sm_event_callback callback;
    char name[MSGQ_EVENT_NAME_LEN];
    uint16_t unnamed;
    Timer* prev;
    Timer* next;
};

Timer g_pool[kPoolSize];
Timer* g_head = nullptr;
Timer* g_tail = nullptr;
int g_counter = 0;
// Set while a thread changes the list; a handler that finds it set tries
// again a second later instead of touching the list.
std::atomic<bool> g_busy{false};

int64_t Now() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec;
}

void Unlink(Timer* t) {
    if (t->prev) t->prev->next = t->next;
    else g_head = t->next;
    if (t->next) t->next->prev = t->prev;
    else g_tail = t->prev;
    t->prev = t->next = nullptr;
    t->used = false;
}

void OnAlarm(int);

// Fires every timer that is due, then sets the alarm for the next one.
void Arm() {
    while (g_head != nullptr) {
        int64_t left = g_head->expiry - Now();
        if (left >= 1) {
            signal(SIGALRM, OnAlarm);
            alarm(static_cast<unsigned>(left));
            return;
        }
        Timer fired = *g_head;
        Unlink(g_head);
        if (fired.callback) {
            if (fired.unnamed) fired.callback(fired.id, nullptr, 1);
            else fired.callback(fired.id, fired.name, 0);
        }
    }
}

void OnAlarm(int) {
    alarm(0);
    bool expected = false;
    if (!g_busy.compare_exchange_strong(expected, true)) {
        alarm(1);
        return;
    }
    Arm();
    g_busy.store(false);
}

// Keeps this thread's SIGALRM handler and other threads' handlers away from
// the list while it changes.
class ListGuard {
public:
    ListGuard() {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &s, &old_);
        bool expected = false;
        while (!g_busy.compare_exchange_weak(expected, true)) {
            expected = false;
            sched_yield();
        }
    }
    ~ListGuard() {
        g_busy.store(false);
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
private:
    sigset_t old_;
};

}  // namespace

extern "C" {

void check_signal(int signo) { sig_received = signo; }
void check_alarm_signal(void) { sig_received = SIGALRM; }

void sm_eventInit(void) {
    ListGuard guard;
    alarm(0);
    while (g_head != nullptr) Unlink(g_head);
    g_counter = 0;
    signal(SIGALRM, OnAlarm);
}

int sm_eventAdd(int delay, sm_event_callback callback, const char* name) {
    if (delay < 1) return -1;
    ListGuard guard;
    alarm(0);
    Timer* t = nullptr;
    for (Timer& slot : g_pool) {
        if (!slot.used) {
            t = &slot;
            break;
        }
    }
    if (t == nullptr) {
        Arm();
        return -1;
    }
    memset(t, 0, sizeof *t);
    t->used = true;
    t->id = g_counter;
    g_counter = g_counter >= MSGQ_EVENT_MAX_ID ? 0 : g_counter + 1;
    t->expiry = Now() + delay;
    t->callback = callback;
    if (name != nullptr) {
        strncpy(t->name, name, sizeof t->name - 1);
    } else {
        t->unnamed = 1;
    }
    // After every timer due at the same second or earlier.
    Timer* after = g_tail;
    while (after != nullptr && after->expiry > t->expiry) after = after->prev;
    t->prev = after;
    t->next = after ? after->next : g_head;
    if (t->next) t->next->prev = t;
    else g_tail = t;
    if (after) after->next = t;
    else g_head = t;
    const int id = t->id;
    Arm();
    return id;
}

void sm_eventClear(int id) {
    ListGuard guard;
    alarm(0);
    for (Timer* t = g_head; t != nullptr; t = t->next) {
        if (t->id == id) {
            Unlink(t);
            break;
        }
    }
    Arm();
}

void sm_eventFlush(void) {
    ListGuard guard;
    alarm(0);
    while (g_head != nullptr) Unlink(g_head);
}

}  // extern "C"
