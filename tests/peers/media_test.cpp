// Media server channel: every command's record as the reference media
// server takes it, decoded from the record's layout (type 0, source 4,
// command 8, result 12, area flag 16, length 20, inline payload 24..263),
// the data area's payload, replies and their failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/shm.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "camcore/osd.h"
#include "peer_support.h"
#include "support/fake_time.h"

using namespace peertest;
using ::testing::HasSubstr;

namespace {

constexpr int kIndex = PROC_WEB;  // the process the tests speak for
constexpr int kFromUs = -1;       // expected source: our index

// Fields are filled from byte offsets rather than by copying into a library struct, so a member
// that moves in the library's layout shows up as a failed comparison.
struct MediaWire {
    int32_t type, src, cmd, result, shm, length;
    Bytes inline_data;
};

// A record that is too short does not crash the decoding: Le32 gives INT32_MIN for a word that
// does not fit and Slice returns fewer bytes. The six words take 24 bytes and the inline part 240,
// which makes the 264 bytes the record test demands.
MediaWire DecodeMedia(const Bytes& raw) {
    MediaWire w;
    w.type = Le32(raw, 0);
    w.src = Le32(raw, 4);
    w.cmd = Le32(raw, 8);
    w.result = Le32(raw, 12);
    w.shm = Le32(raw, 16);
    w.length = Le32(raw, 20);
    w.inline_data = Slice(raw, 24, 240);
    return w;
}

// Brings a payload to its full field size with zeros, so the comparison also proves that the
// sender cleared the rest. 28 bytes padded to 240 gain 212 zeros; input longer than n would be
// cut.
Bytes Padded(const Bytes& b, size_t n) {
    Bytes out = b;
    out.resize(n, 0);
    return out;
}

// One command call and the record it must produce. A payload travels either inline or in the data
// area: the cases with shm 1 leave inline_data empty, so their 240 inline bytes must all be zero.
// The length word is separate from the size of area and may differ from it.
struct MediaCase {
    const char* name;
    std::function<int()> call;
    int cmd;
    int src;         // kFromUs or 0
    Bytes inline_data;  // from offset 24; zero beyond
    int shm;
    int length;
    Bytes area;      // the payload in the data area
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of a byte
// dump of the struct.
void PrintTo(const MediaCase& c, std::ostream* os) { *os << c.name; }

Bytes U32(uint32_t v) { return Put32({}, v); }

// Builds the expected 512-byte overlay item. With a four-byte xy the words sit at 0 (217), 4
// (number), 8 (mode), 12 (xy), 16, 20 (fg), 24 and 28 (second), the text fills 32 to 495, last is
// at 496, and zeros run from 500 to the end. An xy of another size would shift everything behind
// it.
Bytes OverlayItem(int number, int mode, Bytes xy, int fg, int second, const std::string& text, int last) {
    Bytes b = Put32({}, 217);
    b = Put32(b, number);
    b = Put32(b, mode);
    b = Cat(b, xy);
    b = Put32(b, 1);   // cal_color(0, 0, 0)
    b = Put32(b, fg);
    b = Put32(b, 128);
    b = Put32(b, second);
    b = Cat(b, Text(text, 464));
    b = Put32(b, last);
    return Padded(b, 512);
}

// The calls run after this function has returned, so what they point to must outlive it: the
// patterns and names are static, while v and tz are locals and are captured by value. A new case
// with a local buffer has to follow one of these two ways.
std::vector<MediaCase> Cases() {
    // Each pattern has its own seed and therefore its own first byte, so a payload taken from the
    // wrong source cannot match. The sizes are those of the records handed to the calls, and some
    // are longer than what is sent: 244 bytes for lpr against 240 expected.
    static const Bytes vol = Pattern(28, 1), motion = Pattern(429, 2), overlay = Pattern(236, 3),
                       ircut = Pattern(24, 4), gps = Pattern(44, 5), pd = Pattern(492, 6), flame = Pattern(496, 7),
                       region = Pattern(516, 8), lpr = Pattern(244, 9), clock28 = Pattern(28, 10),
                       mask = Pattern(128, 11), gate = Pattern(500, 12), fire = Pattern(92, 13),
                       shutter = Pattern(8, 14), audio = Pattern(16, 15), roi = Pattern(68, 16);
    static char names[25][128];
    for (int i = 0; i < 25; ++i) snprintf(names[i], sizeof names[i], "/opt/ch/mp3/f%d.mp3", i);
    // This must come after the loop, which would otherwise overwrite the row with an ordinary
    // path. The row then holds 128 letters and no terminator.
    memset(names[3], 'n', sizeof names[3]);  // no NUL: cut to 127
    const std::string tz(300, 'z');

    // Expected area for the call with 25 names: the count is capped at 20, and the arguments 7 and
    // 8 do not appear, since the second and the last word are both zero. The size is 4 + 4 + 20 *
    // 128 + 4 = 2572, the length given in the case.
    Bytes multi = Put32({}, 20);
    multi = Put32(multi, 0);
    // Row 3 is expected as 127 letters and a zero. It is built from a sized string because
    // names[3] has no terminator and could not be turned into a string.
    for (int i = 0; i < 20; ++i) multi = Cat(multi, Text(i == 3 ? std::string(127, 'n') : names[i], 128));
    multi = Put32(multi, 0);

    // The call takes this struct by value, so the pattern is copied into a real object first. The
    // expected payload is the whole 28-byte pattern.
    MediaAudioVolume v;
    memcpy(&v, vol.data(), sizeof v);
    // The values are picked to show narrowing and selection. Brightness 300 is 0x12c and arrives
    // as its low byte 44, while white balance -2 keeps the full word 0xfffffffe. Frame rate uses
    // 260 for stream 0, 261 for stream 1 and 262 for stream 7. The flame record puts 496 bytes in
    // the area but says 232 in its length word; the region record is cut from 516 to 492. Zoom
    // 1.5f travels as its bit pattern 0x3fc00000. The overlay corner (1, 1) becomes 3, and the
    // corner (2, 0) becomes 1.
    return {
        {"FramerateStream1", [] { return SetEncFramerate(1, 25); }, 261, kFromUs, U32(25), 0, 0, {}},
        {"FramerateStream0", [] { return SetEncFramerate(0, 30); }, 260, kFromUs, U32(30), 0, 0, {}},
        {"FramerateOtherStream", [] { return SetEncFramerate(7, 5); }, 262, kFromUs, U32(5), 0, 0, {}},
        {"BitrateStream0", [] { return SetEncBitrate(0, 2048); }, 257, kFromUs, U32(2048), 0, 0, {}},
        {"BitrateStream3", [] { return SetEncBitrate(3, 512); }, 258, kFromUs, U32(512), 0, 0, {}},
        {"RateCtrlStream1", [] { return SetEncRateCtrl(1, 2); }, 264, kFromUs, U32(2), 0, 0, {}},
        {"IntraStream0", [] { return SetEncIntraInterval(0, 50); }, 265, kFromUs, U32(50), 0, 0, {}},
        {"StreamEnable3", [] { return SetStreamEnable(3, 1); }, 270, kFromUs, U32(1), 0, 0, {}},
        {"JpgQuality", [] { return SetJpgQuality(80); }, 259, kFromUs, U32(80), 0, 0, {}},
        {"BrightnessLowByte", [] { return SetBrightness(300); }, 274, kFromUs, {44}, 0, 0, {}},
        {"DayNightByte", [] { return SetDayNight(0x1ff); }, 279, kFromUs, {0xff}, 0, 0, {}},
        {"WhiteBalanceWord", [] { return SetWhiteBalance(-2); }, 280, kFromUs, U32(0xfffffffe), 0, 0, {}},
        {"AudioVolumeByValue", [v] { return SetAudioCaptureVolume(v); }, 271, kFromUs, vol, 0, 0, {}},
        {"MotionInArea", [] { return SetEncMotionConfig(motion.data()); }, 272, kFromUs, {}, 1, 429, motion},
        {"OverlayInline", [] { return SetEncOverlayConfig(overlay.data()); }, 273, kFromUs, overlay, 0, 0, {}},
        {"Ircut", [] { return SetIrcut(ircut.data()); }, 292, kFromUs, ircut, 0, 0, {}},
        {"GpsSourceZero", [] { return SendGPSInfo(gps.data()); }, 293, 0, gps, 0, 0, {}},
        {"Snapshot", [] { return SetSnapJpegMsg(1, 3, "/mnt/mmc0/snap", "a.jpg"); }, 295, 0,
         Cat(Cat(Put32(Put32({}, 1), 3), Text("/mnt/mmc0/snap", 64)), Text("a.jpg", 64)), 0, 0, {}},
        {"SnapshotCrop", [] { return SetSnapCropJpegMsg(0, 1, "d", "f", 10, 20, 30, 40); }, 295, 0,
         Put32(Put32(Put32(Put32(Cat(Cat(Put32(Put32({}, 0), 1), Text("d", 64)), Text("f", 64)), 10), 20), 30), 40),
         0, 0, {}},
        {"IrcutControl", [] { return SetIRCUTControl(2); }, 296, 0, U32(2), 0, 0, {}},
        {"VideoMask", [] { return SetVideoMask(mask.data()); }, 297, 0, mask, 0, 0, {}},
        {"Videogain", [] { return SetVideogain(3, 4); }, 300, kFromUs, Put32(U32(3), 4), 0, 0, {}},
        {"AlarmClockLength", [] { return SetAlarmClock(clock28.data()); }, 301, kFromUs, clock28, 0, 28, {}},
        {"Shutter", [] { return SetShutter(shutter.data()); }, 303, kFromUs, shutter, 0, 0, {}},
        {"ReloadAv", [] { return SetEncReloadAvConfig(); }, 304, kFromUs, {}, 0, 0, {}},
        {"PlayFile", [] { return SetPlayAudioFileStart("/opt/ch/mp3/x.mp3", 2, 5, 9); }, 305, 0,
         Put32(Cat(Put32(Put32({}, 2), 5), Text("/opt/ch/mp3/x.mp3", 128)), 9), 0, 0, {}},
        {"PlayStop", [] { return SetPlayAudioFileStop(); }, 306, 0, {}, 0, 0, {}},
        {"AudioAlarm", [] { return SetEncAudioAlarmConfig(audio.data()); }, 308, kFromUs, audio, 0, 0, {}},
        {"GateInArea", [] { return SetEncVideoGateAlarmConfig(gate.data()); }, 309, kFromUs, {}, 1, 500, gate},
        {"Roi", [] { return SetVideoROI(roi.data()); }, 312, 0, roi, 0, 0, {}},
        {"PdInArea", [] { return SetEncPdAlarmConfig(pd.data()); }, 313, kFromUs, {}, 1, 492, pd},
        {"PlayLpr", [] { return SetPlayLprNumber("ABC123"); }, 322, 0,
         Put32(Cat(Put32(Put32({}, 1), 0), Text("ABC123", 128)), 10), 0, 0, {}},
        {"LprFirst240", [] { return NotifyLprAlarm(lpr.data()); }, 323, 0, Slice(lpr, 0, 240), 0, 0, {}},
        {"FlameWholeRecordLength232", [] { return SetEncFlameAndFlumesAlarmConfig(flame.data()); }, 327, kFromUs, {},
         1, 232, flame},
        {"RegionAiFirst492", [] { return SetEncRegionAiAlarmConfig(region.data()); }, 330, kFromUs, {}, 1, 492,
         Slice(region, 0, 492)},
        {"LightManual", [] { return SetLightManualCtrl(1, 2); }, 331, 0, Put32(U32(1), 2), 0, 0, {}},
        {"FireDetect", [] { return NotifyFireDetectAlarm(fire.data()); }, 334, 0, fire, 0, 0, {}},
        {"FireDisappear", [] { return NotifyFireAlarmDisappear(); }, 335, 0, Text("fireAlarmDisappear", 19), 0, 0, {}},
        {"GuardStatus", [] { return NotifyPtzGuardStatus(6); }, 346, 0, U32(6), 0, 0, {}},
        {"TimeZoneCut239", [tz] { return StreamNotifyTimeZoneChange(tz.c_str()); }, 1052, 0, Text(std::string(239, 'z'), 240),
         0, 0, {}},
        {"MultiPlay25Names", [] { return SetPlayAudioMultiFileStart(names, 25, 7, 8); }, 342, 0, {}, 1, 2572, multi},
        {"ZoomStop", [] { return SetZoomStop(); }, 294, 0, {}, 1, 512, Padded(Put32(Put32(Put32(Put32(U32(222), 1), 0), 0), 0), 512)},
        {"ZoomTele", [] { return SetZoomTele(1.5f); }, 294, 0, {}, 1, 512,
         Padded(Put32(Put32(Put32(Put32(U32(222), 0), 1), 0x3fc00000u), 0), 512)},
        {"ForceIdr", [] { return SetForceIdr(1); }, 294, 0, {}, 1, 512, Padded(Put32(Put32(U32(221), 0), 1), 512)},
        {"LightBrightness", [] { return SetLightBrightness(4, 5); }, 294, 0, {}, 1, 512, Padded(Put32(Put32(U32(215), 4), 5), 512)},
        {"RebootStatus", [] { return NotifyRebootStatus(3); }, 294, 0, {}, 1, 512, Padded(Put32(U32(223), 3), 512)},
        {"UsrOsd", [] { return SetUsrOsd(2, 7, 100, 200, "hello"); }, 294, 0, {}, 1, 512,
         OverlayItem(2, 1, Put32({}, 100 | (200u << 16)), 255, 7, "hello", 1)},
        {"UsrOsdToEncodeCorner", [] { return SetUsrOsdToEncode(1, 5, 0, 1, 1, 9, "x"); }, 294, 0, {}, 1, 512,
         OverlayItem(1, 0, U32(3), 0xe0, 5, "x", 9)},
        {"UsrOsdToEncodeOddCorner", [] { return SetUsrOsdToEncode(1, 5, 0, 2, 0, 0, "y"); }, 294, 0, {}, 1, 512,
         OverlayItem(1, 0, U32(1), 0xe0, 5, "y", 0)},
    };
}

// Opens the channel before each test and closes it after. It does not write
// MEDIA_SERVER_READY_FLAG, so a test without a Peer that must get past the ready check writes the
// flag itself.
class MediaChannel : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test goes on with a closed
    // channel.
    void SetUp() override {
        debug_setlevel(0);
        ASSERT_EQ(MediaMsgInit(kIndex), 0);
    }
    void TearDown() override { MediaMsgExit(); }
};

// The parameter comes in through WithParamInterface because MediaChannel already derives from
// Test; TestWithParam would bring in a second Test base.
class MediaRecords : public MediaChannel, public ::testing::WithParamInterface<MediaCase> {};

// The Peer constructor waits for the ready line, so the call starts with a listening server.
// Nth(1) then waits for a second log line, as the first one is the ready line.
TEST_P(MediaRecords, PeerTakesTheRecordAsLaidOut) {
    const MediaCase& c = GetParam();
    Peer peer("media");
    EXPECT_EQ(c.call(), 0);
    Logged got = peer.Nth(1);
    // Nth returns an empty record when nothing arrived, so this stops the test with one clear
    // failure before the fields are decoded.
    ASSERT_EQ(got.raw.size(), 264u);
    MediaWire w = DecodeMedia(got.raw);
    EXPECT_EQ(w.type, 2);
    EXPECT_EQ(w.src, c.src == kFromUs ? kIndex : 0);
    EXPECT_EQ(w.cmd, c.cmd);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.shm, c.shm);
    EXPECT_EQ(w.length, c.length);
    EXPECT_EQ(w.inline_data, Padded(c.inline_data, 240));
    if (c.shm) {
        // Compares as many bytes as the case lists, not as many as the length word says: for the
        // flame record that is 496 bytes although length is 232. Bytes of the area behind the
        // payload are not checked.
        EXPECT_EQ(Slice(got.area, 0, c.area.size()), c.area);
    }
}

