// Text drawn into region bitmaps: bit order, blocks, outlines, alignment,
// multi-line padding, clipping, and the colour-picking form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "camcore/osd.h"
#include "render_support.h"

namespace {

using camtest::ArtGlyph;
using camtest::BarGlyph;
using camtest::Region;
using camtest::UseGlyphs;

TEST(RegionPixels, TwoBitOrder) {
    ASSERT_EQ(GetRegionBmpPixcelBytes(), 2);
    EXPECT_EQ(GetRegionBmpByBytes(), 0);
    const struct {
        int colour, x, y;
        size_t byte;
        uint8_t value;
    } cases[] = {{3, 1, 0, 0, 0x0C}, {1, 0, 0, 0, 0x01}, {2, 3, 0, 0, 0x80}, {3, 0, 1, 2, 0x03}, {1, 5, 1, 3, 0x04}};
    for (const auto& c : cases) {
        uint8_t buf[4] = {0};
        draw_pixel(c.colour, c.x, c.y, 8, 2, buf);
        EXPECT_EQ(buf[c.byte], c.value) << c.x << "," << c.y;
    }
    // Only the pixel's bits change, cleared or set.
    uint8_t buf[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    draw_pixel(1, 1, 0, 8, 2, buf);
    EXPECT_EQ(buf[0], 0xF7);
}

TEST(RegionPixels, FourBitWithFlagFile) {
    camtest::WriteFile(REGION_I4_TMP_FLAG_FILE, "");
    ASSERT_EQ(GetRegionBmpPixcelBytes(), 4);
    uint8_t buf[4] = {0};
    draw_pixel(0xA, 1, 0, 8, 1, buf);
    EXPECT_EQ(buf[0], 0xA0);
    draw_pixel(0x5, 2, 0, 8, 1, buf);
    EXPECT_EQ(buf[1], 0x05);
    // Decided once: removing the file changes nothing.
    camtest::RemoveFile(REGION_I4_TMP_FLAG_FILE);
    EXPECT_EQ(GetRegionBmpPixcelBytes(), 4);
}

// Coordinates left of or above the bitmap used to land in the previous row
// or before the buffer.
TEST(RegionPixels, OutsideIsDropped) {
    Region r(8, 4);
    for (auto xy : std::vector<std::pair<int, int>>{{-1, 1}, {0, -1}, {8, 0}, {0, 4}, {-100, -100}, {1 << 30, 0}})
        draw_pixel(3, xy.first, xy.second, 8, 4, r.data());
    EXPECT_EQ(r.Count(0), 32);
    EXPECT_TRUE(r.GuardsIntact());
}

TEST(RegionPixels, MagnifiedBlocks) {
    const struct {
        float scale;
        int side;
    } cases[] = {{1.0f, 1}, {1.5f, 2}, {2.0f, 2}, {3.0f, 3}, {0.5f, 1}};
    for (const auto& c : cases) {
        Region r(8, 8);
        draw_osd_pixel(9, 9, 9, 9, 2, 9, 1, 1, 8, 8, r.data(), c.scale);
        EXPECT_EQ(r.Count(2), c.side * c.side) << c.scale;
        EXPECT_EQ(r.at(1, 1), 2);
        EXPECT_EQ(r.at(c.side, c.side), 2);
    }
    Region r(8, 8);
    draw_osd_pixel(0, 0, 0, 0, 2, 0, 1, 1, 8, 8, r.data(), 0.0f);
    draw_osd_pixel(0, 0, 0, 0, 2, 0, 1, 1, 8, 8, r.data(), -1.0f);
    EXPECT_EQ(r.Count(2), 0);
}

TEST(RegionColours, CalColor) {
    EXPECT_EQ(cal_color(0, 0, 0), 1);
    EXPECT_EQ(cal_color(255, 255, 255), 255);
    EXPECT_EQ(cal_color(255, 0, 0), 224);
    EXPECT_EQ(cal_color(0, 255, 0), 28);
    EXPECT_EQ(cal_color(0, 0, 255), 3);
}

// A glyph with one ink pixel at column 3, row 5.
std::string Dot() {
    std::vector<std::string> rows(16);
    rows[5] = "   #";
    return ArtGlyph('B', 8, rows);
}

TEST(Outline, ScaleOneTouchesTheFourNeighbours) {
    UseGlyphs({Dot()}, "B");
    Region r(8, 16);
    draw_text('B', 0, 0, 8, 16, r.data(), 1, 2, 3, 0, 1.0f);
    EXPECT_EQ(r.at(3, 5), 1) << r.Art();
    for (auto xy : std::vector<std::pair<int, int>>{{3, 4}, {3, 6}, {2, 5}, {4, 5}}) EXPECT_EQ(r.at(xy.first, xy.second), 2);
    EXPECT_EQ(r.Count(2), 4) << r.Art();
    EXPECT_EQ(r.Count(1), 1);
}

TEST(Outline, ScaleThreeIsTwoPixelsThickFacingTheInk) {
    UseGlyphs({Dot()}, "B");
    Region r(24, 48);
    draw_text('B', 0, 0, 24, 48, r.data(), 1, 2, 3, 1, 3.0f);
    // The block above the ink: rows 12..14, its two lower rows outlined.
    for (int x = 9; x < 12; ++x) {
        EXPECT_EQ(r.at(x, 12), 3) << r.Art();
        EXPECT_EQ(r.at(x, 13), 2);
        EXPECT_EQ(r.at(x, 14), 2);
    }
    // The block left of the ink: columns 6..8, the two right ones outlined.
    EXPECT_EQ(r.at(6, 16), 3);
    EXPECT_EQ(r.at(7, 16), 2);
    EXPECT_EQ(r.at(8, 16), 2);
    EXPECT_EQ(r.Count(1), 9);
    EXPECT_EQ(r.Count(2), 4 * 6);
    EXPECT_EQ(r.Count(3), 24 * 48 - 9 - 24);
}

TEST(Outline, ScaleTwoCoversTheFacingSide) {
    UseGlyphs({Dot()}, "B");
    Region r(16, 32);
    draw_text('B', 0, 0, 16, 32, r.data(), 1, 2, 0, 0, 2.0f);
    EXPECT_EQ(r.Count(1), 4);
    EXPECT_EQ(r.Count(2), 16) << r.Art();
}

TEST(Outline, NoneWhenOutlineIsTheTextColour) {
    UseGlyphs({Dot()}, "B");
    Region r(8, 16);
    draw_text('B', 0, 0, 8, 16, r.data(), 1, 1, 3, 0, 1.0f);
    EXPECT_EQ(r.Count(1), 1);
    EXPECT_EQ(r.Count(0), 127);
}

TEST(Outline, NoneAtAllWithTheGb28181Flag) {
    camtest::WriteFile(OSD_GB28181_FLAG_FILE, "");
    UseGlyphs({Dot()}, "B");
    Region r(8, 16);
    draw_text('B', 0, 0, 8, 16, r.data(), 1, 2, 3, 1, 1.0f);
    EXPECT_EQ(r.Count(2), 0);
    EXPECT_EQ(r.Count(1), 1);
    EXPECT_EQ(r.Count(3), 127);
}

TEST(Outline, MissingGlyphDrawsNothing) {
    UseGlyphs({Dot()}, "BQ");
    Region r(8, 16);
    draw_text('Q', 0, 0, 8, 16, r.data(), 1, 2, 3, 1, 1.0f);
    EXPECT_EQ(r.Count(0), 128);
}

// 'A' and 'C' ink in column 0, 'Z' wholly ink, 中 wholly ink, space blank.
std::vector<std::string> Alphabet() {
    return {BarGlyph('A', 8, 0, 0), BarGlyph('C', 8, 0, 0), BarGlyph('Z', 8, 0, 7), BarGlyph('B', 8, 0, 7),
            BarGlyph(0x4E2D, 16, 0, 15), ArtGlyph(' ', 8, {})};
}

TEST(DrawString, RightAlignmentCountsBytes) {
    UseGlyphs(Alphabet(), "ABC");
    Region r(100, 16);
    osd_draw_string(100, 16, 100, 16, r.data(), "ABC", 1, 1, 0, 0, 1, 0, 4, 0, 1.0f);
    EXPECT_EQ(r.at(71, 0), 0);
    EXPECT_EQ(r.at(72, 0), 1);
    EXPECT_EQ(r.at(88, 0), 1);  // C
    EXPECT_EQ(r.Count(1), 2 * 16 + 8 * 16);  // A, B, C
    // Bottom alignment: y = area height - 16 - y.
    Region b(32, 40);
    osd_draw_string(32, 40, 32, 40, b.data(), "A", 1, 1, 0, 0, 0, 1, 0, 4, 1.0f);
    EXPECT_EQ(b.at(0, 19), 0);
    EXPECT_EQ(b.at(0, 20), 1);
    EXPECT_EQ(b.at(0, 35), 1);
    EXPECT_EQ(b.at(0, 36), 0);
}

TEST(DrawString, StopsAtTheAreaEdge) {
    UseGlyphs(Alphabet(), "ZZZZ");
    Region r(64, 16);
    osd_draw_string(20, 16, 64, 16, r.data(), "ZZZZ", 1, 1, 0, 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(r.Count(1), 2 * 8 * 16);
}

// Right alignment of a text wider than the area gives a negative start:
// the part left of the bitmap is clipped, nothing lands elsewhere.
TEST(DrawString, WiderThanTheAreaIsClippedOnTheLeft) {
    UseGlyphs(Alphabet(), "ZAB");
    Region r(16, 16);
    osd_draw_string(16, 16, 16, 16, r.data(), "ZAB", 1, 1, 0, 0, 1, 0, 0, 0, 1.0f);
    EXPECT_TRUE(r.GuardsIntact());
    EXPECT_EQ(r.Count(1), 16 + 8 * 16) << r.Art();  // A's bar and B; Z wholly outside
    EXPECT_EQ(r.at(0, 0), 1);
    EXPECT_EQ(r.at(1, 0), 0);
    Region m(16, 16);
    osd_draw_mline(16, 16, 16, 16, m.data(), "ZAB^ZZZ", 1, 1, 0, 0, 1, 1, 0, 0, 1.0f);
    EXPECT_TRUE(m.GuardsIntact());
}

TEST(Multiline, Measures) {
    const struct {
        const char* text;
        int widest, count;
        std::vector<int> widths;
    } cases[] = {
        {"AB^C", 2, 2, {2, 1}},          {"A^^B", 1, 2, {1, 1}},     {"^^", 0, 0, {}},
        {"", 0, 0, {}},                  {"中A^Z", 3, 2, {3, 1}},     {"^AB^", 2, 1, {2}},
        {"a^b^c^d^e^f^g^h^i^j^k^l^m^n^o^p^q^r^s^t^uvwxyz", 1, 20, std::vector<int>(20, 1)},
    };
    for (const auto& c : cases) {
        int widths[OSD_MLINE_MAX] = {0}, count = -1;
        EXPECT_EQ(get_multiline_utf8_max_len(c.text, &count, widths), c.widest) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        for (size_t i = 0; i < c.widths.size(); ++i) EXPECT_EQ(widths[i], c.widths[i]) << c.text << " " << i;
        EXPECT_EQ(get_title_max_len(c.text, &count), c.widest);
    }
    EXPECT_EQ(get_multiline_utf8_max_len("AB", nullptr, nullptr), 2);
}

// AB^C: the short line is padded with one space, after C, or before it
// when right-aligned; the spaces take the fill.
TEST(Multiline, PadsShortLines) {
    UseGlyphs(Alphabet(), "ABC^");
    Region r(16, 32);
    osd_draw_mline(16, 32, 16, 32, r.data(), "AB^C", 1, 1, 3, 1, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(r.at(0, 16), 1) << r.Art();
    EXPECT_EQ(r.at(8, 16), 3);
    EXPECT_EQ(r.at(15, 31), 3);
    Region right(16, 32);
    osd_draw_mline(16, 32, 16, 32, right.data(), "AB^C", 1, 1, 3, 1, 1, 0, 0, 0, 1.0f);
    EXPECT_EQ(right.at(0, 16), 3) << right.Art();
    EXPECT_EQ(right.at(7, 16), 3);
    EXPECT_EQ(right.at(8, 16), 1);
    EXPECT_EQ(right.at(9, 16), 3);
    // The first line is identical in both.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(r.at(x, 0), right.at(x, 0));
}

TEST(Multiline, EmptyLineGetsFillerAndTheWalkStops) {
    UseGlyphs(Alphabet(), "AB^");
    Region r(8, 48);
    osd_draw_mline(8, 48, 8, 48, r.data(), "A^^B", 1, 1, 3, 1, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(r.at(0, 0), 1);
    EXPECT_EQ(r.at(1, 0), 3);
    EXPECT_EQ(r.at(0, 16), 3) << r.Art();  // a filler space
    for (int y = 32; y < 48; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(r.at(x, y), 0) << "B drawn at " << x << "," << y;
}

TEST(Multiline, TooWideCharacterIsSkippedLaterOnesDrawn) {
    UseGlyphs(Alphabet(), "A中B");
    Region r(20, 16);
    osd_draw_mline(20, 16, 20, 16, r.data(), "A中B", 1, 1, 0, 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(r.at(0, 0), 1);
    for (int x = 8; x < 16; ++x) EXPECT_EQ(r.at(x, 0), 1) << r.Art();  // B at 8
    EXPECT_EQ(r.Count(1), 16 + 8 * 16);
}

TEST(Multiline, LineGapWithTheFlag) {
    camtest::WriteFile(OSD_LINE_GAP_FLAG_FILE, "");
    UseGlyphs(Alphabet(), "A^");
    Region r(8, 40);
    osd_draw_mline(8, 40, 8, 40, r.data(), "A^A", 1, 1, 0, 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(r.at(0, 18), 0) << r.Art();
    EXPECT_EQ(r.at(0, 19), 1);
    EXPECT_EQ(r.at(0, 34), 1);
    EXPECT_EQ(r.at(0, 35), 0);
}

// A 2 x 1 map over a 32-pixel picture: the right half is bright.
TEST(Inverse, ColourFromTheLumaMap) {
    UseGlyphs(Alphabet(), "ZZZZ");
    std::vector<uint8_t> map(4 + OSD_LUMA_MAP_ROW, 0);
    map[0] = 2;
    map[2] = 1;
    map[4 + 1] = 1;
    Region r(32, 16);
    osd_draw_mline_inverse(32, 16, 0, 0, 32, 16, 32, 16, r.data(), "ZZZZ", 1, 2, map.data(), 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(r.at(0, 0), 1) << r.Art();
    EXPECT_EQ(r.at(15, 15), 1);
    EXPECT_EQ(r.at(16, 0), 2);
    EXPECT_EQ(r.at(31, 15), 2);
    // Without a map every character takes the first colour.
    Region n(32, 16);
    osd_draw_mline_inverse(32, 16, 0, 0, 32, 16, 32, 16, n.data(), "ZZZZ", 1, 2, nullptr, 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(n.Count(1), 32 * 16);
}

// A map wider than its rows and a region far to the right: the cell read is
// clamped into the map (the sanitizer sees any read past it).
TEST(Inverse, MapReadsStayInsideTheMap) {
    UseGlyphs(Alphabet(), "ZZ");
    std::vector<uint8_t> map(4 + OSD_LUMA_MAP_ROW, 0);
    map[0] = 200;
    map[2] = 1;
    map[4 + OSD_LUMA_MAP_ROW - 1] = 1;
    Region r(16, 16);
    osd_draw_mline_inverse(3200, 16, 3000, 0, 16, 16, 16, 16, r.data(), "ZZ", 1, 2, map.data(), 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(r.at(0, 0), 2);
    // Negative picture positions read the first cell.
    Region l(16, 16);
    osd_draw_mline_inverse(3200, 16, -500, 0, 16, 16, 16, 16, l.data(), "ZZ", 1, 2, map.data(), 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(l.at(0, 0), 1);
}

TEST(Inverse, FillersOnlyMoveThePen) {
    UseGlyphs(Alphabet(), "AB^C");
    Region r(16, 32);
    osd_draw_mline_inverse(16, 32, 0, 0, 16, 32, 16, 32, r.data(), "AB^C", 1, 2, nullptr, 1, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(r.at(0, 18), 0) << r.Art();  // line gap 2 x unit = 0; C after the filler
    EXPECT_EQ(r.at(8, 16), 1);
    EXPECT_EQ(r.Count(3), 0);
}

TEST(Overlay, LanguageAndDeinit) {
    EXPECT_EQ(osd_get_overlay_language(), 0);
    const int32_t rec[2] = {4, 99};
    EXPECT_EQ(osd_init_overlay(rec), 0);
    EXPECT_EQ(osd_get_overlay_language(), 4);
    EXPECT_EQ(osd_init_overlay(nullptr), 0);
    EXPECT_EQ(osd_get_overlay_language(), 4);
    UseGlyphs(Alphabet(), "A");
    ASSERT_NE(font_find_using('A'), nullptr);
    EXPECT_EQ(osd_deinit_overlay(), 0);
    EXPECT_EQ(font_find_using('A'), nullptr);
}

}  // namespace
