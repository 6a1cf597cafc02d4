// Overlay layout: date and time texts (against strftime), factors, points,
// positions, bitmap sizes, the title text and the settings of an overlay.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "camcore/capability.h"
#include "camcore/osd.h"
#include "render_support.h"

namespace {

// Checks date and time texts against strftime, and factors, positions, bitmap sizes and titles
// against worked values. The steps build on each other: picture size and size setting give a
// factor, factor and text give a bitmap size, and these with a corner or percentages give x and y;
// getBmpsetting runs the whole chain. The language is shared state, so tests that depend on its
// words set it first. Flag files change the tables, margins or line gap and are written before the
// calls they affect. Test times pass through mktime so that the weekday is filled in.
struct tm At(int year, int mon, int day, int hour, int min, int sec) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_isdst = -1;
    time_t s = mktime(&t);
    localtime_r(&s, &t);
    return t;
}

// A program starts in the C locale, where %A and %p give English words, so those two suit only
// overlay languages that use English.
std::string Strf(const char* fmt, const struct tm& t) {
    char b[128];
    strftime(b, sizeof b, fmt, &t);
    return b;
}

void SetLanguage(int32_t lang) { osd_init_overlay(&lang); }

TEST(TimeText, FormatNames) {
    EXPECT_EQ(getTimeFormat("hh:mm:ss mm-dd-yyyy"), 7);
    EXPECT_EQ(getTitleFormat("yy/mm/dd hh:mm:ss"), 3);
    // Each name must lead back to its own index, which also proves that no two names are equal.
    for (int i = 0; i < OSD_TIME_FORMATS; ++i) EXPECT_EQ(getTimeFormat(time_fmt_list[i]), i);
    // The list ends in a null entry, one past the last format.
    EXPECT_EQ(time_fmt_list[OSD_TIME_FORMATS], nullptr);
    // Unknown and null names both fall back to format 0.
    EXPECT_EQ(getTimeFormat("dd.mm.yyyy"), 0);
    EXPECT_EQ(getTimeFormat(nullptr), 0);
}

// Dates of every format against strftime.
TEST(TimeText, DatesAgreeWithStrftime) {
    // Indexed by format number. Entries 6 and 8 are equal, as are 7 and 9, because only the date
    // part is made here, not its order relative to the time.
    const char* ref[OSD_TIME_FORMATS] = {"%Y-%m-%d", "%Y/%m/%d", "%y-%m-%d", "%y/%m/%d", "%d/%m/%Y",
                                         "%d-%m-%Y", "%m/%d/%Y", "%m-%d-%Y", "%m/%d/%Y", "%m-%d-%Y"};
    // The dates cover padded single digits, a two-digit year with a leading zero (09) and both
    // ends of a year.
    for (const struct tm& t : {At(2024, 3, 5, 14, 7, 9), At(2009, 12, 31, 0, 0, 0), At(2038, 1, 1, 23, 59, 59)}) {
        for (int f = 0; f < OSD_TIME_FORMATS; ++f) {
            char out[OSD_TIME_TEXT_SIZE];
            osd_get_date_str(f, &t, 0, " ", out);
            EXPECT_EQ(out, Strf(ref[f], t)) << f;
        }
        char out[OSD_TIME_TEXT_SIZE];
        // A format number outside the table gives the same text as format 0.
        osd_get_date_str(42, &t, 0, " ", out);
        EXPECT_EQ(out, Strf("%Y-%m-%d", t));
    }
}

// 24-hour times, and 12-hour times for every hour but 0 (which stays 00).
TEST(TimeText, TimesAgreeWithStrftime) {
    SetLanguage(3);
    for (int hour = 0; hour < 24; ++hour) {
        const struct tm t = At(2024, 3, 5, hour, 7, 9);
        char out[OSD_TIME_TEXT_SIZE];
        // The fourth argument places the AM/PM word, 1 after the time and 0 before it; the fifth
        // turns on the 12-hour clock.
        osd_get_time_str(0, &t, 0, 1, 0, " ", out);
        EXPECT_EQ(out, Strf("%H:%M:%S", t));
        osd_get_time_str(0, &t, 0, 1, 1, " ", out);
        if (hour == 0) {
            EXPECT_STREQ(out, "00:07:09 AM");
        } else {
            EXPECT_EQ(out, Strf("%I:%M:%S %p", t)) << hour;
        }
        osd_get_time_str(0, &t, 0, 0, 1, "-", out);
        if (hour != 0) {
            EXPECT_EQ(out, Strf("%p-%I:%M:%S", t)) << hour;
        }
    }
}

