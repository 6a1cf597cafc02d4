/* camcore IPC primitives: module queues, semaphore handles, the system
 * shared segment with its per-process slots, and whole-file locks.
 *
 * Every queue and segment key is ftok(MSG_KEY_PATH, project id).  Records on
 * a module queue begin with a 32-bit message type; sizes given here are whole
 * record sizes (type included), as the camera's peers count them.
 */
#ifndef CAMCORE_IPC_H
#define CAMCORE_IPC_H

#include "camcore/base.h"

CAMCORE_BEGIN_DECLS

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

/* Module queues.  Queues are created with mode 0660. */
/* Opens the queue of the project id, creating it if absent; queue id or -1. */
int MsgInit(int project_id);
/* Waits up to 10 s (1000 tries, 10 ms apart) for the queue to exist; never
 * creates it.  Queue id or -1. */
int MsgInitWait(int project_id);
/* Blocking send of the record (record_size - 4 body bytes); the kernel's result. */
int MsgSend(int qid, void* record, unsigned record_size);
/* Blocking receive of a record of the type into record (at most
 * record_size - 4 body bytes, type written at offset 0); bytes of body or -1. */
int MsgRecv(int qid, long type, void* record, unsigned record_size);
/* MsgSend, then (if that succeeded) MsgRecv of the type into the same record. */
int MsgSendRecv(int qid, long type, void* record, unsigned record_size);
/* Removes the queue; 0. */
int MsgKill(int qid);
/* *a - *b (wrapping): orders records that begin with an int identifier. */
int IdCompareID(const int* a, const int* b);

/* Semaphore handles: process-private, non-recursive mutexes.  0 is invalid. */
typedef uintptr_t SemHandle;
/* A new handle owned by the caller (free with SemDestroy), or 0. */
SemHandle SemCreate(void);
/* Takes the lock; 0, or -1 for handle 0. */
int SemWait(SemHandle h);
/* Releases the lock; 0, or -1 for handle 0. */
int SemRelease(SemHandle h);
/* Destroys and frees the handle; 0, or -1 for handle 0. */
int SemDestroy(SemHandle h);

/* Shared segments.  ShmInit/ShmInitSize make the segment current for
 * ShmRead/ShmWrite, which attach it for each call and refuse ranges outside
 * it (-1, nothing copied). */
/* System-sized segment (0x40000 bytes with LESS_PROCESS_FLAG, else 0x88000),
 * created if absent, else the existing one; segment id or -1. */
int ShmInit(int project_id);
/* Segment of the given size, created if absent, else the existing one;
 * segment id or -1 (then there is no current segment). */
int ShmInitSize(int project_id, unsigned size);
/* Copies length bytes of the current segment at offset into dst; 0, or -1. */
int ShmRead(int offset, void* dst, int length);
/* Copies length bytes from src into the current segment at offset; 0, or -1. */
int ShmWrite(int offset, const void* src, int length);
/* Removes the segment; the result of IPC_RMID. */
int ShmRelease(int shmid);
/* Slot number of the process index (byte offset = slot << SHM_SLOT_SHIFT);
 * 0 if the index is not in s_shmoffset_array. */
int GetShmOffset(int process_index);
/* Size in bytes of the current segment, 0 when there is none. */
unsigned ShmCurrentSize(void);

/* One (process index, slot number) pair of the slot table. */
typedef struct ShmOffsetEntry {
    int process;
    int slot;
} ShmOffsetEntry;
/* The slot table, ended by a pair whose process index is 0. */
extern const ShmOffsetEntry s_shmoffset_array[];

/* Whole-file write lock on an existing file: the descriptor holding it, -1 if
 * the file cannot be opened, -2 if another process holds the lock (never
 * waits). */
int createFileLock(const char* path);
/* Unlocks and closes the descriptor; 0, or -1 when the unlock failed. */
int deleteFileLock(int fd);

CAMCORE_END_DECLS

#ifdef __cplusplus
/* A process-private lock that remembers since when and from which source
 * line it is held. */
#include <pthread.h>
class CAMCORE_API CMutex {
public:
    CMutex();
    virtual ~CMutex();
    /* Takes the lock (blocking) and records the time and the line. */
    void Lock();
    void Lock(unsigned int line);
    /* 0 when taken (time recorded, line 0), non-zero when busy. */
    int TryLock();
    /* Releases the lock and clears the time and line. */
    void Unlock();
    void UnLock() { Unlock(); }
    /* Milliseconds held, 0 when free. */
    uint64_t GetLockedTime();
    /* Held for longer than limit milliseconds. */
    bool IsLockedExeedtime(uint64_t limit);
    /* The line given to Lock; 0 when free. */
    unsigned int GetLockedLine();
private:
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;
    pthread_mutex_t m_mutex;
    uint64_t m_lockedTime;
    uint32_t m_lockedLine;
};
#endif

#endif
