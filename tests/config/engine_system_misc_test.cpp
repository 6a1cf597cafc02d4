// The small system elements: exact texts and reading rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "camcore/config.h"
#include "camcore/util.h"
#include "config/document_support.h"
#include "config/sections.h"

namespace {

using doctest::Take;

TEST(EngineSystemMisc, WritersPrintTheExactTexts) {
    MiscConfig misc = {};
    strcpy(misc.Language, "chinese");
    EXPECT_EQ(Take(XMLGET_SysMiscConfig(&misc)), "<MiscConfig\r\nLanguage=\"chinese\"\r\n/>\r\n");

    MaintainConfig m = {};
    m.Enable = 1;
    m.Day = 3;
    m.Time = {3, 5, 0};
    EXPECT_EQ(Take(XMLGET_SysMaintainConfig(&m)),
              "<MaintainConfig\r\nEnable=\"1\"\r\nDay=\"3\"\r\nTime=\" 3: 5: 0\"\r\n/>\r\n");
    m.Time = {23, 59, 10};
    m.Day = -2;
    EXPECT_EQ(Take(XMLGET_SysMaintainConfig(&m)),
              "<MaintainConfig\r\nEnable=\"1\"\r\nDay=\"-2\"\r\nTime=\"23:59:10\"\r\n/>\r\n");

    AlowIpConfig a = {};
    a.Enable = 1;
    a.ipaddr1 = 0x0100007Fu;  // 127.0.0.1 as inet_aton stores it
    a.ipaddr2 = 0xFFFFFFFFu;
    a.ipaddr5 = 7;
    EXPECT_EQ(Take(XMLGET_SysAlowIpConfig(&a)),
              "<AlowIpConfig\r\nEnable=\"1\"\r\nipaddr1=\"16777343\"\r\nipaddr2=\"4294967295\"\r\n"
              "ipaddr3=\"0\"\r\nipaddr4=\"0\"\r\nipaddr5=\"7\"\r\n/>\r\n");
}

// Absent attributes keep their values; a time text of any length but 8 (an
// empty one too) is logged and still read.
TEST(EngineSystemMisc, MaintainDayAndTimeRules) {
    const char* const kBadLength = "]time string length is invalid\n";
    const char* const kNull = "]time string is null\n";
    struct Case {
        const char* attrs;
        int32_t day;
        CfgTimeOfDay time;
        bool bad_length;
    } cases[] = {
        {"Day=\"9\" Time=\" 3: 5: 0\"", 7, {3, 5, 0}, false},
        {"Day=\"-1\" Time=\"03:05:00\"", 7, {3, 5, 0}, false},
        {"Day=\"0\" Time=\"1:2:3\"", 0, {1, 2, 3}, true},          // short text: logged, still read
        {"Day=\"7\" Time=\"12:xx:30\"", 7, {12, 0, 0}, false},     // a part that cannot be read gives 0
        {"Day=\" +5x\" Time=\"\"", 5, {0, 0, 0}, true},            // empty time: 00:00:00
        {"Day=\"4294967303\" Time=\"123:45:6\"", 7, {12, 0, 0}, false},  // two digits at most
        {"Day=\"8\"", 7, {9, 8, 7}, false},                         // no Time: the old one stays
        {"Time=\"-1:+9:99\"", 6, {255, 9, 99}, false},              // no Day: the old one stays
    };
    for (const Case& c : cases) {
        MaintainConfig m = {};
        m.Enable = 42;
        m.Day = 6;
        m.Time = {9, 8, 7};
        const std::string xml = std::string("<MaintainConfig ") + c.attrs + "/>";
        const std::string said =
            doctest::Said([&] { ASSERT_EQ(System_getMaintainCfgByXml(&m, xml.c_str()), 0) << c.attrs; });
        EXPECT_EQ(m.Enable, 42) << "absent attribute keeps its value";
        EXPECT_EQ(m.Day, c.day) << c.attrs;
        EXPECT_EQ(m.Time.hour, c.time.hour) << c.attrs;
        EXPECT_EQ(m.Time.minute, c.time.minute) << c.attrs;
        EXPECT_EQ(m.Time.second, c.time.second) << c.attrs;
        EXPECT_EQ(said.find(kBadLength) != std::string::npos, c.bad_length) << c.attrs << ": " << said;
        EXPECT_EQ(said.find(kNull), std::string::npos) << c.attrs << ": " << said;
    }
}

TEST(EngineSystemMisc, AlowIpIsClearedAndNeedsOneOfTheFirstFour) {
    AlowIpConfig a;
    memset(&a, 0x55, sizeof a);
    ASSERT_EQ(System_getAlowIpByXml(&a, "<AlowIpConfig Enable=\"1\" ipaddr5=\"12\"/>"), 0);
    EXPECT_EQ(a.Enable, 0);
    EXPECT_EQ(a.ipaddr1, 0u);
    EXPECT_EQ(a.ipaddr5, 12u);

    ASSERT_EQ(System_getAlowIpByXml(&a, "<x><AlowIpConfig Enable=\"1\" ipaddr3=\"4294967295\" ipaddr4=\"-1\"/></x>"), 0);
    EXPECT_EQ(a.Enable, 1);
    EXPECT_EQ(a.ipaddr3, 4294967295u);
    EXPECT_EQ(a.ipaddr4, 4294967295u);
}

TEST(EngineSystemMisc, ReadersFailOnBadTextAndMissingElement) {
    MiscConfig misc = {};
    strcpy(misc.Language, "keep");
    std::string said = doctest::Said([&] { EXPECT_EQ(System_getMiscCfgByXml(&misc, "<MiscConfig Language=\"x\""), -1); });
    EXPECT_NE(doctest::SaidBy(said, "System_getMiscCfgByXml", "xml error\r\n\n"), std::string::npos) << said;
    EXPECT_EQ(System_getMiscCfgByXml(&misc, nullptr), -1);
    said = doctest::Said([&] { EXPECT_EQ(System_getMiscCfgByXml(&misc, "<Other Language=\"x\"/>"), -1); });
    EXPECT_EQ(said, "") << "a missing element is not reported";
    EXPECT_STREQ(misc.Language, "keep");
    EXPECT_EQ(System_getMiscCfgByXml(&misc, "<MiscConfig/>"), 0);
    EXPECT_STREQ(misc.Language, "keep");
    EXPECT_EQ(System_getMiscCfgByXml(&misc, "<MiscConfig Language=\"\"/>"), 0);
    EXPECT_STREQ(misc.Language, "");
}

// Values are escaped, so no value can add attributes; reading gives back the
// original bytes, and a field without terminator is written within its size.
TEST(EngineSystemMisc, TextIsEscapedBoundedAndRoundTrips) {
    MiscConfig misc = {};
    strcpy(misc.Language, "a\" Evil=\"1 <&'>");
    std::string text = Take(XMLGET_SysMiscConfig(&misc));
    EXPECT_EQ(text, "<MiscConfig\r\nLanguage=\"a&quot; Evil=&quot;1 &lt;&amp;&apos;&gt;\"\r\n/>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    MiscConfig back = {};
    ASSERT_EQ(System_getMiscCfgByXml(&back, text.c_str()), 0);
    EXPECT_STREQ(back.Language, misc.Language);

    memset(misc.Language, 'z', sizeof misc.Language);  // no terminator, as a raw record may be
    text = Take(XMLGET_SysMiscConfig(&misc));
    EXPECT_EQ(text, "<MiscConfig\r\nLanguage=\"" + std::string(32, 'z') + "\"\r\n/>\r\n");
    ASSERT_EQ(System_getMiscCfgByXml(&back, text.c_str()), 0);
    EXPECT_EQ(std::string(back.Language), std::string(31, 'z'));
}

// GB2312 (or any other) bytes are stored and read back byte for byte.
TEST(EngineSystemMisc, NonAsciiBytesRoundTrip) {
    MiscConfig misc = {};
    strcpy(misc.Language, "\xd6\xd0\xce\xc4 \xb0\xa1");  // GB2312 text
    const std::string text = Take(XMLGET_SysMiscConfig(&misc));
    EXPECT_TRUE(doctest::XmllintAccepts("<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n" + text));
    MiscConfig back = {};
    ASSERT_EQ(System_getMiscCfgByXml(&back, text.c_str()), 0);
    EXPECT_STREQ(back.Language, misc.Language);

    strcpy(misc.Language, "\xff\x80\xc3\xa9");  // not text in any charset
    ASSERT_EQ(System_getMiscCfgByXml(&back, Take(XMLGET_SysMiscConfig(&misc)).c_str()), 0);
    EXPECT_STREQ(back.Language, misc.Language);
}

// White space inside a value survives any conforming parser; control bytes
// that no XML document can hold are left out, so xmllint takes the text.
TEST(EngineSystemMisc, ControlBytesKeepTheTextWellFormed) {
    MiscConfig misc = {};
    strcpy(misc.Language, "a\tb\r\nc\x01\x1f" "d \x7f");
    const std::string text = Take(XMLGET_SysMiscConfig(&misc));
    EXPECT_EQ(text, "<MiscConfig\r\nLanguage=\"a&#9;b&#13;&#10;cd \x7f\"\r\n/>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    MiscConfig back = {};
    ASSERT_EQ(System_getMiscCfgByXml(&back, text.c_str()), 0);
    EXPECT_STREQ(back.Language, "a\tb\r\ncd \x7f");
    EXPECT_EQ(Take(XMLGET_SysMiscConfig(&back)), text) << "written, read and written again";
}

// Every field of the three elements set, through the section element: the
// exact text, accepted by xmllint, read back to the same record and written
// again to the same bytes.
TEST(EngineSystemMisc, FullyPopulatedSectionRoundTripsByteForByte) {
    SystemConfig s;
    memset(&s, 0, sizeof s);
    memset(s.misc_config.Language, 'L', sizeof s.misc_config.Language - 1);
    s.misc_config.Language[0] = '&';
    s.maintain_config.Enable = INT32_MIN;
    s.maintain_config.Day = 7;
    s.maintain_config.Time = {23, 59, 9};
    s.alow_ip_config.Enable = INT32_MAX;
    s.alow_ip_config.ipaddr1 = 1;
    s.alow_ip_config.ipaddr2 = 0x7FFFFFFFu;
    s.alow_ip_config.ipaddr3 = 0x80000000u;
    s.alow_ip_config.ipaddr4 = 0xC0A80101u;
    s.alow_ip_config.ipaddr5 = 0xFFFFFFFFu;

    const camcore::cfg::Section* section = camcore::cfg::FindSection("SystemConfig");
    ASSERT_NE(section, nullptr);
    std::string text;
    ASSERT_TRUE(camcore::cfg::Write(*section->element, &s, 1, &text));
    // The other elements as their own writers give them (their texts are
    // checked in the system section tests).
    const std::string golden = "<SystemConfig>\r\n" + Take(XMLGET_PTZConfig(&s.ptz_config)) +
                               Take(XMLGET_TimeConfig(&s.time_config)) + Take(XMLGET_UserConfig(&s.user_config, 1)) +
                               Take(XMLGET_SyslogConfig(&s.system_log_config)) +
                               "<MiscConfig\r\nLanguage=\"&amp;" + std::string(30, 'L') + "\"\r\n/>\r\n"
                               "<MaintainConfig\r\nEnable=\"-2147483648\"\r\nDay=\"7\"\r\nTime=\"23:59: 9\"\r\n/>\r\n"
                               "<AlowIpConfig\r\nEnable=\"2147483647\"\r\nipaddr1=\"1\"\r\nipaddr2=\"2147483647\"\r\n"
                               "ipaddr3=\"2147483648\"\r\nipaddr4=\"3232235777\"\r\nipaddr5=\"4294967295\"\r\n/>\r\n" +
                               Take(XMLGET_SysAlarmClockConfig(&s.alarm_clock_config)) + "</SystemConfig>\r\n";
    EXPECT_EQ(text, golden);
    EXPECT_TRUE(doctest::XmllintAccepts(text));

    SystemConfig back;
    memset(&back, 0x6B, sizeof back);
    ASSERT_EQ(camcore::cfg::ReadFromText(*section->element, text.c_str(), &back, 0, "test"), 0);
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
    std::string again;
    ASSERT_TRUE(camcore::cfg::Write(*section->element, &back, 1, &again));
    EXPECT_EQ(again, text);
}

// The section reader clears the record, then hands each direct child to its
// element by exact name; a child met again is read again with its own rules
// (AlowIpConfig starts from zero, the others keep what is absent).
TEST(EngineSystemMisc, SectionReaderDispatchesDirectChildrenByName) {
    const camcore::cfg::Section* section = camcore::cfg::FindSection("SystemConfig");
    ASSERT_NE(section, nullptr);
    const char* const text =
        "<IPCConfig><SystemConfig>"
        "<miscconfig Language=\"case\"/><MiscConfig Language=\"first\"/>"
        "<PTZConfig><MiscConfig Language=\"nested\"/><AlowIpConfig Enable=\"1\" ipaddr1=\"9\"/></PTZConfig>"
        "<AlowIpConfig Enable=\"1\" ipaddr1=\"5\" ipaddr5=\"8\"/><AlowIpConfig Enable=\"1\" ipaddr2=\"6\"/>"
        "<MaintainConfig Enable=\"1\" Day=\"3\" Time=\"01:02:03\"/><Unknown Day=\"1\"/><MaintainConfig Day=\"12\"/>"
        "<MiscConfig/>"
        "</SystemConfig></IPCConfig>";
    SystemConfig c;
    memset(&c, 0x6B, sizeof c);
    ASSERT_EQ(camcore::cfg::ReadFromText(*section->element, text, &c, 0, "test"), 0);
    SystemConfig want;
    memset(&want, 0, sizeof want);
    strcpy(want.misc_config.Language, "first");
    want.maintain_config.Enable = 1;
    want.maintain_config.Day = 7;
    want.maintain_config.Time = {1, 2, 3};
    want.alow_ip_config.Enable = 1;
    want.alow_ip_config.ipaddr2 = 6;
    // The PTZ element sets its lens defaults before it reads.
    want.ptz_config.af_config.bSendOnStart = 1;
    want.ptz_config.dzoom_config.multiple_max = 1;
    want.ptz_config.dzoom_config.multiple_set = 1;
    EXPECT_EQ(memcmp(&c, &want, sizeof c), 0);
    EXPECT_STREQ(c.misc_config.Language, "first");
    EXPECT_EQ(c.alow_ip_config.ipaddr1, 0u);
    EXPECT_EQ(c.alow_ip_config.ipaddr5, 0u);
    EXPECT_EQ(c.maintain_config.Day, 7);
}

// The sub-record writers take raw records from other processes: fields
// without a terminator are written within their size.
TEST(EngineSystemMisc, WritersRefuseNullAndStayWithinTheRecord) {
    EXPECT_EQ(XMLGET_SysMiscConfig(nullptr), nullptr);
    EXPECT_EQ(XMLGET_SysMaintainConfig(nullptr), nullptr);
    EXPECT_EQ(XMLGET_SysAlowIpConfig(nullptr), nullptr);
    EXPECT_EQ(System_getMaintainCfgByXml(nullptr, "<MaintainConfig/>"), -1);
    // A heap block of exactly the record's size: ASan reports any read past it.
    MiscConfig* misc = static_cast<MiscConfig*>(malloc(sizeof(MiscConfig)));
    memset(misc->Language, '\xb0', sizeof misc->Language);
    const std::string text = Take(XMLGET_SysMiscConfig(misc));
    free(misc);
    EXPECT_EQ(text, "<MiscConfig\r\nLanguage=\"" + std::string(32, '\xb0') + "\"\r\n/>\r\n");
}

}  // namespace
