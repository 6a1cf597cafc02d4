// Schedules, arming, actions and polygons of the alarm elements, and the
// conversions of the older weekly list and output action.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <ixml.h>

#include "camcore/config.h"
#include "config/document_support.h"

namespace {

using doctest::Take;

// Gives day 0 its own mask and the six other days a common one. Bit h stands for the hour from
// h:00 to h:59, so 0x3FF00, bits 8 to 17, is 08:00 to 17:59.
TimeSpanCfg Masks(uint32_t d0, uint32_t rest) { return {d0, rest, rest, rest, rest, rest, rest}; }

// Pads with zeros, as in "08:00:00-17:59:00". The library's own writers pad with spaces (" 8: 0:
// 0"), so this text fits only comparisons of parsed values, not of written XML.
std::string Span(const CfgTimeSpan& s) {
    char buf[32];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d-%02d:%02d:%02d", s.start.hour, s.start.minute, s.start.second,
             s.end.hour, s.end.minute, s.end.second);
    return buf;
}

// Day entries as "day:span,span;..." for compact expectations.
std::string ListText(const TimeSpanList& l) {
    // Each day ends with ";", and a list without days gives an empty string. The counts in the
    // list are followed as they are, so they must lie within its arrays.
    std::string out;
    for (int d = 0; d < l.day_num; ++d) {
        out += std::to_string(l.day[d].Day) + ":";
        for (int s = 0; s < l.day[d].span_num; ++s) out += (s ? "," : "") + Span(l.day[d].span[s]);
        out += ";";
    }
    return out;
}

// Adjacent hours join into one span, which ends at minute 59 of its last hour. Day 7 stands for
// the whole week when every hour of every day is set; otherwise each day with hours has its own
// entry and an empty day has none. Hours 23 and 0 of one mask stay two spans, as 0x800001 shows.
TEST(AlarmSchedule, MasksToTheOlderList) {
    const struct {
        TimeSpanCfg masks;
        const char* list;
    } cases[] = {
        {Masks(0xFFFFFF, 0xFFFFFF), "7:00:00:00-23:59:00;"},
        {Masks(0x3FF00, 0xFFFFFF),
         "0:08:00:00-17:59:00;1:00:00:00-23:59:00;2:00:00:00-23:59:00;3:00:00:00-23:59:00;4:00:00:00-23:59:00;"
         "5:00:00:00-23:59:00;6:00:00:00-23:59:00;"},
        {Masks(0x800001, 0), "0:00:00:00-00:59:00,23:00:00-23:59:00;"},
        {Masks(0xFF000000u, 0), ""},  // only the 24 low bits count
        {Masks(0x555555, 0),
         "0:00:00:00-00:59:00,02:00:00-02:59:00,04:00:00-04:59:00,06:00:00-06:59:00,08:00:00-08:59:00,"
         "10:00:00-10:59:00,12:00:00-12:59:00,14:00:00-14:59:00,16:00:00-16:59:00,18:00:00-18:59:00,"
         "20:00:00-20:59:00,22:00:00-22:59:00;"},
    };
    for (const auto& c : cases) {
        TimeSpanList list;
        // Filled with a pattern so that a count or time which the conversion forgets to set shows
        // up in the comparison.
        memset(&list, 0x5A, sizeof list);
        ASSERT_EQ(TransTimeSpan2Old(&c.masks, &list), 0);
        EXPECT_EQ(ListText(list), c.list);
        // Back again: the same hours (a list that sets nothing is every hour).
        TimeSpanCfg back;
        ASSERT_EQ(TransTimeSpan2New(&list, &back), 0);
        TimeSpanCfg want = c.masks;
        // A list cannot carry bits 24 to 31, so they are taken off the expected masks before the
        // round trip is compared.
        for (uint32_t* d : {&want.day0, &want.day1, &want.day2, &want.day3, &want.day4, &want.day5, &want.day6})
            *d &= TIMESPAN_ALL_HOURS;
        // The mask 0xFF000000 takes this path: it yields an empty list, and the way back gives all
        // hours on all seven days, not the zeros that were left after trimming.
        if (list.day_num == 0) SetAllTimeSpan(&want);
        EXPECT_EQ(memcmp(&back, &want, sizeof want), 0) << c.list;
    }
    EXPECT_EQ(TransTimeSpan2Old(nullptr, nullptr), -1);
}

