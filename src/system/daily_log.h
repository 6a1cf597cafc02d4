// The log server's daily files: 75-byte lines "HH:MM:SS L text\n".
#pragma once

#include <cstddef>

#include "camcore/system.h"

namespace camcore {

// The level names indexed by a line's level digit.
extern const char* const kLogLevelNames[7];

// Scans the lines of a daily file from the first: a line whose fields are
// out of range, or that does not end in a line feed, ends the scan.  Lines
// whose level name occurs in `levels` and whose "HH:MM:SS" lies between lo
// and hi (inclusive) are written to out (room for size / 75 entries), dated
// from `date`.  The number written.
size_t ScanDailyLog(const char* data, size_t size, const char* lo, const char* hi, const char* levels,
                    const CamTm& date, LOG_QUERY_ENTRY* out);

}  // namespace camcore
