// UTF-8 sequences and code points, checked against iconv's UTF-8 over the
// whole Basic Multilingual Plane.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

#include "camcore/charset.h"

namespace {

// iconv's UTF-8 of one code point packed big-endian; 0 when iconv refuses it.
uint32_t IconvPacked(iconv_t cd, uint32_t cp) {
    char in[4] = {static_cast<char>(cp), static_cast<char>(cp >> 8), static_cast<char>(cp >> 16), 0};
    unsigned char out[8];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 4, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < sizeof out - ol; ++i) v = (v << 8) | out[i];
    return v;
}

TEST(CodePoints, WholeBmpAgreesWithIconv) {
    iconv_t cd = iconv_open("UTF-8", "UTF-32LE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int checked = 0;
    for (uint32_t cp = 1; cp < 0x10000; ++cp) {
        const uint32_t packed = unicode_to_utf8(cp);
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            // iconv writes no surrogates; ours are the plain three-byte pattern.
            EXPECT_EQ(utf8_to_unicode(packed), cp);
            continue;
        }
        const uint32_t ref = IconvPacked(cd, cp);
        ASSERT_EQ(packed, ref) << std::hex << cp;
        ASSERT_EQ(utf8_to_unicode(ref), cp) << std::hex << cp;
        uint8_t bytes[4] = {};
        const int n = GetUtf8ValueU8(packed, bytes);
        ASSERT_EQ(n, GetUtf8Bytes1(bytes[0])) << std::hex << cp;
        ASSERT_EQ(GetUtf8ValueU32(bytes), packed) << std::hex << cp;
        ++checked;
    }
    iconv_close(cd);
    EXPECT_EQ(checked, 0xFFFF - 0x800);
}

TEST(CodePoints, EdgeValues) {
    struct Case {
        uint32_t packed, cp;
    } cases[] = {
        {0x41, 0x41},          {0xC3A9, 0xE9},   {0xD0A1, 0x421},  {0xC341, 0},  // second byte not a continuation
        {0xE4B8AD, 0x4E2D},    {0xF09F9880, 0},  {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_to_unicode(c.packed), c.cp) << std::hex << c.packed;
    EXPECT_EQ(unicode_to_utf8(0x4E2D), 0xE4B8ADu);
    EXPECT_EQ(unicode_to_utf8(0x10000), 0u);
    EXPECT_EQ(unicode_to_utf8(0x10FFFF), 0u);
}

TEST(CodePoints, SequenceLengths) {
    const struct {
        uint8_t lead;
        int n;
    } leads[] = {{0x41, 1}, {0x80, 1}, {0xBF, 1}, {0xC2, 2}, {0xDF, 2}, {0xE4, 3}, {0xEF, 3}, {0xF0, 4}, {0xFF, 4}};
    for (const auto& l : leads) EXPECT_EQ(GetUtf8Bytes1(l.lead), l.n) << std::hex << int(l.lead);
    EXPECT_EQ(GetUtf8Bytes2(0), 1);
    EXPECT_EQ(GetUtf8Bytes2(0x7F), 1);
    EXPECT_EQ(GetUtf8Bytes2(0xC3A9), 2);
    EXPECT_EQ(GetUtf8Bytes2(0xE4B8AD), 3);
    EXPECT_EQ(GetUtf8Bytes2(0xF09F9880), 4);
    EXPECT_EQ(GetUtf8ValueU8(0xE4B8AD, nullptr), 3);
}

// A sequence cut by the terminator packs only the bytes before it.
TEST(CodePoints, PackingStopsAtTheTerminator) {
    const std::string cut("\xE4\xB8", 2);
    auto* heap = new uint8_t[cut.size() + 1];  // exactly the text: ASan sees any read past it
    memcpy(heap, cut.c_str(), cut.size() + 1);
    EXPECT_EQ(GetUtf8ValueU32(heap), 0xE4B8u);
    delete[] heap;
    EXPECT_EQ(GetUtf8ValueU32(nullptr), 0u);
    const uint8_t degree[] = {0xC2, 0xB0, 'A', 0};
    EXPECT_EQ(GetUtf8ValueU32(degree), 0xC2B0u);
}

}  // namespace