TEST(TimeText, WeekdayWordsAndSeparators) {
    const struct tm t = At(2024, 3, 5, 14, 7, 9);  // a Tuesday
    char out[OSD_TIME_TEXT_SIZE];
    SetLanguage(3);
    // Weekday mode 2 adds the day to the time text and mode 1 adds it to the date text, so a
    // composed line shows it once.
    osd_get_time_str(6, &t, 2, 1, 1, " ", out);
    EXPECT_STREQ(out, "02:07:09 PM Tuesday");
    osd_get_date_str(0, &t, 1, " ", out);
    EXPECT_STREQ(out, "2024-03-05 Tuesday");
    osd_get_date_str(0, &t, 2, " ", out);  // mode 2 puts the day after the time
    EXPECT_STREQ(out, "2024-03-05");
    SetLanguage(0);
    osd_get_time_str(0, &t, 2, 0, 1, "  ", out);
    EXPECT_STREQ(out, "下午  02:07:09  星期二");
    SetLanguage(4);
    osd_get_date_str(5, &t, 1, " ", out);
    EXPECT_STREQ(out, "05-03-2024 ВТ");
}

// The current time composed: order, separators and the language rules,
// against strftime of the same second (read before and after).
TEST(TimeText, CurrentDateAndTime) {
    // Language 0 joins the parts with two spaces, the others here with one. Formats 6 and 4 put
    // the time first, 0 and 9 the date.
    const struct {
        int lang, format, weekday, twelve;
        const char* ref;
    } cases[] = {
        {3, 6, 2, 1, "%I:%M:%S %p %A %m/%d/%Y"}, {3, 0, 0, 0, "%Y-%m-%d %H:%M:%S"},
        {0, 4, 0, 0, "%H:%M:%S  %d/%m/%Y"},     {5, 9, 1, 0, "%m-%d-%Y %A %H:%M:%S"},
    };
    for (const auto& c : cases) {
        SetLanguage(c.lang);
        for (int attempt = 0; attempt < 3; ++attempt) {
            time_t before = time(nullptr);
            char out[OSD_TIME_TEXT_SIZE];
            const int n = osd_get_date_time_str(c.format, c.weekday, c.twelve, out);
            time_t after = time(nullptr);
            // The text belongs to a known second only if the clock reads the same on both sides of
            // the call; otherwise the attempt is repeated.
            if (before != after) continue;
            struct tm t;
            localtime_r(&before, &t);
            if (c.twelve && t.tm_hour == 0) break;  // hour 0 stays 0, unlike %I
            EXPECT_EQ(out, Strf(c.ref, t)) << c.format;
            EXPECT_EQ(n, static_cast<int>(strlen(out)));
            break;
        }
    }
}

TEST(TimeText, NoDateFlagLeavesTheTime) {
    camtest::WriteFile(OSD_NO_DATE_FLAG_FILE, "");
    SetLanguage(3);
    char out[OSD_TIME_TEXT_SIZE];
    osd_get_date_time_str(0, 0, 0, out);
    // The clock is running, so the shape is checked instead of the value: hh:mm:ss has 8
    // characters with a colon at index 2.
    EXPECT_EQ(strlen(out), 8u) << out;
    EXPECT_EQ(out[2], ':');
}

