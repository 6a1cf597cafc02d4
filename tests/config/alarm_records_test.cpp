// The alarm elements: their texts byte for byte, and what each reader sets,
// checks and corrects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"

namespace {

using doctest::Take;

// Joins n copies of s by appending; an n of zero or less skips the loop and gives an empty string.
std::string Repeat(const char* s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

// The text expected for the record that Outputs() builds: port 1 on, ports 2 to 4 off. The space
// before most line breaks is part of the format, because the tests that join this block into a
// longer text compare every byte. Change it together with Outputs().
const char kOutputs[] =
    "<IOOutputAction>\r\n<OutputChannelAction Enable=\"1\" PortIndex=\"1\" /> \r\n"
    "<OutputChannelAction Enable=\"0\" PortIndex=\"2\" /> \r\n<OutputChannelAction Enable=\"0\" PortIndex=\"3\" /> \r\n"
    "<OutputChannelAction Enable=\"0\" PortIndex=\"4\" /> \r\n</IOOutputAction>\r\n";

// The count is 1 although all four ports are filled in. The writer puts out four
// OutputChannelAction tags for this record, as kOutputs shows, so reading the text back gives a
// count of 4 instead of 1. The round trip of the input channels allows for that.
AlarmOutputAction Outputs() { return {1, {{1, 1}, {0, 2}, {0, 3}, {0, 4}}}; }

TEST(AlarmText, SmallElementsByteForByte) {
    // Each field gets a different value, so two swapped attributes would show. The negative value
    // and the largest 32-bit value must come out as they are: the writer corrects nothing.
    AudioAlarm a = {1, -2, 3, 2147483647};
    EXPECT_EQ(Take(XMLGET_AudioAlarmConfig(&a)),
              "<AudioAlarm\r\nenable_babycry=\"1\"\r\nsensity_babycry=\"-2\"\r\nenable_lsd=\"3\"\r\n"
              "sensity_lsd=\"2147483647\"\r\n/>\r\n");

    // Zeroed first because the whole record is compared with memcmp further down, including the
    // bytes after the end of each string.
    SMSAlarm s = {};
    s.enable = 1;
    s.min_interval = 60;
    s.playresult = -1;
    // Fills 63 of the 64 bytes and leaves the last one zero from the initialisation, so the
    // longest number that fits is written without losing its terminator.
    memset(s.dstnumber, '9', sizeof s.dstnumber - 1);
    // Holds the three characters that have to be escaped inside a quoted attribute. They are
    // expected as &lt; &amp; and &quot; in the text, and as the plain characters again after
    // reading.
    strcpy(s.content, "a<b & \"c\"");
    const std::string sms = Take(XMLGET_SMSAlarmConfig(&s));
    EXPECT_EQ(sms, "<SMSAlarm enable=\"1\" min_interval=\"60\" playresult=\"-1\" dstnumber=\"" + std::string(63, '9') +
                       "\" content=\"a&lt;b &amp; &quot;c&quot;\" />");
    SMSAlarm back;
    // A pattern other than zero, so that a byte the reader leaves alone differs from the zeroed
    // original and fails the memcmp.
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Alarm_getSMSByXml(&back, sms.c_str()), 0);
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
    // The content has 100 characters, more than the field holds. The read still succeeds with 0
    // and cuts the string, leaving room for the terminator.
    const std::string long_content = "<SMSAlarm content=\"" + std::string(100, 'x') + "\"/>";
    ASSERT_EQ(Alarm_getSMSByXml(&back, long_content.c_str()), 0);
    EXPECT_EQ(strlen(back.content), 63u) << "63 characters are taken";

    StorageFullAlarm f = {1, 90, Outputs()};
    EXPECT_EQ(Take(XMLGET_SFAlarmConfig(&f)), std::string("<StorageFullAlarm\r\nEnable=\"1\"\r\nThreshold=\"90\"\r\n>\r\n"
                                                          "<AlarmAction>\r\n") +
                                                  kOutputs + "</AlarmAction>\r\n</StorageFullAlarm>\r\n");

    TempHumidityAlarm t = {};
    // Walks the sixteen settings as one run of int32_t starting at temp_enable. This works only
    // while they stand next to each other in the record, in the order of names below; a field
    // added or moved in between needs a change here too.
    int32_t* v = &t.temp_enable;
    // Gives the values -8 to 7, all different, so an attribute written from the wrong field is
    // noticed. The loop that builds the expected text uses the same k - 8.
    for (int k = 0; k < 16; ++k) v[k] = k - 8;
    t.output_action = Outputs();
    const char* names[] = {"temp_enable", "temp_upper_limit", "temp_lower_limit", "temp_range_lower", "temp_range_upper",
                           "humidity_enable", "humidity_upper_limit", "humidity_lower_limit", "humidity_range_lower",
                           "humidity_range_upper", "voc_enable", "voc_good", "voc_TracePollution",
                           "voc_LightPollution", "voc_ModeratePollution", "voc_HeavyPollution"};
    std::string want = "<Temp_humidity\r\n";
    for (int k = 0; k < 16; ++k) want += std::string(names[k]) + "=\"" + std::to_string(k - 8) + "\"\r\n";
    want += std::string(">\r\n<AlarmAction>\r\n") + kOutputs + "</AlarmAction>\r\n</Temp_humidity>\r\n";
    EXPECT_EQ(Take(XMLGET_temp_humidityAlarmConfig(&t)), want);
}

// The start tag and the action tag of each larger element, from a record
// whose every field differs.
TEST(AlarmText, StartAndActionTagsOfEveryAlarm) {
    // The arming flag is written as two switches as well. Flag 3 gives EnableDay 0 and EnableNight
    // 1 here, flag 2 gives 1 and 0 in the face detection record below, and flag 1 gives 1 and 1 in
    // the output channel test.
    PdAlarm pd = {};
    pd.Enable = 1; pd.arming_flag = 3; pd.Type = 16; pd.xPos = 1; pd.yPos = 2; pd.width = 3; pd.height = 4;
    pd.drawrect = 5; pd.draw_human = 6; pd.track_human = 7; pd.rect_twinkle = 8; pd.auto_zoom = 9;
    // minTargetRate and nonMotionFilter take the two ends of the signed 16-bit range, -32768 and
    // 32767, to show that both are written with their sign and without loss.
    pd.gunball_track_mode = 255; pd.Threshold = 75; pd.Sensitivity = 6; pd.minTargetRate = -32768;
    pd.nonMotionFilter = 32767; pd.light_twinkle.flag = 1; pd.notify_alarmserver.flag = 2; pd.alarm_led.flag = 3;
    pd.alarm_push.flag = 0;
    FaceDetectAlarm fd = {};
    fd.Enable = 1; fd.arming_flag = 2; fd.xPos = 5; fd.yPos = 6; fd.width = 7; fd.height = 8; fd.drawrect = 9;
    fd.Threshold = 10; fd.Sensitivity = 11;
    LprAlarm lpr = {};
    lpr.Enable = 1; lpr.arming_flag = 1; lpr.drawrect = 2; lpr.draw_target = 3; lpr.drawosd = 4; lpr.playvoice = 5;
    lpr.notify_alarmserver.flag = 1; lpr.alarm_push.flag = 0; lpr.Sensitivity = 60; lpr.detectionmode = 2;
    lpr.actionInterval = 30;
    // The value begins with a quote, so a writer that did not escape it would end the attribute at
    // once and the text would no longer parse.
    strcpy(lpr.snapQuality, "\"high\"&<");
    FlameAndFlumesAlarm fl = {};
    fl.Enable = 1; fl.arming_flag = 0; fl.Sensitivity = 70; fl.actionInterval = 5; fl.drawrect = 1; fl.draw_target = 2;
    // Leaves only the last byte for the terminator, which the zeroed record provides. The expected
    // text repeats the same 31 letters.
    memset(fl.snapQuality, 'q', sizeof fl.snapQuality - 1);
    fl.light_twinkle.flag = 2; fl.notify_alarmserver.flag = 3; fl.alarm_led.flag = 1; fl.alarm_push.flag = 1;
    VideoRegionAiAlarm ra = {};
    ra.Enable = 1; ra.arming_flag = 4; ra.drawrect = 1; ra.draw_target = 0; ra.alarm_push.flag = 1;
    // The third value, 4000000000, is larger than a signed 32-bit number can be, so it checks that
    // type_filter is written unsigned, while the -3 after it checks that mode is written signed.
    // Rules 1 and 3 stay zero and are written all the same.
    ra.rule[1] = {1, 50, 4000000000u, -3, 10};
    MotionDetectAlarm md = {};
    // The grid size is packed into one number, columns in the low 16 bits and rows in the high 16:
    // 22 + 18 * 65536 = 1179670. That makes 22 * 18 = 396 cells, the number of characters set on
    // the next line.
    md.Enable = 1; md.arming_flag = 1; md.BlockCount = 22 + 18 * 65536;
    memset(md.BlockConfig, '1', 396);
    md.Sensitivity = 3; md.AlarmThreshold = 4; md.DayNightSwitch = 1; md.NightSensitivity = 5;
    // Clock times are written with each part padded by a space to two places, so 18, 5, 0 becomes
    // "18: 5: 0" and 6, 30, 59 becomes " 6:30:59".
    md.NightAlarmThreshold = 6; md.NightStartTime = {18, 5, 0}; md.NightEndTime = {6, 30, 59};
    md.alarm_push.flag = 1;
    VideoCoverAlarm vc = {1, 20, 5, 40, {}, {}, {}};
    VideoGateAlarm vg = {};
    vg.Enable = 1; vg.arming_flag = 2; vg.drawrect = 255; vg.draw_target = 1;
    // The values stand in the order of the record, which is not that of the text: Enable,
    // sensitivity, type, fromx, fromy, tox, toy, direction. The smallest int is spelled
    // -2147483647 - 1 because 2147483648 does not fit an int before the minus sign is applied.
    vg.line[0] = {1, 100, 4294967295u, -1, -2, 2147483647, -2147483647 - 1, 3};
    // Flag 4 brings its own block of time spans into the action. The record has none, so an empty
    // timespan_light_twinkle pair is expected; flags 1 to 3 in the other records add no such
    // block.
    vg.light_twinkle.flag = 4; vg.alarm_push.flag = 1;

    const struct {
        // The complete text from the writer. It is taken while the table is built, so the records
        // above must be filled in by then.
        std::string text;
        // Must match at the very beginning of the text. Most of these run on into the first child
        // element, which also fixes what follows the start tag. It is a std::string because two of
        // the values are put together from repeated characters.
        std::string start;
        // May stand anywhere in the text, as it is only searched for. It runs on past the action
        // tag, so the element that follows is checked as well.
        const char* action;
    } cases[] = {
        {Take(XMLGET_PdAlarmConfig(&pd)),
         "<VideoPD Enable=\"1\" arming_flag=\"3\" EnableDay=\"0\" EnableNight=\"1\" Type=\"16\" Threshold=\"75\" "
         "Sensitivity=\"6\" minTargetRate=\"-32768\" nonMotionFilter=\"32767\" xPos=\"1\" yPos=\"2\" width=\"3\" "
         "height=\"4\">\r\n<Polygon PointCnt=\"0\">\r\n</Polygon>\r\n<EnableTimeList>\r\n",
         "<AlarmAction drawrect=\"5\" draw_human=\"6\" track_human=\"7\" auto_zoom=\"9\" gunball_track_mode=\"255\" "
         "rect_twinkle=\"8\"  light_twinkle=\"1\" notify_alarmserver=\"2\" alarm_led=\"3\"  alarm_push=\"0\" >\r\n"
         "<IOOutputAction>\r\n"},
        {Take(XMLGET_FdAlarmConfig(&fd)),
         "<FaceDetect Enable=\"1\" arming_flag=\"2\" EnableDay=\"1\" EnableNight=\"0\" Threshold=\"10\" "
         "Sensitivity=\"11\" xPos=\"5\" yPos=\"6\" width=\"7\" height=\"8\">\r\n<EnableTimeList>\r\n",
         "<AlarmAction drawrect=\"9\" >\r\n<IOOutputAction>\r\n"},
        {Take(XMLGET_LprAlarmConfig(&lpr)),
         "<Lpr Enable=\"1\" arming_flag=\"1\" Sensitivity=\"60\" detectionmode=\"2\" actionInterval=\"30\" "
         "snapQuality=\"&quot;high&quot;&amp;&lt;\"  >\r\n<Polygon PointCnt=\"0\">\r\n</Polygon>\r\n<TimeSpanCfg ",
         "<AlarmAction drawosd=\"4\" playvoice=\"5\" notify_alarmserver=\"1\" alarm_push=\"0\"  drawrect=\"2\"  "
         "draw_target=\"3\" >\r\n</AlarmAction>\r\n</Lpr>\r\n"},
        {Take(XMLGET_FlameAndFlumesAlarmConfig(&fl)),
         ("<FlameAndFlumes Enable=\"1\" arming_flag=\"0\" Sensitivity=\"70\" actionInterval=\"5\" snapQuality=\"" +
          std::string(31, 'q') + "\"  >\r\n<Polygon PointCnt=\"0\">\r\n</Polygon>\r\n<TimeSpanCfg "),
         "<AlarmAction drawrect=\"1\" draw_target=\"2\"  light_twinkle=\"2\" notify_alarmserver=\"3\" alarm_led=\"1\"  "
         "alarm_push=\"1\" >\r\n<IOOutputAction>\r\n"},
        {Take(XMLGET_RegionAiAlarmConfig(&ra)),
         "<VideoRegionAi Enable=\"1\" arming_flag=\"4\" >\r\n<Polygon PointCnt=\"0\">\r\n</Polygon>\r\n"
         "<Rule1 enable=\"0\" sensitivity=\"0\" type_filter=\"0\" mode=\"0\" stayseconds=\"0\" />\r\n"
         "<Rule2 enable=\"1\" sensitivity=\"50\" type_filter=\"4000000000\" mode=\"-3\" stayseconds=\"10\" />\r\n"
         "<Rule3 ",
         "<AlarmAction drawrect=\"1\" draw_target=\"0\" light_twinkle=\"0\" notify_alarmserver=\"0\" alarm_led=\"0\"  "
         "alarm_push=\"1\" >\r\n<IOOutputAction>\r\n"},
        {Take(XMLGET_MDAlarmConfig(&md)),
         ("<MotionDetectAlarm\r\nEnable=\"1\"\r\narming_flag=\"1\"\r\nBlockCount=\"1179670\"\r\nBlockConfig=\"" +
          std::string(396, '1') +
          "\"\r\nSensitivity=\"3\"\r\nAlarmThreshold=\"4\"\r\nDayNightSwitch=\"1\"\r\nNightSensitivity=\"5\"\r\n"
          "NightAlarmThreshold=\"6\"\r\nNightStartTime=\"18: 5: 0\"\r\nNightEndTime=\" 6:30:59\"\r\n>\r\n"
          "<EnableTimeList>\r\n"),
         "<AlarmAction light_twinkle=\"0\" notify_alarmserver=\"0\"  alarm_led=\"0\"  alarm_push=\"1\" >\r\n"
         "<IOOutputAction>\r\n"},
        {Take(XMLGET_VideoGateAlarmConfig(&vg)),
         "<VideoGate Enable=\"1\" arming_flag=\"2\" >\r\n<Line1 fromx=\"-1\" fromy=\"-2\" tox=\"2147483647\" "
         "toy=\"-2147483648\" EnableDay=\"1\" EnableNight=\"0\" Enable=\"1\" sensitivity=\"100\" "
         "type=\"4294967295\" direction=\"3\" />\r\n<Line2 fromx=\"0\" ",
         "<AlarmAction drawrect=\"255\" draw_target=\"1\" light_twinkle=\"4\" notify_alarmserver=\"0\"  "
         "alarm_led=\"0\"  alarm_push=\"1\" >\r\n<timespan_light_twinkle>\r\n</timespan_light_twinkle>\r\n"
         "<IOOutputAction>\r\n"},
        {Take(XMLGET_VCAlarmConfig(&vc)),
         "<VideoCoverAlarm\r\nEnable=\"1\"\r\nSensitivity=\"20\"\r\nthreadhold_second=\"5\"\r\n"
         "backgroundUpdateSecond=\"40\"\r\n>\r\n<EnableTimeList>\r\n",
         "<AlarmAction>\r\n<IOOutputAction>\r\n"},
    };
    // The two comparisons cover only parts of each text, so the whole text also goes through
    // xmllint, which catches a tag left open or badly nested in between.
    for (const auto& c : cases) {
        EXPECT_EQ(c.text.compare(0, c.start.size(), c.start), 0) << c.text;
        EXPECT_NE(c.text.find(c.action), std::string::npos) << c.text;
        EXPECT_TRUE(doctest::XmllintAccepts(c.text)) << c.text;
    }
}

TEST(AlarmText, InputChannelsWithPtzAndArmingSpans) {
    // The zeroed record matters for the comparison at the end, which goes over every byte of it,
    // the unused rest of each string and array included.
    InputAlarm in = {};
    in.count = 9;  // clamped to the four channels
    for (int k = 0; k < 4; ++k) {
        InputAlarmChannel& c = in.channel[k];
        c.Enable = 1;
        c.PortIndex = k + 1;
        strcpy(c.ChannelType, "in&put");
        memset(c.TriggerType, 'H', sizeof c.TriggerType - 1);
        // Seven equal days appear twice in the text: as a single Workday entry with Day 7, from
        // 0:00 to 23:59, and as day0 to day6 in TimeSpanCfg, each 16777215, that is 24 set bits.
        c.time_span = {TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS,
                       TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS};
        c.output_action = Outputs();
        c.light_twinkle.flag = 1;
        c.notify_alarmserver.flag = 4;
        // Flag 4 goes with a list of time spans. Its one span, 8:00 to 20:00, is expected in a
        // timespan_notify_alarmserver block placed before the outputs.
        c.notify_alarmserver.timespan_num = 1;
        c.notify_alarmserver.timespan[0] = {{8, 0, 0}, {20, 0, 0}};
        c.notify_sms.flag = 0;
        strcpy(c.ptz_action.ActionType, "PositionLoop");
        c.ptz_action.Enable = 1;
        c.ptz_action.Interval = 5;
        c.ptz_action.Duration = 6;
        // PositionNum decides how many PTZPosition elements are written: one, holding the index 3
        // set on the next line.
        c.ptz_action.PositionNum = 1;
        c.ptz_action.PositionIndex[0] = 3;
        c.audio_play.Times = 1;
        SetAllDayTimeSpan(&c.audio_play.arming);  // what enable_flag other than 4 reads as
    }
    const std::string text = Take(XMLGET_InputAlarmConfig(&in));
    // Expected text of the first channel. The other three differ only in PortIndex, and 2, 3 and 4
    // have one digit just like 1, so this length holds for each of the four channels.
    const std::string channel =
        "<AlarmChannel\r\nPortIndex=\"1\"\r\nChannelType=\"in&amp;put\"\r\nTriggerType=\"" + std::string(31, 'H') +
        "\"\r\nEnable=\"1\"\r\n>\r\n<EnableTimeList>\r\n<Workday\r\nDay=\"7\"\r\n>\r\n<TimeSpan\r\n"
        "StartTime=\" 0: 0: 0\"\r\nEndTime=\"23:59: 0\"\r\n/>\r\n</Workday>\r\n</EnableTimeList>\r\n"
        "<TimeSpanCfg " + Repeat("", 0) +
        " day0=\"16777215\"  day1=\"16777215\"  day2=\"16777215\"  day3=\"16777215\"  day4=\"16777215\"  "
        "day5=\"16777215\"  day6=\"16777215\"  />\r\n"
        "<AlarmAction light_twinkle=\"1\" notify_alarmserver=\"4\" notify_sms=\"0\" >\r\n"
        "<timespan_notify_alarmserver>\r\n<TimeSpan StartTime=\" 8: 0: 0\" EndTime=\"20: 0: 0\" />\r\n"
        "</timespan_notify_alarmserver>\r\n" + std::string(kOutputs) +
        "<PTZAction\r\nEnable=\"1\"\r\nActionType=\"PositionLoop\"\r\n>\r\n<PositionLoop\r\nInterval=\"5\"\r\n"
        "Duration=\"6\"\r\n>\r\n<PTZPosition\r\nPositionIndex=\"3\"\r\n/>\r\n</PositionLoop>\r\n</PTZAction>\r\n"
        "<AudioPlayAction Enable=\"0\" EnableNight=\"0\" enable_flag=\"0\" Times=\"1\" Intervel=\"0\" FileName=\"\" >\r\n"
        "</AudioPlayAction>\r\n</AlarmAction>\r\n</AlarmChannel>\r\n";
    EXPECT_EQ(text.substr(0, 14 + channel.size()), "<InputAlarm>\r\n" + channel) << text;
    // The 14 is the length of the start tag with its line break and the 15 that of the end tag.
    // With a count of 9 in the record, this size proves that nothing beyond the fourth channel was
    // written.
    EXPECT_EQ(text.size(), 14 + 4 * channel.size() + 15) << "four channels and the end tag";
    EXPECT_TRUE(doctest::XmllintAccepts(text));

    InputAlarm back;
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Alarm_getInputByXml(&back, text.c_str()), 0);
    EXPECT_EQ(back.count, 4);
    // Start from the record that was written and change only what a round trip alters: the channel
    // count of 9 comes back as 4, and so does the output count of each channel.
    InputAlarm want = in;
    want.count = 4;
    for (InputAlarmChannel& c : want.channel) c.output_action.count = 4;  // all four are written, so read
    // Compares byte by byte rather than with one memcmp, so that a failure names the offset of the
    // first byte that differs.
    for (size_t b = 0; b < sizeof want; ++b)
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(&back)[b], reinterpret_cast<const uint8_t*>(&want)[b]) << "byte " << b;
    // A fifth channel is ignored; lookups find a channel by its port.
    std::string five = "<InputAlarm>";
    // The ports run from 10 to 14. Port 13 therefore lands in the last of the four slots and can
    // be found, while 14 belongs to the dropped fifth channel and gives a null pointer.
    for (int k = 0; k < 5; ++k) five += "<AlarmChannel PortIndex=\"" + std::to_string(10 + k) + "\"/>";
    five += "</InputAlarm>";
    ASSERT_EQ(Alarm_getInputByXml(&back, five.c_str()), 0);
    EXPECT_EQ(back.count, 4);
    EXPECT_EQ(GetAlarmChannelByID(&back, 13), &back.channel[3]);
    EXPECT_EQ(GetAlarmChannelByID(&back, 14), nullptr);
    back.count = 1000;  // a count from another process is clamped
    EXPECT_EQ(GetAlarmChannelByID(&back, 99), nullptr);
    InputAlarmChannel one;
    // This reader takes a single channel and finds the AlarmChannel element below some other root;
    // the PTZ test further down hands it the element as the root itself.
    ASSERT_EQ(InputAlarm_getAlarmChannelCfgByXml(&one, "<x><AlarmChannel PortIndex=\"2\" Enable=\"1\"/></x>"), 0);
    EXPECT_EQ(one.PortIndex, 2);
    EXPECT_EQ(one.Enable, 1);
}