// A span sets each hour it touches, and an end on the full hour does not touch that hour: 08:30 to
// 09:00 sets bit 8 alone, 08:30 to 09:15 sets bits 8 and 9 (3u << 8). Day 7 sets the span on every
// day. If nothing in the list sets an hour, the result is every hour on every day.
TEST(AlarmSchedule, OlderListToMasks) {
    const struct {
        int day;
        CfgTimeSpan span;
        // Day 1 shows what happens to a day the list does not name: it stays 0 once another day
        // has an hour, as in the last case, where 0xFFFFC0 is bits 6 to 23 of day 0.
        uint32_t day0, day1;  // masks of days 0 and 1 after reading
    } cases[] = {
        {7, {{8, 30, 0}, {9, 0, 0}}, 1u << 8, 1u << 8},
        {7, {{8, 30, 0}, {9, 15, 0}}, 3u << 8, 3u << 8},
        {1, {{22, 0, 0}, {23, 30, 0}}, 0, 3u << 22},
        {0, {{10, 0, 0}, {10, 0, 0}}, TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS},  // sets nothing: every hour
        {0, {{25, 0, 0}, {26, 0, 0}}, TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS},  // skipped
        {8, {{1, 0, 0}, {2, 0, 0}}, TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS},    // day 8 skipped
        {-1, {{1, 0, 0}, {2, 0, 0}}, TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS},   // as unsigned: skipped
        {0, {{5, 60, 0}, {24, 0, 0}}, 0xFFFFC0u, 0},  // minute 60 starts an hour later; 24:00 ends the day
    };
    for (const auto& c : cases) {
        TimeSpanList list = {};
        list.day_num = 1;
        list.day[0].Day = c.day;
        list.day[0].span_num = 1;
        list.day[0].span[0] = c.span;
        TimeSpanCfg m;
        // The pattern shows that the conversion writes the masks from nothing instead of adding
        // hours to what was there.
        memset(&m, 0x5A, sizeof m);
        ASSERT_EQ(TransTimeSpan2New(&list, &m), 0);
        EXPECT_EQ(m.day0, c.day0) << c.day << " " << Span(c.span);
        EXPECT_EQ(m.day1, c.day1) << c.day << " " << Span(c.span);
    }
    // Counts beyond the arrays are bounded, not followed.
    TimeSpanList big = {};
    // The rest of the list is zero, so what lies within the arrays adds nothing: the other days
    // have no spans, and the other spans run from 00:00 to 00:00. Only the one real span may
    // appear in the result.
    big.day_num = 1000;
    big.day[0].Day = 2;
    big.day[0].span_num = 100000;
    big.day[0].span[0] = {{3, 0, 0}, {4, 0, 0}};
    TimeSpanCfg m;
    ASSERT_EQ(TransTimeSpan2New(&big, &m), 0);
    EXPECT_EQ(m.day2, 1u << 3);
}

