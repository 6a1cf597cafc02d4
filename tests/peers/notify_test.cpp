// Protocol server notifications: each record as the reference protocol
// server takes it, decoded from the layout (type 0, source 4, command 8,
// word 12, result 16, data from 20; the alarm event inside: time words 0 to
// 20, alarm words 24 to 32, detail 36, text 256; the web record: type 0,
// command 4, length 8, text 12), the fan-out, failures and the login state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "peer_support.h"
#include "support/fake_time.h"

using namespace peertest;
using ::testing::HasSubstr;

namespace {

constexpr int kIndex = PROC_WEB;
// Six different values, so two swapped time words cannot go unnoticed.
const int32_t kTime[6] = {2026, 12, 25, 9, 30, 59};

// Builds the expected alarm event: 24 bytes of time, 12 of alarm words, 220 of detail and 96 of
// text, 352 in all. Text fills its field without keeping room for a terminator, so a caller that
// expects a cut passes the shortened string, 95 characters for the text.
Bytes AlarmBytes(uint32_t a, uint32_t b, uint32_t c, const Bytes& detail220, const std::string& text) {
    Bytes r;
    for (int32_t w : kTime) r = Put32(r, static_cast<uint32_t>(w));
    r = Put32(Put32(Put32(r, a), b), c);
    Bytes d = detail220;
    d.resize(220, 0);
    return Cat(Cat(r, d), Text(text, 96));
}

// queue serves twice: it selects the queue the peer reads, and it is the value expected in the
// record's type word.
struct NotifyCase {
    const char* name;
    int queue;
    std::function<int()> call;
    int cmd;
    int word12;
    Bytes data;  // from offset 20, zero beyond
};
void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.name; }

// The strings and patterns are static because the calls run after this function has returned. Each
// long string exceeds its field, 300 against 220, 200 against 96 and 600 against 512, so the cut
// leaving one byte for the terminator is exercised: 219, 95 and 511 characters.
std::vector<NotifyCase> Cases() {
    static const std::string longdetail(300, 'd'), longtext(200, 'x'), longtz(600, 'z');
    static const Bytes detail = Pattern(220, 5), trans = Pattern(200, 6);
    // Hik and Juan take the detail as text, while Ac2, Gb and Hb take it as 220 raw bytes, which
    // may contain zeros. A null text gives a zero field. The transparent data call is given 200
    // bytes but sends 128, followed by a length word that also says 128. The PTZ state 5 travels
    // in word 12 and leaves the data empty.
    return {
        {"HikAlarmTextDetail", PROC_HIK, [] { return HikMsgReportAlarm(kTime, 1, 2, 3, longdetail.c_str(), longtext.c_str()); },
         131, 0, AlarmBytes(1, 2, 3, Text(std::string(219, 'd'), 220), std::string(95, 'x'))},
        {"JuAlarmNullText", PROC_JUAN, [] { return JuMsgReportAlarm(kTime, 4, 5, 6, "door", nullptr); }, 131, 0,
         AlarmBytes(4, 5, 6, Text("door", 220), "")},
        {"Ac2AlarmBytes", PROC_AC2, [] { return Ac2MsgReportAlarm(kTime, 7, 8, 9, detail.data(), "t"); }, 131, 0,
         AlarmBytes(7, 8, 9, detail, "t")},
        {"GbAlarmBytes", PROC_GB28181, [] { return GbMsgReportAlarm(kTime, 1, 1, 1, detail.data(), "gb"); }, 131, 0,
         AlarmBytes(1, 1, 1, detail, "gb")},
        {"HbAlarmBytes", PROC_HB, [] { return HbMsgReportAlarm(kTime, 2, 2, 2, detail.data(), "hb"); }, 131, 0,
         AlarmBytes(2, 2, 2, detail, "hb")},
        {"HikVideoFormat", PROC_HIK, [] { return HikMsgChangeVideoFormat(); }, 523, 0, {}},
        {"Ac2VideoFormat", PROC_AC2, [] { return Ac2MsgChangeVideoFormat(); }, 523, 0, {}},
        {"GbVideoFormat", PROC_GB28181, [] { return GbMsgChangeVideoFormat(); }, 523, 0, {}},
        {"HbVideoFormat", PROC_HB, [] { return HbMsgChangeVideoFormat(); }, 523, 0, {}},
        {"HbTransData200Sends128", PROC_HB, [] { return HbMsgSendTransData(trans.data(), 200); }, 1096, 0,
         Put32(Slice(trans, 0, 128), 128)},
        {"P2pCaptureChange", PROC_P2P, [] { return P2pMsgVideoCaptureChange(); }, 524, 0, {}},
        {"P2pTimeZoneCut511", PROC_P2P, [] { return P2pMsgNotifyTimeZoneChange(longtz.c_str()); }, 1052, 0,
         Text(std::string(511, 'z'), 512)},
        {"P2pTestMcu", PROC_P2P, [] { return P2pMsgTestMcu(); }, 1130, 0, {}},
        {"P2pAdvancePtzState", PROC_P2P, [] { return P2pMsgAdvancePtzState(5); }, 1139, 5, {}},
        {"P2pPresetList", PROC_P2P, [] { return P2pMsgNotifiyPresetListChange(); }, 1144, 0, {}},
        {"P2pPtzStatus", PROC_P2P, [] { return P2pMsgNotifyPtzStatusChange(); }, 1146, 0, {}},
        {"P2pHumanTrackStatus", PROC_P2P, [] { return P2pMsgNotifyHumanTrackStatusChange(); }, 1152, 0, {}},
        {"P2pHumanTrackMode", PROC_P2P, [] { return P2pMsgNotifyHumanTrackModeChange(); }, 1153, 0, {}},
    };
}

