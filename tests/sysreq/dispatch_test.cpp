// The system server's answers to configuration reads: every command of the
// table with its dispatch function, handler, record range and document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "camcore/sysreq_requests.h"
#include "raw_stub.h"
#include "support/sandbox.h"
#include "sysreq_support.h"
#include "util/spawn.h"
#include "util/xml_doc.h"

using namespace sysreqtest;

namespace {

using Fn = int (*)(SystemMsgBuf*);

// A read is described by the bytes it must return: offset counts from the start of the whole
// GlobalConfig, not of the section, so Live() can add it to the configuration's base directly.
// Command 202 starts at 6796, where the 6796 bytes of 201 end, and 203 follows at 6796 + 120 =
// 6916.
struct Row {
    int cmd;
    Fn dispatch;
    Fn handler;
    unsigned offset;
    unsigned bytes;
    bool document;  // whether the document form is served
};

// From the command table of the configuration reads.
const std::vector<Row>& Rows() {
    // Ranges overlap on purpose: a section's first command covers the records of its parts.
    // Command 800 spans 23992 to 30640, and 815 is its tail, 30436 + 204 = 30640. A record that
    // changes size therefore moves the rows behind it and changes the whole-section row too.
    static const std::vector<Row> rows = {
        {200, ProcGetSystemConfig, SystemGetSystemConfig, 0, 8520, true},
        {201, ProcGetSystemConfig, SystemGetPTZConfig, 0, 6796, true},
        {202, ProcGetSystemConfig, SystemGetTimeConfig, 6796, 120, true},
        {203, ProcGetSystemConfig, SystemGetUserConfig, 6916, 1204, true},
        {204, ProcGetSystemConfig, SystemGetLogConfig, 8120, 304, true},
        {205, ProcGetSystemConfig, SystemGetMiscConfig, 8424, 32, true},
        {206, ProcGetSystemConfig, SystemGetMaintainConfig, 8456, 12, true},
        {207, ProcGetSystemConfig, SystemGetAlowIpConfig, 8468, 24, true},
        {208, ProcGetSystemConfig, SystemGetAlarmClockConfig, 8492, 28, true},
        {210, ProcGetSystemConfig, SystemGetPTZDzoomConfig, 6788, 8, true},
        {300, ProcGetNetworkConfig, NetworkGetNetworkConfig, 15788, 5360, true},
        {305, ProcGetNetworkConfig, NetworkGetLANConfig, 15788, 412, true},
        {306, ProcGetNetworkConfig, NetworkGetWIFIConfig, 16200, 1068, true},
        {310, ProcGetNetworkConfig, NetworkGetADSLConfig, 17268, 68, true},
        {311, ProcGetNetworkConfig, NetworkGetDDNSConfig, 17336, 1032, true},
        {312, ProcGetNetworkConfig, NetworkGetUPNPConfig, 18368, 4, true},
        {313, ProcGetNetworkConfig, NetworkGetG3Config, 18372, 876, true},
        {314, ProcGetNetworkConfig, NetworkGetPPTPConfig, 19248, 776, true},
        {315, ProcGetNetworkConfig, NetworkGetP2PConfig, 20024, 24, true},
        {316, ProcGetNetworkConfig, NetworkGetWIFIApConfig, 20048, 888, true},
        {317, ProcGetNetworkConfig, NetworkGetAlarmServerConfig, 20936, 212, true},
        {400, ProcGetServerConfig, ServerGetServerConfig, 8520, 5252, true},
        {401, ProcGetServerConfig, ServerGetFTPConfig, 8520, 2352, true},
        {402, ProcGetServerConfig, ServerGetSMTPConfig, 10872, 2900, true},
        {500, ProcGetMediaConfig, MediaGetMediaConfig, 21648, 2344, true},
        {501, ProcGetMediaConfig, MediaGetVideoConfig, 21648, 2272, true},
        {502, ProcGetMediaConfig, MediaGetAudioConfig, 23920, 72, true},
        {503, ProcGetMediaConfig, MediaGetVideoEncode, 21808, 424, true},
        {504, ProcGetMediaConfig, MediaGetVideoCapture, 21648, 160, true},
        {505, ProcGetMediaConfig, MediaGetVideoOverlayConfig, 22240, 280, true},
        {506, ProcGetMediaConfig, MediaGetVideoJpegEncode, 22232, 8, true},
        {507, ProcGetMediaConfig, MediaGetAudioCapture, 23920, 28, true},
        {508, ProcGetMediaConfig, MediaGetAudioEncode, 23948, 44, true},
        {509, ProcGetMediaConfig, MediaGetVideoMaskConfig, 22520, 128, true},
        {510, ProcGetMediaConfig, MediaGetVideoROIConfig, 22648, 68, true},
        {511, ProcGetMediaConfig, MediaGetVideoUserOverlayConfig, 22716, 1160, true},
        {512, ProcGetMediaConfig, MediaGetVideoYuvConfig, 23876, 44, true},
        {600, ProcGetStreamConfig, StreamGetStreamConfig, 13772, 764, true},
        {650, ProcGetPlatformConfig, PlatformGetConfig, 14536, 288, true},
        {680, ProcGetGB28181Config, GB28181GetConfig, 21148, 436, true},
        {700, ProcGetRecordConfig, RecordGetRecordConfig, 14824, 964, true},
        {800, ProcGetAlarmConfig, AlarmGetAlarmConfig, 23992, 6648, true},
        {801, ProcGetAlarmConfig, AlarmGetInputConfig, 26512, 2116, true},
        {802, ProcGetAlarmConfig, AlarmGetMotionDetectConfig, 28628, 928, true},
        {803, ProcGetAlarmConfig, AlarmGetVideoCoverConfig, 29624, 248, true},
        {804, ProcGetAlarmConfig, AlarmGetVideoLostConfig, 29556, 68, true},
        {805, ProcGetAlarmConfig, AlarmGetSFConfig, 29872, 44, true},
        {806, ProcGetAlarmConfig, AlarmGetAudioConfig, 26496, 16, true},
        {807, ProcGetAlarmConfig, AlarmGetVideoGate, 24484, 500, true},
        {808, ProcGetAlarmConfig, AlarmGetPd, 23992, 492, true},
        {809, ProcGetAlarmConfig, AlarmGetOutputConfig, 29916, 420, true},
        {810, ProcGetAlarmConfig, AlarmGetFd, 25500, 268, true},
        {811, ProcGetAlarmConfig, AlarmGettemp_humidity, 30336, 100, true},
        {813, ProcGetAlarmConfig, AlarmGetLpr, 25768, 232, true},
        {814, ProcGetAlarmConfig, AlarmGetRegionAi, 24984, 516, true},
        {815, ProcGetAlarmConfig, AlarmGetSMS, 30436, 204, true},
        {816, ProcGetAlarmConfig, AlarmGetFlameAndFlumes, 26000, 496, true},
    };
    return rows;
}

// Builds a read as kClient would send it. The flag selects the form of the answer: 0 for the
// binary record, 1 for the document text.
SystemMsgBuf Request(int cmd, int flag) {
    SystemMsgBuf m = Record(1, kClient, cmd);
    m.flag = flag;
    // GetShmOffset counts in slots, while the message carries a byte offset, hence the shift.
    m.offset = GetShmOffset(kClient) << SHM_SLOT_SHIFT;
    return m;
}

// Copies the bytes as they stand at the moment of the call. The explicit length keeps NUL bytes
// inside the record; the caller must keep the range within GlobalConfig.
std::string Live(unsigned offset, unsigned bytes) {
    return std::string(reinterpret_cast<const char*>(GetShmConfig()) + offset, bytes);
}

}  // namespace