// Both elements fill the same time_span. The list case with 01:00 to 02:59 gives 6, which is bits
// 1 and 2. In a TimeSpanCfg, a zero stays zero while another day has an hour (day0="1" day3="0"),
// but when no given mask has an hour the result is every hour, even for the day that was written
// as 0.
TEST(AlarmSchedule, ListElementAndMasksElementRead) {
    TimeSpanCfg m;
    const struct {
        const char* xml;
        uint32_t day0, day3;
    } cases[] = {
        {"<VideoLostAlarm><EnableTimeList></EnableTimeList></VideoLostAlarm>", TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS},
        {"<VideoLostAlarm><EnableTimeList><Workday Day=\"3\"><TimeSpan StartTime=\"01:00:00\" EndTime=\"02:59:00\"/>"
         "</Workday><Other/></EnableTimeList></VideoLostAlarm>", 0, 6},
        // The later element wins.
        {"<VideoLostAlarm><TimeSpanCfg day0=\"1\" day3=\"0\"/><EnableTimeList><Workday Day=\"0\">"
         "<TimeSpan StartTime=\"05:00:00\" EndTime=\"06:00:00\"/></Workday></EnableTimeList></VideoLostAlarm>",
         1u << 5, 0},
        {"<VideoLostAlarm><EnableTimeList><Workday Day=\"0\"><TimeSpan StartTime=\"05:00:00\" EndTime=\"06:00:00\"/>"
         "</Workday></EnableTimeList><TimeSpanCfg day0=\"1\" day3=\"0\"/></VideoLostAlarm>", 1, 0},
        {"<VideoLostAlarm><TimeSpanCfg day0=\"0\"/></VideoLostAlarm>", TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS},
    };
    for (const auto& c : cases) {
        VideoLostAlarm v = {};
        ASSERT_EQ(Alarm_getVideoLostByXml(&v, c.xml), 0) << c.xml;
        EXPECT_EQ(v.time_span.day0, c.day0) << c.xml;
        EXPECT_EQ(v.time_span.day3, c.day3) << c.xml;
    }
    // Workdays beyond 7 and spans beyond 24 are ignored.
    std::string many = "<EnableTimeList>";
    // The first entry holds 27 spans: 23 on hour 0, then four on hour 23. The other eight entries
    // hold none, because the loop body does nothing for them.
    for (int d = 0; d < 9; ++d) {
        many += "<Workday Day=\"" + std::to_string(d == 8 ? 6 : 0) + "\">";
        for (int h = 0; h < 24 + (d == 0 ? 3 : 0); ++h)
            if (d == 0 && h < 23)
                many += "<TimeSpan StartTime=\"00:00:00\" EndTime=\"00:30:00\"/>";
            else if (d == 0)
                many += "<TimeSpan StartTime=\"23:00:00\" EndTime=\"23:30:00\"/>";
        many += "</Workday>";
    }
    many += "</EnableTimeList>";
    VideoLostAlarm v = {};
    ASSERT_EQ(Alarm_getVideoLostByXml(&v, ("<VideoLostAlarm>" + many + "</VideoLostAlarm>").c_str()), 0);
    // Bit 23 comes from the 24th span, so this shows that the last permitted span is still read.
    EXPECT_EQ(v.time_span.day0, 1u | 1u << 23);
    EXPECT_EQ(v.time_span.day6, 0u) << "the ninth entry is not read";

    // Cleared first, so the full mask of day 6 below can only have come from the call.
    memset(&m, 0, sizeof m);
    EXPECT_EQ(getTimeSpanByXml(&m, "<a><TimeSpanCfg day0=\"0\" day1=\"0\"/></a>"), 0);
    EXPECT_EQ(m.day6, TIMESPAN_ALL_HOURS);
    // Both a document without the element and a text that does not parse give -1.
    EXPECT_EQ(getTimeSpanByXml(&m, "<a/>"), -1);
    EXPECT_EQ(getTimeSpanByXml(&m, "<a"), -1);
    EXPECT_EQ(CheckTimeSpanValid(&m), 0);
}

