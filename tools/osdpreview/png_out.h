// An RGB picture written as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace osdpreview {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3, top row first
};

// Writes the picture to path ("-" for standard output); false with the
// reason in *error.
bool WritePng(const Picture& pic, const std::string& path, std::string* error);

}  // namespace osdpreview
