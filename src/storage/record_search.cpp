// Record file search over the mounted storage roots, with a per-process cache
// of the last search.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "camcore/storage.h"
#include "diag/log.h"
#include "storage/record_search.h"
#include "system/camtm.h"
#include "util/file_io.h"

namespace camcore {
namespace {

// Finds record files under root/type/yyyymmdd directories and hands them out as linked lists or
// result pages. A search gathers the date directories in range, reads the names of each, judges
// them by time and inserts them newest name first. The condition queries and query_file_in_path
// leave their list in g_cache, which owns it: a caller must not free it, and the next search or
// cache clear ends its life. Nothing here locks that cache, so callers must serialise these calls.
const char* const kRoots[] = {"/mnt/mmc0", "/mnt/mmc1", "/mnt/usb"};
// RecordEventType looks for the same four words in the path, so a type added here without a case
// there is reported as 0.
const char* const kTypes[] = {"manual", "schedule", "motion", "alarm"};
// InsertSorted checks dir against this limit as well, so the entry's dir field must not be smaller
// than its name field.
constexpr size_t kFieldSize = sizeof(TAG_RECORD_FILE_ENTRY::name);
constexpr size_t kIndexLineMax = 127;

long MonotonicSeconds() {
    struct timeval tv {};
    if (SystemGetTimeofRun(&tv, 0) != 0) return 0;
    return static_cast<long>(tv.tv_sec);
}

// Only SearchWithCache reads this clock, to age the cached list; the times of the files do not
// depend on it.
SearchClock g_clock = MonotonicSeconds;

struct SearchCache {
    TAG_RECORD_FILE_ENTRY* list = nullptr;
    // Tells a list that answers condition from one left by query_file_in_path, which is held only
    // so that it gets freed and is never a cache hit.
    bool has_condition = false;
    REPLAY_QUERY_CONDITION condition{};
    long made = 0;
} g_cache;

// Frees the list callers may still hold from an earlier query, so their pointers end here.
// condition and made keep old values, which has_condition makes meaningless.
void DropCache() {
    FreeSearchResult(g_cache.list);
    g_cache.list = nullptr;
    g_cache.has_condition = false;
}

bool Contains(const char* s, const char* part) { return strstr(s, part) != nullptr; }

// A string shorter than n yields false at its NUL, which is not a digit, so nothing beyond the end
// is read.
bool AllDigits(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Callers check AllDigits first, as other characters would give a meaningless number. At most four
// digits are passed, so the sum cannot overflow.
int Digits(const char* s, size_t n) {
    int v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

// Roots in search order, each only while mounted.
std::vector<std::string> MountedRoots() {
    std::vector<std::string> roots;
    for (const char* r : kRoots)
        if (DRIVER_isDeviceMounted(r)) roots.push_back(r);
    if (DRIVER_isDeviceMounted(RECORD_ROOT_NETWORK)) {
        // On the network root the types lie one level deeper, under the device's SN. Without an SN
        // that root is left out rather than searched at its top.
        char sn[DEVICE_SN_TEXT_SIZE] = {0};
        if (GetSN(sn) == 0 && sn[0]) roots.push_back(std::string(RECORD_ROOT_NETWORK) + "/" + sn);
    }
    return roots;
}

// A date directory name: exactly 8 digits with month 1-12 and day 1-31.
// put_file_in_result with the list's tail known to the caller (null: found
// by a walk) and kept up to date.
int InsertSorted(TAG_RECORD_FILE_ENTRY** head, TAG_RECORD_FILE_ENTRY** tail_hint, const char* dir, const char* name,
                 uint32_t size, int32_t time) {
    // Names that do not fit are refused before anything is allocated, so the copies below, which
    // include the NUL, stay within their fields.
    if (!head || !dir || !name || strlen(dir) >= kFieldSize || strlen(name) >= kFieldSize) return -1;
    auto* n = static_cast<TAG_RECORD_FILE_ENTRY*>(calloc(1, sizeof(TAG_RECORD_FILE_ENTRY)));
    if (!n) {
        CAM_ERR("malloc RECORD_FILE_ENTRY failed.\n\n\n");
        return -1;
    }
    memcpy(n->dir, dir, strlen(dir) + 1);
    memcpy(n->name, name, strlen(name) + 1);
    n->size = size;
    n->time = time;
    const size_t len = strlen(name);
    // Compares only the length both names share, so a name that is a prefix of the other counts as
    // equal, and the new entry goes behind its equals.
    auto lower = [&](const TAG_RECORD_FILE_ENTRY* e) { return strncmp(e->name, name, std::min(len, strlen(e->name))) < 0; };
    // A list built only by these insertions runs from the newest name to the
    // oldest: a name not above its tail's goes after it without a walk.
    TAG_RECORD_FILE_ENTRY* tail = tail_hint ? *tail_hint : nullptr;
    // Without a hint, the walk stops at the last entry that is not below the new name. If that
    // entry has no successor the new one is appended; otherwise the loop further down finds the
    // place.
    if (!tail_hint)
        for (TAG_RECORD_FILE_ENTRY* e = *head; e && !lower(e); e = e->next) tail = e;
    if (tail && (!tail->next) && !lower(tail)) {
        CAM_INFO("not inserted, append to tail.\n\n\n");
        tail->next = n;
        n->prev = tail;
        if (tail_hint) *tail_hint = n;
        return 0;
    }
    for (TAG_RECORD_FILE_ENTRY* e = *head; e; e = e->next) {
        // Inserting before the first lower entry keeps the order descending: 20240102/... goes
        // between 20240103/... and 20240101/.... The tail hint stays right, because the new entry
        // always has a successor here.
        if (lower(e)) {
            n->next = e;
            n->prev = e->prev;
            if (e->prev)
                e->prev->next = n;
            else
                *head = n;
            e->prev = n;
            if (*head == n)
                CAM_INFO("Insert as head: %s\n\n", name);
            else
                CAM_INFO("insert one: %s\n\n", name);
            return 0;
        }
    }
    // Reached only for an empty list, provided the tail hint is right: a list with entries has
    // either taken the append above or held a lower entry. The new entry is then both head and
    // tail.
    CAM_INFO("Insert as head: %s\n\n", name);
    *head = n;
    if (tail_hint) *tail_hint = n;
    return 0;
}

// The day is not checked against its month, so 20240231 passes. The outputs are already written
// when the range check fails, so use them only after true.
bool ParseDateDir(const char* name, int* y, int* m, int* d) {
    if (strlen(name) != 8 || !AllDigits(name, 8)) return false;
    *y = Digits(name, 4);
    *m = Digits(name + 4, 2);
    *d = Digits(name + 6, 2);
    return *m >= 1 && *m <= 12 && *d >= 1 && *d <= 31;
}

// Hour 24 and minute or second 60 are let through on purpose of the ranges here; LocalSeconds
// turns them into the following moment, so 24:00:00 on 31 January becomes midnight of 1 February.
bool ValidSearchTime(int y, int mo, int d, int h, int mi, int s) {
    return y >= 2000 && y <= 3000 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h <= 24 &&
           mi >= 0 && mi <= 60 && s >= 0 && s <= 60;
}

time_t LocalSeconds(int y, int mo, int d, int h, int mi, int s) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // With -1 mktime works out itself whether daylight saving time applies on that date; a fixed 0
    // would shift summer times by the DST offset.
    t.tm_isdst = -1;
    return mktime(&t);
}

// Asks the file system anew at each call, where Markers takes one snapshot for a whole search.
// Both rely on the marker's name being the date directory and the file name joined without a
// slash.
bool BeingWritten(const char* datedir, const char* name) {
    std::string marker = std::string("/tmp/") + datedir + name;
    return access(marker.c_str(), F_OK) == 0;
}

// The being-written markers present when a search starts ("/tmp/" names
// that begin with a date), so a search does not probe /tmp once per file.
std::set<std::string> Markers() {
    std::set<std::string> m;
    DIR* d = opendir("/tmp");
    if (!d) return m;
    while (struct dirent* e = readdir(d))
        if (strlen(e->d_name) > 8 && AllDigits(e->d_name, 8)) m.insert(e->d_name);
    closedir(d);
    return m;
}

// Local midnight of a date directory, and whether the day has no change of
// clock (then a time of day is midnight plus its seconds).
struct DayStart {
    time_t midnight = 0;
    bool plain = false;
};

DayStart StartOfDay(int y, int m, int d) {
    DayStart s;
    s.midnight = LocalSeconds(y, m, d, 0, 0, 0);
    // From 00:00:00 to 23:59:59 is 86399 seconds on an ordinary day. A day that loses an hour
    // gives 82799, and JudgeFile then converts each time through mktime.
    s.plain = LocalSeconds(y, m, d, 23, 59, 59) - s.midnight == 86399;
    return s;
}

// State of one query_record_file_fast call. day is set anew for each date directory, markers stay
// as read at the start, and tail follows list so that InsertSorted can append without a walk. The
// first three members are set by position, so their order matters.
struct Search {
    bool pictures;
    time_t t1, t2;
    TAG_RECORD_FILE_ENTRY* list = nullptr;
    int accepted = 0;
    bool full = false;
    std::set<std::string> markers;
    DayStart day;
    TAG_RECORD_FILE_ENTRY* tail = nullptr;
};

// Judges one name of a date directory and inserts it when it qualifies.
void JudgeFile(Search* s, const QueryPathInfo& info, const std::string& dirpath, const char* name) {
    char datedir[40];
    snprintf(datedir, sizeof datedir, "%04d%02d%02d", info.year, info.month, info.day);
    const RecordName rn = ParseRecordName(name);
    // Names with .vqr or .mp4 skip the marker test; for others, pictures included, a marker keeps
    // the file out. A marker that appears after the search began is not seen.
    if (!rn.written_whole && s->markers.count(std::string(datedir) + name)) {
        CAM_INFO("file %s/%s is being writting, skip it\n\n\n", datedir, name);
        return;
    }
    time_t t;
    uint32_t size = 0;
    // Pictures are timed by their modification time, which needs a stat and yields the size too.
    // Recordings are timed by their name alone, so their list entry keeps size 0 and ReplayQueryEx
    // reads the size itself.
    if (s->pictures) {
        if (!rn.picture) return;
        struct stat st {};
        if (stat((dirpath + "/" + name).c_str(), &st) != 0) return;
        t = st.st_mtime;
        size = static_cast<uint32_t>(st.st_size);
    } else {
        if (Contains(name, ".jpg") || Contains(name, ".info") || !rn.has_time) return;
        // What strptime accepts for %H, %M and %S.
        if (s->day.plain && rn.hour <= 23 && rn.minute <= 59 && rn.second <= 61) {
            // For example 083015 gives 8 * 3600 + 30 * 60 + 15 = 30615 seconds after midnight.
            // This spares an mktime call for each file.
            t = s->day.midnight + rn.hour * 3600 + rn.minute * 60 + rn.second;
        } else {
            char text[96];
            snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", info.year, info.month, info.day, rn.hour,
                     rn.minute, rn.second);
            struct tm tm {};
            if (strptime(text, "%Y-%m-%d %H:%M:%S", &tm) == nullptr) {
                CAM_ERR("strptime == NULL\n\n\n");
                return;
            }
            tm.tm_isdst = -1;
            t = mktime(&tm);
        }
    }
    // Both ends belong to the range.
    if (t < s->t1 || t > s->t2) return;
    // Names that do not fit the result fields are left out, never cut.
    std::string dir = std::string(info.root) + "/" + info.type;
    // The date directory becomes part of the entry's name, so the list sorts by date first and by
    // time of day second, across roots and types.
    std::string rel = std::string(datedir) + "/" + name;
    if (dir.size() >= kFieldSize || rel.size() >= kFieldSize) return;
    CAM_INFO("%s/%s\n\n", dir.c_str(), rel.c_str());
    // A failed insertion is not counted, so accepted equals the length of the list. At the limit
    // the whole search stops, with the files found so far.
    if (InsertSorted(&s->list, &s->tail, dir.c_str(), rel.c_str(), size, static_cast<int32_t>(t)) == 0) {
        if (++s->accepted >= RECORD_MAX_FILES) {
            CAM_INFO("%d exceed max files. break\n\n", s->accepted);
            s->full = true;
        }
    }
}

// The names of one date directory: its index file when it has one, else a
// listing.
std::vector<std::string> DateDirNames(const std::string& dirpath) {
    std::vector<std::string> names;
    const std::string index = dirpath + "/" + RECORD_INDEX_FILE;
    if (access(index.c_str(), F_OK) == 0) {
        CAM_INFO("Read record list from:%s\n\n\n", index.c_str());
        std::string text;
        // An index that can be read is the full answer, even if it yields no names: files it does
        // not list are not found. Only a failed read falls through to the listing.
        if (ReadWholeFile(index.c_str(), &text, 16u << 20)) {
            for (auto& n : ParseRecordIndex(text.data(), text.size())) {
                struct stat st {};
                // Names the index keeps after the file was deleted are stale.
                if (lstat((dirpath + "/" + n).c_str(), &st) == 0) names.push_back(std::move(n));
            }
            return names;
        }
        CAM_ERR("open return NULL.\n\n\n");
    }
    DIR* d = opendir(dirpath.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d)) {
        const size_t len = strlen(e->d_name);
        // The length limits hold for listed names only; names from the index may have up to
        // kIndexLineMax characters.
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") || len < 11 || len > 63) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

TAG_RECORD_FILE_ENTRY* SearchWithCache(const REPLAY_QUERY_CONDITION* c, bool sort, const char* func) {
    if (c == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "pCondition=NULL\n\n");
        return nullptr;
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "%04d%02d%02d/%02d%02d%02d->%04d%02d%02d/%02d%02d%02d\n\n",
               c->start.tm_year + 1900, c->start.tm_mon + 1, c->start.tm_mday, c->start.tm_hour, c->start.tm_min,
               c->start.tm_sec, c->end.tm_year + 1900, c->end.tm_mon + 1, c->end.tm_mday, c->end.tm_hour,
               c->end.tm_min, c->end.tm_sec);
    const long now = g_clock();
    if (g_cache.list && g_cache.has_condition) {
        // The + 1 lets an age of exactly RECORD_CACHE_SECONDS still count as fresh.
        const bool fresh = now - g_cache.made < RECORD_CACHE_SECONDS + 1;
        // The structs are compared byte by byte, padding included, so a caller should zero the
        // condition before filling it; otherwise equal fields may still cause a new search.
        if (fresh && memcmp(&g_cache.condition, c, sizeof *c) == 0) {
            CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "don't need search, use last search result.\n\n\n");
            return g_cache.list;
        }
        if (!fresh)
            CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "last search time too old, now.sec=%d, last.sec=%d\n\n\n",
                       static_cast<int>(now), static_cast<int>(g_cache.made));
        else
            CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "condition change.\n\n\n");
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "%04d%02d%02d/%02d%02d%02d->%04d%02d%02d/%02d%02d%02d: search again...\n\n",
               c->start.tm_year + 1900, c->start.tm_mon + 1, c->start.tm_mday, c->start.tm_hour, c->start.tm_min,
               c->start.tm_sec, c->end.tm_year + 1900, c->end.tm_mon + 1, c->end.tm_mday, c->end.tm_hour,
               c->end.tm_min, c->end.tm_sec);
    // Taken before the search runs, so its duration counts towards the age of the result.
    g_cache.made = now;
    // The old list goes before the new search starts, so earlier results are invalid even when
    // this search finds nothing.
    DropCache();
    TAG_RECORD_FILE_ENTRY* list = query_record_file_fast(
        c->kind == RECORD_KIND_PICTURE, c->start.tm_year + 1900, c->start.tm_mon + 1, c->start.tm_mday,
        c->start.tm_hour, c->start.tm_min, c->start.tm_sec, c->end.tm_year + 1900, c->end.tm_mon + 1,
        c->end.tm_mday, c->end.tm_hour, c->end.tm_min, c->end.tm_sec);
    if (sort) list = SortSearchResult(list);
    // From here the cache owns the list. An empty result is null, which the hit test above
    // rejects, so the same query searches again next time.
    g_cache.list = list;
    g_cache.condition = *c;
    g_cache.has_condition = true;
    return list;
}