TEST(Factor, Table) {
    // 1080x1920 gives the same factor as 1920x1080, so orientation does not matter. Sizes 7 and -1
    // act like size 0, and 5000x3000, above the largest entry, drops to 1.
    const struct {
        int w, h, size;
        float f;
    } cases[] = {
        {2560, 1440, 1, 6.0f}, {1280, 360, 0, 1.0f},  {1280, 720, 0, 2.0f}, {640, 480, 0, 1.0f},  {720, 576, 1, 1.5f},
        {1920, 1080, 0, 3.0f}, {1920, 1080, 2, 6.0f}, {2304, 1296, 1, 5.0f}, {2944, 1656, 2, 9.0f},
        {3072, 1728, 0, 5.0f}, {3840, 2160, 0, 6.0f}, {3840, 1080, 0, 3.0f}, {4512, 2512, 2, 12.0f},
        {5000, 3000, 1, 1.0f}, {1080, 1920, 0, 3.0f}, {1920, 1080, 7, 3.0f}, {1920, 1080, -1, 3.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(osd_get_factor(c.w, c.h, c.size), c.f) << c.w << "x" << c.h << "/" << c.size;
    // Without a customer marker the user text shares this table.
    for (const auto& c : cases) EXPECT_EQ(usrosd_get_factor(c.w, c.h, c.size), c.f);
}

TEST(Factor, SixtyFourFlag) {
    camtest::WriteFile(OSD_64X64_NAND_FLAG_FILE, "");
    // Factor 4 draws a 16-pixel glyph 64 pixels high. It is also the result for 3840x2160, where
    // the plain table gives 6.
    EXPECT_EQ(osd_get_factor(1920, 1080, 0), 4.0f);
    EXPECT_EQ(osd_get_factor(640, 360, 2), 1.0f);
    EXPECT_EQ(osd_get_factor(3840, 2160, 0), 4.0f);
    EXPECT_EQ(osd_get_factor(320, 240, 0), 1.0f);
}

TEST(Factor, Gb28181Layout) {
    camtest::WriteFile(OSD_GB28181_FLAG_FILE, "");
    // This layout has its own table: 640x480 at size 0 gives 2 instead of 1. Size 3 is a real
    // choice here, while the unknown size 9 gives 3 at 1920x1080.
    const struct {
        int w, h, size;
        float f;
    } cases[] = {
        {1920, 1080, 3, 4.0f}, {2560, 1440, 3, 5.0f}, {1280, 720, 1, 4.0f}, {640, 480, 1, 2.0f}, {640, 400, 1, 2.0f},
        {704, 576, 3, 2.0f},   {1080, 720, 3, 3.0f},  {1920, 720, 3, 3.0f}, {640, 480, 0, 2.0f}, {3840, 2160, 2, 7.0f},
        {1920, 1080, 9, 3.0f}, {320, 240, 1, 2.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(osd_get_factor(c.w, c.h, c.size), c.f) << c.w << "x" << c.h << "/" << c.size;
}

TEST(Factor, HikLayout) {
    camtest::WriteFile(OSD_HIK_FLAG_FILE, "");
    // Factors may be fractional: 1.5 for 640x400 makes a 16-pixel glyph 24 pixels high.
    const struct {
        int w, h, size;
        float f;
    } cases[] = {
        {640, 480, 1, 3.0f},   {640, 400, 0, 1.5f},   {3840, 2160, 2, 7.0f}, {2800, 1600, 0, 4.0f},
        {1920, 1080, 3, 3.0f}, {500, 400, 2, 3.0f},   {1280, 300, 1, 2.0f},  {3000, 2000, 0, 5.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(osd_get_factor(c.w, c.h, c.size), c.f) << c.w << "x" << c.h << "/" << c.size;
}

TEST(Factor, CustomerThirteenUsesTheUserTable) {
    // This file is matched by its content, not just its presence. Both factor functions must then
    // use the same table.
    camtest::WriteFile(CUSTOMIZE_FLAG_FILE, CUSTOMER_MARKER_13);
    const struct {
        int w, h, size;
        float f;
    } cases[] = {{3840, 2160, 1, 11.0f}, {2560, 1440, 2, 8.0f}, {1920, 1080, 0, 3.0f}, {640, 480, 1, 3.0f},
                 {640, 360, 2, 3.0f},    {352, 288, 0, 1.0f},   {352, 288, 2, 2.0f},   {2592, 1944, 0, 5.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(usrosd_get_factor(c.w, c.h, c.size), c.f) << c.w << "x" << c.h << "/" << c.size;
        EXPECT_EQ(osd_get_factor(c.w, c.h, c.size), c.f);
    }
}

TEST(Points, Types) {
    const struct {
        // For values 0 and 1 the type is 2a + b, where a selects the right side and b the bottom.
        // A 2 in either place gives 4, and other values fall back to 0.
        int a, b, type;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}, {2, 0, 4}, {1, 2, 4}, {3, 0, 0}, {-1, 1, 0}};
    for (const auto& c : cases) {
        // The fields start at 7 so that a field left unwritten would show.
        OsdPoint p = {7, 7};
        EXPECT_EQ(getOsdPoint(&p, c.a, c.b), c.type);
        EXPECT_EQ(p.custom, 0);
        EXPECT_EQ(p.value, c.type);
    }
    OsdPoint p;
    EXPECT_EQ(getOsdPointEx(&p, 0, 1, 1), 3);
    // With the custom flag set, the value holds the x percentage in the low 16 bits and the y
    // percentage above them.
    EXPECT_EQ(getOsdPointEx(&p, 1, 30, 70), 30 | 70 << 16);
    EXPECT_EQ(p.custom, 1);
    EXPECT_EQ(p.value, 30 | 70 << 16);
}

TEST(Position, Corners) {
    // The margin is 16 times the factor, and right-hand positions are rounded down to a multiple
    // of 32: 1920 - 352 - 48 = 1520 becomes 1504 at factor 3. Bottom positions are not rounded:
    // 1080 - 64 - 48 = 968. At factor 0.5 the left margin is 8 but the top stays 16.
    const struct {
        int type;
        float f;
        int x, y;
    } cases[] = {
        {0, 1.0f, 16, 16},   {1, 1.0f, 16, 1080 - 64 - 16}, {2, 1.0f, 1536, 16}, {3, 1.0f, 1536, 1000},
        {0, 3.0f, 48, 48},   {3, 3.0f, 1504, 968},          {0, 0.5f, 8, 16},    {2, 1.5f, 1536, 24},
        {1, 2.5f, 40, 976},
    };
    for (const auto& c : cases) {
        int x = -1, y = -1;
        EXPECT_EQ(getBmpPos(0, c.type, &x, &y, 1920, 352, 1080, 64, c.f), 0);
        EXPECT_EQ(x, c.x) << c.type << "/" << c.f;
        EXPECT_EQ(y, c.y) << c.type << "/" << c.f;
    }
    int x = 5, y = 7;
    // Type 4 is no corner, so the caller's coordinates remain as they were.
    getBmpPos(0, 4, &x, &y, 1920, 352, 1080, 64, 1.0f);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(getBmpPos(0, 0, nullptr, &y, 1920, 352, 1080, 64, 1.0f), -1);
}

TEST(Position, FreePercentages) {
    // Percentages apply to the space left beside the bitmap, so 50 gives (1920 - 352) / 2 = 784
    // and 100 touches the far edge. Larger values count as 100. For 33, 517.44 becomes 518 instead
    // of being cut to 517.
    const struct {
        int px, py, x, y;
    } cases[] = {{0, 0, 0, 0}, {100, 100, 1920 - 352, 1080 - 64}, {50, 50, 784, 508}, {200, 300, 1568, 1016},
                 {33, 33, 518, 336}};
    for (const auto& c : cases) {
        int x = -1, y = -1;
        getBmpPos(1, c.px | c.py << 16, &x, &y, 1920, 352, 1080, 64, 1.0f);
        EXPECT_EQ(x, c.x) << c.px;
        EXPECT_EQ(y, c.y) << c.py;
    }
}

TEST(Position, Gb28181SideMargins) {
    camtest::WriteFile(OSD_GB28181_FLAG_FILE, "");
    int x = 0, y = 0;
    getBmpPos(0, 0, &x, &y, 1920, 352, 1080, 64, 2.0f);
    // The side margin is 32 times the factor here, while the top keeps 16 times.
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 32);
}

TEST(BitmapSize, FromText) {
    // A cell is 8 by 16 pixels times the factor, and both sums are rounded up to 16: 19 cells at
    // factor 3 take 456, giving 464. "^" starts a new line and the longest line sets the width.
    // Empty text still gets one 16x16 block.
    const struct {
        const char* text;
        float f;
        int w, h;
    } cases[] = {
        {"2024-03-05 14:07:09", 1.0f, 160, 16}, {"2024-03-05 14:07:09", 3.0f, 464, 48}, {"AB^CDEF", 2.0f, 64, 64},
        {"", 1.0f, 16, 16},                     {"中", 1.5f, 32, 32},                    {"x", 2.5f, 32, 48},
    };
    for (const auto& c : cases) {
        OsdBmpGeometry g = {};
        // The factor is an input that must be set before the call; width and height are results.
        g.factor = c.f;
        EXPECT_EQ(getBmpSize(1920, 1080, 0, 0, c.text, &g, 0, 0, 0, 0), 0);
        EXPECT_EQ(g.width, c.w) << c.text << " " << c.f;
        EXPECT_EQ(g.height, c.h) << c.text << " " << c.f;
    }
    OsdBmpGeometry g = {};
    g.factor = 1.0f;
    getBmpSize(1920, 1080, 0, 0, "AB", &g, 0, 30, 0, 0);  // room for 30 cells
    EXPECT_EQ(g.width, 240);
    getBmpSize(1920, 1080, 0, 0, "AB", &g, 3, 1, 0, 0);  // and three lines
    EXPECT_EQ(g.height, 48);
    // Two lines at a pitch of 20, less the gap after the last one, take 36, which rounds up to 48.
    getBmpSize(1920, 1080, 0, 0, "A^B", &g, 0, 0, 2, 0);  // user gap 2: u 20, g 4
    EXPECT_EQ(g.height, 48);
    // Sixteen cells need 128 pixels, so the picture width wins, even though 100 is not a multiple
    // of 16.
    getBmpSize(100, 1080, 0, 0, "ABCDEFGHIJKLMNOP", &g, 0, 0, 0, 0);
    EXPECT_EQ(g.width, 100);
    EXPECT_EQ(getBmpSize(100, 100, 0, 0, nullptr, &g, 0, 0, 0, 0), -1);
}

TEST(BitmapSize, LineGapFlag) {
    camtest::WriteFile(OSD_LINE_GAP_FLAG_FILE, "");
    OsdBmpGeometry g = {};
    g.factor = 1.0f;
    // The flag adds 3 pixels between lines; without it three lines take exactly 48.
    getBmpSize(1920, 1080, 0, 0, "A^B^C", &g, 0, 0, 0, 0);
    EXPECT_EQ(g.height, 64);  // 3 x 19 - 3 = 54
}

TEST(Align, ByAndBack) {
    EXPECT_EQ(alignBy(17, 16), 32);
    EXPECT_EQ(alignBy(32, 16), 32);
    EXPECT_EQ(alignBy(0, 16), 0);
    EXPECT_EQ(alignBack(31, 16), 16);
    EXPECT_EQ(alignBack(32, 32), 32);
    // A step of 0 returns the value unchanged. Negative values still round up in alignBy and down
    // in alignBack, not towards zero.
    EXPECT_EQ(alignBy(5, 0), 5);
    EXPECT_EQ(alignBack(-5, 4), -8);
    EXPECT_EQ(alignBy(-5, 4), -4);
}

TEST(TitleText, Additions) {
    char out[200];
    // Mode bit 1 adds codec and resolution, bit 2 adds rate control and bit rate, so 3 adds both.
    // 2592X1944 is about 5.04 million pixels and is shown as 5MP.
    EXPECT_EQ(get_title_overlay_string(out, sizeof out, "Door", 3, 25, 4096, 0, 1, "H265", "2592X1944", "CBR", "", ""),
              32);
    EXPECT_STREQ(out, "Door H265 5MP CBR 4096kbps 25fps");
    // Here the rate is shown in bytes, 4096 / 8 = 512. The empty title leaves no leading space,
    // and a null addition is skipped.
    get_title_overlay_string(out, sizeof out, "", 2, 25, 4096, 1, 0, "H264", "1920X1080", "VBR", "4G", nullptr);
    EXPECT_STREQ(out, "VBR 512KBps 4G");
    get_title_overlay_string(out, sizeof out, "Gate", 0, 30, 0, 0, 1, nullptr, nullptr, nullptr, "a", "b");
    EXPECT_STREQ(out, "Gate 30fps a b");
    get_title_overlay_string(out, sizeof out, "Yard", 1, 0, 0, 0, 0, "H264", "1920X1080", "", "", "");
    EXPECT_STREQ(out, "Yard H264 1920X1080");
    // A buffer of 8 holds 7 characters and the terminator; the result is the length stored, not
    // the 32 of the full text.
    EXPECT_EQ(get_title_overlay_string(out, 8, "Door", 3, 25, 4096, 0, 1, "H265", "2592X1944", "CBR", "", ""), 7);
    EXPECT_STREQ(out, "Door H2");
}

OsdOverlayDesc Desc(int kind, const char* res, int type) {
    OsdOverlayDesc d = {};
    d.kind = kind;
    snprintf(d.resolution, sizeof d.resolution, "%s", res);
    d.point = {0, type};
    // The time's corner is set for each kind of overlay, because a title sharing that corner must
    // make room for it.
    d.time_point = {0, OSD_POINT_TOP_LEFT};
    return d;
}

TEST(Setting, TimeAtTopLeftTitleBelowIt) {
    camtest::UseGlyphs({}, "");
    SetLanguage(3);
    OsdOverlayDesc t = Desc(OSD_KIND_TIME, "1920X1080", OSD_POINT_TOP_LEFT);
    OsdBmpGeometry g;
    ASSERT_EQ(getBmpsetting(&t, &g), 0);
    EXPECT_EQ(g.factor, 3.0f);
    EXPECT_EQ(g.width, 464);  // 19 cells x 24
    EXPECT_EQ(g.height, 48);
    EXPECT_EQ(g.x, 48);
    EXPECT_EQ(g.y, 48);
    OsdOverlayDesc ti = Desc(OSD_KIND_TITLE, "1920X1080", OSD_POINT_TOP_LEFT);
    snprintf(ti.text, sizeof ti.text, "Door");
    ti.title_mode = 3;
    ti.show_fps = 1;
    ASSERT_EQ(getBmpsetting(&ti, &g), 0);
    // "Door H264 1920X1080 AVBR xxxxkbps xxfps": 39 cells.
    EXPECT_EQ(g.width, alignBy(39 * 24, 16));
    // The top margin of 48 is followed by the time's height of 48.
    EXPECT_EQ(g.y, 48 + 48);
    ti.point.value = OSD_POINT_BOTTOM_RIGHT;
    // Both move together, so the title now stacks above the time: margin, time and its own height
    // are taken from 1080.
    ti.time_point.value = OSD_POINT_BOTTOM_RIGHT;
    ASSERT_EQ(getBmpsetting(&ti, &g), 0);
    EXPECT_EQ(g.y, 1080 - 48 - 48 - 48);
    EXPECT_EQ(getBmpsetting(nullptr, &g), -1);
}

TEST(Setting, RotatedPictureAndUserText) {
    OsdOverlayDesc u = Desc(OSD_KIND_USER, "1920X1080", OSD_POINT_TOP_RIGHT);
    // Rotation swaps the sides before layout, so x is worked out from a width of 1080: 1080 - 192
    // - 48 = 840, rounded down to 832.
    u.rotate = 1;
    snprintf(u.text, sizeof u.text, "Line one^Line two");
    OsdBmpGeometry g;
    ASSERT_EQ(getUserosdBmpsetting(&u, &g), 0);
    EXPECT_EQ(g.factor, 3.0f);  // 1080 x 1920: the longer side is still 1920
    EXPECT_EQ(g.width, alignBy(8 * 24, 16));
    EXPECT_EQ(g.height, 96);
    EXPECT_EQ(g.x, alignBack(1080 - g.width - 48, 32));
    // A width past the picture is cut to it.
    snprintf(u.text, sizeof u.text, "%s", std::string(150, 'W').c_str());
    // At 24 pixels each, 150 cells would need 3600. The point is custom, 50 percent across and 0
    // down, so the cut must hold for free positions too.
    u.point = {1, 50 | 0 << 16};
    ASSERT_EQ(getUserosdBmpsetting(&u, &g), 0);
    EXPECT_LE(g.x + g.width, 1080);
}

}  // namespace
