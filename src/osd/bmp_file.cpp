// BMP pictures: the overlay picture file and the in-memory converters.
// Pictures come from users (an uploaded logo): every size is checked
// against the bytes there are before a row is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "camcore/osd.h"
#include "diag/log.h"
#include "util/file_io.h"

namespace {

// Turns BMP pictures, from a file or from bytes in memory, into packed overlay pixels. Both ways
// read the same header fields, then check the depth, the sides and that the rows lie inside the
// data before pixels are touched. BMP rows are padded to four bytes and stored bottom up, so the
// converters read by stride and reverse the row order. A returned buffer comes from malloc or
// calloc and is the caller's to free.
constexpr size_t kHeadBytes = 14 + 50;   // file header and the part of the information header read
constexpr size_t kMinHead = 30;          // up to the bit count

struct Bmp {
    uint32_t offset;
    int32_t width, height;
    int bits;
};

// The top byte is widened to unsigned first, since shifting it by 24 as an int could overflow.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Reads up to byte 29, so the caller must have at least kMinHead bytes. With low_offset just the
// lower 16 bits of the offset count.
Bmp Parse(const uint8_t* p, bool low_offset) {
    Bmp b;
    b.offset = low_offset ? (p[10] | p[11] << 8) : Le32(p + 10);
    b.width = static_cast<int32_t>(Le32(p + 18));
    b.height = static_cast<int32_t>(Le32(p + 22));
    b.bits = p[28] | p[29] << 8;
    return b;
}

// Refuses negative heights, which BMP uses for top-down pictures, so the row reversal holds. The
// upper bound also limits the sizes computed from the sides.
bool SidesOk(const Bmp& b) {
    return b.width > 0 && b.height > 0 && b.width <= OSD_BMP_MAX_SIDE && b.height <= OSD_BMP_MAX_SIDE;
}

// Rows of an in-memory image, checked against its length; null when they
// do not lie inside it.
const uint8_t* Rows24(const uint8_t* bmp, uint32_t length, Bmp* out, uint64_t* stride) {
    if (bmp == nullptr || length < kMinHead) return nullptr;
    const Bmp b = Parse(bmp, true);
    if (b.bits != 24 || !SidesOk(b)) return nullptr;
    // Rounds the row up to a multiple of four: a width of 5 has 15 bytes of pixels and a stride of
    // 16.
    const uint64_t s = (3ull * static_cast<uint64_t>(b.width) + 3) & ~3ull;
    // The product is 64-bit, so the sum cannot wrap round and pass the test.
    if (b.offset + s * static_cast<uint64_t>(b.height) > length) return nullptr;
    *out = b;
    *stride = s;
    return bmp + b.offset;
}

}  // namespace

