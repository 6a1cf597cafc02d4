// Device commands against a raw stub: one row per command with its number,
// source, flag word, slot record and exchange.
#include <gtest/gtest.h>

#include <sys/msg.h>

#include <functional>
#include <string>
#include <vector>

#include "camcore/sysreq_requests.h"
#include "raw_stub.h"
#include "support/fake_time.h"
#include "sysreq_support.h"

using namespace sysreqtest;

namespace {

// A kBlocking call waits for the server's result; a kOneWay call returns 0 once the request is
// queued, whatever the answer would be.
enum Exchange { kBlocking, kOneWay };

// Landing place for the reads in Rows(), sized for the largest of them, the 10804 bytes of
// MsgGetWifiApInfos. A bigger read added to the table needs a bigger buffer. The table test does
// not check the contents.
char g_buf[10804];
int g_int;

struct DeviceRow {
    const char* name;
    // The arguments are fixed inside the lambda, so the same row can run with an open channel and
    // with none.
    std::function<int()> call;
    int cmd;
    // True where the request must carry source 0 in place of kClient. The rows that set it are
    // one-way, but the reverse does not hold: 1083 and 1084 are one-way and still carry kClient.
    bool source0;
    // Some commands pass their argument in the flag word and leave the slot empty:
    // MsgConfigRestore(5) is flag 5 with length 0. Others use the slot: MsgSet4gNetworkOverlay(6)
    // is flag 0 with the word 6.
    int flag;
    // Exact slot bytes, and their number is checked too. The bare path for MsgConfigBackup is 15
    // bytes with no terminator, while MsgConfigUpdate sends its path in a fixed field of 256.
    std::string slot;
    Exchange exchange;
};

// Builds the record that MsgSetAuxData takes by value. Its row expects Pattern(512, 3), so size
// and seed here must agree with it.
SysAuxData Aux() {
    SysAuxData a;
    std::string p = Pattern(sizeof a.bytes, 3);
    memcpy(a.bytes, p.data(), sizeof a.bytes);
    return a;
}
// Overwrites the whole struct with a pattern, whatever its fields mean, because the row compares
// raw bytes with Pattern(204, 5).
SMSAlarm Sms() {
    SMSAlarm s;
    std::string p = Pattern(sizeof s, 5);
    memcpy(&s, p.data(), sizeof s);
    return s;
}
// Sets byte 4 to a non-zero character whatever the pattern puts there. A request of 500 zero bytes
// is refused unsent, as TextsThatAreNotAddressesOrDoNotFitAreRefusedUnsent shows, so this one
// needs content to get through.
std::string PingRequest() {
    std::string p = Pattern(500, 9);
    p[4] = 'x';
    return p;
}
// Lays out the record that both snapshot functions send under command 1043: stream and quality,
// two 64-byte text fields, then the crop words. The plain snapshot sends four zeros for the crop.
std::string Snap(int stream, int quality, const char* dir, const char* file, std::initializer_list<int32_t> crop) {
    return Words({stream, quality}) + Field(dir, 64) + Field(file, 64) + Words(crop);
}

const std::vector<DeviceRow>& Rows() {
    // Must be static and come before rows: the lambda uses it without a capture whenever the row
    // runs, and the expected slot is copied from it while rows is being built.
    static const std::string ping = PingRequest();
    // Several rows pin how arguments change on their way to the slot. MsgStartDoubleFlickerIO(1,
    // 2, 3, 4) sends 1, 3, 2, 4; MsgPtzSpeedCtrl swaps the same two and adds four zeros;
    // MsgSendTransData cuts 300 bytes to 128 and sends that count; MsgShowOsd sends 0 for 99. The
    // last time argument goes out as 1 for 13 in command 1005 and as 0 for -4 in 1078. A null text
    // in MsgRegisterDdns becomes an empty field.
    static const std::vector<DeviceRow> rows = {
        {"MsgConfigUpdate", [] { return MsgConfigUpdate("/tmp/new.xml"); }, 1001, false, 0, Field("/tmp/new.xml", 256),
         kBlocking},
        {"MsgConfigRestore", [] { return MsgConfigRestore(5); }, 1002, false, 5, "", kBlocking},
        {"MsgConfigBackup", [] { return MsgConfigBackup("/tmp/backup.xml"); }, 1003, false, 0, "/tmp/backup.xml",
         kBlocking},
        {"MsgSetSystemTimeAndZone", [] { return MsgSetSystemTimeAndZone(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13); },
         1005, false, 0, Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}), kBlocking},
        {"MsgSystemReboot", [] { return MsgSystemReboot(); }, 1007, true, 0, "", kOneWay},
        {"MsgAppBinLocalUpdate", [] { return MsgAppBinLocalUpdate("/tmp/fw.bin", 2, 3); }, 1009, false, 0,
         Field("/tmp/fw.bin", 256) + Words({2, 3}), kBlocking},
        {"MsgAppBinFtpUpdate", [] { return MsgAppBinFtpUpdate(); }, 1010, false, 0, "", kBlocking},
        {"MsgGetSystemVersionInfo", [] { return MsgGetSystemVersionInfo(g_buf); }, 1012, false, 0, "", kBlocking},
        {"MsgGetStorageInfo", [] { return MsgGetStorageInfo(g_buf); }, 1014, false, 0, "", kBlocking},
        {"MsgRecordStart", [] { return MsgRecordStart(); }, 1015, false, 0, "", kBlocking},
        {"MsgRecordStop", [] { return MsgRecordStop(); }, 1016, false, 0, "", kBlocking},
        {"MsgStorageDevFormat", [] { return MsgStorageDevFormat("/dev/mmcblk0p1"); }, 1017, false, 0,
         "/dev/mmcblk0p1", kBlocking},
        {"MsgStorageDevUnmount", [] { return MsgStorageDevUnmount("/dev/sda1"); }, 1018, false, 0, "/dev/sda1",
         kBlocking},
        {"MsgGetDeviceSerialNumber", [] { return MsgGetDeviceSerialNumber(g_buf); }, 1019, false, 0, "", kBlocking},
        {"MsgGetNetworkStatus", [] { return MsgGetNetworkStatus(g_buf); }, 1026, false, 0, "", kBlocking},
        {"MsgConfigNetwork", [] { return MsgConfigNetwork(); }, 1027, true, 0, "", kOneWay},
        {"MsgSetReplayFilename", [] { return MsgSetReplayFilename("rec/a.mp4"); }, 1028, false, 0, "rec/a.mp4",
         kBlocking},
        {"MsgGetReplayFilename", [] { return MsgGetReplayFilename(g_buf); }, 1029, false, 0, "", kBlocking},
        {"MsgGet4gNetworkStatus", [] { return MsgGet4gNetworkStatus(g_buf); }, 1037, false, 0, "", kBlocking},
        {"MsgSet4gNetworkOverlay", [] { return MsgSet4gNetworkOverlay(6); }, 1038, false, 0, Words({6}), kBlocking},
        {"MsgSetSnapJpegFile", [] { return MsgSetSnapJpegFile(1, 80, "/tmp/snap", "a.jpg"); }, 1043, false, 0,
         Snap(1, 80, "/tmp/snap", "a.jpg", {0, 0, 0, 0}), kBlocking},
        {"MsgSetSnapCropJpegFile",
         [] { return MsgSetSnapCropJpegFile(0, 70, "/tmp/snap", "b.jpg", 10, 20, 30, 40); }, 1043, false, 0,
         Snap(0, 70, "/tmp/snap", "b.jpg", {10, 20, 30, 40}), kBlocking},
        {"MsgNetworkDial", [] { return MsgNetworkDial(); }, 1045, false, 0, "", kBlocking},
        {"MsgSetIRCUTControl", [] { return MsgSetIRCUTControl(2); }, 1046, false, 2, "", kBlocking},
        {"MsgSetAuxData", [] { return MsgSetAuxData(Aux()); }, 1047, false, 0, Pattern(512, 3), kBlocking},
        {"MsgGetWifiApInfos", [] { return MsgGetWifiApInfos(g_buf); }, 1050, false, 0, "", kBlocking},
        {"MsgRegisterDdns", [] { return MsgRegisterDdns("a", "b", nullptr, "d", g_buf, &g_int); }, 1051, false, 0,
         Field("a", 32) + Field("b", 128) + Field("", 64) + Field("d", 64), kBlocking},
        {"MsgSetGateWay", [] { return MsgSetGateWay("192.168.1.1"); }, 1053, false, 0, "192.168.1.1", kBlocking},
        {"MsgSetIp", [] { return MsgSetIp("192.168.1.20", "255.255.255.0", "192.168.1.1"); }, 1054, false, 0,
         "192.168.1.20;255.255.255.0;192.168.1.1", kBlocking},
        {"MsgSetDns", [] { return MsgSetDns("8.8.8.8"); }, 1055, false, 0, "8.8.8.8", kBlocking},
        {"MsgEnableDhcp", [] { return MsgEnableDhcp(); }, 1056, false, 0, "", kBlocking},
        {"MsgSetStitchMode", [] { return MsgSetStitchMode(1, 2); }, 1057, false, 0, Words({1, 2}), kBlocking},
        {"MsgCustomBombCtrl", [] { return MsgCustomBombCtrl(); }, 1077, false, 0, "", kBlocking},
        {"MsgSetSystemTime", [] { return MsgSetSystemTime(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -4); }, 1078, false,
         0, Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}), kBlocking},
        {"MsgStopConfigWireless", [] { return MsgStopConfigWireless(); }, 1079, true, 0, "", kOneWay},
        {"MsgConfigNetworkAlways", [] { return MsgConfigNetworkAlways(); }, 1080, true, 0, "", kOneWay},
        {"MsgPlayAudioFileStart", [] { return MsgPlayAudioFileStart("/opt/ch/a.wav", 3, 4, 5); }, 1083, false, 0,
         Words({3, 4}) + Field("/opt/ch/a.wav", 128) + Words({5}), kOneWay},
        {"MsgPlayAudioFileStop", [] { return MsgPlayAudioFileStop(); }, 1084, false, 0, "", kOneWay},
        {"MsgGetIOInputStatus", [] { return MsgGetIOInputStatus(2, &g_int); }, 1085, false, 0, Words({2}),
         kBlocking},
        {"MsgGetIOOutputStatus", [] { return MsgGetIOOutputStatus(3, &g_int); }, 1086, false, 0, Words({3}),
         kBlocking},
        {"MsgStartFlickerIO", [] { return MsgStartFlickerIO(1, 2, 3, 4); }, 1088, false, 0, Words({1, 2, 3, 4}),
         kBlocking},
        {"MsgStopFlickerIO", [] { return MsgStopFlickerIO(1, 2, 3); }, 1089, false, 0, Words({1, 2, 3, 0}),
         kBlocking},
        {"MsgModeFactory", [] { return MsgModeFactory(1); }, 1094, false, 1, "", kBlocking},
        {"MsgGetRealyVersionInfo", [] { return MsgGetRealyVersionInfo(g_buf); }, 1095, false, 0, "", kBlocking},
        {"MsgSendTransData", [] { return MsgSendTransData(Pattern(300, 2).data(), 300); }, 1096, false, 0,
         Pattern(128, 2) + Words({128}), kBlocking},
        {"MsgStartDoubleFlickerIO", [] { return MsgStartDoubleFlickerIO(1, 2, 3, 4); }, 1097, false, 0,
         Words({1, 3, 2, 4}), kBlocking},
        {"MsgLightCtrl", [] { return MsgLightCtrl(1, 2, 3); }, 1101, false, 0, Words({1, 2, 3}), kBlocking},
        {"MsgTestMicAndSpeaker", [] { return MsgTestMicAndSpeaker(); }, 1102, false, 0, "", kBlocking},
        {"MsgPtzDirectionCtrl", [] { return MsgPtzDirectionCtrl(1, 2); }, 1103, false, 0, Words({1, 2}), kBlocking},
        {"MsgPtzSpeedCtrl", [] { return MsgPtzSpeedCtrl(1, 2, 3, 4); }, 1104, false, 0,
         Words({1, 3, 2, 4, 0, 0, 0, 0}), kBlocking},
        {"MsgPtzSpeedCtrlEX", [] { return MsgPtzSpeedCtrlEX(SysPtzSpeed{{1, 2, 3, 4, 5, 6, 7, 8}}); }, 1104, false, 0,
         Words({1, 2, 3, 4, 5, 6, 7, 8}), kBlocking},
        {"MsgSetImageFlip", [] { return MsgSetImageFlip(3); }, 1107, false, 0, Words({3}), kBlocking},
        {"MsgEraseallMP3", [] { return MsgEraseallMP3(); }, 1109, true, 0, "", kOneWay},
        {"MsgScareOff", [] { return MsgScareOff(1, 2, 3); }, 1112, false, 0, Words({1, 2, 3}), kBlocking},
        {"MsgManualTriggerIoInputAlarm", [] { return MsgManualTriggerIoInputAlarm(4); }, 1115, false, 4, "",
         kBlocking},
        {"MsgGetRelayStatus", [] { return MsgGetRelayStatus(); }, 1116, false, 0, "", kBlocking},
        {"MsgSetRelayStatus", [] { return MsgSetRelayStatus(1); }, 1117, false, 1, "", kBlocking},
        {"MsgSetSensor", [] { return MsgSetSensor(7); }, 1127, false, 0, Words({7}), kBlocking},
        {"MsgReinitConfig", [] { return MsgReinitConfig(8); }, 1129, false, 0, Words({8}), kBlocking},
        {"MsgNotifyMediaPtzTurn", [] { return MsgNotifyMediaPtzTurn(9); }, 1132, false, 0, Words({9}), kBlocking},
        {"MsgSetSendAlarmToLoopBack", [] { return MsgSetSendAlarmToLoopBack(1); }, 1133, false, 1, "", kBlocking},
        {"MsgTestSMS", [] { return MsgTestSMS(Sms()); }, 1134, false, 0, Pattern(204, 5), kBlocking},
        {"MsgPingDomains", [] { return MsgPingDomains(ping.data()); }, 1135, false, 0, ping, kBlocking},
        {"MsgSetTencentDevStatus", [] { return MsgSetTencentDevStatus(2); }, 1137, false, 2, "", kBlocking},
        {"MsgAdvancePtzState", [] { return MsgAdvancePtzState(5); }, 1138, false, 0, Words({5}), kBlocking},
        {"MsgNotifyAfFirmwareUpgradeStatus", [] { return MsgNotifyAfFirmwareUpgradeStatus(6); }, 1140, false, 0,
         Words({6}), kBlocking},
        {"MsgEnableAudioAlarm", [] { return MsgEnableAudioAlarm(1); }, 1142, true, 0, Words({1}), kOneWay},
        {"MsgAudioAlarmSwitch", [] { return MsgAudioAlarmSwitch(); }, 1143, true, 0, Words({0}), kOneWay},
        {"MsgShowOsd", [] { return MsgShowOsd(99, 2, 3, 4, "hello"); }, 1144, false, 0,
         Words({0, 2, 3, 4}) + Field("hello", 256), kBlocking},
        {"MsgPtzCalibrationStart", [] { return MsgPtzCalibrationStart(); }, 1147, true, 0, Words({0}), kOneWay},
        {"MsgPtzCalibrationStop", [] { return MsgPtzCalibrationStop(); }, 1148, true, 0, Words({0}), kOneWay},
        {"MsgPtzCalibrationRestore", [] { return MsgPtzCalibrationRestore(); }, 1149, true, 0, Words({0}), kOneWay},
        {"MsgNotifyPtzOperationStatus", [] { return MsgNotifyPtzOperationStatus(3); }, 1150, false, 0, Words({3}),
         kBlocking},
        {"MsgNotifyPtzGuardStatus", [] { return MsgNotifyPtzGuardStatus(4); }, 1151, false, 0, Words({4}),
         kBlocking},
    };
    return rows;
}

}  // namespace

