// Picture files as a user may upload them: the file reader (sizes only and
// whole) and both in-memory converters on exactly the input's bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "camcore/diag.h"
#include "camcore/osd.h"
#include "fuzz_file.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    debug_setlevel(0);
    const std::string path = camcore_fuzz::InputFile("bmp", ".bmp", data, size);
    if (path.empty()) return 0;

    int w = -1, h = -1;
    const int sized = getBmpFileData(path.c_str(), 0xFFFFFF, nullptr, &w, &h);
    uint8_t* bmp = nullptr;
    int w2 = -1, h2 = -1;
    const int read = getBmpFileData(path.c_str(), 0x000000, &bmp, &w2, &h2);
    // Sizing and reading agree; what is read is whole rows of a capped size.
    if ((sized == 0) != (read == 0)) abort();
    if (read == 0) {
        if (w != w2 || h != h2 || w2 % 8 != 0 || w2 <= 0 || h2 <= 0 || h2 > OSD_BMP_MAX_SIDE || bmp == nullptr) abort();
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < static_cast<size_t>(w2) * static_cast<size_t>(h2) / 4; ++i) sum = sum + bmp[i];
        free(bmp);
    }
    unlink(path.c_str());

    // The converters read only the bytes they are given.
    uint8_t* copy = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size) memcpy(copy, data, size);
    int size16 = 0, size2 = 0;
    uint16_t* p16 = GetBmpI16Format_From24bit(copy, static_cast<uint32_t>(size), &w, &h, &size16);
    if (p16 != nullptr && (w <= 0 || h <= 0 || size16 != w * h * 2)) abort();
    free(p16);
    uint8_t* p2 = GetBmpI2Format_From24bit(copy, static_cast<uint32_t>(size), &w, &h, 3, &size2);
    if (p2 != nullptr && size2 != (w * h + 3) / 4) abort();
    free(p2);
    free(copy);
    return 0;
}
