// The log server's daily files, read line by line by LogQuery.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "system/daily_log.h"

// Scans the input as a daily log, with fixed time bounds and a fixed list of levels, and traps
// when the count or a returned entry is out of range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // ScanDailyLog gets no capacity, so room is made for one entry per LOG_DAILY_LINE bytes, plus
    // one.
    std::vector<LOG_QUERY_ENTRY> out(size / LOG_DAILY_LINE + 1);
    CamTm date{};
    date.tm_mday = 1;
    const size_t n = camcore::ScanDailyLog(reinterpret_cast<const char*>(data), size, "00:00:00", "99:99:99",
                                           "DEBUG RUN ERROR OPERATION ALARM STAT COMMON", date, out.data());
    if (n > size / LOG_DAILY_LINE) __builtin_trap();
    out.resize(n);
    for (const LOG_QUERY_ENTRY& e : out) {
        if (e.level < 0 || e.level > 6 || e.time.tm_hour > 23 || e.time.tm_min > 60 || e.time.tm_sec > 60)
            __builtin_trap();
        if (e.text[63] != '\n') __builtin_trap();
    }
    return 0;
}
