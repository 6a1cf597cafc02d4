// Diagnostic views of the glyph and codec maps and of texts drawn from them.
#include <cstdio>
#include <cstring>
#include <string>

#include "camcore/diag.h"
#include "camcore/osd.h"
#include "osd/glyph_maps.h"
#include "util/codec_map.h"
#include "util/utf8_walk.h"

using namespace camcore;

namespace {

using LineArray = uint8_t[FONT_GLYPH_SIZE][FONT_LINE_BYTES];

// Loads the full glyph map for one view when it is not loaded.
struct FullMapFor {
    // Read once, before any load, so the destructor unloads just what this constructor loaded.
    // LoadFullMap does not set the loaded mark, so font_is_loaded still answers 0 while the view
    // runs; a map that font_init loaded is left in place.
    bool here = font_is_loaded() == 0;
    FullMapFor() {
        if (here) osd::LoadFullMap();
    }
    ~FullMapFor() {
        if (here) font_deinit();
    }
};

// The same bracket as FullMapFor for the codec table: a table that was loaded before the view
// stays loaded after it.
struct CodecMapFor {
    bool here = codec_is_loaded() == 0;
    CodecMapFor() {
        if (here) codec_init();
    }
    ~CodecMapFor() {
        if (here) codec_deinit();
    }
};

// Places one character: a glyph when the full map has one, blank cells else.
// False when it no longer fits in the view.
bool Place(uint32_t cp, LineArray line, int* cells) {
    // ASCII takes one 8-pixel cell and everything else takes two, whatever width the glyph has.
    const int want = cp < 0x80 ? 1 : 2;
    // Checked before drawing, so a wide character with a single cell left is refused whole and not
    // cut in half.
    if (*cells + want > FONT_LINE_CELLS) return false;
    if (const CHAR_STRU* g = font_find(cp)) {
        // font_find returns the map's own record, so the width is clipped in a copy.
        CHAR_STRU clip = *g;
        // A narrow cell shows no more than its 8 pixels.
        if (want == 1 && clip.width > 8) clip.width = 8;
        // Cells become pixels here: cell 3 starts at pixel 24.
        DrawFontMaskInLineArray(&clip, line, *cells * 8);
    }
    *cells += want;
    return true;
}

// Prints only the cells that were filled, always as FONT_GLYPH_SIZE rows, even for an empty text.
void ShowLines(LineArray line, int cells, int way) {
    const int width = cells * 8;
    std::string text;
    for (int y = 0; y < FONT_GLYPH_SIZE; ++y) {
        text.assign(static_cast<size_t>(width), ' ');
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the high bit of its byte: x = 10 tests byte 1 with 0x20.
            if (line[y][x / 8] & (0x80 >> (x % 8))) text[static_cast<size_t>(x)] = '#';
        }
        ShowString(nullptr, way, text.c_str());
    }
}

}  // namespace

extern "C" {

void DrawFontMask(const CHAR_STRU* glyph) {
    if (glyph == nullptr) return;
    // Both sizes are capped because row holds FONT_GLYPH_SIZE characters and a terminator, and a
    // caller's glyph need not have come through Decode.
    const int w = glyph->width > FONT_GLYPH_SIZE ? FONT_GLYPH_SIZE : glyph->width;
    const int h = glyph->height > FONT_GLYPH_SIZE ? FONT_GLYPH_SIZE : glyph->height;
    char row[FONT_GLYPH_SIZE + 1];
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row[x] = GetMaskStatus(glyph->mask, x, y) ? '#' : ' ';
        row[w] = '\0';
        printf("%s\n", row);
    }
}