// ASSERT macros return from the function they stand in, so this one must be void, and a failure
// here is recorded but does not stop the calling test.
void OpenAll() {
    ASSERT_EQ(HikMsgDrvInit(kIndex), 0);
    ASSERT_EQ(JuMsgDrvInit(kIndex), 0);
    ASSERT_EQ(Ac2MsgDrvInit(kIndex), 0);
    ASSERT_EQ(GbMsgDrvInit(kIndex), 0);
    ASSERT_EQ(HbMsgDrvInit(kIndex), 0);
    ASSERT_EQ(P2pMsgDrvInit(kIndex), 0);
}

class NotifyRecords : public ::testing::TestWithParam<NotifyCase> {};

// All channels are opened, yet the peer listens on the case's queue alone, so a record sent to
// another server makes the test fail for lack of a record.
TEST_P(NotifyRecords, PeerTakesTheRecordAsLaidOut) {
    const NotifyCase& c = GetParam();
    debug_setlevel(0);
    OpenAll();
    Peer peer("proto", {"-q", std::to_string(c.queue)});
    EXPECT_EQ(c.call(), 0);
    Logged got = peer.Nth(1);
    // 20 bytes of header words and 512 of data. A missing record comes back empty and stops the
    // test here.
    ASSERT_EQ(got.raw.size(), 532u);
    EXPECT_EQ(Le32(got.raw, 0), c.queue);
    // The source word stays 0 in these notifications although the channel was opened with kIndex.
    EXPECT_EQ(Le32(got.raw, 4), 0);
    EXPECT_EQ(Le32(got.raw, 8), c.cmd);
    EXPECT_EQ(Le32(got.raw, 12), c.word12);
    EXPECT_EQ(Le32(got.raw, 16), 0);
    Bytes want = c.data;
    // Filling up to 512 also checks that the unused part of the data was cleared.
    want.resize(512, 0);
    EXPECT_EQ(Slice(got.raw, 20, 512), want);
}

INSTANTIATE_TEST_SUITE_P(Commands, NotifyRecords, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<NotifyCase>& i) { return std::string(i.param.name); });

