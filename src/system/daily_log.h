// The log server's daily files: 75-byte lines "HH:MM:SS L text\n".
#pragma once

#include <cstddef>
#include <vector>

#include "camcore/system.h"

namespace camcore {

// The level names indexed by a line's level digit.
extern const char* const kLogLevelNames[7];

// Scans the lines of a daily file from the first: a line whose fields are
// out of range, or that does not end in a line feed, ends the scan.  Lines
// whose level name occurs in `levels` and whose "HH:MM:SS" lies between lo
// and hi (inclusive) are appended to out, dated from `date`.
void ScanDailyLog(const char* data, size_t size, const char* lo, const char* hi, const char* levels,
                  const CamTm& date, std::vector<LOG_QUERY_ENTRY>* out);

}  // namespace camcore
