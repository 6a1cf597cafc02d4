// Record search internals shared with the tests and the fuzz targets.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace camcore {

// What a file name under a date directory says about the file.
struct RecordName {
    bool picture = false;     // ".jpg", not ".jpg.ok", not ".info"
    bool recording = false;   // ".avi", ".vqr" or ".mp4"
    bool skipped = false;     // ".jpg.ok" or ".info": never a result
    bool written_whole = false;  // ".vqr" or ".mp4": no being-written marker
    int kind = 0;             // 3 "-av", 2 "-vv", 1 "-aa", else 0
    int substream = 0;        // 1 for "1.avi" and the like, 2 for "2.avi", else 0
    bool has_time = false;    // starts with six digits HHMMSS
    int hour = 0, minute = 0, second = 0;
};
RecordName ParseRecordName(const char* name);

// Event type code of a path: 1 "manual", 2 "schedule", 4 "motion",
// 8 "alarm", else 0.
int RecordEventType(const char* path);

// The bare file names of a "recordfiles.txt" text: each line trimmed,
// at most 127 characters, without '/' and other than "." and "..".
std::vector<std::string> ParseRecordIndex(const char* data, size_t size);

// Seconds of the search cache's clock; the tests move it.
using SearchClock = long (*)();
void SetRecordSearchClock(SearchClock clock);  // null: the monotonic clock

}  // namespace camcore
