// Glyph files and the two glyph maps: the reader's refusals and clamps, the
// order of files, font_init, the using map and its loader thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "camcore/diag.h"
#include "camcore/osd.h"
#include "osd/glyph_maps.h"
#include "support/font_data.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace {

using camtest::GlyphFile;
using camtest::GlyphRecord;
using camtest::Said;

// Writes small glyph and codec files, loads them, then checks lookups, return codes and printed
// messages. Two maps are involved. ReadFont and font_init fill the full map, which font_find reads
// and font_deinit empties. The using map first takes wanted code points from font_check_using, and
// ReadFontToUsing or the loader thread then adds glyphs to those entries alone, so a character
// must be wanted before a file can supply it. After work is handed to the thread, WaitFontLoaders
// must come before any lookup that depends on it.
class Glyphs : public ::testing::Test {
protected:
    // Several tests match printed text, one of them exactly, so the level is set before each test
    // instead of being inherited.
    void SetUp() override { debug_setlevel(DEBUG_LEVEL_ERROR); }
};

TEST_F(Glyphs, ReaderRefusesShortAndMalformedFiles) {
    // A 36-byte header and two 36-byte records make 108 bytes, the size quoted in the messages
    // below.
    const std::string good = GlyphFile({GlyphRecord(0x41, 8, 16, 0x18), GlyphRecord(0x42, 8, 16, 0x3C)});
    std::string wrong_magic = good, one_more = good, one_less = good;
    wrong_magic[5] = 'X';
    // Byte 32 starts the record count. Changing it alone leaves the length at 108, so a count of 3
    // or 1 no longer matches the file and must be refused in both directions.
    one_more[32] = 3;
    one_less[32] = 1;
    const struct {
        const char* name;
        std::string data;
        const char* said;
    } cases[] = {
        {"empty", "", "/tmp/g.font read head return 0, failed."},
        {"short header", good.substr(0, 20), "read head return 20, failed."},
        {"wrong magic", wrong_magic, "file /tmp/g.font not font file."},
        {"count one more", one_more, "file /tmp/g.font font size 3 error. filesize=108, sizeof(FONT_HEAD)=36"},
        {"count one less", one_less, "font size 1 error. filesize=108"},
        {"last record cut", good.substr(0, good.size() - 10), "font size 2 error. filesize=98"},
    };
    for (const auto& c : cases) {
        camtest::WriteFile("/tmp/g.font", c.data);
        int rc = 0;
        const std::string said = Said([&] { rc = ReadFont("/tmp/g.font"); });
        EXPECT_EQ(rc, -1) << c.name;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
        // A refused file must leave nothing behind, not even its intact first record. The good
        // file is read only after this loop, so it cannot supply the glyph.
        EXPECT_EQ(font_find(0x41), nullptr) << c.name;
    }
    EXPECT_EQ(Said([] { EXPECT_EQ(ReadFont("/tmp/none.font"), -1); }), "not exist /tmp/none.font.\n");
    EXPECT_EQ(Said([] { EXPECT_EQ(ReadFont(nullptr), -1); }), "filename is NULL.\n");
    // A directory passes the test for existence but cannot be opened as a glyph file, which
    // reaches a different message from the missing file above.
    mkdir("/tmp/d.font", 0755);
    EXPECT_NE(Said([] { EXPECT_EQ(ReadFontToUsing("/tmp/d.font"), -1); }).find("/tmp/d.font open fail."),
              std::string::npos);

    camtest::WriteFile("/tmp/g.font", good);
    const std::string said = Said([] { EXPECT_EQ(ReadFont("/tmp/g.font"), 0); });
    EXPECT_NE(said.find("/tmp/g.font: font count: 2\n"), std::string::npos);
    ASSERT_NE(font_find(0x42), nullptr);
    // Byte 31 is the last of a 32-byte mask, so this also shows that the second record was taken
    // to its end.
    EXPECT_EQ(font_find(0x42)->mask[31], 0x3C);
}

