// The glyph and codec files made by this build (tools/osd_data), laid out on
// the private device where the library loads them from; and small files
// made by hand for the loaders' edge cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/charset.h"
#include "support/sandbox.h"

namespace camtest {

inline std::string BuiltFontData(const std::string& name) {
    return std::string(CAMCORE_BINARY_DIR) + "/osd-data/" + name;
}

// Copies a file made by the build into dir (default "/opt/ch").
inline void InstallFontData(const std::string& name, const std::string& dir = "/opt/ch") {
    const std::string data = ReadFile(BuiltFontData(name));
    ASSERT_FALSE(data.empty()) << "no " << BuiltFontData(name) << " (is Debian's unifont installed?)";
    WriteFile(dir + "/" + name, data);
}

inline void PutLe(std::string* s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

// A file header: the magic padded to 32 bytes and the record count.
inline std::string FontHeader(const char* magic, uint32_t count) {
    std::string s(magic);
    s.resize(32, '\0');
    PutLe(&s, count, 4);
    return s;
}

inline std::string CodecRecord(uint32_t utf8, uint32_t unicode, uint16_t gbk, uint16_t big5) {
    std::string s;
    PutLe(&s, utf8, 4);
    PutLe(&s, unicode, 4);
    PutLe(&s, gbk, 2);
    PutLe(&s, big5, 2);
    return s;
}

// A glyph whose mask bytes are all `fill`.
inline std::string GlyphRecord(uint16_t unicode, uint8_t width, uint8_t height, uint8_t fill) {
    std::string s;
    PutLe(&s, unicode, 2);
    s.push_back(static_cast<char>(width));
    s.push_back(static_cast<char>(height));
    s.append(32, static_cast<char>(fill));
    return s;
}

inline std::string CodecFile(const std::vector<std::string>& records) {
    std::string s = FontHeader(FONT_MAGIC_CODEC, static_cast<uint32_t>(records.size()));
    for (const auto& r : records) s += r;
    return s;
}

inline std::string GlyphFile(const std::vector<std::string>& records) {
    std::string s = FontHeader("morv.ta.font.16x16", static_cast<uint32_t>(records.size()));
    for (const auto& r : records) s += r;
    return s;
}

}  // namespace camtest
