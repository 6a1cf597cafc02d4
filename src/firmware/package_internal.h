// Pieces of the package reader shared with the signature check and the
// package tool's verify step.
#pragma once

#include <stdint.h>

#include "camcore/firmware.h"

namespace camcore {
namespace fw {

constexpr int kPartCount = 5;
// Selectors in the order parts are extracted.
extern const int kPartOrder[kPartCount];

struct PartRange {
    uint32_t start;
    uint32_t size;
    uint32_t crc;
};

// The CRC of the header with its header_crc field taken as 0.
uint32_t HeaderCrc(const FIRMWARE_HEADER& h);
// The (start, size, CRC) of a selector; false for an unknown one.
bool PartOf(const FIRMWARE_HEADER& h, int selector, PartRange* r);
// The buffer form's header checks without the device match; messages on
// behalf of `func`.
int CheckHeaderBuf(const char* func, const uint8_t* buf, int length, uint32_t* sizes[kPartCount],
                   FIRMWARE_HEADER* out);

}  // namespace fw
}  // namespace camcore
