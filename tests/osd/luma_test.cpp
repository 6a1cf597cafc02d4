// Luma-plane copies, the time burnt into the luma plane and the overlay
// message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_support.h"
#include "camcore/osd.h"
#include "render_support.h"
#include "support/output.h"

namespace {

// Checks how a luma plane is copied into a reusable record, how a percentage rectangle crops it,
// how the current time is burnt into it, and how the overlay settings are packed into a message.
// This generator gives the copy and crop tests a plane whose bytes change along and across rows,
// so a copy taken from a wrong offset shows up in memcmp. A filled record refuses new data until
// the test clears its valid flag, as a consumer would. The time tests install glyphs first, and
// the message tests start from one shared configuration.
std::vector<uint8_t> Plane(int w, int h) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + i / 1920);
    return p;
}

// Starts zeroed, with no buffer and both flags clear, so the first fill is accepted. The
// destructor frees the buffer the library allocated; copying a Rec would free the same buffer
// twice.
struct Rec : YUV_BUFFER_S {
    Rec() : YUV_BUFFER_S() {}
    ~Rec() { free(buffer); }
};

TEST(LumaFill, BufferSizeRule) {
    const std::vector<uint8_t> p = Plane(100, 50);
    Rec r;
    // Capacity grows in steps of 1024: 3000 bytes need three steps, 3072, while length keeps the
    // exact count.
    ASSERT_EQ(YUV_FillYBuffer(p.data(), 3000, &r, 100, 30), 0);
    EXPECT_EQ(r.capacity, 3072u);
    EXPECT_EQ(r.length, 3000u);
    EXPECT_EQ(r.valid, 1u);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 30);
    EXPECT_EQ(memcmp(r.buffer, p.data(), 3000), 0);
    uint8_t* const first = r.buffer;
    // Clearing valid releases the record for the next fill; without this the call below would
    // return -1.
    r.valid = 0;
    // 3072 bytes fit the existing capacity exactly, so the same buffer must be reused.
    ASSERT_EQ(YUV_FillYBuffer(p.data(), 3072, &r, 96, 32), 0);
    EXPECT_EQ(r.buffer, first);
    EXPECT_EQ(r.capacity, 3072u);
    r.valid = 0;
    // One byte more than the capacity forces a larger buffer, 4 x 1024. The byte count rules the
    // copy, not the size given: 100 x 31 would be 3100.
    ASSERT_EQ(YUV_FillYBuffer(p.data(), 3073, &r, 100, 31), 0);
    EXPECT_EQ(r.capacity, 4096u);
    EXPECT_EQ(memcmp(r.buffer, p.data(), 3073), 0);
}

TEST(LumaFill, BusyRecordIsLeftAlone) {
    const std::vector<uint8_t> p = Plane(64, 16);
    Rec r;
    ASSERT_EQ(YUV_FillYBuffer(p.data(), 1024, &r, 64, 16), 0);
    const std::vector<uint8_t> other(1024, 0xEE);
    // Refused because valid is still 1 from the first fill; the old bytes must survive.
    EXPECT_EQ(YUV_FillYBuffer(other.data(), 1024, &r, 64, 16), -1);
    EXPECT_EQ(memcmp(r.buffer, p.data(), 1024), 0);
    // Now only handling blocks the fill, which shows that either flag alone is enough.
    r.valid = 0;
    r.handling = 1;
    EXPECT_EQ(YUV_FillYBuffer(other.data(), 1024, &r, 64, 16), -1);
    const int32_t crop[4] = {0, 0, 100, 100};
    // The cropping variant refuses in the same state and also prints both flags.
    const std::string said = camtest::Captured([&] { EXPECT_EQ(YUV_FillYBuffer_ex(other.data(), 1024, &r, 64, 16, crop, nullptr), -1); });
    EXPECT_EQ(said, "handling=1, dataValid=0\n");
    EXPECT_EQ(memcmp(r.buffer, p.data(), 1024), 0);
}

