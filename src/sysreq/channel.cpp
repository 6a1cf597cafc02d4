// System request channel: per-process state, the polled and blocking
// exchanges on queue 1, and the generic configuration read and write.
#include "sysreq/channel.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/msg.h>
#include <unistd.h>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "util/xml_doc.h"
#include "diag/clock.h"
#include "ipc/msgwire.h"
#include "util/spawn.h"
#include "diag/log.h"

extern "C" {
// Carries requests from this process to the system server: data goes through the process's slot in
// shared memory, a short record through the message queue. SystemMsgDrvInit must succeed first; it
// sets the slot offset, the semaphore and the queue id that the rest relies on. An exchange drops
// old replies, stamps a sequence number into the record, sends it and takes records addressed to
// this process until one answers. Threads share the slot and the reply address, so ChannelLock has
// to be held from writing the slot until the reply data has been copied out.
int g_our_process_id = 0;
int g_our_offset = 0;
}

namespace camcore {
namespace sysreq {

namespace {

// Negative means the channel is not open.
std::atomic<int> s_qid{-1};
std::atomic<SemHandle> s_sem{0};
// Sequence numbers go into the record's reserved word; 0 is never used, so a
// reply whose word is 0 comes from a peer that does not echo it.
std::atomic<uint32_t> s_seq{0};
// Whether this thread's last polled exchange got its reply: a failed
// exchange and a server's negative result are reported differently.
thread_local bool t_answered = false;

constexpr const char* kUpdatingFirmwareFlag = "/tmp/updating_firmware";
// PollCount counts on this value: 100 polls make a second.
constexpr int kPollMicroseconds = 10000;

// Numbers start from the process id, so a process that takes over the index
// of one that died does not take that one's late answers for its own.
uint32_t NextSeq() {
    // Process id 300 gives the base 19660800 and the first number 19660801. Each process has 65536
    // numbers before it runs into the range of the next id.
    static const uint32_t base = static_cast<uint32_t>(getpid()) << 16;
    uint32_t s = base + ++s_seq;
    if (s == 0) s = base + ++s_seq;
    return s;
}

// Fixed device commands; argv goes straight to exec, no shell.
void RunFixed(const char* const argv[]) {
    int exec_errno = 0;
    // Waits for the command to end. exec_errno tells of a program that could not be executed.
    if (SpawnWait(argv[0], argv, nullptr, &exec_errno) < 0 || exec_errno != 0)
        CAM_ERR("cannot start %s\n\n", argv[0]);
}
const char* const kKillSystemServer[] = {"killall", "mainctrl", nullptr};
const char* const kRebootForce[] = {"reboot", "-f", nullptr};

// The command must match as well, because a peer that echoes no number can be checked by nothing
// else.
bool Answers(const SystemMsgBuf& reply, int cmd, uint32_t seq) {
    return reply.cmd == cmd && (reply.reserved == 0 || reply.reserved == seq);
}

// A reply that came after its exchange gave up must not answer this one.
void DropStaleReplies(int qid) {
    SystemMsgBuf junk;
    while (QueueRecv(qid, g_our_process_id, &junk, SYSMSG_RECORD_SIZE, IPC_NOWAIT) >= 0)
        CAM_ERR("drop stale msg response, cmd=%d from %d\n\n", junk.cmd, junk.src);
}

bool RequestFits(const SystemMsgBuf& msg) {
    // The cast also catches negative lengths: -1 becomes 4294967295 and is too large.
    if (static_cast<uint32_t>(msg.length) <= SYSMSG_SLOT_BYTES) return true;
    CAM_ERR("request data of %d bytes does not fit the slot, cmd=%d\n\n", msg.length, msg.cmd);
    return false;
}

// Leaves no data length or flag behind, so a caller that looks only at the record does not read a
// reply that never came.
int FailExchange(SystemMsgBuf* msg) {
    msg->flag = 0;
    msg->result = -1;
    msg->length = 0;
    return -1;
}

}  // namespace

bool IsOpen() { return s_qid.load() >= 0; }
bool LastExchangeAnswered() { return t_answered; }
int QueueId() { return s_qid.load(); }

ChannelLock::ChannelLock() : handle_(s_sem.load()) {
    // Cleared when the wait fails, so the destructor does not release a semaphore it never got.
    if (SemWait(handle_) != 0) handle_ = 0;
}
ChannelLock::~ChannelLock() {
    if (handle_) SemRelease(handle_);
}

// src is the address the reply is sent to. reserved stays 0 until an exchange puts its sequence
// number there.
SystemMsgBuf MakeRequest(int cmd, int flag, int length) {
    SystemMsgBuf m;
    m.type = PROC_SYSTEM;
    m.src = g_our_process_id;
    m.cmd = cmd;
    m.flag = flag;
    m.result = 0;
    m.reserved = 0;
    m.offset = g_our_offset;
    m.length = length;
    return m;
}

// Call with the lock held and before sending, since the server may read the slot as soon as it has
// the record.
int WriteSlot(const void* data, size_t len) {
    if (len > SYSMSG_SLOT_BYTES) {
        CAM_ERR("data of %zu bytes does not fit the slot\n\n", len);
        return -1;
    }
    if (len == 0) return 0;
    return ShmWrite(g_our_offset, data, static_cast<int>(len)) == 0 ? 0 : -1;
}

// Offset and length come from another process. Negative values are refused before the casts, and
// the sum is taken in 64 bits so it cannot wrap.
bool ReplyRangeOk(const SystemMsgBuf& reply) {
    if (reply.length < 0 || reply.length > SYSMSG_SLOT_BYTES || reply.offset < 0 ||
        static_cast<uint64_t>(reply.offset) + static_cast<uint64_t>(reply.length) > ShmCurrentSize()) {
        CAM_ERR("reply data of %d bytes at %d lies outside a slot, cmd=%d\n\n", reply.length, reply.offset,
                reply.cmd);
        return false;
    }
    return true;
}

// Copies at most cap bytes without complaint and returns the number copied; a caller that needs
// the full data compares it with the length.
int ReadReply(const SystemMsgBuf& reply, void* dst, size_t cap) {
    if (!ReplyRangeOk(reply)) return -1;
    size_t n = static_cast<size_t>(reply.length);
    if (n > cap) n = cap;
    if (n == 0) return 0;
    return ShmRead(reply.offset, dst, static_cast<int>(n)) == 0 ? static_cast<int>(n) : -1;
}

// True means that the queue could be queried. SysMsg_SendRecv uses this to tell a queue that is
// not being emptied from one that is gone.
bool ReportQueueStatus(const char* caller) {
    struct msqid_ds ds;
    int r = msgctl(s_qid.load(), IPC_STAT, &ds);
    if (r != 0) {
        int e = errno;
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "msgctl return %d, errno=%d, err=%s\n\n", r, e, strerror(e));
        return false;
    }
    CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "system msg count=%d, size=%d, max=%d\n\n", static_cast<int>(ds.msg_qnum),
               static_cast<int>(ds.__msg_cbytes), static_cast<int>(ds.msg_qbytes));
    return true;
}

