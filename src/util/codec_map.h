// The codec map inside the library: its lock and the lookups the string
// converters and the diagnostic views make.
#pragma once

#include <cstdint>

#include "camcore/charset.h"
#include "util/font_mutex.h"

namespace camcore::codec {

// Guards the codec map and its index.
CFontMutex& CodecLock();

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
