// The stream channel: one blocking request/reply exchange per operation of
// the stream service on queue 21.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/msg.h>
#include <unistd.h>

#include <atomic>

#include "camcore/ipc.h"
#include "camcore/media.h"
#include "diag/log.h"
#include "ipc/msgwire.h"

extern "C" {
// Turns each stream operation into a fixed-size record, sends it on a message queue and blocks
// until the answer with the same command number returns. Opening joins the shared memory pool,
// creates the semaphore and then opens the queue; closing first invalidates the queue id so that
// new requests fail. Requests and answers share one queue and are told apart by message type: the
// service's index on the way out, this process's index on the way back. This flag records that the
// pool has been joined, so a second open does not join again.
int Testflag = 0;
}

namespace {

// Together 50 tries with pauses of 100000 microseconds, about five seconds before opening without
// wait gives up on the pool.
constexpr int kPoolTries = 50;
constexpr useconds_t kPoolPauseUs = 100000;

// The message type on which answers are received, also sent as src in each request. It falls back
// to the service's index while the channel is closed.
std::atomic<int> g_index{STREAM_SERVICE_INDEX};
std::atomic<int> g_qid{-1};
// Held for a whole exchange, so that two threads of this process cannot take each other's answers.
SemHandle g_sem = 0;

// Offsets count from the start of the record, and its payload begins at 24. memcpy avoids
// alignment and aliasing trouble.
void PutU32(StreamMsgBuf* m, int at, uint32_t v) { memcpy(reinterpret_cast<uint8_t*>(m) + at, &v, 4); }
void PutF64(StreamMsgBuf* m, int at, double v) { memcpy(reinterpret_cast<uint8_t*>(m) + at, &v, 8); }
const uint8_t* At(const StreamMsgBuf* m, int at) { return reinterpret_cast<const uint8_t*>(m) + at; }

// Sends the record and waits for the reply carrying its command; the
// result, or -1 when the send or the receive fails (nothing copied then).
int Exchange(StreamMsgBuf* m) {
    const int qid = g_qid.load();
    if (qid < 0) return -1;
    // Saved first because the answer is received into the same record.
    const int cmd = m->cmd;
    SemWait(g_sem);
    int rc = -1;
    if (camcore::QueueSend(qid, m, STREAM_RECORD_SIZE, 0) == 0) {
        for (;;) {
            ssize_t n = camcore::QueueRecv(qid, g_index.load(), m, STREAM_RECORD_SIZE, 0);
            if (n < 0) {
                // A signal interrupts just the wait; the request is already queued, so only the
                // receive is repeated.
                if (errno == EINTR) continue;
                break;
            }
            if (m->cmd == cmd) {
                rc = 0;
                break;
            }
            // A stale answer to another command: dropped.
        }
    }
    SemRelease(g_sem);
    return rc == 0 ? m->result : -1;
}

void ClosedNotice(const char* func) { printf("%s(): qid < 0 !!!\n", func); }

// Acquires pool, semaphore and queue in that order, and on failure undoes in reverse what this
// call itself acquired, so resources of an earlier open survive. It changes shared state without a
// lock and must not run alongside StreamMsgExit.
int Open(int index, bool wait) {
    g_index.store(index);
    CAM_LOG_AS(wait ? "StreamMsgInitWait" : "StreamMsgInit", DEBUG_LEVEL_ERROR, "From thread index: %d\n\n", index);
    bool joined_here = false;
    if (Testflag == 0) {
        bool ok = false;
        // With wait set, CMEM_init is called once; otherwise failed calls are repeated after a
        // pause.
        for (int i = 0; i < (wait ? 1 : kPoolTries); ++i) {
            if (CMEM_init() == 0) {
                ok = true;
                break;
            }
            if (!wait) usleep(kPoolPauseUs);
        }
        if (!ok) {
            g_index.store(STREAM_SERVICE_INDEX);
            return -1;
        }
        if (wait) CAM_LOG_AS("StreamMsgInitWait", DEBUG_LEVEL_INFO, "CMEM_init OK\n");
        Testflag = 1;
        joined_here = true;
    }
    auto undo_pool = [&] {
        if (joined_here) {
            CMEM_exit();
            Testflag = 0;
        }
    };
    bool made_sem = false;
    if (g_sem == 0) {
        g_sem = SemCreate();
        if (g_sem == 0) {
            undo_pool();
            g_index.store(STREAM_SERVICE_INDEX);
            return -1;
        }
        made_sem = true;
    }
    if (wait) CAM_LOG_AS("StreamMsgInitWait", DEBUG_LEVEL_INFO, "SemCreate OK\n");
    const int qid = wait ? MsgInitWait(STREAM_SERVICE_INDEX) : MsgInit(STREAM_SERVICE_INDEX);
    if (qid < 0) {
        if (made_sem) {
            SemDestroy(g_sem);
            g_sem = 0;
        }
        undo_pool();
        g_index.store(STREAM_SERVICE_INDEX);
        g_qid.store(-1);
        return -1;
    }
    if (wait) CAM_LOG_AS("StreamMsgInitWait", DEBUG_LEVEL_INFO, "MsgInitWait OK\n");
    // Stored last: a valid id is what lets requests through, and they need the semaphore to exist
    // by then.
    g_qid.store(qid);
    return 0;
}

}  // namespace