// Turns seconds into polls: 3 gives 300, and 0 gives 1000, about ten seconds. Very large values
// are held at the largest int.
int PollCount(unsigned timeout) {
    if (timeout == 0) return 1000;
    uint64_t polls = 100ull * timeout;
    return polls > 0x7fffffffull ? 0x7fffffff : static_cast<int>(polls);
}

int SendRecord(const SystemMsgBuf* msg, int msgflg) {
    int qid = s_qid.load();
    if (qid < 0 || !msg) return -1;
    int r;
    do {
        r = QueueSend(qid, msg, SYSMSG_RECORD_SIZE, msgflg);
    } while (r != 0 && errno == EINTR && !(msgflg & IPC_NOWAIT));
    return r == 0 ? 0 : -1;
}

// Has no time limit: it waits for room in the queue and then for the answer, however long that
// takes. Records that do not answer this request are dropped. The caller holds the lock.
int BlockingExchange(SystemMsgBuf* msg) {
    int qid = s_qid.load();
    if (qid < 0 || !msg) return -1;
    if (!RequestFits(*msg)) return -1;
    DropStaleReplies(qid);
    const int cmd = msg->cmd;
    const uint32_t seq = NextSeq();
    msg->reserved = seq;
    if (SendRecord(msg, 0) != 0) {
        int e = errno;
        CAM_ERR("msgsnd return -1, errno=%d, err=%s\n\n", e, strerror(e));
        msg->result = -1;
        return -1;
    }
    for (;;) {
        SystemMsgBuf reply;
        memset(&reply, 0, sizeof reply);
        if (QueueRecv(qid, g_our_process_id, &reply, SYSMSG_RECORD_SIZE, 0) < 0) {
            int e = errno;
            if (e == EINTR) continue;  // a signal is not the server failing
            CAM_ERR("msgrcv return -1, errno=%d, err=%s\n\n", e, strerror(e));
            msg->result = -1;
            return -1;
        }
        if (Answers(reply, cmd, seq)) {
            *msg = reply;
            return reply.result;
        }
    }
}

}  // namespace sysreq
}  // namespace camcore

