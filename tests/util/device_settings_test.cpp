// Device setting files and arming checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camcore/capability.h"
#include "camcore/device_settings.h"
#include "support/output.h"
#include "support/sandbox.h"
#include "util/local_clock.h"

using camtest::WriteFile;

namespace {

// The loader tries this path before kOptSetting, and the save test below finds its output here.
const std::string kNandSetting = std::string(DZOOM_SETTING_DIR) + "/" + DZOOM_SETTING_FILE;
const std::string kOptSetting = std::string(DZOOM_SETTING_FALLBACK_DIR) + "/" + DZOOM_SETTING_FILE;

// A fixed local time for the arming checks.
struct tm g_now;
// Stands in for the clock through SetLocalNowForTest. Returning true reports that the time was
// read.
bool FixedNow(struct tm* out) {
    *out = g_now;
    return true;
}
// Clears the whole struct first, so date fields stay zero and only weekday and time carry meaning.
// The hook stays installed until TearDown, and a later call just changes the time it reports.
void SetNow(int wday, int h, int m, int s) {
    g_now = tm{};
    g_now.tm_wday = wday;
    g_now.tm_hour = h;
    g_now.tm_min = m;
    g_now.tm_sec = s;
    camcore::SetLocalNowForTest(FixedNow);
}

// The fields are single bytes, so arguments must lie in 0 to 255. Nothing here checks that the
// start comes before the end.
CfgTimeSpan Span(int h1, int m1, int s1, int h2, int m2, int s2) {
    CfgTimeSpan t;
    t.start = CfgTimeOfDay{static_cast<uint8_t>(h1), static_cast<uint8_t>(m1), static_cast<uint8_t>(s1)};
    t.end = CfgTimeOfDay{static_cast<uint8_t>(h2), static_cast<uint8_t>(m2), static_cast<uint8_t>(s2)};
    return t;
}

// A count of -1 means as many as the list holds, while 0 or more overrides it, so a test can fill
// two spans and declare one in use. Other negative counts also fall back to the list size, so a
// test that needs one sets timespan_num itself. The list must fit the timespan array, as the loop
// has no bound of its own.
ArmingStruct Arming(int flag, std::initializer_list<CfgTimeSpan> spans, int count = -1) {
    ArmingStruct a = {};
    a.flag = flag;
    int i = 0;
    for (const CfgTimeSpan& s : spans) a.timespan[i++] = s;
    a.timespan_num = count >= 0 ? count : i;
    return a;
}

class Settings : public ::testing::Test {
  protected:
    // Removes the fixed clock after each test. Without this, a time set by one test would leak
    // into the next, and the real-clock test would not read the real clock.
    void TearDown() override { camcore::SetLocalNowForTest(nullptr); }
};

}  // namespace

