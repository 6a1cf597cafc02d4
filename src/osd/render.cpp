// Text drawn into region bitmaps: pixels, glyph cells, lines and blocks.
#include <cstdint>
#include <cstring>
#include <string>

#include "camcore/osd.h"
#include "osd/osd_flags.h"
#include "util/utf8_walk.h"

using namespace camcore;
using camcore::osd::Cells;

namespace {

// Turns UTF-8 text into packed 2-bit or 4-bit pixels in a caller's region buffer. NextChar walks
// the text, draw_text turns a glyph mask into scaled blocks, and the blocks reach the buffer
// through draw_pixel, which clips and packs them. osd_draw_string draws a single line; the two
// multi-line forms share DrawMline, which measures the lines before drawing, because alignment and
// padding need the widest one. The language kept here is set by osd_init_overlay and read by the
// date and time texts.
int g_language = 0;

// Whole pixels of a float position, as the encoder side has always cut them.
inline int Trunc(float v) { return static_cast<int>(v); }

// The next character of a text; bytes that start no whole character are
// passed over, so a walk never reads past the terminator.
bool NextChar(const uint8_t* s, size_t* i, uint32_t* packed) {
    // A negative result means bytes to pass over; the loop ends because NextUtf8 has then moved *i
    // on.
    for (;;) {
        const int r = NextUtf8(s, i, packed);
        if (r == 0) return false;
        if (r > 0) return true;
    }
}

// Cut per character, so at scale 1.3 a narrow one moves the pen 10 pixels, not 10.4. Five of them
// take 50 pixels, while right alignment reckons 5 * 8 * 1.3 = 52.
int Advance(uint32_t packed, float scale) { return Trunc((packed < 0x80 ? 8.0f : 16.0f) * scale); }

// Line gap of the multi-line forms.
int MlineGap() {
    // Settled at the first call; later calls return the same gap.
    static const int g = osd::LineGapFlag() ? 3 : 0;
    return g;
}

// Pads with n one-cell spaces and leaves *pen behind the last. Drawing them, not just moving the
// pen, is what carries the background colour on when fill is set.
void Spaces(int n, int* pen, int y, int width, int height, uint8_t* buf, int fg, int outline, int bg, int fill,
            float scale) {
    for (int s = 0; s < n; ++s) {
        draw_text(' ', *pen, y, width, height, buf, fg, outline, bg, fill, scale);
        *pen = Trunc(static_cast<float>(*pen) + 8.0f * scale);
    }
}

// One walk for both multi-line forms; pick gives the text colour of a
// character at pen position (pen, y), or -1 to use the call's colours.
struct MlineStyle {
    int fg, outline, bg, fill;
    // Extra rows between lines at scale 1; DrawMline multiplies them by the scale.
    int gap;
    // Null selects the plain form, which uses the four colours above.
    int (*pick)(const void* ctx, int pen, int y);
    // Borrowed: it has to live until DrawMline returns.
    const void* ctx;
};

// With right or bottom set, x and y are added to the area's edge, so a negative value moves the
// text inwards. osd_draw_string subtracts them instead.
void DrawMline(int area_w, int area_h, int width, int height, uint8_t* buf, const char* text, int right, int bottom,
               int x, int y, float scale, const MlineStyle& st) {
    if (text == nullptr) return;
    font_check_using(text, 1);
    const int g = st.gap;
    // Measuring stops at OSD_MLINE_MAX pieces, so an index below lines stays inside this array.
    int widths[OSD_MLINE_MAX] = {0};
    int lines = 0;
    const int m = get_multiline_utf8_max_len(text, &lines, widths);
    // Width 704, x -16, 19 cells at scale 2: 704 - 16 - 304 = 384.
    if (right) x = Trunc(static_cast<float>(area_w + x) - static_cast<float>(m) * 8.0f * scale);
    // The last line needs no gap below it, so one gap is given back: height 576, y 0, two lines,
    // gap 3, scale 1 gives 576 - 38 + 3 = 541. The lines start at 541 and 560 and end at 576.
    if (bottom)
        y = Trunc(static_cast<float>(area_h + y) - static_cast<float>(lines * (16 + g)) * scale +
                  static_cast<float>(g) * scale);
    // Fillers only move the pen in the colour-picking form.
    const bool plain = st.pick == nullptr;
    // Equal text and outline colours with fill off make draw_text skip both the background and the
    // outline of a filler.
    const int sfg = plain ? st.fg : 0, sout = plain ? st.outline : 0, sbg = plain ? st.bg : 0;
    const int sfill = plain ? st.fill : 0;
    int pen = x, line = 0, k = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    uint32_t ch = 0;
    while (line < lines) {
        // A short line is pushed right by leading spaces, which count in k. With m = 10 and a
        // width of 6, four spaces go first and the text brings k to 10, so no trailing padding
        // follows.
        if (k == 0 && right && widths[line] < m) {
            Spaces(m - widths[line], &pen, y, width, height, buf, sfg, sout, sbg, sfill, scale);
            k = m - widths[line];
        }
        if (!NextChar(s, &i, &ch)) break;
        if (ch == '^') {
            ++line;
            // Fills the line up to the widest one, so that a filled background forms a rectangle:
            // "AB^ABCD" gets two spaces after "AB".
            if (k < m) Spaces(m - k, &pen, y, width, height, buf, sfg, sout, sbg, sfill, scale);
            pen = x;
            k = 0;
            // Cut at each line: gap 3 at scale 1.5 gives 0, 28, 56, not 57.
            y = Trunc(static_cast<float>(y) + static_cast<float>(16 + g) * scale);
            continue;
        }
        const int a = Advance(ch, scale);
        // A character that would cross the bitmap's edge is skipped and the walk goes on, since a
        // later '^' still has to start the next line. The 64-bit sum cannot overflow.
        if (static_cast<int64_t>(pen) + a > width) continue;
        if (plain) {
            draw_text(ch, pen, y, width, height, buf, st.fg, st.outline, st.bg, st.fill, scale);
        } else {
            const int c = st.pick(st.ctx, pen, y);
            draw_text(ch, pen, y, width, height, buf, c, c, 0, 0, scale);
        }
        pen += a;
        k += Cells(ch);
    }
    // The last line has no '^' to trigger its padding. After a closing '^' k is 0 and nothing is
    // added.
    if (k > 0 && k < m) Spaces(m - k, &pen, y, width, height, buf, sfg, sout, sbg, sfill, scale);
}

// What PickColour needs to turn a pen position into a luma map cell. A null map means c1
// throughout; otherwise sx and sy must be above zero, as they are divisors.
struct InverseCtx {
    int c1, c2;
    const uint8_t* map;
    int map_w, map_h;
    // Picture pixels covered by one map cell, across and down.
    float sx, sy;
    // When set, pen positions are used as picture positions without adding the region's origin.
    bool same_origin;
    int region_x, region_y;
};

// For a picture 1920 wide and a map of 120 columns sx is 16; region_x 100 and pen 60 give 160 /
// 16, column 10.
int PickColour(const void* p, int pen, int y) {
    const auto& c = *static_cast<const InverseCtx*>(p);
    if (c.map == nullptr) return c.c1;
    const float px = static_cast<float>(c.same_origin ? pen : c.region_x + pen);
    const float py = static_cast<float>(c.same_origin ? y : c.region_y + y);
    int col = Trunc(px / c.sx), row = Trunc(py / c.sy);
    // Reads stay inside the map, whatever the positions.
    const int cols = c.map_w < OSD_LUMA_MAP_ROW ? c.map_w : OSD_LUMA_MAP_ROW;
    if (col > cols - 1) col = cols - 1;
    if (row > c.map_h - 1) row = c.map_h - 1;
    if (col < 0) col = 0;
    if (row < 0) row = 0;
    // Cells follow a 4-byte header, and rows lie OSD_LUMA_MAP_ROW bytes apart even when the map is
    // narrower.
    return c.map[4 + static_cast<size_t>(row) * OSD_LUMA_MAP_ROW + static_cast<size_t>(col)] ? c.c2 : c.c1;
}

}  // namespace