// Sets bits with OR, so what is already in the line stays. Returns the number of cells the glyph
// takes, or 0 when there is nothing to draw or nowhere to draw it.
int DrawFontMaskInLineArray(const CHAR_STRU* glyph, uint8_t line[FONT_GLYPH_SIZE][FONT_LINE_BYTES], int x) {
    if (glyph == nullptr || line == nullptr) return 0;
    const int w = glyph->width > FONT_GLYPH_SIZE ? FONT_GLYPH_SIZE : glyph->width;
    const int h = glyph->height > FONT_GLYPH_SIZE ? FONT_GLYPH_SIZE : glyph->height;
    for (int y = 0; y < h; ++y) {
        for (int c = 0; c < w; ++c) {
            const int px = x + c;
            // Pixels are dropped one by one, so a glyph that starts left of the line or runs past
            // its right end still shows its inner part.
            if (px < 0 || px >= FONT_LINE_BYTES * 8) continue;
            if (GetMaskStatus(glyph->mask, c, y)) line[y][px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
        }
    }
    // Judged by the glyph's width alone, even when some of its pixels fell outside the line.
    return w <= 8 ? 1 : 2;
}

int show_fonts_all(void) {
    FullMapFor fonts;
    // The glyph lock is held during the whole printout; DrawFontMask gets by with GetMaskStatus,
    // which takes no lock.
    osd::ForEachGlyph(
        [](const CHAR_STRU* g, void*) {
            printf("unicode=%#8x, %2uX%2u\n", static_cast<unsigned>(g->unicode), static_cast<unsigned>(g->width),
                   static_cast<unsigned>(g->height));
            DrawFontMask(g);
        },
        nullptr);
    return 0;
}

int show_codec_table(void) {
    CodecMapFor codecs;
    codec::ForEach(
        [](const CHAR_CODEC_STRU* r, void*) {
            printf("utf8=%#8x, unicode=%#8x, gbk=%#x, big5=%#x\n", static_cast<unsigned>(r->utf8),
                   static_cast<unsigned>(r->unicode), static_cast<unsigned>(r->gbk), static_cast<unsigned>(r->big5));
        },
        nullptr);
    return 0;
}

int show_gb2312str_inpoint(const char* text, int way) {
    if (text == nullptr) return -1;
    // Held until both loaders below are gone. The inner block exists for that: their destructors
    // unload the maps at its end, before the unlock.
    codec::LockCodecs();
    {
        FullMapFor fonts;
        CodecMapFor codecs;
        LineArray line = {};
        int cells = 0;
        const auto* s = reinterpret_cast<const uint8_t*>(text);
        for (size_t i = 0; s[i] != 0;) {
            uint32_t cp = s[i];
            if (s[i] >= 0x80) {
                // A lead byte right before the terminator ends the text; stepping over two bytes
                // would carry i past the end.
                if (s[i + 1] == 0) break;
                // The first byte is the high one: D6 D0 becomes 0xD6D0.
                const uint16_t code = static_cast<uint16_t>((s[i] << 8) | s[i + 1]);
                i += 2;
                // Covers the lookup and the read of r->unicode, and is released before Place goes
                // for the glyph lock.
                FontLockGuard g(codec::CodecLock());
                const CHAR_CODEC_STRU* r = codec::FindGbkLocked(code);
                cp = r ? r->unicode : 0xFFFF;  // no code: two blank cells
            } else {
                ++i;
            }
            if (!Place(cp, line, &cells)) break;
        }
        ShowLines(line, cells, way);
    }
    UnLockCodecs();
    return 0;
}

int show_utf8str_inpoint(const char* text, int way) {
    if (text == nullptr) return -1;
    codec::LockCodecs();
    {
        FullMapFor fonts;
        LineArray line = {};
        int cells = 0;
        const auto* s = reinterpret_cast<const uint8_t*>(text);
        size_t i = 0;
        uint32_t packed = 0;
        for (int step; (step = NextUtf8(s, &i, &packed)) != 0;) {
            // A negative step is a sequence that could not be used; it takes no cell.
            if (step < 0) continue;
            const uint32_t cp = utf8_to_unicode(packed);
            // A character without a code point still takes two cells, as 0xFFFF is not below 0x80.
            if (!Place(cp == 0 ? 0xFFFF : cp, line, &cells)) break;
        }
        ShowLines(line, cells, way);
    }
    UnLockCodecs();
    return 0;
}

}  // extern "C"