TEST(LumaCrop, Decisions) {
    const int W = 1920, H = 1080;
    const std::vector<uint8_t> p = Plane(W, H);
    // The crop is in percent, the result in pixels rounded down: 33 percent of 1920 is 633.6,
    // giving 633. A zero width or height selects the whole picture on both axes. Otherwise each
    // axis stands alone: when start plus size passes 100, that axis becomes full, so 80 + 40 gives
    // x 0 and width 1920 while y 10 and height 20 still give 108 and 216. A negative start becomes
    // 0 and the size is kept.
    const struct {
        int32_t x, y, w, h;
        uint16_t x0, y0, cw, ch;
    } cases[] = {
        {0, 0, 100, 100, 0, 0, 1920, 1080},   {10, 10, 0, 50, 0, 0, 1920, 1080},   {25, 25, 50, 50, 480, 270, 960, 540},
        {80, 10, 40, 20, 0, 108, 1920, 216},  {80, 80, 40, 40, 0, 0, 1920, 1080},  {80, 10, 40, 100, 0, 0, 1920, 1080},
        {10, 80, 30, 40, 192, 0, 576, 1080},  {10, 80, 100, 40, 0, 0, 1920, 1080}, {10, 20, 30, 0, 0, 0, 1920, 1080},
        {-5, -5, 50, 50, 0, 0, 960, 540},     {150, 0, 50, 50, 0, 0, 1920, 540},   {33, 33, 33, 33, 633, 356, 633, 356},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        Rec r;
        const int32_t crop[4] = {c.x, c.y, c.w, c.h};
        // No case expects 9, so an entry the call leaves unwritten fails the comparison.
        uint16_t res[4] = {9, 9, 9, 9};
        ASSERT_EQ(YUV_FillYBuffer_ex(p.data(), static_cast<uint32_t>(p.size()), &r, W, H, crop, res), 0);
        EXPECT_EQ(res[0], c.x0);
        EXPECT_EQ(res[1], c.y0);
        EXPECT_EQ(res[2], c.cw);
        EXPECT_EQ(res[3], c.ch);
        EXPECT_EQ(r.width, c.cw);
        EXPECT_EQ(r.height, c.ch);
        EXPECT_EQ(r.length, static_cast<uint32_t>(c.cw) * c.ch);
        // Rows are packed in the record at the cropped width but lie W bytes apart in the source.
        // Sampling every 37th row keeps the loop short.
        for (int row = 0; row < c.ch; row += 37)
            ASSERT_EQ(memcmp(r.buffer + static_cast<size_t>(row) * c.cw, p.data() + static_cast<size_t>(c.y0 + row) * W + c.x0, c.cw), 0)
                << row;
        // The sampling can step over the last row, where a wrong height or offset would show, so
        // it is compared separately.
        EXPECT_EQ(memcmp(r.buffer + static_cast<size_t>(c.ch - 1) * c.cw,
                         p.data() + static_cast<size_t>(c.y0 + c.ch - 1) * W + c.x0, c.cw), 0);
    }
}

// A plane shorter than width x height is not cropped past its end.
TEST(LumaCrop, PlaneShorterThanItsSize) {
    const std::vector<uint8_t> p = Plane(64, 32);
    Rec r;
    // On the claimed 64 x 64 this selects rows 32 to 63, but the plane has only 32 rows, so even
    // the first cropped row starts at its end, byte 2048.
    const int32_t crop[4] = {50, 50, 50, 50};
    EXPECT_EQ(YUV_FillYBuffer_ex(p.data(), static_cast<uint32_t>(p.size()), &r, 64, 64, crop, nullptr), -1);
    // The refusal comes before anything is allocated or marked, so the record can be used for the
    // next call.
    EXPECT_EQ(r.valid, 0u);
    EXPECT_EQ(r.buffer, nullptr);
    // The whole plane copies the bytes given.
    const int32_t whole[4] = {0, 0, 100, 100};
    EXPECT_EQ(YUV_FillYBuffer_ex(p.data(), static_cast<uint32_t>(p.size()), &r, 64, 64, whole, nullptr), 0);
    EXPECT_EQ(r.length, p.size());
}

#ifdef CAMCORE_FFMPEG
TEST(LumaCrop, AgreesWithFfmpegCrop) {
    const int W = 320, H = 240;
    const std::vector<uint8_t> p = Plane(W, H);
    camtest::WriteFile("/tmp/plane.gray", std::string(p.begin(), p.end()));
    const struct {
        int32_t x, y, w, h;
    } cases[] = {{25, 25, 50, 50}, {10, 30, 20, 40}, {0, 50, 100, 25}, {60, 0, 40, 100}};
    for (const auto& c : cases) {
        Rec r;
        const int32_t crop[4] = {c.x, c.y, c.w, c.h};
        uint16_t res[4];
        ASSERT_EQ(YUV_FillYBuffer_ex(p.data(), static_cast<uint32_t>(p.size()), &r, W, H, crop, res), 0);
        // The filter takes width and height before x and y, hence the order 2, 3, 0, 1. The first
        // case gives crop=160:120:80:60.
        const std::string filter = "crop=" + std::to_string(res[2]) + ":" + std::to_string(res[3]) + ":" +
                                   std::to_string(res[0]) + ":" + std::to_string(res[1]);
        const std::string ref =
            camtest::Ffmpeg({"-f", "rawvideo", "-pix_fmt", "gray", "-s", "320x240", "-i", "/tmp/plane.gray"}, "gray", filter);
        ASSERT_EQ(ref.size(), r.length) << filter;
        EXPECT_EQ(memcmp(ref.data(), r.buffer, r.length), 0) << filter;
    }
}
#endif

