// Media server channel: queue 2, the media data area, and the exchange.
#include "peers/media_channel.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "diag/clock.h"
#include "diag/log.h"
#include "peers/peer_channel.h"

namespace camcore {
namespace peers {
namespace {

// One channel serves the whole process. Its index has two uses: fill_media_msgbuf puts it in the
// record as the source, and MediaMsgRecv asks the queue for messages of that type.
Channel g_media;
// Stays -1 until MediaShmInit succeeds, and AttachArea refuses every copy while it is negative.
std::atomic<int> g_media_shm{-1};
constexpr int kDefaultIndex = PROC_MEDIA;
constexpr int kPollMicroseconds = 10000;

void ResetIndex() { g_media.index = kDefaultIndex; }

// Payload writers of every process share the one data area: a SysV
// semaphore (key of queue 2, value = holders) keeps a payload in place from
// its write until the media server has answered.  SEM_UNDO gives it back
// when a holder dies.
class AreaLock {
public:
    // With take false nothing is acquired and ok() is false as well, so ok() means something only
    // to a caller that asked for the lock.
    explicit AreaLock(bool take) {
        if (!take) return;
        key_t key = ftok(MSG_KEY_PATH, PROC_MEDIA);
        if (key == (key_t)-1) return;
        int id = semget(key, 1, IPC_CREAT | 0660);
        if (id < 0) return;
        // Wait for no holder and become it, in one step.
        struct sembuf ops[2] = {{0, 0, 0}, {0, 1, SEM_UNDO}};
        // The wait is limited to 20 seconds. A signal restarts the call with the full limit, so an
        // interrupted wait can last longer.
        struct timespec limit = {20, 0};
        int r;
        do {
            r = semtimedop(id, ops, 2, &limit);
        } while (r != 0 && errno == EINTR);
        if (r == 0) id_ = id;
    }
    ~AreaLock() {
        if (id_ < 0) return;
        // SEM_UNDO here cancels the adjustment recorded when the lock was taken; without it the
        // kernel would subtract the holder a second time at process exit.
        struct sembuf op = {0, -1, static_cast<short>(SEM_UNDO | IPC_NOWAIT)};
        semop(id_, &op, 1);
    }
    AreaLock(const AreaLock&) = delete;
    AreaLock& operator=(const AreaLock&) = delete;
    bool ok() const { return id_ >= 0; }

private:
    int id_ = -1;
};

bool StartFlagExists() { return access(MEDIA_SERVER_READY_FLAG, F_OK) == 0; }

int InitCommon(unsigned index, bool wait, const char* caller) {
    CAM_LOG_AS(caller, DEBUG_LEVEL_INFO, "From thread index: %d\n\n", static_cast<int>(index));
    g_media.index = static_cast<int>(index);
    // A repeated init keeps the semaphore it already has and only looks up the queue and the data
    // area again.
    if (g_media.sem.load() == 0) {
        SemHandle h = SemCreate();
        if (h == 0) {
            CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "Create semaphore failed!\n\n");
            ResetIndex();
            return -1;
        }
        g_media.sem = h;
    }
    if (wait) CAM_LOG_AS(caller, DEBUG_LEVEL_INFO, "SemCreate OK\n");
    int q = wait ? MsgInitWait(PROC_MEDIA) : MsgInit(PROC_MEDIA);
    if (q < 0) {
        g_media.Release();
        ResetIndex();
        return -1;
    }
    g_media.qid = q;
    if (wait) CAM_LOG_AS(caller, DEBUG_LEVEL_INFO, "MsgInitWait OK\n");
    if (MediaShmInit() < 0) {
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "MediaShmInit failed from procid %d\n\n", static_cast<int>(index));
        return -1;
    }
    if (wait) CAM_LOG_AS(caller, DEBUG_LEVEL_INFO, "MediaShmInit OK\n");
    return 0;
}

// Attaches the data area for one copy; nullptr (after printing) if it cannot.
void* AttachArea(int length, const char* caller) {
    // Loaded once, so that the range check, the attach and the size query all concern the same
    // segment.
    int id = g_media_shm.load();
    if (id < 0 || length < 0 || length > MEDIA_SHM_SIZE) {
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "g_mediaShare_mid %d, length %d refused\n\n", id, length);
        return nullptr;
    }
    // The area is mapped only for the length of one copy; the caller must detach the returned
    // address with shmdt.
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "shmat %d failed, err=%s\n\n", id, strerror(errno));
        return nullptr;
    }
    struct shmid_ds ds;
    // An area made smaller by someone else must not be written past its end.
    if (shmctl(id, IPC_STAT, &ds) != 0 || ds.shm_segsz < static_cast<size_t>(length)) {
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "g_mediaShare_mid %d too small for %d\n\n", id, length);
        shmdt(addr);
        return nullptr;
    }
    return addr;
}

}  // namespace

// The order is hold, area lock, payload, message, reply. Destructors run in reverse, so the area
// lock is given up before the hold.
int MediaExchange(const char* caller, MediaMsgBuf* msg, const void* area, size_t area_len, bool reply) {
    if (!g_media.open()) return -1;
    Hold hold(g_media);
    if (!hold.ok()) return -1;
    // Commands without a payload never wait for another process's payload.
    AreaLock lock(area != nullptr);
    if (area) {
        if (!lock.ok()) {
            CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "media data area busy, cmd=%d not sent\n\n", msg->cmd);
            return -1;
        }
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "msgbuf.length=%d\n", msg->length);
        // The payload must be in place before the message is queued, because the receiver may read
        // the area as soon as it sees the record.
        if (MediaShmWrite(area, static_cast<int>(area_len)) != 0) return -1;
    }
    if (MediaMsgSend(msg) != 0) {
        msg->result = -1;
        return -1;
    }
    if (!reply) return 0;
    // Timeout 0 selects the default of 1000 polls, about 10 seconds.
    return MediaMsgRecv(msg, 0);
}

}  // namespace peers
}  // namespace camcore