// The case name becomes part of the test name, so it must be unique within the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, MediaRecords, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MediaCase>& i) { return std::string(i.param.name); });

TEST(MediaColor, PacksThreeBitsOfRedAndGreenAndTwoOfBlue) {
    EXPECT_EQ(cal_color(0, 0, 0), 1);
    EXPECT_EQ(cal_color(255, 255, 255), 255);
    EXPECT_EQ(cal_color(255, 0, 0), 0xe0);
    EXPECT_EQ(cal_color(0, 255, 0), 0x1c);
    EXPECT_EQ(cal_color(0, 0, 255), 3);
    EXPECT_EQ(cal_color(31, 31, 63), 1);
}

// Starting from -1 shows that the 77 was written by the call. The request itself carries a text,
// zero-filled to the end of the inline part.
TEST_F(MediaChannel, PwmValueComesFromTheReply) {
    Peer peer("media");
    int pwm = -1;
    EXPECT_EQ(MediaMsgGetCurrentPwmValue(&pwm), 0);
    EXPECT_EQ(pwm, 77);
    MediaWire w = DecodeMedia(peer.Nth(1).raw);
    EXPECT_EQ(w.cmd, 340);
    EXPECT_EQ(w.src, kIndex);
    EXPECT_EQ(w.inline_data, Text("getPwmValue", 240));
}