TEST_F(Settings, DZoomMultipleFromItsFile) {
    // The element must sit somewhere below DZOOMSETTING, at any depth, and the last one wins. A
    // missing, non-numeric, NaN or overflowing multiple and a malformed document all come back as
    // -1.
    const struct {
        const char* text;
        double multiple;
    } cases[] = {
        {"<DZOOMSETTING><SETTING MULTIPLE=\"2.500000\"/></DZOOMSETTING>", 2.5},
        {"<DZOOMSETTING><SETTING MULTIPLE=\"2\"/><SETTING MULTIPLE=\"4.25\"/></DZOOMSETTING>", 4.25},  // the last
        {"<X><DZOOMSETTING><A><SETTING MULTIPLE=\"3\"/></A></DZOOMSETTING></X>", 3},
        {"<DZOOMSETTING><SETTING/></DZOOMSETTING>", -1},
        {"<DZOOMSETTING><SETTING MULTIPLE=\"wide\"/></DZOOMSETTING>", -1},
        {"<DZOOMSETTING><SETTING MULTIPLE=\"nan\"/></DZOOMSETTING>", -1},
        {"<DZOOMSETTING><SETTING MULTIPLE=\"1e999\"/></DZOOMSETTING>", -1},
        {"<SETTING MULTIPLE=\"2\"/>", -1},
        {"<DZOOMSETTING><SETTING MULTIPLE=\"2\"/></DZOOMSETTING>\r\n<!-- kept -->\n", 2},
        {"<DZOOMSETTING><SETTING MULTIPLE=\"2\"/></DZOOMSETTING>/>", -1},  // text after the root
        {"", -1},
    };
    for (const auto& c : cases) {
        WriteFile("/tmp/dz.xml", c.text);
        // Exact comparison of doubles works because each multiple here, such as 2.5 or 4.25, has
        // an exact binary form.
        EXPECT_EQ(LoadDZoomMultipleSetting_FromFile("/tmp/dz.xml"), c.multiple) << c.text;
    }
    WriteFile("/tmp/dz.xml", "<DZOOMSETTING><SETTING MULTIPLE=\"2.500000\"/></DZOOMSETTING>");
    std::string said = camtest::Said([] { LoadDZoomMultipleSetting_FromFile("/tmp/dz.xml"); });
    EXPECT_NE(camtest::SaidBy(said, "LoadDZoomMultipleSetting_FromFile", "Got multiple=2.500000 from /tmp/dz.xml\n"),
              std::string::npos);
    // The text breaks off inside a tag, so parsing itself fails. That has its own message, besides
    // the -1 shared with the other failures.
    WriteFile("/tmp/dz.xml", "<DZOOMSETTING><SETTING");
    said = camtest::Said([] { EXPECT_EQ(LoadDZoomMultipleSetting_FromFile("/tmp/dz.xml"), -1.0); });
    EXPECT_NE(camtest::SaidBy(said, "LoadDZoomMultipleSetting_FromFile", "ixmlParseBuffer error\r\n\n"),
              std::string::npos);
    EXPECT_EQ(LoadDZoomMultipleSetting_FromFile("/tmp/missing.xml"), -1.0);
    EXPECT_EQ(LoadDZoomMultipleSetting_FromFile(nullptr), -1.0);
}

TEST_F(Settings, DZoomMultipleSavedAndLoaded) {
    // Neither setting file has been written yet, so there is nothing to fall back on.
    EXPECT_EQ(LoadDZoomMultipleSetting(), -1.0);
    WriteFile(kOptSetting, "<DZOOMSETTING><SETTING MULTIPLE=\"3.9\"/></DZOOMSETTING>");
    EXPECT_EQ(LoadDZoomMultipleSetting(), 3.0);  // the fallback, truncated
    ASSERT_EQ(SaveDZoomMultipleSetting(2.75), 0);
    // The file keeps the full value with six decimals. Only LoadDZoomMultipleSetting cuts it to a
    // whole number, so 2.75 is stored and 2.0 is read back.
    EXPECT_EQ(camtest::ReadFile(kNandSetting), "<DZOOMSETTING><SETTING MULTIPLE=\"2.750000\"/></DZOOMSETTING>");
    EXPECT_EQ(LoadDZoomMultipleSetting(), 2.0);
    // A negative multiple in the first file sends the reader to the second.
    ASSERT_EQ(SaveDZoomMultipleSetting(-4), 0);
    // The save of -4 succeeds, but the loader treats a negative value as not set and takes 3.9
    // from the second file, cut to 3.
    EXPECT_EQ(LoadDZoomMultipleSetting(), 3.0);
    // With the fallback gone, the negative value in the first file leaves no usable multiple.
    camtest::RemoveFile(kOptSetting);
    EXPECT_EQ(LoadDZoomMultipleSetting(), -1.0);
}

TEST_F(Settings, NightModeMarker) {
    EXPECT_EQ(getIrcutIsInNight(), 0);
    // The file is empty: its presence alone means night mode.
    WriteFile(IRCUT_NIGHT_MODE_FLAG, "");
    EXPECT_EQ(getIrcutIsInNight(), 1);
}

