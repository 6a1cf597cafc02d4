// Semaphore sets and segments by plain key, and the shared message queue and
// machine status table built on them.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include "camcore/ipc_msgq.h"

extern "C" {
int debug = 0;
volatile int sig_received = 0;
// Both ids stay -1 until InitSemaphore stores a real one; a semlock on -1 fails, so the queue
// cannot be used before that.
int MSGQ_SEM = -1;
int MSTAT_SEM = -1;
// These pointers belong to the process, though the memory behind them is shared, so each process
// has to run the setup functions for itself.
SharedMsgQueue* shmmsgqueue = nullptr;
uint8_t* shmstatustb = nullptr;
}

namespace {

// On Linux the caller has to define this union for semctl; the C library headers do not supply it.
union SemArg {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

constexpr int kMode = 0660;

// Texts with a line end of their own are printed as they are; the others
// are lines by themselves.
void Say(int level_ok, const char* text) {
    if (level_ok) puts(text);
}

// The monotonic clock keeps the deadline in semlock unaffected when the wall clock is set.
int64_t MonotonicNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

extern "C" {

int sem_get(int key, int nsems) {
    // IPC_EXCL tells the creator from a later opener. Only the creator goes on to set owner and
    // mode; when the exclusive call fails, the set is opened as it is.
    int id = semget(static_cast<key_t>(key), nsems, IPC_CREAT | IPC_EXCL | kMode);
    if (id < 0) return semget(static_cast<key_t>(key), nsems, IPC_CREAT | kMode);
    struct semid_ds ds;
    memset(&ds, 0, sizeof ds);
    ds.sem_perm.uid = geteuid();
    ds.sem_perm.gid = getegid();
    ds.sem_perm.mode = kMode;
    SemArg arg;
    arg.buf = &ds;
    if (semctl(id, 0, IPC_SET, arg) < 0) return -1;
    return id;
}

// Returns 1 on success, not 0, which is why InitSemaphore tests for a result below 1.
int vq_sem_init(int semid, int nsems, int value) {
    for (int i = 0; i < nsems; ++i) {
        SemArg arg;
        arg.val = value;
        if (semctl(semid, i, SETVAL, arg) < 0) return -1;
    }
    return 1;
}

// Returns 1 when the semaphore was taken, 0 when it was not free in time and -1 on error, so
// callers must compare with 1. A timeout of 0 tries once, a negative one waits without limit, and
// a positive one is in seconds.
int semlock(int semid, int semnum, int timeout) {
    // SEM_UNDO: a holder that dies gives the semaphore back.
    struct sembuf op = {static_cast<unsigned short>(semnum), -1, SEM_UNDO};
    if (timeout == 0) {
        op.sem_flg |= IPC_NOWAIT;
        if (semop(semid, &op, 1) == 0) return 1;
        return errno == EAGAIN ? 0 : -1;
    }
    if (timeout < 0) {
        for (;;) {
            if (semop(semid, &op, 1) == 0) return 1;
            // A signal handler can interrupt the wait; that is no failure, so the wait starts
            // again.
            if (errno != EINTR) return -1;
        }
    }
    // Reset first, so that a SIGALRM left by an earlier timeout is not taken for this call's
    // result.
    sig_received = 0;
    const int64_t deadline = MonotonicNs() + static_cast<int64_t>(timeout) * 1000000000;
    for (;;) {
        // The time left is worked out anew on each pass, so signals cannot stretch the wait: with
        // a timeout of 5, an interruption after 2 seconds leaves 3.
        int64_t left = deadline - MonotonicNs();
        if (left <= 0) break;
        struct timespec ts = {static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        if (semtimedop(semid, &op, 1, &ts) == 0) return 1;
        // For semtimedop, EAGAIN means that the time ran out, so this ends as a timeout and not as
        // an error.
        if (errno == EAGAIN) break;
        if (errno != EINTR) return -1;
    }
    // Callers of the earlier timer-driven lock look for SIGALRM here.
    sig_received = SIGALRM;
    return 0;
}

int semunlock(int semid, int semnum) {
    int v = semctl(semid, semnum, GETVAL);
    if (v < 0) return -1;
    // A semaphore that is already free is left alone and counts as success, so a surplus unlock
    // does not raise the value to 2 and let two holders in.
    if (v >= 1) return 1;
    // SEM_UNDO here cancels the adjustment recorded by semlock. Without it the kernel would add 1
    // again when the process exits, although the lock was already released.
    struct sembuf op = {static_cast<unsigned short>(semnum), 1, SEM_UNDO};
    return semop(semid, &op, 1) == 0 ? 1 : -1;
}

int sem_get_val(int semid, int semnum) { return semctl(semid, semnum, GETVAL); }

int sem_remove(int semid) { return semctl(semid, 0, IPC_RMID) == 0 ? 1 : -1; }

int shm_get(int key, int size) {
    // A negative size would turn into a huge one in the cast to size_t.
    if (size < 0) return -1;
    int id = shmget(static_cast<key_t>(key), static_cast<size_t>(size), IPC_CREAT | IPC_EXCL | kMode);
    if (id < 0) return shmget(static_cast<key_t>(key), static_cast<size_t>(size), IPC_CREAT | kMode);
    struct shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) < 0) return -1;
    ds.shm_perm.uid = geteuid();
    ds.shm_perm.gid = getegid();
    ds.shm_perm.mode = kMode;
    if (shmctl(id, IPC_SET, &ds) < 0) return -1;
    return id;
}

void* shm_attach(int shmid) {
    void* p = shmat(shmid, nullptr, 0);
    // shmat reports failure as -1 cast to a pointer; it becomes null here so that callers can make
    // the usual test.
    return p == reinterpret_cast<void*>(-1) ? nullptr : p;
}

int shm_detach(const void* addr) { return shmdt(addr) == 0 ? 0 : -1; }

// The kernel destroys the segment only once the last process has detached, so existing mappings
// stay usable after this call.
int shm_remove(int shmid) { return shmctl(shmid, IPC_RMID, nullptr) == 0 ? 0 : -1; }

int InitSemaphore(int key, int keep) {
    const bool msgq = key == MSGQ_SEM_KEY;
    if (!msgq && key != MSTAT_SEM_KEY) return -1;
    int id = sem_get(key, 2);
    if (id < 0) {
        Say(debug >= 1, msgq ? "Creat semaphore for Msgqueue error." : "Creat semaphore for MSTATUS error.");
        return -1;
    }
    (msgq ? MSGQ_SEM : MSTAT_SEM) = id;
    Say(debug >= 1, msgq ? "Creat semaphore for MSGQ  succeed." : "Creat semaphore for MSTATUS succeed.");
    // With keep 0 both semaphores are set to 1, meaning free. A process joining a running system
    // should pass nonzero, because a reset would free a lock that another process holds.
    if (keep == 0) {
        int r = vq_sem_init(id, 2, 1);
        if (r < 1) {
            if (debug >= 1)
                printf(msgq ? "Initializes semaphore%d for Msgqueue error.\n" : "Initialize semaphore%d for Mstatus error.\n",
                       id);
            return -1;
        }
        if (debug >= 1)
            printf(msgq ? "Initializes semaphore%d for Msgqueue succeed.\n" : "Initialize semaphore%d for Mstatus succeed.\n",
                   id);
    }
    return 0;
}

int setupSharedMsgqueue(int module) {
    if (debug > 2) printf("Setup shared MsgQueue Shmsize%d.\n", static_cast<int>(sizeof(SharedMsgQueue)));
    int id = shm_get(MSGQ_SHM_KEY, sizeof(SharedMsgQueue));
    if (id < 0) {
        if (debug > 0) printf("Module:%d can not get shared memory for msg queue errno: %d.\n", module, errno);
        return -1;
    }
    if (debug > 2) printf("Module:%d get shared memory for msg queue succeed.\n", module);
    void* p = shm_attach(id);
    if (p == nullptr) {
        if (debug > 0) printf("Module:%d can not attach shared memory for msg queue error%d.\n", module, errno);
        return -1;
    }
    shmmsgqueue = static_cast<SharedMsgQueue*>(p);
    if (debug > 2) printf("Module:%d attach shared memory for msg queue succeed.\n", module);
    // Module 0 empties the queue and the others only attach. It therefore has to run first, or
    // pages already queued by other modules are lost.
    if (module == 0) {
        memset(shmmsgqueue, 0, sizeof(SharedMsgQueue));
        Say(debug > 1, "Memset shmmsgqueue to 0.");
        Say(debug > 0, "COMM module setup shared memory for msgqueue succeed.");
    } else {
        Say(debug > 2, "APP module setup shared memory for msgqueue succeed.");
    }
    return 0;
}

int setupMStatustb(int keep) {
    int id = shm_get(MSTAT_SHM_KEY, MSTAT_TABLE_SIZE);
    if (id < 0) {
        if (debug > 0) printf("Get shared memory for machine status table errror%d.\n", errno);
        return -1;
    }
    Say(debug > 0, "Get shared memory for machine status table succeed.");
    void* p = shm_attach(id);
    if (p == nullptr) {
        if (debug > 0) printf("Attach machine status table shared memory error%d.\n", errno);
        return -1;
    }
    shmstatustb = static_cast<uint8_t*>(p);
    Say(debug > 0, "Attach machine status table shared memory succeed.");
    // As with the semaphores, a nonzero keep preserves the table that other processes may already
    // have filled.
    if (keep == 0) {
        memset(shmstatustb, 0, MSTAT_TABLE_SIZE);
        Say(debug >= 2, "Memset shmstatustb to 0.");
    }
    return 0;
}

}  // extern "C"

namespace {

// Takes the queue's lock; false (nothing may be touched) when it was not
// taken in time.
bool LockQueue() {
    if (shmmsgqueue == nullptr) return false;
    if (debug > 3)
        printf("Message Queue len%d, head%d, tail%d.\n", shmmsgqueue->count, shmmsgqueue->head, shmmsgqueue->tail);
    if (semlock(MSGQ_SEM, 0, MSGQ_LOCK_TIMEOUT_S) == 1) {
        Say(debug > 5, "semlock MSGQ_SEM ok.");
        return true;
    }
    Say(debug > 3, "semlock MSGQ_SEM timeout or error.");
    return false;
}

void UnlockQueue() {
    // A failed release is only logged; the put or take before it still reports its own result.
    if (semunlock(MSGQ_SEM, 0) < 0) Say(debug >= 4, "semunlock MSGQ_SEM error.");
    else Say(debug > 5, "semunlock MSGQ_SEM ok.");
}

}  // namespace

extern "C" {

int putMsgData(const void* page) {
    if (page == nullptr || !LockQueue()) return -1;
    SharedMsgQueue* q = shmmsgqueue;
    // A full queue refuses the new page and keeps the old ones; the caller gets -1 and may try
    // again.
    if (q->count >= MSGQ_PAGES) {
        UnlockQueue();
        Say(debug > 0, "Warning! The msg queue is full and discard the page.");
        return -1;
    }
    // The indexes lie in memory that other processes write, so tail is checked before it selects
    // the page to overwrite.
    if (q->tail > MSGQ_PAGES - 1) {
        UnlockQueue();
        Say(debug > 0, "Warning!. Message Queue tail error.");
        return -1;
    }
    memcpy(q->pages[q->tail], page, MSGQ_PAGE_SIZE);
    q->count = static_cast<uint16_t>(q->count + 1);
    // The index wraps to reuse pages: if MSGQ_PAGES were 10, a put at tail 9 would move tail to 0.
    // Equal head and tail can mean empty or full, so count decides.
    q->tail = static_cast<uint16_t>((q->tail + 1) % MSGQ_PAGES);
    // Copied while the lock is held, because another process may change the queue before the
    // message is printed.
    const int count = q->count, head = q->head, tail = q->tail;
    UnlockQueue();
    if (debug >= 5) printf("Message DataBuffer Queue len%d, head%d, tail%d after put.\n", count, head, tail);
    return 0;
}

int takeMsgData(void* page) {
    if (page == nullptr || !LockQueue()) return -1;
    SharedMsgQueue* q = shmmsgqueue;
    if (q->count == 0) {
        // Empty is reported as 1, apart from -1 for errors, so a polling caller can tell the two
        // cases apart; page is left untouched.
        UnlockQueue();
        Say(debug > 0, "The msg queue is empty.");
        return 1;
    }
    if (q->head > MSGQ_PAGES - 1) {
        UnlockQueue();
        Say(debug > 0, "Warning! Message Queue head error.");
        return -1;
    }
    memcpy(page, q->pages[q->head], MSGQ_PAGE_SIZE);
    // Head moves only after the page has been copied out, and all of it happens under the lock, so
    // no putMsgData can reuse the page in between.
    q->head = static_cast<uint16_t>((q->head + 1) % MSGQ_PAGES);
    q->count = static_cast<uint16_t>(q->count - 1);
    const int count = q->count, head = q->head, tail = q->tail;
    UnlockQueue();
    if (debug >= 5) printf("Message Queue len%d, head%d, tail%d after take.\n", count, head, tail);
    return 0;
}

}  // extern "C"
