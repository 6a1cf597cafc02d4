// Record server channel: queue 5, one-way notifications and the three
// storage requests that wait for the record server.
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "camcore/peers.h"
#include "diag/clock.h"
#include "diag/log.h"
#include "peers/peer_channel.h"

namespace camcore {
namespace peers {
namespace {

// Sends commands to the record server through one shared channel and, for format, unmount and
// remount, waits for the answer. RecordMsgDrvInit must come first, and with a process index above
// 0 if answers are to be received. OneWay holds the semaphore for a single send; the waiting
// requests hold it from clearing old answers until their own arrives, so two threads cannot take
// each other's answers.
Channel g_record;
// 6000000 ms are 100 minutes.
constexpr uint64_t kFormatLimitMs = 6000000;
constexpr const char* kServer = "record_server";

enum class OnFail { kPrint, kRestart };

// One-way commands pass src 0; the waiting requests pass the process index, under which they then
// receive the answer.
RecordMsgBuf Fill(int cmd, int src) {
    RecordMsgBuf m;
    memset(&m, 0, sizeof m);
    m.type = PROC_RECORD;
    m.src = src;
    m.cmd = cmd;
    return m;
}

// Call it directly after the failed send, since it reads errno first. The parameter only selects
// the log text; killing the server is left to the caller.
void ReportSendFailure(const char* caller, OnFail how) {
    int e = errno;
    if (how == OnFail::kRestart)
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "msgsnd failed, errno=%d, err info=%s, try to restart record server\n\n",
                   e, strerror(e));
    else
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "msgsnd failed, errno=%d, err info=%s\n\n", e, strerror(e));
}

// Takes the record as plain bytes because two layouts pass through it, RecordMsgBuf and
// RecordTitleMsg.
int OneWay(const char* caller, const void* record, unsigned size, OnFail how) {
    if (!g_record.open()) return -1;
    Hold hold(g_record);
    if (!hold.ok()) return -1;
    if (SendNoWait(g_record.qid.load(), record, size) != 0) {
        ReportSendFailure(caller, how);
        return -1;
    }
    return 0;
}

int Text(const char* caller, int cmd, const char* text, OnFail how) {
    RecordMsgBuf m = Fill(cmd, 0);
    CopyText(reinterpret_cast<char*>(m.data), sizeof m.data, text);
    return OneWay(caller, &m, sizeof m, how);
}

void KillUnlessTestSetup() {
    // While the flag file exists the record server is left running.
    if (access(RECORD_TEST_SETUP_FLAG, F_OK) != 0) KillAll(kServer);
}

// Answers are taken by our index as message type; 0 or less would take any
// record of the queue, the record server's own requests among them.
bool CanWait(const char* caller) {
    if (g_record.index.load() > 0) return true;
    CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "process index %d cannot take answers\n\n", g_record.index.load());
    return false;
}

// An answer that came after its request gave up must not answer this one.
void DropStale(int qid, long type) {
    RecordMsgBuf junk;
    // Must run under the hold and before the new request is sent; otherwise it could throw away an
    // answer someone is still waiting for.
    while (RecvNoWait(qid, type, &junk, sizeof junk) >= 0)
        CAM_ERR("drop stale answer, cmd=%d result=%d\n\n", junk.cmd, junk.result);
}

// Unmount and remount: waiting send, then the answer to this command.
int StorageWait(const char* caller, int cmd, const char* path) {
    if (!g_record.open() || !CanWait(caller)) return -1;
    const int qid = g_record.qid.load();
    const long type = g_record.index.load();
    RecordMsgBuf m = Fill(cmd, static_cast<int>(type));
    CopyText(reinterpret_cast<char*>(m.data), sizeof m.data, path);
    Hold hold(g_record);
    if (!hold.ok()) return -1;
    DropStale(qid, type);
    // Waits while the queue is full, unlike the format request, which fails at once in that case.
    if (SendWait(qid, &m, sizeof m) != 0) {
        ReportSendFailure(caller, OnFail::kRestart);
        return -1;
    }
    // Has no time limit: it ends with the matching answer or when the receive fails, for instance
    // because the queue was removed. Answers to other commands are logged and discarded.
    for (;;) {
        RecordMsgBuf reply;
        if (RecvWait(qid, type, &reply, sizeof reply) < 0) {
            int e = errno;
            CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR,
                       "msgrcv failed, errno=%d, err info=%s, try to restart record server\n\n", e, strerror(e));
            KillUnlessTestSetup();
            return -1;
        }
        if (reply.cmd == cmd) return reply.result;
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "cmd %d not correct, should be %d\n\n", reply.cmd, cmd);
    }
}

}  // namespace
}  // namespace peers
}  // namespace camcore

using namespace camcore::peers;

