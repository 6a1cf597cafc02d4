// UTF-8 sequences, packed values and code points.
#include "camcore/charset.h"
#include "util/utf8_walk.h"

extern "C" {

// Converts between UTF-8 bytes, packed values and code points. A packed value holds the sequence
// in one integer, lead byte highest, so U+00E9 is 0xC3A9. Lengths come from the lead byte or from
// the highest non-zero byte; a stray continuation byte counts as 1.
int GetUtf8Bytes1(uint8_t lead) {
    if ((lead & 0xF0) == 0xF0) return 4;
    if ((lead & 0xE0) == 0xE0) return 3;
    if ((lead & 0xC0) == 0xC0) return 2;
    return 1;
}

int GetUtf8Bytes2(uint32_t packed) {
    if (packed & 0xFF000000u) return 4;
    if (packed & 0x00FF0000u) return 3;
    if (packed & 0x0000FF00u) return 2;
    return 1;
}

uint32_t GetUtf8ValueU32(const uint8_t* bytes) {
    if (bytes == nullptr) return 0;
    const int n = GetUtf8Bytes1(bytes[0]);
    uint32_t v = bytes[0];
    // A NUL ends the text: a cut sequence packs only what is there.
    for (int i = 1; i < n && bytes[i] != 0; ++i) v = (v << 8) | bytes[i];
    return v;
}

// With a null out only the length is returned. No terminator is written.
int GetUtf8ValueU8(uint32_t packed, uint8_t* out) {
    const int n = GetUtf8Bytes2(packed);
    if (out != nullptr) {
        for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(packed >> (8 * (n - 1 - i)));
    }
    return n;
}

uint32_t utf8_to_unicode(uint32_t packed) { return camcore::PackedToUnicode(packed); }

uint32_t unicode_to_utf8(uint32_t cp) {
    if (cp < 0x80) return cp;
    if (cp < 0x800) return ((0xC0 | (cp >> 6)) << 8) | (0x80 | (cp & 0x3F));
    if (cp < 0x10000)
        return ((0xE0 | (cp >> 12)) << 16) | ((0x80 | ((cp >> 6) & 0x3F)) << 8) | (0x80 | (cp & 0x3F));
    // Code points from 0x10000 up give 0, just as PackedToUnicode does for four-byte values.
    return 0;
}

}  // extern "C"