class DeviceRequests : public OpenChannel {};

// The stub answers 6 so that the two kinds of exchange can be told apart by the return value: a
// blocking call must hand back the 6, a one-way call must return 0 without it. The request is then
// compared field by field with the row.
TEST_F(DeviceRequests, EachCommandCarriesItsNumberSourceFlagAndRecord) {
    for (const DeviceRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        RawStub stub(RawStub::kAnswer, 6);
        camtest::FakeTime clock;
        int r = row.call();
        // A one-way call can return before the stub has taken the request, so the test waits for
        // it to arrive.
        auto taken = stub.WaitFor(1);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].type, 1);
        EXPECT_EQ(taken[0].cmd, row.cmd);
        EXPECT_EQ(taken[0].src, row.source0 ? 0 : kClient);
        EXPECT_EQ(taken[0].flag, row.flag);
        EXPECT_EQ(taken[0].result, 0);
        EXPECT_EQ(taken[0].offset, g_our_offset);
        EXPECT_EQ(taken[0].length, static_cast<int>(row.slot.size()));
        EXPECT_EQ(taken[0].data, row.slot);
        // No command of this family polls: blocking ones wait for the
        // answer, one-way ones for nothing.
        EXPECT_EQ(clock.Pauses(), 0u);
        if (row.exchange == kOneWay)
            EXPECT_EQ(r, 0);
        else if (row.cmd == 1133)
            EXPECT_EQ(r, 0);  // loop-back switch: 0 whatever the answer
        else
            EXPECT_EQ(r, 6);
    }
}

