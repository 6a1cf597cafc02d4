// The device's string cipher key: a root-only key file, or the key the
// library was built with.  Never printed.  Also the strict hexadecimal
// reading that key files and cipher texts share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camcore {

constexpr size_t kStringCipherKeySize = 32;

// Fills key (32 bytes) and returns true, or returns false with key cleared
// when no valid key is available.  A key file that is present but not
// root's alone, or malformed, is refused (no fallback to the built-in key).
bool LoadStringCipherKey(uint8_t key[kStringCipherKeySize]);

// True when the library was built with a key of its own.
bool StringCipherHasBuildKey();

// len hexadecimal digits (either case) into len / 2 bytes; false, with out
// untouched, when any of them is not a digit.
bool HexToBytes(const char* text, size_t len, uint8_t* out);

// memset that the compiler may not drop.
void SecureZero(void* p, size_t n);

}  // namespace camcore
