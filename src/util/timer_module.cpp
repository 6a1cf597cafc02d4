// The timer module: a table of periodic callbacks checked by a thread.
#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "camcore/util_timer.h"
#include "diag/log.h"
#include "util/timer_module.h"

namespace {

// Runs callbacks at intervals of whole seconds from a table that one or more checking threads
// scan. TimerModuleInit opens the table for AddTimer and DeleteTimer and starts a thread in
// CheckTimeThr, which fires what is due, then sleeps for the check period. The callback pointer is
// the key of an entry, so each function has at most one timer. g_table_lock guards the table and
// g_ready, g_threads_lock the thread list.
struct Entry {
    int32_t interval;
    void (*callback)(int32_t);
    long due_sec;
    long due_usec;
};

// The table lock exists between TimerModuleInit and TimerModuleDestory.
bool g_ready = false;
pthread_mutex_t g_table_lock = PTHREAD_MUTEX_INITIALIZER;
Entry g_table[TIMER_MAX_ENTRIES];
int g_count = 0;

// Threads started by TimerModuleInit; Destory stops and joins them before
// the table goes.
std::mutex g_threads_lock;
std::vector<pthread_t> g_threads;
std::atomic<bool> g_stopping{false};
std::atomic<int> g_period_ms{TIMER_CHECK_PERIOD_S * 1000};

// The monotonic clock keeps due times unaffected when the wall clock is set.
void Now(long* sec, long* usec) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    *sec = static_cast<long>(ts.tv_sec);
    *usec = ts.tv_nsec / 1000;
}

void SleepMs(int ms) {
    struct timespec ts = {ms / 1000, static_cast<long>(ms % 1000) * 1000000};
    // nanosleep writes the remaining time back into ts, so a signal does not shorten the sleep.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void* ThreadMain(void* arg) {
    CheckTimeThr(static_cast<int*>(arg));
    return nullptr;
}

}  // namespace

namespace camcore {
void SetTimerCheckPeriodMsForTest(int ms) { g_period_ms.store(ms > 0 ? ms : TIMER_CHECK_PERIOD_S * 1000); }
}  // namespace camcore

