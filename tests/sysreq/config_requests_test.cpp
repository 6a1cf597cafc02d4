// Configuration reads and writes: every command against a raw stub, one row
// per command as the request tables give it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "camcore/sysreq_requests.h"
#include "raw_stub.h"
#include "support/fake_time.h"
#include "sysreq_support.h"

using namespace sysreqtest;

namespace {

// One read command for the tests that loop over ReadRows(). A new read is covered by adding a row,
// plus its number in with_passwords if the slot has to be wiped after it.
struct ReadRow {
    const char* name;
    std::function<int(void*)> call;
    int cmd;
    // Exact number of bytes the call may write, kept as a literal so that a change in a struct's
    // size fails a test instead of moving the expectation with it. The FTP row has 2352, the four
    // servers together, not one FTPConfig.
    size_t bytes;
};

// #fn makes the row name from the function itself, so a failure trace cannot drift from the
// function called. The lambda restores the record type that void* hides.
#define READ_ROW(fn, cmd, T, bytes) \
    { #fn, [](void* p) { return fn(static_cast<T*>(p)); }, cmd, bytes }

// Two functions may share a command number: 204 and 505 appear twice, with the same record type
// and size each time. A check that goes by cmd treats such a pair alike.
const std::vector<ReadRow>& ReadRows() {
    static const std::vector<ReadRow> rows = {
        READ_ROW(MsgGetSystemConfig, 200, SystemConfig, 8520),
        READ_ROW(MsgGetPtzConfig, 201, PTZConfig, 6796),
        READ_ROW(MsgGetTimeConfig, 202, TimeConfig, 120),
        READ_ROW(MsgGetUserConfig, 203, UserConfig, 1204),
        READ_ROW(MsgGetSyslogConfig, 204, SystemLogConfig, 304),
        READ_ROW(MsgGetLogConfig, 204, SystemLogConfig, 304),
        READ_ROW(MsgGetMiscConfig, 205, MiscConfig, 32),
        READ_ROW(MsgGetMaintainConfig, 206, MaintainConfig, 12),
        READ_ROW(MsgGetAlarmClockConfig, 208, AlarmClockConfig, 28),
        READ_ROW(MsgGetPtzDzoomConfig, 210, DZoomConfig, 8),
        READ_ROW(MsgGetNetworkConfig, 300, NetworkConfigNew, 5360),
        READ_ROW(MsgGetNetworkLANConfig, 305, LANConfig, 412),
        READ_ROW(MsgGetNetworkWIFIConfig, 306, WIFIConfig, 1068),
        READ_ROW(MsgGetNetworkADSLConfig, 310, ADSLConfig, 68),
        READ_ROW(MsgGetNetworkDDNSConfig, 311, DDNSConfig, 1032),
        READ_ROW(MsgGetNetworkUPNPConfig, 312, UPNPConfig, 4),
        READ_ROW(MsgGetNetworkP2PConfig, 315, P2PConfig, 24),
        READ_ROW(MsgGetNetworkWIFIApConfig, 316, WIFIApConfig, 888),
        READ_ROW(MsgGetNetworkAlarmServerConfig, 317, AlarmServerConfig, 212),
        READ_ROW(MsgGetNetworkDefaultLANConfig, 337, LANConfig, 412),
        READ_ROW(MsgGetServerConfig, 400, ServerConfig, 5252),
        READ_ROW(MsgGetFtpServerConfig, 401, FTPConfig, 2352),
        READ_ROW(MsgGetSmtpServerConfig, 402, SMTPList, 2900),
        READ_ROW(MsgGetMediaConfig, 500, MediaConfig, 2344),
        READ_ROW(MsgGetVideoConfig, 501, VideoConfig, 2272),
        READ_ROW(MsgGetAudioConfig, 502, AudioConfig, 72),
        READ_ROW(MsgGetVideoEncodeConfig, 503, VideoEncode, 424),
        READ_ROW(MsgGetVideoCaptureConfig, 504, VideoCapture, 160),
        READ_ROW(MsgGetVideoOverlayConfig, 505, VideoOverlay, 280),
        READ_ROW(MsgGetVideoOSDConfig, 505, VideoOverlay, 280),
        READ_ROW(MsgGetVideoJpegEncodeConfig, 506, VideoJpegConfig, 8),
        READ_ROW(MsgGetAudioCaptureConfig, 507, AudioCapture, 28),
        READ_ROW(MsgGetAudioEncodeConfig, 508, AudioEncode, 44),
        READ_ROW(MsgGetVideoMaskConfig, 509, VideoMask, 128),
        READ_ROW(MsgGetVideoROIConfig, 510, VideoROI, 68),
        READ_ROW(MsgGetVideoUserOSDConfig, 511, VideoUserOverlay, 1160),
        READ_ROW(MsgGetVideoYuvConfig, 512, VideoYuv, 44),
        READ_ROW(MsgGetMediaStreamConfig, 600, MediaStreamConfig, 764),
        READ_ROW(MsgGetPlatformConfig, 650, PlatformConfig, 288),
        READ_ROW(MsgGetGB28181Config, 680, GB28181Config, 436),
        READ_ROW(MsgGetRecordConfig, 700, RecordConfig, 964),
        READ_ROW(MsgGetAlarmConfig, 800, AlarmConfig, 6648),
        READ_ROW(MsgGetInputAlarm, 801, InputAlarm, 2116),
        READ_ROW(MsgGetMotionDetectAlarm, 802, MotionDetectAlarm, 928),
        READ_ROW(MsgGetVideoCoverAlarm, 803, VideoCoverAlarm, 248),
        READ_ROW(MsgGetVideoLostAlarm, 804, VideoLostAlarm, 68),
        READ_ROW(MsgGetStorageFullAlarm, 805, StorageFullAlarm, 44),
        READ_ROW(MsgGetAudioAlarm, 806, AudioAlarm, 16),
        READ_ROW(MsgGetVideoGate, 807, VideoGateAlarm, 500),
        READ_ROW(MsgGetPdAlarm, 808, PdAlarm, 492),
        READ_ROW(MsgGetOutputAlarm, 809, OutPutAlarm, 420),
        READ_ROW(MsgGetFdAlarm, 810, FaceDetectAlarm, 268),
        READ_ROW(MsgGetTemp_humidity, 811, TempHumidityAlarm, 100),
        READ_ROW(MsgGetLprAlarm, 813, LprAlarm, 232),
        READ_ROW(MsgGetRegionAiAlarm, 814, VideoRegionAiAlarm, 516),
        READ_ROW(MsgGetSMSAlarm, 815, SMSAlarm, 204),
        READ_ROW(MsgGetFlameAndFlumesAlarm, 816, FlameAndFlumesAlarm, 496),
    };
    return rows;
}

// Document writes: the expected text is the section writer's own; a null
// writer marks a section whose writer the library does not have yet.
struct WriteRow {
    const char* name;
    std::function<int(const void*)> call;
    // Returns heap text that the caller must release with free. The request's data must equal this
    // text byte for byte.
    std::function<char*(const void*)> writer;
    int cmd;
    // Seconds the call waits for an answer before it gives up with -1.
    unsigned timeout;
    // Size of the zeroed record handed to both the writer and the call. It must cover what they
    // read, which for FTP is SERVER_FTP_COUNT records.
    size_t bytes;
};

// The size comes from sizeof(T), so this macro suits calls that take one record; the FTP row is
// spelled out because its size is a multiple of the type. Commas in the writer argument must sit
// inside parentheses, or the preprocessor splits it in two.
#define WRITE_ROW(fn, cmd, T, writer, timeout) \
    { #fn, [](const void* p) { return fn(static_cast<const T*>(p)); }, writer, cmd, timeout, sizeof(T) }
// Fits writers that take just the record. XMLGET_UserConfig needs a second argument, so its row
// has its own lambda.
#define WRITER(w, T) [](const void* p) { return w(static_cast<const T*>(p)); }

// Pairs a request function with the writer whose text it must send, which checks the document
// without copying any XML into the test. The time-out is 3 except for MsgSetVideoCaptureConfig,
// command 524, which gets 10.
const std::vector<WriteRow>& WriteRows() {
    static const std::vector<WriteRow> rows = {
        WRITE_ROW(MsgSetSystemConfig, 220, SystemConfig, WRITER(XMLGET_SystemConfig, SystemConfig), 3),
        WRITE_ROW(MsgSetPtzConfig, 221, PTZConfig, WRITER(XMLGET_PTZConfig, PTZConfig), 3),
        WRITE_ROW(MsgSetTimeConfig, 222, TimeConfig, WRITER(XMLGET_TimeConfig, TimeConfig), 3),
        WRITE_ROW(MsgSetUserConfig, 223, UserConfig,
                  [](const void* p) { return XMLGET_UserConfig(static_cast<const UserConfig*>(p), 1); }, 3),
        WRITE_ROW(MsgSetSyslogConfig, 224, SystemLogConfig, WRITER(XMLGET_SyslogConfig, SystemLogConfig), 3),
        WRITE_ROW(MsgSetMiscConfig, 227, MiscConfig, WRITER(XMLGET_SysMiscConfig, MiscConfig), 3),
        WRITE_ROW(MsgSetMaintainConfig, 228, MaintainConfig, WRITER(XMLGET_SysMaintainConfig, MaintainConfig), 3),
        WRITE_ROW(MsgSetAlarmClockConfig, 230, AlarmClockConfig,
                  WRITER(XMLGET_SysAlarmClockConfig, AlarmClockConfig), 3),
        WRITE_ROW(MsgSetPtzDZoomConfig, 232, DZoomConfig, WRITER(XMLGET_PTZDzoomConfig, DZoomConfig), 3),
        WRITE_ROW(MsgSetNetworkConfig, 320, NetworkConfigNew, WRITER(XMLGET_NetworkConfig, NetworkConfigNew), 3),
        WRITE_ROW(MsgSetNetworkLANConfig, 325, LANConfig, WRITER(XMLGET_NetworkLANConfig, LANConfig), 3),
        WRITE_ROW(MsgSetNetworkWIFIConfig, 326, WIFIConfig, WRITER(XMLGET_NetworkWIFIConfig, WIFIConfig), 3),
        WRITE_ROW(MsgSetNetworkP2pConfig, 335, P2PConfig, WRITER(XMLGET_NetworkP2PConfig, P2PConfig), 3),
        WRITE_ROW(MsgSetNetworkWIFIApConfig, 336, WIFIApConfig, WRITER(XMLGET_NetworkWIFIApConfig, WIFIApConfig), 3),
        WRITE_ROW(MsgSetNetworkAlarmServerConfig, 338, AlarmServerConfig,
                  WRITER(XMLGET_NetworkAlarmServerConfig, AlarmServerConfig), 3),
        WRITE_ROW(MsgSetServerConfig, 420, ServerConfig, WRITER(XMLGET_ServerConfig, ServerConfig), 3),
        // The FTP request carries the four servers (2352 bytes) from the first.
        {"MsgSetFtpServerConfig", [](const void* p) { return MsgSetFtpServerConfig(static_cast<const FTPConfig*>(p)); },
         WRITER(XMLGET_FtpConfig, FTPConfig), 421, 3, SERVER_FTP_COUNT * sizeof(FTPConfig)},
        WRITE_ROW(MsgSetSmtpServerConfig, 422, SMTPList, WRITER(XMLGET_SmtpConfig, SMTPList), 3),
        WRITE_ROW(MsgSetMediaConfig, 520, MediaConfig, WRITER(XMLGET_MediaConfig, MediaConfig), 3),
        WRITE_ROW(MsgSetVideoConfig, 521, VideoConfig, WRITER(XMLGET_VideoConfig, VideoConfig), 3),
        WRITE_ROW(MsgSetAudioConfig, 522, AudioConfig, WRITER(XMLGET_AudioConfig, AudioConfig), 3),
        WRITE_ROW(MsgSetVideoEncodeConfig, 523, VideoEncode, WRITER(XMLGET_VideoEncodeConfig, VideoEncode), 3),
        WRITE_ROW(MsgSetVideoCaptureConfig, 524, VideoCapture, WRITER(XMLGET_VideoCaptureConfig, VideoCapture), 10),
        WRITE_ROW(MsgSetVideoOSDConfig, 525, VideoOverlay, WRITER(XMLGET_VideoOverlayConfig, VideoOverlay), 3),
        WRITE_ROW(MsgSetVideoJpegEncodeConfig, 526, VideoJpegConfig,
                  WRITER(XMLGET_VideoJpegEncodeConfig, VideoJpegConfig), 3),
        WRITE_ROW(MsgSetAudioCapture, 527, AudioCapture, WRITER(XMLGET_AudioCaptureConfig, AudioCapture), 3),
        WRITE_ROW(MsgSetAudioEncode, 528, AudioEncode, WRITER(XMLGET_AudioEncodeConfig, AudioEncode), 3),
        WRITE_ROW(MsgSetVideoMaskConfig, 529, VideoMask, WRITER(XMLGET_VideoMaskConfig, VideoMask), 3),
        WRITE_ROW(MsgSetVideoROIConfig, 530, VideoROI, WRITER(XMLGET_VideoROIConfig, VideoROI), 3),
        WRITE_ROW(MsgSetVideoUserOSDConfig, 531, VideoUserOverlay,
                  WRITER(XMLGET_VideoUserOverlayConfig, VideoUserOverlay), 3),
        WRITE_ROW(MsgSetVideoYuvConfig, 532, VideoYuv, WRITER(XMLGET_VideoYuvConfig, VideoYuv), 3),
        WRITE_ROW(MsgSetMediaStreamConfig, 620, MediaStreamConfig, WRITER(XMLGET_MediaStreamConfig, MediaStreamConfig), 3),
        WRITE_ROW(MsgSetRecordConfig, 720, RecordConfig, WRITER(XMLGET_RecordConfig, RecordConfig), 3),
        WRITE_ROW(MsgSetAlarmConfig, 820, AlarmConfig, WRITER(XMLGET_AlarmConfig, AlarmConfig), 3),
        WRITE_ROW(MsgSetInputAlarm, 821, InputAlarm, WRITER(XMLGET_InputAlarmConfig, InputAlarm), 3),
        WRITE_ROW(MsgSetMotionDetectAlarm, 822, MotionDetectAlarm, WRITER(XMLGET_MDAlarmConfig, MotionDetectAlarm), 3),
        WRITE_ROW(MsgSetVideoCoverAlarm, 823, VideoCoverAlarm, WRITER(XMLGET_VCAlarmConfig, VideoCoverAlarm), 3),
        WRITE_ROW(MsgSetVideoLostAlarm, 824, VideoLostAlarm, WRITER(XMLGET_VlAlarmConfig, VideoLostAlarm), 3),
        WRITE_ROW(MsgSetStorageFullAlarm, 825, StorageFullAlarm, WRITER(XMLGET_SFAlarmConfig, StorageFullAlarm), 3),
        WRITE_ROW(MsgSetAudioAlarm, 827, AudioAlarm, WRITER(XMLGET_AudioAlarmConfig, AudioAlarm), 3),
        WRITE_ROW(MsgSetVideoGateAlarm, 828, VideoGateAlarm, WRITER(XMLGET_VideoGateAlarmConfig, VideoGateAlarm), 3),
        WRITE_ROW(MsgSetPdAlarm, 829, PdAlarm, WRITER(XMLGET_PdAlarmConfig, PdAlarm), 3),
        WRITE_ROW(MsgSetOutputAlarm, 830, OutPutAlarm, WRITER(XMLGET_OutputAlarmConfig, OutPutAlarm), 3),
        WRITE_ROW(MsgSetFdAlarm, 832, FaceDetectAlarm, WRITER(XMLGET_FdAlarmConfig, FaceDetectAlarm), 3),
        WRITE_ROW(MsgSetTempHumidityAlarm, 833, TempHumidityAlarm, WRITER(XMLGET_temp_humidityAlarmConfig, TempHumidityAlarm), 3),
        WRITE_ROW(MsgSetLprAlarm, 835, LprAlarm, WRITER(XMLGET_LprAlarmConfig, LprAlarm), 3),
        WRITE_ROW(MsgSetRegionAiAlarm, 836, VideoRegionAiAlarm, WRITER(XMLGET_RegionAiAlarmConfig, VideoRegionAiAlarm), 3),
        WRITE_ROW(MsgSetSMSAlarm, 837, SMSAlarm, WRITER(XMLGET_SMSAlarmConfig, SMSAlarm), 3),
        WRITE_ROW(MsgSetFlameAndFlumesAlarm, 838, FlameAndFlumesAlarm, WRITER(XMLGET_FlameAndFlumesAlarmConfig, FlameAndFlumesAlarm), 3),
    };
    return rows;
}

// Binary writes: function, command, bytes.
struct BinaryRow {
    const char* name;
    std::function<int(const void*)> call;
    int cmd;
    size_t bytes;
};

// These commands put the record itself into the slot, so there is no writer to compare against.
// The sizes 288 and 436 are the same as for the matching reads, commands 650 and 680.
const std::vector<BinaryRow>& BinaryRows() {
    static const std::vector<BinaryRow> rows = {
        {"MsgSetPlatformConfig", [](const void* p) { return MsgSetPlatformConfig(static_cast<const PlatformConfig*>(p)); },
         670, 288},
        {"MsgSetGB28181Config", [](const void* p) { return MsgSetGB28181Config(static_cast<const GB28181Config*>(p)); },
         681, 436},
        {"MsgSetUserOsdToEncode", [](const void* p) { return MsgSetUserOsdToEncode(p); }, 533, 496},
    };
    return rows;
}

// Extra bytes added both to the stub's answer and to the caller's buffer, so that a copy running
// past the record changes a byte the test can see.
constexpr size_t kGuard = 64;

}  // namespace

class ConfigRequests : public OpenChannel {};

// Shows that the record, not the length of the answer, limits the copy. For MsgGetMaintainConfig
// the record is 12 bytes: the stub answers 76, the buffer starts as 76 bytes of 0x5a, and
// afterwards the first 12 must be the pattern and the other 64 still 0x5a.
TEST_F(ConfigRequests, EachReadAsksForItsRecordAndCopiesOnlyItsSize) {
    for (const ReadRow& row : ReadRows()) {
        SCOPED_TRACE(row.name);
        // A longer answer must not run past the record.
        RawStub stub(RawStub::kAnswer, 0, Pattern(row.bytes + kGuard, static_cast<unsigned>(row.cmd)));
        ASSERT_TRUE(stub.ok());
        std::string record(row.bytes + kGuard, '\x5a');
        EXPECT_EQ(row.call(&record[0]), 0);
        EXPECT_EQ(record.substr(0, row.bytes), Pattern(row.bytes + kGuard, static_cast<unsigned>(row.cmd)).substr(0, row.bytes));
        EXPECT_EQ(record.substr(row.bytes), std::string(kGuard, '\x5a'));
        auto taken = stub.Requests();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].type, 1);
        EXPECT_EQ(taken[0].src, kClient);
        EXPECT_EQ(taken[0].cmd, row.cmd);
        // A read is a bare request with flag 0 and length 0; its slot serves the answer alone.
        // Document writes carry flag 1.
        EXPECT_EQ(taken[0].flag, 0);
        EXPECT_EQ(taken[0].length, 0);
        EXPECT_EQ(taken[0].offset, g_our_offset);
    }
}

