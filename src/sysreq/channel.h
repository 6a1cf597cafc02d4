// Internals of the system request channel shared by the request families
// (configuration, users and sessions, device commands, alarm reports).
//
// Pattern of a request with data:
//     camcore::sysreq::ChannelLock lock;
//     if (!lock.ok()) return -1;
//     SystemMsgBuf m = camcore::sysreq::MakeRequest(cmd, flag, len);
//     if (camcore::sysreq::WriteSlot(data, len) != 0) return -1;
//     int r = camcore::sysreq::BlockingExchange(&m);      // or SysMsg_SendRecv
//     ... camcore::sysreq::ReadReply(m, buf, sizeof buf) ...
#pragma once

#include <cstddef>
#include <cstdint>

#include "camcore/ipc.h"
#include "camcore/sysreq.h"

namespace camcore {
namespace sysreq {

// Whether SystemMsgDrvInit has opened queue 1.
bool IsOpen();
// Queue 1's id, or -1 while the channel is closed.
int QueueId();
// Whether this thread's last SysMsg_SendRecv took a reply (its result may
// still be negative); false when it failed on its own (closed channel, send
// failure, time-out).
bool LastExchangeAnswered();

// Holds the process's channel handle for one request: from before the slot is
// written until the reply data has been read.  ok() is false when the handle
// is gone (never made, or SystemMsgDrvRelease).
class ChannelLock {
public:
    ChannelLock();
    ~ChannelLock();
    ChannelLock(const ChannelLock&) = delete;
    ChannelLock& operator=(const ChannelLock&) = delete;
    bool ok() const { return handle_ != 0; }

private:
    SemHandle handle_;
};

// A request record: type 1, source g_our_process_id, the command and flag,
// result 0, our slot's offset and the request data length.
SystemMsgBuf MakeRequest(int cmd, int flag, int length);

// Copies request data into our slot; 0, or -1 when it is longer than a slot
// or the segment refuses it.
int WriteSlot(const void* data, size_t len);

// Copies the reply data of `reply` (its offset and length) into dst, which
// holds cap bytes: the bytes copied (at most cap), or -1 when the reply's
// range is not a slot's worth inside the segment.
int ReadReply(const SystemMsgBuf& reply, void* dst, size_t cap);
// Whether the reply's data range is acceptable (length 0..32768, inside the
// segment).
bool ReplyRangeOk(const SystemMsgBuf& reply);

// Blocking exchange (caller holds ChannelLock): waits for queue space, then
// for the reply carrying the request's command and sequence number, dropping
// any other record of our type.  No time-out.  The reply's result with the
// reply in *msg, or -1 when the channel is closed, the request data does not
// fit a slot, or a send or receive fails.
int BlockingExchange(SystemMsgBuf* msg);

// One-way send of a request (caller holds ChannelLock): msgflg 0 waits for
// queue space, IPC_NOWAIT does not.  0, or -1 with errno.
int SendRecord(const SystemMsgBuf* msg, int msgflg);

// Prints queue 1's message count, bytes and byte limit under the caller's
// name; false (after printing why) when the status cannot be read.
bool ReportQueueStatus(const char* caller);

// Number of 10 ms polls the polled exchange makes for a time-out in seconds.
int PollCount(unsigned timeout);

}  // namespace sysreq
}  // namespace camcore
