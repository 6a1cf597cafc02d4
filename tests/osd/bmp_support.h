// BMP files made in the tests, and ffmpeg as the reference reader.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/font_data.h"

namespace camtest {

struct Rgb {
    uint8_t r, g, b;
};

// A bottom-up BMP of 24 or 32 bits with the standard 54-byte headers.
inline std::string MakeBmp(int w, int h, int bits, const std::function<Rgb(int x, int y)>& px) {
    const int bpp = bits / 8;
    const int stride = (w * bpp + 3) / 4 * 4;
    std::string s = "BM";
    PutLe(&s, static_cast<uint32_t>(54 + stride * h), 4);
    PutLe(&s, 0, 4);
    PutLe(&s, 54, 4);
    PutLe(&s, 40, 4);
    PutLe(&s, static_cast<uint32_t>(w), 4);
    PutLe(&s, static_cast<uint32_t>(h), 4);
    PutLe(&s, 1, 2);
    PutLe(&s, static_cast<uint32_t>(bits), 2);
    PutLe(&s, 0, 4);
    PutLe(&s, static_cast<uint32_t>(stride * h), 4);
    PutLe(&s, 2835, 4);
    PutLe(&s, 2835, 4);
    PutLe(&s, 0, 4);
    PutLe(&s, 0, 4);
    for (int row = h - 1; row >= 0; --row) {
        std::string line;
        for (int x = 0; x < w; ++x) {
            const Rgb c = px(x, row);
            line.push_back(static_cast<char>(c.b));
            line.push_back(static_cast<char>(c.g));
            line.push_back(static_cast<char>(c.r));
            if (bpp == 4) line.push_back('\0');
        }
        line.resize(static_cast<size_t>(stride), '\0');
        s += line;
    }
    return s;
}

// A picture with every kind of pixel the converters tell apart.
inline Rgb Sample(int x, int y) {
    switch ((x + 3 * y) % 6) {
        case 0: return {255, 255, 255};
        case 1: return {0, 0, 0};
        case 2: return {255, 0, 0};
        case 3: return {88, 72, 208};
        case 4: return {static_cast<uint8_t>(x * 37), static_cast<uint8_t>(y * 53), static_cast<uint8_t>(x * y)};
        default: return {128, 200, 30};
    }
}

inline void PutU32(std::string* s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*s)[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

#ifdef CAMCORE_FFMPEG
// ffmpeg decodes `in` to raw pixels of pix_fmt (after an optional filter)
// into a string; empty on failure.
inline std::string Ffmpeg(const std::vector<std::string>& input_args, const std::string& pix_fmt,
                          const std::string& filter = "") {
    const std::string out = "/tmp/ffmpeg_out.raw";
    std::vector<std::string> a = {CAMCORE_FFMPEG, "-nostdin", "-loglevel", "error", "-y"};
    a.insert(a.end(), input_args.begin(), input_args.end());
    if (!filter.empty()) {
        a.push_back("-vf");
        a.push_back(filter);
    }
    // Plain truncation, no dithering: the conversion the camera makes.
    for (const char* s : {"-sws_flags", "neighbor", "-sws_dither", "none", "-f", "rawvideo", "-pix_fmt"}) a.push_back(s);
    a.push_back(pix_fmt);
    a.push_back(out);
    std::vector<char*> argv;
    for (auto& s : a) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    return ReadFile(out);
}
#endif

}  // namespace camtest
