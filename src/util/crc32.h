// The table path of the CRC-32, which the camera's core always takes, for
// tests on machines whose CRC-32 takes the carry-less multiply instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camcore {

// zlib's crc32(crc, data, n) without the multiply.
uint32_t Crc32Portable(uint32_t crc, const void* data, size_t n);

}  // namespace camcore
