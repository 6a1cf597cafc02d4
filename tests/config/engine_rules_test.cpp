// Each rule of the engine on a real element of the sections still to come,
// described the way those sections will be: one row per attribute, the rule
// a column of the row, a hook only where the element is one of a kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/document_support.h"
#include "config/section_engine.h"

namespace {

using namespace camcore::cfg;

// Describes real configuration records with the engine's rows and checks each rule by writing a
// record, reading text into one, or both. Text and ReadAs wrap the two directions and fail the
// test if the engine reports an error, so the tests deal only with the resulting text and fields.
// Where a row cannot express a rule, a hook fills the gap: it gets the record, or a copy of it
// when writing, with a context that knows the parent, the index and the children. Two hooks count
// into globals, which their tests set to 0 first.
std::string Text(const Element& e, const void* rec, int mode = 0) {
    std::string out;
    EXPECT_TRUE(Write(e, rec, mode, &out));
    return out;
}

// The fill shows which fields a read left alone. Descriptions that do not clear their record are
// read with a fill of 0 where the test relies on absent fields being zero.
template <typename T>
T ReadAs(const Element& e, const std::string& xml, int mode = 0, int fill = 0x5A) {
    T rec;
    memset(&rec, fill, sizeof rec);
    EXPECT_EQ(ReadFromText(e, xml.c_str(), &rec, mode, "test"), 0) << xml;
    return rec;
}

// ---- defaults, reset versus merge, corrections, one-line layout ----------

CFG_ELEMENT(kLan, LANConfig, "LANConfig",
    CFG_TEXT(MacAddress).Max(17),
    CFG_INT(DHCP),
    CFG_INT(dhcpOffTime).Default(255),
    CFG_INT(ALLNET),
    CFG_TEXT(IPAddress), CFG_TEXT(Netmask), CFG_TEXT(Gateway),
    CFG_TEXT(DNS1), CFG_TEXT(DNS2), CFG_TEXT(hostname),
    CFG_INT(MTU).Default(1400).Fix(1, 8192, 1400).Always(),  // 0 or above 8192: 1400
    CFG_RESERVED(reserved))
    .Open(" ").Sep(" ").AfterAttrs("/> ").ClearOnReset();

TEST(EngineRules, LanDefaultsInResetModeMergeKeepsAndMtuIsCorrected) {
    LANConfig lan = {};
    strcpy(lan.MacAddress, "00:11:22:33:44:55");
    lan.DHCP = 1;
    lan.dhcpOffTime = 200;
    lan.ALLNET = -2;
    strcpy(lan.IPAddress, "192.168.1.10");
    // Does not fit a signed integer and lies far above the 8192 limit. It is still written as it
    // stands, because the correction applies to reading only.
    lan.MTU = 4000000000u;
    EXPECT_EQ(Text(kLan, &lan),
              "<LANConfig MacAddress=\"00:11:22:33:44:55\" DHCP=\"1\" dhcpOffTime=\"200\" ALLNET=\"-2\" "
              "IPAddress=\"192.168.1.10\" Netmask=\"\" Gateway=\"\" DNS1=\"\" DNS2=\"\" hostname=\"\" "
              "MTU=\"4000000000\" /> ");
    EXPECT_TRUE(Complete(kLan));

    const LANConfig reset = ReadAs<LANConfig>(kLan, "<LANConfig MacAddress=\"00:11:22:33:44:55:66\" MTU=\"9000\"/>");
    // The text has 20 characters, and Max(17) cuts it after the sixth pair.
    EXPECT_STREQ(reset.MacAddress, "00:11:22:33:44:55");  // 17 characters kept
    EXPECT_EQ(reset.dhcpOffTime, 255);
    EXPECT_EQ(reset.MTU, 1400u);
    // DHCP is not in the text and has no default; in mode 0 the record is cleared first, so it
    // reads as 0.
    EXPECT_EQ(reset.DHCP, 0);
    EXPECT_EQ(ReadAs<LANConfig>(kLan, "<LANConfig/>").MTU, 1400u);
    EXPECT_EQ(ReadAs<LANConfig>(kLan, "<LANConfig MTU=\"0\"/>").MTU, 1400u);
    // The upper bound belongs to the range, so 8192 is kept while 9000 above was replaced.
    EXPECT_EQ(ReadAs<LANConfig>(kLan, "<LANConfig MTU=\"8192\"/>").MTU, 8192u);

    LANConfig merged = lan;
    // Puts the MTU inside 1 to 8192, so that no correction can touch it and the comparison below
    // tests merging alone.
    merged.MTU = 1500;
    ASSERT_EQ(ReadFromText(kLan, "<LANConfig IPAddress=\"10.0.0.2\"/>", &merged, 1, "test"), 0);
    LANConfig want = lan;
    want.MTU = 1500;
    // The new address is shorter than the old one. Without the wipe, want would keep ".10" behind
    // the terminator and the byte comparison would fail.
    memset(want.IPAddress, 0, sizeof want.IPAddress);
    strcpy(want.IPAddress, "10.0.0.2");
    EXPECT_EQ(memcmp(&merged, &want, sizeof want), 0) << "merge mode changes only the address";
}

// ---- read width and corrections with two replacements ---------------------

CFG_ELEMENT(kCommon, RecordCommonConfig, "Common",
    CFG_INT(LocalEnable),
    CFG_TEXT(StorageSequence),
    CFG_INT(RemoteEnable),
    CFG_TEXT(MountParam),
    CFG_TEXT(StoragePolicy),
    CFG_INT(RecordFileSize).ReadWidth(2),  // cut to 16 bits, sign-extended
    CFG_INT(recordFileKeeyDays).ReadWidth(2),
    CFG_INT(timelapseEnable),
    CFG_INT(timelapseSec).Fix(1, 3600, 4, 3600).Always(),
    CFG_INT(timelapseFps).Fix(1, 60, 25, 60).Always(),
    CFG_INT(timelapseFileSize).Fix(10, 2048, 10, 2048).Always())
    .Clear();

// The 16-bit cut keeps the low bits with their sign: 70000 - 65536 = 4464, 40000 - 65536 = -25536,
// and 65535 becomes -1.
TEST(EngineRules, RecordCommonCutsToSixteenBitsAndCorrectsBothWays) {
    const auto common = [](const char* attrs) {
        return ReadAs<RecordCommonConfig>(kCommon, std::string("<Common ") + attrs + "/>");
    };
    EXPECT_EQ(common("RecordFileSize=\"70000\"").RecordFileSize, 4464);
    EXPECT_EQ(common("RecordFileSize=\"40000\" recordFileKeeyDays=\"-1\"").RecordFileSize, -25536);
    EXPECT_EQ(common("recordFileKeeyDays=\"65535\"").recordFileKeeyDays, -1);
    // With no attributes the cleared fields are 0, which lies below each minimum, so the
    // correction gives them the low replacement: 10, 4 and 25.
    const RecordCommonConfig none = common("");
    EXPECT_EQ(none.timelapseFileSize, 10);
    EXPECT_EQ(none.timelapseSec, 4);
    EXPECT_EQ(none.timelapseFps, 25);
    EXPECT_EQ(common("timelapseSec=\"0\"").timelapseSec, 4);
    // The third number of Fix replaces a value below the range and the fourth one above it, so 0
    // seconds gives 4 and 5000 gives 3600.
    EXPECT_EQ(common("timelapseSec=\"5000\"").timelapseSec, 3600);
    EXPECT_EQ(common("timelapseFps=\"90\"").timelapseFps, 60);
    EXPECT_EQ(common("timelapseFileSize=\"5\"").timelapseFileSize, 10);
    EXPECT_EQ(common("timelapseFileSize=\"3000\"").timelapseFileSize, 2048);
    EXPECT_TRUE(Complete(kCommon));
}

// ---- one description under several names; the parent in the hook context --

// EnableDay and EnableNight of a line are the alarm's arming flag.
void GateDayNight(std::string* out, const Field&, const uint8_t*, WriteCtx& ctx) {
    // The flag belongs to the whole alarm, so it is fetched through the parent. The cast holds
    // only while kGateLine is written as a child of a VideoGateAlarm.
    const int32_t flag = reinterpret_cast<const VideoGateAlarm*>(ctx.parent)->arming_flag;
    char buf[64];
    // Flags 1 and 4 set both switches, 2 sets day only, 3 sets night only, and other values set
    // neither. The text ends in its own space because a hook's output is appended as it is. It is
    // 30 characters long, well within buf.
    snprintf(buf, sizeof buf, "EnableDay=\"%d\" EnableNight=\"%d\" ", flag == 1 || flag == 2 || flag == 4,
             flag == 1 || flag == 3 || flag == 4);
    out->append(buf);
}

// A line with attributes but no Enable is enabled by either switch.
void GateLineEnable(uint8_t* rec, ReadCtx& ctx) {
    // An explicit Enable wins, even when it is 0, and an element without attributes is left as it
    // was read.
    if (!ctx.any_attribute || ctx.Present("Enable")) return;
    const char* day = ixmlElement_getAttribute(ctx.node, "EnableDay");
    const char* night = ixmlElement_getAttribute(ctx.node, "EnableNight");
    // One switch above 0 is enough, so EnableDay="0" with EnableNight="1" enables the line.
    reinterpret_cast<VideoGateLine*>(rec)->Enable = ParseInt(day) > 0 || ParseInt(night) > 0;
}

// The hook row stands between toy and Enable and so fixes where the two switches appear. Reading
// them back is left to GateLineEnable, which needs the attributes to have been read already.
CFG_ELEMENT(kGateLine, VideoGateLine, "Line",
    CFG_INT(fromx), CFG_INT(fromy), CFG_INT(tox), CFG_INT(toy),
    CFG_HOOK(GateDayNight),
    CFG_INT(Enable), CFG_INT(sensitivity), CFG_INT(type), CFG_INT(direction))
    .Open(" ").Sep(" ").AfterRead(GateLineEnable);

// Each child row names one member of the array and replaces the element's own name, Line, with a
// numbered one. A missing arming_flag reads as 1.
CFG_ELEMENT(kGateLines, VideoGateAlarm, "VideoGate",
    CFG_INT(Enable),
    CFG_INT(arming_flag).Default(1),
    CFG_CHILD(line[0], kGateLine).Named("Line1"),
    CFG_CHILD(line[1], kGateLine).Named("Line2"),
    CFG_CHILD(line[2], kGateLine).Named("Line3"),
    CFG_CHILD(line[3], kGateLine).Named("Line4"))
    .Open(" ").Sep(" ").Clear();

TEST(EngineRules, GateLinesShareOneDescriptionUnderFourNames) {
    VideoGateAlarm g = {};
    g.Enable = 1;
    g.arming_flag = 3;
    // The members are not in the order of the written attributes: Enable, sensitivity and type
    // come first, then the four coordinates and the direction.
    g.line[1] = {1, 50, 4000000000u, 1, 2, 3, 4, -1};
    const std::string text = Text(kGateLines, &g);
    EXPECT_NE(text.find("<VideoGate Enable=\"1\" arming_flag=\"3\" >\r\n<Line1 fromx=\"0\" "), std::string::npos) << text;
    EXPECT_NE(text.find("<Line2 fromx=\"1\" fromy=\"2\" tox=\"3\" toy=\"4\" EnableDay=\"0\" EnableNight=\"1\" "
                        "Enable=\"1\" sensitivity=\"50\" type=\"4000000000\" direction=\"-1\" />\r\n<Line3 "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("/>\r\n</VideoGate>\r\n"), std::string::npos) << text;

    const VideoGateAlarm back = ReadAs<VideoGateAlarm>(kGateLines, text);
    // With flag 3 the unused lines are also written with EnableNight="1". They still read back
    // disabled, because their Enable="0" is present and the hook then leaves it alone.
    EXPECT_EQ(memcmp(back.line, g.line, sizeof g.line), 0);
    // Line2 gives no Enable, so it is derived from the night switch. Line5 matches none of the
    // rows and is ignored.
    const VideoGateAlarm night = ReadAs<VideoGateAlarm>(
        kGateLines, "<VideoGate><Line2 EnableDay=\"0\" EnableNight=\"1\" fromx=\"7\"/><Line5 Enable=\"1\"/></VideoGate>");
    EXPECT_EQ(night.line[1].Enable, 1);
    EXPECT_EQ(night.line[1].fromx, 7);
    EXPECT_EQ(night.arming_flag, 1);
    EXPECT_EQ(night.line[0].Enable, 0);
    EXPECT_EQ(night.line[3].Enable, 0);
}

// ---- first child wins, escaped text held as such, a child of the whole record

CFG_ELEMENT(kGb, GB28181Config, "GB28181",
    CFG_INT(Enable), CFG_INT(nstreams), CFG_INT(nChannelNum),
    CFG_TEXT(hcId), CFG_TEXT(hcIp), CFG_TEXT(hcName), CFG_ESCAPED_TEXT(hcPwd), CFG_INT(hcPort),
    CFG_TEXT(lcId), CFG_TEXT(lcName), CFG_ESCAPED_TEXT(lcPwd), CFG_INT(lcPort),
    CFG_TEXT(camId), CFG_TEXT(alarmId), CFG_TEXT(deviceName),
    CFG_RESERVED(unused404));

// The section and its child share one record, so it is cleared here, once, before the child is
// read. FirstWins keeps a second GB28181 child from overwriting the first.
CFG_ELEMENT(kGbSection, GB28181Config, "GB28181Config",
    CFG_SAME(kGb).FirstWins())
    .Clear();

TEST(EngineRules, GbPasswordsStayEscapedAndTheFirstChildWins) {
    GB28181Config gb = {};
    gb.Enable = 1;
    strcpy(gb.hcPwd, "a&amp;b");    // as the reader stores it
    strcpy(gb.lcPwd, "x<y&z\"");    // raw bytes from another process
    strcpy(gb.hcName, "p&q");
    const std::string text = Text(kGbSection, &gb);
    EXPECT_EQ(text.find("<GB28181Config>\r\n<GB28181\r\nEnable=\"1\"\r\nnstreams=\"0\"\r\n"), 0u) << text;
    EXPECT_NE(text.find("hcName=\"p&amp;q\"\r\nhcPwd=\"a&amp;b\"\r\n"), std::string::npos) << text;
    // Only what is not yet escaped is changed: the bare & becomes &amp;, while the &amp; already
    // stored in hcPwd is written as it is and not doubled.
    EXPECT_NE(text.find("lcPwd=\"x&lt;y&amp;z&quot;\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("deviceName=\"\"\r\n/>\r\n</GB28181Config>\r\n"), std::string::npos) << text;
    EXPECT_TRUE(doctest::XmllintAccepts(text));

    // Read and written again, nothing grows.
    GB28181Config back = ReadAs<GB28181Config>(kGbSection, text);
    // The escaped kind keeps the entity as stored text, while hcName, an ordinary text, comes back
    // decoded as p&q.
    EXPECT_STREQ(back.hcPwd, "a&amp;b");
    EXPECT_STREQ(back.lcPwd, "x&lt;y&amp;z&quot;");
    EXPECT_STREQ(back.hcName, "p&q");
    // A second round trip must give the same bytes; a password escaped again on each pass would
    // grow here.
    const GB28181Config again = ReadAs<GB28181Config>(kGbSection, Text(kGbSection, &back));
    EXPECT_EQ(memcmp(&again, &back, sizeof back), 0);
    // An entity is never cut in half at the end of the field.
    back = ReadAs<GB28181Config>(kGbSection, "<GB28181Config><GB28181 hcPwd=\"" + std::string(28, 'p') +
                                               "&amp;\"/><GB28181 Enable=\"9\"/></GB28181Config>");
    // The text is 28 + 5 = 33 characters, more than the field takes. The whole entity is dropped,
    // since a cut one such as "&am" would no longer be valid when written back.
    EXPECT_EQ(std::string(back.hcPwd), std::string(28, 'p'));
    EXPECT_EQ(back.Enable, 0) << "a second GB28181 child is not read";
    EXPECT_TRUE(Complete(kGbSection));
}

// ---- a closer used when no child was written; conditions as data ----------

// A span no clock can show is written as 00:00:00 (from the writable copy).
bool SpanShown(uint8_t* copy, WriteCtx&) {
    // Start and end are judged separately, so one bad time does not reset the other. 24:00 passes
    // as the end of a day, but 24:01 and 25:00 become 00:00:00.
    for (CfgTimeOfDay* t : {&reinterpret_cast<CfgTimeSpan*>(copy)->start, &reinterpret_cast<CfgTimeSpan*>(copy)->end})
        if (t->hour > 24 || t->minute > 59 || t->second > 59 || (t->hour == 24 && t->minute != 0)) *t = {0, 0, 0};
    // The span is still written, with its corrected times; returning false would leave it out.
    return true;
}

CFG_ELEMENT(kSpan, CfgTimeSpan, "TimeSpan",
    CFG_TIME(start).Named("StartTime"),
    CFG_TIME(end).Named("EndTime"))
    .Open(" ").Sep(" ").OnWrite(SpanShown);

// timespan_num limits how many spans are written and is set from the entries found on reading.
CFG_ELEMENT(kTimespan, ArmingStruct, "timespan",
    CFG_CHILD(timespan, kSpan).Count(CFG_COUNT(timespan_num)));

// FLAG_IN treats the mask as a set of flag values, one bit for each: 0x16 has bits 1, 2 and 4, and
// 0x1A has bits 1, 3 and 4. Flag 3 therefore gives day 0 and night 1. The same pair is written
// under two spellings. EmptyClose supplies the ending when the condition on the child does not
// hold.
CFG_ELEMENT(kOutputChannel, OutputAlarmChannel, "OutputChannel",
    CFG_INT(PortIndex),
    CFG_TEXT(ChannelType).Default("output"),
    CFG_TEXT(TriggerType).Default("HIGH"),
    CFG_INT(Duration).Default(10),
    CFG_INT(arming.flag).Named("enable_flag").Post(" ").Default(1),
    CFG_FLAG_IN("DayEnable", arming.flag, 0x16), CFG_FLAG_IN("NightEnable", arming.flag, 0x1A),
    CFG_FLAG_IN("EnableDay", arming.flag, 0x16), CFG_FLAG_IN("EnableNight", arming.flag, 0x1A),
    CFG_CHILD(arming, kTimespan).When(CFG_IF(arming.flag, kEq, 4)))
    .EmptyClose("/>\r\n").Clear();

TEST(EngineRules, OutputChannelClosesAloneUnlessItsSpansAreWritten) {
    OutputAlarmChannel c = {};
    c.PortIndex = 2;
    strcpy(c.ChannelType, "output");
    strcpy(c.TriggerType, "LOW");
    c.Duration = 10;
    c.arming.flag = 3;
    c.arming.timespan_num = 1;
    // Hour 25 lies outside what SpanShown accepts, so this end must appear as zeros in the text.
    c.arming.timespan[0] = {{8, 0, 0}, {25, 0, 0}};
    // A format with five numbers, the flag and then the four switches, shared by both expected
    // texts. enable_flag is followed by a space and not a line break because of its Post.
    const std::string head = "<OutputChannel\r\nPortIndex=\"2\"\r\nChannelType=\"output\"\r\nTriggerType=\"LOW\"\r\n"
                             "Duration=\"10\"\r\nenable_flag=\"%d\" DayEnable=\"%d\"\r\nNightEnable=\"%d\"\r\n"
                             "EnableDay=\"%d\"\r\nEnableNight=\"%d\"\r\n";
    char want[512];
    snprintf(want, sizeof want, (head + "/>\r\n").c_str(), 3, 0, 1, 0, 1);
    // A span is present in the record, but flag 3 does not meet the condition, so the element
    // closes itself with no child.
    EXPECT_EQ(Text(kOutputChannel, &c), want);
    c.arming.flag = 4;
    snprintf(want, sizeof want,
             (head + ">\r\n<timespan>\r\n<TimeSpan StartTime=\" 8: 0: 0\" EndTime=\" 0: 0: 0\" />\r\n</timespan>\r\n"
                     "</OutputChannel>\r\n").c_str(),
             4, 1, 1, 1, 1);
    // Under flag 4 the span appears. Without ZeroPad, numbers below ten are padded with a space,
    // as in " 8: 0: 0".
    EXPECT_EQ(Text(kOutputChannel, &c), want);
    EXPECT_EQ(c.arming.timespan[0].end.hour, 25) << "the caller's record is left alone";

    const OutputAlarmChannel fresh = ReadAs<OutputAlarmChannel>(kOutputChannel, "<OutputChannel/>");
    EXPECT_STREQ(fresh.TriggerType, "HIGH");
    EXPECT_STREQ(fresh.ChannelType, "output");
    EXPECT_EQ(fresh.Duration, 10);
    EXPECT_EQ(fresh.arming.flag, 1);
    // Spans are read only under flag 4, like they are written.
    const std::string spans = "><timespan><TimeSpan StartTime=\"01:00:00\" EndTime=\"02:00:00\"/></timespan></OutputChannel>";
    // The condition tests arming.flag, which comes from enable_flag, an attribute of the same
    // element, so it is already set when the child is reached.
    EXPECT_EQ(ReadAs<OutputAlarmChannel>(kOutputChannel, "<OutputChannel enable_flag=\"4\"" + spans).arming.timespan_num, 1);
    EXPECT_EQ(ReadAs<OutputAlarmChannel>(kOutputChannel, "<OutputChannel enable_flag=\"1\"" + spans).arming.timespan_num, 0);
}

// ---- text conditions ------------------------------------------------------

CFG_ELEMENT(k4GStatus, Network4GStatus, "Network4GStatus",
    CFG_TEXT(Manufacturer), CFG_TEXT(Model), CFG_TEXT(ICCID), CFG_TEXT(IMEI),
    CFG_TEXT(IMSI), CFG_TEXT(MSISDN), CFG_TEXT(WorkMode), CFG_TEXT(Operator),
    CFG_INT(nSvrStatus), CFG_INT(nDialStatus), CFG_INT(nSimStatus), CFG_INT(nSignalLevel),
    CFG_TEXT(IccidList).When(CFG_IF_SET(IccidList)),
    CFG_TEXT(ImsiList).When(CFG_IF_SET(ImsiList)));

// The bar separates the names that call for ReserveValue. The default of -1 applies whenever the
// attribute is missing, as it is for the other names.
CFG_ELEMENT(kFunction, PTZFunctionConfig, "FunctionConfig",
    CFG_TEXT(FunctionName),
    CFG_INT(PresetNumber),
    CFG_TEXT(Function),
    CFG_INT(ReserveValue).Default(-1).When(CFG_IF_TEXT(FunctionName, "ScanOn|Orbit")),
    CFG_INT(PresetNumber2),
    CFG_TEXT(Function2),
    CFG_INT(interval_sec))
    .Clear();

TEST(EngineRules, AttributesWrittenOnlyWhenTheRecordSaysSo) {
    Network4GStatus s = {};
    strcpy(s.Model, "EC20");
    s.nSignalLevel = -3;
    std::string text = Text(k4GStatus, &s);
    // Both lists are still empty, so their attributes are left out altogether and nothing follows
    // nSignalLevel.
    EXPECT_NE(text.find("nSignalLevel=\"-3\"\r\n/>\r\n"), std::string::npos) << text;
    strcpy(s.ImsiList, "4600");
    text = Text(k4GStatus, &s);
    EXPECT_NE(text.find("nSignalLevel=\"-3\"\r\nImsiList=\"4600\"\r\n/>\r\n"), std::string::npos) << text;

    PTZFunctionConfig f = {};
    f.ReserveValue = 42;
    // "Scan" and "ScanOnX" check that whole names are compared: a prefix or a longer name must not
    // match.
    for (const char* name : {"ScanOn", "Orbit", "Preset", "Scan", "ScanOnX", ""}) {
        strcpy(f.FunctionName, name);
        const bool shown = strcmp(name, "ScanOn") == 0 || strcmp(name, "Orbit") == 0;
        EXPECT_EQ(Text(kFunction, &f).find("ReserveValue=\"42\"\r\n") != std::string::npos, shown) << name;
    }
    EXPECT_EQ(ReadAs<PTZFunctionConfig>(kFunction, "<FunctionConfig FunctionName=\"Preset\"/>").ReserveValue, -1);
    EXPECT_TRUE(Complete(kFunction));
}

// ---- entry index and child counts in the hook context ---------------------

// A receiver group is written with its position, not the stored Index.
void GroupIndex(std::string* out, const Field&, const uint8_t*, WriteCtx& ctx) {
    // The index counts from 0. The hook writes the whole attribute, including the line break that
    // a plain row would get as its separator.
    out->append("Index=\"" + std::to_string(ctx.index) + "\"\r\n");
}
// Takes the number as given, without holding it to the position. It is copied in through the
// field's offset, so the function is not tied to one record type.
void ReadIndex(const Field& f, uint8_t* rec, const std::string& value, ReadCtx&) {
    const int32_t v = ParseInt(value.c_str());
    memcpy(rec + f.offset, &v, sizeof v);
}

// The group does not clear itself; it relies on SmtpClearGroups, which runs before the list is
// read.
CFG_ELEMENT(kSmtpGroup, SMTPConfig, "SMTPConfig",
    CFG_CUSTOM(Index, GroupIndex, ReadIndex),
    CFG_TEXT(ToEmail), CFG_TEXT(CcEmail), CFG_TEXT(Subject));

int g_short_lists = 0;
// Wipes the three groups only, so the other fields of the list are not reset by it. Without it a
// group missing from the text would keep its former content.
void SmtpClearGroups(uint8_t* rec, ReadCtx&) { memset(reinterpret_cast<SMTPList*>(rec)->receiver, 0, sizeof(SMTPConfig) * 3); }
// Adds 1 when fewer than three groups were in the text. It has to run after the read, when the
// children have been counted.
void SmtpCount(uint8_t*, ReadCtx& ctx) { g_short_lists += ctx.CountOf(kSmtpGroup) < 3; }

CFG_ELEMENT(kSmtpList, SMTPList, "SMTPList",
    CFG_TEXT(ServerIP), CFG_INT(ServerPort), CFG_INT(Auth), CFG_TEXT(Username),
    CFG_PASSWORD(Password), CFG_TEXT(FromEmail),
    CFG_CHILD(receiver, kSmtpGroup).Positional())
    .BeforeRead(SmtpClearGroups).AfterRead(SmtpCount);

TEST(EngineRules, SmtpGroupsTakeTheirPositionAndShortListsAreSeen) {
    SMTPList list = {};
    strcpy(list.ServerIP, "smtp.example");
    // Stores 5, 6 and 7, so that 0, 1 and 2 in the text can only come from the position.
    for (int k = 0; k < 3; ++k) list.receiver[k].Index = 5 + k;
    const std::string text = Text(kSmtpList, &list);
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(text.find("<SMTPConfig\r\nIndex=\"" + std::to_string(k) + "\"\r\nToEmail="), std::string::npos) << text;
    EXPECT_EQ(text.find("<SMTPList\r\nServerIP=\"smtp.example\"\r\nServerPort=\"0\"\r\n"), 0u) << text;

    g_short_lists = 0;
    SMTPList back = ReadAs<SMTPList>(kSmtpList, text);
    EXPECT_EQ(back.receiver[2].Index, 2);
    EXPECT_EQ(g_short_lists, 0);
    back = ReadAs<SMTPList>(kSmtpList, "<SMTPList Auth=\"1\"><a Index=\"9\"/><b ToEmail=\"x\"/></SMTPList>");
    // The text has two children, named a and b. They are taken by position whatever their names,
    // and two is fewer than three.
    EXPECT_EQ(g_short_lists, 1);
    // The stored Index follows the text on reading; the position counts only on writing.
    EXPECT_EQ(back.receiver[0].Index, 9);
    EXPECT_STREQ(back.receiver[1].ToEmail, "x");
    EXPECT_EQ(back.receiver[2].Index, 0) << "groups are cleared before reading";
    EXPECT_TRUE(Complete(kSmtpList));
}

// ---- an element-level write hook; children chosen by a text ---------------

struct PtzPosition {
    // Wraps a single integer, so that each item of the plain PositionIndex array can be described
    // as an element. It must stay the size of one array item, or the items would be read and
    // written at the wrong places.
    int32_t PositionIndex;
};

CFG_ELEMENT(kPosition, PtzPosition, "PTZPosition",
    CFG_INT(PositionIndex));

CFG_ELEMENT(kLoop, PTZAction, "PositionLoop",
    CFG_INT(Interval), CFG_INT(Duration),
    CFG_CHILD(PositionIndex, kPosition).Count(CFG_COUNT(PositionNum)));

// WalkCount is kept in Duration, the same field the loop uses, so what the number means depends on
// ActionType.
CFG_ELEMENT(kWalk, PTZAction, "PositionWalk",
    CFG_INT(Interval), CFG_INT(Duration).Named("WalkCount"),
    CFG_CHILD(PositionIndex, kPosition).Count(CFG_COUNT(PositionNum)));

// The preset position is kept in Interval, as the record has no field of its own for it. There is
// no count, so each further PTZPosition overwrites the one before.
CFG_ELEMENT(kPreset, PTZAction, "PresetPosition",
    CFG_CHILD(Interval, kPosition));  // the last PTZPosition wins

int g_unknown_types = 0;
// Returning false drops the whole element and not just its child. The write as a whole still
// succeeds, with nothing added to the text.
bool PtzKnownType(uint8_t* copy, WriteCtx&) {
    const char* type = reinterpret_cast<PTZAction*>(copy)->ActionType;
    const bool known = strcmp(type, "PresetPosition") == 0 || strcmp(type, "PositionLoop") == 0 ||
                       strcmp(type, "PositionWalk") == 0;
    g_unknown_types += !known;
    return known;
}

// The three children share fields such as Interval, so reading more than one would let them
// overwrite each other. ActionType equals at most one of the names, and as an attribute it is
// known before the children.
CFG_ELEMENT(kPtzAction, PTZAction, "PTZAction",
    CFG_INT(Enable), CFG_TEXT(ActionType),
    CFG_SAME(kLoop).When(CFG_IF_TEXT(ActionType, "PositionLoop")),
    CFG_SAME(kWalk).When(CFG_IF_TEXT(ActionType, "PositionWalk")),
    CFG_SAME(kPreset).When(CFG_IF_TEXT(ActionType, "PresetPosition")))
    .OnWrite(PtzKnownType);

TEST(EngineRules, PtzActionWritesTheChildOfItsTypeOrNothing) {
    PTZAction a = {};
    a.Enable = 1;
    strcpy(a.ActionType, "PositionWalk");
    a.Interval = 5;
    a.Duration = 3;
    a.PositionNum = 2;
    a.PositionIndex[0] = 7;
    a.PositionIndex[1] = 9;
    EXPECT_EQ(Text(kPtzAction, &a),
              "<PTZAction\r\nEnable=\"1\"\r\nActionType=\"PositionWalk\"\r\n>\r\n"
              "<PositionWalk\r\nInterval=\"5\"\r\nWalkCount=\"3\"\r\n>\r\n"
              "<PTZPosition\r\nPositionIndex=\"7\"\r\n/>\r\n<PTZPosition\r\nPositionIndex=\"9\"\r\n/>\r\n"
              "</PositionWalk>\r\n</PTZAction>\r\n");
    strcpy(a.ActionType, "PresetPosition");
    // Only the type was changed, so the 5 stored as the interval of the walk now appears as the
    // position.
    EXPECT_EQ(Text(kPtzAction, &a),
              "<PTZAction\r\nEnable=\"1\"\r\nActionType=\"PresetPosition\"\r\n>\r\n<PresetPosition>\r\n"
              "<PTZPosition\r\nPositionIndex=\"5\"\r\n/>\r\n</PresetPosition>\r\n</PTZAction>\r\n");
    g_unknown_types = 0;
    strcpy(a.ActionType, "Dance");
    // Text also expects Write to succeed, so an unknown type counts as nothing to write and not as
    // an error.
    EXPECT_EQ(Text(kPtzAction, &a), "");
    EXPECT_EQ(g_unknown_types, 1);

    // Only the child named by ActionType is read; 25 positions keep 20.
    std::string loop = "<PTZAction Enable=\"1\" ActionType=\"PositionLoop\"><PositionWalk Interval=\"1\"/>"
                       "<PositionLoop Interval=\"4\" Duration=\"6\">";
    // Five more than the array holds. The first 20 are kept, so index 19 holds 19, and the count
    // stops at 20.
    for (int k = 0; k < 25; ++k) loop += "<PTZPosition PositionIndex=\"" + std::to_string(k) + "\"/>";
    loop += "</PositionLoop></PTZAction>";
    // Filled with 0 because these descriptions do not clear the record, so fields missing from the
    // text would otherwise hold 0x5A bytes.
    const PTZAction back = ReadAs<PTZAction>(kPtzAction, loop, 0, 0);
    // The walk comes first in the text with Interval 1, but the type names the loop, so only the
    // loop's 4 may arrive.
    EXPECT_EQ(back.Interval, 4);
    EXPECT_EQ(back.Duration, 6);
    EXPECT_EQ(back.PositionNum, 20);
    EXPECT_EQ(back.PositionIndex[19], 19);
    const PTZAction preset = ReadAs<PTZAction>(
        kPtzAction, "<PTZAction ActionType=\"PresetPosition\"><PresetPosition><PTZPosition PositionIndex=\"3\"/>"
                    "<PTZPosition PositionIndex=\"8\"/></PresetPosition></PTZAction>", 0, 0);
    EXPECT_EQ(preset.Interval, 8);
}

}  // namespace
