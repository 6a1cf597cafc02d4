// The record section: exact element texts, the reading rules of each
// element (widths, corrections, defaults of present elements), the two
// schedule forms, and the section through the configuration file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"
#include "config/record_schedule.h"

namespace {

using doctest::Take;

// Checks the record section in both directions: a filled record must print one exact text, and
// that text must give the record back. The expected text is kept in one constant per element and
// joined in the writer's order, so both the writer test and the file test can use it. Tables of
// small documents then go through a helper that wraps them in the section and reads them over a
// filled record, to show defaults, narrowing and clamping. The schedule gets its own tests, since
// it exists as hour masks and as a list of days with time spans that must agree.
RecordConfig Populated() {
    RecordConfig r;
    memset(&r, 0, sizeof r);
    RecordCommonConfig& c = r.common;
    c.LocalEnable = 1;
    c.RemoteEnable = 0;
    // The & here, and the quotes and angle brackets in the next two strings, cover the characters
    // that need escaping in an attribute value.
    strcpy(c.StorageSequence, "sd,usb&nas");
    strcpy(c.MountParam, "-o \"rw\"");
    strcpy(c.StoragePolicy, "<loop>");
    c.RecordFileSize = 128;
    c.recordFileKeeyDays = -3;
    c.timelapseEnable = 1;
    c.timelapseSec = 60;
    c.timelapseFps = 30;
    c.timelapseFileSize = 512;
    ScheduleRecordConfig& s = r.schedule_record;
    s.Stream = 2;
    strcpy(s.FileFormat, "mp4");
    strcpy(s.MediaType, "av");
    s.LocalStore = 1;
    s.RemoteStore = 1;
    // Bit h of a day stands for the hour starting at h. 0x3FF00 sets bits 8 to 17, which prints as
    // 8:00 to 17:59, and 0x800001 sets bits 0 and 23, which needs two separate spans.
    s.schedule = {0x3FF00, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x800001};
    s.JpegInterval = 5;
    s.FtpUpload = 1;
    s.EmailUpload = 0;
    // These lists follow the field order of the structs, which the expected texts below repeat.
    // Moving a field in a struct would silently shift the values here.
    r.motion_detect_record = {1, "mp4", "video", 5, 30, 1, 0, 1, 1, 1, 0x3u};
    r.motion_detect_capture = {2, -1, 10, 1, 0, 1, 0, 1, 1, 0xFFFFFu};
    // The highest bit of alarmbits is set so that a signed print would show up; the text must say
    // 2147483648.
    r.input_alarm_record = {0, "avi", "av", 0, 10, 0, 1, 0, 0, 0, 0x80000000u};
    r.input_alarm_capture = {0, 3, 0, 0, 0, 0, 1, 0, 2, 7};
    return r;
}

const char kCommonText[] =
    "<Common\r\nLocalEnable=\"1\"\r\nStorageSequence=\"sd,usb&amp;nas\"\r\nRemoteEnable=\"0\"\r\n"
    "MountParam=\"-o &quot;rw&quot;\"\r\nStoragePolicy=\"&lt;loop&gt;\"\r\nRecordFileSize=\"128\"\r\n"
    "recordFileKeeyDays=\"-3\"\r\ntimelapseEnable=\"1\"\r\ntimelapseSec=\"60\"\r\ntimelapseFps=\"30\"\r\n"
    "timelapseFileSize=\"512\"\r\n/>\r\n";

// The writer prints the schedule in both forms, the day list first and the masks after it. Times
// are padded with spaces to two places, and a span ends at minute 59 of its last hour.
const char kScheduleText[] =
    "<ScheduleRecord\r\nStream=\"2\"\r\nFileFormat=\"mp4\"\r\nMediaType=\"av\"\r\nLocalStore=\"1\"\r\n"
    "RemoteStore=\"1\"\r\nJpegInterval=\"5\"\r\nFtpUpload=\"1\"\r\nEmailUpload=\"0\"\r\n>\r\n"
    "<EnableTimeList>\r\n"
    "<Workday\r\nDay=\"0\"\r\n>\r\n<TimeSpan\r\nStartTime=\" 8: 0: 0\"\r\nEndTime=\"17:59: 0\"\r\n/>\r\n</Workday>\r\n"
    "<Workday\r\nDay=\"1\"\r\n>\r\n<TimeSpan\r\nStartTime=\" 0: 0: 0\"\r\nEndTime=\"23:59: 0\"\r\n/>\r\n</Workday>\r\n"
    "<Workday\r\nDay=\"2\"\r\n>\r\n<TimeSpan\r\nStartTime=\" 0: 0: 0\"\r\nEndTime=\"23:59: 0\"\r\n/>\r\n</Workday>\r\n"
    "<Workday\r\nDay=\"3\"\r\n>\r\n<TimeSpan\r\nStartTime=\" 0: 0: 0\"\r\nEndTime=\"23:59: 0\"\r\n/>\r\n</Workday>\r\n"
    "<Workday\r\nDay=\"4\"\r\n>\r\n<TimeSpan\r\nStartTime=\" 0: 0: 0\"\r\nEndTime=\"23:59: 0\"\r\n/>\r\n</Workday>\r\n"
    "<Workday\r\nDay=\"5\"\r\n>\r\n<TimeSpan\r\nStartTime=\" 0: 0: 0\"\r\nEndTime=\"23:59: 0\"\r\n/>\r\n</Workday>\r\n"
    "<Workday\r\nDay=\"6\"\r\n>\r\n<TimeSpan\r\nStartTime=\" 0: 0: 0\"\r\nEndTime=\" 0:59: 0\"\r\n/>\r\n"
    "<TimeSpan\r\nStartTime=\"23: 0: 0\"\r\nEndTime=\"23:59: 0\"\r\n/>\r\n</Workday>\r\n"
    "</EnableTimeList>\r\n"
    "<TimeSpanCfg  day0=\"261888\"  day1=\"16777215\"  day2=\"16777215\"  day3=\"16777215\"  day4=\"16777215\" "
    " day5=\"16777215\"  day6=\"8388609\"  />\r\n"
    "</ScheduleRecord>\r\n";

const char kMotionRecordText[] =
    "<MotionDetectRecord\r\nStream=\"1\"\r\nFileFormat=\"mp4\"\r\nMediaType=\"video\"\r\nPreRecordTime=\"5\"\r\n"
    "RecordTime=\"30\"\r\nLocalStore=\"1\"\r\nRemoteStore=\"0\"\r\nFtpUpload=\"1\"\r\nEmailUpload=\"1\"\r\n"
    "StopNoAlarm=\"1\"\r\nalarmbits=\"3\"\r\n/>\r\n";

const char kMotionCaptureText[] =
    "<MotionDetectCapture\r\nPreTakeTime=\"2\"\r\nsendoutInterval=\"-1\"\r\nTotalTakeTime=\"10\"\r\nLocalStore=\"1\"\r\n"
    "RemoteStore=\"0\"\r\nFtpUpload=\"1\"\r\nEmailUpload=\"0\"\r\nStopNoAlarm=\"1\"\r\nStream=\"1\"\r\n"
    "alarmbits=\"1048575\"\r\n/>\r\n";

const char kInputRecordText[] =
    "<InputAlarmRecord\r\nStream=\"0\"\r\nFileFormat=\"avi\"\r\nMediaType=\"av\"\r\nPreRecordTime=\"0\"\r\n"
    "RecordTime=\"10\"\r\nLocalStore=\"0\"\r\nRemoteStore=\"1\"\r\nFtpUpload=\"0\"\r\nEmailUpload=\"0\"\r\n"
    "StopNoAlarm=\"0\"\r\nalarmbits=\"2147483648\"\r\n/>\r\n";

const char kInputCaptureText[] =
    "<InputAlarmCapture\r\nPreTakeTime=\"0\"\r\nsendoutInterval=\"3\"\r\nTotalTakeTime=\"0\"\r\nLocalStore=\"0\"\r\n"
    "RemoteStore=\"0\"\r\nFtpUpload=\"0\"\r\nEmailUpload=\"1\"\r\nStopNoAlarm=\"0\"\r\nStream=\"2\"\r\n"
    "alarmbits=\"7\"\r\n/>\r\n";

// The order of the six elements is part of the expected text, so a new element has to be inserted
// where the writer prints it.
std::string SectionText() {
    return std::string("<RecordConfig>\r\n") + kCommonText + kScheduleText + kMotionRecordText + kMotionCaptureText +
           kInputRecordText + kInputCaptureText + "</RecordConfig>\r\n";
}

TEST(RecordSection, WriterPrintsTheExactText) {
    const RecordConfig r = Populated();
    const std::string text = Take(XMLGET_RecordConfig(&r));
    EXPECT_EQ(text, SectionText());
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    // Without a record there is no text: the writer returns null instead of an empty section.
    EXPECT_EQ(XMLGET_RecordConfig(nullptr), nullptr);
}

// The text holds both schedule forms and the masks stand last, so it is the masks that decide the
// schedule here. The day list has tests of its own further down.
TEST(RecordSection, ReadsBackWhatItWrote) {
    const RecordConfig r = Populated();
    RecordConfig back;
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(GetRecordCfgByXml(&back, SectionText().c_str()), 0);
    EXPECT_EQ(memcmp(&back, &r, sizeof r), 0);
}

// Wraps the given elements in the section and reads them over a record filled with 0x5A, so a
// field that is not set shows. It uses EXPECT because ASSERT cannot be used in a function that
// returns a value.
RecordConfig ReadOf(const std::string& inner) {
    RecordConfig r;
    memset(&r, 0x5A, sizeof r);
    EXPECT_EQ(GetRecordCfgByXml(&r, ("<RecordConfig>" + inner + "</RecordConfig>").c_str()), 0) << inner;
    return r;
}

TEST(RecordSection, AbsentAlarmElementsStayZeroAndPresentOnesGetDefaults) {
    const RecordConfig none = ReadOf("");
    // Built with memset and not with an empty initializer so that padding bytes are zero as well,
    // which the memcmp needs.
    const RecordConfig zero = [] { RecordConfig z; memset(&z, 0, sizeof z); return z; }();
    EXPECT_EQ(memcmp(&none, &zero, sizeof zero), 0);
    // An empty element differs from no element: Stream becomes 1 and alarmbits 0xFFFFF in the two
    // that are named, while the other two stay zero.
    const RecordConfig bare = ReadOf("<MotionDetectRecord/><InputAlarmCapture/>");
    EXPECT_EQ(bare.motion_detect_record.Stream, 1);
    EXPECT_EQ(bare.motion_detect_record.alarmbits, 0xFFFFFu);
    EXPECT_EQ(bare.input_alarm_capture.Stream, 1);
    EXPECT_EQ(bare.input_alarm_capture.alarmbits, 0xFFFFFu);
    EXPECT_EQ(bare.input_alarm_record.Stream, 0);
    EXPECT_EQ(bare.input_alarm_record.alarmbits, 0u);
    EXPECT_EQ(bare.motion_detect_capture.Stream, 0);
    const RecordConfig given = ReadOf("<InputAlarmRecord Stream=\"3\" alarmbits=\"0\"/>");
    EXPECT_EQ(given.input_alarm_record.Stream, 3);
    // A zero written in the document is kept. The default applies to the missing attribute and not
    // to the value 0.
    EXPECT_EQ(given.input_alarm_record.alarmbits, 0u);
}

// The attributes of a Common element and the five numbers expected from them. They are kept in 32
// bits here, so a wrongly narrowed field is compared with the full expected value.
struct CommonCase {
    const char* attrs;
    int32_t file_size, keep_days, sec, fps, lapse_size;
};

TEST(RecordSection, CommonWidthsAndCorrections) {
    // The first two numbers wrap at 16 bits: 70000 gives 4464 and 40000 gives -25536. The
    // timelapse numbers are corrected instead: seconds of 0 or less become 4 and stop at 3600,
    // frames of 0 or less become 25 and stop at 60, and the size is held between 10 and 2048.
    const CommonCase cases[] = {
        {"", 0, 0, 4, 25, 10},
        {"LocalEnable=\"1\"", 0, 0, 4, 25, 10},
        {"RecordFileSize=\"70000\" recordFileKeeyDays=\"40000\"", 4464, -25536, 4, 25, 10},
        {"RecordFileSize=\"-1\" recordFileKeeyDays=\"65536\"", -1, 0, 4, 25, 10},
        {"timelapseSec=\"0\" timelapseFps=\"90\" timelapseFileSize=\"5\"", 0, 0, 4, 60, 10},
        {"timelapseSec=\"5000\" timelapseFps=\"0\" timelapseFileSize=\"9\"", 0, 0, 3600, 25, 10},
        {"timelapseSec=\"1\" timelapseFps=\"1\" timelapseFileSize=\"2049\"", 0, 0, 1, 1, 2048},
        {"timelapseSec=\"3600\" timelapseFps=\"60\" timelapseFileSize=\"2048\"", 0, 0, 3600, 60, 2048},
        {"timelapseSec=\"-7\" timelapseFps=\"-1\" timelapseFileSize=\"10\"", 0, 0, 4, 25, 10},
    };
    for (const CommonCase& c : cases) {
        const RecordConfig r = ReadOf(std::string("<Common ") + c.attrs + "/>");
        EXPECT_EQ(r.common.RecordFileSize, c.file_size) << c.attrs;
        EXPECT_EQ(r.common.recordFileKeeyDays, c.keep_days) << c.attrs;
        EXPECT_EQ(r.common.timelapseSec, c.sec) << c.attrs;
        EXPECT_EQ(r.common.timelapseFps, c.fps) << c.attrs;
        EXPECT_EQ(r.common.timelapseFileSize, c.lapse_size) << c.attrs;
    }
}

TEST(RecordSection, CaptureTimesKeepTheirLow16Bits) {
    const RecordConfig r = ReadOf("<MotionDetectCapture PreTakeTime=\"65537\" sendoutInterval=\"40000\"/>");
    // 65537 loses its upper bits and becomes 1. 40000 does not fit a signed 16-bit field and turns
    // into 40000 - 65536 = -25536.
    EXPECT_EQ(r.motion_detect_capture.PreTakeTime, 1);
    EXPECT_EQ(r.motion_detect_capture.sendoutInterval, -25536);
}

// Day 7 means all days of the week. The span from 8:30 to 9:00 touches hour 8 alone, so this list
// equals the mask 1 << 8 on each day.
const char kList0800[] =
    "<EnableTimeList><Workday Day=\"7\"><TimeSpan StartTime=\"08:30:00\" EndTime=\"09:00:00\"/></Workday>"
    "</EnableTimeList>";
const char kMasks5[] = "<TimeSpanCfg day0=\"5\" day1=\"5\" day2=\"5\" day3=\"5\" day4=\"5\" day5=\"5\" day6=\"5\"/>";

// The two forms carry different hours on purpose, so the result shows which one was used. The
// later form replaces the earlier one completely and is not combined with it.
TEST(RecordSection, TheLaterScheduleFormWins) {
    const RecordConfig list_last = ReadOf(std::string("<ScheduleRecord>") + kMasks5 + kList0800 + "</ScheduleRecord>");
    const RecordConfig masks_last = ReadOf(std::string("<ScheduleRecord>") + kList0800 + kMasks5 + "</ScheduleRecord>");
    // The loop walks from day0 to day6 through a pointer, which relies on the seven masks lying
    // next to each other in that order.
    const uint32_t* a = &list_last.schedule_record.schedule.day0;
    const uint32_t* b = &masks_last.schedule_record.schedule.day0;
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(a[d], 1u << 8) << d;
        EXPECT_EQ(b[d], 5u) << d;
    }
    // With no schedule form at all the masks stay zero. The change from all zero to all hours
    // happens when a form is present, as the next document shows with day0="0".
    const RecordConfig neither = ReadOf("<ScheduleRecord Stream=\"1\"/>");
    EXPECT_EQ(neither.schedule_record.schedule.day3, 0u);
    const RecordConfig zero = ReadOf("<ScheduleRecord><TimeSpanCfg day0=\"0\"/></ScheduleRecord>");
    EXPECT_EQ(zero.schedule_record.schedule.day0, 0xFFFFFFu);
    EXPECT_EQ(zero.schedule_record.schedule.day6, 0xFFFFFFu);
}