// A stub that gives no answer makes the call poll until it gives up. FakeTime counts the pauses,
// and 300 of them make up the three seconds, ten milliseconds each. The buffer starts as 0x5a, so
// zeros found afterwards were written by the call.
TEST_F(ConfigRequests, EachReadGivesUpAfterThreeSecondsWithTheRecordCleared) {
    for (const ReadRow& row : ReadRows()) {
        SCOPED_TRACE(row.name);
        RawStub stub(RawStub::kSilent);
        camtest::FakeTime clock;
        std::string record(row.bytes, '\x5a');
        EXPECT_EQ(row.call(&record[0]), -1);
        EXPECT_EQ(record, std::string(row.bytes, '\0'));
        EXPECT_EQ(clock.Pauses(), 300u);
        // With no answer to tie the call to the stub, the request may not be recorded yet when the
        // call returns, so the test waits for it instead of using Requests().
        auto taken = stub.WaitFor(1);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].cmd, row.cmd);
    }
}

// Looks at the slot after the call has returned. For the listed commands it must hold zeros over
// the full record. For the others the pattern must still be there, which also proves that Slot
// looks at the right place.
TEST_F(ConfigRequests, ReadsOfRecordsWithPasswordsLeaveNoCopyInTheSlot) {
    // Commands whose slot must be wiped. The list works in both directions: a listed read fails if
    // it stops wiping, and an unlisted one fails if it starts, until its number is added here.
    const int with_passwords[] = {200, 203, 300, 306, 310, 311, 316, 400, 401, 402};
    for (const ReadRow& row : ReadRows()) {
        SCOPED_TRACE(row.name);
        bool secret = std::find(std::begin(with_passwords), std::end(with_passwords), row.cmd) !=
                      std::end(with_passwords);
        RawStub stub(RawStub::kAnswer, 0, Pattern(row.bytes, 2));
        std::string record(row.bytes, '\0');
        ASSERT_EQ(row.call(&record[0]), 0);
        // The call has to copy the answer out before it wipes the slot; the other order would
        // leave zeros here.
        EXPECT_EQ(record, Pattern(row.bytes, 2));
        std::string slot = stub.Slot(g_our_offset, static_cast<int>(row.bytes));
        if (secret)
            EXPECT_EQ(slot, std::string(row.bytes, '\0'));
        else
            EXPECT_EQ(slot, Pattern(row.bytes, 2));
    }
}