// Proving that nothing was sent would need an open-ended wait, so a brightness command follows as
// a marker. Had one of the two stream calls sent a record, that record would be first in the log
// instead of 274. Both calls still return 0.
TEST_F(MediaChannel, StreamFourSendsNothing) {
    Peer peer("media");
    EXPECT_EQ(SetStreamEnable(4, 1), 0);
    EXPECT_EQ(SetStreamEnable(-1, 1), 0);
    EXPECT_EQ(SetBrightness(1), 0);  // the next record the peer takes
    EXPECT_EQ(peer.Nth(1).cmd, 274);
    EXPECT_EQ(peer.Records().size(), 1u);
}

// A plain TEST, so the fixture's MediaMsgInit does not run. The flag and the queue both exist,
// which leaves the unopened channel as the reason for the -1, and the queue must stay empty.
TEST(MediaClosed, CommandsFailBeforeInit) {
    camtest::WriteFile(MEDIA_SERVER_READY_FLAG, "");
    int qid = MsgInit(PROC_MEDIA);
    EXPECT_EQ(SetBrightness(1), -1);
    EXPECT_EQ(SetAuxData(Bytes(512).data()), -1);
    EXPECT_EQ(QueueCount(qid), 0);
}

// The channel is open here and only the flag is missing. The printed src is this process's index,
// and the queue count shows that the message was dropped rather than left for a server that starts
// later.
TEST_F(MediaChannel, WithoutTheReadyFlagEveryCommandIsDiscarded) {
    camtest::RemoveFile(MEDIA_SERVER_READY_FLAG);
    int r = 0;
    std::string out = camtest::Said([&] { r = SetBrightness(50); });
    EXPECT_EQ(r, -1);
    EXPECT_THAT(out, HasSubstr("media_server not starup yet , discard msg(src=3, cmd=274)"));
    EXPECT_EQ(QueueCount(MsgInit(PROC_MEDIA)), 0);
}

