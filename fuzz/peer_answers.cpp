// Answers of the auxiliary server: the text of a 512-byte answer area and
// the position it may carry.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "peers/aux_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t area[512];
    memset(area, 0, sizeof area);
    memcpy(area, data, size < sizeof area ? size : sizeof area);
    char text[512 + 1];
    text[512] = 0x5a;  // one guard byte past what the copy may write
    size_t n = camcore::peers::CopyAnswerText(text, area);
    if (n > 511 || strlen(text) != n || text[512] != 0x5a) __builtin_trap();
    int x = 7, y = 9;
    if (!camcore::peers::ParsePosition(text, &x, &y) && (x != 7 || y != 9)) __builtin_trap();
    return 0;
}