// The cases call the server's functions directly in the test process, with no server running. One
// SystemMsgBuf serves as request and reply: result and length come back in it, while the payload
// lands in the slot at its offset.
class Dispatch : public ::testing::Test {
protected:
    // The configuration is zeroed before it is marked ready, so a case does not depend on what an
    // earlier one left there. A failed ASSERT here keeps the case body from running on a null
    // configuration.
    void SetUp() override {
        ASSERT_GE(ShmInit(PROC_SYSTEM), 0);
        GlobalConfig* g = CreateShmConfig();
        ASSERT_NE(g, nullptr);
        memset(g, 0, sizeof *g);
        ASSERT_NE(SetShmConfigReady(), nullptr);
    }
    // Covers the whole configuration with bytes that step by 7: seed 3 gives 3, 10, 17 and so on.
    // The sequence repeats after 256 bytes, so a record taken from a wrong offset differs unless
    // the error is a multiple of 256.
    void Fill(unsigned seed) {
        std::string p = Pattern(sizeof(GlobalConfig), seed);
        memcpy(GetShmConfig(), p.data(), p.size());
    }
};

TEST_F(Dispatch, EachBinaryReadPutsTheLiveRecordIntoTheSlot) {
    Fill(3);
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.cmd);
        // The handler is called on its own as well, so a wrong answer can be traced either to it
        // or to the dispatch function's choice.
        for (Fn fn : {row.dispatch, row.handler}) {
            SystemMsgBuf m = Request(row.cmd, 0);
            // The slot is refilled before each call; otherwise the answer of the previous call
            // could pass for this one, and a write past the record would go unseen.
            ShmWrite(m.offset, std::string(SYSMSG_SLOT_BYTES, '\x77').data(), SYSMSG_SLOT_BYTES);
            ASSERT_EQ(fn(&m), 0);
            EXPECT_EQ(m.result, 0);
            EXPECT_EQ(m.length, static_cast<int>(row.bytes));
            // Live() is taken after the call because some reads refresh the live record first, as
            // 210 does from its flag file. The reply has to match the refreshed state, not the
            // pattern laid down by Fill.
            EXPECT_EQ(SlotText(m.offset, static_cast<int>(row.bytes)), Live(row.offset, row.bytes));
            // Nothing past the record.
            EXPECT_EQ(SlotText(m.offset + static_cast<int>(row.bytes), 16), std::string(16, '\x77'));
        }
    }
}