TEST(AlarmText, OutputChannelsAlwaysFour) {
    OutPutAlarm o = {};
    // Only one channel is counted, yet the text must contain ports 2 and 3 as well: unlike the
    // reader and the lookup, the writer does not go by the count.
    o.count = 1;
    for (int k = 0; k < 4; ++k) {
        o.channel[k].PortIndex = k + 1;
        o.channel[k].Duration = 10;
        strcpy(o.channel[k].ChannelType, "output");
        strcpy(o.channel[k].TriggerType, k == 1 ? "LOW" : "HIGH");
        // The flags run from 0 to 3. Channel 2 has flag 1, so all four day and night attributes in
        // the text below are expected to be 1.
        o.channel[k].arming.flag = k;
    }
    const std::string text = Take(XMLGET_OutputAlarmConfig(&o));
    EXPECT_EQ(text.compare(0, 17, "<OutputAlarm>\r\n<O"), 0);
    EXPECT_NE(text.find("<OutputChannel\r\nPortIndex=\"2\"\r\nChannelType=\"output\"\r\nTriggerType=\"LOW\"\r\n"
                        "Duration=\"10\"\r\nenable_flag=\"1\" DayEnable=\"1\"\r\nNightEnable=\"1\"\r\nEnableDay=\"1\"\r\n"
                        "EnableNight=\"1\"\r\n/>\r\n<OutputChannel\r\nPortIndex=\"3\""),
              std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 22), "\r\n/>\r\n</OutputAlarm>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    OutPutAlarm back;
    memset(&back, 0x5A, sizeof back);
    // The first channel falls back to its defaults as a whole: its port 7 and duration 3 are
    // dropped for 1 and 10. The second names no port and gets its position, 2, but keeps its own
    // duration and trigger.
    ASSERT_EQ(Alarm_getOutputByXml(&back, "<OutputAlarm><OutputChannel PortIndex=\"7\" TriggerType=\"\" Duration=\"3\"/>"
                                          "<OutputChannel Duration=\"30\" TriggerType=\"LOW\"/></OutputAlarm>"), 0);
    EXPECT_EQ(back.count, 2);
    EXPECT_EQ(back.channel[0].PortIndex, 1);
    EXPECT_EQ(back.channel[0].Duration, 10) << "an empty trigger takes the defaults again";
    EXPECT_STREQ(back.channel[0].TriggerType, "HIGH");
    EXPECT_EQ(back.channel[1].Duration, 30);
    EXPECT_STREQ(back.channel[1].TriggerType, "LOW");
    // The count is 2, but the slots behind it are filled with defaults too, in place of the 0x5A
    // bytes. They can be used by index even though the lookup by port passes over them.
    for (int k = 2; k < 4; ++k) {
        EXPECT_EQ(back.channel[k].PortIndex, k + 1);
        EXPECT_STREQ(back.channel[k].ChannelType, "output");
        EXPECT_EQ(back.channel[k].arming.flag, 1);
    }
    EXPECT_EQ(GetOutputChannelByID(&back, 2), &back.channel[1]);
    EXPECT_EQ(GetOutputChannelByID(&back, 3), nullptr) << "only the count channels are searched";
}

