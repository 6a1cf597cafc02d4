// PNG output through libpng.
#include "png_out.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace osdpreview {
namespace {

// libpng reports errors by longjmp: nothing with a destructor lives here.
__attribute__((noinline)) bool Encode(FILE* f, const Picture* pic) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // Direct return gives 0; any libpng error in the calls below jumps back here with a non-zero
    // value, so this one branch cleans up after all of them.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pic->width), static_cast<png_uint_32>(pic->height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding: at width 4, row 2 starts at byte 2 * 4 * 3 = 24. The vector
    // must hold height such rows, since its size isn't consulted here.
    for (int y = 0; y < pic->height; ++y)
        png_write_row(png, pic->rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(pic->width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const Picture& pic, const std::string& path, FILE* out, std::string* error) {
    FILE* f = path == "-" ? out : fopen(path.c_str(), "wb");
    if (f == nullptr) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    bool ok = Encode(f, &pic);
    // Buffered bytes may fail to reach the file only now, so this result counts too. It stands
    // left of && so that the flush or close runs even after a failed encode; out stays open for
    // the caller.
    if (f == out) ok = fflush(out) == 0 && ok;
    else ok = fclose(f) == 0 && ok;
    if (!ok) *error = path + ": the PNG could not be written";
    return ok;
}

}  // namespace osdpreview
