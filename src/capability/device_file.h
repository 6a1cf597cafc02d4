// Bounded reads of small device text files (flag and version files).
#pragma once

#include <string>

namespace camcore {

// Reads at most `len` bytes from the head of `path` into `out`; the text ends
// at the first NUL.  False (out empty) when the file cannot be opened.
bool ReadFileHead(const char* path, int len, std::string& out);

// Writes `text` to `path` through a temporary file in the same directory and
// a rename, so a reader sees the old or the new content, never a part.
bool WriteFileAtomic(const char* path, const std::string& text);

}  // namespace camcore