// The configuration stays zeroed here, so text fields are empty strings. The pattern of the binary
// case could leave a short field without a terminator.
TEST_F(Dispatch, EachDocumentReadAnswersItsWellFormedTextWithoutNul) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.cmd);
        SystemMsgBuf m = Request(row.cmd, 1);
        ShmWrite(m.offset, std::string(SYSMSG_SLOT_BYTES, '\x77').data(), SYSMSG_SLOT_BYTES);
        int r = row.dispatch(&m);
        if (!row.document) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(m.result, -1);
            EXPECT_EQ(m.length, 0);
            continue;
        }
        ASSERT_EQ(r, 0);
        ASSERT_GT(m.length, 0);
        // The length reported in the message is the only end mark the text has, so it is read by
        // count and not as a C string.
        std::string text = SlotText(m.offset, m.length);
        EXPECT_TRUE(camcore::xml::WellFormed(text.data(), text.size()));
        EXPECT_EQ(text.find('\0'), std::string::npos);
        // With a length of 100 the text is bytes 0 to 99, and byte 100 must still hold the fill. A
        // terminator written but not counted would show up here.
        EXPECT_EQ(SlotText(m.offset + m.length, 1), "\x77");
    }
}

// Numbers that a section function does not know must be turned down without touching the message.
// Command 200 is valid elsewhere but is given to the media function, which shows that each
// function tested here goes by its own commands.
TEST_F(Dispatch, CommandsWithoutAHandlerLeaveTheRecordAsReceived) {
    struct Unknown {
        int cmd;
        Fn dispatch;
        // Matched as a substring of the log output, spelling included: the alarm function prints
        // "undefined", the others listed print "undifined".
        const char* message;
    };
    const Unknown cases[] = {
        {209, ProcGetSystemConfig, "Got undifined msg, cmd=209"},
        {301, ProcGetNetworkConfig, "Got undifined msg, cmd=301"},
        {304, ProcGetNetworkConfig, "Got undifined msg, cmd=304"},
        {307, ProcGetNetworkConfig, "Got undifined msg, cmd=307"},
        {309, ProcGetNetworkConfig, "Got undifined msg, cmd=309"},
        {812, ProcGetAlarmConfig, "Got undefined msg, cmd=812"},
        {200, ProcGetMediaConfig, "Got undifined msg, cmd=200"},
        {601, ProcGetStreamConfig, "Got undifined msg, cmd=601"},
    };
    // The messages are looked for in the captured output, so the debug level has to let errors
    // through.
    debug_setlevel(DEBUG_LEVEL_ERROR);
    for (const Unknown& c : cases) {
        SCOPED_TRACE(c.cmd);
        SystemMsgBuf m = Request(c.cmd, 0);
        // Marks that differ from both an answer, which sets result to 0, and a refused reply,
        // which sets -1 and length 0. Either one would break the comparison with the copy.
        m.result = 12;
        m.length = 34;
        SystemMsgBuf before = m;
        int r = 0;
        std::string out = Captured([&] { r = c.dispatch(&m); });
        EXPECT_EQ(r, -1);
        EXPECT_EQ(memcmp(&m, &before, sizeof m), 0);
        EXPECT_NE(out.find(c.message), std::string::npos);
    }
}