// kind is 1 for -aa, 2 for -vv, 3 for -av and otherwise the default of RecordName. Wanting 1 or 2
// also admits 3, wanting 3 admits all three, and -1 admits everything.
bool KindPasses(int kind, int wanted) {
    switch (wanted) {
    case -1: return true;
    case 1: return kind == 1 || kind == 3;
    case 2: return kind == 2 || kind == 3;
    case 3: return kind >= 1 && kind <= 3;
    default: return kind == wanted;
    }
}

bool HasRecordingExtension(const char* name) {
    return Contains(name, ".avi") || Contains(name, ".vqr") || Contains(name, ".mp4");
}

// Writes one page entry when the page has room; the entry's time comes from
// the "yyyymmdd/HHMMSS" text at the start of name.
struct Pager {
    REPLAY_QUERY_RESULT* result;
    int skip, page;
    int kept = 0;
    // Counts each match, taken or not, so kept ends as the total over all pages. With skip 10 and
    // page 5, matches 11 to 15 are taken. A page of 0 or less leaves RECORD_PAGE_MAX as the only
    // limit.
    bool Take() {
        ++kept;
        if (kept <= skip) return false;
        if (result->count >= RECORD_PAGE_MAX) return false;
        if (page > 0 && result->count >= page) return false;
        return true;
    }
};