TEST_F(Settings, PtzStepInterval) {
    std::string said = camtest::Said([] { EXPECT_EQ(GetPtzSpeed(), PTZ_SPEED_DEFAULT); });
    EXPECT_NE(camtest::SaidBy(said, "GetPtzSpeed", "ADD PtzStepinterval 3\n\n"), std::string::npos);
    // Despite its name, PTZ_SPEED_FIRST_FILE is consulted second. The number in the log line tells
    // which source won: 1 for PTZ_SPEED_FILE, 2 for this one and 3 for the default.
    WriteFile(PTZ_SPEED_FIRST_FILE, "7\n");
    said = camtest::Said([] { EXPECT_EQ(GetPtzSpeed(), 7); });
    EXPECT_NE(camtest::SaidBy(said, "GetPtzSpeed", "PtzStepinterval 2\n\n"), std::string::npos);
    WriteFile(PTZ_SPEED_FILE, "x");  // not a number: the next file counts
    EXPECT_EQ(GetPtzSpeed(), 7);
    // Leading white space before the number is accepted, as is the newline after the 7 above.
    WriteFile(PTZ_SPEED_FILE, " 12");
    said = camtest::Said([] { EXPECT_EQ(GetPtzSpeed(), 12); });
    EXPECT_NE(camtest::SaidBy(said, "GetPtzSpeed", "PtzStepinterval 1\n\n"), std::string::npos);
    // The capability tables and this reader agree on the variant's marker.
    WriteFile(CUSTOMIZE_FLAG_FILE, std::string("AB ") + CustomizeVariantMarker(15));
    EXPECT_EQ(CustomizeHasVariant(15, CUSTOMIZE_HEAD_LEN), 1);
    // The variant 15 marker overrides the speed files: the result is 0 although PTZ_SPEED_FILE
    // still holds 12. With the marker of variant 14 the 12 counts again.
    EXPECT_EQ(GetPtzSpeed(), 0);
    WriteFile(CUSTOMIZE_FLAG_FILE, std::string(CustomizeVariantMarker(14)));
    EXPECT_EQ(GetPtzSpeed(), 12);
}

TEST_F(Settings, ArmingByType) {
    // Serves both as a second argument that is present and, further down, as a type 4 setting with
    // no spans.
    const ArmingStruct none = Arming(4, {}, 0);
    EXPECT_EQ(CheckArmingEnable(Arming(1, {}), nullptr), 1);
    EXPECT_EQ(CheckArmingEnable(Arming(2, {}), nullptr), 1);
    // Types 2 and 3 depend on the second argument and mirror each other: with null, type 2 is
    // armed and type 3 is not, and passing this setting turns both around.
    EXPECT_EQ(CheckArmingEnable(Arming(2, {}), &none), 0);
    EXPECT_EQ(CheckArmingEnable(Arming(3, {}), nullptr), 0);
    EXPECT_EQ(CheckArmingEnable(Arming(3, {}), &none), 1);
    EXPECT_EQ(CheckArmingEnable(Arming(0, {}), nullptr), 0);
    EXPECT_EQ(CheckArmingEnable(Arming(5, {}), nullptr), 0);
    // Type 4 goes by the time of day, so the clock has to be fixed before the call. No spans means
    // never armed.
    SetNow(1, 12, 0, 0);
    std::string said = camtest::Said([&] { EXPECT_EQ(CheckArmingEnable(none, nullptr), 0); });
    EXPECT_NE(camtest::SaidBy(said, "CheckArmingEnable", "Now 12:00:00 not in timespans. timespan_num=0\n"),
              std::string::npos);
}

