// Calendar words and the diagnostic views.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "camcore/diag.h"
#include "camcore/osd.h"
#include "support/font_data.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace {

using camtest::Captured;
using camtest::GlyphFile;
using camtest::GlyphRecord;

// Days count from 0 for Sunday. Languages 0 to 2 are expected in Chinese and 4 in Russian, while
// the rows for 3, 5 and -1 expect English. An index out of range gives "" whatever the language,
// so callers can print the result without a null check.
TEST(CalendarWords, ByLanguage) {
    const struct {
        int day, language;
        const char* word;
    } cases[] = {
        {0, 0, "星期日"}, {3, 1, "星期三"}, {6, 2, "星期六"}, {1, 4, "ПН"}, {5, 4, "ПТ"}, {0, 3, "Sunday"},
        {6, 5, "Saturday"}, {2, -1, "Tuesday"}, {7, 0, ""}, {-1, 4, ""}, {100, 3, ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(week_day(c.day, c.language), c.word) << c.day << "/" << c.language;
    const struct {
        int index, language;
        const char* word;
    } ampm[] = {{0, 0, "上午"}, {1, 2, "下午"}, {0, 3, "AM"}, {1, 4, "PM"}, {2, 0, ""}, {-1, 3, ""}};
    // Language 4 has its own weekday words but takes the English AM and PM.
    for (const auto& c : ampm) EXPECT_STREQ(am_pm_str(c.index, c.language), c.word) << c.index << "/" << c.language;
}

// The flag is looked for once: present at the first call, every day is "".
TEST(CalendarWords, NoWeekdayFlagAtFirstCall) {
    // The file must exist before the first week_day call, because that call settles the answer for
    // later ones. This test and the next expect opposite answers, so each has to start with the
    // question still undecided.
    camtest::WriteFile(NOWEEKDAY_FLAG_FILE, "");
    EXPECT_STREQ(week_day(3, 3), "");
    camtest::RemoveFile(NOWEEKDAY_FLAG_FILE);
    EXPECT_STREQ(week_day(3, 0), "");
}

TEST(CalendarWords, FlagMadeLaterIsNotSeen) {
    EXPECT_STREQ(week_day(3, 3), "Wednesday");
    camtest::WriteFile(NOWEEKDAY_FLAG_FILE, "");
    EXPECT_STREQ(week_day(3, 3), "Wednesday");
}

// 'A' 8 wide with its outer columns inked; 中 16 wide and full.
class Views : public ::testing::Test {
protected:
    void SetUp() override {
        debug_setlevel(DEBUG_LEVEL_ERROR);
        std::string a = GlyphRecord(0x41, 8, 16, 0);
        // A record is a 4-byte header followed by two bytes a row, leftmost pixel in the top bit.
        // Row r starts at 4 + 2r, and 0x81 inks columns 0 and 7.
        for (int r = 0; r < 16; ++r) a[static_cast<size_t>(4 + 2 * r)] = static_cast<char>(0x81);
        camtest::WriteFile("/opt/ch/unicode_16x16.font", GlyphFile({a, GlyphRecord(0x4E2D, 16, 16, 0xFF)}));
        // The GB2312 view needs this record to get from the bytes D6 D0 to code point 0x4E2D,
        // under which the glyph is filed.
        camtest::WriteFile("/opt/ch/unicode_16x16.font.codecmap",
                           camtest::CodecFile({camtest::CodecRecord(0xE4B8AD, 0x4E2D, 0xD6D0, 0xA4A4)}));
    }
};

// What a view drew and listed, without the loaders' progress lines.
std::string Drawn(const std::function<void()>& view) {
    const std::string said = Captured(view);
    std::string kept;
    for (size_t at = 0; at < said.size();) {
        size_t end = said.find('\n', at);
        if (end == std::string::npos) end = said.size();
        const std::string line = said.substr(at, end - at);
        // A row of blanks only still counts as drawing, but an empty line is dropped.
        const bool drawing = !line.empty() && line.find_first_not_of("# ") == std::string::npos;
        if (drawing || line.rfind("unicode=", 0) == 0 || line.rfind("utf8=", 0) == 0) kept += line + "\n";
        at = end + 1;
    }
    return kept;
}

std::string Lines(const std::string& one) {
    std::string s;
    for (int i = 0; i < 16; ++i) s += one + "\n";
    return s;
}

TEST_F(Views, TextViewsDrawCellsAndUnloadWhatTheyLoaded) {
    // The font has no '?', which must still take a blank cell of 8 columns: 8 + 16 + 8 + 8 = 40
    // columns a row.
    const std::string want = Lines("#      #" + std::string(16, '#') + std::string(8, ' ') + "#      #");
    EXPECT_EQ(Drawn([] { EXPECT_EQ(show_utf8str_inpoint("A中?A", 0), 0); }), want);
    EXPECT_EQ(Drawn([] { EXPECT_EQ(show_gb2312str_inpoint("A\xD6\xD0?A", 0), 0); }), want);
    EXPECT_EQ(font_is_loaded(), 0);
    EXPECT_EQ(font_find(0x41), nullptr);
    EXPECT_EQ(codec_is_loaded(), 0);
    // 30 cells: fifteen wide characters, the sixteenth is left out.
    std::string many;
    // Sixteen wide characters need 32 cells. Fifteen fill the 30 allowed, at 8 columns a cell,
    // hence 240.
    for (int i = 0; i < 16; ++i) many += "中";
    EXPECT_EQ(Drawn([&] { show_utf8str_inpoint(many.c_str(), 0); }), Lines(std::string(240, '#')));
    EXPECT_EQ(Drawn([] { EXPECT_EQ(show_utf8str_inpoint("A", 5), 0); }), "");  // no such destination
    EXPECT_EQ(show_utf8str_inpoint(nullptr, 0), -1);
    EXPECT_EQ(show_gb2312str_inpoint(nullptr, 0), -1);
}

TEST_F(Views, TablesListEveryRecord) {
    const std::string fonts = Drawn([] { EXPECT_EQ(show_fonts_all(), 0); });
    EXPECT_EQ(fonts, "unicode=    0x41,  8X16\n" + Lines("#      #") + "unicode=  0x4e2d, 16X16\n" +
                         Lines(std::string(16, '#')));
    EXPECT_EQ(font_is_loaded(), 0);
    EXPECT_EQ(Drawn([] { EXPECT_EQ(show_codec_table(), 0); }),
              "utf8=0xe4b8ad, unicode=  0x4e2d, gbk=0xd6d0, big5=0xa4a4\n");
    EXPECT_EQ(codec_is_loaded(), 0);
}

TEST(LineArray, GlyphsAreClippedToTheArray) {
    CHAR_STRU g = {};
    g.width = 16;
    g.height = 16;
    for (auto& b : g.mask) b = 0xFF;
    uint8_t line[FONT_GLYPH_SIZE][FONT_LINE_BYTES] = {};
    // The result is the glyph's width in cells, not the columns that fitted: 16 wide gives 2
    // although only six columns are drawn.
    EXPECT_EQ(DrawFontMaskInLineArray(&g, line, 250), 2);
    EXPECT_EQ(line[0][31], 0x3F);  // columns 250..255 of 256
    EXPECT_EQ(line[15][31], 0x3F);
    EXPECT_EQ(line[0][30], 0);
    g.width = 5;
    g.height = 2;
    // Five columns round up to one cell. Columns 3 to 7 are the low five bits of byte 0, or 0x1F,
    // since the leftmost column is the top bit here.
    EXPECT_EQ(DrawFontMaskInLineArray(&g, line, 3), 1);
    EXPECT_EQ(line[0][0], 0x1F);
    EXPECT_EQ(line[1][0], 0x1F);
    EXPECT_EQ(line[2][0], 0);
    EXPECT_EQ(DrawFontMaskInLineArray(nullptr, line, 0), 0);
    EXPECT_EQ(Drawn([&] { DrawFontMask(&g); }), "#####\n#####\n");
}

}  // namespace
