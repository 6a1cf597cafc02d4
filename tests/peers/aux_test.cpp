// Auxiliary server channel: each record as the reference auxiliary server
// takes it, decoded from the layout (type 0, source 4, command 8, word 12,
// result 16, data from 20), the XML texts, and the waits for its answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "peer_support.h"
#include "support/fake_time.h"

using namespace peertest;
using ::testing::HasSubstr;

namespace {

// The process identity the tests open the channel with. Requests that expect an answer carry it in
// the source word, and the answer comes back with it as message type; one-way records carry 0
// there.
constexpr int kIndex = PROC_WEB;

// One row of the record table: a call, the command number it must send and the leading data bytes.
// The rest of the 512-byte data area is expected to be zero.
struct AuxCase {
    const char* name;
    std::function<int()> call;
    int cmd;
    Bytes data;  // from offset 20, zero beyond
};
// Lets a failing row be reported by name instead of as a dump of the struct's bytes.
void PrintTo(const AuxCase& c, std::ostream* os) { *os << c.name; }

Bytes Xml(const std::string& cmd, int a, int b) {
    return Text("<xml>\n<cmd>" + cmd + "</cmd>\n<panspeed>" + std::to_string(a) + "</panspeed>\n<tiltspeed>" +
                    std::to_string(b) + "</tiltspeed>\n</xml>\n",
                512);
}

std::vector<AuxCase> Cases() {
    // These are static because the captureless lambdas below use them after Cases() has returned.
    static const Bytes d68 = Pattern(68, 1), ten = Pattern(10, 2), ping = Pattern(500, 3);
    // 512 characters fill the data area with no room for a NUL, which the XML command accepts. The
    // 700-character text goes to the time zone call, which cuts it to 511 and a NUL.
    static const std::string x512(512, 'a'), longtext(700, 'q');
    return {
        {"MoveNegative", [] { return AuxMsgPTZMove(-20, 15); }, 120, Xml("moveto", -20, 15)},
        {"MoveEx", [] { return AuxMsgPTZMoveEx(1, -2, 3); }, 120,
         Text("<xml>\n<cmd>moveto</cmd>\n<panspeed>1</panspeed>\n<tiltspeed>-2</tiltspeed>\n<flag>3</flag>\n</xml>\n", 512)},
        {"Move3D", [] { return AuxMsgPTZ3DMovePoint(5, 6); }, 120, Xml("move3DPoint", 5, 6)},
        {"ToXY", [] { return AuxMsgPTZToXY(100, -100); }, 120, Xml("movexy", 100, -100)},
        {"ToStepXY", [] { return AuxMsgPTZToStepXY(0, 9); }, 120, Xml("movestepxy", 0, 9)},
        {"Xml512FillsTheArea", [] { return AuxMsgPTZCmd(x512.c_str()); }, 120, Bytes(512, 'a')},
        {"TransData", [] { return AuxMsgPTZCmdTransData(d68.data()); }, 121, d68},
        {"SpeedReset", [] { return AuxMsgPTZSpeedReset(); }, 122, {}},
        {"CallPosition", [] { return AuxMsgPTZCallPosition(7); }, 123, Put32({}, 7)},
        {"Thermal10", [] { return AuxMsgThermalImagerCmd(ten.data(), 10); }, 125, Cat(Put32({}, 10), ten)},
        {"ZoomMultiple", [] { return AuxMsgNotifyZoomMultiple(4); }, 126, Put32({}, 4)},
        {"AfData", [] { return AuxMsgPTZCmdAfData(d68.data()); }, 127, d68},
        {"SdCard", [] { return AuxMsgNotifySDCardPlugedIn("/mnt/mmc0"); }, 5, Text("/mnt/mmc0", 512)},
        {"TimeZoneCut511", [] { return AuxMsgNotifyTimeZoneChange(longtext.c_str()); }, 1052,
         Text(std::string(511, 'q'), 512)},
        {"PtzDirection", [] { return AuxMsgSetPtzDirection(1, 2); }, 1103, Put32(Put32({}, 1), 2)},
        {"HVflip", [] { return AuxMsgNotifyHVflipChange("1,0"); }, 1113, Text("1,0", 512)},
        {"Title", [] { return AuxMsgNotifyVideoOsdTitleChange("gate"); }, 1114, Text("gate", 512)},
        {"Privacy", [] { return AuxMsgSetPrivacyProtection(1); }, 1118, Put32({}, 1)},
        {"FakeResolution", [] { return AuxMsgNotifyFakeResolutionChange(); }, 1131, Put32({}, 1)},
        {"PingDomains", [] { return AuxMsgReportPingDomainsResult(ping.data()); }, 1136, ping},
        {"PtzLedIrcut", [] { return AuxMsgTestPtzLedIRcut(3); }, 1141, Put32({}, 3)},
        {"FirmwareUpdate", [] { return AuxMsgPtzFirmwareUpdate("/tmp/ptz.bin"); }, 1154, Text("/tmp/ptz.bin", 512)},
    };
}

class AuxChannel : public ::testing::Test {
protected:
    void SetUp() override {
        debug_setlevel(0);
        ASSERT_EQ(AuxMsgDrvInit(kIndex), 0);
    }
    void TearDown() override { AuxMsgDrvRelease(); }
};

class AuxRecords : public AuxChannel, public ::testing::WithParamInterface<AuxCase> {};

// Runs once for each row of Cases(). The size is 20 bytes of header plus 512 of data, sent whole
// however short the command's own data is.
TEST_P(AuxRecords, PeerTakesTheRecordAsLaidOut) {
    const AuxCase& c = GetParam();
    Peer peer("aux");
    EXPECT_EQ(c.call(), 0);
    Logged got = peer.Nth(1);
    ASSERT_EQ(got.raw.size(), 532u);
    EXPECT_EQ(Le32(got.raw, 0), 6);
    EXPECT_EQ(Le32(got.raw, 4), 0);
    EXPECT_EQ(Le32(got.raw, 8), c.cmd);
    EXPECT_EQ(Le32(got.raw, 12), 0);
    EXPECT_EQ(Le32(got.raw, 16), 0);
    Bytes want = c.data;
    // Padding the expected bytes to the full area also checks that nothing left over in memory
    // goes out behind short data.
    want.resize(512, 0);
    EXPECT_EQ(Slice(got.raw, 20, 512), want);
}

INSTANTIATE_TEST_SUITE_P(Commands, AuxRecords, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<AuxCase>& i) { return std::string(i.param.name); });