REPLAY_QUERY_ENTRY* NewEntry(Pager* p, const TAG_RECORD_FILE_ENTRY* e, const char* func) {
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "pageSize: %d, pResult->count:%d \n\n\n", p->page, p->result->count);
    // Call this only after Take returned true, since the room in the page is not checked again
    // here.
    REPLAY_QUERY_ENTRY* out = &p->result->entry[p->result->count++];
    memset(out, 0, sizeof *out);
    snprintf(out->path, sizeof out->path, "%s/%s", e->dir, e->name);
    return out;
}

}  // namespace

// Works by substring and not by position, so it takes both a bare file name and a list name with
// its date in front. Only the time fields need the bare name, as they read the first six
// characters.
RecordName ParseRecordName(const char* name) {
    RecordName r;
    const bool jpg = Contains(name, ".jpg");
    r.skipped = Contains(name, ".jpg.ok") || Contains(name, ".info");
    r.picture = jpg && !r.skipped;
    r.recording = HasRecordingExtension(name);
    r.written_whole = Contains(name, ".vqr") || Contains(name, ".mp4");
    if (Contains(name, "-av"))
        r.kind = 3;
    else if (Contains(name, "-vv"))
        r.kind = 2;
    else if (Contains(name, "-aa"))
        r.kind = 1;
    // The digit directly before the extension gives the substream, so a name ending in 1.mp4 gets
    // 1. Any other digit leaves the default.
    if (Contains(name, "1.avi") || Contains(name, "1.vqr") || Contains(name, "1.mp4"))
        r.substream = 1;
    else if (Contains(name, "2.avi") || Contains(name, "2.vqr") || Contains(name, "2.mp4"))
        r.substream = 2;
    // Only digits are required, not a valid time: 996199 gives hour 99, and JudgeFile later drops
    // it when strptime refuses it.
    if (strlen(name) >= 6 && AllDigits(name, 6)) {
        r.has_time = true;
        r.hour = Digits(name, 2);
        r.minute = Digits(name + 2, 2);
        r.second = Digits(name + 4, 2);
    }
    return r;
}