extern "C" {

int StreamMsgInit(int process_index) { return Open(process_index, false); }
int StreamMsgInitWait(int process_index) { return Open(process_index, true); }

void StreamMsgExit(void) {
    CAM_ERR("From thread index: %d\n\n", g_index.load());
    g_index.store(STREAM_SERVICE_INDEX);
    // Later requests must fail rather than reach the service under index 21.
    g_qid.store(-1);
    if (g_sem != 0) {
        SemDestroy(g_sem);
        g_sem = 0;
    }
    if (Testflag) {
        CMEM_exit();
        Testflag = 0;
    }
}

// Clears the whole record first, so payload fields that an operation does not set go out as zero.
StreamMsgBuf* fill_stream_msgbuf(int cmd, StreamMsgBuf* msg) {
    if (msg == nullptr) return nullptr;
    memset(msg, 0, sizeof *msg);
    msg->type = STREAM_SERVICE_INDEX;
    msg->src = g_index.load();
    msg->cmd = cmd;
    return msg;
}

int GetStreamMemInfo(StreamMemInfo* info) {
    if (g_qid.load() < 0) {
        ClosedNotice(__FUNCTION__);
        return -1;
    }
    StreamMsgBuf m;
    fill_stream_msgbuf(STREAM_CMD_MEMINFO, &m);
    int r = Exchange(&m);
    // Copied whatever the result; after a failed send these are the zeros of the request itself.
    if (info) memcpy(info, At(&m, 24), sizeof *info);
    return r;
}

int GetStreamVol(int stream, StreamVol* vol) {
    if (g_qid.load() < 0) {
        ClosedNotice(__FUNCTION__);
        return -1;
    }
    StreamMsgBuf m;
    fill_stream_msgbuf(STREAM_CMD_GET_VOL, &m);
    PutU32(&m, 24, static_cast<uint32_t>(stream));
    // The answer replaces the request in m, so the volume data starts at 24, where the stream
    // number stood. It is copied even on failure, so callers must test the result first.
    int r = Exchange(&m);
    if (vol) memcpy(vol, At(&m, 24), sizeof *vol);
    return r;
}

// time_diff goes both ways: the wanted difference is sent and the granted one replaces it. If the
// send fails, the caller gets its own value back.
int RegisterStreamReader(int stream, uint32_t reader, double* time_diff, int variant) {
    if (g_qid.load() < 0) {
        CAM_ERR("qid < 0 !!!\n\n");
        return -1;
    }
    StreamMsgBuf m;
    fill_stream_msgbuf(variant ? STREAM_CMD_REGISTER_EX : STREAM_CMD_REGISTER, &m);
    PutU32(&m, 24, static_cast<uint32_t>(stream));
    PutU32(&m, 28, reader);
    PutF64(&m, 32, time_diff ? *time_diff : 0.0);
    int r = Exchange(&m);
    if (time_diff) memcpy(time_diff, At(&m, 32), sizeof *time_diff);
    return r;
}

int UnRegisterStreamReader(int stream, uint32_t reader) {
    if (g_qid.load() < 0) {
        ClosedNotice(__FUNCTION__);
        return -1;
    }
    StreamMsgBuf m;
    fill_stream_msgbuf(STREAM_CMD_UNREGISTER, &m);
    PutU32(&m, 24, static_cast<uint32_t>(stream));
    PutU32(&m, 28, reader);
    return Exchange(&m);
}

int StreamGetEntryinfo(int stream, uint32_t reader, StreamEntryInfo* info) {
    if (g_qid.load() < 0) {
        ClosedNotice(__FUNCTION__);
        return -1;
    }
    StreamMsgBuf m;
    fill_stream_msgbuf(STREAM_CMD_ENTRY_INFO, &m);
    PutU32(&m, 24, static_cast<uint32_t>(stream));
    PutU32(&m, 28, reader);
    int r = Exchange(&m);
    // 0 and negative results leave info untouched, so the caller must not read it then.
    if (r > 0 && info) memcpy(info, At(&m, 24), sizeof *info);
    return r;
}

// A positive result means an entry was returned and the lock is held until StreamReadUnlock is
// called with the same stream and reader.
int StreamReadLock(int stream, uint32_t reader, StreamEntry* entry) {
    if (g_qid.load() < 0) {
        ClosedNotice(__FUNCTION__);
        return -1;
    }
    StreamMsgBuf m;
    fill_stream_msgbuf(STREAM_CMD_READ_LOCK, &m);
    PutU32(&m, 24, static_cast<uint32_t>(stream));
    PutU32(&m, 28, reader);
    int r = Exchange(&m);
    if (r > 0 && entry) memcpy(entry, At(&m, 24), sizeof *entry);
    return r;
}

int StreamReadUnlock(int stream, uint32_t reader) {
    if (g_qid.load() < 0) {
        ClosedNotice(__FUNCTION__);
        return -1;
    }
    StreamMsgBuf m;
    fill_stream_msgbuf(STREAM_CMD_READ_UNLOCK, &m);
    PutU32(&m, 24, static_cast<uint32_t>(stream));
    PutU32(&m, 28, reader);
    return Exchange(&m);
}

int StreamWriteLock(uint32_t a, uint32_t b, uint32_t c, uint32_t out[2]) {
    if (g_qid.load() < 0) {
        ClosedNotice(__FUNCTION__);
        return -1;
    }
    StreamMsgBuf m;
    fill_stream_msgbuf(STREAM_CMD_WRITE_LOCK, &m);
    PutU32(&m, 24, a);
    PutU32(&m, 28, b);
    PutU32(&m, 32, c);
    int r = Exchange(&m);
    // The two words of the answer are handed over for a positive result only.
    if (r > 0 && out) memcpy(out, At(&m, 24), 2 * sizeof(uint32_t));
    return r;
}

int StreamWriteUnlock(uint32_t a, uint32_t b, uint32_t c, double time_stamp) {
    if (g_qid.load() < 0) {
        ClosedNotice(__FUNCTION__);
        return -1;
    }
    StreamMsgBuf m;
    fill_stream_msgbuf(STREAM_CMD_WRITE_UNLOCK, &m);
    PutU32(&m, 24, a);
    PutU32(&m, 28, b);
    PutU32(&m, 32, c);
    // Goes to 40, not 36, which keeps the double on a multiple of eight; bytes 36 to 39 stay zero.
    PutF64(&m, 40, time_stamp);
    return Exchange(&m);
}

int StreamWriteVOL(int stream, const void* vol, uint32_t length) {
    if (g_qid.load() < 0) {
        ClosedNotice(__FUNCTION__);
        return -1;
    }
    // Longer data is cut without an error, and the shortened length is what the service is told.
    // The limit also bounds the memcpy into the record.
    if (length > STREAM_VOL_MAX_WRITE) length = STREAM_VOL_MAX_WRITE;
    StreamMsgBuf m;
    fill_stream_msgbuf(STREAM_CMD_WRITE_VOL, &m);
    PutU32(&m, 24, static_cast<uint32_t>(stream));
    PutU32(&m, 28, length);
    if (vol != nullptr && length > 0) memcpy(reinterpret_cast<uint8_t*>(&m) + 32, vol, length);
    return Exchange(&m);
}

int StreamReset(void) {
    if (g_qid.load() < 0) {
        ClosedNotice(__FUNCTION__);
        return -1;
    }
    StreamMsgBuf m;
    fill_stream_msgbuf(STREAM_CMD_RESET, &m);
    return Exchange(&m);
}

}  // extern "C"
