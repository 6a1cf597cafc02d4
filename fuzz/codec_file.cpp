// Codec files and texts: the reader, the index, and the input itself walked
// as UTF-8, GB2312 and BIG5 text through the converters.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "camcore/charset.h"
#include "camcore/diag.h"
#include "fuzz_file.h"

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void CheckOut(int n, const char* out, int cap) {
    if (n < 0 || n > cap || out[n] != '\0' || strlen(out) != static_cast<size_t>(n)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    debug_setlevel(0);
    const std::string path = camcore_fuzz::InputFile("codec", ".codecmap", data, size);
    if (path.empty()) return 0;

    const bool good = size >= 36 && memcmp(data, "morv.ta.codecmap", 17) == 0 && Le32(data + 32) == (size - 36) / 12;
    // Marked loaded first, so the converters use this map as it is.
    codec_init();
    const int rc = ReadCodec(path.c_str());
    if ((rc == 0) != good) abort();
    if (good) {
        for (size_t at = 36; at + 12 <= size; at += 12) {
            const CHAR_CODEC_STRU* r = codec_find(Le32(data + at + 4));
            if (r != nullptr && r->utf8 != unicode_to_utf8(r->unicode) && r->unicode < 0x10000) abort();
        }
    }
    // The input as text, cut at its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    char out[CODEC_STR_OUT_SIZE + 1];
    CheckOut(str_utf8_2_gb2312(text.c_str(), out), out, CODEC_STR_OUT_SIZE - 1);
    CheckOut(str_utf8_2_gbkbig5(text.c_str(), out), out, CODEC_STR_OUT_SIZE - 1);
    const int size_arg = size > 0 ? data[0] % 64 + 1 : 1;
    CheckOut(str_gb2312_2_utf8(text.c_str(), out, size_arg), out, size_arg - 1);
    CheckOut(str_gbkbig5_2_utf8(text.c_str(), out, CODEC_STR_OUT_SIZE), out, CODEC_STR_OUT_SIZE - 1);
    uint8_t one[4];
    int n = 0;
    utf8_2_gb2312(reinterpret_cast<const uint8_t*>(text.c_str()), one, &n);
    if (n != 0 && n != 2) abort();
    gb2312_2_utf8(reinterpret_cast<const uint8_t*>(text.c_str()), one, &n);
    if (n < 0 || n > 4) abort();
    codec_deinit();
    unlink(path.c_str());
    return 0;
}
