// NAL units and parameter sets in Annex B access units.
#include <stdio.h>
#include <string.h>

#include "camcore/media.h"
#include "diag/log.h"

namespace {

// Scans H.264 and H.265 byte streams for four-byte start codes and reads the NAL type from the
// header byte behind them. The offset functions are thin wrappers over one search, and the two
// parameter set extractors use those offsets to copy the sets out without their start codes.
// Offsets point at the start code, whereas the extractors return the position of a slice's header
// byte, four bytes further. The code keeps no state between calls, so the functions can run on
// several threads at once.
constexpr int kMaxPrinted = 8;

// Reads four bytes without a length check, so callers must make sure that i + 3 lies inside the
// buffer.
bool StartCodeAt(const uint8_t* b, int i) { return b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0 && b[i + 3] == 1; }

int TypeOf(int codec, const uint8_t* p) {
    // A codec value other than 264 is treated as H.265.
    return codec == 264 ? rtsp_h264_get_nanutype(p) : rtsp_h265_get_nanutype(p);
}

// The next start code at or after `from` (needs 5 bytes: code and header),
// or -1.
int NextStartCode(const uint8_t* buf, int len, int from) {
    for (int i = from; i + 4 < len; ++i)
        if (StartCodeAt(buf, i)) return i;
    return -1;
}

// Copies the set whose start code is at `at` up to the next start code (or
// the end of the buffer) into out, when it fits the room given in *out_len.
void CopySet(const uint8_t* buf, int len, int at, uint8_t* out, int* out_len) {
    if (out_len == nullptr) return;
    // *out_len goes in as the room in out and comes back as the bytes copied. It is zeroed first,
    // so each early return below reports an empty set.
    const int room = *out_len;
    *out_len = 0;
    if (out == nullptr || at < 0 || at + 4 >= len) return;
    // A set ends where the next NAL's start code (three or four bytes)
    // begins; a payload never holds 00 00 01 and never ends in a zero byte.
    int end = len;
    // Looking for 00 00 01 finds both code lengths. In 00 00 00 01 67 42 00 00 00 01 68 with at =
    // 0, the match is at 7, the trailing zero at 6 is then stripped, end becomes 6 and the two
    // bytes 67 42 are copied.
    for (int i = at + 4; i + 2 < len; ++i) {
        if (buf[i] == 0 && buf[i + 1] == 0 && buf[i + 2] == 1) {
            end = i;
            break;
        }
    }
    while (end > at + 4 && buf[end - 1] == 0) --end;
    const int n = end - (at + 4);
    // A set that does not fit is left out as a whole, since a truncated parameter set could not be
    // parsed.
    if (n <= 0 || n > room) return;
    memcpy(out, buf + at + 4, static_cast<size_t>(n));
    *out_len = n;
}

// The first start code before position len - 6 whose NAL has the type, or
// -1.  memmem finds the candidates: frames are long and start codes rare.
int FindNal(int codec, int type, const uint8_t* buf, int len) {
    static const uint8_t kCode[4] = {0, 0, 0, 1};
    if (buf == nullptr || len < 7) return -1;
    const int limit = len - 6;
    for (int from = 0; from < limit;) {
        // The window ends at limit + 3, so a four-byte match starts at limit - 1 at the latest and
        // its header byte is still in the buffer. With len 7, limit is 1 and offset 0 is the one
        // candidate.
        const void* q = memmem(buf + from, static_cast<size_t>(limit + 3 - from), kCode, sizeof kCode);
        if (q == nullptr) return -1;
        const int i = static_cast<int>(static_cast<const uint8_t*>(q) - buf);
        if (i >= limit) return -1;
        if (TypeOf(codec, buf + i + 4) == type) return i;
        from = i + 1;
    }
    return -1;
}

// Indexed directly by the five-bit NAL type, so the order of the entries is fixed and the fillers
// must stay.
const char* const kH264Names[32] = {
    "Unspecified",
    "Coded slice of a non-IDR picture",
    "Coded slice data partition A",
    "Coded slice data partition B",
    "Coded slice data partition C",
    "Coded slice of an IDR picture",
    "Supplemental enhancement information (SEI)",
    "Sequence parameter set",
    "Picture parameter set",
    "Access unit delimiter",
    "End of sequence",
    "End of stream",
    "Filler data",
    "Sequence parameter set extension",
    "Prefix NAL unit",
    "Subset sequence parameter set",
    "Depth parameter set",
    "Reserved",
    "Reserved",
    "Coded slice of an auxiliary coded picture without partitioning",
    "Coded slice extension",
    "Coded slice extension for a depth view component or a 3D-AVC texture view component",
    "Reserved",
    "Reserved",
    "Unspecified", "Unspecified", "Unspecified", "Unspecified",
    "Unspecified", "Unspecified", "Unspecified", "Unspecified",
};

// Indexed by NAL type like the H.264 table. The six-bit field can also hold 48 to 63, which have
// no entry here, so lookups need the range check in H265_GET_NAL_NAME.
const char* const kH265Names[48] = {
    "Coded slice segment of a non-TSA, non-STSA trailing picture",
    "Coded slice segment of a non-TSA, non-STSA trailing picture",
    "Coded slice segment of a TSA picture",
    "Coded slice segment of a TSA picture",
    "Coded slice segment of an STSA picture",
    "Coded slice segment of an STSA picture",
    "Coded slice segment of a RADL picture",
    "Coded slice segment of a RADL picture",
    "Coded slice segment of a RASL picture",
    "Coded slice segment of a RASL picture",
    "Reserved non-IRAP SLNR VCL NAL unit types",
    "Reserved non-IRAP sub-layer reference VCL NAL unit types",
    "Reserved non-IRAP SLNR VCL NAL unit types",
    "Reserved non-IRAP sub-layer reference VCL NAL unit types",
    "Reserved non-IRAP SLNR VCL NAL unit types",
    "Reserved non-IRAP sub-layer reference VCL NAL unit types",
    "Coded slice segment of a BLA picture",
    "Coded slice segment of a BLA picture",
    "Coded slice segment of a BLA picture",
    "Coded slice segment of an IDR picture",
    "Coded slice segment of an IDR picture",
    "Coded slice segment of a CRA picture",
    "Reserved IRAP VCL NAL unit types",
    "Reserved IRAP VCL NAL unit types",
    "Reserved non-IRAP VCL NAL unit types", "Reserved non-IRAP VCL NAL unit types",
    "Reserved non-IRAP VCL NAL unit types", "Reserved non-IRAP VCL NAL unit types",
    "Reserved non-IRAP VCL NAL unit types", "Reserved non-IRAP VCL NAL unit types",
    "Reserved non-IRAP VCL NAL unit types", "Reserved non-IRAP VCL NAL unit types",
    "Video parameter set",
    "Sequence parameter set",
    "Picture parameter set",
    "Access unit delimiter",
    "End of sequence",
    "End of bitstream",
    "Filler data",
    "Supplemental enhancement information",
    "Supplemental enhancement information",
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
};

}  // namespace