// Runs the same table without the OpenChannel fixture, so there is no channel to send on. One-way
// commands and the loop-back switch, which return 0 on an open channel, must report -1 here like
// the rest.
TEST(DeviceRequestsClosed, EveryCommandFailsAtOnce) {
    for (const DeviceRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), -1);
    }
}

struct ReadRow {
    const char* name;
    std::function<int(void*)> call;
    size_t bytes;
};

// Two exchanges for a read. First the answer is 32 bytes too long: MsgGetStorageInfo is sent 124
// bytes, must copy 92 and leave the 32 guard bytes at 0x5a. Then an answer of -1 must leave the
// buffer zeroed, except for the serial number.
TEST_F(DeviceRequests, ReadsClearTheirBufferAndCopyNoMoreThanItsSize) {
    const ReadRow rows[] = {
        {"MsgGetSystemVersionInfo", [](void* p) { return MsgGetSystemVersionInfo(p); }, 512},
        {"MsgGetStorageInfo", [](void* p) { return MsgGetStorageInfo(p); }, 92},
        {"MsgGetNetworkStatus", [](void* p) { return MsgGetNetworkStatus(p); }, 4520},
        {"MsgGet4gNetworkStatus", [](void* p) { return MsgGet4gNetworkStatus(p); }, 784},
        {"MsgGetWifiApInfos", [](void* p) { return MsgGetWifiApInfos(p); }, 10804},
        {"MsgGetRealyVersionInfo", [](void* p) { return MsgGetRealyVersionInfo(p); }, 512},
        {"MsgGetDeviceSerialNumber", [](void* p) { return MsgGetDeviceSerialNumber(static_cast<char*>(p)); },
         SYSREQ_SERIAL_MAX},
    };
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.name);
        {
            RawStub stub(RawStub::kAnswer, 0, Pattern(row.bytes + 32, 4));
            std::string buf(row.bytes + 32, '\x5a');
            EXPECT_EQ(row.call(&buf[0]), 0);
            EXPECT_EQ(buf.substr(0, row.bytes), Pattern(row.bytes, 4));
            EXPECT_EQ(buf.substr(row.bytes), std::string(32, '\x5a'));
        }
        {
            // The serial number row is recognised below by its size alone. Another row of
            // SYSREQ_SERIAL_MAX bytes would wrongly be expected to keep its old contents.
            RawStub stub(RawStub::kAnswer, -1, Pattern(row.bytes, 4));
            std::string buf(row.bytes, '\x5a');
            EXPECT_EQ(row.call(&buf[0]), -1);
            // The serial number buffer is not cleared.
            EXPECT_EQ(buf, std::string(row.bytes, row.bytes == SYSREQ_SERIAL_MAX ? '\x5a' : '\0'));
        }
    }
}

