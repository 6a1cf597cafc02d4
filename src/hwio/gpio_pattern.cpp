// Output patterns on GPIO pins: pulse, flicker, complementary flicker and
// double flicker, one detached thread per slot.
#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <type_traits>

#include "camcore/diag.h"
#include "diag/log.h"
#include "hwio/gpio_internal.h"

extern "C" {
GpioThreadInfo g_gpio_threadinfo[GPIO_THREAD_SLOTS];
}

// The slot's thread field is read and written atomically as an integer.
static_assert(std::is_integral<pthread_t>::value || std::is_pointer<pthread_t>::value,
              "pthread_t must be a scalar");

namespace {

// Claiming a slot for a pin pair.
std::mutex g_claim_lock;
// Held while a pattern thread is created and its handle stored: the thread
// takes it once before it runs, so it never ends before its slot names it.
std::mutex g_start_lock;

constexpr unsigned kStopPollUs = 200 * 1000;
// A pattern thread sleeps until its next change, but never longer than
// this, so that a run flag cleared from outside the stop calls is still
// seen soon.  (Waking every 10 ms cost 32 patterns some 5% of a core.)
constexpr uint32_t kMaxNapMs = 100;

// The stop calls wake the sleeping pattern threads through this.  Never
// destroyed: detached pattern threads may still wait on it while the
// process exits, and destroying a condition with waiters blocks.
std::mutex& NapLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::condition_variable& NapWake() {
    static auto* wake = new std::condition_variable;
    return *wake;
}

pthread_t LoadThread(const GpioThreadInfo* s) { return __atomic_load_n(&s->thread, __ATOMIC_ACQUIRE); }
int32_t LoadRun(const GpioThreadInfo* s) { return __atomic_load_n(&s->run, __ATOMIC_ACQUIRE); }

// Every way out of a pattern thread ends here.
void ClearSlot(GpioThreadInfo* s) {
    __atomic_store_n(&s->run, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&s->thread, pthread_t{}, __ATOMIC_RELEASE);
}

uint32_t NowMs() { return GetCurrentTimeStamp(); }

// Sleeps up to ms (at least 1, at most kMaxNapMs), less when stopped.
void Nap(const GpioThreadInfo* s, uint32_t ms) {
    ms = ms < 1 ? 1 : (ms > kMaxNapMs ? kMaxNapMs : ms);
    std::unique_lock<std::mutex> hold(NapLock());
    NapWake().wait_for(hold, std::chrono::milliseconds(ms), [s] { return LoadRun(s) == 0; });
}

// What is left of a wait of `total` ms begun at `since`, or 0.
uint32_t Left(uint32_t since, int total) {
    const uint32_t gone = NowMs() - since;
    return gone >= static_cast<uint32_t>(total) ? 0 : static_cast<uint32_t>(total) - gone;
}

void StopSlot(GpioThreadInfo* s) {
    {
        std::lock_guard<std::mutex> hold(NapLock());
        __atomic_store_n(&s->run, 0, __ATOMIC_RELEASE);
    }
    NapWake().notify_all();
}

enum class Pattern { kPulse, kFlicker, kDoubleFlicker };

struct PatternArgs {
    GpioThreadInfo* slot;
    Pattern pattern;
    int long_time;
};

void WritePair(int pin1, int pin2, int level) {
    io_out_write(pin1, level, 0);
    if (pin2 >= 0) io_out_write(pin2, level ? 0 : 1, 0);
}

void RunPulse(GpioThreadInfo* s, int pin, int value, int duration) {
    CAM_LOG_AS("io_output_thread", DEBUG_LEVEL_INFO, "thread_start, duration= %d s...\n\n", duration);
    io_out_write(pin, value, 0);
    const uint32_t start = NowMs();
    for (uint32_t left; LoadRun(s) && (left = Left(start, duration)) > 0;) Nap(s, left);
    io_out_write(pin, value ? 0 : 1, 0);
    CAM_LOG_AS("io_output_thread", DEBUG_LEVEL_INFO, "thread exited.\n\n");
}

void RunFlicker(GpioThreadInfo* s, int pin1, int pin2, int value, int period) {
    CAM_LOG_AS("io_output_thread_flicker", DEBUG_LEVEL_INFO, "thread_start, duration= %d s...\n\n", period);
    int level = value;
    WritePair(pin1, pin2, level);
    if (period == 0) return;
    uint32_t last = NowMs();
    while (LoadRun(s)) {
        const uint32_t left = Left(last, period);
        if (left > 0) {
            Nap(s, left);
            continue;
        }
        level = level ? 0 : 1;
        WritePair(pin1, pin2, level);
        last = NowMs();
    }
    CAM_LOG_AS("io_output_thread_flicker", DEBUG_LEVEL_INFO, "thread exited.\n\n");
}

void RunDoubleFlicker(GpioThreadInfo* s, int pin, int value, int short_time, int long_time) {
    CAM_LOG_AS("io_output_thread_double_flicker", DEBUG_LEVEL_INFO,
               "thread_start, shorttime= %d s, longtime = %d s...\n\n", short_time, long_time);
    if (short_time == 0 || long_time == 0) return;
    int level = value;
    int blinks = 0;
    bool pausing = false;
    uint32_t last = NowMs();
    while (LoadRun(s)) {
        const uint32_t left = Left(last, pausing ? long_time : short_time);
        if (left > 0) {
            Nap(s, left);
            continue;
        }
        if (!pausing) {
            level = level ? 0 : 1;
            if (blinks == 2) {
                io_out_write(pin, 1, 0);
                level = 1;
                pausing = true;
            } else {
                io_out_write(pin, level, 0);
                ++blinks;
            }
            last = NowMs();
        } else {
            io_out_write(pin, 0, 0);
            level = 0;
            blinks = 0;
            pausing = false;
            last = NowMs();
        }
    }
    CAM_LOG_AS("io_output_thread_double_flicker", DEBUG_LEVEL_INFO, "thread exited.\n\n");
}

void* PatternThread(void* p) {
    PatternArgs args = *static_cast<PatternArgs*>(p);
    delete static_cast<PatternArgs*>(p);
    { std::lock_guard<std::mutex> wait_for_handle(g_start_lock); }
    GpioThreadInfo* s = args.slot;
    const int pin1 = s->pin1, pin2 = s->pin2, value = s->value, time = s->time;
    switch (args.pattern) {
    case Pattern::kPulse: RunPulse(s, pin1, value, time); break;
    case Pattern::kFlicker: RunFlicker(s, pin1, pin2, value, time); break;
    case Pattern::kDoubleFlicker: RunDoubleFlicker(s, pin1, value, time, args.long_time); break;
    }
    ClearSlot(s);
    return nullptr;
}

// Starts the pattern on the slot unless a thread already runs there (then
// false and *busy).  0 started or busy, -1 when no thread could be made.
int StartPattern(GpioThreadInfo* s, Pattern pattern, int value, int time, int long_time, bool* busy) {
    std::lock_guard<std::mutex> hold(g_start_lock);
    if (busy) *busy = false;
    if (LoadThread(s) != pthread_t{}) {
        if (busy) *busy = true;
        return 0;
    }
    s->value = value;
    s->time = time;
    __atomic_store_n(&s->run, 1, __ATOMIC_RELEASE);
    auto* args = new (std::nothrow) PatternArgs{s, pattern, long_time};
    if (args == nullptr) {
        __atomic_store_n(&s->run, 0, __ATOMIC_RELEASE);
        return -1;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t tid;
    const int rc = pthread_create(&tid, &attr, PatternThread, args);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete args;
        __atomic_store_n(&s->run, 0, __ATOMIC_RELEASE);
        CAM_LOG_AS("io_output_start", DEBUG_LEVEL_ERROR, "pthread_create failed: %s\n", strerror(rc));
        return -1;
    }
    __atomic_store_n(&s->thread, tid, __ATOMIC_RELEASE);
    return 0;
}

// Stops every running pattern that the predicate picks and waits for its
// thread to clear the slot.
template <typename Pick>
void StopSlots(const char* func, const char* waiting, bool verbose, Pick pick) {
    for (GpioThreadInfo& s : g_gpio_threadinfo) {
        int32_t pin1, pin2;
        {
            std::lock_guard<std::mutex> hold(g_claim_lock);
            pin1 = s.pin1;
            pin2 = s.pin2;
        }
        if (!pick(pin1, pin2)) continue;
        const pthread_t tid = LoadThread(&s);
        if (tid == pthread_t{}) continue;
        if (verbose)
            CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "begin to stop IO output. pParam->threadid=%d\n",
                       static_cast<int>(tid));
        StopSlot(&s);
        uint32_t said = 0;
        bool first = true;
        while (LoadThread(&s) != pthread_t{}) {
            const uint32_t now = GetCurrentTimeStamp();
            if (first || now - said >= 1000) {
                CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "%s", waiting);
                said = now;
                first = false;
            }
            usleep(kStopPollUs);
        }
        CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "end to stop IO output. pParam->threadid=%d\n", static_cast<int>(tid));
        ClearSlot(&s);
    }
}

