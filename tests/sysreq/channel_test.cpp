// System request channel: initialisation, the polled and blocking exchanges,
// recovery actions, and the generic configuration read and write.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

#include "support/fake_time.h"
#include "support/sandbox.h"
#include "sysreq/channel.h"
#include "sysreq_support.h"

using namespace sysreqtest;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Compares every byte of the two records, so a change to any field shows.
bool SameRecord(const SystemMsgBuf& a, const SystemMsgBuf& b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// ---- closed channel and initialisation ------------------------------------

TEST(SysReqClosed, RequestsFailBeforeInitAndSendNothing) {
    // The server's queue exists, so the failures below come from the channel not being open, and
    // the count at the end can show that nothing was sent.
    int qid = MsgInit(PROC_SYSTEM);
    ASSERT_GE(qid, 0);
    SystemMsgBuf m = Record(1, kClient, 200);
    m.flag = 5;
    m.length = 9;
    SystemMsgBuf before = m;
    EXPECT_EQ(SysMsg_SendRecv(&m, 1, 1), -1);
    EXPECT_TRUE(SameRecord(m, before));

    // A marker that is never dereferenced. It and the length must come back unchanged, which shows
    // that a failed read does not touch its outputs.
    void* data = reinterpret_cast<void*>(0x1);
    int length = 1234;
    EXPECT_EQ(MsgGetModuleConfig(200, &data, &length, 1), -1);
    EXPECT_EQ(data, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(length, 1234);
    EXPECT_EQ(MsgSetModuleConfig(220, "<a/>"), -1);
    EXPECT_EQ(QueueCount(qid), 0);
}

TEST(SysReqInit, FailsAfterWaitingWhenNoServerQueueExists) {
    debug_setlevel(DEBUG_LEVEL_INFO | DEBUG_LEVEL_ERROR);
    // The fake clock adds up the pauses asked for, so the ten seconds of waiting can be checked
    // exactly.
    camtest::FakeTime clock;
    int r = 0;
    std::string out = Captured([&] { r = SystemMsgDrvInit(kClient); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(clock.PausedUs(), 10000000u);  // the whole wait for the queue
    EXPECT_THAT(out, HasSubstr("Msg_Init fail"));
    EXPECT_FALSE(camcore::sysreq::IsOpen());
    // A failed initialisation must leave the channel closed, so the read is refused too.
    void* data = nullptr;
    int length = 0;
    EXPECT_EQ(MsgGetModuleConfig(200, &data, &length, 0), -1);
}

struct SlotCase {
    bool less_process;  // 8-slot segment
    int index;
    // Return value of SystemMsgDrvInit: 0 when the index is accepted, -1 when it is refused.
    int expect;
    int offset;  // g_our_offset when accepted
};

class SysReqInitSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SysReqInitSlot, RefusesIndicesWhoseSlotIsOutsideTheSegment) {
    const SlotCase& c = GetParam();
    debug_setlevel(DEBUG_LEVEL_INFO | DEBUG_LEVEL_ERROR);
    // Laid down before either initialisation call, so that both run with the same choice of
    // segment size.
    if (c.less_process) camtest::WriteFile(LESS_PROCESS_FLAG, "");
    // Without the server's queue every index would fail, as in the test above, and a refusal would
    // say nothing about the slot.
    int qid = MsgInit(PROC_SYSTEM);
    ASSERT_GE(qid, 0);
    int r = 0;
    std::string out = Captured([&] { r = SystemMsgDrvInit(c.index); });
    EXPECT_EQ(r, c.expect) << out;
    EXPECT_EQ(camcore::sysreq::IsOpen(), c.expect == 0);
    if (c.expect == 0) {
        EXPECT_EQ(g_our_process_id, c.index);
        EXPECT_EQ(g_our_offset, c.offset);
        EXPECT_THAT(out, HasSubstr("Share Memory init OK, g_our_offset = " + std::to_string(c.offset)));
    } else {
        void* data = nullptr;
        int length = 0;
        // A refused index leaves the channel closed: the read fails and puts nothing in the
        // server's queue.
        EXPECT_EQ(MsgGetModuleConfig(200, &data, &length, 0), -1);
        EXPECT_EQ(QueueCount(qid), 0);
    }
}

// In the seventeen-slot segment index 3 gets slot 1 and index 18 gets slot 16, the last one, so 19
// is refused. In the eight-slot segment index 15 gets slot 7, at offset 229376, and 16 is refused.
// Indices 1 and 99 are accepted with offset 0, while zero and negative indices are refused.
INSTANTIATE_TEST_SUITE_P(Slots, SysReqInitSlot,
                         ::testing::Values(SlotCase{false, 3, 0, 1 << 15}, SlotCase{false, 18, 0, 16 << 15},
                                           SlotCase{false, 19, -1, 0}, SlotCase{false, 21, -1, 0},
                                           SlotCase{false, 1, 0, 0}, SlotCase{false, 99, 0, 0},
                                           SlotCase{true, 15, 0, 7 << 15}, SlotCase{true, 4, -1, 0},
                                           SlotCase{true, 16, -1, 0}, SlotCase{false, 0, -1, 0},
                                           SlotCase{false, -3, -1, 0}),
                         [](const ::testing::TestParamInfo<SlotCase>& i) {
                             // Test names may hold only letters, digits and underscores, so a
                             // minus sign is spelled out: index -3 becomes
                             // "SeventeenSlots_IndexMinus3_Refused".
                             const SlotCase& c = i.param;
                             return std::string(c.less_process ? "EightSlots" : "SeventeenSlots") + "_Index" +
                                    (c.index < 0 ? "Minus" + std::to_string(-c.index) : std::to_string(c.index)) +
                                    (c.expect == 0 ? "_Accepted" : "_Refused");
                         });

// ---- polled exchange ------------------------------------------------------

TEST(SysReqPolls, CountPerTimeOut) {
    // Zero does not mean "do not wait": it gives the same 1000 polls as a time-out of 10. At 10 ms
    // a poll, one second is 100 polls.
    EXPECT_EQ(camcore::sysreq::PollCount(0), 1000);
    EXPECT_EQ(camcore::sysreq::PollCount(1), 100);
    EXPECT_EQ(camcore::sysreq::PollCount(3), 300);
    EXPECT_EQ(camcore::sysreq::PollCount(10), 1000);
    // A time-out too long for the count waits as long as it can, not at all.
    EXPECT_EQ(camcore::sysreq::PollCount(0xffffffffu), 0x7fffffff);
}

using SysReq = OpenChannel;

// Two exchanges are made so that their sequence numbers can be compared. The request goes out with
// type 1, the server's, and the reply comes back with the client's number as its type; that is how
// both directions share one queue.
TEST_F(SysReq, ReplyFillsTheRecordAndEchoesTheSequenceNumber) {
    // The reply carries result 7, no data and flag 3. The flag differs from the request's 4, so
    // the check below proves that it came from the reply.
    Responder server([](const SystemMsgBuf& req, Responder& self) { self.Reply(req, 7, "", 3); });
    SystemMsgBuf m = camcore::sysreq::MakeRequest(250, 4, 0);
    EXPECT_EQ(SysMsg_SendRecv(&m, 3, 0), 7);
    EXPECT_EQ(m.type, kClient);
    EXPECT_EQ(m.cmd, 250);
    EXPECT_EQ(m.flag, 3);
    EXPECT_EQ(m.result, 7);
    SystemMsgBuf second = camcore::sysreq::MakeRequest(250, 4, 0);
    EXPECT_EQ(SysMsg_SendRecv(&second, 3, 0), 7);

    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].type, 1);
    EXPECT_EQ(reqs[0].src, kClient);
    EXPECT_EQ(reqs[0].cmd, 250);
    EXPECT_EQ(reqs[0].flag, 4);
    EXPECT_EQ(reqs[0].result, 0);
    EXPECT_EQ(reqs[0].offset, 1 << 15);
    // The sequence number travels in reserved. It must not be zero, since a zero in a reply marks
    // a peer that does not echo it.
    EXPECT_NE(reqs[0].reserved, 0u);
    EXPECT_NE(reqs[1].reserved, reqs[0].reserved);
    // The reply brought the number of its own request back.
    EXPECT_EQ(m.reserved, reqs[0].reserved);
}

// A time-out in seconds and the polls it must lead to; 0 selects the default of 1000.
struct TimeOutCase {
    unsigned timeout;
    int polls;
};

class SysReqTimeOut : public OpenChannel, public ::testing::WithParamInterface<TimeOutCase> {};

// No one serves queue 1: the exchange gives up after its polls.
TEST_P(SysReqTimeOut, ReportsThePollsMadeAndClearsTheRecord) {
    // Flag 6 and length 12 are there to be cleared: after the time-out both must read 0.
    SystemMsgBuf m = camcore::sysreq::MakeRequest(9004, 6, 12);
    camtest::FakeTime clock;
    int r = 0;
    std::string out = Captured([&] { r = SysMsg_SendRecv(&m, GetParam().timeout, 0); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(clock.Pauses(), static_cast<unsigned>(GetParam().polls));
    // For a time-out of 1 this is 100 polls of 10000 us, one second in all.
    EXPECT_EQ(clock.PausedUs(), GetParam().polls * 10000ull);  // 10 ms apart
    EXPECT_EQ(m.flag, 0);
    EXPECT_EQ(m.result, -1);
    EXPECT_EQ(m.length, 0);
    EXPECT_THAT(out, HasSubstr("wait reponse of cmd: 9004 src:3 time out, times=" +
                               std::to_string(GetParam().polls) + ".\n\n"));
    EXPECT_THAT(out, HasSubstr("mainctrl should  be restarted!!!"));
    EXPECT_THAT(out, Not(HasSubstr("reboot.")));
    EXPECT_FALSE(Recorded("reboot -f"));
    // Tells a time-out from an answer, which the return value alone cannot do, as a server may
    // answer with a negative result too.
    EXPECT_FALSE(camcore::sysreq::LastExchangeAnswered());
}

INSTANTIATE_TEST_SUITE_P(Seconds, SysReqTimeOut, ::testing::Values(TimeOutCase{1, 100}, TimeOutCase{0, 1000}),
                         [](const ::testing::TestParamInfo<TimeOutCase>& i) {
                             return "TimeOut" + std::to_string(i.param.timeout);
                         });

// The responder keeps the first request unanswered until the second comes,
// then answers the first (late) and the second, in that order.
Responder::Script LateThenCurrent() {
    // Held through a shared pointer, so the list outlives this function and every copy of the
    // script works on the same one.
    auto held = std::make_shared<std::vector<SystemMsgBuf>>();
    return [held](const SystemMsgBuf& req, Responder& self) {
        if (held->empty()) {
            held->push_back(req);
            return;
        }
        // The results tell the replies apart: 11 belongs to the abandoned request and 22 to the
        // current one. A client that took the first reply in the queue would return 11.
        self.Reply((*held)[0], 11);
        self.Reply(req, 22);
    };
}

// The late reply is for command 600 while 601 is awaited, so the command number is enough to
// reject it, and the exchange goes on polling for its own reply.
TEST_F(SysReq, LateReplyWithAnotherCommandIsDropped) {
    Responder server(LateThenCurrent());
    SystemMsgBuf first = camcore::sysreq::MakeRequest(600, 0, 0);
    {
        camtest::FakeTime clock;  // held unanswered: its time-out comes at once
        EXPECT_EQ(SysMsg_SendRecv(&first, 1, 0), -1);
    }
    // The fake clock has ended with its block: the responder runs alongside and needs real time to
    // answer within the three seconds.
    SystemMsgBuf second = camcore::sysreq::MakeRequest(601, 0, 0);
    int r = 0;
    std::string out = Captured([&] { r = SysMsg_SendRecv(&second, 3, 0); });
    EXPECT_EQ(r, 22);
    EXPECT_EQ(second.cmd, 601);
    EXPECT_THAT(out, HasSubstr("got invalid msg response, recv cmd=600, should be 601 from 3 \n\n"));
}

// Both requests use command 602, so the command check lets the late reply through and only the
// sequence number can reject it.
TEST_F(SysReq, LateReplyWithTheSameCommandIsDroppedBySequenceNumber) {
    Responder server(LateThenCurrent());
    SystemMsgBuf first = camcore::sysreq::MakeRequest(602, 0, 0);
    {
        camtest::FakeTime clock;  // held unanswered: its time-out comes at once
        EXPECT_EQ(SysMsg_SendRecv(&first, 1, 0), -1);
    }
    SystemMsgBuf second = camcore::sysreq::MakeRequest(602, 0, 0);
    int r = 0;
    std::string out = Captured([&] { r = SysMsg_SendRecv(&second, 3, 0); });
    EXPECT_EQ(r, 22);
    EXPECT_THAT(out, HasSubstr("got stale msg response, cmd=602"));
}

TEST_F(SysReq, ReplyFromAPeerThatDoesNotEchoTheSequenceIsAccepted) {
    Responder server([](const SystemMsgBuf& req, Responder& self) {
        SystemMsgBuf m = req;
        // Zero in place of the echoed number: the sequence check is skipped and the matching
        // command is enough.
        m.reserved = 0;
        self.Reply(m, 5);
    });
    SystemMsgBuf m = camcore::sysreq::MakeRequest(603, 0, 0);
    EXPECT_EQ(SysMsg_SendRecv(&m, 3, 0), 5);
}

// The old record has the same command as the request and no sequence number, so it would pass as a
// valid reply if it were still queued when polling starts. Only emptying the queue beforehand
// keeps it out.
TEST_F(SysReq, RecordsLeftForUsAreDroppedBeforeSending) {
    // A reply from before this exchange, not echoing a sequence number.
    SystemMsgBuf old = Record(kClient, kClient, 700, 77);
    ASSERT_EQ(camcore::QueueSend(qid_, &old, SYSMSG_RECORD_SIZE, 0), 0);
    SystemMsgBuf m = camcore::sysreq::MakeRequest(700, 0, 0);
    camtest::FakeTime clock;
    int r = 0;
    std::string out = Captured([&] { r = SysMsg_SendRecv(&m, 1, 0); });
    // No one serves the queue, so anything but a time-out would mean that the old record was taken
    // as the answer.
    EXPECT_EQ(r, -1);
    EXPECT_THAT(out, HasSubstr("drop stale msg response, cmd=700"));
    EXPECT_EQ(QueueCount(qid_), 1);  // our request, which no one took
}

// Whether the update marker file exists, the reboot argument of the request, and whether a reboot
// must follow.
struct RecoveryCase {
    bool updating_firmware;
    int reboot;
    bool expect_reboot;
};

class SysReqRecovery : public OpenChannel, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(SysReqRecovery, TimeOutRebootsOnlyWhenAskedAndNoUpdateRuns) {
    const RecoveryCase& c = GetParam();
    if (c.updating_firmware) camtest::WriteFile("/tmp/updating_firmware", "");
    // Starts from an empty list, so a "reboot -f" found later was issued by this exchange.
    camtest::ClearRecordedCommands();
    SystemMsgBuf m = camcore::sysreq::MakeRequest(104, 0, 0);
    camtest::FakeTime clock;
    int r = 0;
    std::string out = Captured([&] { r = SysMsg_SendRecv(&m, 1, c.reboot); });
    EXPECT_EQ(r, -1);
    // The marker file wins over the reboot argument: with both set nothing is rebooted, and the
    // message about the update replaces the one about restarting.
    EXPECT_EQ(Recorded("reboot -f"), c.expect_reboot);
    // 100 polls of 10 ms, and a second's pause before the reboot.
    EXPECT_EQ(clock.PausedUs(), 1000000u + (c.expect_reboot ? 1000000u : 0u));
    if (c.updating_firmware) {
        EXPECT_THAT(out, HasSubstr("updating firmware, don't reboot!!!"));
        EXPECT_THAT(out, Not(HasSubstr("mainctrl should  be restarted")));
    } else {
        EXPECT_THAT(out, HasSubstr("mainctrl should  be restarted!!!"));
    }
    if (c.expect_reboot) {
        EXPECT_THAT(out, HasSubstr("SysMsg_SendRecv: reboot. cmd 104, src 3 \n\n"));
    } else {
        EXPECT_THAT(out, Not(HasSubstr("reboot. cmd")));
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, SysReqRecovery,
                         ::testing::Values(RecoveryCase{true, 1, false}, RecoveryCase{false, 1, true},
                                           RecoveryCase{false, 0, false}),
                         [](const ::testing::TestParamInfo<RecoveryCase>& i) {
                             return std::string(i.param.updating_firmware ? "UpdatingFirmware" : "Idle") +
                                    (i.param.reboot ? "_RebootFlag" : "_NoRebootFlag");
                         });

TEST_F(SysReq, FullQueueStopsTheSystemServer) {
    // Addressed to the server, which does not run here, so the records stay queued and the queue
    // fills up.
    SystemMsgBuf filler = Record(PROC_SYSTEM, 99, 1);
    int sent = 0;
    while (camcore::QueueSend(qid_, &filler, SYSMSG_RECORD_SIZE, IPC_NOWAIT) == 0) ++sent;
    ASSERT_GT(sent, 0);
    camtest::ClearRecordedCommands();
    SystemMsgBuf m = camcore::sysreq::MakeRequest(201, 1, 0);
    int r = 0;
    std::string out = Captured([&] { r = SysMsg_SendRecv(&m, 3, 0); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(m.flag, 0);
    EXPECT_EQ(m.result, -1);
    EXPECT_EQ(m.length, 0);
    // Each record counts 28 bytes: 100 queued records would be reported as size=2800.
    EXPECT_THAT(out, HasSubstr("system msg count=" + std::to_string(sent) + ", size=" +
                               std::to_string(sent * 28) + ", max="));
    // Reported under the request function's name.
    EXPECT_THAT(out, ContainsRegex("\\[SysMsg_SendRecv:[0-9]+\\]system msg count="));
    EXPECT_TRUE(Recorded("killall mainctrl"));
    // The exchange fails at the send, so it never starts polling.
    EXPECT_THAT(out, Not(HasSubstr("time out")));
}

TEST_F(SysReq, RemovedQueueIsReportedWithoutStoppingTheServer) {
    // Removed while the channel is open, so the client still holds an identifier that no longer
    // names a queue. Asking for the queue's status fails as well, and unlike with a full queue no
    // killall follows.
    ASSERT_EQ(MsgKill(qid_), 0);
    camtest::ClearRecordedCommands();
    SystemMsgBuf m = camcore::sysreq::MakeRequest(201, 1, 0);
    int r = 0;
    std::string out = Captured([&] { r = SysMsg_SendRecv(&m, 3, 0); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(m.result, -1);
    EXPECT_THAT(out, ContainsRegex("\\[SysMsg_SendRecv:[0-9]+\\]msgctl return -1, errno="));
    EXPECT_FALSE(Recorded("killall mainctrl"));
}

TEST_F(SysReq, RequestLongerThanASlotIsRefused) {
    // One byte too many and a negative length: both ends of the allowed range.
    for (int length : {SYSMSG_SLOT_BYTES + 1, -1}) {
        SystemMsgBuf m = camcore::sysreq::MakeRequest(9003, 0, length);
        EXPECT_EQ(SysMsg_SendRecv(&m, 1, 0), -1) << length;
        EXPECT_EQ(m.result, -1);
        // A fresh request, because the failed call above has already changed the first one.
        SystemMsgBuf b = camcore::sysreq::MakeRequest(9003, 0, length);
        // Taken after SysMsg_SendRecv has returned and released at the end of each pass, so that
        // function is never called with the lock held.
        camcore::sysreq::ChannelLock lock;
        EXPECT_EQ(camcore::sysreq::BlockingExchange(&b), -1) << length;
    }
    std::string big(SYSMSG_SLOT_BYTES + 1, 'x');
    EXPECT_EQ(camcore::sysreq::WriteSlot(big.data(), big.size()), -1);
    // The length is checked before the send: none of the refused requests reached the queue.
    EXPECT_EQ(QueueCount(qid_), 0);
}

// ---- blocking exchange ----------------------------------------------------

TEST_F(SysReq, BlockingExchangeTakesOnlyItsOwnReply) {
    // Three replies come in order: one with the next command number, one with a wrong sequence
    // number, then the right one. Their results 1, 2 and 3 show which one the client took.
    Responder server([](const SystemMsgBuf& req, Responder& self) {
        SystemMsgBuf other = req;
        other.cmd = req.cmd + 1;
        self.Reply(other, 1);
        SystemMsgBuf stale = req;
        stale.reserved = req.reserved + 1;
        self.Reply(stale, 2);
        self.Reply(req, 3, "reply data");
    });
    camcore::sysreq::ChannelLock lock;
    ASSERT_TRUE(lock.ok());
    SystemMsgBuf m = camcore::sysreq::MakeRequest(1015, 9, 4);
    // Only the length goes into the record; the bytes travel in the slot, so they have to be there
    // before the request is sent.
    ASSERT_EQ(camcore::sysreq::WriteSlot("abcd", 4), 0);
    int r = 0;
    std::string out = Captured([&] { r = camcore::sysreq::BlockingExchange(&m); });
    EXPECT_EQ(r, 3);
    EXPECT_EQ(m.cmd, 1015);
    EXPECT_EQ(out, "");  // others are dropped silently
    char buf[32] = "";
    // Returns the number of bytes copied, the smaller of the reply's length and the room given: 10
    // here, and 5 in the call below with room for 5.
    EXPECT_EQ(camcore::sysreq::ReadReply(m, buf, sizeof buf), 10);
    EXPECT_EQ(std::string(buf, 10), "reply data");
    EXPECT_EQ(camcore::sysreq::ReadReply(m, buf, 5), 5);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].flag, 9);
    EXPECT_EQ(server.Requests()[0].length, 4);
}

TEST_F(SysReq, BlockingExchangeEndsWhenTheQueueGoesAway) {
    int qid = qid_;
    // The server removes the queue instead of answering. A client waiting for its reply must then
    // get an error, since there is no time-out to end a blocking exchange.
    Responder server([qid](const SystemMsgBuf&, Responder&) { MsgKill(qid); });
    camcore::sysreq::ChannelLock lock;
    SystemMsgBuf m = camcore::sysreq::MakeRequest(1016, 0, 0);
    EXPECT_EQ(camcore::sysreq::BlockingExchange(&m), -1);
    // Sending on the removed queue fails at once as well.
    SystemMsgBuf again = camcore::sysreq::MakeRequest(1016, 0, 0);
    EXPECT_EQ(camcore::sysreq::BlockingExchange(&again), -1);
}

TEST_F(SysReq, ReleaseDestroysTheHandleAndInitMakesANewOne) {
    EXPECT_EQ(SystemMsgDrvRelease(), 0);
    void* data = nullptr;
    int length = 0;
    EXPECT_EQ(MsgGetModuleConfig(200, &data, &length, 0), -1);
    EXPECT_EQ(MsgSetModuleConfig(220, "<a/>"), -1);
    EXPECT_EQ(QueueCount(qid_), 0);
    // Releasing a second time succeeds as well, so callers need not track whether the channel is
    // open.
    EXPECT_EQ(SystemMsgDrvRelease(), 0);

    ASSERT_EQ(SystemMsgDrvInit(kClient), 0);
    Responder server([](const SystemMsgBuf& req, Responder& self) { self.Reply(req, 0); });
    EXPECT_EQ(MsgGetModuleConfig(200, &data, &length, 0), 0);
    // The buffer handed back by a successful read belongs to the caller.
    free(data);
}

// ---- configuration read ---------------------------------------------------

struct ReadCase {
    // Becomes the last part of the test name, so it may hold only letters and digits.
    const char* name;
    int request_flag;
    // A nonzero flag marks the reply as text, which is handed back with a terminating zero.
    int reply_flag;
    std::string data;
};

class SysReqRead : public OpenChannel, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SysReqRead, HandsBackTheReplyData) {
    const ReadCase& c = GetParam();
    Responder server([c](const SystemMsgBuf& req, Responder& self) { self.Reply(req, 0, c.data, c.reply_flag); });
    void* data = nullptr;
    // Starts at -1, so that the 0 of an empty reply is seen to have been written.
    int length = -1;
    int r = 0;
    std::string out = Captured([&] { r = MsgGetModuleConfig(503, &data, &length, c.request_flag); });
    ASSERT_EQ(r, 0);
    // Holds for empty replies too: success always comes with a buffer to free.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, static_cast<int>(c.data.size()));
    // Compared by length, since binary replies contain zero bytes.
    EXPECT_EQ(std::string(static_cast<char*>(data), c.data.size()), c.data);
    if (c.reply_flag) {
        // The terminator lies behind the data and is not counted: the 31 characters of the Xml
        // case give length 31 and a zero at index 31.
        EXPECT_EQ(static_cast<char*>(data)[c.data.size()], '\0');
    }
    free(data);

    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].flag, c.request_flag);
    EXPECT_EQ(reqs[0].length, 0);
    EXPECT_EQ(reqs[0].offset, g_our_offset);
    EXPECT_THAT(out, HasSubstr("msgbuf.cmd=503,msgbuf.src=3"));
}

// The binary value is given its size of 5, as a string built from the literal alone would stop at
// the first zero byte. The last case fills a slot completely, the longest reply allowed.
INSTANTIATE_TEST_SUITE_P(Forms, SysReqRead,
                         ::testing::Values(ReadCase{"Xml", 1, 1, "<IPCConfig><x>1</x></IPCConfig>"},
                                           ReadCase{"Binary", 0, 0, std::string("\x01\x00\x02\x00\xff", 5)},
                                           ReadCase{"EmptyBinary", 0, 0, ""}, ReadCase{"EmptyXml", 1, 1, ""},
                                           ReadCase{"WholeSlot", 0, 0, std::string(SYSMSG_SLOT_BYTES, 'b')}),
                         [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

TEST_F(SysReq, ReadWithNegativeResultLeavesDataAndLengthUntouched) {
    // The refusal carries data on purpose: the negative result must be looked at first, so that
    // neither output is touched.
    Responder server([](const SystemMsgBuf& req, Responder& self) { self.Reply(req, -5, "not for you"); });
    void* data = reinterpret_cast<void*>(0x2);
    int length = 4321;
    int r = 0;
    std::string out = Captured([&] { r = MsgGetModuleConfig(503, &data, &length, 0); });
    EXPECT_EQ(r, -5);
    EXPECT_EQ(data, reinterpret_cast<void*>(0x2));
    EXPECT_EQ(length, 4321);
    // An answer, even a refusal, is not a failed exchange.
    EXPECT_THAT(out, Not(HasSubstr("ret = ")));
    EXPECT_THAT(out, Not(HasSubstr("time out")));
}

// Queue 1 exists but no one serves it: the read gives up after 300 polls.
TEST_F(SysReq, ReadWithoutAServerTimesOutAfterThreeSeconds) {
    void* data = reinterpret_cast<void*>(0x4);
    int length = 99;
    int r = 0;
    std::string out = Captured([&] { r = MsgGetModuleConfig(200, &data, &length, 1); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(data, reinterpret_cast<void*>(0x4));
    EXPECT_EQ(length, 99);
    EXPECT_THAT(out, HasSubstr("wait reponse of cmd: 200 src:3 time out, times=300.\n\n"));
    // Printed after the record was cleared, which is why the flag reads 0 although the request was
    // sent with 1.
    EXPECT_THAT(out, HasSubstr("ret = -1: msgbuf.length=0, msgbuf.flag=0,msgbuf.src=3\n\n"));
    EXPECT_FALSE(camcore::sysreq::LastExchangeAnswered());
}

TEST_F(SysReq, ReplyDataOutsideASlotIsRefused) {
    const int size = static_cast<int>(ShmCurrentSize());
    struct Bad {
        int offset, length;
    };
    // In turn: a length one byte over a slot, a range that runs 10 bytes past the end of the
    // segment, an offset before its start, and a negative length.
    for (Bad b : {Bad{1 << 15, SYSMSG_SLOT_BYTES + 1}, Bad{size - 10, 20}, Bad{-4, 8}, Bad{1 << 15, -1}}) {
        // Builds the record by hand, so the bad offset and length reach the client as they are.
        // The type must be the requester's number, or the client would not receive it, and result
        // 0 leaves the range as the only ground for refusal.
        Responder server([b](const SystemMsgBuf& req, Responder& self) {
            SystemMsgBuf m = req;
            m.type = m.src;
            m.result = 0;
            m.offset = b.offset;
            m.length = b.length;
            self.Send(m);
        });
        void* data = reinterpret_cast<void*>(0x3);
        int length = 55;
        EXPECT_EQ(MsgGetModuleConfig(504, &data, &length, 1), -1) << b.offset << " " << b.length;
        EXPECT_EQ(data, reinterpret_cast<void*>(0x3));
        EXPECT_EQ(length, 55);
    }
}

// ---- configuration write --------------------------------------------------

TEST_F(SysReq, WriteCopiesTheDocumentIntoTheSlot) {
    const std::string doc = "<IPCConfig><SystemConfig><DeviceName>cam</DeviceName></SystemConfig></IPCConfig>";
    Responder server([](const SystemMsgBuf& req, Responder& self) { self.Reply(req, 0); });
    int r = 0;
    std::string out = Captured([&] { r = MsgSetModuleConfig(222, doc.c_str()); });
    EXPECT_EQ(r, 0);
    // The document is still in the slot after the exchange, since this reply brings no data of its
    // own.
    EXPECT_EQ(SlotText(g_our_offset, static_cast<int>(doc.size())), doc);
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    // Flag 1 marks the slot's content as text, as in the XML reads above.
    EXPECT_EQ(reqs[0].flag, 1);
    EXPECT_EQ(reqs[0].cmd, 222);
    EXPECT_EQ(reqs[0].length, static_cast<int>(doc.size()));
    EXPECT_THAT(out, HasSubstr("msgbuf.cmd=222 len=" + std::to_string(doc.size()) + "\n"));
    EXPECT_THAT(out, Not(HasSubstr("DeviceName")));  // documents are never printed
}

// The answer comes after 3.5 s, past the usual 3 s, and is still taken.
TEST_F(SysReq, WriteOfTheVideoCaptureSettingsWaitsLonger) {
    const int qid = qid_;
    // The clock calls this at each pause with the number of pauses so far. At the 350th, which is
    // 3.5 s, it plays the server from within the client's own wait: it takes the request, turns it
    // into a reply and queues it, so no second thread is needed.
    camtest::FakeTime clock([qid](unsigned pauses) {
        if (pauses != 350) return;
        SystemMsgBuf req;
        if (camcore::QueueRecv(qid, PROC_SYSTEM, &req, SYSMSG_RECORD_SIZE, IPC_NOWAIT) < 0) return;
        req.type = req.src;
        req.result = 0;
        camcore::QueueSend(qid, &req, SYSMSG_RECORD_SIZE, IPC_NOWAIT);
    });
    EXPECT_EQ(MsgSetModuleConfig(524, "<IPCConfig/>"), 0);
    EXPECT_EQ(clock.Pauses(), 350u);
    // Unanswered, it gives up after 10 s.
    std::string out = Captured([] { EXPECT_EQ(MsgSetModuleConfig(524, "<IPCConfig/>"), -1); });
    EXPECT_THAT(out, HasSubstr("wait reponse of cmd: 524 src:3 time out, times=1000.\n\n"));
}

TEST_F(SysReq, MalformedDocumentIsNotSent) {
    // Crossed tags, text without an element, an empty string and a wrong end tag. Each must fail
    // in the parser, before anything is sent.
    for (const char* doc : {"<IPCConfig><SystemConfig></IPCConfig>", "plain text", "", "<a></b>"}) {
        int r = 0;
        std::string out = Captured([&] { r = MsgSetModuleConfig(222, doc); });
        EXPECT_EQ(r, -1) << doc;
        EXPECT_THAT(out, HasSubstr("ixmlParseBuffer XML errorn\n")) << doc;
    }
    EXPECT_EQ(MsgSetModuleConfig(222, nullptr), -1);
    EXPECT_EQ(QueueCount(qid_), 0);
}

TEST_F(SysReq, DocumentMustFitTheSlot) {
    // Builds a valid document of exactly `total` bytes; the tags take 7 of them, so a total of 10
    // gives "<a>xxx</a>". Being well formed, it can be refused for its size only.
    auto doc = [](size_t total) {
        std::string open = "<a>", close = "</a>";
        return open + std::string(total - open.size() - close.size(), 'x') + close;
    };
    EXPECT_EQ(MsgSetModuleConfig(222, doc(SYSMSG_SLOT_BYTES + 1).c_str()), -1);
    // No responder runs yet, so a request sent by mistake would still be in the queue.
    EXPECT_EQ(QueueCount(qid_), 0);

    Responder server([](const SystemMsgBuf& req, Responder& self) { self.Reply(req, 0); });
    // A document of exactly one slot is accepted. That leaves no room for a terminating zero, so
    // the length in the record is what tells the server where the text ends.
    const std::string full = doc(SYSMSG_SLOT_BYTES);
    EXPECT_EQ(MsgSetModuleConfig(222, full.c_str()), 0);
    EXPECT_EQ(SlotText(g_our_offset, SYSMSG_SLOT_BYTES), full);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].length, SYSMSG_SLOT_BYTES);
}
