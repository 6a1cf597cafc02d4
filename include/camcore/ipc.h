/* camcore IPC primitives: module queues, semaphore handles, the system
 * shared segment with its per-process slots, and whole-file locks.
 *
 * Every queue and segment key is ftok(MSG_KEY_PATH, project id).  Records on
 * a module queue begin with a 32-bit message type; sizes given here are whole
 * record sizes (type included), as the camera's peers count them.
 */
#ifndef CAMCORE_IPC_H
#define CAMCORE_IPC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MSG_KEY_PATH "/opt/ch"

/* Project ids / process indices. */
enum {
    PROC_SYSTEM = 1,   /* mainctrl */
    PROC_MEDIA = 2,    /* media_server */
    PROC_WEB = 3,
    PROC_RECORD = 5,   /* record_server */
    PROC_AUX = 6,
    PROC_HIK = 7,
    PROC_JUAN = 8,
    PROC_P2P = 9,
    PROC_AC2 = 12,
    PROC_GB28181 = 15,
    PROC_HB = 16,
    PROC_SHMPOOL = 17,
    PROC_LOG = 19,
    PROC_STREAM = 21,
    PROC_SHMCONFIG = 22,
    PROCESS_KEY_END = 22
};

#define SHM_SLOT_SHIFT   15
#define SHM_SLOT_SIZE    (1 << SHM_SLOT_SHIFT)  /* 32768 */
#define SHM_SYSTEM_SIZE  0x88000                /* 17 slots */
#define SHM_SYSTEM_SIZE_LESS 0x40000            /* 8 slots, with LESS_PROCESS_FLAG */
#define LESS_PROCESS_FLAG "/optc/ch/less_process.flag"

/* Module queues.  All return the kernel's result or -1. */
int MsgInit(int project_id);      /* open, creating if absent (mode 0660) */
int MsgInitWait(int project_id);  /* wait up to 10 s for it to exist; never creates */
int MsgSend(int qid, void* record, unsigned record_size);              /* blocking */
int MsgRecv(int qid, long type, void* record, unsigned record_size);   /* blocking; bytes of body */
int MsgSendRecv(int qid, long type, void* record, unsigned record_size);
int MsgKill(int qid);             /* removes the queue; 0 */
int IdCompareID(const int* a, const int* b); /* *a - *b */

/* Semaphore handles: process-private, non-recursive mutexes.  0 is invalid. */
typedef uintptr_t SemHandle;
SemHandle SemCreate(void);        /* new handle, or 0 */
int SemWait(SemHandle h);         /* 0, or -1 for handle 0 */
int SemRelease(SemHandle h);
int SemDestroy(SemHandle h);      /* destroys and frees; 0, or -1 for handle 0 */

/* Shared segments.  ShmInit/ShmInitSize make the segment current for
 * ShmRead/ShmWrite, which refuse ranges outside it (-1). */
int ShmInit(int project_id);                    /* system-sized segment id, or -1 */
int ShmInitSize(int project_id, unsigned size); /* segment id, or -1 */
int ShmRead(int offset, void* dst, int length);        /* 0, or -1 */
int ShmWrite(int offset, const void* src, int length); /* 0, or -1 */
int ShmRelease(int shmid);                      /* result of IPC_RMID */
int GetShmOffset(int process_index);            /* slot number; 0 if not in the table */
/* Size in bytes of the current segment, 0 when there is none. */
unsigned ShmCurrentSize(void);

/* Whole-file write lock: descriptor, -1 if the file cannot be opened,
 * -2 if another process holds the lock (never waits). */
int createFileLock(const char* path);
int deleteFileLock(int fd);       /* unlocks and closes; 0, or -1 */

#ifdef __cplusplus
}

/* A lock that remembers since when and from which line it is held. */
#include <pthread.h>
class CMutex {
public:
    CMutex();
    virtual ~CMutex();
    void Lock(unsigned int line = 0);
    int TryLock();          /* 0 when taken, non-zero when busy */
    void Unlock();
    void UnLock() { Unlock(); }
    uint64_t GetLockedTime();               /* ms held, 0 when free */
    bool IsLockedExeedtime(uint64_t limit); /* held longer than limit ms */
    unsigned int GetLockedLine();
private:
    pthread_mutex_t m_mutex;
    uint64_t m_lockedTime;
    uint32_t m_lockedLine;
};
#endif

#endif
