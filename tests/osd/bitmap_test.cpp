// Picture files and bitmap primitives: BMP reading against ffmpeg, refused
// pictures, the converters, fills and copies, lines, circles and palettes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_support.h"
#include "camcore/capability.h"
#include "camcore/osd.h"
#include "render_support.h"

namespace {

using camtest::MakeBmp;
using camtest::Region;
using camtest::Rgb;
using camtest::Sample;

// Copies the file image into unsigned bytes, so a test can hand the in-memory converters a pointer
// and the exact length.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Reads one 2-bit pixel from a packed buffer, four pixels to a byte with the first in the lowest
// bits. Rows follow each other without alignment, so w must be the width the buffer was laid out
// with. With w 32, pixel (5, 1) is number 37: byte 9, shifted right by 2.
int Pix2(const uint8_t* buf, int w, int x, int y) {
    const size_t n = static_cast<size_t>(x + w * y);
    return (buf[n / 4] >> (n % 4 * 2)) & 3;
}

TEST(BmpColours, Makers) {
    // The first argument lands in the lowest byte, so the order is blue, green, red.
    EXPECT_EQ(BMP_MAKECOLOR_I24(1, 2, 3), 0x030201u);
    EXPECT_EQ(BMP_MAKECOLOR_I16(255, 255, 255), 0xFFFF);
    // Blue 208, green 72, red 88 keep their top five bits: 26, 9 and 11. Packed as red, green,
    // blue under a set top bit they give 0xAD3A.
    EXPECT_EQ(BMP_MAKECOLOR_I16(208, 72, 88), 0xAD3A);
    // The table is written red, green, blue, while the call below passes blue first. White and
    // light grey give 2, black and pure blue 1, and red, green and mid grey 3.
    const struct {
        uint8_t r, g, b, index;
    } cases[] = {{255, 0, 0, 3}, {255, 255, 255, 2}, {0, 0, 0, 1}, {0, 0, 255, 1}, {0, 255, 0, 3}, {128, 128, 128, 3},
                 {200, 200, 200, 2}};
    for (const auto& c : cases) EXPECT_EQ(BMP_MAKECOLOR_I2(c.b, c.g, c.r), c.index) << int(c.r) << "," << int(c.g);
    EXPECT_EQ(BMP_MAKECOLOR_I8(7, 8, 9), 7);
}

TEST(BmpFile, SizeAndPixels) {
    // The 30 columns come back as 32, and the two added columns must hold 0.
    camtest::WriteFile("/tmp/logo.bmp", MakeBmp(30, 10, 24, Sample));
    int w = 0, h = 0;
    uint8_t* data = nullptr;
    // The second argument is the colour to leave at 0. The loop below expects a colour index in
    // each of the 30 picture columns, so this key must match no Sample pixel.
    ASSERT_EQ(getBmpFileData("/tmp/logo.bmp", 0x000001, &data, &w, &h), 0);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 10);
    ASSERT_NE(data, nullptr);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 32; ++x) {
            int want = 0;
            if (x < 30) {
                const Rgb c = Sample(x, y);
                want = BMP_MAKECOLOR_I2(c.b, c.g, c.r);
            }
            ASSERT_EQ(Pix2(data, 32, x, y), want) << x << "," << y;
        }
    // The buffer belongs to the caller, who releases it with free.
    free(data);
    // Sizes only.
    w = h = 0;
    // A null data pointer asks for the size alone. The caller can work out the buffer from it: 32
    // * 10 pixels at 2 bits are 80 bytes.
    EXPECT_EQ(getBmpFileData("/tmp/logo.bmp", 0, nullptr, &w, &h), 0);
    EXPECT_EQ(w * h * 2 / 8, 80);
}

