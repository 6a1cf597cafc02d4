// The codec map inside the library: its lock and the lookups the string
// converters and the diagnostic views make.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "camcore/charset.h"
#include "util/font_mutex.h"

namespace camcore::codec {

// Guards the codec map and its index.
CFontMutex& CodecLock();

// Two-level table over a 16-bit key; pages exist only where keys do.
class Index16 {
public:
    void Clear() {
        for (auto& p : pages_) p.reset();
    }
    // Keeps the first record set for a key.
    void SetFirst(uint16_t key, const CHAR_CODEC_STRU* rec) {
        auto& page = pages_[key >> 8];
        if (!page) page = std::make_unique<Page>(Page{});
        const CHAR_CODEC_STRU*& slot = (*page)[key & 0xFF];
        if (slot == nullptr) slot = rec;
    }
    const CHAR_CODEC_STRU* Find(uint16_t key) const {
        const auto& page = pages_[key >> 8];
        return page ? (*page)[key & 0xFF] : nullptr;
    }

private:
    using Page = std::array<const CHAR_CODEC_STRU*, 256>;
    std::array<std::unique_ptr<Page>, 256> pages_;
};

struct Indexes {
    Index16 by_unicode, by_gbk, by_big5;   // code 0 is never indexed
};

// With CodecLock held: the indexes, brought up to date with the map first.
const Indexes& IndexesLocked();

// Lookups with CodecLock held.  A code column of 0 never matches.
const CHAR_CODEC_STRU* FindUnicodeLocked(uint32_t cp);
const CHAR_CODEC_STRU* FindGbkLocked(uint16_t code);
const CHAR_CODEC_STRU* FindBig5Locked(uint16_t code);

// Calls f for each record in key order, with CodecLock held.
void ForEach(void (*f)(const CHAR_CODEC_STRU* rec, void* arg), void* arg);

// Takes the codecs lock that whole conversions hold (UnLockCodecs frees it).
void LockCodecs();

// Number of records in the map.
size_t Size();

}  // namespace camcore::codec