using namespace camcore::sysreq;

extern "C" int SystemMsgDrvInit(int process_index) {
    // Replies are taken by message type; a type of 0 or less would take any
    // record of the queue, the server's requests among them.
    if (process_index <= 0) {
        CAM_ERR("invalid process index %d\n\n", process_index);
        return -1;
    }
    g_our_process_id = process_index;
    // Turns the slot number into a byte offset.
    g_our_offset = GetShmOffset(process_index) << SHM_SLOT_SHIFT;
    if (ShmInit(PROC_SYSTEM) < 0) {
        CAM_ERR("Share Memory init fail\n\n");
        return -1;
    }
    if (static_cast<uint64_t>(g_our_offset) + SYSMSG_SLOT_BYTES > ShmCurrentSize()) {
        CAM_ERR("slot of process %d at %d lies outside the shared memory of %u bytes\n\n", process_index,
                g_our_offset, ShmCurrentSize());
        // Closes the channel even if an earlier call had opened it, because g_our_offset now
        // points outside the memory.
        s_qid = -1;
        return -1;
    }
    CAM_INFO("Share Memory init OK, g_our_offset = %d\n\n", g_our_offset);
    // A repeated call keeps the semaphore it has, as other threads may be waiting on it.
    if (s_sem.load() == 0) {
        SemHandle h = SemCreate();
        if (h == 0) {
            CAM_ERR("Create semaphore failed!\n\n");
            return -1;
        }
        s_sem = h;
    }
    int qid = MsgInitWait(PROC_SYSTEM);
    s_qid = qid;
    if (qid < 0) {
        // Swapped out before it is destroyed, so later locks do not pick up a dead handle.
        SemDestroy(s_sem.exchange(0));
        CAM_ERR("Msg_Init fail\n\n");
        return -1;
    }
    return 0;
}

extern "C" int SystemMsgDrvRelease(void) {
    // The swap makes a second call find 0 and do nothing. No thread may hold or wait for the lock
    // at this point.
    SemHandle h = s_sem.exchange(0);
    if (h) SemDestroy(h);
    return 0;
}

// Takes no lock itself, so the caller must hold it. The reply overwrites *msg, and a negative
// return may be the server's own result; t_answered tells the two apart.
extern "C" int SysMsg_SendRecv(SystemMsgBuf* msg, unsigned timeout, int reboot) {
    t_answered = false;
    int qid = s_qid.load();
    if (qid < 0 || !msg) return -1;
    if (!RequestFits(*msg)) return FailExchange(msg);
    DropStaleReplies(qid);

    const int cmd = msg->cmd;
    const uint32_t seq = NextSeq();
    msg->reserved = seq;
    if (camcore::QueueSend(qid, msg, SYSMSG_RECORD_SIZE, IPC_NOWAIT) != 0) {
        // The send did not wait, so a queue that exists but takes no more points to a server that
        // has stopped reading. It is killed and this request fails.
        if (ReportQueueStatus(__FUNCTION__)) RunFixed(kKillSystemServer);
        return FailExchange(msg);
    }

    const int polls = PollCount(timeout);
    int made = 0;
    while (made < polls) {
        SystemMsgBuf reply;
        memset(&reply, 0, sizeof reply);
        if (camcore::QueueRecv(qid, g_our_process_id, &reply, SYSMSG_RECORD_SIZE, IPC_NOWAIT) >= 0) {
            if (Answers(reply, cmd, seq)) {
                *msg = reply;
                t_answered = true;
                return reply.result;
            }
            if (reply.cmd != cmd)
                CAM_ERR("got invalid msg response, recv cmd=%d, should be %d from %d \n\n", reply.cmd, cmd,
                        reply.src);
            else
                CAM_ERR("got stale msg response, cmd=%d seq=%u, should be %u from %d \n\n", reply.cmd,
                        reply.reserved, seq, reply.src);
        }
        // A stray record uses up a poll too, so a stream of them cannot stretch the wait.
        ++made;
        camcore::PollSleep(kPollMicroseconds);
    }

    CAM_ERR("wait reponse of cmd: %d src:%d time out, times=%d.\n\n", cmd, msg->src, made);
    // While the flag file can be opened, a silent server is no reason to restart: a reboot in the
    // middle of an update could leave the firmware half written.
    if (FILE* f = fopen(kUpdatingFirmwareFlag, "r")) {
        fclose(f);
        CAM_ERR("updating firmware, don't reboot!!!\n\n");
        return FailExchange(msg);
    }
    CAM_ERR("mainctrl should  be restarted!!!\n\n");
    if (reboot) {
        CAM_ERR("%s: reboot. cmd %d, src %d \n\n", __FUNCTION__, msg->cmd, msg->src);
        camcore::PollSleep(1000000);
        RunFixed(kRebootForce);
    }
    return FailExchange(msg);
}