// The content of an EnableTimeList and the masks expected for two of the days, enough to tell a
// single-day entry from one for the whole week.
struct SpanCase {
    const char* workdays;
    uint32_t day0, day3;
};

// An hour counts when the span covers some part of it. From 8:30 to 9:15 sets bits 8 and 9, which
// is 3 << 8, while an end at exactly 9:00 leaves hour 9 out.
TEST(RecordSection, DayListsBecomeHourMasks) {
    // Entries with hour 25 or day 8 are skipped without failing the document. In those cases day 3
    // still holds an hour, so day 0 stays 0; the rule that an empty schedule means every hour
    // looks at the whole week and not at one day.
    const SpanCase cases[] = {
        {"<Workday Day=\"7\"><TimeSpan StartTime=\"08:30:00\" EndTime=\"09:00:00\"/></Workday>", 1u << 8, 1u << 8},
        {"<Workday Day=\"7\"><TimeSpan StartTime=\"08:30:00\" EndTime=\"09:15:00\"/></Workday>", 3u << 8, 3u << 8},
        {"<Workday Day=\"0\"><TimeSpan StartTime=\"22:00:00\" EndTime=\"23:30:00\"/></Workday>"
         "<Workday Day=\"3\"><TimeSpan StartTime=\"01:00:00\" EndTime=\"02:59:00\"/></Workday>",
         3u << 22, 3u << 1},
        // Nothing set at all: every hour.
        {"<Workday Day=\"0\"><TimeSpan StartTime=\"10:00:00\" EndTime=\"10:00:00\"/></Workday>", 0xFFFFFF, 0xFFFFFF},
        {"<Workday Day=\"0\"><TimeSpan StartTime=\"25:00:00\" EndTime=\"26:00:00\"/></Workday>"
         "<Workday Day=\"3\"><TimeSpan StartTime=\"01:00:00\" EndTime=\"02:00:00\"/></Workday>",
         0, 1u << 1},
        {"<Workday Day=\"8\"><TimeSpan StartTime=\"01:00:00\" EndTime=\"02:00:00\"/></Workday>"
         "<Workday Day=\"3\"><TimeSpan StartTime=\"05:00:00\" EndTime=\"06:00:00\"/></Workday>",
         0, 1u << 5},
        {"", 0xFFFFFF, 0xFFFFFF},
        {"<Other/>", 0xFFFFFF, 0xFFFFFF},
    };
    for (const SpanCase& c : cases) {
        const RecordConfig r = ReadOf(std::string("<ScheduleRecord><EnableTimeList>") + c.workdays +
                                      "</EnableTimeList></ScheduleRecord>");
        EXPECT_EQ(r.schedule_record.schedule.day0, c.day0) << c.workdays;
        EXPECT_EQ(r.schedule_record.schedule.day3, c.day3) << c.workdays;
    }
}