// The answer is 300 characters with no NUL, and the buffer is filled with 'x' and has 8 spare
// bytes. A length of SYSREQ_REPLAY_NAME_MAX - 1 shows that the NUL sits in the last allowed byte,
// and the 'x' right after it shows that the call stopped there.
TEST_F(DeviceRequests, ReplayNameGetsItsNulAndStaysInsideItsBuffer) {
    RawStub stub(RawStub::kAnswer, 0, std::string(300, 'n'));
    char buf[SYSREQ_REPLAY_NAME_MAX + 8];
    memset(buf, 'x', sizeof buf);
    // Must end the test on failure: a buffer left unfilled has no NUL, and strlen would run off
    // its end.
    ASSERT_EQ(MsgGetReplayFilename(buf), 0);
    EXPECT_EQ(strlen(buf), static_cast<size_t>(SYSREQ_REPLAY_NAME_MAX - 1));
    EXPECT_EQ(buf[SYSREQ_REPLAY_NAME_MAX], 'x');
}

TEST_F(DeviceRequests, StatusAndRegistrationAnswersReachTheCaller) {
    {
        RawStub stub(RawStub::kAnswer, 0, Words({1}));
        int s = 9;
        EXPECT_EQ(MsgGetIOInputStatus(0, &s), 0);
        EXPECT_EQ(s, 1);
    }
    {
        // The answer has a layout of its own, unlike the request: 128 bytes of text, then one word
        // for the number.
        RawStub stub(RawStub::kAnswer, 0, Field("registered", 128) + Words({42}));
        char text[128];
        int number = 0;
        EXPECT_EQ(MsgRegisterDdns("a", "b", "c", "d", text, &number), 0);
        EXPECT_STREQ(text, "registered");
        EXPECT_EQ(number, 42);
    }
}