// On success *data is a malloc block that the caller frees, and *length leaves out the added NUL.
// On failure neither is touched.
extern "C" int MsgGetModuleConfig(int cmd, void** data, int* length, int flag) {
    SystemMsgBuf m = MakeRequest(cmd, flag, 0);
    CAM_INFO("msgbuf.cmd=%d,msgbuf.src=%d\n\n", m.cmd, m.src);
    if (!IsOpen() || !data || !length) return -1;

    // Held until return, because the reply data stays in shared memory, where the next exchange
    // could overwrite it before it is copied.
    ChannelLock lock;
    if (!lock.ok()) return -1;
    CAM_INFO("msgbuf.length=%d, msgbuf.flag=%d,msgbuf.src=%d\n\n", m.length, m.flag, m.src);
    int ret = SysMsg_SendRecv(&m, 3, 0);
    if (!t_answered) {
        CAM_ERR("ret = %d: msgbuf.length=%d, msgbuf.flag=%d,msgbuf.src=%d\n\n", ret, m.length, m.flag, m.src);
        return ret;
    }
    if (ret != 0) return ret;
    // Checked before the length decides how much to allocate.
    if (!ReplyRangeOk(m)) return -1;

    // Text replies get a NUL after the data.
    size_t n = static_cast<size_t>(m.length);
    size_t alloc = n + (m.flag != 0 ? 1 : 0);
    // malloc(0) may return null, which would look like a lack of memory.
    char* buf = static_cast<char*>(malloc(alloc ? alloc : 1));
    if (!buf) {
        CAM_ERR("Not enough memory!!\n\n");
        return -1;
    }
    if (ReadReply(m, buf, n) != static_cast<int>(n)) {
        free(buf);
        return -1;
    }
    if (m.flag != 0) buf[n] = '\0';
    *data = buf;
    *length = m.length;
    return 0;
}

extern "C" int MsgSetModuleConfig(int cmd, const char* xml) {
    if (!IsOpen() || !xml) return -1;
    size_t len = strlen(xml);
    // The limit keeps the cast from going negative; a document that long is refused just below
    // anyway.
    SystemMsgBuf m = MakeRequest(cmd, 1, len > 0x7fffffff ? 0x7fffffff : static_cast<int>(len));
    CAM_ERR("msgbuf.cmd=%d len=%d\n", m.cmd, m.length);
    if (len > SYSMSG_SLOT_BYTES) {
        CAM_ERR("document of %zu bytes does not fit the slot\n\n", len);
        return -1;
    }
    // Parsed before the lock is taken, so a malformed document never reaches the slot or holds up
    // other threads.
    if (!camcore::xml::WellFormed(xml, len)) {
        CAM_ERR("ixmlParseBuffer XML errorn\n");
        return -1;
    }

    ChannelLock lock;
    if (!lock.ok()) return -1;
    if (WriteSlot(xml, len) != 0) return -1;
    // Command 524 may take about 10 seconds, others about 3.
    int ret = SysMsg_SendRecv(&m, cmd == 524 ? 10 : 3, 0);
    if (!t_answered)
        CAM_ERR("ret = %d: msgbuf.length=%d, msgbuf.flag=%d,msgbuf.src=%d\n\n", ret, m.length, m.flag, m.src);
    return ret;
}