using namespace camcore::peers;

extern "C" {

int MediaMsgInit(unsigned process_index) { return InitCommon(process_index, false, __FUNCTION__); }

int MediaMsgInitWait(unsigned process_index) { return InitCommon(process_index, true, __FUNCTION__); }

void MediaMsgExit(void) {
    ResetIndex();
    g_media.Release();
}

int MediaMsgSend(MediaMsgBuf* msg) {
    if (!msg || !g_media.open()) return -1;
    // Without the flag file the message is dropped rather than queued for a server that is not yet
    // running.
    if (!StartFlagExists()) {
        CAM_ERR("media_server not starup yet , discard msg(src=%d, cmd=%d)\n\n", msg->src, msg->cmd);
        return -1;
    }
    if (SendNoWait(g_media.qid.load(), msg, MEDIA_RECORD_SIZE) != 0) {
        // Saved at once, since later library calls may overwrite errno.
        int e = errno;
        CAM_ERR("msgsnd failed, cmd=%d, errno=%d, err info=%s\n\n", msg->cmd, e, strerror(e));
        return -1;
    }
    return 0;
}

int MediaMsgRecv(MediaMsgBuf* msg, unsigned timeout) {
    if (!msg || !g_media.open()) return -1;
    // The timeout is in seconds: at 10 ms a poll, 3 gives 300 polls. The 64-bit product cannot
    // overflow before the cap is applied.
    uint64_t polls = timeout == 0 ? 1000 : 100ull * timeout;
    if (polls > 0x7fffffff) polls = 0x7fffffff;
    const int qid = g_media.qid.load();
    const long type = g_media.index.load();
    for (uint64_t i = 0; i < polls; ++i) {
        MediaMsgBuf reply;
        if (RecvNoWait(qid, type, &reply, MEDIA_RECORD_SIZE) >= 0) {
            // A reply to another command, such as a late answer to one that timed out, has already
            // left the queue; it is logged and dropped, and polling goes on.
            if (reply.cmd == msg->cmd) {
                *msg = reply;
                // The caller's record now holds the whole reply, which is how Run finds returned
                // data. A result of -1 from the server looks the same as a timeout.
                return reply.result;
            }
            CAM_ERR("got invalid msg response, recv cmd=%d, should be %d from %d \n\n", reply.cmd, msg->cmd,
                    reply.src);
        }
        camcore::PollSleep(kPollMicroseconds);
    }
    CAM_ERR("wait response of cmd %d timeout\n\n", msg->cmd);
    return -1;
}

int MediaShmInit(void) {
    key_t key = ftok(MSG_KEY_PATH, PROC_MEDIA);
    if (key == (key_t)-1) {
        CAM_ERR("ftok get shm key failed, err=%s\n\n", strerror(errno));
        return -1;
    }
    bool created = true;
    int id = shmget(key, MEDIA_SHM_SIZE, IPC_CREAT | 0660);
    if (id < 0) {
        created = false;
        // IPC_CREAT with the full size fails on an existing segment that is smaller. Size 0
        // accepts any size, which is why AttachArea checks the real size before each copy.
        id = shmget(key, 0, 0);
    }
    if (id < 0) return -1;
    g_media_shm = id;
    // This attach only supplies the address for the log line; a failure here does not fail the
    // init.
    void* addr = shmat(id, nullptr, 0);
    CAM_ERR("pid %u %s shared memory id: %d, shmkey=%#x, shmAddr=%#x\n\n", static_cast<unsigned>(getpid()),
            created ? "create" : "get", id, static_cast<unsigned>(key),
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(addr)));
    if (addr != reinterpret_cast<void*>(-1)) shmdt(addr);
    return id;
}

int MediaShmRead(void* dst, int length) {
    if (!dst && length > 0) return -1;
    void* addr = AttachArea(length, __FUNCTION__);
    if (!addr) return -1;
    if (length > 0) memcpy(dst, addr, static_cast<size_t>(length));
    CAM_ERR("g_mediaShare_mid %d, read len %d from addr %#x\n", g_media_shm.load(), length,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(addr)));
    shmdt(addr);
    return 0;
}

int MediaShmWrite(const void* src, int length) {
    if (!src && length > 0) return -1;
    void* addr = AttachArea(length, __FUNCTION__);
    if (!addr) return -1;
    if (length > 0) memcpy(addr, src, static_cast<size_t>(length));
    CAM_ERR("g_mediaShare_mid %d, write len %d to addr %#x\n", g_media_shm.load(), length,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(addr)));
    shmdt(addr);
    return 0;
}

// The segment is only marked for removal; it goes away once the last process has detached.
int MediaShmRelease(int shmid) { return shmctl(shmid, IPC_RMID, nullptr); }

MediaMsgBuf* fill_media_msgbuf(int cmd, MediaMsgBuf* msg) {
    if (!msg) return msg;
    memset(msg, 0, sizeof *msg);
    // The message type addresses the server on the queue, while src names the sender. The memset
    // has to come first, or it would wipe these fields.
    msg->type = PROC_MEDIA;
    msg->src = g_media.index.load();
    msg->cmd = cmd;
    return msg;
}

}  // extern "C"