extern "C" {

// With a null out it still checks the file and reports the size, but reads no rows. Width and
// height are written on success alone, and the width is the padded one.
int getBmpFileData(const char* path, uint32_t transparent, uint8_t** out, int* width, int* height) {
    const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        CAM_ERR("open bitmap file fail(%s)\n\n", path ? path : "(null)");
        return -1;
    }
    uint8_t head[kHeadBytes] = {0};
    const ssize_t got = camcore::ReadFull(fd, head, sizeof head);
    // A file shorter than the full head is accepted as long as the bit count was read; the rest of
    // head stays zero.
    if (got < static_cast<ssize_t>(kMinHead)) {
        close(fd);
        CAM_ERR("read bitmap head fail(%s), ret=%d\n\n", path, static_cast<int>(got));
        return -1;
    }
    const Bmp b = Parse(head, false);
    if (b.bits != 24 && b.bits != 32) {
        close(fd);
        CAM_ERR("unsupport format(bitcount=%d)\n\n", b.bits);
        return -1;
    }
    if (!SidesOk(b)) {
        close(fd);
        CAM_ERR("unsupport size(width=%d, height=%d)\n\n", static_cast<int>(b.width), static_cast<int>(b.height));
        return -1;
    }
    const int bpp = b.bits / 8;
    const uint64_t stride = (static_cast<uint64_t>(b.width) * static_cast<uint64_t>(bpp) + 3) & ~3ull;
    const uint64_t data = stride * static_cast<uint64_t>(b.height);
    CAM_INFO("%s: stride = %d, width=%d, height=%d, biBitCount=%d, bfOffBits=%d\n\n", path, static_cast<int>(stride),
             static_cast<int>(b.width), static_cast<int>(b.height), b.bits, static_cast<int>(b.offset));
    // The rows must lie inside the file, whether or not they are read now.
    const uint64_t file = static_cast<uint64_t>(st.st_size);
    if (static_cast<uint64_t>(b.offset) + data > file) {
        close(fd);
        CAM_ERR("read bitmap data fail, ret=%d, expect=%d\n\n",
                static_cast<int>(file > b.offset ? file - b.offset : 0), static_cast<int>(data));
        return -1;
    }
    // Rounded up to a multiple of 8 so that a row fills whole bytes: 13 becomes 16, which is 4
    // bytes at 2 bits.
    const int tw = (b.width + 7) / 8 * 8;
    const int depth = GetRegionBmpPixcelBytes();
    const size_t target = static_cast<size_t>(tw) * static_cast<size_t>(b.height) * depth / 8;
    if (out != nullptr) {
        std::vector<uint8_t> rows;
        uint8_t* dst = nullptr;
        // An allocation failure must not leave this C function as an exception with the descriptor
        // still open.
        try {
            rows.resize(data);
        } catch (...) {
            close(fd);
            CAM_ERR("malloc fail(size=%d)\n\n", static_cast<int>(data));
            return -1;
        }
        // pread takes its own position, so the earlier head read does not matter.
        const ssize_t n = pread(fd, rows.data(), data, b.offset);
        if (n != static_cast<ssize_t>(data)) {
            close(fd);
            CAM_ERR("read bitmap data fail, ret=%d, expect=%d\n\n", static_cast<int>(n), static_cast<int>(data));
            return -1;
        }
        // Zeroed, because skipped transparent pixels and the padding columns are not written and
        // stay 0.
        dst = static_cast<uint8_t*>(calloc(target ? target : 1, 1));
        if (dst == nullptr) {
            close(fd);
            CAM_ERR("malloc fail(size=%d)\n\n", static_cast<int>(target));
            return -1;
        }
        // Bottom-up rows: the last one is the picture's top row.
        for (int r = 0; r < b.height; ++r) {
            const uint8_t* src = rows.data() + static_cast<size_t>(b.height - 1 - r) * stride;
            for (int c = 0; c < b.width; ++c, src += bpp) {
                const uint8_t bl = src[0], g = src[1], rd = src[2];
                // The key is compared as 0x00RRGGBB; the fourth byte of a 32-bit pixel is ignored.
                if (BMP_MAKECOLOR_I24(bl, g, rd) == transparent) continue;
                draw_pixel(depth == 2 ? BMP_MAKECOLOR_I2(bl, g, rd) : 0, c, r, tw, b.height, dst);
            }
        }
        CAM_INFO("dstbitmapdata=%#x\n\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(dst)));
        *out = dst;
    }
    close(fd);
    if (width) *width = tw;
    if (height) *height = b.height;
    CAM_INFO("read %s bitmap data success, wXh=%uX%u\n\n", path, static_cast<unsigned>(tw),
             static_cast<unsigned>(b.height));
    return 0;
}

uint16_t* GetBmpI16Format_From24bit(const uint8_t* bmp, uint32_t length, int* width, int* height, int* size) {
    Bmp b;
    uint64_t stride = 0;
    const uint8_t* rows = Rows24(bmp, length, &b, &stride);
    if (rows == nullptr) return nullptr;
    const size_t bytes = static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 2;
    // The sizes are set before the allocation, so a caller must test the returned pointer rather
    // than these.
    if (width) *width = b.width;
    if (height) *height = b.height;
    if (size) *size = static_cast<int>(bytes);
    auto* out = static_cast<uint16_t*>(malloc(bytes));
    if (out == nullptr) return nullptr;
    for (int k = 0; k < b.height; ++k) {
        const uint8_t* p = rows + static_cast<size_t>(k) * stride;
        // The first stored row goes to the last output row. The output has no row padding.
        uint16_t* o = out + static_cast<size_t>(b.height - 1 - k) * static_cast<size_t>(b.width);
        for (int c = 0; c < b.width; ++c, p += 3) {
            // Bit 15 comes set; for the key colour below, 0xAD3A becomes 0x2D3A.
            const uint16_t v = BMP_MAKECOLOR_I16(p[0], p[1], p[2]);
            // The key colour is the encoder's transparent pixel.
            o[c] = p[2] == 88 && p[1] == 72 && p[0] == 208 ? static_cast<uint16_t>(v & 0x7FFF) : v;
        }
    }
    return out;
}

uint8_t* GetBmpI2Format_From24bit(const uint8_t* bmp, uint32_t length, int* width, int* height, int index,
                                  int* size) {
    Bmp b;
    uint64_t stride = 0;
    const uint8_t* rows = Rows24(bmp, length, &b, &stride);
    if (rows == nullptr) return nullptr;
    const size_t pixels = static_cast<size_t>(b.width) * static_cast<size_t>(b.height);
    // Four pixels share a byte, rounded up: 15 pixels take 4 bytes.
    const size_t bytes = (pixels + 3) / 4;
    if (width) *width = b.width;
    if (height) *height = b.height;
    if (size) *size = static_cast<int>(bytes);
    auto* out = static_cast<uint8_t*>(calloc(bytes, 1));
    if (out == nullptr) return nullptr;
    // Kept to two bits so that it cannot spill into neighbouring pixels; an index of 5 becomes 1.
    const unsigned ink = static_cast<unsigned>(index) & 3;
    for (int k = 0; k < b.height; ++k) {
        const uint8_t* p = rows + static_cast<size_t>(k) * stride;
        // Counted in pixels, not bytes, since rows follow each other without padding: with a width
        // of 5 the second row starts inside byte 1.
        const size_t row = static_cast<size_t>(b.height - 1 - k) * static_cast<size_t>(b.width);
        for (int c = 0; c < b.width; ++c, p += 3) {
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            const size_t n = row + static_cast<size_t>(c);
            // The first pixel sits in the lowest bits: pixel 5 with ink 3 puts 0x0C into byte 1.
            // The OR relies on calloc's zeros, and white pixels stay 0.
            if (!white) out[n / 4] = static_cast<uint8_t>(out[n / 4] | ink << (n % 4 * 2));
        }
    }
    return out;
}

}  // extern "C"