TEST(RecordSection, MasksBecomeTheOlderList) {
    using camcore::cfg::ScheduleMasksToList;
    TimeSpanList list;
    const TimeSpanCfg all = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    ScheduleMasksToList(&all, &list);
    // Seven full days collapse into a single entry with day 7 and one span up to 23:59, not seven
    // entries.
    ASSERT_EQ(list.day_num, 1);
    EXPECT_EQ(list.day[0].Day, 7);
    ASSERT_EQ(list.day[0].span_num, 1);
    EXPECT_EQ(list.day[0].span[0].end.hour, 23);
    EXPECT_EQ(list.day[0].span[0].end.minute, 59);
    const TimeSpanCfg some = {0x800001, 0, 0xFFFFFF, 0, 0, 0, 0};
    const std::string said = doctest::Said([&] { ScheduleMasksToList(&some, &list); });
    EXPECT_NE(doctest::SaidBy(said, "TransTimeSpan2Old", "workday 0: 0x800001, bAllSet=0\n"), std::string::npos)
        << said;
    // Days without hours get no entry, so two entries remain, for days 0 and 2. The same list is
    // used again, so its count must be set afresh and not added to.
    ASSERT_EQ(list.day_num, 2);
    EXPECT_EQ(list.day[0].Day, 0);
    EXPECT_EQ(list.day[0].span_num, 2);
    EXPECT_EQ(list.day[0].span[1].start.hour, 23);
    EXPECT_EQ(list.day[1].Day, 2);
    // Masks and the list are inverse on hour masks.
    TimeSpanCfg back;
    camcore::cfg::ScheduleListToMasks(&list, &back);
    // Day 0 comes back from two spans, and the days missing from the list come back as 0, because
    // the week as a whole is not empty.
    EXPECT_EQ(memcmp(&back, &some, sizeof some), 0);
}

