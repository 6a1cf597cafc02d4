// Record server channel: each record as the reference record server takes
// it, decoded from the layout (type 0, source 4, command 8, result 12, data
// from 16; event words 16, 20, 24, length 28, bytes 32, text 544; the title
// record's text from 20), and the storage requests' answers and failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <thread>

#include "peer_support.h"
#include "support/fake_time.h"

using namespace peertest;
using ::testing::HasSubstr;

namespace {

// Runs the record message functions against a separate record peer and compares the raw bytes that
// peer logs with bytes built here. A table of one-way commands checks layout, padding and text
// limits. A second table checks storage requests, which wait for a reply addressed to kIndex and
// return its result word. The remaining tests play the server themselves or disturb the wait with
// a fake clock, a full or removed queue, signals and a leftover reply. The fixture opens the
// channel before each of its tests and releases it afterwards, so the closed-channel test runs
// without the fixture.
constexpr int kIndex = PROC_WEB;

struct RecordCase {
    const char* name;
    std::function<int()> call;
    size_t size;
    int cmd;
    Bytes data;  // from offset 16, zero beyond
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

// Builds an event's data from offset 16: three words and the length take 16 bytes, the byte area
// 512 and the text 96. The text therefore starts at 16 + 16 + 512 = 544. The copy has no bound of
// its own, so bytes may hold at most 512.
Bytes Event(uint32_t a, uint32_t b, uint32_t c, const Bytes& bytes, const std::string& text) {
    Bytes d = Put32(Put32(Put32({}, a), b), c);
    d = Put32(d, static_cast<uint32_t>(bytes.size()));
    Bytes area(512, 0);
    std::copy(bytes.begin(), bytes.end(), area.begin());
    return Cat(Cat(d, area), Text(text, 96));
}

std::vector<RecordCase> Cases() {
    // Static because the lambdas below use these without capturing them and run long after Cases()
    // has returned; plain locals would leave dangling pointers.
    static const Bytes ten = Pattern(10, 1), six = Pattern(600, 2), full = Pattern(512, 3);
    // Each length exceeds its field: 200 characters against 95 kept, 1100 against 1023, 600
    // against 511. The cut and the closing zero both show in the logged bytes.
    static const std::string longtext(200, 't'), longpath(1100, 'p'), longtitle(600, 'T');
    return {
        {"Start", [] { return RecordMsgStartRecord(); }, 1040, 1, {}},
        {"Stop", [] { return RecordMsgStopRecord(); }, 1040, 2, {}},
        {"EventWithText", [] { return RecordMsgNotifyEvent_ex(1, 2, 3, ten.data(), 10, "motion"); }, 1040, 3,
         Event(1, 2, 3, ten, "motion")},
        {"EventOf512", [] { return RecordMsgNotifyEvent(7, 8, 9, full.data(), 512); }, 1040, 3, Event(7, 8, 9, full, "")},
        {"EventOf600SendsNoBytes", [] { return RecordMsgNotifyEvent(4, 5, 6, six.data(), 600); }, 1040, 3,
         Event(4, 5, 6, {}, "")},
        {"EventNullBytes", [] { return RecordMsgNotifyEvent(4, 5, 6, nullptr, 10); }, 1040, 3, Event(4, 5, 6, {}, "")},
        {"EventTextCut95", [] { return RecordMsgNotifyEvent_ex(0, 0, 0, nullptr, 0, longtext.c_str()); }, 1040, 3,
         Event(0, 0, 0, {}, std::string(95, 't'))},
        {"StopTask", [] { return RecordMsgStopTaskOnStorage("/mnt/mmc0"); }, 1040, 4, Text("/mnt/mmc0", 1024)},
        {"StopTaskCut1023", [] { return RecordMsgStopTaskOnStorage(longpath.c_str()); }, 1040, 4,
         Text(std::string(1023, 'p'), 1024)},
        {"Timelapse", [] { return RecordMsgCreateTimelapse(RecordTimelapse{{1, 2, 3, 4, 0xffffffffu}}); }, 1040, 8,
         Put32(Put32(Put32(Put32(Put32({}, 1), 2), 3), 4), 0xffffffffu)},
        {"TimeZone", [] { return RecordMsgNotifyTimeZoneChange("CST-8"); }, 1040, 1052, Text("CST-8", 1024)},
        {"TitleRecord532", [] { return RecordMsgNotifyVideoOsdTitleChange(longtitle.c_str()); }, 532, 1114,
         Cat(Bytes(4, 0), Text(std::string(511, 'T'), 512))},
    };
}

class RecordChannel : public ::testing::Test {
protected:
    void SetUp() override {
        debug_setlevel(0);
        // A fatal failure here makes gtest skip the test body, though TearDown still runs.
        ASSERT_EQ(RecordMsgDrvInit(kIndex), 0);
    }
    void TearDown() override { RecordMsgDrvRelease(); }
    // Compares whole command lines, so a kill command with other arguments does not count.
    bool Killed() {
        for (const auto& l : camtest::RecordedCommandLines())
            if (l == "killall record_server") return true;
        return false;
    }
};

// RecordChannel already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RecordRecords : public RecordChannel, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordRecords, PeerTakesTheRecordAsLaidOut) {
    const RecordCase& c = GetParam();
    Peer peer("record");
    EXPECT_EQ(c.call(), 0);
    Logged got = peer.Nth(1);
    ASSERT_EQ(got.raw.size(), c.size);
    EXPECT_EQ(Le32(got.raw, 0), 5);
    // One-way records carry source 0, while the storage requests below carry kIndex there because
    // they expect a reply.
    EXPECT_EQ(Le32(got.raw, 4), 0);
    EXPECT_EQ(Le32(got.raw, 8), c.cmd);
    EXPECT_EQ(Le32(got.raw, 12), 0);
    Bytes want = c.data;
    // Pads the expected data to the full record, so stray bytes after the payload fail as well.
    // For the title record this gives 532 - 16 = 516 bytes: four zeros, then 512 of text.
    want.resize(c.size - 16, 0);
    EXPECT_EQ(Slice(got.raw, 16, c.size - 16), want);
}

INSTANTIATE_TEST_SUITE_P(Commands, RecordRecords, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

// A plain TEST, so no SetUp opens the channel. Tests run earlier in the same process must have
// released it, which the fixture's TearDown does.
TEST(RecordClosed, EveryFunctionFailsBeforeInit) {
    EXPECT_EQ(RecordMsgStartRecord(), -1);
    EXPECT_EQ(RecordMsgNotifyTimeZoneChange(""), -1);
    EXPECT_EQ(RecordMsgFormatStorage("/mnt/mmc0"), -1);
    EXPECT_EQ(RecordMsgUmountStorage("/mnt/mmc0"), -1);
}

struct StorageCase {
    const char* name;
    int (*call)(const char*);
    int cmd;
    const char* script;
    int expect;
    bool not_correct;  // a reply to another command came first
};
void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.name; }

class RecordStorage : public RecordChannel, public ::testing::WithParamInterface<StorageCase> {};

TEST_P(RecordStorage, AnswerToThisCommandIsTheResult) {
    const StorageCase& c = GetParam();
    std::vector<std::string> args;
    // An empty script starts the peer without options; script is dereferenced, so a row must not
    // hold null.
    if (*c.script) args = {"-o", c.script};
    Peer peer("record", args);
    int r = 0;
    std::string out = camtest::Said([&] { r = c.call("/mnt/mmc1"); });
    EXPECT_EQ(r, c.expect);
    EXPECT_EQ(out.find("not correct") != std::string::npos, c.not_correct) << out;
    Logged got = peer.Nth(1);
    EXPECT_EQ(Le32(got.raw, 0), 5);
    EXPECT_EQ(Le32(got.raw, 4), kIndex);
    EXPECT_EQ(Le32(got.raw, 8), c.cmd);
    EXPECT_EQ(Slice(got.raw, 16, 1024), Text("/mnt/mmc1", 1024));
    // Even a negative result is an answer from a working server, so it must not lead to a restart.
    EXPECT_FALSE(Killed());
}

// The script names the command and the behaviour: "5:result:-3" answers command 5 with -3, which
// the call returns unchanged. In the stale rows a reply to another command arrives first; the call
// reports it, keeps waiting and returns the 0 that follows.
INSTANTIATE_TEST_SUITE_P(
    Requests, RecordStorage,
    ::testing::Values(StorageCase{"Format", RecordMsgFormatStorage, 5, "", 0, false},
                      StorageCase{"FormatNegative", RecordMsgFormatStorage, 5, "5:result:-3", -3, false},
                      StorageCase{"FormatStaleFirst", RecordMsgFormatStorage, 5, "5:stale", 0, true},
                      StorageCase{"Umount", RecordMsgUmountStorage, 6, "", 0, false},
                      StorageCase{"UmountNegative", RecordMsgUmountStorage, 6, "6:result:-4", -4, false},
                      StorageCase{"UmountOtherCommandFirst", RecordMsgUmountStorage, 6, "6:stale", 0, true},
                      StorageCase{"Remount", RecordMsgReMountStorage, 9, "9:result:2", 2, false},
                      StorageCase{"RemountOtherCommandFirst", RecordMsgReMountStorage, 9, "9:stale", 0, true}),
    [](const ::testing::TestParamInfo<StorageCase>& i) { return std::string(i.param.name); });

// The test stands in for the record server: it answers after 90 polls.
TEST_F(RecordChannel, FormatAnsweredAfterNinetySecondsReportsEachSecond) {
    const int qid = MsgInit(PROC_RECORD);
    // The callback runs on each simulated pause with the count so far, so ninety seconds pass
    // without real waiting.
    camtest::FakeTime clock([&](unsigned pauses) {
        if (pauses != 90) return;
        RecordMsgBuf req;
        ASSERT_GE(MsgRecv(qid, PROC_RECORD, &req, sizeof req), 0);
        // The requester's index becomes the message type, which is how the waiting call picks out
        // its own reply.
        req.type = req.src;
        req.result = 7;
        MsgSend(qid, &req, sizeof req);
    });
    int r = 0;
    std::string out = camtest::Said([&] { r = RecordMsgFormatStorage("/mnt/mmc0"); });
    EXPECT_EQ(r, 7);
    EXPECT_EQ(clock.Pauses(), 90u);
    size_t waits = 0;
    for (size_t at = out.find("wait format /mnt/mmc0 "); at != std::string::npos;
         at = out.find("wait format /mnt/mmc0 ", at + 1))
        ++waits;
    // The reply is queued during pause 90 and found by the next poll, so only the first 89 pauses
    // print a waiting line, the last at 89 x 1000 = 89000 msec.
    EXPECT_EQ(waits, 89u);
    EXPECT_THAT(out, HasSubstr("wait format /mnt/mmc0 89000 msec."));
    EXPECT_THAT(out, HasSubstr("/mnt/mmc0 result 7."));
}

TEST_F(RecordChannel, FormatGivesUpAfterOneHundredMinutes) {
    Peer peer("record", {"-o", "5:silent"});
    camtest::FakeTime clock([&](unsigned pauses) {
        // Holds the simulated clock until the peer has logged the request; otherwise all the
        // pauses could run out with the request still queued.
        if (pauses == 1) peer.WaitLines(2);
    });
    int r = 0;
    std::string out = camtest::Said([&] { r = RecordMsgFormatStorage("/mnt/mmc0"); });
    EXPECT_EQ(r, -1);
    // The wait ends on the first pause beyond 6000 seconds: 6001 x 1000 = 6001000 msec, as printed
    // below.
    EXPECT_EQ(clock.Pauses(), 6001u);
    EXPECT_THAT(out, HasSubstr("wait format /mnt/mmc0 6001000 msec. timeout."));
    EXPECT_FALSE(Killed());
}

struct SendFailCase {
    const char* name;
    bool test_setup;
};
void PrintTo(const SendFailCase& c, std::ostream* os) { *os << c.name; }
class RecordFormatSendFails : public RecordChannel, public ::testing::WithParamInterface<SendFailCase> {};

TEST_P(RecordFormatSendFails, KillsTheRecordServerUnlessTestSetup) {
    if (GetParam().test_setup) camtest::WriteFile(RECORD_TEST_SETUP_FLAG, "");
    const int qid = MsgInit(PROC_RECORD);
    // Reads the current settings first, because IPC_SET also writes back the owner and mode held
    // in this structure.
    struct msqid_ds ds;
    ASSERT_EQ(msgctl(qid, IPC_STAT, &ds), 0);
    // The queue limit does not count the type word: 1040 - 4 = 1036, so one record fits exactly
    // and a second has no room. No peer is started here that could drain it.
    ds.msg_qbytes = 1036;
    ASSERT_EQ(msgctl(qid, IPC_SET, &ds), 0);
    EXPECT_EQ(RecordMsgStartRecord(), 0);  // fills the queue
    std::string out = camtest::Said([&] { EXPECT_EQ(RecordMsgFormatStorage("/mnt/mmc0"), -1); });
    EXPECT_THAT(out, HasSubstr("try to restart record server"));
    // The restart message appears in both cases; the flag file suppresses only the kill command.
    EXPECT_EQ(Killed(), !GetParam().test_setup);
    EXPECT_EQ(RecordMsgStopRecord(), -1);  // one-way sends report the full queue too
}

INSTANTIATE_TEST_SUITE_P(Flag, RecordFormatSendFails,
                         ::testing::Values(SendFailCase{"Device", false}, SendFailCase{"TestSetup", true}),
                         [](const ::testing::TestParamInfo<SendFailCase>& i) { return std::string(i.param.name); });

TEST_F(RecordChannel, UmountRemovedQueueKillsTheRecordServer) {
    Peer peer("record", {"-o", "6:silent"});
    const int qid = MsgInit(PROC_RECORD);
    std::thread remover([&] {
        // Waits until the request is logged, so the queue disappears during the wait for the reply
        // and not during the send. Removal wakes a blocked msgrcv with an error.
        peer.WaitLines(2);
        msgctl(qid, IPC_RMID, nullptr);
    });
    std::string out = camtest::Said([&] { EXPECT_EQ(RecordMsgUmountStorage("/mnt/mmc0"), -1); });
    remover.join();
    EXPECT_THAT(out, HasSubstr("msgrcv failed"));
    EXPECT_TRUE(Killed());
}

// An empty handler is enough: the default action of SIGUSR1 would end the process, and an ignored
// signal would not interrupt the receive.
void OnSignal(int) {}

TEST_F(RecordChannel, SignalDuringTheUmountWaitIsNotAFailure) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnSignal;  // no SA_RESTART: the receive sees EINTR
    sigaction(SIGUSR1, &sa, nullptr);
    Peer peer("record", {"-o", "6:delay:300"});
    // Taken on the test's own thread, because the signal has to reach the thread blocked in the
    // receive.
    pthread_t self = pthread_self();
    std::atomic<bool> done{false};
    std::thread signaller([&] {
        peer.WaitLines(2);
        for (int i = 0; i < 5 && !done; ++i) {
            pthread_kill(self, SIGUSR1);
            usleep(20000);
        }
    });
    EXPECT_EQ(RecordMsgUmountStorage("/mnt/mmc0"), 0);
    done = true;
    signaller.join();
    EXPECT_FALSE(Killed());
}

TEST_F(RecordChannel, LateFormatAnswerDoesNotAnswerTheNextRequest) {
    const int qid = MsgInit(PROC_RECORD);
    RecordMsgBuf late;
    memset(&late, 0, sizeof late);
    late.type = kIndex;
    // The leftover reply has the same command and receiver as the request that follows, so
    // matching on those two alone would return -9 instead of the peer's 0.
    late.cmd = 6;
    late.result = -9;
    ASSERT_EQ(MsgSend(qid, &late, sizeof late), 0);
    Peer peer("record");
    EXPECT_EQ(RecordMsgUmountStorage("/mnt/mmc0"), 0);
}

}  // namespace