// The writer puts out the schedule in both forms, the list first and the masks after it. Since the
// later element wins on reading, the masks decide the result, and they hold bits that the list
// cannot.
TEST(AlarmSchedule, MasksAndListTexts) {
    VideoLostAlarm v = {};
    // 0x800001 is hours 0 and 23 and appears in the text as 8388609. The other value has bits
    // above the 24 hours, to show that the mask form keeps them and the list drops them.
    v.time_span = Masks(0x800001, 4000000000u);
    const std::string text = Take(XMLGET_VlAlarmConfig(&v));
    EXPECT_EQ(text,
              "<VideoLostAlarm\r\nEnable=\"0\"\r\n>\r\n<EnableTimeList>\r\n"
              "<Workday\r\nDay=\"0\"\r\n>\r\n<TimeSpan\r\nStartTime=\" 0: 0: 0\"\r\nEndTime=\" 0:59: 0\"\r\n/>\r\n"
              "<TimeSpan\r\nStartTime=\"23: 0: 0\"\r\nEndTime=\"23:59: 0\"\r\n/>\r\n</Workday>\r\n"
              + [] {
                    std::string days;
                    // Starts at day 1 because day 0 is written out above. Neighbouring hours join,
                    // so the seven hours make five spans: 16 with 17 and 21 with 22 are one span
                    // each.
                    for (int d = 1; d < 7; ++d) {
                        days += "<Workday\r\nDay=\"" + std::to_string(d) + "\"\r\n>\r\n";
                        // 4000000000 is 0xEE6B2800: hours 11, 13, 16, 17, 19, 21 and 22 (the
                        // high byte is no hour).
                        for (const char* s : {"11: 0: 0\"\r\nEndTime=\"11:59: 0", "13: 0: 0\"\r\nEndTime=\"13:59: 0",
                                              "16: 0: 0\"\r\nEndTime=\"17:59: 0", "19: 0: 0\"\r\nEndTime=\"19:59: 0",
                                              "21: 0: 0\"\r\nEndTime=\"22:59: 0"})
                            days += std::string("<TimeSpan\r\nStartTime=\"") + s + "\"\r\n/>\r\n";
                        days += "</Workday>\r\n";
                    }
                    return days;
                }() +
                  "</EnableTimeList>\r\n<TimeSpanCfg  day0=\"8388609\"  day1=\"4000000000\"  day2=\"4000000000\"  "
                  "day3=\"4000000000\"  day4=\"4000000000\"  day5=\"4000000000\"  day6=\"4000000000\"  />\r\n"
                  "<AlarmAction>\r\n<IOOutputAction>\r\n"
                  "<OutputChannelAction Enable=\"0\" PortIndex=\"0\" /> \r\n"
                  "<OutputChannelAction Enable=\"0\" PortIndex=\"0\" /> \r\n"
                  "<OutputChannelAction Enable=\"0\" PortIndex=\"0\" /> \r\n"
                  "<OutputChannelAction Enable=\"0\" PortIndex=\"0\" /> \r\n"
                  "</IOOutputAction>\r\n</AlarmAction>\r\n</VideoLostAlarm>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    VideoLostAlarm back = {};
    ASSERT_EQ(Alarm_getVideoLostByXml(&back, text.c_str()), 0);
    // The comparison is exact, with no trimming to 24 hours: 4000000000 comes back whole because
    // TimeSpanCfg is read after the list.
    EXPECT_EQ(memcmp(&back.time_span, &v.time_span, sizeof v.time_span), 0);
}

// Spans are read only under flag 4. Without a span element the whole day applies, while an element
// that is present but empty gives no spans. Of the five TimeSpan elements in the third case, four
// are kept.
TEST(AlarmArming, SpansOfActionFlags) {
    const struct {
        const char* action;
        int32_t flag, spans;
        const char* first;  // first span of alarm_push
    } cases[] = {
        {"alarm_push=\"4\"", 4, 1, "00:00:00-23:59:59"},  // no span element: all day
        {"alarm_push=\"4\"><timespan_alarm_push></timespan_alarm_push", 4, 0, "00:00:00-00:00:00"},
        {"alarm_push=\"4\"><timespan_alarm_push><TimeSpan StartTime=\"08:00:00\" EndTime=\"09:30:00\"/>"
         "<TimeSpan/><TimeSpan/><TimeSpan/><TimeSpan StartTime=\"01:00:00\"/></timespan_alarm_push",
         4, 4, "08:00:00-09:30:00"},
        {"alarm_push=\"2\"><timespan_alarm_push><TimeSpan StartTime=\"08:00:00\"/></timespan_alarm_push", 2, 0,
         "00:00:00-00:00:00"},  // spans only under flag 4
    };
    for (const auto& c : cases) {
        // The case text lands inside the start tag. A case with a child element closes that tag
        // itself and leaves off its own last ">", which is supplied here.
        const std::string xml = std::string("<MotionDetectAlarm><AlarmAction ") + c.action + "></AlarmAction></MotionDetectAlarm>";
        MotionDetectAlarm m = {};
        ASSERT_EQ(Alarm_getMotionDetectByXml(&m, xml.c_str()), 0) << xml;
        EXPECT_EQ(m.alarm_push.flag, c.flag) << xml;
        EXPECT_EQ(m.alarm_push.timespan_num, c.spans) << xml;
        // The first span is compared even when the count is 0; it then shows the zeros that m
        // started with.
        EXPECT_EQ(Span(m.alarm_push.timespan[0]), c.first) << xml;
    }

    ArmingStruct a = {};
    a.flag = 4;
    a.timespan_num = 9;  // written as four at most
    a.timespan[0] = {{8, 0, 0}, {17, 30, 5}};
    // The writer judges start and end separately and writes 0: 0: 0 for a time it does not accept.
    // 24:00:00 is accepted, but 24:01:00, minute 60, second 60 and hour 25 are not, so this span
    // keeps its start and loses its end.
    a.timespan[1] = {{24, 0, 0}, {24, 1, 0}};
    a.timespan[2] = {{1, 60, 0}, {2, 0, 60}};
    a.timespan[3] = {{25, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(Take(MakeArmingDayTimeSpanXml("timespan_alarm_led", &a)),
              "<timespan_alarm_led>\r\n<TimeSpan StartTime=\" 8: 0: 0\" EndTime=\"17:30: 5\" />\r\n"
              "<TimeSpan StartTime=\"24: 0: 0\" EndTime=\" 0: 0: 0\" />\r\n"
              "<TimeSpan StartTime=\" 0: 0: 0\" EndTime=\" 0: 0: 0\" />\r\n"
              "<TimeSpan StartTime=\" 0: 0: 0\" EndTime=\" 0: 0: 0\" />\r\n</timespan_alarm_led>\r\n");
    // The name goes into the opening and closing tags, so it has to be usable as an element name.
    // Empty names, spaces, markup characters and a leading digit are refused as a whole instead of
    // being escaped.
    for (const char* bad : {static_cast<const char*>(nullptr), "", "a b", "x\"/><y", "1st", "t>"})
        EXPECT_EQ(Take(MakeArmingDayTimeSpanXml(bad, &a)), "(null)") << (bad ? bad : "null");
    // Makes the first span the whole day and clears the second, which held 24:00:00 before. The
    // flag is left as it was.
    ASSERT_EQ(SetAllDayTimeSpan(&a), 0);
    EXPECT_EQ(a.flag, 4);
    EXPECT_EQ(a.timespan_num, 1);
    EXPECT_EQ(Span(a.timespan[0]) + Span(a.timespan[1]), "00:00:00-23:59:5900:00:00-00:00:00");
}

// The audio play action and the output channel take their arming from
// enable_flag or from the older day and night switches.
TEST(AlarmArming, EnableFlagOrDayAndNightSwitches) {
    const struct {
        const char* attrs;
        // Flag values for day and night: both on is 1, day only is 2, night only is 3, both off is
        // 0. Audio reads Enable and EnableNight, the output channel DayEnable and NightEnable. So
        // Enable="2" DayEnable="0" is 1 for audio, where night follows day, and 3 for the output,
        // where night is on when absent. Giving enable_flag also yields one span; the switches
        // yield none.
        int32_t audio_flag, output_flag, spans;
    } cases[] = {
        {"", 0, 1, 0},
        {"enable_flag=\"1\"", 1, 1, 1},
        {"enable_flag=\"0\"", 0, 0, 1},
        {"enable_flag=\"4\"", 4, 4, 1},
        {"Enable=\"1\" DayEnable=\"1\"", 1, 1, 0},   // night follows day (audio), is 1 when absent (output)
        {"Enable=\"2\" DayEnable=\"0\"", 1, 3, 0},
        {"Enable=\"1\" EnableNight=\"0\" DayEnable=\"1\" NightEnable=\"0\"", 2, 2, 0},
        {"Enable=\"0\" EnableNight=\"1\" DayEnable=\"0\" NightEnable=\"1\"", 3, 3, 0},
        {"Enable=\"65536\" EnableNight=\"0\" DayEnable=\"0\" NightEnable=\"0\"", 0, 0, 0},  // audio: low 16 bits
        {"Times=\"3\"", 0, 1, 0},
    };
    for (const auto& c : cases) {
        const std::string audio = std::string("<AudioPlayAction ") + c.attrs + "/>";
        VideoCoverAlarm v = {};
        ASSERT_EQ(Alarm_getVideoCoverByXml(&v, ("<VideoCoverAlarm><AlarmAction>" + audio + "</AlarmAction></VideoCoverAlarm>").c_str()), 0);
        EXPECT_EQ(v.audio_play.arming.flag, c.audio_flag) << audio;
        EXPECT_EQ(v.audio_play.arming.timespan_num, c.spans) << audio;
        // Times is 1 unless the attribute is given; only the last case gives it.
        EXPECT_EQ(v.audio_play.Times, strstr(c.attrs, "Times") ? 3 : 1) << audio;
        OutputAlarmChannel o;
        // The pattern proves that the trigger type and duration checked below are defaults set by
        // the reader, not leftovers.
        memset(&o, 0x5A, sizeof o);
        ASSERT_EQ(OutputAlarm_getOutputChannelCfgByXml(&o, (std::string("<OutputChannel ") + c.attrs + "/>").c_str()), 0);
        EXPECT_EQ(o.arming.flag, c.output_flag) << c.attrs;
        EXPECT_EQ(o.arming.timespan_num, c.spans) << c.attrs;
        EXPECT_STREQ(o.TriggerType, "HIGH");
        EXPECT_EQ(o.Duration, 10);
    }
    AudioPlayAction a = {};
    // Flag 4 is written with both older switches at 1 and with the spans inside the element. On
    // reading back, enable_flag decides, otherwise the flag would return as 1.
    a.arming.flag = 4;
    a.arming.timespan_num = 1;
    a.arming.timespan[0] = {{6, 0, 0}, {7, 0, 0}};
    a.Times = 2;
    a.Intervel = 30;
    // Holds the characters that would break a quoted attribute. They have to be escaped on writing
    // and restored on reading for the round trip to match.
    strcpy(a.FileName, "/mnt/a&b\"<c>.wav");
    VideoCoverAlarm v = {};
    v.audio_play = a;
    const std::string text = Take(XMLGET_VCAlarmConfig(&v));
    EXPECT_NE(text.find("<AudioPlayAction Enable=\"1\" EnableNight=\"1\" enable_flag=\"4\" Times=\"2\" Intervel=\"30\" "
                        "FileName=\"/mnt/a&amp;b&quot;&lt;c&gt;.wav\" >\r\n<audio_timespan>\r\n"
                        "<TimeSpan StartTime=\" 6: 0: 0\" EndTime=\" 7: 0: 0\" />\r\n</audio_timespan>\r\n"
                        "</AudioPlayAction>\r\n</AlarmAction>\r\n</VideoCoverAlarm>\r\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    VideoCoverAlarm back = {};
    ASSERT_EQ(Alarm_getVideoCoverByXml(&back, text.c_str()), 0);
    // Compares the whole structure, including the unused spans and the rest of FileName after its
    // end. That works because both sides started from zero.
    EXPECT_EQ(memcmp(&back.audio_play, &a, sizeof a), 0);
}

// One area, output_action, holds either a count with four ports or, when marked, a single output
// with trigger and duration. The test reads both forms into it and then converts the second to the
// first.
TEST(AlarmOutputActionArea, ChannelFormAndMarkedForm) {
    StorageFullAlarm s = {};
    ASSERT_EQ(Alarm_getStorageFullByXml(&s,
        "<StorageFullAlarm><AlarmAction><IOOutputAction>"
        "<OutputChannelAction Enable=\"1\" PortIndex=\"3\"/><OutputChannelAction Enable=\"5\" PortIndex=\"3\"/>"
        "<OutputChannelAction Enable=\"-1\" PortIndex=\"3\"/><OutputChannelAction Enable=\"1\" PortIndex=\"3\"/>"
        "<OutputChannelAction Enable=\"1\" PortIndex=\"3\"/></IOOutputAction></AlarmAction></StorageFullAlarm>"), 0);
    // Five elements were given and four fit. The ports are numbered 1 to 4 by position, whatever
    // PortIndex says, and an Enable of 5 is read as 0.
    EXPECT_EQ(s.output_action.count, 4);
    const OutputChannelAction want[4] = {{1, 1}, {0, 2}, {-1, 3}, {1, 4}};  // -1 only the section check clears
    EXPECT_EQ(memcmp(s.output_action.port, want, sizeof want), 0);

    ASSERT_EQ(Alarm_getStorageFullByXml(&s,
        "<StorageFullAlarm><AlarmAction><AlarmOutputAction Enable=\"1\" PortIndex=\"3\" TriggerType=\"LOW\" "
        "Duration=\"20\"/></AlarmAction></StorageFullAlarm>"), 0);
    // A second view of the same bytes, not a copy, so after the next read m shows the new
    // contents.
    const AlarmOutputActionMarked* m = reinterpret_cast<const AlarmOutputActionMarked*>(&s.output_action);
    EXPECT_EQ(m->form, 1);
    EXPECT_EQ(m->mark, OUTPUT_ACTION_MARK);
    EXPECT_EQ(m->Enable, 1);
    EXPECT_EQ(m->PortIndex, 3);
    EXPECT_EQ(m->TriggerType, 0);
    EXPECT_EQ(m->Duration, 20);
    // An element without attributes gives port 1, trigger type 1 and duration 10. Type 1 is the
    // HIGH of the conversion below, and LOW was 0 above.
    ASSERT_EQ(Alarm_getStorageFullByXml(&s, "<StorageFullAlarm><AlarmAction><AlarmOutputAction/></AlarmAction></StorageFullAlarm>"), 0);
    EXPECT_EQ(m->PortIndex, 1);
    EXPECT_EQ(m->TriggerType, 1);
    EXPECT_EQ(m->Duration, 10);

    OutPutAlarm out = {};
    // Returns 1 because it found the marked form. Trigger and duration move to the first channel
    // of out, and the area is rewritten as one port with the old Enable and number, here 0 and 1.
    EXPECT_EQ(translate_old_output_action(&s.output_action, &out), 1);
    const AlarmOutputAction converted = {1, {{0, 1}, {0, 0}, {0, 0}, {0, 0}}};
    EXPECT_EQ(memcmp(&s.output_action, &converted, sizeof converted), 0);
    EXPECT_EQ(out.count, 1);
    EXPECT_EQ(out.channel[0].Duration, 10);
    EXPECT_STREQ(out.channel[0].TriggerType, "HIGH");
    // The first call removed the mark, so the second finds nothing to convert and returns 0.
    EXPECT_EQ(translate_old_output_action(&s.output_action, &out), 0) << "converted once";

    // The check clears each Enable that is not 0 or 1 and renumbers the ports from 1. The fourth
    // port is renumbered too, although the count says 3, and the count itself stays.
    AlarmOutputAction a = {3, {{5, 9}, {-1, 9}, {1, 9}, {0, 9}}};
    EXPECT_EQ(output_action_valid(&a), 0);
    const AlarmOutputAction checked = {3, {{0, 1}, {0, 2}, {1, 3}, {0, 4}}};
    EXPECT_EQ(memcmp(&a, &checked, sizeof a), 0);
}

// The writer puts out the stored count as it is but no more points than the array holds. The
// reader counts the points it finds, not the PointCnt attribute, and falls back to a rectangle
// when they make no usable area.
TEST(AlarmPolygon, TextAndTheDefaultRectangle) {
    _Polygon p = {};
    p.PointCnt = 12;
    for (int k = 0; k < POLYGON_MAX_POINTS; ++k) p.point[k] = {k, -k * 1000000};
    std::string want = "<Polygon PointCnt=\"12\">\r\n";
    for (int k = 0; k < POLYGON_MAX_POINTS; ++k)
        want += "<Point x=\"" + std::to_string(k) + "\"  y=\"" + std::to_string(-k * 1000000) + "\"/>\r\n";
    want += "</Polygon>\r\n";
    EXPECT_EQ(Take(MakePolygonXml(&p)), want);

    // The rectangle replaces a missing polygon, a single point, and three points that coincide.
    // Three different points are kept, and the count is then 3 even where the attribute says 7.
    const std::string rect = "0,0 100,0 100,100 0,100";
    const struct {
        const char* polygon;
        const char* points;
    } cases[] = {
        {"", rect.c_str()},
        {"<Polygon PointCnt=\"4\"><Point x=\"5\" y=\"5\"/></Polygon>", rect.c_str()},
        {"<Polygon><Point x=\"5\" y=\"5\"/><Point x=\"5\" y=\"5\"/><Point x=\"5\" y=\"5\"/></Polygon>", rect.c_str()},
        {"<Polygon PointCnt=\"7\"><Point x=\"1\" y=\"2\"/><Point x=\"3\" y=\"4\"/><Point x=\"5\" y=\"6\"/></Polygon>",
         "1,2 3,4 5,6"},
    };
    for (const auto& c : cases) {
        LprAlarm l;
        // With the pattern in place, a default rectangle can only come from the reader itself.
        memset(&l, 0x5A, sizeof l);
        ASSERT_EQ(Alarm_getLprByXml(&l, (std::string("<Lpr>") + c.polygon + "</Lpr>").c_str()), 0);
        std::string got;
        for (int k = 0; k < l.polygon.PointCnt; ++k)
            got += (k ? " " : "") + std::to_string(l.polygon.point[k].x) + "," + std::to_string(l.polygon.point[k].y);
        EXPECT_EQ(got, c.points) << c.polygon;
    }
    // Eleven points keep ten.
    std::string eleven = "<Polygon>";
    for (int k = 0; k < 11; ++k) eleven += "<Point x=\"" + std::to_string(k) + "\" y=\"1\"/>";
    eleven += "</Polygon>";
    IXML_Document* doc = ixmlParseBuffer(eleven.c_str());
    ASSERT_NE(doc, nullptr);
    IXML_Element* root = reinterpret_cast<IXML_Element*>(ixmlNode_getFirstChild(reinterpret_cast<IXML_Node*>(doc)));
    memset(&p, 0, sizeof p);
    EXPECT_EQ(ParsePolygonXml(root, &p), 0);
    EXPECT_EQ(p.PointCnt, 10);
    // The points have x = 0 to 10. Finding 9 in the last place shows that the first ten are kept
    // and the eleventh is dropped.
    EXPECT_EQ(p.point[9].x, 9);
    _VQ_POINT_S pt = {};
    EXPECT_EQ(ParsePointXml(reinterpret_cast<IXML_Element*>(ixmlNode_getFirstChild(reinterpret_cast<IXML_Node*>(root))), &pt), 0);
    EXPECT_EQ(pt.x, 0);
    EXPECT_EQ(pt.y, 1);
    // A null element is refused with -1.
    EXPECT_EQ(ParsePolygonXml(nullptr, &p), -1);
    // root and the point elements belong to the document and go with it, so this has to follow
    // their last use.
    ixmlDocument_free(doc);
}

}  // namespace
