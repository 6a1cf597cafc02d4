// Fuzz targets whose parser reads a file: the input is written to a file of
// this process first.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace camcore_fuzz {

// The input as the file "<TMPDIR or /tmp>/camcore_fuzz_<tag>_<pid><ext>";
// its path, or "" when it cannot be written.
inline std::string InputFile(const char* tag, const char* ext, const uint8_t* data, size_t size) {
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/camcore_fuzz_" + tag + "_" +
                       std::to_string(getpid()) + ext;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return "";
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    return path;
}

}  // namespace camcore_fuzz