// A request that expects an answer, with the peer's behaviour chosen by script in the form
// command:action. invalid_printed is independent of expect, because a wrong answer may still be
// followed by the right one.
struct ReplyCase {
    const char* name;
    const char* script;  // peer action for command 274
    int expect;
    bool invalid_printed;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class MediaReplies : public MediaChannel, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(MediaReplies, ResultFollowsTheAnswer) {
    const ReplyCase& c = GetParam();
    std::vector<std::string> args;
    if (*c.script) args = {"-o", c.script};
    Peer peer("media", args);
    const int qid = MsgInit(PROC_MEDIA);
    int r = 0;
    std::string out;
    // Cases that end in a timeout run on the fake clock, so the ten seconds of polling cost no
    // real waiting. Cases with an answer use real time, since the peer is a separate process and
    // needs it to reply.
    if (c.expect == -1) {
        // No answer to wait for: the polls run on the clock seam, after the
        // peer has taken the request (and queued its wrong answer, if any).
        camtest::FakeTime clock([&](unsigned pauses) {
            // Only the first pause synchronizes with the peer; later ones return at once and let
            // the polling run out. Two lines mean the ready line and the logged request.
            if (pauses != 1) return;
            peer.WaitLines(2);
            // The peer logs the request before its wrong answer is necessarily queued. Without
            // this wait the fake polls could all pass first, and the message about an invalid
            // response would never be printed. The loop is bounded, so a broken peer cannot hang
            // the test.
            for (int i = 0; c.invalid_printed && i < 6000 && QueueCount(qid) == 0; ++i) usleep(10000);
        });
        out = camtest::Said([&] { r = SetBrightness(9); });
        EXPECT_EQ(clock.PausedUs(), 10u * 1000 * 1000);
    } else {
        out = camtest::Said([&] { r = SetBrightness(9); });
    }
    EXPECT_EQ(r, c.expect);
    // Checked in both directions: the message must be absent in the clean cases too. The captured
    // output is shown on failure.
    EXPECT_EQ(out.find("got invalid msg response") != std::string::npos, c.invalid_printed) << out;
}

// A negative result from the server, here -5, is handed through unchanged. StaleFirst expects both
// the message and 0: the stale answer is reported and skipped, and waiting goes on until the right
// one comes. WrongCommand gets no right one and ends in -1.
INSTANTIATE_TEST_SUITE_P(Scripts, MediaReplies,
                         ::testing::Values(ReplyCase{"Answered", "", 0, false},
                                           ReplyCase{"Negative", "274:result:-5", -5, false},
                                           ReplyCase{"Silent", "274:silent", -1, false},
                                           ReplyCase{"WrongCommand", "274:wrong", -1, true},
                                           ReplyCase{"StaleFirst", "274:stale", 0, true}),
                         [](const ::testing::TestParamInfo<ReplyCase>& i) { return std::string(i.param.name); });

// The value 1234 stands for whatever the caller had before; a timeout must not overwrite it. The
// callback holds the first pause until the peer has logged the request, so the silence is the
// peer's and not a late start.
TEST_F(MediaChannel, NoReplyTimesOutAfterTenSecondsAndLeavesTheOutput) {
    Peer peer("media", {"-o", "340:silent"});
    camtest::FakeTime clock([&](unsigned pauses) {
        if (pauses == 1) peer.WaitLines(2);
    });
    int pwm = 1234;
    EXPECT_EQ(MediaMsgGetCurrentPwmValue(&pwm), -1);
    EXPECT_EQ(pwm, 1234);
    EXPECT_EQ(clock.PausedUs(), 10u * 1000 * 1000);
}

// No peer runs and no fake clock is set. The marker byte in data makes the buffer differ from a
// freshly filled one, and the memcmp shows that a failed receive leaves it as it was.
TEST_F(MediaChannel, RecvWaitsForRealWhenNothingComes) {
    camtest::WriteFile(MEDIA_SERVER_READY_FLAG, "");
    MediaMsgBuf m;
    fill_media_msgbuf(274, &m);
    m.data[0] = 0x5a;
    MediaMsgBuf before = m;
    EXPECT_EQ(MediaMsgRecv(&m, 1), -1);
    EXPECT_EQ(memcmp(&m, &before, sizeof m), 0);
}

// The buffer is one byte larger than the area, so even the refused lengths stay inside it. The
// limit is inclusive: MEDIA_SHM_SIZE itself is accepted, while one more and -1 are refused.
TEST_F(MediaChannel, AreaRefusesLengthsBeyondItsSize) {
    Bytes big(MEDIA_SHM_SIZE + 1, 1);
    EXPECT_EQ(MediaShmWrite(big.data(), MEDIA_SHM_SIZE + 1), -1);
    EXPECT_EQ(MediaShmRead(big.data(), MEDIA_SHM_SIZE + 1), -1);
    EXPECT_EQ(MediaShmWrite(big.data(), -1), -1);
    EXPECT_EQ(MediaShmWrite(big.data(), MEDIA_SHM_SIZE), 0);
    Bytes back(MEDIA_SHM_SIZE);
    EXPECT_EQ(MediaShmRead(back.data(), MEDIA_SHM_SIZE), 0);
    EXPECT_EQ(back, Bytes(MEDIA_SHM_SIZE, 1));
}

// The area is released behind the open channel, so writing the payload fails. The flag is present,
// which rules out the ready check as the cause. A record sent anyway would point the server at
// data that is not there, hence the empty queue.
TEST_F(MediaChannel, PayloadWhoseAreaWriteFailedIsNotSent) {
    camtest::WriteFile(MEDIA_SERVER_READY_FLAG, "");
    int id = MediaShmInit();
    ASSERT_GE(id, 0);
    ASSERT_EQ(MediaShmRelease(id), 0);
    Bytes pd(492, 3);
    EXPECT_EQ(SetAuxData(pd.data()), -1);
    EXPECT_EQ(SetEncPdAlarmConfig(pd.data()), -1);
    EXPECT_EQ(QueueCount(MsgInit(PROC_MEDIA)), 0);
}

// Channel and flag are both in order, so the null pointer is what makes each call fail. The queue
// must hold no partly built record.
TEST_F(MediaChannel, NullRecordsAreRefused) {
    camtest::WriteFile(MEDIA_SERVER_READY_FLAG, "");
    EXPECT_EQ(SetEncPdAlarmConfig(nullptr), -1);
    EXPECT_EQ(SendGPSInfo(nullptr), -1);
    EXPECT_EQ(SetPlayAudioFileStart(nullptr, 1, 0, 0), -1);
    EXPECT_EQ(SetPlayLprNumber(nullptr), -1);
    EXPECT_EQ(SetPlayAudioMultiFileStart(nullptr, 1, 0, 0), -1);
    EXPECT_EQ(QueueCount(MsgInit(PROC_MEDIA)), 0);
}

TEST_F(MediaChannel, FullQueueFailsTheOneWaySend) {
    camtest::WriteFile(MEDIA_SERVER_READY_FLAG, "");
    int qid = MsgInit(PROC_MEDIA);
    struct msqid_ds ds;
    // IPC_SET also writes the owner and mode from ds, so the current values are read first and
    // only msg_qbytes is changed.
    ASSERT_EQ(msgctl(qid, IPC_STAT, &ds), 0);
    // The kernel counts message bytes without the type word: 264 - 4 = 260, room for exactly one
    // record. The first SetSensor fills the queue and the second finds no space.
    ds.msg_qbytes = 260;
    ASSERT_EQ(msgctl(qid, IPC_SET, &ds), 0);
    EXPECT_EQ(SetSensor(1), 0);
    EXPECT_EQ(SetSensor(2), -1);
    EXPECT_EQ(SetBrightness(2), -1);  // nothing sent, nothing waited for
}

}  // namespace

