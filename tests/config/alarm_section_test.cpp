// The alarm section as a whole: its defaults, the conversion of the older
// output actions, the set and get operations through the configuration
// file; the plate recognition actions of the OEM file; the motion grid.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"

namespace {

using doctest::Take;

// Reads a section into a record prefilled with 0x5A, so a field the reader forgets does not pass
// for a zero. The check is an EXPECT because the ASSERT macros return without a value and cannot
// be used in a function that returns one; after a failed read the caller still gets the record.
std::unique_ptr<AlarmConfig> Read(const std::string& xml) {
    std::unique_ptr<AlarmConfig> a(new AlarmConfig);
    memset(a.get(), 0x5A, sizeof *a);
    EXPECT_EQ(GetAlarmConfigByXml(a.get(), xml.c_str()), 0) << xml;
    return a;
}

TEST(AlarmSection, EmptySectionReadsWithItsDefaults) {
    const auto a = Read("<IPCConfig><AlarmConfig></AlarmConfig></IPCConfig>");
    EXPECT_EQ(a->video_pd.arming_flag, 1);
    EXPECT_EQ(a->video_pd.Type, 16);
    EXPECT_EQ(a->video_pd.width, 100);
    EXPECT_EQ(a->video_pd.drawrect, 1);
    EXPECT_EQ(a->video_pd.Threshold, 75);
    EXPECT_EQ(a->video_pd.Sensitivity, 6);
    EXPECT_EQ(a->video_pd.nonMotionFilter, 1);
    EXPECT_EQ(a->face_detect.height, 100);
    EXPECT_EQ(a->audio_alarm.sensity_lsd, 50);
    EXPECT_EQ(a->temp_humidity.voc_ModeratePollution, 3000);
    EXPECT_EQ(a->temp_humidity.output_action.count, 1);
    EXPECT_EQ(a->motion_detect_alarm.Enable, 0);
    EXPECT_EQ(a->input_alarm.count, 0);
    // The section has no OutputAlarm element, yet all four channels must be usable, numbered 1 to
    // 4 with their default trigger, type and duration.
    for (int k = 0; k < 4; ++k) {
        const OutputAlarmChannel& c = a->output_alarm.channel[k];
        EXPECT_EQ(c.PortIndex, k + 1);
        EXPECT_STREQ(c.TriggerType, "HIGH");
        EXPECT_STREQ(c.ChannelType, "output");
        EXPECT_EQ(c.Duration, 10);
        EXPECT_EQ(c.arming.flag, 1);
    }
    AlarmConfig b;
    // A document without the section and one that does not parse both give -1. Only a section that
    // is present but empty is read as defaults.
    EXPECT_EQ(GetAlarmConfigByXml(&b, "<IPCConfig/>"), -1);
    EXPECT_EQ(GetAlarmConfigByXml(&b, "<IPCConfig>"), -1);
}

// The marked form in any area is converted, the last one deciding the
// output channel; region rules and flame areas too, so no old mark is ever
// written out as a port's switch.
TEST(AlarmSection, OlderOutputActionsAreConverted) {
    // In the older form the trigger and duration sit on AlarmOutputAction itself. In the newer
    // one, that element only wraps a list of OutputChannelAction elements.
    const char marked[] = "<AlarmAction><AlarmOutputAction Enable=\"1\" PortIndex=\"3\" TriggerType=\"LOW\" Duration=\"20\"/></AlarmAction>";
    const struct {
        const char* element;
        // Offsets let one loop check areas that lie in records of different types. An alarm that
        // gains an output action needs its own row here to be covered.
        size_t offset;  // of the area in the section
    } cases[] = {
        {"MotionDetectAlarm", offsetof(AlarmConfig, motion_detect_alarm.output_action)},
        {"VideoLostAlarm", offsetof(AlarmConfig, video_lost_alarm.output_action)},
        {"VideoCoverAlarm", offsetof(AlarmConfig, video_cover_alarm.output_action)},
        {"StorageFullAlarm", offsetof(AlarmConfig, storage_full_alarm.output_action)},
        {"VideoGate", offsetof(AlarmConfig, video_gate.output_action)},
        {"VideoPD", offsetof(AlarmConfig, video_pd.output_action)},
        {"FaceDetect", offsetof(AlarmConfig, face_detect.output_action)},
        {"VideoRegionAi", offsetof(AlarmConfig, video_region_ai.output_action)},
        {"FlameAndFlumes", offsetof(AlarmConfig, flame_and_flumes.output_action)},
        {"InputAlarm", offsetof(AlarmConfig, input_alarm.channel[0].output_action)},
    };
    for (const auto& c : cases) {
        std::string body = std::string("<") + c.element + ">" + marked + "</" + c.element + ">";
        // For the input alarm the action belongs to a channel and not to the element itself, so
        // the body is built again with an AlarmChannel around it.
        if (strcmp(c.element, "InputAlarm") == 0)
            body = std::string("<InputAlarm><AlarmChannel>") + marked + "</AlarmChannel></InputAlarm>";
        const auto a = Read("<AlarmConfig>" + body + "</AlarmConfig>");
        AlarmOutputAction area;
        memcpy(&area, reinterpret_cast<const uint8_t*>(a.get()) + c.offset, sizeof area);
        // The area ends up with port 1 on and ports 2 to 4 off. The PortIndex 3 of the older form
        // is not kept, whereas its trigger LOW and duration 20 move to the first output channel,
        // checked below.
        const AlarmOutputAction want = {1, {{1, 1}, {0, 2}, {0, 3}, {0, 4}}};
        EXPECT_EQ(memcmp(&area, &want, sizeof want), 0) << c.element;
        EXPECT_EQ(a->output_alarm.count, 1) << c.element;
        EXPECT_EQ(a->output_alarm.channel[0].PortIndex, 1);
        EXPECT_EQ(a->output_alarm.channel[0].arming.flag, 1);
        EXPECT_EQ(a->output_alarm.channel[0].Duration, 20) << c.element;
        EXPECT_STREQ(a->output_alarm.channel[0].TriggerType, "LOW") << c.element;
        const std::string text = Take(XMLGET_AlarmConfig(a.get()));
        EXPECT_EQ(text.find("-1430532899"), std::string::npos) << "the mark written as a number";
        EXPECT_TRUE(doctest::XmllintAccepts(text)) << c.element;
    }
    // Several: the last converted (face detection) decides.
    const auto a = Read(std::string("<AlarmConfig><MotionDetectAlarm>") + marked +
                        "</MotionDetectAlarm><FaceDetect><AlarmAction><AlarmOutputAction TriggerType=\"HIGH\" "
                        "Duration=\"7\"/></AlarmAction></FaceDetect></AlarmConfig>");
    EXPECT_EQ(a->output_alarm.channel[0].Duration, 7);
    EXPECT_STREQ(a->output_alarm.channel[0].TriggerType, "HIGH");

    // Calls the conversion directly on a record without any mark. It must return 0 and still tidy
    // up: the switches of -1 and 5 set below become 0, missing port numbers are filled in by
    // position, and the output channels get their default trigger.
    AlarmConfig plain = {};
    EXPECT_EQ(translate_old_io_cfg(&plain), 0);
    plain.motion_detect_alarm.output_action.port[2].Enable = -1;
    plain.input_alarm.channel[3].output_action.port[0].Enable = 5;
    EXPECT_EQ(translate_old_io_cfg(&plain), 0);
    EXPECT_EQ(plain.motion_detect_alarm.output_action.port[2].Enable, 0);
    EXPECT_EQ(plain.input_alarm.channel[3].output_action.port[0].Enable, 0);
    EXPECT_EQ(plain.input_alarm.channel[3].output_action.port[3].PortIndex, 4);
    EXPECT_STREQ(plain.output_alarm.channel[2].TriggerType, "HIGH");
}

TEST(AlarmSection, WrittenInOrderAndReadBackExactly) {
    // Starts from the defaults and then puts markup characters into three strings, so that both
    // escaping and reading back are tested in different elements.
    auto a = Read("<AlarmConfig></AlarmConfig>");
    a->input_alarm.count = 2;
    strcpy(a->input_alarm.channel[1].ChannelType, "<door>");
    a->motion_detect_alarm.Enable = 1;
    strcpy(a->sms_alarm.content, "fire & \"smoke\"");
    strcpy(a->video_pd.audio_play.FileName, "a'b");
    const std::string text = Take(XMLGET_AlarmConfig(a.get()));
    EXPECT_EQ(text.compare(0, 29, "<AlarmConfig>\r\n<InputAlarm>\r\n"), 0) << text;
    // Each search begins where the previous element was found, so the loop passes only if the
    // elements come in exactly this order. The line break in front of the name ties each match to
    // the start of a line.
    size_t at = 0;
    for (const char* e : {"<InputAlarm>", "<MotionDetectAlarm", "<VideoLostAlarm", "<VideoCoverAlarm",
                          "<StorageFullAlarm", "<AudioAlarm", "<VideoGate", "<VideoRegionAi", "<VideoPD", "<Lpr",
                          "<FlameAndFlumes", "<FaceDetect", "<Temp_humidity", "<OutputAlarm", "<SMSAlarm"}) {
        const size_t next = text.find(std::string("\n") + e, at);
        ASSERT_NE(next, std::string::npos) << e;
        at = next;
    }
    EXPECT_EQ(text.substr(text.size() - 18), "/></AlarmConfig>\r\n") << "no line break after SMSAlarm";
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    const auto back = Read(text);
    // Compares the first reading with the second instead of with the original record. Reading can
    // change a count, since four output ports are written whatever the count says, but from then
    // on another round must change nothing.
    const auto twice = Read(Take(XMLGET_AlarmConfig(back.get())));
    EXPECT_EQ(memcmp(back.get(), twice.get(), sizeof(AlarmConfig)), 0);
    EXPECT_STREQ(back->input_alarm.channel[1].ChannelType, "<door>");
    EXPECT_STREQ(back->sms_alarm.content, "fire & \"smoke\"");
    EXPECT_STREQ(back->video_pd.audio_play.FileName, "a'b");
}

TEST(AlarmSection, SetAndGetThroughTheConfigurationFile) {
    doctest::InstallCipherKey();
    auto whole = std::unique_ptr<GlobalConfig>(new GlobalConfig);
    memset(whole.get(), 0, sizeof *whole);
    // The result is not checked, since the directory may exist already; if it is really missing,
    // the checks on the file below fail.
    mkdir("/mnt/nand", 0755);
    // The file already has an empty alarm section inside a complete document. Setting the alarm
    // configuration has to replace that section and leave the document around it well formed.
    camtest::WriteFile(CONFIG_FILE_PATH(), "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n"
                                           "<AlarmConfig>\r\n</AlarmConfig>\r\n</IPCConfig>\r\n");
    auto a = Read("<AlarmConfig></AlarmConfig>");
    a->lpr.Enable = 1;
    strcpy(a->lpr.snapQuality, "best");
    a->video_gate.line[2].tox = 640;
    ASSERT_EQ(SetAlarmConfig(a.get()), 0);
    const std::string file = camtest::ReadFile(CONFIG_FILE_PATH());
    // The section must stand in the file exactly as the writer produces it, without any change on
    // the way.
    EXPECT_NE(file.find(Take(XMLGET_AlarmConfig(a.get()))), std::string::npos);
    EXPECT_TRUE(doctest::XmllintAccepts(file));
    // Not initialised, so the memcmp at the end also depends on the reader setting the whole
    // record.
    AlarmConfig got;
    ASSERT_EQ(GetAlarmConfig(&got), 0);
    EXPECT_EQ(got.lpr.Enable, 1);
    EXPECT_STREQ(got.lpr.snapQuality, "best");
    EXPECT_EQ(got.video_gate.line[2].tox, 640);
    // The whole document reads the section the same way.
    ASSERT_EQ(GetConfigFromXml(whole.get()), 0);
    EXPECT_EQ(memcmp(&whole->alarm_config, &got, sizeof got), 0);
}

TEST(AlarmSection, PlateRecognitionActionsFromTheOemFile) {
    AlarmOutputAction out;
    AudioPlayAction audio;
    memset(&audio, 0x5A, sizeof audio);
    // This call has to come before the file is created below. A missing file is no error: it
    // returns 0 with ports 1 and 2 switched on and the sound played once.
    ASSERT_EQ(read_lpr_config(&out, &audio), 0) << "no file";
    const AlarmOutputAction two = {2, {{1, 1}, {1, 2}, {0, 0}, {0, 0}}};
    EXPECT_EQ(memcmp(&out, &two, sizeof two), 0);
    EXPECT_EQ(audio.Times, 1);
    EXPECT_EQ(audio.arming.flag, 0);

    // mkdir makes one level at a time, so the parent directory has to be created first.
    mkdir("/tmp/oem", 0755);
    mkdir("/tmp/oem/app", 0755);
    camtest::WriteFile("/tmp/oem/app/lpr.action.xml",
                       "<OEM><LPRAlarm><AlarmAction><IOOutputAction><OutputChannelAction Enable=\"0\"/>"
                       "<OutputChannelAction Enable=\"1\"/></IOOutputAction>"
                       "<AudioPlayAction enable_flag=\"1\" Times=\"3\" FileName=\"plate.wav\"/></AlarmAction>"
                       "</LPRAlarm></OEM>");
    ASSERT_EQ(read_lpr_config(&out, &audio), 0);
    // Neither channel in the file names a port. The count follows the two elements found, and the
    // port numbers go by position up to 4, also for the slots behind the count.
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(out.port[0].Enable, 0);
    EXPECT_EQ(out.port[1].Enable, 1);
    EXPECT_EQ(out.port[3].PortIndex, 4);
    EXPECT_EQ(audio.Times, 3);
    EXPECT_STREQ(audio.FileName, "plate.wav");
    // An enable_flag of 1 is read as armed all day, which is stored as one time span.
    EXPECT_EQ(audio.arming.timespan_num, 1);

    // Unlike a missing file, a file that exists but has no LPRAlarm element is an error: -1 and a
    // message, not the defaults. The same goes for a file that does not parse, tested next.
    camtest::WriteFile("/tmp/oem/app/lpr.action.xml", "<OEM><Other/></OEM>");
    std::string said = camtest::Said([&] { EXPECT_EQ(read_lpr_config(&out, &audio), -1); });
    EXPECT_NE(doctest::SaidBy(said, "read_lpr_config", "xmlDocument_getElementsByTagName(OEM_CONFIG) return NULL!\n\n"),
              std::string::npos) << said;
    camtest::WriteFile("/tmp/oem/app/lpr.action.xml", "<OEM>");
    said = camtest::Said([&] { EXPECT_EQ(read_lpr_config(&out, &audio), -1); });
    EXPECT_NE(doctest::SaidBy(said, "read_lpr_config", "ixmlParseBuffer error\r\n\n"), std::string::npos) << said;
    EXPECT_EQ(read_lpr_config(nullptr, &audio), -1);
}

TEST(AlarmMotionGrid, CellsAsPixelRectangles) {
    MdBlockPosition cells[MD_MAX_COLUMNS * MD_MAX_ROWS];
    memset(cells, 0x5A, sizeof cells);
    // 3 x 2 grid, cells 0 and 5 watched, on 300 x 200 pixels.
    EXPECT_EQ(get_md_blocks_position(300, 200, 3, 2, "100001", cells, 6), 2);
    // A cell is 300 / 3 = 100 pixels wide and 200 / 2 = 100 high. Cell 5 is column 2 of row 1, so
    // it spans 200 to 300 across and 100 to 200 down. Cells that are not watched are set to zero
    // within the array.
    const MdBlockPosition first = {1, 0, 0, 100, 100}, last = {1, 200, 100, 300, 200}, none = {0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(&cells[0], &first, sizeof first), 0);
    EXPECT_EQ(memcmp(&cells[5], &last, sizeof last), 0);
    EXPECT_EQ(memcmp(&cells[1], &none, sizeof none), 0);
    // The caller's array bounds the cells written, not the count found.
    memset(cells, 0x5A, sizeof cells);
    // Room for three cells only. The result is still 2, because cell 5 is counted although it is
    // not stored, so a caller must not take the result as the number of entries it may read.
    EXPECT_EQ(get_md_blocks_position(300, 200, 3, 2, "100001", cells, 3), 2);
    EXPECT_EQ(cells[3].valid, 0x5A5A5A5A) << "past the array's length";
    // A short string ends the grid; columns beyond 22 and rows beyond 18 are cut.
    std::string full(MD_BLOCK_CONFIG_SIZE - 1, '1');
    EXPECT_EQ(get_md_blocks_position(1920, 1080, 40, 30, full.c_str(), cells, MD_MAX_COLUMNS * MD_MAX_ROWS), 396);
    // The grid is cut to 22 columns, but the cell width still comes from the 40 that were asked
    // for: the right edge of the last column is 22 * 1920 / 40 = 1056, not 1920.
    EXPECT_EQ(cells[395].right, static_cast<int>(22.0f * 1920 / 40));
    EXPECT_EQ(get_md_blocks_position(1920, 1080, 22, 18, "11", cells, MD_MAX_COLUMNS * MD_MAX_ROWS), 2);
    // As a float, 2147483647 rounds up to 2147483648, one more than an int can hold, so the edge
    // has to be limited before it is stored.
    EXPECT_EQ(get_md_blocks_position(2147483647, 10, 1, 1, "1", cells, 1), 1);
    EXPECT_EQ(cells[0].right, INT32_MAX) << "saturated";
    // A grid without rows has no cell height to work out, so zero and negative counts give 0. Null
    // pointers for the blocks or the cells do as well.
    for (int rows : {0, -1}) EXPECT_EQ(get_md_blocks_position(10, 10, 1, rows, "1", cells, 1), 0);
    EXPECT_EQ(get_md_blocks_position(10, 10, 1, 1, nullptr, cells, 1), 0);
    EXPECT_EQ(get_md_blocks_position(10, 10, 1, 1, "1", nullptr, 1), 0);
}

// Turns the groups into one string, so a single comparison checks their number, order and edges,
// and a failure prints them readably.
std::string Groups(const MdGroup* g, int n) {
    std::string out;
    for (int k = 0; k < n; ++k)
        out += "[" + std::to_string(g[k].left) + " " + std::to_string(g[k].top) + " " + std::to_string(g[k].right) +
               " " + std::to_string(g[k].bottom) + "]";
    return out;
}

TEST(AlarmMotionGrid, CellsGroupedAndASingleGroupSplit) {
    // Blocks are listed row by row, and the edges of a group are cell numbers with both ends
    // included. A group grows to the right first and then down only if the next row covers its
    // full width: with 3 columns, "111011" gives columns 0 to 2 of row 0 and, separately, columns
    // 1 to 2 of row 1. Only a group that is alone gets split.
    const struct {
        int columns, rows;
        const char* blocks;
        int max;
        const char* groups;
    } cases[] = {
        {4, 2, "11001100", 8, "[0 0 0 0][1 0 1 0][0 1 0 1][1 1 1 1]"},  // one 2 x 2 group in four parts
        {4, 1, "1110", 8, "[0 0 0 0][1 0 2 0]"},                          // 3 wide: side by side, the last stretched
        {1, 3, "111", 8, "[0 0 0 0][0 1 0 2]"},                           // one column: one above the other
        {3, 1, "010", 8, "[1 0 1 0]"},                                    // one cell stays whole
        {4, 2, "10011001", 8, "[0 0 0 1][3 0 3 1]"},
        {4, 2, "10101010", 2, "[0 0 0 1][2 0 2 1]"},                      // stops at the maximum
        {4, 2, "11001100", 3, "[0 0 1 1]"},                               // four parts do not fit three: kept whole
        {3, 2, "111011", 8, "[0 0 2 0][1 1 2 1]"},
    };
    for (const auto& c : cases) {
        // Must hold at least as many groups as the largest maximum in the table, which is 8.
        MdGroup g[8];
        const int n = get_md_goups(c.columns, c.rows, c.blocks, g, c.max);
        EXPECT_EQ(Groups(g, n), c.groups) << c.blocks;
    }
    MdGroup g[4];
    // No rows, no room for a group, or no blocks at all: each gives 0 groups.
    EXPECT_EQ(get_md_goups(4, 0, "1111", g, 4), 0);
    EXPECT_EQ(get_md_goups(4, 1, "1111", g, 0), 0);
    EXPECT_EQ(get_md_goups(4, 1, nullptr, g, 4), 0);
    EXPECT_EQ(get_md_goups(100, 100, "", g, 4), 0);
}

TEST(AlarmMotionGrid, RectangleTests) {
    const struct {
        // Two opposite corners of the first rectangle, then two of the second, each as x and y.
        // Edges count as part of a rectangle, so sharing the single point 10, 10 is a crossing,
        // while a gap from 10 to 11 is not.
        int r[8];
        int cross;
    } rects[] = {
        {{0, 0, 10, 10, 10, 10, 20, 20}, 1},  // corners touch
        {{10, 10, 0, 0, 5, 5, 6, 6}, 1},      // corners in any order
        {{0, 0, 10, 10, 11, 0, 20, 10}, 0},
        {{0, 0, 10, 10, 0, 11, 10, 20}, 0},
    };
    for (const auto& c : rects)
        EXPECT_EQ(IsRectsCross(c.r[0], c.r[1], c.r[2], c.r[3], c.r[4], c.r[5], c.r[6], c.r[7]), c.cross);
    // After the rectangle come the two x ends of the line and then its y. From -5 to 0 at height 5
    // it just touches the left edge, and that counts. The ends may be given in either order, as
    // the next line shows with 20 and 10.
    EXPECT_EQ(IsHorizontalLineCrossRect(0, 0, 10, 10, -5, 0, 5), 1);
    EXPECT_EQ(IsHorizontalLineCrossRect(10, 10, 0, 0, 20, 10, 10), 1);
    EXPECT_EQ(IsHorizontalLineCrossRect(0, 0, 10, 10, 11, 20, 5), 0);
    EXPECT_EQ(IsHorizontalLineCrossRect(0, 0, 10, 10, 0, 10, 11), 0);
    int a = 5, b = -3;
    // Puts the smaller value first by swapping through the pointers. A null pointer must be
    // tolerated, which the last call checks simply by returning.
    get_order_value(&a, &b);
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 5);
    get_order_value(nullptr, &b);
}

}  // namespace