extern "C" {

int TimevalCompare(long sec_a, long usec_a, long sec_b, long usec_b) {
    if (sec_a != sec_b) return sec_a > sec_b ? 1 : -1;
    if (usec_a != usec_b) return usec_a > usec_b ? 1 : -1;
    return 0;
}

// stop may be null; otherwise it must stay valid until the thread has ended, since CheckTimeThr
// keeps reading it. A failure returns the pthread_create error number, not -1.
int TimerModuleInit(int* stop) {
    pthread_mutex_lock(&g_table_lock);
    g_ready = true;
    pthread_mutex_unlock(&g_table_lock);
    g_stopping.store(false);
    pthread_t tid;
    int err = pthread_create(&tid, nullptr, ThreadMain, stop);
    if (err != 0) {
        CAM_LOG_AS("CreateCheckTimeThr", DEBUG_LEVEL_ERROR, "create ethread fail(%s)\n\n", strerror(err));
        return err;
    }
    std::lock_guard<std::mutex> lock(g_threads_lock);
    g_threads.push_back(tid);
    return 0;
}

int TimerModuleDestory(void) {
    g_stopping.store(true);
    std::vector<pthread_t> threads;
    {
        std::lock_guard<std::mutex> lock(g_threads_lock);
        threads.swap(g_threads);
    }
    // Joined without holding the table lock, which a thread may still need to finish its pass. The
    // wait lasts as long as any callback in progress.
    for (pthread_t t : threads) pthread_join(t, nullptr);
    pthread_mutex_lock(&g_table_lock);
    g_ready = false;
    pthread_mutex_unlock(&g_table_lock);
    return 0;
}

int AddTimer(const timer* t) {
    pthread_mutex_lock(&g_table_lock);
    if (!g_ready || t == nullptr || t->callback == nullptr) {
        pthread_mutex_unlock(&g_table_lock);
        return -1;
    }
    long sec, usec;
    Now(&sec, &usec);
    // The first call comes one interval from now: added at 100.25 s with interval 5, it is due at
    // 105.25 s.
    Entry e = {t->interval, t->callback, sec + t->interval, usec};
    for (int i = 0; i < g_count; ++i) {
        if (g_table[i].callback == t->callback) {
            // Adding a callback again replaces its interval and restarts its countdown.
            g_table[i] = e;
            pthread_mutex_unlock(&g_table_lock);
            return 0;
        }
    }
    if (g_count >= TIMER_MAX_ENTRIES) {
        pthread_mutex_unlock(&g_table_lock);
        CAM_ERR("too many timer\n\n");
        return -1;
    }
    g_table[g_count++] = e;
    pthread_mutex_unlock(&g_table_lock);
    return 0;
}

// Only the callback of t is compared. A null or unknown timer still returns 0; -1 means the module
// is not ready.
int DeleteTimer(const timer* t) {
    pthread_mutex_lock(&g_table_lock);
    if (!g_ready) {
        pthread_mutex_unlock(&g_table_lock);
        return -1;
    }
    for (int i = 0; t != nullptr && i < g_count; ++i) {
        if (g_table[i].callback != t->callback) continue;
        // Closes the gap, because scans rely on the used entries being the first g_count.
        memmove(&g_table[i], &g_table[i + 1], sizeof(Entry) * static_cast<size_t>(g_count - i - 1));
        --g_count;
        memset(&g_table[g_count], 0, sizeof(Entry));
        break;
    }
    pthread_mutex_unlock(&g_table_lock);
    return 0;
}

void* CheckTimeThr(int* stop) {
    auto running = [stop] { return (stop == nullptr || *stop == 0) && !g_stopping.load(); };
    while (running()) {
        pthread_mutex_lock(&g_table_lock);
        for (int i = 0; i < g_count; ++i) {
            long sec, usec;
            // Read anew for each entry, as an earlier callback may have taken long.
            Now(&sec, &usec);
            if (TimevalCompare(sec, usec, g_table[i].due_sec, g_table[i].due_usec) >= 0) {
                // Runs with g_table_lock held, so a callback must not call AddTimer or
                // DeleteTimer: the lock is not recursive. A slow callback delays the others.
                g_table[i].callback(0);
                // Counted from this check, not from the old due time: due at 105, seen at 107 with
                // interval 5, it is next due at 112.
                g_table[i].due_sec = sec + g_table[i].interval;
                g_table[i].due_usec = usec;
            }
        }
        pthread_mutex_unlock(&g_table_lock);
        // The period in steps of 100 ms, so that stopping is quick.
        for (int slept = 0; slept < g_period_ms.load() && running();) {
            int step = g_period_ms.load() - slept < 100 ? g_period_ms.load() - slept : 100;
            SleepMs(step);
            slept += step;
        }
    }
    return nullptr;
}

int SLEEP_SECOND(int n) {
    if (n > 0) SleepMs(n * 1000);
    return 0;
}

// Sleeps in tenths of a second, so clearing *run ends the wait after about 100 ms at most.
int SLEEP_SECOND_if_run(int n, int* run) {
    if (run == nullptr) return SLEEP_SECOND(n);
    for (int i = 0; i < n * 10 && *run != 0; ++i) SleepMs(100);
    return 0;
}

int SLEEP_MSECOND_if_run(int ms, int* run) {
    if (run == nullptr || ms < 100) {
        if (ms > 0) SleepMs(ms);
        return 0;
    }
    // Whole steps only: 250 ms sleeps for 200. Below 100 ms the flag is not consulted.
    for (int i = 0; i < ms / 100 && *run != 0; ++i) SleepMs(100);
    return 0;
}

}  // extern "C"