// The record holds broken-down local time, so the test turns it back into a time_t and checks that
// it lies between two clock readings taken around the call.
TEST_F(AuxChannel, AlarmReportCarriesTheLocalTime) {
    Peer peer("aux");
    Bytes detail = Pattern(220, 4);
    time_t before = time(nullptr);
    EXPECT_EQ(AuxMsgReportAlarm_ex(1, 2, 3, detail.data(), std::string(200, 'x').c_str()), 0);
    time_t after = time(nullptr);
    Logged got = peer.Nth(1);
    EXPECT_EQ(Le32(got.raw, 8), 131);
    // The 352 bytes are six time words (0 to 23), three arguments (24 to 35), 220 bytes of detail
    // (36 to 255) and a 96-byte text.
    Bytes r = Slice(got.raw, 20, 352);
    struct tm t;
    memset(&t, 0, sizeof t);
    // The record has the full year and months from 1, while struct tm counts years from 1900 and
    // months from 0.
    t.tm_year = Le32(r, 0) - 1900;
    t.tm_mon = Le32(r, 4) - 1;
    t.tm_mday = Le32(r, 8);
    t.tm_hour = Le32(r, 12);
    t.tm_min = Le32(r, 16);
    t.tm_sec = Le32(r, 20);
    // With -1, mktime works out for itself whether daylight saving applies; a 0 could shift the
    // result by an hour in summer.
    t.tm_isdst = -1;
    time_t stamped = mktime(&t);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
    EXPECT_EQ(Slice(r, 24, 12), Put32(Put32(Put32({}, 1), 2), 3));
    EXPECT_EQ(Slice(r, 36, 220), detail);
    // 200 characters are cut to 95, leaving the last byte for the NUL.
    EXPECT_EQ(Slice(r, 256, 96), Text(std::string(95, 'x'), 96));
}

