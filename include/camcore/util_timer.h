/* camcore timer module: up to ten periodic callbacks of one process, run by
 * a checking thread that wakes every 5 seconds, and sleeps that a run flag
 * can cut short.
 */
#ifndef CAMCORE_UTIL_TIMER_H
#define CAMCORE_UTIL_TIMER_H

#include "camcore/base.h"

#define TIMER_MAX_ENTRIES   10
/* Seconds between two checks of the table. */
#define TIMER_CHECK_PERIOD_S 5

CAMCORE_BEGIN_DECLS

/* A timer: its callback (called with 0) names it. */
typedef struct timer {
    int32_t interval;                  /* seconds */
    void (*callback)(int32_t arg);
} timer;

/* Makes the table lock on first use and starts a checking thread that runs
 * while *stop is 0; 0, -1 when the lock cannot be made, or the thread
 * library's error number. */
int TimerModuleInit(int* stop);
/* Stops and waits for every checking thread, then drops the table lock; 0.
 * Timers stay registered for a later TimerModuleInit. */
int TimerModuleDestory(void);
/* Registers the timer (first due now + interval) or, for a callback already
 * there, replaces its interval and due time; 0, or -1 before
 * TimerModuleInit, for a null timer or callback, or with ten timers. */
int AddTimer(const timer* t);
/* Removes the timer with that callback (0 also when there is none); -1
 * only before TimerModuleInit. */
int DeleteTimer(const timer* t);
/* 1, 0 or -1 as time a is later than, equal to or earlier than time b. */
int TimevalCompare(long sec_a, long usec_a, long sec_b, long usec_b);
/* The checking thread's body: checks, then sleeps 5 s, while *stop is 0. */
void* CheckTimeThr(int* stop);

/* Sleeps n seconds. */
int SLEEP_SECOND(int n);
/* Sleeps n seconds in 100 ms steps while *run stays non-zero (returns at
 * once when it is 0; a null run sleeps plainly). */
int SLEEP_SECOND_if_run(int n, int* run);
/* Sleeps ms / 100 steps of 100 ms while *run stays non-zero; below 100 ms,
 * or with a null run, sleeps ms plainly. */
int SLEEP_MSECOND_if_run(int ms, int* run);

CAMCORE_END_DECLS

#endif /* CAMCORE_UTIL_TIMER_H */