TEST_F(Glyphs, SizesFromTheFileAreClampedTo16) {
    // Width 17 and height 255 are both too large but belong to one record. The message counts
    // glyphs, not fields, and so reports 1.
    camtest::WriteFile("/tmp/g.font", GlyphFile({GlyphRecord(0x41, 17, 255, 0xFF), GlyphRecord(0x42, 8, 16, 0)}));
    const std::string said = Said([] { EXPECT_EQ(ReadFont("/tmp/g.font"), 0); });
    EXPECT_NE(camtest::SaidBy(said, "ReadFont", "/tmp/g.font: 1 glyph sizes clamped to 16"), std::string::npos)
        << said;
    ASSERT_NE(font_find(0x41), nullptr);
    EXPECT_EQ(font_find(0x41)->width, 16);
    EXPECT_EQ(font_find(0x41)->height, 16);
    EXPECT_EQ(font_find(0x42)->width, 8);
}

TEST_F(Glyphs, LaterFileWinsAndFontInitLoadsTheCodecsItMarks) {
    camtest::WriteFile("/opt/ch/unicode_16x16-ch.font",
                       GlyphFile({GlyphRecord(0x4E2D, 16, 16, 0x11), GlyphRecord(0x41, 8, 16, 0x41)}));
    // U+4E2D is in both files with different masks. The three records therefore give two distinct
    // characters, and the mask byte 0x22 shows which file was read last.
    camtest::WriteFile("/tmp/unicode_16x16.font", GlyphFile({GlyphRecord(0x4E2D, 16, 16, 0x22)}));
    camtest::WriteFile("/mnt/nand/unicode_16x16-ch.font.codecmap",
                       camtest::CodecFile({camtest::CodecRecord(0xE4B8AD, 0x4E2D, 0xD6D0, 0)}));
    const std::string said = Said([] { EXPECT_EQ(font_init(), 0); });
    EXPECT_LT(said.find("/opt/ch/unicode_16x16-ch.font\n"), said.find("/tmp/unicode_16x16.font\n"));
    EXPECT_NE(camtest::SaidBy(said, "font_init", "Get char count=2\n\n"), std::string::npos) << said;
    ASSERT_NE(font_find(0x4E2D), nullptr);
    EXPECT_EQ(font_find(0x4E2D)->mask[0], 0x22);
    EXPECT_EQ(font_is_loaded(), 1);
    // The converters trust the mark: the codec map behind it is really there.
    EXPECT_EQ(codec_is_loaded(), 1);
    ASSERT_NE(codec_find(0x4E2D), nullptr);
    char out[CODEC_STR_OUT_SIZE];
    // The codec record pairs the UTF-8 bytes E4 B8 AD with code 0xD6D0, so one character becomes
    // two output bytes, high byte first.
    EXPECT_EQ(str_utf8_2_gb2312("中", out), 2);
    EXPECT_STREQ(out, "\xD6\xD0");

    EXPECT_NE(camtest::SaidBy(Said([] { font_deinit(); }), "font_deinit", "OK\n\n"), std::string::npos);
    EXPECT_EQ(font_find(0x4E2D), nullptr);
    EXPECT_EQ(font_is_loaded(), 0);
}

// The code points every check adds besides the text's own.
size_t PreloadedKeys() {
    std::string all;
    for (int d = 0; d < 7; ++d) all += std::string(week_day_chs[d]) + week_day_rus[d];
    all += std::string(am_pm_chs[0]) + am_pm_chs[1];
    size_t n = 96;  // 32..127
    std::string seen;
    for (size_t i = 0; i < all.size();) {
        const int len = GetUtf8Bytes1(static_cast<uint8_t>(all[i]));
        const std::string ch = all.substr(i, static_cast<size_t>(len));
        // Words share characters, such as the first two of each Chinese weekday, and a map key
        // counts once. Searching for a whole UTF-8 sequence cannot match in the middle of another
        // character.
        if (seen.find(ch) == std::string::npos) {
            seen += ch;
            ++n;
        }
        i += static_cast<size_t>(len);
    }
    return n;
}