TEST_F(Settings, ArmingWithinSpans) {
    // Both ends of a span belong to it: 09:30:00 is still armed and 09:30:01 is not. The gap
    // between the two spans is disarmed.
    const ArmingStruct a = Arming(4, {Span(8, 0, 0, 9, 30, 0), Span(18, 0, 0, 23, 59, 59)});
    const struct {
        int h, m, s;
        int armed;
    } cases[] = {
        {7, 59, 59, 0}, {8, 0, 0, 1}, {9, 30, 0, 1}, {9, 30, 1, 0}, {17, 59, 59, 0}, {23, 59, 59, 1}, {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SetNow(3, c.h, c.m, c.s);
        EXPECT_EQ(CheckArmingEnable(a, nullptr), c.armed) << c.h << ":" << c.m << ":" << c.s;
    }
    SetNow(3, 8, 15, 0);
    std::string said = camtest::Said([&] { CheckArmingEnable(a, nullptr); });
    EXPECT_NE(camtest::SaidBy(said, "CheckArmingEnable", "Now 08:15:00 in [08:00:00 - 09:30:00]\n"), std::string::npos);
    // Only the spans in use count, at most four.
    SetNow(3, 19, 0, 0);
    // 19:00 lies in the second span, but the count says only the first is in use.
    EXPECT_EQ(CheckArmingEnable(Arming(4, {Span(8, 0, 0, 9, 0, 0), Span(18, 0, 0, 20, 0, 0)}, 1), nullptr), 0);
    ArmingStruct many = Arming(4, {Span(1, 0, 0, 1, 0, 0), Span(2, 0, 0, 2, 0, 0), Span(3, 0, 0, 3, 0, 0),
                                   Span(4, 0, 0, 4, 0, 0)});
    // A count above the array size is cut to four. 04:00:00 matches only the fourth span, a single
    // second long, so a hit proves that the scan gets that far.
    many.timespan_num = 900;
    SetNow(3, 4, 0, 0);
    EXPECT_EQ(CheckArmingEnable(many, nullptr), 1);
    // A negative count is treated as no spans, so the same time no longer matches.
    many.timespan_num = -2;
    EXPECT_EQ(CheckArmingEnable(many, nullptr), 0);
}

TEST_F(Settings, AllZeroSpans) {
    EXPECT_EQ(CheckArmingTimeSpanAllZero(nullptr), 0);
    ArmingStruct a = Arming(4, {Span(0, 0, 0, 0, 0, 0), Span(0, 0, 0, 0, 0, 0)});
    EXPECT_EQ(CheckArmingTimeSpanAllZero(&a), 1);
    a.timespan[2] = Span(1, 0, 0, 2, 0, 0);  // not in use
    EXPECT_EQ(CheckArmingTimeSpanAllZero(&a), 1);
    // One nonzero field in a span that is in use is enough, even if it is only the seconds of the
    // end.
    a.timespan[1].end.second = 1;
    EXPECT_EQ(CheckArmingTimeSpanAllZero(&a), 0);
    // The span is all zero again, but with type 1 the answer is still 0.
    a = Arming(1, {Span(0, 0, 0, 0, 0, 0)});
    EXPECT_EQ(CheckArmingTimeSpanAllZero(&a), 0);
}

TEST_F(Settings, ArmingByHourMasks) {
    // One word per weekday, indexed by tm_wday, with bit h standing for hour h. At 14:30 on day 2
    // the check therefore looks at bit 14 of mask[2].
    uint32_t mask[7] = {};
    SetNow(2, 14, 30, 0);
    EXPECT_EQ(CheckNowIsInTimeSpan(mask), 0);
    mask[2] = 1u << 14;
    EXPECT_EQ(CheckNowIsInTimeSpan(mask), 1);
    SetNow(0, 14, 30, 0);  // Sunday is the first word
    // mask[2] still has its bit for hour 14, but on day 0 the check reads mask[0], which is empty.
    EXPECT_EQ(CheckNowIsInTimeSpan(mask), 0);
    mask[0] = TIMESPAN_ALL_HOURS;
    EXPECT_EQ(CheckNowIsInTimeSpan(mask), 1);
    EXPECT_EQ(CheckNowIsInTimeSpan(nullptr), 0);

    EXPECT_EQ(CheckArmingEnable_2(1, nullptr, nullptr), 1);
    // Types 2 and 3 look at the second argument, with the same mirrored results as in
    // CheckArmingEnable. Type 4 takes its hours from the third.
    EXPECT_EQ(CheckArmingEnable_2(2, mask, nullptr), 0);
    EXPECT_EQ(CheckArmingEnable_2(3, mask, nullptr), 1);
    // The clock still stands on Sunday and mask[0] still has all hours set, so this holds.
    // Clearing that word below turns the same call to 0.
    EXPECT_EQ(CheckArmingEnable_2(4, nullptr, mask), 1);
    EXPECT_EQ(CheckArmingEnable_2(6, nullptr, mask), 0);
    mask[0] = 0;
    std::string said = camtest::Said([&] { EXPECT_EQ(CheckArmingEnable_2(4, nullptr, mask), 0); });
    EXPECT_NE(camtest::SaidBy(said, "CheckArmingEnable_2", "Alarm but not in timespan, forget it.\n\n"),
              std::string::npos);
}

TEST_F(Settings, RealClockReadsTheLocalTime) {
    // No SetNow in this test: the check goes through the real clock, so the span has to cover any
    // time at which the test may run.
    ArmingStruct whole = Arming(4, {Span(0, 0, 0, 23, 59, 59)});
    // Every second of the day but the leap second lies in it.
    EXPECT_EQ(CheckArmingEnable(whole, nullptr), 1);
    // All seven days are filled because the weekday of the run is not known.
    uint32_t all[7] = {TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS,
                       TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS, TIMESPAN_ALL_HOURS};
    EXPECT_EQ(CheckNowIsInTimeSpan(all), 1);
}