extern "C" {

// p points at the header byte behind the start code. The type is in the low five bits: 0x67 & 0x1f
// gives 7, a sequence parameter set.
int rtsp_h264_get_nanutype(const uint8_t* p) { return p ? (p[0] & 0x1f) : 0; }
// The H.265 type sits one bit up in the first header byte: 0x40 >> 1 gives 32, a video parameter
// set.
int rtsp_h265_get_nanutype(const uint8_t* p) { return p ? ((p[0] >> 1) & 0x3f) : 0; }

const char* H264_GET_NAL_NAME(int type) { return type >= 0 && type < 32 ? kH264Names[type] : ""; }
const char* H265_GET_NAL_NAME(int type) { return type >= 0 && type < 48 ? kH265Names[type] : ""; }

// Returns 0 both for a NAL at the very start and for none at all; rtsp_find_nalu tells the two
// apart.
int rtsp_get_nalu_offset(int codec, int type, const uint8_t* buf, int len) {
    const int at = FindNal(codec, type, buf, len);
    return at < 0 ? 0 : at;
}

int rtsp_find_nalu(int codec, int type, const uint8_t* buf, int len) { return FindNal(codec, type, buf, len) >= 0; }

int rtsp_h264_sps_offset(const uint8_t* buf, int len) { return rtsp_get_nalu_offset(264, 7, buf, len); }
int rtsp_h264_pps_offset(const uint8_t* buf, int len) { return rtsp_get_nalu_offset(264, 8, buf, len); }
int rtsp_h264_iframe_offset(const uint8_t* buf, int len) { return rtsp_get_nalu_offset(264, 5, buf, len); }
int rtsp_h265_vps_offset(const uint8_t* buf, int len) { return rtsp_get_nalu_offset(265, 32, buf, len); }
int rtsp_h265_sps_offset(const uint8_t* buf, int len) { return rtsp_get_nalu_offset(265, 33, buf, len); }
int rtsp_h265_pps_offset(const uint8_t* buf, int len) { return rtsp_get_nalu_offset(265, 34, buf, len); }
int rtsp_h265_iframe_offset(const uint8_t* buf, int len) { return rtsp_get_nalu_offset(265, 19, buf, len); }

// Returns the offset of the header byte of the first slice of type 1 or 5, or 0 without one. The
// lengths are in/out: the caller sets them to the room available, and they come back as 0 when the
// sets are not copied.
int rtsp_h264_get_pps_sps(const uint8_t* buf, int len, uint8_t* pps, int* pps_len, uint8_t* sps, int* sps_len) {
    int slice = -1;
    for (int i = 0; buf != nullptr && i + 4 < len; ++i) {
        if (!StartCodeAt(buf, i)) continue;
        int t = rtsp_h264_get_nanutype(buf + i + 4);
        if (t == 1 || t == 5) {
            slice = i;
            break;
        }
    }
    const int s = rtsp_h264_sps_offset(buf, len), p = rtsp_h264_pps_offset(buf, len);
    // The pointer and length tests must come first, as StartCodeAt reads without checks. The SPS
    // has to precede the PPS; a PPS that was not found has p = 0 and fails s + 4 < p.
    const bool both = buf != nullptr && len >= 7 && StartCodeAt(buf, s) && StartCodeAt(buf, p) && s + 4 < p;
    if (both) {
        CopySet(buf, len, s, sps, sps_len);
        CopySet(buf, len, p, pps, pps_len);
    } else {
        if (sps_len) *sps_len = 0;
        if (pps_len) *pps_len = 0;
    }
    return slice < 0 ? 0 : slice + 4;
}

// Mind the argument order: VPS, PPS, then SPS. The lengths are in/out as in the H.264 function.
int rtsp_h265_get_vps_pps_sps(const uint8_t* buf, int len, uint8_t* vps, int* vps_len, uint8_t* pps, int* pps_len,
                              uint8_t* sps, int* sps_len) {
    const int idr = rtsp_h265_iframe_offset(buf, len);
    const int v = rtsp_h265_vps_offset(buf, len);
    const int s = rtsp_h265_sps_offset(buf, len);
    const int p = rtsp_h265_pps_offset(buf, len);
    // The SPS and PPS are expected behind another NAL, so 0 counts as not found for them. Testing
    // them first also protects the StartCodeAt read: an offset of 1 or more implies a non-null
    // buffer of at least seven bytes.
    if (s < 1 || p < 1 || v < 0 || !StartCodeAt(buf, v)) {
        CAM_ERR("error: vpsoffset %d, ppsoffset %d, spsoffset %d\n", v, p, s);
        if (vps_len) *vps_len = 0;
        if (pps_len) *pps_len = 0;
        if (sps_len) *sps_len = 0;
        // idr is 0 when no type 19 NAL was found, so the result is then 4, not 0 as in the H.264
        // function.
        return idr + 4;
    }
    CopySet(buf, len, v, vps, vps_len);
    CopySet(buf, len, s, sps, sps_len);
    CopySet(buf, len, p, pps, pps_len);
    return idr + 4;
}

int rtsp_printNalu(int codec, const uint8_t* buf, int len) {
    if (buf == nullptr || len <= 0) {
        CAM_INFO("stream ended.\n\n");
        return -1;
    }
    int starts[kMaxPrinted];
    int found = 0;
    for (int i = 0; i + 4 < len && found < kMaxPrinted;) {
        if (StartCodeAt(buf, i)) {
            starts[found++] = i;
            i += 4;
        } else if (buf[i + 3] != 0) {
            i += 4;
        } else if (buf[i + 2] != 0) {
            i += 3;
        } else if (buf[i + 1] != 0) {
            i += 2;
        } else {
            i += 1;
        }
    }
    if (found == 0) {
        CAM_INFO("No nalu found in the bitstream!\n\n");
        return -1;
    }
    for (int k = 0; k < found; ++k) {
        // When the list is full, more NALs may follow the last one listed, so its end is searched
        // for instead of being taken as the end of the buffer. Sizes include the start code.
        int end = k + 1 < found ? starts[k + 1] : NextStartCode(buf, len, starts[k] + 4);
        if (end < 0) end = len;
        CAM_INFO("index %d: type %d, offset %d, size %d.\n\n", k, TypeOf(codec, buf + starts[k] + 4), starts[k],
                 end - starts[k]);
    }
    return 0;
}

}  // extern "C"