// The server's -5 reaches the caller as -1, so the code itself is lost. The stub still supplies
// 120 bytes, a full TimeConfig, and none of them may end up in the record.
TEST_F(ConfigRequests, AServerErrorFailsTheReadWithTheRecordCleared) {
    RawStub stub(RawStub::kAnswer, -5, Pattern(120));
    TimeConfig t;
    memset(&t, 0x5a, sizeof t);
    EXPECT_EQ(MsgGetTimeConfig(&t), -1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&t), sizeof t), std::string(sizeof t, '\0'));
}

// Runs three exchanges for a row: an answer of 0, a server error, and silence. The braces end one
// stub before the next starts. The expected text comes from a separate writer call, so the writer
// must give the same text twice for the same record.
TEST_F(ConfigRequests, EachWriteSendsItsSectionDocumentWithItsTimeOut) {
    for (const WriteRow& row : WriteRows()) {
        SCOPED_TRACE(row.name);
        std::string record(row.bytes, '\0');
        if (!row.writer) {
            // No writer yet: nothing may reach the server.
            RawStub stub(RawStub::kAnswer, 0);
            EXPECT_EQ(row.call(record.data()), -1);
            EXPECT_TRUE(stub.Requests().empty());
            continue;
        }
        char* text = row.writer(record.data());
        ASSERT_NE(text, nullptr);
        // Copying from a char* stops at the NUL, so the expected length leaves out the terminator
        // and the request must do so too. The copy also lets the text be freed before a later
        // assertion can leave the test.
        std::string expected = text;
        free(text);
        {
            RawStub stub(RawStub::kAnswer, 0);
            EXPECT_EQ(row.call(record.data()), 0);
            auto taken = stub.Requests();
            ASSERT_EQ(taken.size(), 1u);
            EXPECT_EQ(taken[0].cmd, row.cmd);
            EXPECT_EQ(taken[0].src, kClient);
            EXPECT_EQ(taken[0].flag, 1);
            EXPECT_EQ(taken[0].length, static_cast<int>(expected.size()));
            EXPECT_EQ(taken[0].data, expected);
        }
        {
            // The server's -3 is turned into -1 here, unlike a binary write, which returns the
            // answer as it is.
            RawStub stub(RawStub::kAnswer, -3);
            EXPECT_EQ(row.call(record.data()), -1);
        }
        {
            RawStub stub(RawStub::kSilent);
            camtest::FakeTime clock;
            EXPECT_EQ(row.call(record.data()), -1);
            // The row's own time-out at 100 polls a second: 300 pauses for a time-out of 3, 1000
            // for the 10 of command 524.
            EXPECT_EQ(clock.Pauses(), 100u * row.timeout);
            EXPECT_EQ(stub.WaitFor(1).size(), 1u);
        }
    }
}