namespace {

// english holds indexes into kPromptNames, and language may be null. expect is the call's return
// value, which follows the last prompt.
struct PromptCase {
    const char* name;
    const char* language;
    bool no_tips;
    std::vector<int> english;  // prompts whose English file is installed
    int expect;
};
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }
class VoicePrompts : public ::testing::TestWithParam<PromptCase> {};

// The order must match the twelve output arguments of InitAudioFilebyLan, because the test pairs
// them by index.
const char* const kPromptNames[12] = {"s16k_a_reaytoconfigure", "s16k_a_identifiedok", "s16k_a_connecting",
                                      "s16k_a_configureok",     "s16k_a_timeout",      "s16k_a_waiting_config",
                                      "s16k_a_internetok",      "s16k_a_invalid",      "s16k_a_factory_restore",
                                      "switch_to_voiceconfig",  "choose_voiceconfig",  "s16k_wait_config_timeout"};

// The expected path is worked out separately for each prompt, so one call can give a mix of
// languages. With "en" and files 0 and 4 installed, those two end in _en.mp3 and the other ten in
// _cn.mp3.
TEST_P(VoicePrompts, LanguageAndInstalledFilesChooseEachPrompt) {
    const PromptCase& c = GetParam();
    mkdir("/opt/ch/mp3", 0755);
    if (c.no_tips) camtest::WriteFile(VOICE_NO_TIPS_FLAG, "");
    for (int i : c.english) camtest::WriteFile(std::string("/opt/ch/mp3/") + kPromptNames[i] + "_en.mp3", "");
    const char* p[12] = {};
    EXPECT_EQ(InitAudioFilebyLan(c.language, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], &p[8], &p[9],
                                 &p[10], &p[11]),
              c.expect);
    for (int i = 0; i < 12; ++i) {
        // A null language counts as not Chinese, and the short circuit keeps strcmp from seeing
        // the null.
        bool en = !c.language || strcmp(c.language, "zh_cn") != 0;
        en = en && std::find(c.english.begin(), c.english.end(), i) != c.english.end();
        // The no-tips flag outranks language and installed files: every prompt then gets the same
        // silent file.
        std::string want = c.no_tips ? "/opt/ch/mp3/no_sound_en.mp3"
                                     : std::string("/opt/ch/mp3/") + kPromptNames[i] + (en ? "_en.mp3" : "_cn.mp3");
        EXPECT_EQ(std::string(p[i]), want) << i;
    }
}

