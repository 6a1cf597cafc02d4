// Alarm reports to the system server: one-way, from a small ring at the end
// of the sender's slot, so a burst does not overwrite a report the server
// has not read yet.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/msg.h>

#include "camcore/diag.h"
#include "camcore/sysreq_requests.h"
#include "diag/log.h"
#include "ipc/msgwire.h"
#include "sysreq/channel.h"

namespace {

// Stamps an alarm with the local time, puts it into the next ring entry in shared memory and sends
// a queue record that tells the server where it lies. No answer is awaited. The fixed size keeps
// the entries where both sides expect them.
static_assert(sizeof(AlarmEventRecord) == 352, "alarm event record");
constexpr int kRingBytes = SYSREQ_ALARM_RING * static_cast<int>(sizeof(AlarmEventRecord));
std::atomic<unsigned> s_next{0};

}  // namespace

using namespace camcore::sysreq;

// detail220 must point to at least sizeof rec.detail bytes, or be null for zeros. Longer text is
// cut, and the cleared record supplies its final NUL.
extern "C" int MsgNotifyAlarm_ex(unsigned first, unsigned second, unsigned third, const void* detail220,
                                 const char* text) {
    if (!IsOpen()) return -1;
    AlarmEventRecord rec;
    memset(&rec, 0, sizeof rec);
    if (struct tm* t = SystemLocalTime(0)) {
        rec.year = t->tm_year + 1900;
        rec.month = t->tm_mon + 1;
        rec.day = t->tm_mday;
        rec.hour = t->tm_hour;
        rec.minute = t->tm_min;
        rec.second = t->tm_sec;
    }
    rec.first = first;
    rec.second_word = second;
    rec.third = third;
    if (detail220) memcpy(rec.detail, detail220, sizeof rec.detail);
    if (text) strncpy(rec.text, text, sizeof rec.text - 1);

    SystemMsgBuf m = MakeRequest(130, 0, static_cast<int>(sizeof rec));
    m.src = 0;
    // Entry 0 starts kRingBytes before the slot's end, entry 1 lies 352 bytes further on.
    m.offset = g_our_offset + SYSMSG_SLOT_BYTES - kRingBytes +
               static_cast<int>(s_next++ % SYSREQ_ALARM_RING) * static_cast<int>(sizeof rec);
    ChannelLock lock;
    if (!lock.ok()) return -1;
    // The data must be in place before the record that announces it.
    if (ShmWrite(m.offset, &rec, static_cast<int>(sizeof rec)) != 0) return -1;
    // A full queue fails at once instead of stalling the caller.
    if (SendRecord(&m, IPC_NOWAIT) != 0) {
        int e = errno;
        CAM_ERR("msgsnd return %d, errno=%d, err=%s\n\n", -1, e, strerror(e));
        ReportQueueStatus(__FUNCTION__);
        return -1;
    }
    return 0;
}

extern "C" int MsgNotifyAlarm(unsigned first, unsigned second, unsigned third, const void* detail220) {
    return MsgNotifyAlarm_ex(first, second, third, detail220, nullptr);
}
