// Bitmap primitives on region bitmaps: fills, copies, lines and circles,
// colour makers and the encoder palettes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "camcore/capability.h"
#include "camcore/osd.h"
#include "diag/log.h"

namespace {

// Fills, copies and draws on packed bitmaps, whose depth is asked for on each call and taken as
// bits per pixel by the fill and the copy. Those two work on whole bytes where they can;
// rectangles, line bands and circle outlines go through draw_pixel one pixel at a time. Rectangles
// are moved to fit the target, while a line with an end outside it is dropped. The circle draws
// its axes and filled areas with BMP_drawLine. The palette makers supply the colours behind the
// small pixel values, the I4 table building on the I2 one.
int Depth() { return GetRegionBmpPixcelBytes(); }

void SetRgb(OsdPaletteEntry* table, int i, uint8_t r, uint8_t g, uint8_t b) {
    table[i] = OsdPaletteEntry{r, g, b};
}

bool HasVariant(int v) { return CustomizeHasVariant(v, CUSTOMIZE_CODE_LEN) == 1; }

// In 64 bits: INT_MAX rounds up past int, and is then simply outside.
int64_t EvenUp(int v) { return v % 2 != 0 ? static_cast<int64_t>(v) + 1 : v; }

// Cuts a rectangle to the bitmap and moves it back inside.
void Fit(int* start, int* extent, int limit) {
    // With a limit of 300, start 250 and extent 100 become start 200 and extent 100: the rectangle
    // is shifted, not clipped, unless it is larger than the limit.
    if (*extent > limit) *extent = limit;
    if (*start + *extent > limit) *start = limit - *extent;
}

}  // namespace

