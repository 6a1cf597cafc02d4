// The glyph files made by this build: every character the time overlay
// needs has a glyph, and each glyph is the one FreeType draws from GNU
// Unifont's OpenType form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/osd.h"
#include "support/font_data.h"

#ifdef CAMCORE_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> cps;
    for (size_t i = 0; i < text.size();) {
        const uint32_t packed = GetUtf8ValueU32(reinterpret_cast<const uint8_t*>(text.c_str() + i));
        cps.push_back(utf8_to_unicode(packed));
        i += static_cast<size_t>(GetUtf8Bytes2(packed));
    }
    return cps;
}

// The calendar words, ASCII, and a sample of common Chinese (simplified and
// traditional), Cyrillic, kana and Hangul text.
std::vector<uint32_t> Needed() {
    std::string text = "年月日时分秒中国國臺灣攝像機通道一号ЖЁжёあいアイ카메라한국";
    for (int d = 0; d < 7; ++d) text += std::string(week_day_chs[d]) + week_day_rus[d];
    text += std::string(am_pm_chs[0]) + am_pm_chs[1];
    std::vector<uint32_t> cps = CodePoints(text);
    for (uint32_t c = 0x20; c < 0x7F; ++c) cps.push_back(c);
    return cps;
}

class GeneratedGlyphs : public ::testing::Test {
protected:
    void SetUp() override {
        debug_setlevel(DEBUG_LEVEL_ERROR);
        for (const char* f : {"unicode_16x16-ch.font", "unicode_16x16-en.font", "unicode_16x16-ru.font",
                              "unicode_16x16_jp.font", "unicode_16x16-ko.font"})
            camtest::InstallFontData(f);
        camtest::InstallFontData("unicode_16x16-ch.font.codecmap");
        ASSERT_EQ(font_init(), 0);
    }
    void TearDown() override {
        font_deinit();
        codec_deinit();
    }
};

TEST_F(GeneratedGlyphs, EveryNeededCharacterHasA16PixelGlyph) {
    for (uint32_t cp : Needed()) {
        const CHAR_STRU* g = font_find(cp);
        ASSERT_NE(g, nullptr) << std::hex << cp;
        EXPECT_EQ(g->height, 16) << std::hex << cp;
        // Unifont draws Latin and Cyrillic 8 pixels wide, Chinese 16.
        EXPECT_EQ(g->width, cp < 0x3000 ? 8 : 16) << std::hex << cp;
    }
    // Every character with a GB2312 code in the codec map can be drawn.
    int without = 0;
    for (uint32_t cp = 0x4E00; cp < 0xA000; ++cp) {
        const CHAR_CODEC_STRU* r = codec_find(cp);
        if (r != nullptr && r->gbk >= 0xB0A1 && (r->gbk & 0xFF) >= 0xA1 && font_find(cp) == nullptr) ++without;
    }
    EXPECT_EQ(without, 0);
}

#ifdef CAMCORE_HAVE_FREETYPE
TEST_F(GeneratedGlyphs, GlyphsEqualFreeTypeRenderingOfUnifont) {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, UNIFONT_OTF, 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
    // Unifont cells: 16 pixels high, the baseline 2 pixels above the bottom.
    const int ascent = 14;
    for (uint32_t cp : Needed()) {
        SCOPED_TRACE(testing::Message() << std::hex << cp);
        const CHAR_STRU* g = font_find(cp);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME), 0);
        const FT_GlyphSlot s = face->glyph;
        ASSERT_EQ(s->bitmap.pixel_mode, FT_PIXEL_MODE_MONO);
        EXPECT_EQ(static_cast<int>(s->advance.x >> 6), g->width);
        bool ref[16][16] = {};
        for (unsigned r = 0; r < s->bitmap.rows; ++r) {
            for (unsigned c = 0; c < s->bitmap.width; ++c) {
                const int y = ascent - s->bitmap_top + static_cast<int>(r), x = s->bitmap_left + static_cast<int>(c);
                const bool ink = (s->bitmap.buffer[r * static_cast<unsigned>(s->bitmap.pitch) + c / 8] >> (7 - c % 8)) & 1;
                if (!ink) continue;
                ASSERT_TRUE(x >= 0 && x < 16 && y >= 0 && y < 16) << x << "," << y;
                ref[y][x] = true;
            }
        }
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(GetMaskStatus(g->mask, x, y) != 0, ref[y][x]) << x << "," << y;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
#endif

}  // namespace