TEST(AlarmReaders, DefaultsAndCorrections) {
    MotionDetectAlarm md;
    // Cleared with zeros and not with a pattern, because cells already in the record survive a
    // read that brings no BlockConfig, as the third read below shows. Only a record without cells
    // gets its grid filled in from BlockCount.
    memset(&md, 0, sizeof md);
    ASSERT_EQ(Alarm_getMotionDetectByXml(&md, "<MotionDetectAlarm Enable=\"7\" BlockCount=\"1179670\"/>"), 0);
    EXPECT_EQ(md.Enable, 1);
    EXPECT_EQ(md.arming_flag, 1) << "without arming_flag: Enable 1 arms it";
    EXPECT_EQ(std::string(md.BlockConfig), std::string(396, '1'));
    EXPECT_EQ(md.alarm_push.flag, 1);
    // BlockCount 65539 is 1 * 65536 + 3, one row of three columns, so three cells are filled in
    // and the 396 from the read before are gone. The Enable of -1 is corrected to 0, as 7 became 1
    // above.
    ASSERT_EQ(Alarm_getMotionDetectByXml(&md, "<MotionDetectAlarm Enable=\"-1\" BlockConfig=\"\" BlockCount=\"65539\"/>"), 0);
    EXPECT_EQ(md.Enable, 0);
    EXPECT_EQ(md.arming_flag, 0);
    EXPECT_STREQ(md.BlockConfig, "111");
    ASSERT_EQ(Alarm_getMotionDetectByXml(&md, "<MotionDetectAlarm BlockCount=\"-1\"/>"), 0);
    EXPECT_EQ(strlen(md.BlockConfig), 3u) << "cells are kept when given";

    PdAlarm pd;
    memset(&pd, 0x5A, sizeof pd);
    // EnableNight alone gives arming flag 3 and switches the alarm on. Type 0 is replaced by 16.
    // minTargetRate keeps only the low 16 bits: 70000 - 65536 = 4464.
    ASSERT_EQ(Alarm_getPdByXml(&pd, "<VideoPD EnableNight=\"1\" Type=\"0\" minTargetRate=\"70000\"/>"), 0);
    EXPECT_EQ(pd.Enable, 1);
    EXPECT_EQ(pd.arming_flag, 3);
    EXPECT_EQ(pd.Type, 16);
    EXPECT_EQ(pd.minTargetRate, 4464);
    EXPECT_EQ(pd.nonMotionFilter, 1);
    EXPECT_EQ(pd.gunball_track_mode, 255);
    EXPECT_EQ(pd.alarm_led.flag, 1);
    EXPECT_EQ(pd.output_action.count, 1);
    EXPECT_EQ(pd.output_action.port[0].PortIndex, 1);
    EXPECT_EQ(pd.polygon.PointCnt, 4);
    ASSERT_EQ(Alarm_getPdByXml(&pd, "<VideoPD EnableDay=\"0\"/>"), 0);
    EXPECT_EQ(pd.Enable, 0);
    EXPECT_EQ(pd.arming_flag, 0);

    FaceDetectAlarm fd;
    // Day and night together give arming flag 1, the reverse of how the writer splits that flag
    // into two switches.
    ASSERT_EQ(Alarm_getFdByXml(&fd, "<FaceDetect EnableDay=\"1\" EnableNight=\"1\"/>"), 0);
    EXPECT_EQ(fd.Enable, 1);
    EXPECT_EQ(fd.arming_flag, 1);
    EXPECT_EQ(fd.drawrect, 1);
    EXPECT_EQ(fd.width, 100);

    VideoRegionAiAlarm ra;
    // The switch of a rule is brought to 0 or 1 by its sign: 5 becomes 1 and -5 becomes 0.
    ASSERT_EQ(Alarm_getRegionAiByXml(&ra, "<VideoRegionAi><Rule2 enable=\"5\"/><Rule3 enable=\"-5\"/></VideoRegionAi>"), 0);
    EXPECT_EQ(ra.Enable, 1) << "without arming_flag the rules are on";
    EXPECT_EQ(ra.rule[1].enable, 1);
    EXPECT_EQ(ra.rule[2].enable, 0);
    EXPECT_EQ(ra.alarm_push.flag, 1);
    ASSERT_EQ(Alarm_getRegionAiByXml(&ra, "<VideoRegionAi arming_flag=\"0\"/>"), 0);
    EXPECT_EQ(ra.Enable, 0);

    VideoGateAlarm g;
    // The line has no Enable of its own. Its night switch turns it on, and the line then turns on
    // the whole alarm.
    ASSERT_EQ(Alarm_getVideoGateByXml(&g, "<VideoGate><Line2 EnableDay=\"0\" EnableNight=\"1\"/></VideoGate>"), 0);
    EXPECT_EQ(g.line[1].Enable, 1);
    EXPECT_EQ(g.Enable, 1) << "an enabled line enables the alarm without arming_flag";
    // Once arming_flag is present, an enabled line no longer turns the alarm on. With no Enable in
    // the start tag it stays 0.
    ASSERT_EQ(Alarm_getVideoGateByXml(&g, "<VideoGate arming_flag=\"2\"><Line1 Enable=\"1\"/></VideoGate>"), 0);
    EXPECT_EQ(g.Enable, 0);

    VideoCoverAlarm vc;
    ASSERT_EQ(Alarm_getVideoCoverByXml(&vc, "<VideoCoverAlarm/>"), 0);
    EXPECT_EQ(vc.Sensitivity, 20);
    EXPECT_EQ(vc.threadhold_second, 5);
    EXPECT_EQ(vc.backgroundUpdateSecond, 40);
    EXPECT_EQ(vc.time_span.day3, TIMESPAN_ALL_HOURS);

    LprAlarm lpr;
    ASSERT_EQ(Alarm_getLprByXml(&lpr, ("<Lpr snapQuality=\"" + std::string(40, 's') + "\"/>").c_str()), 0);
    EXPECT_EQ(lpr.Sensitivity, 60);
    EXPECT_EQ(strlen(lpr.snapQuality), 31u);
    EXPECT_EQ(lpr.time_span.day6, TIMESPAN_ALL_HOURS);

    TempHumidityAlarm t;
    ASSERT_EQ(Alarm_getTempHumidityByXml(&t, "<Temp_humidity temp_enable=\"1\"><AlarmAction><AlarmOutputAction>"
                                             "<OutputChannelAction Enable=\"1\"/></AlarmOutputAction></AlarmAction>"
                                             "</Temp_humidity>"), 0);
    EXPECT_EQ(t.temp_range_lower, -50);
    EXPECT_EQ(t.voc_HeavyPollution, 5);
    EXPECT_EQ(t.output_action.count, 1) << "AlarmOutputAction is the channel form here";
    EXPECT_EQ(t.output_action.port[0].Enable, 1);

    AudioAlarm a;
    ASSERT_EQ(Alarm_getAudioByXml(&a, "<AudioAlarm enable_lsd=\"1\"/>"), 0);
    EXPECT_EQ(a.sensity_babycry, 50);
    EXPECT_EQ(a.enable_lsd, 1);

    // Text that does not parse gives -1, and so does a well-formed document without the wanted
    // element, as the next line shows.
    for (const char* bad : {"", "<VideoPD", "<a></b>"}) EXPECT_EQ(Alarm_getPdByXml(&pd, bad), -1) << bad;
    EXPECT_EQ(Alarm_getPdByXml(&pd, "<FaceDetect/>"), -1);
    EXPECT_EQ(Take(XMLGET_PdAlarmConfig(nullptr)), "(null)");
}

