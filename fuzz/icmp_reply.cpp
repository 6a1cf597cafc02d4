// The echo reply check on whatever a raw socket may hand over: it reads
// only the bytes that arrived, and accepts only an echo reply with our id.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "camcore/net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint16_t id = static_cast<uint16_t>(data[0] | data[1] << 8);
    // An exact-size heap copy, so a read past the datagram is caught.
    const size_t n = size - 2;
    uint8_t* d = static_cast<uint8_t*>(malloc(n ? n : 1));
    if (n) memcpy(d, data + 2, n);
    const int r = handle_pkt(d, static_cast<int>(n), nullptr, nullptr, id);
    if (r == 0) {
        const size_t ihl = static_cast<size_t>(d[0] & 0x0F) * 4;
        uint16_t got;
        if (ihl < 20 || n < ihl + 8) abort();
        memcpy(&got, d + ihl + 4, 2);
        if (d[ihl] != 0 || got != id) abort();
    } else if (r != -1) {
        abort();
    }
    cal_chksum(d, static_cast<int>(n));
    free(d);
    return 0;
}