extern "C" {

int RecordMsgDrvInit(unsigned process_index) {
    return g_record.Init(PROC_RECORD, process_index, __FUNCTION__) ? 0 : -1;
}

int RecordMsgDrvRelease(void) {
    g_record.Release();
    return 0;
}

int RecordMsgStartRecord(void) {
    CAM_INFO("g_record_msg_id=%d, g_our_process_id=%d\n\n", g_record.qid.load(), g_record.index.load());
    RecordMsgBuf m = Fill(1, 0);
    return OneWay(__FUNCTION__, &m, sizeof m, OnFail::kPrint);
}

int RecordMsgStopRecord(void) {
    RecordMsgBuf m = Fill(2, 0);
    return OneWay(__FUNCTION__, &m, sizeof m, OnFail::kRestart);
}

// Layout of data: three words at 0 to 11, the length at 12, the bytes from 16 and the text from
// 528. The limit of 512 keeps the bytes clear of the text, as 16 + 512 = 528. With null bytes or a
// length outside 1 to 512 the event is still sent, with a length of 0.
int RecordMsgNotifyEvent_ex(unsigned first, unsigned second, unsigned third, const void* bytes, int length,
                            const char* text) {
    RecordMsgBuf m = Fill(3, 0);
    const uint32_t words[3] = {first, second, third};
    memcpy(m.data, words, sizeof words);
    if (bytes && length >= 1 && length <= 512) {
        uint32_t n = static_cast<uint32_t>(length);
        memcpy(m.data + 12, &n, sizeof n);
        memcpy(m.data + 16, bytes, n);
    }
    // At most 95 characters and the NUL fit here.
    CopyText(reinterpret_cast<char*>(m.data + 528), 96, text);
    return OneWay(__FUNCTION__, &m, sizeof m, OnFail::kPrint);
}

int RecordMsgNotifyEvent(unsigned first, unsigned second, unsigned third, const void* bytes, int length) {
    return RecordMsgNotifyEvent_ex(first, second, third, bytes, length, nullptr);
}

int RecordMsgStopTaskOnStorage(const char* path) { return Text(__FUNCTION__, 4, path, OnFail::kRestart); }

int RecordMsgCreateTimelapse(RecordTimelapse timelapse) {
    RecordMsgBuf m = Fill(8, 0);
    memcpy(m.data, &timelapse, sizeof timelapse);
    return OneWay(__FUNCTION__, &m, sizeof m, OnFail::kRestart);
}

int RecordMsgNotifyTimeZoneChange(const char* tz_text) { return Text(__FUNCTION__, 1052, tz_text, OnFail::kPrint); }

int RecordMsgNotifyVideoOsdTitleChange(const char* title) {
    RecordTitleMsg m;
    memset(&m, 0, sizeof m);
    m.type = PROC_RECORD;
    m.cmd = 1114;
    CopyText(m.title, sizeof m.title, title);
    CAM_ERR("RecordMsgNotifyVideoOsdTitleChange,title:%s, msgbuf.data:%s \n\n", title ? title : "", m.title);
    return OneWay(__FUNCTION__, &m, sizeof m, OnFail::kPrint);
}

// Polls rather than blocks, so that it can log its progress and give up after kFormatLimitMs.
// Returns the server's result, or -1 when the send fails or time runs out.
int RecordMsgFormatStorage(const char* path) {
    if (!g_record.open() || !CanWait(__FUNCTION__)) return -1;
    const int qid = g_record.qid.load();
    const long type = g_record.index.load();
    RecordMsgBuf m = Fill(5, static_cast<int>(type));
    CopyText(reinterpret_cast<char*>(m.data), sizeof m.data, path);
    const char* shown = reinterpret_cast<const char*>(m.data);
    CAM_ERR("%s.\n\n", shown);
    Hold hold(g_record);
    if (!hold.ok()) return -1;
    DropStale(qid, type);
    if (SendNoWait(qid, &m, sizeof m) != 0) {
        ReportSendFailure(__FUNCTION__, OnFail::kRestart);
        KillUnlessTestSetup();
        return -1;
    }
    uint64_t start = 0, now = 0;
    camcore::MonotonicMs(&start);
    for (;;) {
        camcore::PollSleep(1000000);
        camcore::MonotonicMs(&now);
        const int waited = static_cast<int>(now - start);
        RecordMsgBuf reply;
        // The queue is read before the limit is tested, so an answer that came during the last
        // sleep still counts. One that comes after the timeout is removed by DropStale at the next
        // waiting request.
        bool got = RecvNoWait(qid, type, &reply, sizeof reply) >= 0;
        if (got && reply.cmd == 5) {
            CAM_ERR("%s result %d.\n\n", shown, reply.result);
            return reply.result;
        }
        if (now - start > kFormatLimitMs) {
            CAM_ERR("wait format %s %d msec. timeout.\n\n", shown, waited);
            return -1;
        }
        if (got)
            CAM_ERR("cmd %d not correct. already wait %d msec.\n\n", reply.cmd, waited);
        else
            CAM_ERR("wait format %s %d msec.\n\n", shown, waited);
    }
}

int RecordMsgUmountStorage(const char* path) { return StorageWait(__FUNCTION__, 6, path); }

int RecordMsgReMountStorage(const char* path) { return StorageWait(__FUNCTION__, 9, path); }

}  // extern "C"