const char kWaitThread[] = "waitting for io_output_thread exit...\n\n";
const char kWaitPair[] = "waitting for io_output_thread_flicker2 exit...\n\n";

void StopPin(const char* func, int gpio, bool verbose) {
    if (gpio < 0) return;
    StopSlots(func, kWaitThread, verbose, [gpio](int32_t a, int32_t b) { return a == gpio || b == gpio; });
}

GpioThreadInfo* Slot(int pin1, int pin2) {
    camcore::IoArraySelect();  // its slot reset must never come after a start
    return GetGpioThreadHandle(pin1, pin2);
}

}  // namespace

extern "C" {

int InitGpioThread(void) {
    std::lock_guard<std::mutex> hold(g_claim_lock);
    for (GpioThreadInfo& s : g_gpio_threadinfo) {
        s.pin1 = -1;
        s.pin2 = -1;
        s.value = 0;
        s.time = 0;
        ClearSlot(&s);
    }
    return 0;
}

GpioThreadInfo* GetGpioThreadHandle(int pin1, int pin2) {
    std::lock_guard<std::mutex> hold(g_claim_lock);
    for (GpioThreadInfo& s : g_gpio_threadinfo)
        if (s.pin1 == pin1 && s.pin2 == pin2) return &s;
    for (GpioThreadInfo& s : g_gpio_threadinfo) {
        if (s.pin1 < 0 && s.pin2 < 0) {
            s.pin1 = pin1;
            s.pin2 = pin2;
            return &s;
        }
    }
    printf("%s:%d Get GPIO thread failed\n", __FUNCTION__, __LINE__);
    fflush(stdout);
    return nullptr;
}

int io_output_start(int gpio, int value, int duration) {
    if (gpio < 0) return -1;
    if (duration == 0) {
        camcore::IoArraySelect();
        StopPin(__FUNCTION__, gpio, false);
        io_out_write(gpio, value, 0);
        return 0;
    }
    GpioThreadInfo* s = Slot(gpio, -1);
    if (s == nullptr) return 0;
    bool busy = false;
    const int rc = StartPattern(s, Pattern::kPulse, value, duration, 0, &busy);
    if (busy) CAM_INFO("exist pParam->threadid=%d!\n", static_cast<int>(LoadThread(s)));
    return rc;
}

int io_output_flicker(int gpio, int period) {
    if (period == 0) return 0;
    if (gpio < 0) return -1;
    camcore::IoArraySelect();
    StopPin(__FUNCTION__, gpio, false);
    GpioThreadInfo* s = Slot(gpio, -1);
    if (s == nullptr) return 0;
    return StartPattern(s, Pattern::kFlicker, 0, period, 0, nullptr);
}

int io_output_flicker2_stop(int gpio1, int gpio2, int value) {
    camcore::IoArraySelect();
    StopSlots(__FUNCTION__, kWaitPair, false, [gpio1, gpio2](int32_t a, int32_t b) {
        return (gpio1 >= 0 && (a == gpio1 || b == gpio1)) || (gpio2 >= 0 && (a == gpio2 || b == gpio2)) ||
               (a == gpio1 && b == gpio2);
    });
    if (gpio1 >= 0) io_out_write(gpio1, value, 0);
    if (gpio2 >= 0) io_out_write(gpio2, value, 0);
    return 0;
}

int io_output_flicker2(int gpio1, int gpio2, int value, int period) {
    if (gpio1 < 0) return -1;
    io_output_flicker2_stop(gpio1, gpio2, value);
    GpioThreadInfo* s = Slot(gpio1, gpio2);
    if (s == nullptr) return 0;
    return StartPattern(s, Pattern::kFlicker, value, period, 0, nullptr);
}

int io_output_double_flicker2(int gpio, int value, int short_time, int long_time) {
    if (gpio < 0) return -1;
    camcore::IoArraySelect();
    StopPin(__FUNCTION__, gpio, false);
    io_out_write(gpio, value, 0);
    GpioThreadInfo* s = Slot(gpio, -1);
    if (s == nullptr) return 0;
    return StartPattern(s, Pattern::kDoubleFlicker, value, short_time, long_time, nullptr);
}

int io_output_stop(int gpio) {
    StopPin(__FUNCTION__, gpio, false);
    return 0;
}

int io_output_stop_ex(int gpio) {
    StopPin(__FUNCTION__, gpio, true);
    CAM_INFO("io_output_stop_ex exit!!!\n\n");
    return 0;
}

}  // extern "C"