TEST_F(Glyphs, UsingMapAddsOnlyNewCharactersAndLoadsThem) {
    camtest::InstallFontData("unicode_16x16-ch.font");
    camtest::InstallFontData("unicode_16x16-ru.font");
    camtest::InstallFontData("unicode_16x16-en.font", "/mnt/nand");

    // "A" already lies in 32..127, so the count equals the preloaded set. With 0 as the second
    // argument, glyphs can be looked up as soon as the call returns.
    const int first = font_check_using("A", 0);
    EXPECT_EQ(static_cast<size_t>(first), PreloadedKeys());
    EXPECT_EQ(camcore::osd::UsingMapKeys(), PreloadedKeys());
    for (uint32_t cp : {0x41u, 0x661Fu, 0x516Du, 0x5348u, 0x421u, 0x20u, 0x7Eu})
        EXPECT_NE(font_find_using(cp), nullptr) << std::hex << cp;
    EXPECT_EQ(font_find_using(0x7F), nullptr);  // wanted, but no font draws it
    EXPECT_EQ(font_find_using(0x4E2D), nullptr);  // not wanted yet
    EXPECT_EQ(font_find(0x41), nullptr);          // the full map stays empty

    // Each character here is ASCII or comes from the weekday words, so nothing is new and the text
    // is not printed.
    const std::string quiet = Said([] { EXPECT_EQ(font_check_using("AB星期日 ВС", 1), 0); });
    EXPECT_EQ(quiet.find("utf8:"), std::string::npos) << quiet;

    // Only one character is new, yet the printed bytes cover the whole text, including the known
    // 41.
    std::string said = Said([] { EXPECT_EQ(font_check_using("A中", 1), 1); });
    camcore::osd::WaitFontLoaders();
    EXPECT_NE(camtest::SaidBy(said, "font_check_using", "utf8: 41 e4 b8 ad \n"), std::string::npos) << said;
    EXPECT_NE(camtest::SaidBy(said, "font_check_using", "alll unicode: 0020 0021 "), std::string::npos);
    EXPECT_EQ(camcore::osd::UsingMapKeys(), PreloadedKeys() + 1);
    ASSERT_NE(font_find_using(0x4E2D), nullptr);
    EXPECT_EQ(font_find_using(0x4E2D)->width, 16);

    // A character no file has stays wanted without a glyph; a cut sequence
    // adds nothing.
    EXPECT_EQ(font_check_using("\xEA\xB0\x80" "\xE4\xB8", 0), 1);
    EXPECT_EQ(font_find_using(0xAC00), nullptr);
    // The two extra keys are U+4E2D from the step before and U+AC00. The lone bytes E4 B8 add no
    // third.
    EXPECT_EQ(camcore::osd::UsingMapKeys(), PreloadedKeys() + 2);

    // This drops the wanted keys as well as their glyphs.
    font_deinit_usingmap();
    EXPECT_EQ(font_find_using(0x41), nullptr);
    EXPECT_EQ(camcore::osd::UsingMapKeys(), 0u);
}

TEST_F(Glyphs, LoaderFillsOnlyWantedEntries) {
    camtest::WriteFile("/tmp/g.font", GlyphFile({GlyphRecord(0x41, 8, 16, 1), GlyphRecord(0x4E2D, 16, 16, 2)}));
    font_check_using(nullptr, 0);  // no font files on the device yet
    EXPECT_EQ(font_find_using(0x41), nullptr);
    EXPECT_EQ(ReadFontToUsing("/tmp/g.font"), 0);
    ASSERT_NE(font_find_using(0x41), nullptr);
    EXPECT_EQ(font_find_using(0x41)->mask[0], 1);
    EXPECT_EQ(font_find_using(0x4E2D), nullptr);
    // Unlike g.font, this path is one the loader thread looks for by itself.
    camtest::WriteFile("/tmp/unicode_16x16.font", GlyphFile({GlyphRecord(0x41, 8, 16, 7)}));
    EXPECT_EQ(start_font_get_using_thread(), 0);
    camcore::osd::WaitFontLoaders();
    EXPECT_EQ(font_find_using(0x41)->mask[0], 7);  // overwritten in place
}

// Each row takes two bytes, so pixel (x, y) is in byte 2y + x/8 at bit 7 - x%8. For (1, 15) that
// is byte 30, bit 6, or 0x40. Coordinates outside 0..15 read as no ink.
TEST(MaskPixels, BitsReadLeftToRightTopToBottom) {
    uint8_t mask[32] = {};
    mask[0] = 0x80;   // (0, 0)
    mask[1] = 0x01;   // (15, 0)
    mask[30] = 0x40;  // (1, 15)
    const struct {
        int x, y;
        bool ink;
    } cases[] = {{0, 0, true}, {1, 0, false}, {15, 0, true}, {8, 0, false}, {1, 15, true},
                 {0, 15, false}, {16, 0, false}, {-1, 0, false}, {0, 16, false}};
    for (const auto& c : cases) EXPECT_EQ(GetMaskStatus(mask, c.x, c.y) != 0, c.ink) << c.x << "," << c.y;
}

}  // namespace