// No channel is opened in this test, so each call has to fail by itself. The alarm, time zone,
// login state and account calls are all covered, as each takes its own way to the send.
TEST(NotifyClosed, EveryFunctionFailsBeforeInit) {
    EXPECT_EQ(HikMsgChangeVideoFormat(), -1);
    EXPECT_EQ(P2pMsgReportAlarm(kTime, 0, 0, 0, "", ""), -1);
    EXPECT_EQ(P2pMsgNotifyTimeZoneChange(""), -1);
    char state[140];
    EXPECT_EQ(Ac2MsgGetP2pLoginState(state), -1);
    EXPECT_EQ(P2pMsgGetLsaAccountInfo(), -1);
    EXPECT_EQ(P2pMsgRegisterLsaAccount(), -1);
}

// text is what must arrive, after any cut, and its size is also the expected length word.
struct WebCase {
    const char* name;
    std::function<int()> call;
    int cmd;
    std::string text;
};
void PrintTo(const WebCase& c, std::ostream* os) { *os << c.name; }
class WebRecords : public ::testing::TestWithParam<WebCase> {};

// The web calls are made without an init call, unlike the server channels above. The record is 12
// bytes of header and 512 of text.
TEST_P(WebRecords, PeerTakesTheRecordAsLaidOut) {
    const WebCase& c = GetParam();
    debug_setlevel(0);
    Peer peer("proto", {"-q", "3"});
    EXPECT_EQ(c.call(), 0);
    Logged got = peer.Nth(1);
    ASSERT_EQ(got.raw.size(), 524u);
    EXPECT_EQ(Le32(got.raw, 0), 3);
    EXPECT_EQ(Le32(got.raw, 4), c.cmd);
    // The length counts characters without the terminator: 10 for the relay text, 511 for the time
    // zone cut from 700, and 0 for an empty one, which is still sent.
    EXPECT_EQ(Le32(got.raw, 8), static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(Slice(got.raw, 12, 512), Text(c.text, 512));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WebRecords,
    ::testing::Values(WebCase{"RelayStatus10", [] { return WebMsgGetRelayStatus("0123456789"); }, 1116, "0123456789"},
                      WebCase{"TimeZoneCut511", [] { return WebMsgNotifyTimeZoneChange(std::string(700, 'w').c_str()); },
                              1052, std::string(511, 'w')},
                      WebCase{"TimeZoneEmpty", [] { return WebMsgNotifyTimeZoneChange(""); }, 1052, ""}),
    [](const ::testing::TestParamInfo<WebCase>& i) { return std::string(i.param.name); });

// Opens the queue without IPC_CREAT, so looking does not create it. A queue that does not exist
// counts as 0, which lets the fan-out test ask about servers that were never contacted.
int Count(int project_id) {
    int qid = msgget(ftok(MSG_KEY_PATH, project_id), 0);
    return qid < 0 ? 0 : QueueCount(qid);
}

// programs are files created to make a server count as present; queues lists where the report must
// then turn up.
struct FanCase {
    const char* name;
    std::vector<std::string> programs;
    std::vector<int> queues;  // that get the report besides 9
};
void PrintTo(const FanCase& c, std::ostream* os) { *os << c.name; }
class P2pFanOut : public ::testing::TestWithParam<FanCase> {};

TEST_P(P2pFanOut, ReportReachesThePresentServersOnly) {
    const FanCase& c = GetParam();
    debug_setlevel(0);
    // The files must exist before the report is made, since their presence decides who receives
    // it. Empty files are enough.
    for (const std::string& p : c.programs) camtest::WriteFile(p, "");
    ASSERT_EQ(P2pMsgDrvInit(kIndex), 0);
    // A short detail: the byte-detail servers must get zeros after it.
    EXPECT_EQ(P2pMsgReportAlarm(kTime, 1, 2, 3, "ab", "txt"), 0);
    EXPECT_EQ(Count(PROC_P2P), 1);
    // Every server queue is checked, not just the wanted ones, so a report to an absent server
    // fails the test as well.
    for (int q : {PROC_HIK, PROC_JUAN, PROC_AC2, PROC_GB28181, PROC_HB}) {
        bool wanted = std::find(c.queues.begin(), c.queues.end(), q) != c.queues.end();
        EXPECT_EQ(Count(q), wanted ? 1 : 0) << "queue " << q;
    }
    // The content is read back from the first listed queue only. In the case with all servers that
    // is PROC_HB, which takes the detail as bytes, so the two letters of "ab" must be followed by
    // 218 zeros and not by whatever lay behind the string.
    if (!c.queues.empty()) {
        NotifyMsgBuf m;
        int qid = MsgInit(c.queues.front());
        ASSERT_GE(MsgRecv(qid, c.queues.front(), &m, sizeof m), 0);
        Bytes raw(reinterpret_cast<uint8_t*>(&m), reinterpret_cast<uint8_t*>(&m) + sizeof m);
        EXPECT_EQ(Slice(raw, 20, 352), AlarmBytes(1, 2, 3, Text("ab", 220), "txt"));
    }
    P2pMsgDrvRelease();
}

// With no program present only the P2P queue gets the report. PROC_AC2 is expected with
// ac2_adaptor alone and also in the last case, where that file is not installed.
INSTANTIATE_TEST_SUITE_P(
    Programs, P2pFanOut,
    ::testing::Values(FanCase{"None", {}, {}}, FanCase{"HikOnly", {"/opt/ch/hik_server"}, {PROC_HIK}},
                      FanCase{"Ac2", {"/opt/ch/ac2_adaptor"}, {PROC_AC2}},
                      FanCase{"All",
                              {"/opt/ch/juanvision", "/opt/ch/hik_server", "/opt/ch/gb28181_server", "/opt/ch/hb_server",
                               "/opt/ch/orvo_server"},
                              {PROC_HB, PROC_HIK, PROC_JUAN, PROC_AC2, PROC_GB28181}}),
    [](const ::testing::TestParamInfo<FanCase>& i) { return std::string(i.param.name); });

// The whole command line must match, so the same command with further arguments does not count.
bool Recorded(const std::string& line) {
    for (const auto& l : camtest::RecordedCommandLines())
        if (l == line) return true;
    return false;
}

// A full queue is treated as a passing state: the send fails and asks to try again, but the
// receiver is not killed.
TEST(NotifyFailure, FullQueueTriesAgainWithoutKilling) {
    ASSERT_EQ(HikMsgDrvInit(kIndex), 0);
    int qid = MsgInit(PROC_HIK);
    struct msqid_ds ds;
    ASSERT_EQ(msgctl(qid, IPC_STAT, &ds), 0);
    // Room for exactly one record, as the 4-byte type word is not counted: 532 - 4 = 528. The
    // first call fills the queue, so the second must fail.
    ds.msg_qbytes = 528;
    ASSERT_EQ(msgctl(qid, IPC_SET, &ds), 0);
    EXPECT_EQ(HikMsgChangeVideoFormat(), 0);
    int r = 0;
    std::string out = camtest::Said([&] { r = HikMsgChangeVideoFormat(); });
    EXPECT_EQ(r, -1);
    EXPECT_THAT(out, HasSubstr("try again"));
    EXPECT_FALSE(Recorded("killall stream_caster"));
}

// Removing the queue leaves the channel holding an id that is no longer valid. Unlike a full queue
// this cannot clear up by waiting, and the kill command must be recorded.
TEST(NotifyFailure, RemovedQueueRestartsStreamCaster) {
    ASSERT_EQ(HikMsgDrvInit(kIndex), 0);
    ASSERT_EQ(msgctl(MsgInit(PROC_HIK), IPC_RMID, nullptr), 0);
    std::string out = camtest::Said([&] { EXPECT_EQ(HikMsgChangeVideoFormat(), -1); });
    EXPECT_THAT(out, HasSubstr("try to restart stream_caster"));
    EXPECT_TRUE(Recorded("killall stream_caster"));
}

// The same removed queue on the Gb channel gives messages only. The negative check matters here: a
// shared failure path could otherwise kill stream_caster for a server it does not run.
TEST(NotifyFailure, OrvoServersOnlyReport) {
    ASSERT_EQ(GbMsgDrvInit(kIndex), 0);
    ASSERT_EQ(msgctl(MsgInit(PROC_GB28181), IPC_RMID, nullptr), 0);
    std::string out = camtest::Said([&] { EXPECT_EQ(GbMsgReportAlarm(kTime, 0, 0, 0, nullptr, nullptr), -1); });
    EXPECT_THAT(out, HasSubstr("msgsnd to 15 errno="));
    EXPECT_THAT(out, HasSubstr("try to restart Orvo"));
    EXPECT_FALSE(Recorded("killall stream_caster"));
}

// This request carries kIndex as its source, unlike the notifications, which send 0. The expected
// bytes run from 0x40 to 0xcb, so each position has its own value and a shifted copy would be
// noticed.
TEST(Ac2LoginState, AnswerFillsTheBuffer) {
    debug_setlevel(0);
    ASSERT_EQ(Ac2MsgDrvInit(kIndex), 0);
    Peer peer("proto", {"-q", "12"});
    // Real pauses: the answer comes within the second between the attempts.
    uint8_t state[140];
    EXPECT_EQ(Ac2MsgGetP2pLoginState(state), 0);
    for (int i = 0; i < 140; ++i) EXPECT_EQ(state[i], 0x40 + i) << i;
    Logged got = peer.Nth(1);
    EXPECT_EQ(Le32(got.raw, 4), kIndex);
    EXPECT_EQ(Le32(got.raw, 8), 1073);
}

TEST(Ac2LoginState, NoAnswerGivesUpAfterTwoAttemptsAndLeavesTheBuffer) {
    debug_setlevel(0);
    ASSERT_EQ(Ac2MsgDrvInit(kIndex), 0);
    Peer peer("proto", {"-q", "12", "-o", "1073:silent"});
    // The first pause waits for the logged request, so the attempts run out because the peer is
    // silent and not because it was slow.
    camtest::FakeTime clock([&](unsigned pauses) {
        if (pauses == 1) peer.WaitLines(2);
    });
    uint8_t state[140];
    // The fill value shows whether the failed call touched the buffer; every byte must still be
    // 0xee at the end.
    memset(state, 0xee, sizeof state);
    std::string out = camtest::Said([&] { EXPECT_EQ(Ac2MsgGetP2pLoginState(state), -1); });
    EXPECT_EQ(clock.Pauses(), 2u);
    EXPECT_THAT(out, HasSubstr("got tps msg response timeout"));
    for (uint8_t b : state) EXPECT_EQ(b, 0xee);
}

// back starts as 0xff so that the comparison cannot pass on leftover content. The mask 0777 drops
// the file type bits from st_mode and keeps the permissions.
TEST(P2pLoginFile, RoundTripWithModeOwnerOnly) {
    Bytes s = Pattern(140, 9), back(140, 0xff);
    EXPECT_EQ(P2pWriteLoginStatus(s.data()), 0);
    struct stat st;
    ASSERT_EQ(stat(P2P_LOGIN_STATUS_FILE, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 140);
    EXPECT_EQ(P2pReadLoginStatus(back.data()), 0);
    EXPECT_EQ(back, s);
}

// symlink fails if the path already exists, so the status file must not be there yet. Writing must
// fail and leave the target's text alone; reading through the link fails as well and clears the
// caller's 140 bytes.
TEST(P2pLoginFile, LinkInItsPlaceIsNotFollowed) {
    camtest::WriteFile("/tmp/victim", "keep");
    ASSERT_EQ(symlink("/tmp/victim", P2P_LOGIN_STATUS_FILE), 0);
    Bytes s = Pattern(140, 9), back(140, 0xff);
    EXPECT_EQ(P2pWriteLoginStatus(s.data()), -1);
    EXPECT_EQ(camtest::ReadFile("/tmp/victim"), "keep");
    EXPECT_EQ(P2pReadLoginStatus(back.data()), -1);
    EXPECT_EQ(back, Bytes(140, 0));
}

// Three bytes are not a full record, so the read fails. The output must be all zeros, with neither
// the "abc" nor the old 0xff left in it.
TEST(P2pLoginFile, ShortFileReadsAsNothing) {
    camtest::WriteFile(P2P_LOGIN_STATUS_FILE, "abc");
    Bytes back(140, 0xff);
    EXPECT_EQ(P2pReadLoginStatus(back.data()), -1);
    EXPECT_EQ(back, Bytes(140, 0));
}

}  // namespace
