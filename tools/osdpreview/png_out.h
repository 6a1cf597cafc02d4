// An RGB picture written as PNG.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace osdpreview {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3, top row first
};

// Writes the picture to path, or to out when path is "-"; false with the
// reason in *error.
bool WritePng(const Picture& pic, const std::string& path, FILE* out, std::string* error);

}  // namespace osdpreview
