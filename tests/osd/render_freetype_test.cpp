// Rendered texts against an independent composition: FreeType draws each
// character from GNU Unifont at 16 pixels (the font the glyph files are
// made from), and the blocks are laid at the renderer's pen steps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "camcore/osd.h"
#include "render_support.h"

#ifdef CAMCORE_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

#ifdef CAMCORE_HAVE_FREETYPE

// Compares the library's text drawing with a second composition made from FreeType glyphs. Cell
// renders one character into a 16 x 16 grid, and Compose scales and places those cells using the
// renderer's stepping rules. The tests draw the same text through the library and count differing
// pixels. Compose uses the library's own UTF-8 helpers, so the comparison covers glyph shapes and
// placement rather than decoding.
class FreeTypeText : public ::testing::Test {
protected:
    void SetUp() override {
        debug_setlevel(DEBUG_LEVEL_ERROR);
        for (const char* f : {"unicode_16x16-ch.font", "unicode_16x16-en.font", "unicode_16x16-ru.font"})
            camtest::InstallFontData(f);
        // The order is fixed: the face is opened from the library, and the pixel size is set on
        // the face.
        ASSERT_EQ(FT_Init_FreeType(&lib_), 0);
        ASSERT_EQ(FT_New_Face(lib_, UNIFONT_OTF, 0, &face_), 0);
        ASSERT_EQ(FT_Set_Pixel_Sizes(face_, 0, 16), 0);
    }
    void TearDown() override {
        // The face goes first, because closing the library also destroys the faces that belong to
        // it.
        FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }

    // Ink of one character in a 16 x 16 cell, as FreeType renders it.
    std::vector<std::vector<bool>> Cell(uint32_t cp) {
        std::vector<std::vector<bool>> ink(16, std::vector<bool>(16, false));
        // Monochrome rendering gives one bit per pixel without grey edges, which the bit test
        // below relies on.
        EXPECT_EQ(FT_Load_Char(face_, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME), 0);
        // The slot belongs to the face and is overwritten by the next load, so the ink is copied
        // into the cell.
        const FT_GlyphSlot s = face_->glyph;
        for (unsigned r = 0; r < s->bitmap.rows; ++r)
            for (unsigned c = 0; c < s->bitmap.width; ++c) {
                // Places the baseline 14 rows below the top of the cell: a glyph whose bitmap_top
                // is 10 starts at row 4.
                const int y = 14 - s->bitmap_top + static_cast<int>(r), x = s->bitmap_left + static_cast<int>(c);
                if (x < 0 || x >= 16 || y < 0 || y >= 16) continue;
                // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted down by
                // 5.
                if ((s->bitmap.buffer[r * static_cast<unsigned>(s->bitmap.pitch) + c / 8] >> (7 - c % 8)) & 1)
                    ink[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
            }
        return ink;
    }

    // The expected bitmap of one line at (x, y): ink in fg on a zero ground.
    std::vector<int> Compose(const std::string& text, int w, int h, int x, int y, float scale, int fg) {
        std::vector<int> px(static_cast<size_t>(w * h), 0);
        // Rounding the block side up avoids gaps at fractional scales. At 1.5 the columns start at
        // 0, 1 and 3, and each block is 2 wide.
        const int side = static_cast<int>(std::ceil(scale));
        for (size_t i = 0; i < text.size();) {
            const uint32_t packed = GetUtf8ValueU32(reinterpret_cast<const uint8_t*>(text.c_str() + i));
            i += static_cast<size_t>(GetUtf8Bytes2(packed));
            // Any multi-byte character counts as wide, Cyrillic included, so it advances 16
            // columns and ASCII 8, times the scale.
            const bool wide = packed >= 0x80;
            const int adv = static_cast<int>((wide ? 16.0f : 8.0f) * scale);
            // A character that does not fit completely ends the line. At width 640 and advance 16
            // the last possible start is 624.
            if (x > w - adv) break;
            const auto ink = Cell(utf8_to_unicode(packed));
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < (wide ? 16 : 8); ++c) {
                    if (!ink[static_cast<size_t>(r)][static_cast<size_t>(c)]) continue;
                    // The position is truncated after adding the pen, not accumulated, so rounding
                    // errors do not build up within a character.
                    const int bx = static_cast<int>(static_cast<float>(x) + static_cast<float>(c) * scale);
                    const int by = static_cast<int>(static_cast<float>(y) + static_cast<float>(r) * scale);
                    for (int dy = 0; dy < side; ++dy)
                        for (int dx = 0; dx < side; ++dx)
                            if (bx + dx < w && by + dy < h) px[static_cast<size_t>((by + dy) * w + bx + dx)] = fg;
                }
            x += adv;
        }
        return px;
    }

    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

TEST_F(FreeTypeText, LinesMatchAtEveryScale) {
    const struct {
        const char* text;
        float scale;
    } cases[] = {
        {"2024-03-05 14:07:09", 1.0f}, {"2024/03/05 02:07:09 PM", 2.0f}, {"Door H265 5MP", 1.5f},
        {"摄像机 通道一 星期二", 1.0f}, {"ПН 12:00", 3.0f},             {"下午 11:59:59", 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        font_check_using(c.text, 0);
        const int w = 640, h = 64;
        camtest::Region r(w, h);
        // The pen origin 2, 4 must equal the one given to Compose below.
        osd_draw_string(w, h, w, h, r.data(), c.text, 1, 1, 0, 0, 0, 0, 2, 4, c.scale);
        const std::vector<int> want = Compose(c.text, w, h, 2, 4, c.scale, 1);
        // Counting all differences instead of stopping at the first lets one failure message show
        // the whole bitmap.
        int diff = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) diff += r.at(x, y) != want[static_cast<size_t>(y * w + x)];
        EXPECT_EQ(diff, 0) << r.Art();
        // Guards against two blank bitmaps agreeing with each other.
        EXPECT_GT(r.Count(1), 0);
    }
}

// A block of two lines: each line where FreeType's composition puts it,
// the second one line (16 x scale) lower.
TEST_F(FreeTypeText, MultilineBlockMatches) {
    const char* text = "CAM 01^中国 12:00";
    font_check_using(text, 0);
    const float scale = 2.0f;
    const int w = 320, h = 64;
    camtest::Region r(w, h);
    osd_draw_mline(w, h, w, h, r.data(), text, 1, 1, 0, 0, 0, 0, 0, 0, scale);
    std::vector<int> first = Compose("CAM 01", w, h, 0, 0, scale, 1);
    // Line two starts at 16 x 2.0 = 32, so the two lines exactly fill the height of 64.
    const std::vector<int> second = Compose("中国 12:00", w, h, 0, 32, scale, 1);
    // Ink is 1 and ground 0 in both parts, so OR merges them into one picture.
    for (size_t i = 0; i < first.size(); ++i) first[i] |= second[i];
    int diff = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) diff += r.at(x, y) != first[static_cast<size_t>(y * w + x)];
    EXPECT_EQ(diff, 0) << r.Art();
}

#endif

}  // namespace