// Silence is hard to prove directly, so the refused calls are followed by one valid command. That
// command being the first and only record logged shows that nothing went out before it.
TEST_F(AuxChannel, RefusedTextsSendNothing) {
    Peer peer("aux");
    std::string out = camtest::Said([&] {
        EXPECT_EQ(AuxMsgPTZCmd(std::string(513, 'b').c_str()), -1);
        EXPECT_EQ(AuxMsgPTZCmd(nullptr), -1);
        EXPECT_EQ(AuxMsgPTZCmdWait(std::string(600, 'b').c_str()), -1);
    });
    EXPECT_THAT(out, HasSubstr("xml cmd len=513 is longer then MAX_AUX_MESSAGE=512!"));
    EXPECT_THAT(out, HasSubstr("xml cmd = NULL!"));
    // The length is refused at 65 bytes; the table above sends 10.
    uint8_t b[65] = {0};
    EXPECT_EQ(AuxMsgThermalImagerCmd(b, 65), -1);
    EXPECT_EQ(AuxMsgPTZSpeedReset(), 0);  // the first record the peer takes
    EXPECT_EQ(peer.Nth(1).cmd, 122);
    EXPECT_EQ(peer.Records().size(), 1u);
}

struct PositionCase {
    const char* name;
    int (*call)(int*, int*);
    const char* text;
};
void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }
class AuxPosition : public AuxChannel, public ::testing::WithParamInterface<PositionCase> {};

// The coordinates start at 99, so the expected 12 and -7 can only come from the answer.
TEST_P(AuxPosition, AnswerTextGivesTheCoordinates) {
    Peer peer("aux");
    int x = 99, y = 99;
    EXPECT_EQ(GetParam().call(&x, &y), 0);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -7);
    Logged got = peer.Nth(1);
    EXPECT_EQ(Le32(got.raw, 4), kIndex);
    EXPECT_EQ(Le32(got.raw, 8), 120);
    EXPECT_EQ(Slice(got.raw, 20, 512), Text(GetParam().text, 512));
}

TEST_P(AuxPosition, NoAnswerLeavesZerosAfterTwoSeconds) {
    Peer peer("aux", {"-o", "120:silent"});
    // The first pause is held until the peer has logged two lines, so the faked seconds cannot run
    // out while the peer is still busy with the request.
    camtest::FakeTime clock([&](unsigned pauses) {
        if (pauses == 1) peer.WaitLines(2);
    });
    int x = 99, y = 99;
    std::string out = camtest::Said([&] { EXPECT_EQ(GetParam().call(&x, &y), -1); });
    // Both outputs are cleared even when the call fails, so a caller must check the result: 0,0
    // may also be a real position.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(clock.Pauses(), 2u);
    EXPECT_THAT(out, HasSubstr("got ptz msg response timeout"));
}

INSTANTIATE_TEST_SUITE_P(Queries, AuxPosition,
                         ::testing::Values(PositionCase{"GetXY", AuxMsgPTZGetXY, "<xml>\n<cmd>getxy</cmd></xml>\n"},
                                           PositionCase{"GetStepXY", AuxMsgPTZGetStepXY,
                                                        "<xml>\n<cmd>getstepxy</cmd></xml>\n"}),
                         [](const ::testing::TestParamInfo<PositionCase>& i) { return std::string(i.param.name); });

