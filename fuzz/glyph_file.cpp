// Glyph files as the device may find them: the reader, both maps, the
// clamps, and drawing every glyph into a line array at its right edge.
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

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader's messages would only slow the run.
    if (!freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    debug_setlevel(0);
    const std::string path = camcore_fuzz::InputFile("glyph", ".font", data, size);
    if (path.empty()) return 0;

    const bool good = size >= 36 && memcmp(data, "morv.ta.font.16x16", 19) == 0 && Le32(data + 32) == (size - 36) / 36;
    const int rc = ReadFont(path.c_str());
    if ((rc == 0) != good) abort();
    font_check_using("A\xE4\xB8\xAD", 0);
    ReadFontToUsing(path.c_str());
    if (good) {
        for (size_t at = 36; at + 36 <= size; at += 36) {
            const uint16_t cp = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
            const CHAR_STRU* g = font_find(cp);
            if (g == nullptr || g->width > 16 || g->height > 16) abort();
            uint8_t line[FONT_GLYPH_SIZE][FONT_LINE_BYTES] = {};
            DrawFontMaskInLineArray(g, line, 8 * FONT_LINE_CELLS - 8);
            const CHAR_STRU* u = font_find_using(cp);
            if (u != nullptr && (u->width > 16 || u->height > 16)) abort();
        }
    } else if (font_find(0x41) != nullptr) {
        abort();
    }
    font_deinit();
    font_deinit_usingmap();
    unlink(path.c_str());
    return 0;
}