// Glyphs of the digits, '-', ':' and the blank: '1' one column, the others 8 wide.
void TimeGlyphs(int width) {
    std::vector<std::string> g;
    // Glyphs are pushed in the order of the string that UseGlyphs receives below. The blank gets
    // -1 and so carries no ink.
    for (char c : std::string("0123456789-: ")) g.push_back(camtest::BarGlyph(static_cast<uint8_t>(c), static_cast<uint8_t>(width), 0, c == ' ' ? -1 : 0));
    camtest::UseGlyphs(g, "0123456789-: ");
}

TEST(LumaTime, BurntAtSixteenSixteen) {
    TimeGlyphs(8);
    const uint32_t W = 400;
    std::vector<uint8_t> p(W * 40, 7);
    EXPECT_EQ(draw_time_in_yuv(p.data(), W), 0);
    // "yyyy-mm-dd hh:mm:ss": 19 cells of 8, ink in the first column of each but the blank.
    for (int k = 0; k < 19; ++k) {
        // Cell 10 is the blank between date and time. The time is the current one, so only columns
        // that look alike for every digit are checked.
        const uint8_t want = k == 10 ? 7 : 255;
        EXPECT_EQ(p[(16 + 3) * W + 16 + 8 * static_cast<uint32_t>(k)], want) << k;
        EXPECT_EQ(p[(16 + 3) * W + 17 + 8 * static_cast<uint32_t>(k)], 7) << k;
    }
    // The text covers rows 16 to 31; the rows just above and below must keep the background.
    for (uint32_t x = 0; x < W; ++x) {
        EXPECT_EQ(p[15 * W + x], 7);
        EXPECT_EQ(p[32 * W + x], 7);
    }
    EXPECT_EQ(p[16 * W + 15], 7);
}

TEST(LumaTime, NarrowPictureAndWideGlyphs) {
    TimeGlyphs(16);  // 16 columns each: the canvas bounds the appends
    const uint32_t W = 100;
    // The plane ends exactly with the last text row, and one guard byte behind it reveals a write
    // past the end.
    std::vector<uint8_t> p(W * 32 + 1, 7);
    p.back() = 0x42;
    EXPECT_EQ(draw_time_in_yuv(p.data(), W), 0);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < W; ++x) ASSERT_EQ(p[y * W + x], 7);
    // Ink only in the first column of each cell that starts inside the width:
    // nothing spills into the start of the next row.
    for (uint32_t y = 16; y < 32; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            // Cells start at 16, 32, 48, 64, 80 and 96; the last has only four columns inside the
            // width of 100, yet its first column is still drawn.
            const bool ink = x >= 16 && x % 16 == 0 && x != 16 + 16 * 10;
            ASSERT_EQ(p[y * W + x], ink ? 255 : 7) << x << "," << y;
        }
    EXPECT_EQ(p.back(), 0x42);
    // Wide picture: at most 256 columns burnt, from column 16.
    std::vector<uint8_t> wide(1000 * 32, 7);
    draw_time_in_yuv(wide.data(), 1000);
    for (uint32_t y = 16; y < 32; ++y)
        for (uint32_t x = 272; x < 1000; ++x) ASSERT_EQ(wide[y * 1000 + x], 7) << x;
    // Nineteen cells of 16 would need 304 columns. The sixteenth starts at column 256 and is the
    // last that fits into the 256 available.
    EXPECT_EQ(wide[16 * 1000 + 16 + 16 * 15], 255);
}

TEST(LumaTime, WithoutGlyphsNothing) {
    debug_setlevel(DEBUG_LEVEL_ERROR);
    std::vector<uint8_t> p(300 * 40, 7);
    // With nothing to draw the call still returns 0, so the result does not tell whether a time
    // was burnt.
    EXPECT_EQ(draw_time_in_yuv(p.data(), 300), 0);
    for (uint8_t v : p) ASSERT_EQ(v, 7);
}