TEST(BmpFile, TransparentColourStaysZero) {
    camtest::WriteFile("/tmp/logo.bmp", MakeBmp(8, 2, 32, Sample));
    uint8_t* data = nullptr;
    int w = 0, h = 0;
    // White is the key here, so white pixels must read 0 instead of their usual index 2. This also
    // covers 32-bit input.
    ASSERT_EQ(getBmpFileData("/tmp/logo.bmp", 0xFFFFFF, &data, &w, &h), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgb c = Sample(x, y);
            const bool white = c.r == 255 && c.g == 255 && c.b == 255;
            EXPECT_EQ(Pix2(data, 8, x, y), white ? 0 : BMP_MAKECOLOR_I2(c.b, c.g, c.r));
        }
    free(data);
}

TEST(BmpFile, FourBitRegionsGetZero) {
    // The flag file has to exist before the picture is read, since its presence changes what
    // getBmpFileData returns.
    camtest::WriteFile(REGION_I4_FLAG_FILE, "");
    camtest::WriteFile("/tmp/logo.bmp", MakeBmp(8, 2, 24, Sample));
    uint8_t* data = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(getBmpFileData("/tmp/logo.bmp", 0xFFFFFF, &data, &w, &h), 0);
    // 16 pixels at four bits each take 8 bytes, and all of them must be 0 although the picture has
    // colours.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(data[i], 0);
    free(data);
}

#ifdef CAMCORE_FFMPEG
// The rows as ffmpeg reads the same file: order, padding and channels.
TEST(BmpFile, AgreesWithFfmpeg) {
    for (int bits : {24, 32}) {
        // The widths vary the row padding of 24-bit files: 30 pixels are 90 bytes padded to 92, 7
        // are 21 padded to 24, and 64 are 192 with none. Rows of 32-bit pixels need no padding.
        for (auto wh : std::vector<std::pair<int, int>>{{30, 10}, {7, 5}, {64, 3}}) {
            const int w0 = wh.first, h0 = wh.second;
            camtest::WriteFile("/tmp/ref.bmp", MakeBmp(w0, h0, bits, Sample));
            const std::string rgb = camtest::Ffmpeg({"-i", "/tmp/ref.bmp"}, "rgb24");
            ASSERT_EQ(rgb.size(), static_cast<size_t>(w0 * h0 * 3)) << bits;
            uint8_t* data = nullptr;
            int w = 0, h = 0;
            // The key is written as 0xRRGGBB, the same layout as c below, so pure red pixels are
            // expected to be 0.
            ASSERT_EQ(getBmpFileData("/tmp/ref.bmp", 0xFF0000, &data, &w, &h), 0);
            for (int y = 0; y < h0; ++y)
                for (int x = 0; x < w0; ++x) {
                    const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + (y * w0 + x) * 3;
                    const uint32_t c = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
                    const int want = c == 0xFF0000 ? 0 : BMP_MAKECOLOR_I2(p[2], p[1], p[0]);
                    // The lookup uses the returned w, not w0, because the reader may widen the
                    // rows, as it does from 30 to 32. The ffmpeg side is packed at w0.
                    ASSERT_EQ(Pix2(data, w, x, y), want) << bits << " " << x << "," << y;
                }
            free(data);
        }
    }
}

// 16-bit pixels are ffmpeg's rgb555le with the top bit set, except the key colour.
TEST(BmpConvert, SixteenBitAgreesWithFfmpeg) {
    const std::string bmp = MakeBmp(16, 6, 24, Sample);
    camtest::WriteFile("/tmp/ref.bmp", bmp);
    const std::string ref = camtest::Ffmpeg({"-i", "/tmp/ref.bmp"}, "rgb555le");
    ASSERT_EQ(ref.size(), 16u * 6 * 2);
    const std::vector<uint8_t> img = Bytes(bmp);
    int w = 0, h = 0, size = 0;
    uint16_t* px = GetBmpI16Format_From24bit(img.data(), static_cast<uint32_t>(img.size()), &w, &h, &size);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(size, 16 * 6 * 2);
    for (int i = 0; i < 16 * 6; ++i) {
        // rgb555le stores the low byte first. The casts to uint8_t keep a negative char from
        // spreading its sign bits into the high byte.
        const uint16_t want = static_cast<uint16_t>(static_cast<uint8_t>(ref[2 * i]) | static_cast<uint8_t>(ref[2 * i + 1]) << 8);
        const Rgb c = Sample(i % 16, i / 16);
        // This is the colour the converter treats as transparent: its pixel keeps the top bit
        // clear, while other pixels have it set.
        const bool key = c.r == 88 && c.g == 72 && c.b == 208;
        EXPECT_EQ(px[i], key ? want : (want | 0x8000)) << i;
    }
    free(px);
}
#endif