// The first word found wins, so the order counts for a path that holds more than one.
int RecordEventType(const char* path) {
    if (Contains(path, "manual")) return RECORD_EVENT_MANUAL;
    if (Contains(path, "schedule")) return RECORD_EVENT_SCHEDULE;
    if (Contains(path, "motion")) return RECORD_EVENT_MOTION;
    if (Contains(path, "alarm")) return RECORD_EVENT_ALARM;
    return 0;
}

std::vector<std::string> ParseRecordIndex(const char* data, size_t size) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < size) {
        // A last line without a newline ends at size. Trimming both ends also removes the carriage
        // return of CRLF lines.
        const void* nl = memchr(data + at, '\n', size - at);
        const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) : size;
        // isspace is undefined for negative values, hence the casts to unsigned char for bytes
        // above 127.
        size_t b = at, e = end;
        while (b < e && isspace(static_cast<unsigned char>(data[b]))) ++b;
        while (e > b && isspace(static_cast<unsigned char>(data[e - 1]))) --e;
        std::string n(data + b, e - b);
        // Only bare names of this directory: no path, no NUL, no dot entries.
        if (!n.empty() && n.size() <= kIndexLineMax && n.find('/') == std::string::npos &&
            n.find('\0') == std::string::npos && n != "." && n != "..")
            names.push_back(std::move(n));
        at = end + 1;
    }
    return names;
}

