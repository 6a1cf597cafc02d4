// The system section: exact element texts, the reading rules of each
// element, the section through the configuration file, and the helpers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <ixml.h>

#include "camcore/config.h"
#include "camcore/util.h"
#include "config/document_support.h"

namespace {

using doctest::Take;

// Builds the record that the writer, round-trip and file tests compare against. The memset matters
// as much as the values: whole records are compared with memcmp, so unused accounts, the bytes
// after each string's terminator and padding have to be zero, as they are in a record that was
// read back.
SystemConfig Populated() {
    SystemConfig s;
    memset(&s, 0, sizeof s);
    PTZConfig& p = s.ptz_config;
    strcpy(p.Protocol, "PELCO-D");
    p.ComPort = 1;
    p.BaudRate = 9600;
    p.DataBits = 8;
    p.StopBits = 1;
    strcpy(p.Verify, "none");
    // The angle brackets here and the quote in the account password make the expected texts match
    // only if the writers escape attribute values.
    strcpy(p.FlowControl, "<none>");
    p.BootAction = 2;
    p.af_config = {1, 0, 1};
    p.dzoom_config = {16, 4};
    p.advance_config.count = 2;
    PTZFunctionConfig& scan = p.advance_config.function_config[0];
    strcpy(scan.FunctionName, "ScanOn");
    scan.PresetNumber = 3;
    strcpy(scan.Function, "scan");
    scan.ReserveValue = 70;
    scan.PresetNumber2 = 4;
    strcpy(scan.Function2, "f2");
    scan.interval_sec = 30;
    PTZFunctionConfig& preset = p.advance_config.function_config[1];
    strcpy(preset.FunctionName, "Preset");
    // Has to be -1 for the round trip: the writer prints no ReserveValue for a Preset, and the
    // reader starts each entry at -1, so another number would be lost.
    preset.ReserveValue = -1;
    TimeConfig& t = s.time_config;
    strcpy(t.TimeMode, "NTP");
    t.TimeZone = 1200;
    strcpy(t.ntp_config.ServerIP, "pool.ntp.org");
    t.ntp_config.ServerPort = 123;
    t.ntp_config.RefreshInterval = 3600;
    t.summer_time = {1, 0, -60, {3, 5, 0, 2}, {10, 5, 0, 3}};
    s.user_config.count = 1;
    strcpy(s.user_config.account[0].Username, "admin");
    strcpy(s.user_config.account[0].Password, "pa\"ss");
    strcpy(s.user_config.account[0].Group, "Administrator");
    strcpy(s.user_config.account[0].Status, "on");
    strcpy(s.system_log_config.LogLevel, "all");
    s.system_log_config.MaxDay = 30;
    strcpy(s.system_log_config.StoreMedia, "nand");
    strcpy(s.system_log_config.StorePolicy, "loop");
    s.system_log_config.AutoBackup = 1;
    strcpy(s.system_log_config.BackupWay, "ftp");
    strcpy(s.misc_config.Language, "english");
    s.maintain_config = {1, 3, {3, 5, 0}, 0};
    s.alow_ip_config = {0, 0, 0, 0, 0, 0};
    s.alarm_clock_config.alarm_on_every_hour = {1, 8, 0, 0, 20, 30, 0, 0};
    // Only the last of the five clocks is set. The text carries no index, so the writer must print
    // the four empty clocks before it for the reader to put it back in slot 4.
    s.alarm_clock_config.clock[4] = {1, 6, 45, 10};
    return s;
}

// Compared byte for byte, so the CR LF pairs and the attribute order are part of the expectation.
// The Preset entry has no ReserveValue while the ScanOn entry has one, because printing it depends
// on the function's name.
const char kPtzText[] =
    "<PTZConfig\r\nProtocol=\"PELCO-D\"\r\nComPort=\"1\"\r\nBaudRate=\"9600\"\r\nDataBits=\"8\"\r\nStopBits=\"1\"\r\n"
    "Verify=\"none\"\r\nFlowControl=\"&lt;none&gt;\"\r\nBootAction=\"2\"\r\n>\r\n"
    "<AfConfig enable=\"1\" type=\"0\" bSendOnStart=\"1\" />\r\n"
    "<DzoomConfig multiple_max=\"16\" multiple_set=\"4\" />\r\n"
    "<AdvanceConfig>\r\n"
    "<FunctionConfig\r\nFunctionName=\"ScanOn\"\r\nPresetNumber=\"3\"\r\nFunction=\"scan\"\r\nReserveValue=\"70\"\r\n"
    "PresetNumber2=\"4\"\r\nFunction2=\"f2\"\r\ninterval_sec=\"30\"\r\n/>\r\n"
    "<FunctionConfig\r\nFunctionName=\"Preset\"\r\nPresetNumber=\"0\"\r\nFunction=\"\"\r\n"
    "PresetNumber2=\"0\"\r\nFunction2=\"\"\r\ninterval_sec=\"0\"\r\n/>\r\n"
    "</AdvanceConfig>\r\n</PTZConfig>\r\n";

const char kTimeText[] =
    "<TimeConfig TimeMode=\"NTP\" TimeZone=\"1200\" >\r\n"
    "<NTPConfig ServerIP=\"pool.ntp.org\" ServerPort=\"123\" RefreshInterval=\"3600\" />\r\n"
    "<SummerTime enable=\"1\" auto=\"0\" offset=\"-60\" >\r\n"
    "<start month=\"3\" week=\"5\" weekday=\"0\" hour=\"2\" />\r\n"
    "<end month=\"10\" week=\"5\" weekday=\"0\" hour=\"3\" />\r\n"
    "</SummerTime>\r\n</TimeConfig>\r\n";

const char kUserTextClear[] =
    "<UserConfig>\r\n<Account Username=\"admin\" Password=\"pa&quot;ss\"\r\nGroup=\"Administrator\" Status=\"on\" />\r\n"
    "</UserConfig>\r\n";

const char kLogText[] =
    "<SystemLogConfig\r\nLogLevel=\"all\"\r\nMaxDay=\"30\"\r\nStoreMedia=\"nand\"\r\nStorePolicy=\"loop\"\r\n"
    "AutoBackup=\"1\"\r\nBackupWay=\"ftp\"\r\n/>\r\n";

const char kAlarmClockText[] =
    "<AlarmClockConfig>\r\n<AlarmOnEveryHour enable=\"1\" from_hour=\"8\" from_minute=\"0\" from_second=\"0\" "
    "to_hour=\"20\" to_minute=\"30\" to_second=\"0\" />\r\n<alarmclock>\r\n"
    "<clock enable=\"0\" hour=\"0\" minute=\"0\" second=\"0\" />\r\n"
    "<clock enable=\"0\" hour=\"0\" minute=\"0\" second=\"0\" />\r\n"
    "<clock enable=\"0\" hour=\"0\" minute=\"0\" second=\"0\" />\r\n"
    "<clock enable=\"0\" hour=\"0\" minute=\"0\" second=\"0\" />\r\n"
    "<clock enable=\"1\" hour=\"6\" minute=\"45\" second=\"10\" />\r\n"
    "</alarmclock>\r\n</AlarmClockConfig>\r\n";

// Checks single parts against literal texts first, then the whole section against the parts joined
// together, which fixes their order inside SystemConfig. Paired writers, such as XMLGET_PTZConfig
// and System_makePtzCfgXml, must print the same bytes.
TEST(SystemSection, WritersPrintTheExactTexts) {
    const SystemConfig s = Populated();
    EXPECT_EQ(Take(XMLGET_PTZConfig(&s.ptz_config)), kPtzText);
    EXPECT_EQ(Take(System_makePtzCfgXml(&s.ptz_config)), kPtzText);
    EXPECT_EQ(Take(XMLGET_PTZAFConfig(&s.ptz_config.af_config)), "<AfConfig enable=\"1\" type=\"0\" bSendOnStart=\"1\" />\r\n");
    EXPECT_EQ(Take(MakePTZAFConfig(&s.ptz_config.af_config)), Take(XMLGET_PTZAFConfig(&s.ptz_config.af_config)));
    EXPECT_EQ(Take(XMLGET_PTZDzoomConfig(&s.ptz_config.dzoom_config)),
              "<DzoomConfig multiple_max=\"16\" multiple_set=\"4\" />\r\n");
    EXPECT_EQ(Take(MakePTZDzoomConfig(&s.ptz_config.dzoom_config)),
              Take(XMLGET_PTZDzoomConfig(&s.ptz_config.dzoom_config)));
    const std::string advance = Take(XMLGET_PTZAdvanceConfig(&s.ptz_config.advance_config));
    EXPECT_EQ(advance.find("<AdvanceConfig>\r\n<FunctionConfig\r\n"), 0u) << advance;
    EXPECT_EQ(Take(MakePTZAdvanceConfig(&s.ptz_config.advance_config)), advance);
    EXPECT_EQ(Take(XMLGET_TimeConfig(&s.time_config)), kTimeText);
    EXPECT_EQ(Take(XMLGET_UserConfig(&s.user_config, 0)), kUserTextClear);
    EXPECT_EQ(Take(XMLGET_SyslogConfig(&s.system_log_config)), kLogText);
    EXPECT_EQ(Take(XMLGET_SysAlarmClockConfig(&s.alarm_clock_config)), kAlarmClockText);

    // The section carries the accounts in mode 1, so the separate users text is made in that mode
    // under the same key. Comparing two separately made texts relies on the cipher giving the same
    // output for the same password.
    doctest::InstallCipherKey();
    const std::string users = Take(XMLGET_UserConfig(&s.user_config, 1));
    const std::string want = std::string("<SystemConfig>\r\n") + kPtzText + kTimeText + users + kLogText +
                             Take(XMLGET_SysMiscConfig(&s.misc_config)) +
                             Take(XMLGET_SysMaintainConfig(&s.maintain_config)) +
                             Take(XMLGET_SysAlowIpConfig(&s.alow_ip_config)) + kAlarmClockText + "</SystemConfig>\r\n";
    EXPECT_EQ(Take(XMLGET_SystemConfig(&s)), want);
    EXPECT_TRUE(doctest::XmllintAccepts(want));
    EXPECT_EQ(XMLGET_SystemConfig(nullptr), nullptr);
}

// The section text goes to files: passwords enciphered, never in the clear.
TEST(SystemSection, AccountPasswordsTakeTheirTwoForms) {
    doctest::InstallCipherKey();
    const SystemConfig s = Populated();
    char enc[33] = {};
    ASSERT_EQ(StringEncrypt("pa\"ss", enc, sizeof enc), 0);
    const std::string mode1 = Take(XMLGET_UserConfig(&s.user_config, 1));
    EXPECT_EQ(mode1, std::string("<UserConfig>\r\n<Account Username=\"admin\" EncryptPwd=\"") + enc +
                         "\"\r\nGroup=\"Administrator\" Status=\"on\" />\r\n</UserConfig>\r\n");
    EXPECT_EQ(Take(XMLGET_SystemConfig(&s)).find("pa&quot;ss"), std::string::npos);
    UserConfig back;
    memset(&back, 0x33, sizeof back);
    ASSERT_EQ(System_getUserCfgByXml(&back, mode1.c_str()), 0);
    EXPECT_EQ(back.count, 1);
    EXPECT_STREQ(back.account[0].Password, "pa\"ss");
    // The record still holds the password from the read before, but the reader clears each account
    // first, so a match here shows that the Password attribute was read as well as EncryptPwd.
    ASSERT_EQ(System_getUserCfgByXml(&back, kUserTextClear), 0);
    EXPECT_STREQ(back.account[0].Password, "pa\"ss");
    // The key is broken last because the checks above need a working cipher. One password that
    // cannot be enciphered makes the whole section null, so the caller gets no partial text.
    doctest::BreakCipherKey();
    EXPECT_EQ(XMLGET_SystemConfig(&s), nullptr) << "no clear password instead of a failed cipher";
}

// The text read back gives the same record, written again the same bytes.
TEST(SystemSection, PopulatedSectionRoundTrips) {
    const SystemConfig s = Populated();
    const std::string text = Take(XMLGET_SystemConfig(&s));
    SystemConfig back;
    // The fill stays visible in any byte the reader leaves alone. The memcmp passes only if the
    // whole record was cleared or set, including the account slots beyond count.
    memset(&back, 0x6B, sizeof back);
    ASSERT_EQ(GetSystemConfigByXml(&back, text.c_str()), 0);
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
    EXPECT_EQ(Take(XMLGET_SystemConfig(&back)), text);
    // Text that does not parse and a well-formed document without a SystemConfig element both give
    // -1.
    EXPECT_EQ(GetSystemConfigByXml(&back, "<SystemConfig"), -1);
    EXPECT_EQ(GetSystemConfigByXml(&back, "<Other/>"), -1);
}

std::string Functions(int n, const char* attrs) {
    std::string text = "<AdvanceConfig>";
    for (int k = 0; k < n; ++k) text += std::string("<FunctionConfig ") + attrs + "/>";
    return text + "</AdvanceConfig>";
}

TEST(SystemSection, FunctionBindingsFollowTheirNames) {
    // reserve is the value expected after reading, and written tells whether the writer prints it
    // back. Orbit keeps 60 but turns 61 into 10; ScanOn keeps 100 but turns 0 and 101 into 50. A
    // missing attribute leaves -1, which is 4294967295 as unsigned, above Orbit's 60, hence 10.
    // Preset keeps its 7, yet the writer leaves it out.
    const struct {
        const char* attrs;
        int32_t reserve;
        bool written;
    } cases[] = {
        {"FunctionName=\"Orbit\"", 10, true},                     // none given: -1 taken as unsigned
        {"FunctionName=\"Orbit\" ReserveValue=\"60\"", 60, true},
        {"FunctionName=\"Orbit\" ReserveValue=\"61\"", 10, true},
        {"FunctionName=\"ScanOn\" ReserveValue=\"0\"", 50, true},
        {"FunctionName=\"ScanOn\" ReserveValue=\"100\"", 100, true},
        {"FunctionName=\"ScanOn\" ReserveValue=\"101\"", 50, true},
        {"FunctionName=\"Preset\"", -1, false},
        {"FunctionName=\"Preset\" ReserveValue=\"7\"", 7, false},
    };
    for (const auto& c : cases) {
        PTZAdvanceConfig a;
        memset(&a, 0x44, sizeof a);
        ASSERT_EQ(System_getPTZAdvanceCfgByXml(&a, Functions(1, c.attrs).c_str()), 0);
        EXPECT_EQ(a.count, 1) << c.attrs;
        EXPECT_EQ(a.function_config[0].ReserveValue, c.reserve) << c.attrs;
        EXPECT_EQ(a.function_config[0].interval_sec, 0) << "each entry starts cleared";
        EXPECT_EQ(Take(XMLGET_PTZAdvanceConfig(&a)).find("ReserveValue=") != std::string::npos, c.written) << c.attrs;
    }
    PTZAdvanceConfig a;
    // The array holds 64 entries; the last 6 of the 70 are dropped and the call still returns 0.
    ASSERT_EQ(System_getPTZAdvanceCfgByXml(&a, Functions(70, "FunctionName=\"x\"").c_str()), 0);
    EXPECT_EQ(a.count, 64);
    // The count falls from 64 to 1 because each read rebuilds the list. The entry has no name, so
    // neither the Orbit nor the ScanOn default replaces its -1.
    ASSERT_EQ(System_getPTZAdvanceCfgByXml(&a, "<AdvanceConfig><Other/><FunctionConfig/></AdvanceConfig>"), 0);
    EXPECT_EQ(a.count, 1) << "other children are skipped";
    EXPECT_EQ(a.function_config[0].ReserveValue, -1) << "an entry without attributes keeps -1";
}

TEST(SystemSection, PtzReaderSetsLensDefaultsFromTheFlagFiles) {
    PTZConfig p;
    // The fill separates three outcomes in one record: 0x22222222 where the reader wrote nothing,
    // a default where it sets one without an element, and the number given in the text.
    memset(&p, 0x22, sizeof p);
    ASSERT_EQ(System_getPTZCfgByXml(&p, "<PTZConfig BaudRate=\"2400\"/>"), 0);
    EXPECT_EQ(p.BaudRate, 2400);
    EXPECT_EQ(p.ComPort, 0x22222222) << "absent attributes keep their values";
    EXPECT_EQ(p.af_config.enable, 0);
    EXPECT_EQ(p.af_config.type, 0);
    EXPECT_EQ(p.af_config.bSendOnStart, 1);
    EXPECT_EQ(p.dzoom_config.multiple_max, 1);
    EXPECT_EQ(p.dzoom_config.multiple_set, 1);

    // Both files are empty, so their existence alone changes the defaults: af.flag turns enable to
    // 1 and the other turns bSendOnStart to 0. The text below has no AfConfig, so the new values
    // can't come from it.
    camtest::WriteFile("/opt/ch/af.flag", "");
    camtest::WriteFile("/opt/ch/flag.af.init.disable", "");
    ASSERT_EQ(System_getPTZCfgByXml(&p, "<PTZConfig><DzoomConfig multiple_set=\"3\"/></PTZConfig>"), 0);
    EXPECT_EQ(p.af_config.enable, 1);
    EXPECT_EQ(p.af_config.bSendOnStart, 0);
    EXPECT_EQ(p.dzoom_config.multiple_max, 1);
    EXPECT_EQ(p.dzoom_config.multiple_set, 3);

    // Only the serial settings, nothing else touched.
    memset(&p, 0x22, sizeof p);
    // The AfConfig child with enable 7 is there to be ignored: this reader takes the attributes of
    // PTZConfig itself and leaves the fill in the lens records.
    ASSERT_EQ(System_getPTZCommonCfgByXml(&p, "<PTZConfig Protocol=\"X\" BootAction=\"5\"><AfConfig enable=\"7\"/>"
                                              "</PTZConfig>"), 0);
    EXPECT_STREQ(p.Protocol, "X");
    EXPECT_EQ(p.BootAction, 5);
    EXPECT_EQ(p.af_config.enable, 0x22222222);
    EXPECT_EQ(p.dzoom_config.multiple_max, 0x22222222);
}

// Either the flag file or _DM in the version file forces type to 1, over whatever the element
// says. With neither in effect the value from the text stays, as 0 and 2 do here.
TEST(SystemSection, AutoFocusTypeIsFixedOnSomeDevices) {
    AfConfig af = {};
    ASSERT_EQ(System_getPTZAfCfgByXml(&af, "<AfConfig enable=\"1\" type=\"0\" bSendOnStart=\"0\"/>"), 0);
    EXPECT_EQ(af.type, 0);
    EXPECT_EQ(af.enable, 1);
    camtest::WriteFile("/opt/ch/fix_af_protocol2.flag", "");
    ASSERT_EQ(System_getPTZAfCfgByXml(&af, "<AfConfig type=\"0\"/>"), 0);
    EXPECT_EQ(af.type, 1);
    // The flag has to go first, so that the version file alone decides the next result.
    unlink("/opt/ch/fix_af_protocol2.flag");
    camtest::WriteFile("/etc/filesys.ver", "V3.2_DM_20261201\n");
    ASSERT_EQ(System_getPTZAfCfgByXml(&af, "<AfConfig type=\"2\"/>"), 0);
    EXPECT_EQ(af.type, 1);
    camtest::WriteFile("/etc/filesys.ver", std::string(63, 'v') + "_DM");  // past the 63 characters read
    ASSERT_EQ(System_getPTZAfCfgByXml(&af, "<AfConfig type=\"2\"/>"), 0);
    EXPECT_EQ(af.type, 2);
}

TEST(SystemSection, TimeRulesZoneAndSummerTime) {
    TimeConfig t;
    memset(&t, 0x11, sizeof t);
    std::string said = doctest::Said([&] {
        // A failing ASSERT in here leaves only the lambda, and the test goes on to the checks
        // below. The values are out of range on purpose: zone -5 becomes 1200, port 65659 is 65536
        // + 123 and keeps 123, and enable 257 is 256 + 1 and keeps 1.
        ASSERT_EQ(System_getTimeCfgByXml(&t, "<TimeConfig TimeZone=\"-5\"><NTPConfig ServerPort=\"65659\"/>"
                                             "<SummerTime enable=\"257\" offset=\"-30\"><end month=\"11\"/>"
                                             "</SummerTime></TimeConfig>"), 0);
    });
    EXPECT_EQ(t.TimeZone, 1200);
    EXPECT_EQ(t.ntp_config.ServerPort, 123) << "low 16 bits";
    EXPECT_EQ(t.ntp_config.RefreshInterval, 0x11111111) << "absent attributes keep their values";
    EXPECT_EQ(t.summer_time.enable, 1);
    EXPECT_EQ(t.summer_time.auto_, 0) << "summer time is cleared when present";
    EXPECT_EQ(t.summer_time.offset, -30);
    EXPECT_EQ(t.summer_time.start.month, 0);
    EXPECT_EQ(t.summer_time.end.month, 11);
    EXPECT_NE(doctest::SaidBy(said, "SummerTimeAfterRead", "enable 1, offset -30, from 0 month 0 week 0 weekday 0 hour to "
                                                           "11 month 0 week 0 weekday 0 hour\n"),
              std::string::npos)
        << said;
    // Zone 0 is kept, unlike -5. The record is not refilled before this read, because the last
    // check needs the November end from the previous one.
    ASSERT_EQ(System_getTimeCfgByXml(&t, "<TimeConfig TimeZone=\"0\"/>"), 0);
    EXPECT_EQ(t.TimeZone, 0);
    EXPECT_EQ(t.summer_time.end.month, 11) << "no SummerTime: the old rule stays";
}

TEST(SystemSection, AccountsAreRebuiltAndBounded) {
    std::string text = "<UserConfig>";
    // The Other elements must take no slot: u9 lands at index 9 only if they are skipped. Of the
    // 12 accounts, u10 and u11 are dropped and the read still succeeds.
    for (int k = 0; k < 12; ++k) text += "<Account Username=\"u" + std::to_string(k) + "\"/><Other/>";
    text += "</UserConfig>";
    UserConfig u;
    memset(&u, 0x55, sizeof u);
    ASSERT_EQ(System_getUserCfgByXml(&u, text.c_str()), 0);
    EXPECT_EQ(u.count, 10);
    EXPECT_STREQ(u.account[9].Username, "u9");
    EXPECT_STREQ(u.account[9].Group, "") << "each account starts cleared";
    ASSERT_EQ(System_getUserCfgByXml(&u, "<UserConfig><Account/></UserConfig>"), 0);
    EXPECT_EQ(u.count, 1) << "an account without attributes still counts";
}

TEST(SystemSection, AlarmClockReadsInTheWritersOrder) {
    AlarmClockConfig a;
    memset(&a, 0x66, sizeof a);
    ASSERT_EQ(System_getAlarmClockByXml(&a, kAlarmClockText), 0);
    const SystemConfig want = Populated();
    EXPECT_EQ(memcmp(&a, &want.alarm_clock_config, sizeof a), 0);
    // The chime after the clocks starts the record afresh.
    ASSERT_EQ(System_getAlarmClockByXml(&a, "<AlarmClockConfig><alarmclock><x enable=\"1\" hour=\"300\"/></alarmclock>"
                                            "<AlarmOnEveryHour enable=\"1\"/></AlarmClockConfig>"), 0);
    EXPECT_EQ(a.alarm_on_every_hour.enable, 1);
    EXPECT_EQ(a.clock[0].enable, 0);
    // Children of alarmclock are taken by position, not by name, so x to v fill slots 0 to 4, and
    // u, the sixth, is dropped with its hour 9. The hour 300 is 256 + 44 and leaves 44.
    ASSERT_EQ(System_getAlarmClockByXml(&a, "<AlarmClockConfig><AlarmOnEveryHour enable=\"1\"/><alarmclock>"
                                            "<x enable=\"1\" hour=\"300\"/><y/><z/><w/><v/><u hour=\"9\"/>"
                                            "</alarmclock></AlarmClockConfig>"), 0);
    EXPECT_EQ(a.alarm_on_every_hour.enable, 1);
    EXPECT_EQ(a.clock[0].enable, 1);
    EXPECT_EQ(a.clock[0].hour, 300 & 0xFF) << "low 8 bits";
    EXPECT_EQ(a.clock[4].hour, 0) << "only the first five children";
}

TEST(SystemSection, SetAndGetThroughTheConfigurationFile) {
    doctest::InstallCipherKey();
    // The file starts with an empty SystemConfig, so the values read back below must come from the
    // SetSystemConfig call.
    camtest::WriteFile("/mnt/nand/config.xml", "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n"
                                               "<SystemConfig>\r\n</SystemConfig>\r\n</IPCConfig>\r\n");
    const SystemConfig s = Populated();
    ASSERT_EQ(SetSystemConfig(&s), 0);
    const std::string file = camtest::ReadFile("/mnt/nand/config.xml");
    EXPECT_NE(file.find(Take(XMLGET_SystemConfig(&s))), std::string::npos);
    EXPECT_TRUE(doctest::XmllintAccepts(file));
    SystemConfig back;
    memset(&back, 0x19, sizeof back);
    ASSERT_EQ(GetSystemConfig(&back), 0);
    // The clear password is back in the record although the section in the file holds it
    // enciphered, so the key installed at the start serves both the write and the read.
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
}

TEST(SystemSection, PresetInfoFromAnyElement) {
    const char* const text = "<Preset1 PresetNum=\"4\" PresetName=\"gate &amp; yard\" IsHome=\"1\" StepX=\"-3\" "
                             "StepY=\"\" Duration=\"12\"/>";
    IXML_Document* doc = ixmlParseBuffer(text);
    ASSERT_NE(doc, nullptr);
    // The element is the document's first child because nothing precedes it in the text. It
    // belongs to doc, so it is used only before ixmlDocument_free and fetched anew for the second
    // document.
    IXML_Element* e = reinterpret_cast<IXML_Element*>(ixmlNode_getFirstChild(reinterpret_cast<IXML_Node*>(doc)));
    PresetInfo info;
    memset(&info, 0x7A, sizeof info);
    EXPECT_EQ(get_preset_info_by_xml(e, &info), 0);
    EXPECT_EQ(info.PresetNum, 4);
    EXPECT_STREQ(info.PresetName, "gate & yard");
    EXPECT_EQ(info.IsHome, 1);
    EXPECT_EQ(info.StepX, -3);
    // An empty attribute is read as 0; had it been skipped, the 0x7A fill would still show.
    EXPECT_EQ(info.StepY, 0);
    EXPECT_EQ(info.Duration, 12);
    ixmlDocument_free(doc);
    const std::string long_name = "<P PresetName=\"" + std::string(300, 'n') + "\"/>";
    doc = ixmlParseBuffer(long_name.c_str());
    e = reinterpret_cast<IXML_Element*>(ixmlNode_getFirstChild(reinterpret_cast<IXML_Node*>(doc)));
    EXPECT_EQ(get_preset_info_by_xml(e, &info), 0);
    // Of the 300 characters 255 are kept and a terminator follows, which the conversion to
    // std::string depends on.
    EXPECT_EQ(std::string(info.PresetName), std::string(255, 'n'));
    ixmlDocument_free(doc);
}

TEST(SystemSection, AddressConversionsAreTheSystemsOwn) {
    // Both sides are in network byte order, as inet_addr returns it. Failures give 0 here, whereas
    // inet_addr itself returns 0xFFFFFFFF for text that is not an address.
    EXPECT_EQ(IPStr2Num("192.168.1.10"), inet_addr("192.168.1.10"));
    EXPECT_EQ(IPStr2Num(nullptr), 0u);
    const std::string said = doctest::Said([] { EXPECT_EQ(IPStr2Num("300.1.1.1"), 0u); });
    EXPECT_NE(doctest::SaidBy(said, "IPStr2Num", "IP is not valid\n\n"), std::string::npos) << said;
    EXPECT_STREQ(Num2IPStr(inet_addr("10.0.0.1")), "10.0.0.1");
}

TEST(SystemSection, AllowedAddressFile) {
    EXPECT_EQ(IsLimitIp(inet_addr("10.0.0.9"), 0, 0), 0) << "no file: allowed";
    // The first and last address slots are set with zeros between them, so a match has to look
    // past empty slots. Six fields of four bytes make up the 24-byte file checked below.
    AlowIpConfig a = {1, inet_addr("10.0.0.1"), 0, 0, 0, inet_addr("10.0.0.5")};
    ASSERT_EQ(SaveLimitIp(&a), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/limit.config", &st), 0);
    EXPECT_EQ(st.st_size, 24);
    // The mask leaves out the read and write bits of group and others, which depend on the umask.
    EXPECT_EQ(st.st_mode & 0711, 0600u) << "mode 0644 before the umask";
    EXPECT_EQ(IsLimitIp(inet_addr("10.0.0.1"), 0, 0), 0);
    EXPECT_EQ(IsLimitIp(inet_addr("10.0.0.5"), 0, 0), 0);
    EXPECT_EQ(IsLimitIp(inet_addr("10.0.0.9"), 0, 0), 1);
    // Three slots hold 0, yet address 0 is refused, so an empty slot does not count as an entry.
    EXPECT_EQ(IsLimitIp(0, 0, 0), 1);
    EXPECT_EQ(IsLimitIp(0xBCBCBCBCu, 0, 0), 0);
    // The exempt address is the device's setting.
    ASSERT_TRUE(camtest::InSandbox());
    mkdir("/etc/camcore", 0755);
    // Without this file 0xBCBCBCBC is the exempt value. An address in the file replaces it, the
    // word none leaves no exemption at all, and text that is neither brings 0xBCBCBCBC back along
    // with a report.
    camtest::WriteFile(LIMIT_IP_EXEMPT_FILE, "10.0.0.9\n");
    EXPECT_EQ(IsLimitIp(inet_addr("10.0.0.9"), 0, 0), 0);
    EXPECT_EQ(IsLimitIp(0xBCBCBCBCu, 0, 0), 1);
    camtest::WriteFile(LIMIT_IP_EXEMPT_FILE, "none\n");
    EXPECT_EQ(IsLimitIp(inet_addr("10.0.0.9"), 0, 0), 1);
    EXPECT_EQ(IsLimitIp(0xBCBCBCBCu, 0, 0), 1);
    camtest::WriteFile(LIMIT_IP_EXEMPT_FILE, "not an address");
    EXPECT_EQ(doctest::Said([] { EXPECT_EQ(IsLimitIp(0xBCBCBCBCu, 0, 0), 0); }).find("holds no address") !=
                  std::string::npos,
              true);
    camtest::RemoveFile(LIMIT_IP_EXEMPT_FILE);
    // This is one byte short of the full record. The exempt file is already removed, so the
    // address, which is not on the list, passes only because the record is incomplete.
    camtest::WriteFile("/tmp/limit.config", std::string(reinterpret_cast<const char*>(&a), 23));
    EXPECT_EQ(IsLimitIp(inet_addr("10.0.0.9"), 0, 0), 0) << "a short file allows";
    a.Enable = 0;
    // Saving a disabled list removes the file, which returns IsLimitIp to the state of the first
    // check, where no file meant allowed.
    ASSERT_EQ(SaveLimitIp(&a), 0);
    EXPECT_FALSE(doctest::Exists("/tmp/limit.config"));
    EXPECT_EQ(SaveLimitIp(nullptr), -1);
}

}  // namespace
