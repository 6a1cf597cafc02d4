// Alarm reports: the record, the ring of slots at the end of the sender's
// area, and a send that fails.
#include <gtest/gtest.h>

#include <sys/msg.h>

#include <ctime>
#include <set>
#include <string>

#include "camcore/sysreq_requests.h"
#include "raw_stub.h"
#include "sysreq_support.h"

using namespace sysreqtest;

namespace {

// The record is zeroed and at most its own size is copied, so data shorter than a record leaves
// the remaining fields zero instead of reading past the string.
AlarmEventRecord Decode(const std::string& data) {
    AlarmEventRecord r;
    memset(&r, 0, sizeof r);
    memcpy(&r, data.data(), data.size() < sizeof r ? data.size() : sizeof r);
    return r;
}

}  // namespace

// Adds nothing to OpenChannel; it only gives these tests a suite name of their own.
class AlarmReports : public OpenChannel {};

TEST_F(AlarmReports, ARecordOfTheAlarmGoesOneWayFromSourceZero) {
    RawStub stub(RawStub::kAnswer, 0);
    std::string detail = Pattern(220, 8);
    time_t before = time(nullptr);
    ASSERT_EQ(MsgNotifyAlarm_ex(1, 2, 3, detail.data(), "door opened"), 0);
    auto taken = stub.WaitFor(1);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].cmd, 130);
    EXPECT_EQ(taken[0].src, 0);
    EXPECT_EQ(taken[0].flag, 0);
    EXPECT_EQ(taken[0].length, 352);
    // Inside the sender's own slot.
    EXPECT_GE(taken[0].offset, g_our_offset);
    // The end may equal the end of the slot, so a record that closes the slot exactly passes.
    EXPECT_LE(taken[0].offset + 352, g_our_offset + SYSMSG_SLOT_BYTES);
    AlarmEventRecord r = Decode(taken[0].data);
    struct tm tm;
    localtime_r(&before, &tm);
    EXPECT_EQ(r.year, tm.tm_year + 1900);
    EXPECT_GE(r.month, 1);
    EXPECT_LE(r.month, 12);
    EXPECT_EQ(r.first, 1u);
    EXPECT_EQ(r.second_word, 2u);
    EXPECT_EQ(r.third, 3u);
    // Built with an explicit length, so the comparison covers all 220 bytes whatever their values.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.detail), 220), detail);
    EXPECT_STREQ(r.text, "door opened");
}

TEST_F(AlarmReports, TextIsCutTo95AndThePlainReportHasNone) {
    RawStub stub(RawStub::kAnswer, 0);
    ASSERT_EQ(MsgNotifyAlarm_ex(0, 0, 0, nullptr, std::string(200, 'a').c_str()), 0);
    ASSERT_EQ(MsgNotifyAlarm(4, 5, 6, nullptr), 0);
    auto taken = stub.WaitFor(2);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(std::string(Decode(taken[0].data).text), std::string(95, 'a'));
    EXPECT_EQ(Decode(taken[1].data).text[0], '\0');
    EXPECT_EQ(Decode(taken[1].data).first, 4u);
}

TEST_F(AlarmReports, ABurstDoesNotOverwriteReportsNotYetRead) {
    // Nobody reads: the queue holds the records, and each slot entry must
    // still hold its own report.
    for (unsigned i = 0; i < SYSREQ_ALARM_RING; ++i) ASSERT_EQ(MsgNotifyAlarm(i, 0, 0, nullptr), 0);
    // Started only after the burst. A stub running earlier could take each report at once, and an
    // entry reused too soon would go unnoticed.
    RawStub stub(RawStub::kAnswer, 0);
    auto taken = stub.WaitFor(SYSREQ_ALARM_RING);
    ASSERT_EQ(taken.size(), static_cast<size_t>(SYSREQ_ALARM_RING));
    std::set<int> offsets;
    for (unsigned i = 0; i < SYSREQ_ALARM_RING; ++i) {
        EXPECT_EQ(Decode(taken[i].data).first, i);
        offsets.insert(taken[i].offset);
    }
    // As many different offsets as reports: no entry of the ring was used twice.
    EXPECT_EQ(offsets.size(), static_cast<size_t>(SYSREQ_ALARM_RING));
}

TEST_F(AlarmReports, AFullQueueFailsTheReportAndPrintsItsStatus) {
    // The loop below ends when a send that may not wait is refused, which leaves the queue full
    // for the report.
    SystemMsgBuf filler = Record(99, 0, 1);
    while (camcore::QueueSend(qid_, &filler, SYSMSG_RECORD_SIZE, IPC_NOWAIT) == 0) {
    }
    int r = 0;
    std::string out = Captured([&] { r = MsgNotifyAlarm(1, 1, 1, nullptr); });
    EXPECT_EQ(r, -1);
    EXPECT_NE(out.find("msgsnd return"), std::string::npos);
    EXPECT_NE(out.find("system msg count="), std::string::npos);
}

// A plain TEST without the OpenChannel fixture, so nothing here has opened the channel.
TEST(AlarmReportsClosed, FailsBeforeTheChannelIsOpen) { EXPECT_EQ(MsgNotifyAlarm(1, 2, 3, nullptr), -1); }