// A negative result word in the answer is handed to the caller unchanged rather than turned into
// -1.
TEST_F(AuxChannel, NegativeAnswerIsTheResult) {
    Peer peer("aux", {"-o", "120:result:-3"});
    int x = 5, y = 5;
    EXPECT_EQ(AuxMsgPTZGetXY(&x, &y), -3);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(AuxChannel, WrongCommandIsNotTheAnswer) {
    Peer peer("aux", {"-o", "120:wrong"});
    const int qid = MsgInit(PROC_AUX);
    camtest::FakeTime clock([&](unsigned pauses) {
        if (pauses != 1) return;
        peer.WaitLines(2);
        // The wrong answer must already be queued when the wait looks again, or the test would see
        // a plain timeout. The loop gives up after 6000 tries of 10 ms.
        for (int i = 0; i < 6000 && QueueCount(qid) == 0; ++i) usleep(10000);
    });
    char reply[MAX_AUX_MESSAGE];
    strcpy(reply, "untouched");
    std::string out = camtest::Said([&] { EXPECT_EQ(AuxMsgPTPCmdWaitRsp("<xml/>", reply), -1); });
    EXPECT_THAT(out, HasSubstr("got invalid msg response, cmd=1120"));
    EXPECT_STREQ(reply, "untouched");
}

TEST_F(AuxChannel, UserConfigCopiesAtMost512Bytes) {
    Peer peer("aux");
    Bytes buf(600, 0xee);
    EXPECT_EQ(AuxMsgGetPtzUserConfig(buf.data(), 600), 0);
    // The peer's bytes count up and wrap at 256, so index 256 holds 0 again. The caller's size of
    // 600 does not extend the copy past the 512-byte data area.
    for (int i = 0; i < 512; ++i) EXPECT_EQ(buf[i], static_cast<uint8_t>(i)) << i;
    EXPECT_EQ(Slice(buf, 512, 88), Bytes(88, 0xee));
    Logged got = peer.Nth(1);
    EXPECT_EQ(Le32(got.raw, 4), kIndex);
    EXPECT_EQ(Le32(got.raw, 8), 1106);
}

TEST_F(AuxChannel, UserConfigGivesUpAfterThreeSeconds) {
    Peer peer("aux", {"-o", "1106:silent"});
    camtest::FakeTime clock([&](unsigned pauses) {
        if (pauses == 1) peer.WaitLines(2);
    });
    Bytes buf(16, 0xee);
    EXPECT_EQ(AuxMsgGetPtzUserConfig(buf.data(), 16), -1);
    EXPECT_EQ(clock.Pauses(), 3u);
    // Unlike the position queries, this call leaves the caller's buffer as it was on a timeout.
    EXPECT_EQ(buf, Bytes(16, 0xee));
}

TEST_F(AuxChannel, LongAnswerTextIsTerminated) {
    // The test answers with 512 characters and no NUL.
    const int qid = MsgInit(PROC_AUX);
    // The test plays the server itself during the first pause, so no Peer is started that could
    // take the request first. Copying src into type addresses the record back to the caller;
    // command and result stay as they were sent.
    camtest::FakeTime clock([&](unsigned pauses) {
        if (pauses != 1) return;
        AuxMsgBuf req;
        ASSERT_GE(MsgRecv(qid, PROC_AUX, &req, sizeof req), 0);
        req.type = req.src;
        memset(req.data, 'r', sizeof req.data);
        MsgSend(qid, &req, sizeof req);
    });
    char reply[MAX_AUX_MESSAGE + 8];
    memset(reply, 'S', sizeof reply);
    EXPECT_EQ(AuxMsgPTPCmdWaitRsp("<xml/>", reply), 0);
    // The 512th character gives way to the NUL at index 511. The 'S' at index 512 shows that the
    // copy stops at MAX_AUX_MESSAGE.
    EXPECT_EQ(strlen(reply), 511u);
    EXPECT_EQ(reply[512], 'S');
}

TEST_F(AuxChannel, CmdWaitTakesOnlyItsAnswer) {
    Peer peer("aux", {"-o", "120:stale"});
    // The peer sends a record for command 119 ahead of the real answer. The wait must discard it
    // and go on, and the empty queue afterwards shows that both were taken.
    std::string out = camtest::Said([&] { EXPECT_EQ(AuxMsgPTZCmdWait("<xml/>"), 0); });
    EXPECT_THAT(out, HasSubstr("got invalid msg response, cmd=119"));
    EXPECT_EQ(QueueCount(MsgInit(PROC_AUX)), 0);
}

TEST_F(AuxChannel, FailedSendsAreCounted) {
    const int qid = MsgInit(PROC_AUX);
    struct msqid_ds ds;
    ASSERT_EQ(msgctl(qid, IPC_STAT, &ds), 0);
    // msgsnd does not count the type word, so a 532-byte record with a 4-byte type uses 528. The
    // queue then holds exactly one record, and with no peer to empty it the second send fails.
    ds.msg_qbytes = 528;
    ASSERT_EQ(msgctl(qid, IPC_SET, &ds), 0);
    EXPECT_EQ(AuxMsgPTZSpeedReset(), 0);
    std::string out = camtest::Said([&] {
        EXPECT_EQ(AuxMsgPTZSpeedReset(), -1);
        // A different function fails here, yet the count goes on from 0 to 1: the counter is
        // shared between them and printed before it is raised.
        EXPECT_EQ(AuxMsgPTZMove(1, 1), -1);
    });
    EXPECT_THAT(out, HasSubstr("msgsnd to 6 errno="));
    size_t first = out.find("fail cnt=");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find("fail cnt=", first + 1), std::string::npos);
    // "fail cnt=" is nine characters, so ten take in the first digit.
    EXPECT_EQ(out.substr(first, 10) == "fail cnt=0", true) << out;
    EXPECT_THAT(out, HasSubstr("fail cnt=1"));
}