// The file's "4:2" must arrive as two 32-bit words, 4 then 2, which fill the 8 bytes of the
// record.
TEST_F(Dispatch, DigitalZoomComesFromItsFlagFileAndIsResetWithoutIt) {
    camtest::WriteFile("/tmp/flag.dzoom.setting", "4:2");
    SystemMsgBuf m = Request(210, 0);
    ASSERT_EQ(ProcGetSystemConfig(&m), 0);
    EXPECT_EQ(SlotText(m.offset, 8), Words({4, 2}));
    camtest::RemoveFile("/tmp/flag.dzoom.setting");
    // The message is built afresh because the first call has already written its result and length
    // into it.
    m = Request(210, 0);
    ASSERT_EQ(ProcGetSystemConfig(&m), 0);
    EXPECT_EQ(SlotText(m.offset, 8), Words({1, 1}));
    // The reset has to reach the live configuration too, not just the reply.
    EXPECT_EQ(GetShmConfig()->system_config.ptz_config.dzoom_config.multiple_max, 1);
    EXPECT_EQ(GetShmConfig()->system_config.ptz_config.dzoom_config.multiple_set, 1);
}

// Command 337 answers with defaults, not with live data. The live address is set to something else
// first, so a copy of the live record would be noticed, and the last check shows that the read did
// not overwrite it.
TEST_F(Dispatch, TheDefaultLanRecordCarriesTheFactoryAddress) {
    strcpy(GetShmConfig()->network_config.lan_config.IPAddress, "10.1.2.3");
    SystemMsgBuf m = Request(337, 0);
    ASSERT_EQ(ProcGetNetworkConfig(&m), 0);
    LANConfig lan;
    ShmRead(m.offset, &lan, sizeof lan);
    EXPECT_STREQ(lan.IPAddress, "192.168.0.123");
    EXPECT_STREQ(GetShmConfig()->network_config.lan_config.IPAddress, "10.1.2.3");
}

