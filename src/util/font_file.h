// The reader shared by glyph files and codec files: a FONT_HEAD, then a
// count of fixed-size records, never read past what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace camcore {

struct FontFileKind {
    const char* magic;         // FONT_MAGIC_GLYPH or FONT_MAGIC_CODEC
    size_t record_size;        // 36 or 12
    bool codec;                // codec files word some messages differently
};

// Records handed over in batches: `n` records of kind.record_size bytes,
// the first being record number `first` of the file.
using FontRecordSink = std::function<void(const uint8_t* records, uint32_t first, uint32_t n)>;

// Reads one file, reporting as `func`; 0 after a good header (whatever
// happened to single records), -1 when the file is refused.
int ReadFontFile(const char* path, const FontFileKind& kind, const char* func, const FontRecordSink& sink);

// Little-endian fields of a record.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace camcore