// A plain TEST without the fixture, so AuxMsgDrvInit has not run when these calls are made.
TEST(AuxClosed, EveryFunctionFailsBeforeInit) {
    EXPECT_EQ(AuxMsgPTZMove(1, 1), -1);
    EXPECT_EQ(AuxMsgPTZCmdWait("<xml/>"), -1);
    int x = 3, y = 3;
    EXPECT_EQ(AuxMsgPTZGetXY(&x, &y), -1);
    char buf[8];
    EXPECT_EQ(AuxMsgGetPtzUserConfig(buf, 8), -1);
}

}  // namespace

#include "peers/aux_answer.h"

namespace {

struct ParseRow {
    const char* text;
    bool ok;
    int x, y;
};

// Leading blanks, a plus sign and text after the second number are accepted. A missing number,
// another separator or a value beyond int is refused, and then neither output may change: "7,"
// must not leave 7 in x.
TEST(AuxAnswer, PositionTextIsTwoIntsAndAComma) {
    for (ParseRow r : {ParseRow{"12,-7", true, 12, -7}, ParseRow{" 3, 4", true, 3, 4}, ParseRow{"+5,0xyz", true, 5, 0},
                       ParseRow{"1;2", false, 0, 0}, ParseRow{",5", false, 0, 0}, ParseRow{"7,", false, 0, 0},
                       ParseRow{"99999999999,1", false, 0, 0}, ParseRow{"-2147483648,2147483647", true, INT32_MIN, INT32_MAX},
                       ParseRow{"", false, 0, 0}}) {
        int x = 0, y = 0;
        EXPECT_EQ(camcore::peers::ParsePosition(r.text, &x, &y), r.ok) << r.text;
        EXPECT_EQ(x, r.x) << r.text;
        EXPECT_EQ(y, r.y) << r.text;
    }
}

}  // namespace
