// Overlay texts of any bytes (UTF-8, GB2312 or neither): measured, drawn as
// a line, a block and the colour-picking block at any alignment and scale
// into a bitmap with guard bytes, also after conversion to GB2312 and back.
// The glyph and codec files go to /tmp: run it inside camcore-sandbox.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "camcore/charset.h"
#include "camcore/diag.h"
#include "camcore/osd.h"

namespace {

// Builds a small glyph file and codec file once at start-up, then takes sizes, scale, flags and
// position from the first six input bytes and the text from the rest. The text is drawn in three
// ways into one bitmap that the target does not clear between the calls, and Check looks at the
// guard bytes after each. The text converted to GB2312 and back is drawn last, on the same bitmap.
void Le(std::string* s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

std::string Header(const char* magic, uint32_t count) {
    std::string s(magic);
    s.resize(32, '\0');
    Le(&s, count, 4);
    return s;
}

// Glyphs for ASCII, two Chinese characters and one 16-wide Latin letter.
void InstallData() {
    std::string glyphs;
    uint32_t n = 0;
    // A glyph record is 36 bytes: two of code point, one each of width and height, and 32 of
    // pattern. For 'A' (65) the first pattern byte is 455 & 0xFF = 0xC7.
    auto glyph = [&](uint16_t cp, uint8_t w) {
        Le(&glyphs, cp, 2);
        glyphs.push_back(static_cast<char>(w));
        glyphs.push_back(16);
        for (int i = 0; i < 32; ++i) glyphs.push_back(static_cast<char>((cp * 7 + i * 13) & 0xFF));
        ++n;
    };
    for (uint16_t c = 32; c < 127; ++c) glyph(c, 8);
    glyph(0x4E2D, 16);
    glyph(0x56FD, 16);
    glyph(0xE9, 16);
    FILE* f = fopen("/tmp/unicode_16x16.font", "wb");
    if (f == nullptr) return;
    // The count is known only after the last glyph, so the header is made here: 95 ASCII glyphs
    // and 3 others give 98.
    const std::string file = Header("morv.ta.font.16x16", n) + glyphs;
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    std::string codec;
    auto rec = [&](uint32_t utf8, uint32_t cp, uint16_t gbk) {
        Le(&codec, utf8, 4);
        Le(&codec, cp, 4);
        Le(&codec, gbk, 2);
        Le(&codec, 0, 2);
    };
    // The UTF-8 bytes are packed with the first one highest, so E4 B8 AD becomes 0xE4B8AD and Le
    // stores it as AD B8 E4 00.
    rec(0xE4B8AD, 0x4E2D, 0xD6D0);
    rec(0xE59BBD, 0x56FD, 0xB9FA);
    f = fopen("/tmp/unicode_16x16.font.codecmap", "wb");
    if (f == nullptr) return;
    const std::string cfile = Header("morv.ta.codecmap", 2) + codec;
    fwrite(cfile.data(), 1, cfile.size(), f);
    fclose(f);
}

constexpr size_t kGuard = 32;

void Check(const std::vector<uint8_t>& mem, size_t bytes) {
    for (size_t i = 0; i < kGuard; ++i)
        if (mem[i] != 0xA5 || mem[kGuard + bytes + i] != 0xA5) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!freopen("/dev/null", "w", stdout)) return 0;
    debug_setlevel(0);
    InstallData();
    font_check_using("", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    debug_setlevel(0);
    const int w = 1 + data[0] % 64, h = 1 + data[1] % 48;
    const float scale = static_cast<float>(data[2] % 25) / 4.0f;  // 0 .. 6
    const int flags = data[3];
    // The signed casts allow negative positions: byte 0xF6 gives -10.
    const int x = static_cast<int8_t>(data[4]), y = static_cast<int8_t>(data[5]);
    const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);  // may hold NULs: drawn up to the first

    // Four bits a pixel, rounded up to whole bytes: 3 by 3 pixels are 36 bits and take 5 bytes.
    const size_t bytes = (static_cast<size_t>(w) * static_cast<size_t>(h) * 4 + 7) / 8;
    std::vector<uint8_t> mem(bytes + 2 * kGuard, 0xA5);
    uint8_t* bmp = mem.data() + kGuard;
    memset(bmp, 0, bytes);
    // These sizes may differ from the bitmap's, and with h = 1 the halved one is 0.
    const int aw = (flags & 4) ? w * 2 : w, ah = (flags & 8) ? h / 2 : h;

    int widths[OSD_MLINE_MAX], count = 0;
    const int widest = get_multiline_utf8_max_len(text.c_str(), &count, widths);
    if (count < 0 || count > OSD_MLINE_MAX || widest < 0) abort();
    osd_draw_string(aw, ah, w, h, bmp, text.c_str(), 1, 2, 3, flags & 16, flags & 1, flags & 2, x, y, scale);
    Check(mem, bytes);
    osd_draw_mline(aw, ah, w, h, bmp, text.c_str(), 2, 1, 0, flags & 16, flags & 1, flags & 2, x, y, scale);
    Check(mem, bytes);
    // Four leading bytes and two rows of cells; the modulo below keeps the one set cell inside the
    // rows.
    std::vector<uint8_t> map(4 + OSD_LUMA_MAP_ROW * 2, 0);
    map[0] = data[0];
    map[2] = 1 + (data[1] & 1);
    map[4 + data[2] % (OSD_LUMA_MAP_ROW * 2)] = 1;
    osd_draw_mline_inverse(w * 40, h * 10, x * 3, y, aw, ah, w, h, bmp, text.c_str(), 1, 2, map.data(), flags & 1,
                           flags & 2, x, y, flags >> 5, scale);
    Check(mem, bytes);

    // Through GB2312 and back, as titles travel.
    char gb[256] = {0}, back[256] = {0};
    std::string in = text.substr(0, 255);
    in = in.c_str();
    // The converter is not told the size of gb; its result must stay within 199 bytes.
    const int gl = str_utf8_2_gb2312(in.c_str(), gb);
    if (gl < 0 || gl > 199 || strlen(gb) > 199) abort();
    const int ul = str_gb2312_2_utf8(gb, back, sizeof back);
    if (ul < 0 || strlen(back) > 199) abort();
    osd_draw_mline(aw, ah, w, h, bmp, back, 2, 1, 3, 1, flags & 1, flags & 2, x, y, scale);
    Check(mem, bytes);
    return 0;
}
