// Readers of the small setting files, shared with their fuzz target.
#pragma once

namespace camcore {

// The decimal number at the start of the file (blanks before it allowed);
// false for a missing or empty file or one without a number in int range.
bool ReadSettingNumber(const char* path, int* out);

}  // namespace camcore
