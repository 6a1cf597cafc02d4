// Reading the auxiliary server's answers: texts it sends are outside input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camcore {
namespace peers {

// Copies the text of a 512-byte answer area into out (512 bytes): at most
// 511 characters and a NUL, whether or not the area holds one.  Its length.
size_t CopyAnswerText(char* out, const uint8_t* area512);

// Reads "x,y" (decimal, optional signs); false, with x and y untouched,
// when the text is not that.
bool ParsePosition(const char* text, int* x, int* y);

}  // namespace peers
}  // namespace camcore