TEST(AlarmReaders, PtzActionOfAnInputChannel) {
    std::string xml = "<AlarmChannel><AlarmAction><PTZAction Enable=\"1\" ActionType=\"PositionLoop\">"
                      "<PositionLoop Interval=\"4\" Duration=\"6\">";
    // Offers 25 positions where 20 are kept. The indexes count up from 0, so slot 19 must hold 19:
    // the first twenty are taken and the rest dropped.
    for (int k = 0; k < 25; ++k) xml += "<PTZPosition PositionIndex=\"" + std::to_string(k) + "\"/>";
    xml += "</PositionLoop></PTZAction></AlarmAction></AlarmChannel>";
    InputAlarmChannel c;
    ASSERT_EQ(InputAlarm_getAlarmChannelCfgByXml(&c, xml.c_str()), 0);
    EXPECT_EQ(c.ptz_action.PositionNum, 20);
    EXPECT_EQ(c.ptz_action.PositionIndex[19], 19);
    EXPECT_EQ(c.ptz_action.Interval, 4);
    // An action type the writer does not know. The whole PTZAction element is left out and a
    // message is logged, while the rest of the channel is still written.
    strcpy(c.ptz_action.ActionType, "Spin");
    InputAlarm in = {};
    in.count = 1;
    in.channel[0] = c;
    std::string text;
    const std::string said = camtest::Said([&] { text = Take(XMLGET_InputAlarmConfig(&in)); });
    EXPECT_EQ(text.find("<PTZAction"), std::string::npos);
    EXPECT_NE(doctest::SaidBy(said, "MakePtzActionXml", "unknown pzt action type Spin\n\n"), std::string::npos) << said;
}

}  // namespace
