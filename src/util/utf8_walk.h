// One step of a walk over a NUL-terminated UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "camcore/charset.h"

namespace camcore {

// utf8_to_unicode, inline for the text walks.
inline uint32_t PackedToUnicode(uint32_t packed) {
    if (packed < 0x100) return packed;
    if (packed < 0x10000) {
        if ((packed & 0xC0) != 0x80) return 0;
        return ((packed >> 2) & 0x7C0) | (packed & 0x3F);
    }
    if (packed < 0x1000000) return ((packed >> 4) & 0xF000) | ((packed >> 2) & 0xFC0) | (packed & 0x3F);
    return 0;
}

// At s[*i]: 0 at the terminator; 1 for a character, with its bytes packed
// in *packed and *i past it; -1 for a byte that starts no whole character
// (a stray continuation, a lead whose sequence is cut or broken), with *i
// past that byte only.  The length comes from the lead byte, and the
// continuation bytes are checked first, so the walk never passes the NUL.
inline int NextUtf8(const uint8_t* s, size_t* i, uint32_t* packed) {
    const uint8_t b = s[*i];
    if (b == 0) return 0;
    const int n = GetUtf8Bytes1(b);
    if (n == 1) {
        ++*i;
        if (b >= 0x80) return -1;
        *packed = b;
        return 1;
    }
    uint32_t v = b;
    for (int k = 1; k < n; ++k) {
        const uint8_t c = s[*i + k];
        if ((c & 0xC0) != 0x80) {
            ++*i;
            return -1;
        }
        v = (v << 8) | c;
    }
    *i += static_cast<size_t>(n);
    *packed = v;
    return 1;
}

}  // namespace camcore