TEST(RecordSection, ErrorsLeaveTheRecordAlone) {
    RecordConfig r;
    memset(&r, 0x5A, sizeof r);
    const std::string said = doctest::Said([&] { EXPECT_EQ(GetRecordCfgByXml(&r, "<RecordConfig>"), -1); });
    EXPECT_NE(doctest::SaidBy(said, "GetRecordCfgByXml", "xml error\r\n\n"), std::string::npos) << said;
    EXPECT_EQ(GetRecordCfgByXml(&r, "<Other/>"), -1);
    // An unclosed section and a wrong root element both return -1. The byte check after both calls
    // shows that the record is not cleared before the document has been accepted.
    for (size_t b = 0; b < sizeof r; ++b) ASSERT_EQ(reinterpret_cast<uint8_t*>(&r)[b], 0x5A) << b;
}

TEST(RecordSection, SetAndGetThroughTheConfigurationFile) {
    // The Set call works on an existing file, so an empty configuration is put in place for the
    // section to go into.
    camtest::WriteFile("/mnt/nand/config.xml",
                       "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n</IPCConfig>\r\n");
    const RecordConfig r = Populated();
    ASSERT_EQ(SetRecordConfig(&r), 0);
    const std::string file = camtest::ReadFile("/mnt/nand/config.xml");
    // The section must stand in the file exactly as the writer prints it, and the file as a whole
    // must still be well-formed.
    EXPECT_NE(file.find(SectionText()), std::string::npos) << file;
    EXPECT_TRUE(doctest::XmllintAccepts(file));
    RecordConfig back;
    ASSERT_EQ(GetRecordConfig(&back), 0);
    EXPECT_EQ(memcmp(&back, &r, sizeof r), 0);
}

}  // namespace