TEST(BmpConvert, SixteenBitKeyAndDepth) {
    const std::string bmp = MakeBmp(2, 1, 24, [](int x, int) { return x ? Rgb{88, 72, 208} : Rgb{255, 255, 255}; });
    const std::vector<uint8_t> img = Bytes(bmp);
    int w = 0, h = 0, size = 0;
    uint16_t* px = GetBmpI16Format_From24bit(img.data(), static_cast<uint32_t>(img.size()), &w, &h, &size);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], 0xFFFF);
    // The key colour packs to 11 << 10 | 9 << 5 | 26 = 0x2D3A. With the top bit set it would be
    // 0xAD3A, the value BMP_MAKECOLOR_I16 gives.
    EXPECT_EQ(px[1], 0x2D3A);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(size, 4);
    free(px);
    const std::vector<uint8_t> img32 = Bytes(MakeBmp(2, 1, 32, Sample));
    // The converter takes 24-bit pictures only, so a well-formed 32-bit one gives a null pointer.
    EXPECT_EQ(GetBmpI16Format_From24bit(img32.data(), static_cast<uint32_t>(img32.size()), nullptr, nullptr, nullptr),
              nullptr);
}

TEST(BmpConvert, TwoBitOfWhiteAndBlack) {
    // Row 0 white black white black, row 1 black white black white.
    const std::string bmp =
        MakeBmp(4, 2, 24, [](int x, int y) { return (x + y) % 2 ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; });
    const std::vector<uint8_t> img = Bytes(bmp);
    int w = 0, h = 0, size = 0;
    uint8_t* px = GetBmpI2Format_From24bit(img.data(), static_cast<uint32_t>(img.size()), &w, &h, 3, &size);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(size, 2);
    // Black pixels become 3 and white ones 0, so row 0 is 11 00 11 00 from the highest bits down.
    // The rows differ, so a picture returned upside down would show 0x33 first.
    EXPECT_EQ(px[0], 0xCC);  // pixels 1 and 3 hold 3
    EXPECT_EQ(px[1], 0x33);
    free(px);
    // Five pixels take two bytes.
    const std::vector<uint8_t> odd = Bytes(MakeBmp(5, 1, 24, Sample));
    px = GetBmpI2Format_From24bit(odd.data(), static_cast<uint32_t>(odd.size()), &w, &h, 1, &size);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(size, 2);
    free(px);
}