// Two cases pin the return value to the last prompt: files 0 and 4 without 11 give 0, and file 11
// alone gives 1. With the no-tips flag it is 0 even though file 11 is installed.
INSTANTIATE_TEST_SUITE_P(Languages, VoicePrompts,
                         ::testing::Values(PromptCase{"Chinese", "zh_cn", false, {0, 11}, 0},
                                           PromptCase{"EnglishAll", "en", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1},
                                           PromptCase{"EnglishSomeNotLast", "en", false, {0, 4}, 0},
                                           PromptCase{"NoLanguageLastOnly", nullptr, false, {11}, 1},
                                           PromptCase{"NoTips", "en", true, {0, 11}, 0}),
                         [](const ::testing::TestParamInfo<PromptCase>& i) { return std::string(i.param.name); });

// The steps build on each other: the same "en" call gives 0 before the English file exists and 1
// after. The first prompt stays Chinese because its own English file is never installed, so the 1
// speaks for the second prompt only.
TEST(VoicePromptsExtra, SecondEnglishFileDecides) {
    mkdir("/opt/ch/mp3", 0755);
    const char *a = nullptr, *b = nullptr;
    EXPECT_EQ(InitAudioFileExtrabyLan("zh_cn", &a, &b), 0);
    EXPECT_STREQ(b, "/opt/ch/mp3/s16k_bindsuccess_cn.mp3");
    EXPECT_EQ(InitAudioFileExtrabyLan("en", &a, &b), 0);
    camtest::WriteFile("/opt/ch/mp3/s16k_bindsuccess_en.mp3", "");
    camtest::WriteFile(VOICE_NO_TIPS_FLAG, "");  // not read by the extra prompts
    EXPECT_EQ(InitAudioFileExtrabyLan("en", &a, &b), 1);
    EXPECT_STREQ(a, "/opt/ch/mp3/s16k_selectlan2add_cn.mp3");
    EXPECT_STREQ(b, "/opt/ch/mp3/s16k_bindsuccess_en.mp3");
}

}  // namespace