extern "C" {

// The value is the number of bits per pixel, and must match the depth in draw_pixel.
int GetRegionBmpPixcelBytes(void) { return osd::RegionI4() ? 4 : 2; }

int GetRegionBmpByBytes(void) { return 0; }

// Packs three bits of red, three of green and two of blue: 255, 128, 64 gives 224 + 16 + 1 = 241.
int cal_color(int r, int g, int b) {
    // Components are bytes; masking keeps other values inside the 8 bits.
    const int c = ((r & 0xff) >> 5) * 32 + ((g & 0xff) >> 5) * 4 + ((b & 0xff) >> 6);
    // Dark input such as 31, 31, 63 packs to 0 and becomes 1, so 0 is not a possible result.
    return c == 0 ? 1 : c;
}

// The buffer must hold width * height pixels at the current depth, rounded up to whole bytes. The
// colour is cut to its low 2 or 4 bits.
void draw_pixel(int colour, int x, int y, int width, int height, uint8_t* buffer) {
    // Negative coordinates are dropped like those past the edge: they used
    // to land in the row above or before the buffer.
    if (buffer == nullptr || x < 0 || y < 0 || x >= width || y >= height) return;
    const unsigned depth = osd::RegionI4() ? 4 : 2;
    // Rows follow each other without padding to a byte. At depth 2 and width 10, pixel (3, 1)
    // starts at bit 26: byte 3, shift 2.
    const uint64_t bit = (static_cast<uint64_t>(y) * static_cast<uint64_t>(width) + static_cast<uint64_t>(x)) * depth;
    const unsigned shift = static_cast<unsigned>(bit % 8);
    const unsigned mask = (1u << depth) - 1;
    uint8_t& b = buffer[bit / 8];
    b = static_cast<uint8_t>((b & ~(mask << shift)) | ((static_cast<unsigned>(colour) & mask) << shift));
}

void draw_osd_pixel(int, int, int, int, int colour, int, int x, int y, int width, int height, uint8_t* buffer,
                    float scale) {
    // Written as a negation so that a NaN scale is turned away too.
    if (x >= width || y >= height || !(scale > 0.0f)) return;
    // A fractional scale rounds the block up: 1.5 gives 2 by 2. Neighbouring blocks then overlap
    // instead of leaving gaps.
    for (int dy = 0; static_cast<float>(dy) < scale; ++dy)
        for (int dx = 0; static_cast<float>(dx) < scale; ++dx) draw_pixel(colour, x + dx, y + dy, width, height, buffer);
}

// Paints the sides of an unset cell that touch set ones, two pixels thick. With the Gb28181 flag
// there is no outline at all.
void draw_osd_pixel_boder(int above, int below, int left, int right, int colour, int x, int y, int width, int height,
                          uint8_t* buffer, float scale) {
    if (x >= width || y >= height || !(scale > 0.0f) || osd::Gb28181()) return;
    for (int dy = 0; static_cast<float>(dy) < scale; ++dy) {
        for (int dx = 0; static_cast<float>(dx) < scale; ++dx) {
            const float fy = static_cast<float>(dy), fx = static_cast<float>(dx);
            // At scale 4 rows 0 and 1 belong to the upper side and 2 and 3 to the lower; at scale
            // 2 or less one touching side fills the whole block.
            if ((dy <= 1 && above) || (fy >= scale - 2.0f && below) || (dx <= 1 && left) ||
                (fx >= scale - 2.0f && right))
                draw_pixel(colour, x + dx, y + dy, width, height, buffer);
        }
    }
}

void draw_text(uint32_t ch, int x, int y, int width, int height, uint8_t* buffer, int fg, int outline, int bg,
               int fill, float scale) {
    const CHAR_STRU* glyph = font_find_using(PackedToUnicode(ch));
    // Nothing is drawn for a missing glyph, but the callers still advance, so it leaves a blank.
    if (glyph == nullptr) return;
    const int cols = ch < 0x80 ? 8 : 16;
    const uint8_t* m = glyph->mask;
    for (int r = 0; r < 16; ++r) {
        const int py = Trunc(static_cast<float>(y) + static_cast<float>(r) * scale);
        for (int c = 0; c < cols; ++c) {
            const int px = Trunc(static_cast<float>(x) + static_cast<float>(c) * scale);
            if (GetMaskStatus(m, c, r)) {
                draw_osd_pixel(0, 0, 0, 0, fg, 0, px, py, width, height, buffer, scale);
                continue;
            }
            // The background goes first, or it would cover the outline.
            if (fill) draw_osd_pixel(0, 0, 0, 0, bg, 0, px, py, width, height, buffer, scale);
            if (fg != outline) {
                // Neighbours outside the glyph count as unset, so an outline does not depend on
                // the next character.
                const int above = r > 0 ? GetMaskStatus(m, c, r - 1) : 0;
                const int below = r < 15 ? GetMaskStatus(m, c, r + 1) : 0;
                const int left = c > 0 ? GetMaskStatus(m, c - 1, r) : 0;
                const int right = c + 1 < cols ? GetMaskStatus(m, c + 1, r) : 0;
                draw_osd_pixel_boder(above, below, left, right, outline, px, py, width, height, buffer, scale);
            }
        }
    }
}

// Here '^' is an ordinary character. Under right alignment a three-byte character reserves 24
// pixels at scale 1 but advances 16.
int osd_draw_string(int area_w, int area_h, int width, int height, uint8_t* buffer, const char* text, int fg,
                    int outline, int bg, int fill, int right, int bottom, int x, int y, float scale) {
    if (text == nullptr) return 0;
    font_check_using(text, 1);
    // The byte length, not the cells: kept as the stored layouts have it.
    if (right) x = Trunc(static_cast<float>(area_w) - static_cast<float>(strlen(text)) * 8.0f * scale - static_cast<float>(x));
    if (bottom) y = Trunc(static_cast<float>(area_h) - 16.0f * scale - static_cast<float>(y));
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    uint32_t ch = 0;
    while (NextChar(s, &i, &ch)) {
        const int a = Advance(ch, scale);
        // Signed: a start left of the area draws its visible part.
        if (static_cast<int64_t>(x) > static_cast<int64_t>(area_w) - a) break;
        draw_text(ch, x, y, width, height, buffer, fg, outline, bg, fill, scale);
        x += a;
    }
    return 0;
}

// Widths are in cells, and empty pieces are not counted: "AB^^C" gives count 2, widths 2 and 1,
// result 2. Both count and widths may be null; entries past the count are left alone.
int get_multiline_utf8_max_len(const char* text, int* count, int widths[OSD_MLINE_MAX]) {
    int n = 0, widest = 0;
    if (text != nullptr) {
        const auto* s = reinterpret_cast<const uint8_t*>(text);
        size_t i = 0;
        uint32_t ch = 0;
        int cur = 0;
        bool in_piece = false;
        // Ends the current piece, if one has begun. It writes at n, so it may run only while n is
        // below OSD_MLINE_MAX.
        auto close = [&] {
            if (!in_piece) return;
            if (widths != nullptr) widths[n] = cur;
            if (cur > widest) widest = cur;
            ++n;
            cur = 0;
            in_piece = false;
        };
        while (n < OSD_MLINE_MAX && NextChar(s, &i, &ch)) {
            if (ch == '^') {
                close();
                continue;
            }
            in_piece = true;
            cur += Cells(ch);
        }
        if (n < OSD_MLINE_MAX) close();
    }
    if (count != nullptr) *count = n;
    return widest;
}

int get_title_max_len(const char* text, int* count) {
    int widths[OSD_MLINE_MAX];
    return get_multiline_utf8_max_len(text, count, widths);
}

int osd_draw_mline(int area_w, int area_h, int width, int height, uint8_t* buffer, const char* text, int fg,
                   int outline, int bg, int fill, int right, int bottom, int x, int y, float scale) {
    const MlineStyle st = {fg, outline, bg, fill, MlineGap(), nullptr, nullptr};
    DrawMline(area_w, area_h, width, height, buffer, text, right, bottom, x, y, scale, st);
    return 0;
}

int osd_draw_mline_inverse(int pic_w, int pic_h, int region_x, int region_y, int area_w, int area_h, int width,
                           int height, uint8_t* buffer, const char* text, int c1, int c2, const uint8_t* luma_map,
                           int right, int bottom, int x, int y, int unit, float scale) {
    static const bool flag_gap = osd::LineGapFlag();
    // same_origin compares x and y as passed in, before DrawMline shifts them for right or bottom.
    // The map stays null until its header has been checked.
    InverseCtx ctx = {c1, c2, nullptr, 0, 0, 0.0f, 0.0f, region_x == x && region_y == y, region_x, region_y};
    if (luma_map != nullptr) {
        // Width and height are 16-bit, low byte first: 120, 0, 68, 0 reads as 120 by 68.
        const int mw = luma_map[0] | luma_map[1] << 8, mh = luma_map[2] | luma_map[3] << 8;
        if (mw > 0 && mh > 0) {
            const float sx = static_cast<float>(pic_w) / static_cast<float>(mw);
            const float sy = static_cast<float>(pic_h) / static_cast<float>(mh);
            // Keeps zero or negative cell sizes away from the divisions in PickColour.
            if (sx > 1e-8f && sy > 1e-8f) ctx = {c1, c2, luma_map, mw, mh, sx, sy, ctx.same_origin, region_x, region_y};
        }
    }
    const MlineStyle st = {c1, c1, 0, 0, flag_gap ? 3 : 2 * unit, PickColour, &ctx};
    DrawMline(area_w, area_h, width, height, buffer, text, right, bottom, x, y, scale, st);
    return 0;
}

// Takes the first int of config by memcpy, so config need not be aligned. Null keeps the present
// language.
int osd_init_overlay(const void* config) {
    if (config != nullptr) memcpy(&g_language, config, sizeof g_language);
    return 0;
}

int osd_get_overlay_language(void) { return g_language; }

int osd_deinit_overlay(void) {
    font_deinit();
    codec_deinit();
    font_deinit_usingmap();
    return 0;
}

}  // extern "C"
