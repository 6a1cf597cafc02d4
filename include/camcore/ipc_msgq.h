/* camcore shared message queue and machine status table: the older System V
 * facilities with plain numeric keys.
 *
 * Semaphore sets 100 (semaphore 0 guards the shared message queue) and 200
 * (the machine status table); segment 299, a ring of one hundred 112-byte
 * pages that the COMM module (0) creates and clears and the APP module (1)
 * attaches to; segment 388, the 108-byte machine status table.  New objects
 * are 0660 and belong to the creating user and group.  Progress texts go to
 * standard output when `debug` exceeds each text's threshold.
 */
#ifndef CAMCORE_IPC_MSGQ_H
#define CAMCORE_IPC_MSGQ_H

#include "camcore/base.h"

#define MSGQ_SEM_KEY        100
#define MSTAT_SEM_KEY       200
#define MSGQ_SHM_KEY        299
#define MSTAT_SHM_KEY       388
#define MSGQ_PAGES          100
#define MSGQ_PAGE_SIZE      112
#define MSTAT_TABLE_SIZE    108
/* Seconds put and take wait for the queue's semaphore. */
#define MSGQ_LOCK_TIMEOUT_S 5
/* Timer ids run 0..MSGQ_EVENT_MAX_ID, then start again at 0. */
#define MSGQ_EVENT_MAX_ID   256
#define MSGQ_EVENT_NAME_LEN 128

/* The shared message queue as it lies in segment 299 (native byte order). */
typedef struct SharedMsgQueue {
    uint16_t count;   /* pages in the queue, 0..100 */
    uint16_t head;    /* next page to take, 0..99 */
    uint16_t tail;    /* next free page, 0..99 */
    uint8_t  pages[MSGQ_PAGES][MSGQ_PAGE_SIZE];
} SharedMsgQueue;
CAM_CHECK_SIZE(SharedMsgQueue, 11206);
CAM_CHECK_OFFSET(SharedMsgQueue, head, 2);
CAM_CHECK_OFFSET(SharedMsgQueue, tail, 4);
CAM_CHECK_OFFSET(SharedMsgQueue, pages, 6);

CAMCORE_BEGIN_DECLS

/* Verbosity of this module's texts; 0 at start. */
extern int debug;
/* Set by the timer callbacks (check_signal, check_alarm_signal). */
extern volatile int sig_received;
/* Set ids of InitSemaphore(100/200, ...); -1 before. */
extern int MSGQ_SEM;
extern int MSTAT_SEM;
/* Attach addresses of the queue and the table; null before. */
extern SharedMsgQueue* shmmsgqueue;
extern uint8_t* shmstatustb;

/* ---- semaphore sets and segments by plain key ---------------------------- */

/* Creates the set exclusively (then owner and mode 0660) or opens the
 * existing one; the set id, or -1. */
int sem_get(int key, int nsems);
/* Sets semaphores 0..n-1 to value; 1 (also for n < 1), -1 on the first
 * failure. */
int vq_sem_init(int semid, int nsems, int value);
/* Takes the semaphore: timeout < 0 blocks, 0 never waits, > 0 waits that many
 * seconds.  1 when taken, 0 on time-out (or when it would block), -1 on
 * error.  The lock is undone by the kernel if the holder dies. */
int semlock(int semid, int semnum, int timeout);
/* Releases the semaphore unless it is already 1 (it never goes above 1);
 * 1, or -1 on error. */
int semunlock(int semid, int semnum);
/* The semaphore's value, or -1. */
int sem_get_val(int semid, int semnum);
/* Removes the set; 1, or -1. */
int sem_remove(int semid);
/* As sem_get for a segment of size bytes; the segment id, or -1. */
int shm_get(int key, int size);
/* The attach address, or null. */
void* shm_attach(int shmid);
/* 0, or -1. */
int shm_detach(const void* addr);
/* 0, or -1. */
int shm_remove(int shmid);

/* ---- one-shot timers on SIGALRM ------------------------------------------ */

/* A timer's callback, run from the SIGALRM handler: (id, name, 0) for a
 * named timer, (id, NULL, 1) for an unnamed one.  It must be
 * async-signal-safe. */
typedef void (*sm_event_callback)(int id, const char* name, int unnamed);

/* Clears the timer list and the id counter and installs the SIGALRM handler. */
void sm_eventInit(void);
/* Adds a timer that fires after delay seconds (name copied up to 127
 * characters, or NULL); its id, or -1 for a delay below 1 or when 1024
 * timers are pending.  Equal expiries fire in the order added. */
int sm_eventAdd(int delay, sm_event_callback callback, const char* name);
/* Removes the timer with that id, if pending. */
void sm_eventClear(int id);
/* Removes every timer. */
void sm_eventFlush(void);
/* Store their signal (SIGALRM for the second) in sig_received. */
void check_signal(int signo);
void check_alarm_signal(void);

/* ---- the shared message queue and the status table ------------------------ */

/* Opens set 100 into MSGQ_SEM or set 200 into MSTAT_SEM and, with keep 0,
 * sets both semaphores to 1; 0, or -1 (also for any other key). */
int InitSemaphore(int key, int keep);
/* Gets and attaches the queue; module 0 clears it.  0, or -1. */
int setupSharedMsgqueue(int module);
/* Gets and attaches the status table; keep 0 clears it.  0, or -1. */
int setupMStatustb(int keep);
/* Copies one 112-byte page in at the tail; 0, or -1 when the queue is full,
 * its tail damaged, or its lock not taken within 5 s (nothing changed). */
int putMsgData(const void* page);
/* Copies the page at the head out; 0, 1 when empty, -1 when the head is
 * damaged or the lock not taken within 5 s (nothing changed). */
int takeMsgData(void* page);

CAMCORE_END_DECLS

#endif /* CAMCORE_IPC_MSGQ_H */