extern "C" {

uint32_t BMP_MAKECOLOR_I24(uint8_t b, uint8_t g, uint8_t r) {
    return static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16;
}

uint16_t BMP_MAKECOLOR_I16(uint8_t b, uint8_t g, uint8_t r) {
    // Bit 15 is set and each channel keeps its top five bits: pure red gives 0x8000 | 31 << 10 =
    // 0xFC00.
    return static_cast<uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

uint8_t BMP_MAKECOLOR_I2(uint8_t b, uint8_t g, uint8_t r) {
    // Weighted brightness times 256, so 16384 stands for 64. Blue gives 6503 and index 1, red
    // 16958 (66) and index 3, green 33023 (128) and index 3, white 56228 (219) and index 2.
    const int y = 66 * r + 129 * g + 25 * b + 128;
    if (y < 16384) return 1;
    const int l = y >> 8;
    return l >= 64 && l <= 144 ? 3 : 2;
}

uint8_t BMP_MAKECOLOR_I8(uint8_t b, uint8_t, uint8_t) { return b; }

// Writes entry 255 too, so the table needs 256 entries even for the small palettes. Variant 14 is
// tested before 4 and wins when both are present.
void get_colorI2_PaletteTable(OsdPaletteEntry* table) {
    if (table == nullptr) return;
    SetRgb(table, 0, 0, 0, 0);
    SetRgb(table, 1, 0, 0, 0);
    SetRgb(table, 2, 255, 255, 255);
    if (HasVariant(14)) SetRgb(table, 3, 255, 128, 0);
    else if (HasVariant(4)) SetRgb(table, 3, 255, 0, 0);
    else SetRgb(table, 3, 0, 255, 0);
    SetRgb(table, 255, 255, 255, 255);
}

void get_colorI4_PaletteTable(OsdPaletteEntry* table) {
    if (table == nullptr) return;
    get_colorI2_PaletteTable(table);
    static const uint8_t rest[12][3] = {
        {255, 0, 0}, {0, 0, 255},     {255, 128, 0}, {255, 255, 0},   {0, 128, 128}, {128, 0, 128},
        {0, 255, 255}, {0, 128, 255}, {255, 0, 255}, {128, 128, 128}, {0, 0, 128},   {128, 128, 0},
    };
    for (int i = 0; i < 12; ++i) SetRgb(table, 4 + i, rest[i][0], rest[i][1], rest[i][2]);
    // When variant 4 has put red at 3, entry 4 takes the green that 3 would otherwise hold, so the
    // table keeps both.
    if (HasVariant(4)) SetRgb(table, 4, 0, 255, 0);
}

void get_colorI8_PaletteTable(OsdPaletteEntry* table) {
    if (table == nullptr) return;
    // The index is three bits of red, three of green and two of blue: i = 7, j = 0, k = 3 is entry
    // 227 with the colour 224, 1, 192. A zero level becomes 1, which leaves pure black to entry 0,
    // set after the loop.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 4; ++k)
                SetRgb(table, 32 * i + 4 * j + k, static_cast<uint8_t>(i ? 32 * i : 1),
                       static_cast<uint8_t>(j ? 32 * j : 1), static_cast<uint8_t>(k ? 64 * k : 1));
    SetRgb(table, 0, 0, 0, 0);
}

void osd_reset_bitmap(int width, int height, uint8_t* buffer, int colour) {
    if (buffer == nullptr || width <= 0 || height <= 0) return;
    const int depth = Depth();
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t whole = pixels * static_cast<uint64_t>(depth) / 8;
    // Whole bytes take the colour's repeated pattern, the same bits the
    // pixel-by-pixel fill sets; only a last partial byte goes pixel by pixel.
    const unsigned c = static_cast<unsigned>(colour) & ((1u << depth) - 1);
    // Depth 4 repeats the value twice in a byte, so 5 gives 0x55; otherwise it is repeated four
    // times as two bits, so 2 gives 0xAA.
    const uint8_t pattern = static_cast<uint8_t>(depth == 4 ? c | c << 4 : c | c << 2 | c << 4 | c << 6);
    memset(buffer, pattern, whole);
    // A 5 by 3 bitmap at 2 bits has 15 pixels in 30 bits: memset covers 3 bytes, and this loop
    // starts at pixel 12, column 2 of row 2.
    for (uint64_t n = whole * 8 / static_cast<uint64_t>(depth); n < pixels; ++n)
        draw_pixel(colour, static_cast<int>(n % static_cast<uint64_t>(width)),
                   static_cast<int>(n / static_cast<uint64_t>(width)), width, height, buffer);
}

void osd_reset_bitmap_in_bitmap(int width, int height, uint8_t* buffer, int colour, int bmp_w, int bmp_h, int x,
                                int y) {
    if (buffer == nullptr || x < 0 || y < 0 || x >= width || y >= height) return;
    // The corner was checked above to lie inside, so fitting can only move it towards 0 and not
    // below.
    Fit(&x, &bmp_w, width);
    Fit(&y, &bmp_h, height);
    for (int r = 0; r < bmp_h; ++r)
        for (int c = 0; c < bmp_w; ++c) draw_pixel(colour, x + c, y + r, width, height, buffer);
}

int osd_overlay_bitmap_in_bitmap(const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h, int x,
                                 int y) {
    if (src == nullptr || dst == nullptr || src_w <= 0 || src_h <= 0 || x < 0 || y < 0 || x >= dst_w || y >= dst_h)
        return 1;
    const int depth = Depth();
    int cw = src_w, ch = src_h;
    Fit(&x, &cw, dst_w);
    Fit(&y, &ch, dst_h);
    const size_t src_stride = static_cast<size_t>(src_w) * depth / 8;
    const size_t dst_stride = static_cast<size_t>(dst_w) * depth / 8;
    // The cut width: a source wider than the target no longer runs into the
    // next target row or past the buffer.
    const size_t bytes = static_cast<size_t>(cw) * depth / 8;
    // At 2 bits x = 8 and x = 9 both give byte 2. The copy moves whole bytes, so x and the widths
    // need to fall on byte boundaries for pixels to land exactly.
    const size_t off = static_cast<size_t>(x) * depth / 8;
    for (int r = 0; r < ch; ++r)
        memcpy(dst + static_cast<size_t>(y + r) * dst_stride + off, src + static_cast<size_t>(r) * src_stride, bytes);
    return 0;
}

uint32_t BMP_GET_PIXEL_COLOR(const uint8_t* p) {
    if (p == nullptr) return 0;
    uint32_t v = 0;
    for (int i = Depth() - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

uint32_t BMP_GET_PIXEL_COLOR_BY_BITS(uint32_t value, int bit, int count) {
    // Shifting a 32-bit value by 32 or more is undefined, hence this test and the separate case
    // for a count of 32. For value 0xE4, bit 4 and count 2 the result is 2.
    if (bit < 0 || bit >= 32 || count <= 0) return 0;
    const uint32_t v = value >> bit;
    return count >= 32 ? v : v & ((1u << count) - 1);
}

// Mirrors c about b: with centre 100, 130 becomes 70.
int GetReverseAxisValue(int, int b, int c) { return 2 * b - c; }

// Steps along the longer axis and paints a band across it at each step, so a slanted line has no
// gaps. The end coordinate itself is not painted.
void BMP_drawLine(uint8_t* buf, int width, int height, int row_len, int ix0, int iy0, int ix1, int iy1, uint8_t colour,
                  int thickness) {
    const int64_t ex0 = EvenUp(ix0), ey0 = EvenUp(iy0), ex1 = EvenUp(ix1), ey1 = EvenUp(iy1);
    if (buf == nullptr || width < 0 || height < 0) return;
    // An end equal to the width or height is accepted because the loops stop before it. The ends
    // were rounded up to even first, so -1 counts as 0.
    if (ex0 < 0 || ex0 > width || ex1 < 0 || ex1 > width || ey0 < 0 || ey0 > height || ey1 < 0 || ey1 > height) return;
    int x0 = static_cast<int>(ex0), y0 = static_cast<int>(ey0), x1 = static_cast<int>(ex1), y1 = static_cast<int>(ey1);
    // Past twice the larger side a band covers every row or column anyway;
    // the cap keeps the band's ends inside int.
    const int cap = 2 * (width > height ? width : height) + 2;
    if (thickness > cap) thickness = cap;
    const int half = thickness / 2, upper = thickness - half;
    auto inside = [half, upper](int v, int limit) {
        if (v >= limit - upper) return limit - upper;
        if (v < half) return half;
        return v;
    };
    // Level and upright lines are pushed inwards so that the full band shows: with height 100 and
    // thickness 4, y = 100 becomes 98 and rows 96 to 99 are painted.
    if (y0 == y1) y0 = y1 = inside(y0, height);
    if (x0 == x1) x0 = x1 = inside(x0, width);
    if (x0 == x1 && y0 == y1) return;
    const int dx = x1 - x0, dy = y1 - y0;
    if (dx != 0 && abs(dy) <= abs(dx)) {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const float slope = static_cast<float>(y1 - y0) / static_cast<float>(x1 - x0);
        float yc = static_cast<float>(y0);
        for (int x = x0; x < x1; ++x, yc += slope) {
            const int c = static_cast<int>(yc);
            for (int r = c - half; r < c + upper; ++r) {
                if (r < 0) continue;
                draw_pixel(colour, x, r >= height ? height - 1 : r, row_len, height, buf);
            }
        }
        return;
    }
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // y1 - y0 cannot be 0 here: equal points have returned, and a level line took the branch
    // above.
    const float slope = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
    float xc = static_cast<float>(x0);
    for (int y = y0; y < y1; ++y, xc += slope) {
        const int c = static_cast<int>(xc);
        for (int col = c - half; col < c + upper; ++col) {
            if (col < 0) continue;
            draw_pixel(colour, col >= width ? width - 1 : col, y, row_len, height, buf);
        }
    }
}

// Mode 1 fills the area outside the circle, mode 2 the inside, and other modes draw the outline
// alone.
void BMP_DrawCircle(uint8_t* buf, int width, int height, int cx, int cy, int row_len, int radius, uint8_t colour,
                    int mode, int axes, int thickness) {
    if (buf == nullptr || cx < 0 || cy < 0 || cx >= width || cy >= height) return;
    // A radius past any bitmap would overflow the trace and spin for long.
    if (radius < 0 || radius > OSD_CIRCLE_MAX_RADIUS) return;
    if (row_len < width) row_len = width;
    auto line = [&](int x0, int y0, int x1, int y1) {
        BMP_drawLine(buf, width, height, row_len, x0, y0, x1, y1, colour, thickness);
    };
    auto point = [&](int x, int y) {
        if (x >= 0 && x < width && y >= 0 && y < height) draw_pixel(colour, x, y, row_len, height, buf);
    };
    if (axes) {
        line(0, cy, width, cy);
        line(cx, 0, cx, height);
    }
    if (mode == 1) {
        // These two loops fill the rows beyond the circle's top and bottom; the trace below fills
        // the parts beside it.
        for (int r = cy + radius; r < height; ++r) line(0, r, width, r);
        CAM_ERR("height=%d, center=%d, r=%d, y=%d, tmpY=%d\n", height, cy, radius, cy + radius, cy - radius);
        for (int r = cy - radius; r >= 0; --r) line(0, r, width, r);
    }
    // Traces one quarter from (cx, cy + radius) until y drops below cy. d holds the squared
    // distance from the centre minus the squared radius: for radius 2 the offsets (0,2), (1,2),
    // (1,1), (2,1) give 0, 1, -2, 1. A positive d moves y inwards, otherwise x moves outwards.
    int x = cx, y = cy + radius, d = 0;
    while (y >= cy) {
        // Mirroring each traced point about the centre gives the other three quarters.
        const int xr = GetReverseAxisValue(0, cx, x), yr = GetReverseAxisValue(0, cy, y);
        point(xr, yr);
        point(x, yr);
        point(x, y);
        point(xr, y);
        if (mode == 1) {
            for (int row : {yr, y}) {
                if (row < 0 || row >= height) continue;
                if (x <= width) line(width, row, x, row);
                if (xr >= 0 && xr <= width) line(0, row, xr, row);
            }
        } else if (mode == 2) {
            // Cut to the bitmap here, because BMP_drawLine drops a line whose end lies outside
            // instead of shortening it.
            const int xs = xr > 0 ? xr : 0, xe = x < width ? x : width;
            if (yr >= 0) line(xs, yr, xe, yr);
            line(xs, y, xe, y);
        }
        if (d > 0) {
            d += 1 - 2 * (y - cy);
            --y;
        } else {
            d += 2 * (x - cx) + 1;
            ++x;
        }
    }
}

}  // extern "C"