// The offsets are one below the segment, one that is not the start of a slot, and one at the
// segment's end. Unlike an unknown command, this refusal is written into the message as result -1
// and length 0.
TEST_F(Dispatch, AReplyOutsideAWholeSlotIsRefused) {
    for (int offset : {-32768, 100, static_cast<int>(ShmCurrentSize())}) {
        SCOPED_TRACE(offset);
        SystemMsgBuf m = Request(202, 0);
        m.offset = offset;
        EXPECT_EQ(ProcGetSystemConfig(&m), -1);
        EXPECT_EQ(m.result, -1);
        EXPECT_EQ(m.length, 0);
    }
}

// SysReqDispatch gets only the message, so the command number alone must lead to the right
// section. The reply length serves as the sign of the record: 202 must give 120 bytes.
TEST_F(Dispatch, AnyReadIsRoutedToItsSection) {
    for (const Row& row : Rows()) {
        SystemMsgBuf m = Request(row.cmd, 0);
        EXPECT_EQ(SysReqDispatch(&m), 0) << row.cmd;
        EXPECT_EQ(m.length, static_cast<int>(row.bytes)) << row.cmd;
    }
    // 209 lies among the system commands but has no handler, so the failure must come back through
    // the outer dispatch as well.
    SystemMsgBuf m = Request(209, 0);
    EXPECT_EQ(SysReqDispatch(&m), -1);
}

namespace {

// Runs one command and tells whether SpawnWait returned 0. The argument array needs its closing
// null pointer; the collected output is dropped.
bool Sh(std::initializer_list<const char*> args) {
    std::vector<const char*> av(args);
    av.push_back(nullptr);
    std::string out;
    return camcore::SpawnWait(av[0], av.data(), &out, nullptr) == 0;
}

}  // namespace

// eth0 is one end of a veth pair in the case's own network namespace.
TEST_F(Dispatch, TheWiredReadTakesTheInterfaceAddressesAndItsHardwareAddress) {
    ASSERT_TRUE(Sh({"ip", "link", "add", "eth0", "type", "veth", "peer", "name", "eth0peer"}));
    ASSERT_TRUE(Sh({"ip", "link", "set", "eth0", "address", "02:11:22:33:44:55"}));
    // The prefix length is the source of the netmask expected at the end: 24 one bits give
    // 255.255.255.0.
    ASSERT_TRUE(Sh({"ip", "addr", "add", "10.9.8.7/24", "dev", "eth0"}));
    ASSERT_TRUE(Sh({"ip", "link", "set", "eth0", "up"}));
    // A reference into the shared configuration, so the later checks on it see what the handler
    // wrote back.
    LANConfig& live = GetShmConfig()->network_config.lan_config;
    // Both values differ from those of the interface, so a kept field and a refreshed one can be
    // told apart.
    strcpy(live.IPAddress, "1.1.1.1");
    strcpy(live.MacAddress, "00:00:00:00:00:00");

    // DHCP off: the address stays, the hardware address is refreshed.
    live.DHCP = 0;
    SystemMsgBuf m = Request(305, 0);
    ASSERT_EQ(ProcGetNetworkConfig(&m), 0);
    LANConfig lan;
    ShmRead(m.offset, &lan, sizeof lan);
    EXPECT_STREQ(lan.IPAddress, "1.1.1.1");
    EXPECT_STREQ(lan.MacAddress, "02:11:22:33:44:55");
    EXPECT_STREQ(live.MacAddress, "02:11:22:33:44:55");

    // With DHCP on, the interface's address and mask replace the configured ones, and the address
    // is stored in the live record as well as returned.
    live.DHCP = 1;
    m = Request(305, 0);
    ASSERT_EQ(ProcGetNetworkConfig(&m), 0);
    ShmRead(m.offset, &lan, sizeof lan);
    EXPECT_STREQ(lan.IPAddress, "10.9.8.7");
    EXPECT_STREQ(lan.Netmask, "255.255.255.0");
    EXPECT_STREQ(live.IPAddress, "10.9.8.7");
}