// Pictures are outside input: sizes and offsets that do not fit the file
// are refused, never read past.
TEST(BmpRefused, HostileHeaders) {
    // Each row is 16 * 3 = 48 bytes and needs no padding, so the pixel data is exactly 192 bytes
    // and one row more or one byte less no longer fits.
    const std::string good = MakeBmp(16, 4, 24, Sample);
    // Overwrites one 32-bit header field in a copy of the good file. In the BMP header, offset 10
    // is the start of the pixel data, 18 the width, 22 the height and 28 the bits per pixel.
    auto with = [&good](size_t at, uint32_t v) {
        std::string s = good;
        camtest::PutU32(&s, at, v);
        return s;
    };
    // Several values target the arithmetic of the size check. Data offset 0xFFFFFFF0 plus 192
    // bytes is 176 in 32 bits, which would seem to lie inside the file, so the sum must not be
    // trusted after it wraps.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"zero width", with(18, 0)},
        {"negative width", with(18, 0xFFFFFFF0u)},
        {"negative height (top-down)", with(22, static_cast<uint32_t>(-4))},
        {"huge width", with(18, 100000)},
        {"huge height", with(22, 0x7FFFFFFF)},
        {"rows past the end", with(22, 5)},
        {"offset past the end", with(10, 1000)},
        {"offset that wraps", with(10, 0xFFFFFFF0u)},
        {"16 bits", [&] { std::string s = good; s[28] = 16; return s; }()},
        {"cut short", good.substr(0, good.size() - 1)},
        {"only a header", good.substr(0, 20)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        camtest::WriteFile("/tmp/bad.bmp", c.file);
        // The odd starting values show whether a refused picture leaves the outputs alone: the
        // pointer must still be 1 and the width -7 after the calls.
        uint8_t* data = reinterpret_cast<uint8_t*>(1);
        int w = -7, h = -7;
        EXPECT_EQ(getBmpFileData("/tmp/bad.bmp", 0, &data, &w, &h), -1);
        EXPECT_EQ(data, reinterpret_cast<uint8_t*>(1));
        EXPECT_EQ(getBmpFileData("/tmp/bad.bmp", 0, nullptr, &w, &h), -1);
        EXPECT_EQ(w, -7);
        // The in-memory forms get exactly the file's bytes.
        uint8_t* mem = static_cast<uint8_t*>(malloc(c.file.size() + 1));
        memcpy(mem, c.file.data(), c.file.size());
        // len is the true file size. The spare byte in the allocation keeps the request above zero
        // for the empty file, where malloc(0) could return null.
        const uint32_t len = static_cast<uint32_t>(c.file.size());
        EXPECT_EQ(GetBmpI16Format_From24bit(mem, len, &w, &h, nullptr), nullptr);
        EXPECT_EQ(GetBmpI2Format_From24bit(mem, len, &w, &h, 3, nullptr), nullptr);
        free(mem);
    }
    EXPECT_EQ(getBmpFileData("/tmp/none.bmp", 0, nullptr, nullptr, nullptr), -1);
    // A directory must be refused like a missing file, even though the path exists.
    EXPECT_EQ(getBmpFileData("/tmp", 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(getBmpFileData(nullptr, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(GetBmpI16Format_From24bit(nullptr, 100, nullptr, nullptr, nullptr), nullptr);
}

TEST(BitmapFill, WholeAndPartialBytes) {
    Region r(6, 3);
    // 18 pixels of 2 bits fill four and a half bytes, so the last byte is only partly written.
    osd_reset_bitmap(6, 3, r.data(), 2);
    EXPECT_EQ(r.Count(2), 18);
    osd_reset_bitmap(6, 3, r.data(), 0);
    EXPECT_EQ(r.Count(0), 18);
    EXPECT_TRUE(r.GuardsIntact());
    uint8_t b[2] = {0xFF, 0xFF};
    osd_reset_bitmap(3, 1, b, 1);
    // Three pixels of value 1 give 0x15 in the low six bits. The top two bits keep their old 0xC0,
    // which makes 0xD5.
    EXPECT_EQ(b[0], 0xD5);  // the fourth pixel of the byte is not the bitmap's
    EXPECT_EQ(b[1], 0xFF);
}

TEST(BitmapFill, RectangleCutAndMovedInside) {
    // A rectangle that sticks out is shifted back, not clipped: 4x4 at (14, 6) lands at (12, 4)
    // with all 16 pixels. One wider than the bitmap is first cut to it, so 40x2 becomes 16x2 at
    // column 0. A start outside the bitmap draws nothing, and cx is -1 there to skip the pixel
    // check.
    const struct {
        int bw, bh, x, y, count;
        int cx, cy;  // a pixel that must be set
    } cases[] = {{4, 4, 2, 2, 16, 5, 5}, {4, 4, 14, 6, 16, 12, 4}, {40, 2, 3, 0, 32, 0, 1}, {3, 3, 16, 0, 0, -1, -1},
                 {3, 3, -1, 0, 0, -1, -1}};
    for (const auto& c : cases) {
        Region r(16, 8);
        osd_reset_bitmap_in_bitmap(16, 8, r.data(), 3, c.bw, c.bh, c.x, c.y);
        EXPECT_EQ(r.Count(3), c.count) << c.x << "," << c.y << "\n" << r.Art();
        if (c.cx >= 0) {
            EXPECT_EQ(r.at(c.cx, c.cy), 3);
        }
        EXPECT_TRUE(r.GuardsIntact());
    }
    // A null bitmap must be ignored; returning without a crash is the whole check.
    osd_reset_bitmap_in_bitmap(16, 8, nullptr, 3, 4, 4, 0, 0);
}

// A source wider than the target used to be copied at its own width, into
// the next target rows and past the buffer.
TEST(BitmapCopy, SourceWiderThanTarget) {
    Region src(32, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x) draw_pixel(y + (x >= 16 ? 0 : 0), x, y, 32, 4, src.data());
    osd_reset_bitmap_in_bitmap(32, 4, src.data(), 2, 16, 4, 16, 0);  // right half 2
    // Row 0 now holds 1 on the left and 2 on the right, and row 1 has 1 on the left from the first
    // loop. A copy that ran on into the tail of row 0 would therefore put 2 in target row 1.
    for (int x = 0; x < 16; ++x) draw_pixel(1, x, 0, 32, 4, src.data());
    Region dst(16, 2);
    EXPECT_EQ(osd_overlay_bitmap_in_bitmap(src.data(), 32, 4, dst.data(), 16, 2, 0, 0), 0);
    EXPECT_TRUE(dst.GuardsIntact());
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(dst.at(x, 0), 1) << dst.Art();  // source row 0, left half
        EXPECT_EQ(dst.at(x, 1), 1);               // source row 1, not the tail of row 0
    }
}

TEST(BitmapCopy, PlacedAndMovedBack) {
    Region src(8, 2);
    osd_reset_bitmap(8, 2, src.data(), 3);
    Region dst(16, 4);
    EXPECT_EQ(osd_overlay_bitmap_in_bitmap(src.data(), 8, 2, dst.data(), 16, 4, 4, 1), 0);
    EXPECT_EQ(dst.Count(3), 16);
    EXPECT_EQ(dst.at(4, 1), 3);
    EXPECT_EQ(dst.at(11, 2), 3);
    Region moved(16, 4);
    // 8x2 at (12, 3) would end at column 20 and row 5 of a 16x4 target, so it moves back to (8, 2)
    // and keeps its 16 pixels.
    EXPECT_EQ(osd_overlay_bitmap_in_bitmap(src.data(), 8, 2, moved.data(), 16, 4, 12, 3), 0);
    EXPECT_EQ(moved.at(8, 2), 3) << moved.Art();
    EXPECT_EQ(moved.at(15, 3), 3);
    EXPECT_EQ(moved.Count(3), 16);
    // A start at the target's width is refused with 1, not moved back; 0 means the copy was made.
    EXPECT_EQ(osd_overlay_bitmap_in_bitmap(src.data(), 8, 2, dst.data(), 16, 4, 16, 0), 1);
    EXPECT_EQ(osd_overlay_bitmap_in_bitmap(nullptr, 8, 2, dst.data(), 16, 4, 0, 0), 1);
    EXPECT_TRUE(moved.GuardsIntact());
}

TEST(BitmapHelpers, PixelValues) {
    const uint8_t p[4] = {0x34, 0x12, 0x78, 0x56};
    EXPECT_EQ(BMP_GET_PIXEL_COLOR(p), 0x1234u);
    // Takes 8 bits starting at bit 4: 0xABCD >> 4 is 0xABC, whose low byte is 0xBC. The next two
    // calls cover the limits, a full 32-bit field and a start beyond the word, where a plain shift
    // in C++ would be undefined.
    EXPECT_EQ(BMP_GET_PIXEL_COLOR_BY_BITS(0xABCD, 4, 8), 0xBCu);
    EXPECT_EQ(BMP_GET_PIXEL_COLOR_BY_BITS(0xFFFFFFFF, 0, 32), 0xFFFFFFFFu);
    EXPECT_EQ(BMP_GET_PIXEL_COLOR_BY_BITS(0xFFFFFFFF, 40, 4), 0u);
    EXPECT_EQ(GetReverseAxisValue(9, 5, 3), 7);
}

TEST(BitmapHelpers, FourBytePixelsAtDepthFour) {
    camtest::WriteFile(REGION_I4_FLAG_FILE, "");
    const uint8_t p[4] = {0x34, 0x12, 0x78, 0x56};
    // With the flag file present four bytes are read, lowest first, instead of the two read in the
    // previous test.
    EXPECT_EQ(BMP_GET_PIXEL_COLOR(p), 0x56781234u);
}

// Pixels of a line: (x, y) pairs.
std::vector<std::pair<int, int>> Set(const Region& r, int colour) {
    // Scans row by row, so the list is ordered by y and then x. Expected lists must use the same
    // order, because vectors compare element by element.
    std::vector<std::pair<int, int>> v;
    for (int y = 0; y < r.h(); ++y)
        for (int x = 0; x < r.w(); ++x)
            if (r.at(x, y) == colour) v.emplace_back(x, y);
    return v;
}

TEST(Lines, Cases) {
    using P = std::vector<std::pair<int, int>>;
    // Builds whole runs of pixels, x0 to x1 inclusive, for each row in ys.
    auto rows = [](int x0, int x1, std::vector<int> ys) {
        P v;
        for (int y : ys)
            for (int x = x0; x <= x1; ++x) v.emplace_back(x, y);
        std::sort(v.begin(), v.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        return v;
    };
    // The end point is exclusive: 0 to 10 covers columns 0 to 9, so an end equal to the width is
    // valid while 17 draws nothing. Thickness 2 covers the given line and the one before it, which
    // is why row 0 moves to 1 and fills rows 0 and 1, and a line at row 16 fills 14 and 15.
    const struct {
        const char* what;
        int x0, y0, x1, y1, thick;
        P want;
    } cases[] = {
        {"row moved to 1", 0, 0, 10, 0, 2, rows(0, 9, {0, 1})},
        {"single point", 3, 3, 3, 3, 2, {}},
        {"past the width", 0, 4, 17, 4, 1, {}},
        {"the width itself", 0, 4, 16, 4, 1, rows(0, 15, {4})},
        {"odd row rounded up", 0, 13, 10, 13, 1, rows(0, 9, {14})},
        {"bottom edge", 0, 16, 10, 16, 2, rows(0, 9, {14, 15})},
        {"thickness 0", 0, 4, 10, 4, 0, {}},
        {"reversed ends", 10, 2, 0, 2, 1, rows(0, 9, {2})},
        {"vertical", 4, 0, 4, 10, 2, [] { P v; for (int y = 0; y < 10; ++y) { v.emplace_back(3, y); v.emplace_back(4, y); } return v; }()},
        {"diagonal", 0, 0, 10, 10, 1, [] { P v; for (int i = 0; i < 10; ++i) v.emplace_back(i, i); return v; }()},
        {"negative end", -2, 0, 10, 0, 1, {}},
    };
    for (const auto& c : cases) {
        Region r(16, 16);
        BMP_drawLine(r.data(), 16, 16, 16, c.x0, c.y0, c.x1, c.y1, 3, c.thick);
        EXPECT_EQ(Set(r, 3), c.want) << c.what << "\n" << r.Art();
        EXPECT_TRUE(r.GuardsIntact());
    }
    BMP_drawLine(nullptr, 16, 16, 16, 0, 0, 10, 0, 3, 1);
    // Extreme values: every row of the columns drawn, nothing past the bitmap.
    Region r(16, 16);
    // The huge thickness must be limited to the 16 rows without overflow; columns 0 to 3 are then
    // filled from top to bottom.
    BMP_drawLine(r.data(), 16, 16, 16, 0, 8, 4, 8, 1, INT_MAX);
    EXPECT_EQ(r.Count(1), 4 * 16) << r.Art();
    BMP_drawLine(r.data(), 16, 16, 16, INT_MAX, 0, 0, 0, 1, 1);
    EXPECT_TRUE(r.GuardsIntact());
}

TEST(Circles, RadiusZeroOutline) {
    Region r(16, 16);
    // After the centre and the row width come radius, colour, fill mode, axes switch and
    // thickness. Mode 0 draws the outline, 1 fills outside the circle and 2 fills the disc.
    BMP_DrawCircle(r.data(), 16, 16, 8, 8, 16, 0, 3, 0, 0, 1);
    EXPECT_EQ(Set(r, 3), (std::vector<std::pair<int, int>>{{7, 8}, {8, 8}, {9, 8}})) << r.Art();
}

TEST(Circles, OutsideFilled) {
    Region r(16, 16);
    BMP_DrawCircle(r.data(), 16, 16, 8, 8, 16, 4, 3, 1, 0, 2);
    // Rows 5 to 10 are left out because the circle's open inside crosses them; only the centre is
    // checked there.
    for (int y : {0, 1, 2, 3, 4, 11, 12, 13, 14, 15})
        for (int x = 0; x < 16; ++x) ASSERT_EQ(r.at(x, y), 3) << x << "," << y << "\n" << r.Art();
    EXPECT_EQ(r.at(8, 8), 0);
    EXPECT_TRUE(r.GuardsIntact());
}

TEST(Circles, DiscAndOutline) {
    Region disc(32, 32);
    BMP_DrawCircle(disc.data(), 32, 32, 16, 16, 32, 6, 2, 2, 0, 1);
    EXPECT_EQ(disc.at(16, 16), 2) << disc.Art();
    // This point is 4 across and 2 down from the centre, 16 + 4 = 20 against a squared radius of
    // 36, so it is inside. (16, 25) is 9 away and outside.
    EXPECT_EQ(disc.at(12, 14), 2);
    EXPECT_EQ(disc.at(0, 0), 0);
    EXPECT_EQ(disc.at(16, 25), 0);
    Region ring(32, 32);
    BMP_DrawCircle(ring.data(), 32, 32, 16, 16, 32, 6, 2, 0, 0, 1);
    EXPECT_EQ(ring.at(16, 22), 2) << ring.Art();
    EXPECT_EQ(ring.at(16, 10), 2);
    EXPECT_EQ(ring.at(10, 16), 2);
    EXPECT_EQ(ring.at(22, 16), 2);
    EXPECT_EQ(ring.at(16, 16), 0);
    EXPECT_LT(ring.Count(2), disc.Count(2));
    // Near the edges nothing lands outside.
    Region edge(16, 16);
    // Both circles reach well past the bitmap, so only the guards matter here, not the shape.
    BMP_DrawCircle(edge.data(), 16, 16, 1, 14, 16, 10, 1, 2, 1, 3);
    BMP_DrawCircle(edge.data(), 16, 16, 15, 0, 16, 30, 1, 1, 1, 3);
    EXPECT_TRUE(edge.GuardsIntact());
    Region none(16, 16);
    // An extreme or negative radius, or a centre outside the columns, must draw nothing: all 16 *
    // 16 = 256 pixels stay 0.
    BMP_DrawCircle(none.data(), 16, 16, 8, 8, 16, INT_MAX, 1, 1, 0, 1);
    BMP_DrawCircle(none.data(), 16, 16, 8, 8, 16, -3, 1, 2, 0, 1);
    BMP_DrawCircle(none.data(), 16, 16, 16, 8, 16, 3, 1, 0, 0, 1);
    BMP_DrawCircle(none.data(), 16, 16, -1, 8, 16, 3, 1, 0, 0, 1);
    EXPECT_EQ(none.Count(0), 256);
}

TEST(Circles, Axes) {
    Region r(16, 16);
    // With the axes switch on, the row and column through the centre run across the whole bitmap,
    // whatever the radius, here 0.
    BMP_DrawCircle(r.data(), 16, 16, 8, 8, 16, 0, 1, 0, 1, 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(r.at(i, 8), 1) << r.Art();
        EXPECT_EQ(r.at(8, i), 1);
    }
}

TEST(Palettes, TwoAndFourBit) {
    OsdPaletteEntry t[256];
    // The 0x77 filler marks entries a call leaves alone: the 2-bit table must skip entry 4 and the
    // 4-bit table entry 16.
    memset(t, 0x77, sizeof t);
    get_colorI2_PaletteTable(t);
    // These match the indices of BMP_MAKECOLOR_I2: 1 shows black, 2 white and 3 green. Only the
    // three colour bytes of an entry are compared.
    const OsdPaletteEntry want2[4] = {{0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {0, 255, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(memcmp(&t[i], &want2[i], 3), 0) << i;
    EXPECT_EQ(t[255].r, 255);
    EXPECT_EQ(t[4].r, 0x77);
    get_colorI4_PaletteTable(t);
    EXPECT_EQ(t[4].r, 255);
    EXPECT_EQ(t[4].g, 0);
    EXPECT_EQ(t[11].g, 128);
    EXPECT_EQ(t[11].b, 255);
    EXPECT_EQ(t[15].r, 128);
    EXPECT_EQ(t[15].b, 0);
    EXPECT_EQ(t[16].r, 0x77);
    get_colorI2_PaletteTable(nullptr);
}

TEST(Palettes, CustomerVariants) {
    // With both markers present, entry 3 follows the second marker and entry 4 the first, so
    // neither simply overrides the other.
    const struct {
        std::string markers;
        OsdPaletteEntry three, four;
    } cases[] = {
        {CUSTOMER_MARKER_4, {255, 0, 0}, {0, 255, 0}},
        {CUSTOMER_MARKER_14, {255, 128, 0}, {255, 0, 0}},
        {std::string(CUSTOMER_MARKER_4) + " " + CUSTOMER_MARKER_14, {255, 128, 0}, {0, 255, 0}},
    };
    for (const auto& c : cases) {
        camtest::WriteFile(CUSTOMIZE_FLAG_FILE, c.markers);
        OsdPaletteEntry t[256] = {};
        // The file changes between rounds of this loop, so the markers have to be read on each
        // call; a cached answer would fail the later cases.
        get_colorI4_PaletteTable(t);
        EXPECT_EQ(memcmp(&t[3], &c.three, 3), 0) << c.markers;
        EXPECT_EQ(memcmp(&t[4], &c.four, 3), 0) << c.markers;
    }
}

TEST(Palettes, EightBit) {
    OsdPaletteEntry t[256];
    get_colorI8_PaletteTable(t);
    // The index splits into 3 bits red, 3 green and 2 blue, in steps of 32, 32 and 64. Index 42 is
    // 1, 2, 2 and gives 32, 64, 128. A component of zero is stored as 1, except in entry 0, which
    // is fully black.
    const struct {
        int i;
        OsdPaletteEntry e;
    } cases[] = {{0, {0, 0, 0}}, {1, {1, 1, 64}}, {255, {224, 224, 192}}, {32 + 8 + 2, {32, 64, 128}}, {4, {1, 32, 1}}};
    for (const auto& c : cases) EXPECT_EQ(memcmp(&t[c.i], &c.e, 3), 0) << c.i;
}

}  // namespace