MediaConfig Config() {
    MediaConfig m;
    // Fields not set below hold 0xA5 bytes rather than zeros, so a message that picks up a wrong
    // field differs visibly.
    memset(&m, 0xA5, sizeof m);
    VideoOverlay& o = m.video.overlay;
    // This value and PosX are wider than their message fields: 0x101 must arrive as 0x01 and
    // 0x12345 as 0x2345.
    o.Enable = 0x101;
    o.Transparency = 0x7F;
    o.time_overlay.PosX = 0x12345;
    o.time_overlay.PosY = 40;
    snprintf(o.time_overlay.Format, sizeof o.time_overlay.Format, "hh:mm:ss mm-dd-yyyy");
    o.time_overlay.PosType = 3;
    o.title_overlay.PosX = 70;
    o.title_overlay.PosY = 80;
    snprintf(o.title_overlay.Title, sizeof o.title_overlay.Title, "门口 Door");
    o.title_overlay.PosType = 1;
    o.title_overlay.TitleType = 1;
    o.Style = -2;
    o.Week = 1;
    o.ovlayfps = 25;
    o.Fontsize = 2;
    o.RealTransparency = -1;
    o.time24or12 = 12;
    return m;
}

TEST(OverlayMessage, ByteExact) {
    debug_setlevel(DEBUG_LEVEL_ERROR);
    const MediaConfig m = Config();
    uint8_t msg[sizeof(EncOverlayMsg)];
    // The filler exposes bytes the formatter leaves alone, such as those behind the title's NUL.
    memset(msg, 0xCC, sizeof msg);
    format_encode_overlay_msg(&m, reinterpret_cast<EncOverlayMsg*>(msg));
    std::string want;
    // Builds the expected bytes field by field in little-endian order, independent of the struct's
    // own declaration.
    auto le = [&want](uint32_t v, int n) { camtest::PutLe(&want, v, n); };
    le(0x01, 1);
    le(0x7F, 1);
    le(0x2345, 2);
    le(40, 2);
    // The format string travels as a number; "hh:mm:ss mm-dd-yyyy" becomes 7.
    le(7, 2);
    le(70, 2);
    le(80, 2);
    // The low 16 bits of Style -2.
    le(0xFFFE, 2);
    le(1, 2);
    const std::string title = "门口 Door";
    want += title;
    want.push_back('\0');
    want.append(200 - title.size() - 1, static_cast<char>(0xCC));  // not written
    le(25, 2);
    le(2, 2);
    le(3, 4);
    le(1, 4);
    le(1, 4);
    le(0xFFFF, 2);
    le(12, 2);
    // 16 bytes before the title, 200 for it and 20 after it.
    ASSERT_EQ(want.size(), 236u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(msg), sizeof msg), want);
}

// A title field without its NUL: 199 bytes and a NUL at offset 215; the
// read stops at the field.
TEST(OverlayMessage, LongTitleCut) {
    debug_setlevel(DEBUG_LEVEL_ERROR);
    MediaConfig m = Config();
    memset(m.video.overlay.title_overlay.Title, 'T', sizeof m.video.overlay.title_overlay.Title);
    EncOverlayMsg msg;
    memset(&msg, 0xCC, sizeof msg);
    format_encode_overlay_msg(&m, &msg);
    const auto* b = reinterpret_cast<const uint8_t*>(&msg);
    for (int i = 16; i < 215; ++i) ASSERT_EQ(b[i], 'T') << i;
    EXPECT_EQ(b[215], 0);
    // The field right behind the title is intact, so the long title did not run over it.
    EXPECT_EQ(msg.ovlayfps, 25);
    EXPECT_EQ(format_encode_overlay_msg(nullptr, &msg), -1);
}

TEST(OverlayMessage, PrintsBeforeAndAfter) {
    const MediaConfig m = Config();
    EncOverlayMsg msg;
    const std::string said = camtest::Said([&] { format_encode_overlay_msg(&m, &msg); });
    const std::string text = "style -2, bOverlayFps 25, fontsize 2, config title=";
    const size_t first = camtest::SaidBy(said, "format_encode_overlay_msg", text);
    ASSERT_NE(first, std::string::npos) << said;
    // Searching from first + 1 skips the print already found, so a second one is required.
    EXPECT_NE(camtest::SaidBy(said, "format_encode_overlay_msg", text, first + 1), std::string::npos);
}

}  // namespace
