// NAL scanning and parameter sets over arbitrary access units: offsets stay
// inside the buffer, copies stay inside the caller's room and come from the
// buffer itself.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/media.h"

namespace {

// Splits the input into a room size, a codec choice and a buffer, then runs the offset search and
// both parameter set extractors on it. CheckCopy is applied to each copy that comes back: its
// length must be within the room, and its bytes must occur as one run in the buffer. A length of
// zero passes.
void CheckCopy(const uint8_t* buf, size_t size, const uint8_t* out, int len, int room) {
    if (len < 0 || len > room) abort();
    if (len > 0 && std::string(reinterpret_cast<const char*>(buf), size)
                           .find(std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(len))) ==
                       std::string::npos)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int room = data[0] % 64;
    const int codec = (data[1] & 1) ? 264 : 265;
    std::vector<uint8_t> buf(data + 2, data + size);   // exact size: ASan sees any over-read
    const int len = static_cast<int>(buf.size());
    for (int type = 0; type < 64; type += 5) {
        int at = rtsp_get_nalu_offset(codec, type, buf.data(), len);
        // A nonzero offset must leave at least five bytes up to the end: with len 20, 15 passes
        // and 16 aborts.
        if (at < 0 || (at > 0 && at > len - 5)) abort();
        (void)rtsp_find_nalu(codec, type, buf.data(), len);
    }
    std::vector<uint8_t> a(static_cast<size_t>(room) + 1), b(static_cast<size_t>(room) + 1), c(static_cast<size_t>(room) + 1);
    int la = room, lb = room, lc = room;
    int r = rtsp_h264_get_pps_sps(buf.data(), len, a.data(), &la, b.data(), &lb);
    if (r < 0 || r > len) abort();
    CheckCopy(buf.data(), buf.size(), a.data(), la, room);
    CheckCopy(buf.data(), buf.size(), b.data(), lb, room);
    // The lengths carry the room in and the copied size out, so they are set again before the next
    // call.
    la = lb = lc = room;
    rtsp_h265_get_vps_pps_sps(buf.data(), len, a.data(), &la, b.data(), &lb, c.data(), &lc);
    CheckCopy(buf.data(), buf.size(), a.data(), la, room);
    CheckCopy(buf.data(), buf.size(), b.data(), lb, room);
    CheckCopy(buf.data(), buf.size(), c.data(), lc, room);
    debug_setlevel(0);
    (void)rtsp_printNalu(codec, buf.data(), len);
    return 0;
}