// Checks two places where the password could show in plain form: the document that reaches the
// stub, and whatever the call prints while it runs. The test looks for the plain text alone and
// does not say what replaces it.
TEST_F(ConfigRequests, UserAccountsTravelWithEncipheredPasswords) {
    UserConfig u;
    memset(&u, 0, sizeof u);
    u.count = 1;
    strcpy(u.account[0].Username, "admin");
    strcpy(u.account[0].Password, "s3cret-pass");
    strcpy(u.account[0].Group, "Administrators");
    RawStub stub(RawStub::kAnswer, 0);
    int r = 0;
    std::string out = Captured([&] { r = MsgSetUserConfig(&u); });
    ASSERT_EQ(stub.Requests().size(), 1u);
    if (r == 0) {
        EXPECT_EQ(stub.Requests()[0].data.find("s3cret-pass"), std::string::npos);
    } else {
        // Without a cipher key the document cannot be made: nothing sent.
        EXPECT_TRUE(false) << "user document not sent";
    }
    EXPECT_EQ(out.find("s3cret-pass"), std::string::npos);
}

// The answer 9 must come back unchanged, so the caller sees the server's own value. The record is
// a pattern seeded with the command number, and it must reach the slot byte for byte, with no
// conversion to text.
TEST_F(ConfigRequests, EachBinaryWriteSendsItsRecordAndWaitsForTheAnswer) {
    for (const BinaryRow& row : BinaryRows()) {
        SCOPED_TRACE(row.name);
        std::string record = Pattern(row.bytes, static_cast<unsigned>(row.cmd));
        RawStub stub(RawStub::kAnswer, 9);
        camtest::FakeTime clock;
        EXPECT_EQ(row.call(record.data()), 9);
        EXPECT_EQ(clock.Pauses(), 0u);  // blocking: no polls
        auto taken = stub.Requests();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].cmd, row.cmd);
        EXPECT_EQ(taken[0].flag, 0);
        EXPECT_EQ(taken[0].length, static_cast<int>(row.bytes));
        EXPECT_EQ(taken[0].data, record);
    }
}

// TEST instead of TEST_F means that no OpenChannel is set up. GoogleTest does not allow both forms
// in one suite, hence the separate suite name. A read must still clear its record when it fails
// this early.
TEST(ConfigRequestsClosed, ReadsFailWithTheRecordClearedAndWritesSendNothing) {
    DZoomConfig z;
    // Makes both fields non-zero beforehand, so the zeros expected below must come from the failed
    // read.
    memset(&z, 0x11, sizeof z);
    EXPECT_EQ(MsgGetPtzDzoomConfig(&z), -1);
    EXPECT_EQ(z.multiple_max, 0);
    EXPECT_EQ(z.multiple_set, 0);
    EXPECT_EQ(MsgSetPtzDZoomConfig(&z), -1);
    EXPECT_EQ(MsgSetPlatformConfig(nullptr), -1);
}
