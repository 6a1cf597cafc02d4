// Region bitmaps for the drawing tests: glyphs drawn from ASCII art, pixel
// reads at the library's bit order, and a bitmap with guard bytes around it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/osd.h"
#include "support/font_data.h"
#include "support/sandbox.h"

namespace camtest {

// A glyph from up to 16 rows of "#" (ink) and anything else.
inline std::string ArtGlyph(uint16_t cp, uint8_t width, const std::vector<std::string>& rows) {
    std::string g = GlyphRecord(cp, width, 16, 0);
    for (size_t r = 0; r < rows.size() && r < 16; ++r)
        for (size_t c = 0; c < rows[r].size() && c < 16; ++c)
            if (rows[r][c] == '#') g[4 + 2 * r + c / 8] = static_cast<char>(g[4 + 2 * r + c / 8] | (0x80 >> (c % 8)));
    return g;
}

// A glyph whose columns `from`..`to` are ink on every row.
inline std::string BarGlyph(uint16_t cp, uint8_t width, int from, int to) {
    std::vector<std::string> rows(16, std::string(16, ' '));
    for (auto& r : rows)
        for (int c = from; c <= to; ++c) r[static_cast<size_t>(c)] = '#';
    return ArtGlyph(cp, width, rows);
}

// Puts the glyphs in the device's font file and loads them into the using
// map now, so that drawing finds them at once.
inline void UseGlyphs(const std::vector<std::string>& glyphs, const std::string& text) {
    debug_setlevel(DEBUG_LEVEL_ERROR);
    WriteFile("/opt/ch/unicode_16x16.font", GlyphFile(glyphs));
    font_check_using(text.c_str(), 0);
}

// A region bitmap with guard bytes on both sides.
class Region {
public:
    Region(int w, int h) : w_(w), h_(h), depth_(GetRegionBmpPixcelBytes()) {
        bytes_ = (static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(depth_) + 7) / 8;
        mem_.assign(bytes_ + 2 * kGuard, kGuardByte);
        for (size_t i = 0; i < bytes_; ++i) mem_[kGuard + i] = 0;
    }
    uint8_t* data() { return mem_.data() + kGuard; }
    int w() const { return w_; }
    int h() const { return h_; }
    int at(int x, int y) const {
        const size_t n = static_cast<size_t>(x) + static_cast<size_t>(w_) * static_cast<size_t>(y);
        const size_t bit = n * static_cast<size_t>(depth_);
        return (mem_[kGuard + bit / 8] >> (bit % 8)) & ((1 << depth_) - 1);
    }
    bool GuardsIntact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (mem_[i] != kGuardByte || mem_[kGuard + bytes_ + i] != kGuardByte) return false;
        return true;
    }
    // Rows of digits, '.' for 0, for failure messages.
    std::string Art() const {
        std::string s;
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) s += at(x, y) ? static_cast<char>('0' + at(x, y)) : '.';
            s += '\n';
        }
        return s;
    }
    int Count(int colour) const {
        int n = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) n += at(x, y) == colour;
        return n;
    }

private:
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0x5A;
    int w_, h_, depth_;
    size_t bytes_;
    std::vector<uint8_t> mem_;
};

}  // namespace camtest