// One stub serves the whole list, so the single check at the end that it took no request covers
// all the refusals above it.
TEST_F(DeviceRequests, TextsThatAreNotAddressesOrDoNotFitAreRefusedUnsent) {
    RawStub stub(RawStub::kAnswer, 0);
    // The three addresses travel as one text joined with ';', so an address that contains one
    // would change the number of parts.
    EXPECT_EQ(MsgSetIp("192.168.1.2;reboot", "255.255.255.0", "192.168.1.1"), -1);
    EXPECT_EQ(MsgSetIp("192.168.1.2", "255.255.255.0", "gw"), -1);
    EXPECT_EQ(MsgSetGateWay("1.2.3.4 ; x"), -1);
    EXPECT_EQ(MsgSetDns("name.example"), -1);
    // A name of SYSREQ_REPLAY_NAME_MAX characters leaves no room for its NUL in a buffer of that
    // size. The 256-character texts below have the same problem in their 256-byte fields.
    EXPECT_EQ(MsgSetReplayFilename(std::string(SYSREQ_REPLAY_NAME_MAX, 'r').c_str()), -1);
    EXPECT_EQ(MsgConfigUpdate(std::string(256, 'u').c_str()), -1);
    EXPECT_EQ(MsgShowOsd(0, 1, 2, 3, std::string(256, 't').c_str()), -1);
    std::string ping(500, '\0');
    EXPECT_EQ(MsgPingDomains(ping.data()), -1);
    EXPECT_EQ(MsgPingDomains(nullptr), -1);
    EXPECT_TRUE(stub.Requests().empty());
}

// The client still holds the id of a queue that the kernel has removed, so the failure has to come
// from the send itself. A one-way call waits for no answer, which leaves its return value as the
// place where the caller learns that nothing was queued.
TEST_F(DeviceRequests, AOneWayCommandThatCannotBeQueuedFails) {
    // A queue removed under the client: the send fails.
    ASSERT_EQ(msgctl(qid_, IPC_RMID, nullptr), 0);
    EXPECT_EQ(MsgSystemReboot(), -1);
    EXPECT_EQ(MsgPtzCalibrationStart(), -1);
}