// Null restores the built-in clock. made is not converted, so clear the cache when changing to a
// clock with another starting point.
void SetRecordSearchClock(SearchClock clock) { g_clock = clock ? clock : MonotonicSeconds; }

}  // namespace camcore

using namespace camcore;

extern "C" {

void FreeSearchResult(TAG_RECORD_FILE_ENTRY* head) {
    while (head) {
        TAG_RECORD_FILE_ENTRY* next = head->next;
        free(head);
        head = next;
    }
}

int CountSearchResult(const TAG_RECORD_FILE_ENTRY* head) {
    int n = 0;
    for (; head; head = head->next) ++n;
    return n;
}

// Relinks the same entries from oldest to newest; equal times keep their order. The old head may
// end up anywhere in the list, so callers must go on with the returned pointer.
TAG_RECORD_FILE_ENTRY* SortSearchResult(TAG_RECORD_FILE_ENTRY* head) {
    std::vector<TAG_RECORD_FILE_ENTRY*> v;
    for (TAG_RECORD_FILE_ENTRY* e = head; e; e = e->next) v.push_back(e);
    if (v.empty()) return nullptr;
    std::stable_sort(v.begin(), v.end(),
                     [](const TAG_RECORD_FILE_ENTRY* a, const TAG_RECORD_FILE_ENTRY* b) { return a->time < b->time; });
    for (size_t i = 0; i < v.size(); ++i) {
        v[i]->prev = i ? v[i - 1] : nullptr;
        v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
    }
    return v.front();
}

int put_file_in_result(TAG_RECORD_FILE_ENTRY** head, const char* dir, const char* name, uint32_t size,
                       int32_t time) {
    return InsertSorted(head, nullptr, dir, name, size, time);
}

TAG_RECORD_FILE_ENTRY* query_record_file_fast(int pictures, int sy, int smon, int sd, int sh, int smin, int ss,
                                              int ey, int emon, int ed, int eh, int emin, int es) {
    if (!ValidSearchTime(sy, smon, sd, sh, smin, ss) || !ValidSearchTime(ey, emon, ed, eh, emin, es)) return nullptr;
    // Every calendar date from the start to the end is visited (a range over
    // a month or year end included); the times then bound the files.
    const long first = sy * 10000L + smon * 100L + sd, last = ey * 10000L + emon * 100L + ed;
    std::map<std::string, QueryPathInfo> todo;
    for (const std::string& root : MountedRoots()) {
        for (const char* type : kTypes) {
            const std::string typedir = root + "/" + type;
            DIR* d = opendir(typedir.c_str());
            if (!d) continue;
            while (struct dirent* e = readdir(d)) {
                int y, m, day;
                if (!ParseDateDir(e->d_name, &y, &m, &day)) continue;
                const long key = y * 10000L + m * 100L + day;
                if (key < first || key > last) continue;
                QueryPathInfo info{};
                // A root that does not fit is skipped, as a shortened one would name another
                // directory.
                if (root.size() >= sizeof info.root) continue;
                memcpy(info.root, root.c_str(), root.size() + 1);
                memcpy(info.type, type, strlen(type) + 1);
                info.year = y;
                info.month = m;
                info.day = day;
                const std::string path = typedir + "/" + e->d_name;
                CAM_INFO("%s: NEED to SEARCH\n\n\n", path.c_str());
                todo.emplace(path, info);
            }
            closedir(d);
        }
    }
    if (todo.empty()) return nullptr;
    Search s{pictures != 0, LocalSeconds(sy, smon, sd, sh, smin, ss), LocalSeconds(ey, emon, ed, eh, emin, es)};
    s.markers = Markers();
    // The map runs in path order: root, then type, then date from old to new. If RECORD_MAX_FILES
    // is reached, the directories later in that order are not read.
    for (const auto& [path, info] : todo) {
        s.day = StartOfDay(info.year, info.month, info.day);
        for (const std::string& name : DateDirNames(path)) {
            JudgeFile(&s, info, path, name.c_str());
            if (s.full) return s.list;
        }
    }
    return s.list;
}

TAG_RECORD_FILE_ENTRY* QueryRecordFile(const REPLAY_QUERY_CONDITION* condition) {
    return SearchWithCache(condition, false, __FUNCTION__);
}

TAG_RECORD_FILE_ENTRY* QueryAndSortRecordFile(const REPLAY_QUERY_CONDITION* condition) {
    return SearchWithCache(condition, true, __FUNCTION__);
}

int ReplayQueryCacheClear(void) {
    DropCache();
    return 0;
}

int ReplayQueryEx(const REPLAY_QUERY_CONDITION* c, REPLAY_QUERY_RESULT* result, int skip, int page, int* total) {
    if (!result) return 0;
    result->count = 0;
    TAG_RECORD_FILE_ENTRY* list = QueryRecordFile(c);
    // A null condition also ends here, because QueryRecordFile returns null for it, so c may be
    // used freely below.
    if (!list) {
        CAM_ERR("p_query_result==NULL\n\n\n");
        if (total) *total = 0;
        return 0;
    }
    Pager p{result, skip, page};
    for (const TAG_RECORD_FILE_ENTRY* e = list; e; e = e->next) {
        const int type = RecordEventType(e->dir);
        if (c->type != -1 && type != c->type) continue;
        // The name starts with its date here, so the parsed time is wrong: 20240102/... reads as
        // hour 20, minute 24, second 01. Only the extension, kind and substream are used from it.
        const RecordName rn = ParseRecordName(e->name);
        const bool picture = Contains(e->name, ".jpg") && !rn.recording;
        if (picture) {
            if (c->kind != RECORD_KIND_PICTURE) continue;
        } else if (rn.recording && strlen(e->name) == 24) {
            if (!KindPasses(rn.kind, c->kind)) continue;
            if (c->substream != -1 && rn.substream != c->substream) continue;
        } else {
            continue;
        }
        struct stat st {};
        const std::string path = std::string(e->dir) + "/" + e->name;
        // The list may come from the cache, so a file can have vanished since; empty files are
        // dropped as well. Both are left out of the total.
        if (stat(path.c_str(), &st) != 0 || st.st_size < 1) continue;
        if (c->min_size != -1 && st.st_size < c->min_size) continue;
        if (c->max_size != -1 && st.st_size > c->max_size) continue;
        // Must come after all filters, since Take counts the match. A full page does not end the
        // loop, because the total still needs the remaining matches.
        if (!p.Take()) continue;
        REPLAY_QUERY_ENTRY* out = NewEntry(&p, e, __FUNCTION__);
        out->size = static_cast<uint32_t>(st.st_size);
        out->type = static_cast<uint32_t>(type);
        out->kind = static_cast<uint32_t>(rn.kind);
        out->substream = static_cast<uint32_t>(rn.substream);
        const char* n = e->name;
        // Position 8 is the slash, so the time starts at 9. If the text does not match, the time
        // stays zeroed from NewEntry.
        if (strlen(n) >= 15 && AllDigits(n, 8) && AllDigits(n + 9, 6)) {
            out->time.tm_year = Digits(n, 4) - 1900;
            out->time.tm_mon = Digits(n + 4, 2) - 1;
            out->time.tm_mday = Digits(n + 6, 2);
            out->time.tm_hour = Digits(n + 9, 2);
            out->time.tm_min = Digits(n + 11, 2);
            out->time.tm_sec = Digits(n + 13, 2);
        }
        CAM_INFO("file: %s, time: %04d%02d%02d/%02d%02d%02d\n\n\n", out->path, out->time.tm_year + 1900,
                 out->time.tm_mon + 1, out->time.tm_mday, out->time.tm_hour, out->time.tm_min, out->time.tm_sec);
    }
    CAM_INFO("total count = %d\n\n\n", p.kept);
    if (total) *total = p.kept;
    return 0;
}

// Works in two passes: the first finds the highest date directory over all roots and types, the
// second the newest modification time among that date's files. Returns -1, with out untouched,
// when there is no date directory.
int query_latest_record_file(struct tm* out) {
    const std::vector<std::string> roots = MountedRoots();
    long best = 0;
    for (const std::string& root : roots) {
        for (const char* type : kTypes) {
            DIR* d = opendir((root + "/" + type).c_str());
            if (!d) continue;
            while (struct dirent* e = readdir(d)) {
                int y, m, day;
                if (!ParseDateDir(e->d_name, &y, &m, &day)) continue;
                const long v = atol(e->d_name);
                if (v > 18999999 && v > best) best = v;
            }
            closedir(d);
        }
    }
    if (best == 0) return -1;
    CAM_INFO("lastdatetime = %d\n\n\n", static_cast<int>(best));
    char datedir[24];
    snprintf(datedir, sizeof datedir, "%08ld", best);
    time_t newest = 0;
    for (const std::string& root : roots) {
        for (const char* type : kTypes) {
            const std::string dir = root + "/" + type + "/" + datedir;
            DIR* d = opendir(dir.c_str());
            if (!d) continue;
            while (struct dirent* e = readdir(d)) {
                const char* n = e->d_name;
                if (strlen(n) < 11 || Contains(n, ".jpg") || Contains(n, ".info")) continue;
                if (!ParseRecordName(n).written_whole && BeingWritten(datedir, n)) continue;
                if (!AllDigits(n, 6)) {
                    CAM_ERR("sscanf s_dir4->d_name return < 3\n\n\n");
                    continue;
                }
                struct stat st {};
                if (stat((dir + "/" + n).c_str(), &st) == 0 && st.st_mtime > newest) newest = st.st_mtime;
            }
            closedir(d);
        }
    }
    CAM_INFO("######lasterfiletime = %d\n\n\n", static_cast<int>(newest));
    if (!out) return 0;
    // The date directory exists but no file in it counted, so midnight of that date is given.
    // Going through mktime and back also corrects impossible dates: 20240231 becomes 2 March 2024.
    if (newest == 0) {
        memset(out, 0, sizeof *out);
        out->tm_year = static_cast<int>(best / 10000) - 1900;
        out->tm_mon = static_cast<int>(best / 100 % 100) - 1;
        out->tm_mday = static_cast<int>(best % 100);
        out->tm_isdst = -1;
        time_t t = mktime(out);
        localtime_r(&t, out);
        return 0;
    }
    localtime_r(&newest, out);
    CAM_INFO("lastest file time (%d-%d-%dT%d:%d:%d)\n\n\n", out->tm_year + 1900, out->tm_mon + 1, out->tm_mday,
             out->tm_hour, out->tm_min, out->tm_sec);
    return 0;
}

TAG_RECORD_FILE_ENTRY* query_file_in_path(const char* start, const char* end, const char* filter, const char* dir) {
    // The text must be exactly 15 characters, as in 20240102/083015. A null or malformed bound
    // returns false, and that side of the range stays open.
    auto bound = [](const char* text, time_t* t) {
        int y, mo, d, h, mi, s;
        if (!text || strlen(text) != 15 || sscanf(text, "%4d%2d%2d/%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) != 6)
            return false;
        *t = LocalSeconds(y, mo, d, h, mi, s);
        return true;
    };
    time_t t1 = 0, t2 = 0;
    const bool has_start = bound(start, &t1), has_end = bound(end, &t2);
    // Frees the previous result before the directory is opened, so earlier lists are gone even if
    // opening fails.
    DropCache();
    TAG_RECORD_FILE_ENTRY* list = nullptr;
    DIR* d = dir ? opendir(dir) : nullptr;
    if (!d) {
        CAM_ERR("%s open failed.\n\n", dir ? dir : "(null)");
        return nullptr;
    }
    int n = 0;
    while (struct dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        struct stat st {};
        // lstat judges a symbolic link by itself and not by its target, so a link to a directory
        // is listed as a file.
        if (lstat((std::string(dir) + "/" + e->d_name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if ((has_start && st.st_mtime < t1) || (has_end && st.st_mtime > t2)) continue;
        if (filter && filter[0] && !Contains(e->d_name, filter)) continue;
        if (put_file_in_result(&list, dir, e->d_name, static_cast<uint32_t>(st.st_size),
                               static_cast<int32_t>(st.st_mtime)) != 0)
            continue;
        // The limit cuts in the order readdir delivers, so the files kept are not necessarily the
        // newest.
        if (++n >= RECORD_MAX_FILES) {
            CAM_INFO("%d exceed max files. break\n\n", n);
            break;
        }
    }
    closedir(d);
    CAM_INFO("searched file list:\n\n\n");
    for (const TAG_RECORD_FILE_ENTRY* e = list; e; e = e->next) CAM_INFO("%s, size %u\n\n\n", e->name, e->size);
    // Stored only to be freed by the next DropCache; has_condition remains false, so no condition
    // query can return this list.
    g_cache.list = list;
    return list;
}

int QueryNormalFiles(REPLAY_QUERY_RESULT* result, int skip, int page, int* total, const char* start,
                     const char* end, const char* filter, const char* dir) {
    if (result) result->count = 0;
    TAG_RECORD_FILE_ENTRY* list = query_file_in_path(start, end, filter, dir);
    int listed = 0;
    Pager p{result, skip, page};
    for (const TAG_RECORD_FILE_ENTRY* e = list; e; e = e->next) {
        ++listed;
        // A null result still has its files counted, and the test must come first because Take
        // reads result.
        if (!result || !p.Take()) continue;
        REPLAY_QUERY_ENTRY* out = NewEntry(&p, e, __FUNCTION__);
        out->size = e->size;
        struct tm tm {};
        const time_t t = e->time;
        localtime_r(&t, &tm);
        out->time = ToCamTm(tm);
    }
    if (total) {
        *total += listed;
        CAM_INFO("total count = %d\n\n\n", *total);
    }
    return 0;
}

}  // extern "C"
