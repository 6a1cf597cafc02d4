// Readers of the log server's daily files: the line query and the file list.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/system.h"
#include "diag/log.h"
#include "system/camtm.h"
#include "system/daily_log.h"
#include "util/file_io.h"

namespace camcore {

// Answers two queries over the daily log directory: which lines of one day match a time span and a
// set of level names, and which daily files fall within a span of dates. LogQuery picks the file
// by its start date, reads it whole and passes the bytes to ScanDailyLog, which filters the
// fixed-width lines into an array of entries. Both queries compare zero-padded text, so that
// strcmp orders clock times and file names as time does. Results are heap arrays that the caller
// owns; with no match the result is nullptr and the count 0.
const char* const kLogLevelNames[7] = {"DEBUG", "RUN", "ERROR", "OPERATION", "ALARM", "STAT", "COMMON"};

namespace {

// atoi of a field of n bytes (the separator after it counts as its end).
int FieldValue(const char* p, size_t n) {
    // Two plain digits are worked out here, "07" as 0 * 10 + 7; a field such as " 7" falls through
    // to atoi, which skips the blank.
    if (n == 2 && p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9') return (p[0] - '0') * 10 + (p[1] - '0');
    if (n == 1 && p[0] >= '0' && p[0] <= '9') return p[0] - '0';
    // Holds three characters and a terminator, so n must stay below 4.
    char buf[4] = {0};
    memcpy(buf, p, n);
    return atoi(buf);
}

// Needs v from 0 to 99: 37 gives '3' and '7'. Clock checks the range first.
void Put2(char* at, int v) {
    at[0] = static_cast<char>('0' + v / 10);
    at[1] = static_cast<char>('0' + v % 10);
}

// "%02d:%02d:%02d", written directly for the two-digit values of a line.
void Clock(char* out, size_t size, int h, int m, int s) {
    // Nine bytes are the eight characters and the terminator. A value beyond two digits goes to
    // snprintf, which widens the field.
    if (size >= 9 && h >= 0 && h < 100 && m >= 0 && m < 100 && s >= 0 && s < 100) {
        Put2(out, h);
        out[2] = ':';
        Put2(out + 3, m);
        out[5] = ':';
        Put2(out + 6, s);
        out[8] = '\0';
        return;
    }
    snprintf(out, size, "%02d:%02d:%02d", h, m, s);
}

bool DailyName(const struct tm& t, char* out, size_t size) {
    return snprintf(out, size, "%04d%02d%02d.log", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) > 0;
}

}  // namespace

size_t ScanDailyLog(const char* data, size_t size, const char* lo, const char* hi, const char* levels,
                    const CamTm& date, LOG_QUERY_ENTRY* out) {
    size_t n = 0;
    bool wanted[7];
    // Level names are looked up as substrings: "ERROR,ALARM" sets entries 2 and 4. A null levels
    // wants none, so the scan finds nothing.
    for (int i = 0; i < 7; ++i) wanted[i] = levels && strstr(levels, kLogLevelNames[i]);
    // The division drops an incomplete last line: 160 bytes give 2 lines, and the last 10 bytes
    // are not looked at.
    const size_t lines = size / LOG_DAILY_LINE;
    for (size_t i = 0; i < lines; ++i) {
        const char* l = data + i * LOG_DAILY_LINE;
        const int h = FieldValue(l, 2), m = FieldValue(l + 3, 2), s = FieldValue(l + 6, 2);
        const int level = FieldValue(l + 9, 1);
        // Lines are found by a fixed stride, so after one bad line the later offsets may not fall
        // on line starts.
        if (h > 23 || m > 60 || s > 60 || level > 6 || level < 0 || l[LOG_DAILY_LINE - 1] != '\n') break;
        if (!wanted[level]) continue;
        char t[48];
        Clock(t, sizeof t, h, m, s);
        // The time is formatted anew so that it has the same shape as lo and hi; "09:59:59" then
        // sorts before "10:00:00".
        if (strcmp(t, lo) < 0 || strcmp(t, hi) > 0) continue;
        LOG_QUERY_ENTRY& e = out[n++];
        memset(&e.time, 0, sizeof e.time);
        e.time.tm_hour = h;
        e.time.tm_min = m;
        e.time.tm_sec = s;
        e.time.tm_mday = date.tm_mday;
        e.time.tm_mon = date.tm_mon;
        e.time.tm_year = date.tm_year;
        e.level = level;
        // Takes the 64 bytes after the level digit and its blank, line feed included.
        memcpy(e.text, l + 11, LOG_DAILY_LINE - 11);
    }
    return n;
}

}  // namespace camcore

using namespace camcore;

extern "C" {

// Only the date of start chooses the file; end supplies just a time of day, so one call covers one
// day.
LOG_QUERY_ENTRY* LogQuery(struct tm start, struct tm end, const char* levels, int* count) {
    if (count) *count = 0;
    char name[64], path[128];
    DailyName(start, name, sizeof name);
    snprintf(path, sizeof path, "%s/%s", LOG_DAILY_DIR, name);
    char lo[48], hi[48];
    Clock(lo, sizeof lo, start.tm_hour, start.tm_min, start.tm_sec);
    Clock(hi, sizeof hi, end.tm_hour, end.tm_min, end.tm_sec);
    CAM_INFO("condition: start: %s, end: %s, level_str:%s\n\n", lo, hi, levels ? levels : "");
    struct stat st {};
    if (stat(path, &st) != 0) {
        CAM_ERR("log file %s not found.\n\n", path);
        return nullptr;
    }
    // Read whole in one piece; a short read gives nothing.
    std::string data(static_cast<size_t>(st.st_size), '\0');
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const ssize_t got = ReadFull(fd, &data[0], data.size());
    close(fd);
    // An empty file may come back as -1 and still counts as read; it has no lines and ends as no
    // match.
    if (got != static_cast<ssize_t>(data.size()) && !(got == -1 && data.empty())) return nullptr;
    const int lines = static_cast<int>(data.size() / LOG_DAILY_LINE);
    CAM_INFO("log linecount = %d \n\n", lines);
    // Room for every line; only the pages written are touched, and the array
    // shrinks to the matches.
    auto* out = static_cast<LOG_QUERY_ENTRY*>(malloc(static_cast<size_t>(lines ? lines : 1) * sizeof(LOG_QUERY_ENTRY)));
    if (!out) return nullptr;
    const size_t found = ScanDailyLog(data.data(), data.size(), lo, hi, levels, ToCamTm(start), out);
    CAM_INFO("find %d entries.\n\n", static_cast<int>(found));
    if (found == 0) {
        free(out);
        return nullptr;
    }
    // When realloc fails the old block stays valid, so the larger array is returned as it is.
    if (auto* shrunk = static_cast<LOG_QUERY_ENTRY*>(realloc(out, found * sizeof(LOG_QUERY_ENTRY)))) out = shrunk;
    if (count) *count = static_cast<int>(found);
    return out;
}

LOG_FILE_ENTRY* LogGetFileList(struct tm start, struct tm end, int* count) {
    if (count) *count = 0;
    char lo[64], hi[64];
    DailyName(start, lo, sizeof lo);
    DailyName(end, hi, sizeof hi);
    auto matches = [&](const char* name) {
        // Twelve characters are "YYYYMMDD.log". With equal lengths strcmp follows the date:
        // "20240131.log" comes before "20240201.log".
        if (strlen(name) != 12 || !strstr(name, ".log") || strcmp(name, lo) < 0 || strcmp(name, hi) > 0)
            return false;
        struct stat st {};
        return stat((std::string(LOG_DAILY_DIR) + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    DIR* d = opendir(LOG_DAILY_DIR);
    if (!d) return nullptr;
    // The directory is read twice: once to count the matches for the allocation, once to fill it.
    int n = 0;
    while (struct dirent* e = readdir(d))
        if (matches(e->d_name)) ++n;
    if (n == 0) {
        closedir(d);
        return nullptr;
    }
    auto* out = static_cast<LOG_FILE_ENTRY*>(calloc(static_cast<size_t>(n), sizeof(LOG_FILE_ENTRY)));
    if (!out) {
        CAM_ERR("memory not enough when malloc entrys_ret!\n\n");
        closedir(d);
        return nullptr;
    }
    rewinddir(d);
    int got = 0;
    while (struct dirent* e = readdir(d)) {
        // A file created between the two passes must not be written past the n entries allocated.
        if (got >= n) break;
        if (!matches(e->d_name)) continue;
        LOG_FILE_ENTRY& f = out[got++];
        const std::string full = std::string(LOG_DAILY_DIR) + "/" + e->d_name;
        memcpy(f.path, full.c_str(), full.size() + 1);
        struct stat st {};
        // If the file has gone since the match, size keeps the zero from calloc.
        if (stat(f.path, &st) == 0) f.size = static_cast<uint32_t>(st.st_size);
    }
    closedir(d);
    if (got == 0) {
        free(out);
        return nullptr;
    }
    if (count) *count = got;
    return out;
}

}  // extern "C"
