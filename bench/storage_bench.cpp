// Record search over a large recordings tree (2 roots x 4 event types x 31
// days x 1440 recordings, made with ftruncate on the private device's tmpfs)
// beside a plain readdir+stat walk of the directories it visits; and a cache
// hit beside a memcmp of the condition.  Run on a scratch device:
//   tools/sandbox/camcore-sandbox -- build/rel/bench/bench_storage_bench
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/storage.h"
#include "paired.h"

namespace {

// Both the setup and the plain walk build their paths from these two tables, so the directories
// made and the directories read cannot drift apart.
const char* const kRoots[] = {"/mnt/mmc0", "/mnt/mmc1"};
const char* const kTypes[] = {"manual", "schedule", "motion", "alarm"};

// Builds the tree once per process; each benchmark calls it first. The flag is set only after the
// last file, so a failed attempt is tried again, and directories or files already there are
// accepted.
bool MakeTree() {
    static bool made = false;
    if (made) return true;
    debug_setlevel(0);
    for (const char* root : kRoots)
        for (const char* type : kTypes) {
            const std::string t = std::string(root) + "/" + type;
            mkdir(t.c_str(), 0755);
            for (int day = 1; day <= 31; ++day) {
                char d[64];
                snprintf(d, sizeof d, "%s/202401%02d", t.c_str(), day);
                mkdir(d, 0755);
                for (int m = 0; m < 1440; ++m) {
                    char f[128];
                    // The name is the minute of the day as a start time: m = 605 gives
                    // 100500-av_1.avi.
                    snprintf(f, sizeof f, "%s/%02d%02d00-av_1.avi", d, m / 60, m % 60);
                    int fd = open(f, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                    if (fd < 0) return false;
                    // Sets a size of 1 MiB without writing any data, so 357120 recordings take up
                    // little memory on tmpfs.
                    if (ftruncate(fd, 1 << 20) != 0) return false;
                    close(fd);
                }
            }
        }
    made = true;
    return true;
}

// The anchor: every date directory of the range under every root and type,
// read and each name stat'ed, up to the search's 1440 files.
size_t Walk(int first_day, int last_day) {
    size_t n = 0;
    for (const char* root : kRoots)
        for (const char* type : kTypes)
            for (int day = first_day; day <= last_day; ++day) {
                char d[64];
                snprintf(d, sizeof d, "%s/%s/202401%02d", root, type, day);
                DIR* dir = opendir(d);
                if (!dir) continue;
                while (dirent* e = readdir(dir)) {
                    if (e->d_name[0] == '.') continue;
                    struct stat st;
                    // Only names whose stat succeeds count. The cap covers the whole walk, not one
                    // directory: a day holds 1440 files, so a cap of 1440 is reached within the
                    // first full directory.
                    if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && ++n >= RECORD_MAX_FILES) {
                        closedir(dir);
                        return n;
                    }
                }
                closedir(dir);
            }
    return n;
}

// Times a search of days whole days from 10 January against the walk of the same days. Both sides
// report success only on exactly RECORD_MAX_FILES results, so an incomplete tree does not pass as
// a fast run. The last day is 9 + days: 7 gives the 10th to the 16th, and days must stay at 22 or
// below to remain within January.
void Search(benchmark::State& state, int days) {
    if (!MakeTree()) {
        state.SkipWithError("cannot make the tree (run in camcore-sandbox)");
        return;
    }
    camcore_bench::Paired(
        state,
        [&] {
            TAG_RECORD_FILE_ENTRY* l =
                query_record_file_fast(0, 2024, 1, 10, 0, 0, 0, 2024, 1, 9 + days, 23, 59, 59);
            const bool ok = CountSearchResult(l) == RECORD_MAX_FILES;
            FreeSearchResult(l);
            return ok;
        },
        [&] { return Walk(10, 9 + days) == RECORD_MAX_FILES; });
}

void BM_SearchOneDay(benchmark::State& state) { Search(state, 1); }
void BM_SearchOneWeek(benchmark::State& state) { Search(state, 7); }
BENCHMARK(BM_SearchOneDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOneWeek)->Unit(benchmark::kMillisecond);

void BM_CacheHit(benchmark::State& state) {
    if (!MakeTree()) {
        state.SkipWithError("cannot make the tree (run in camcore-sandbox)");
        return;
    }
    REPLAY_QUERY_CONDITION c;
    // Clears the fields not set below; the month stays 0, which is January in tm counting.
    memset(&c, 0, sizeof c);
    c.type = c.kind = c.substream = c.min_size = c.max_size = -1;
    // Years count from 1900, so 124 is 2024, the year of the tree.
    c.start.tm_year = c.end.tm_year = 124;
    c.start.tm_mday = c.end.tm_mday = 10;
    c.end.tm_hour = 23;
    // Runs once outside the measured part, so the timed calls repeat a condition already searched.
    if (!QueryRecordFile(&c)) {
        state.SkipWithError("no results");
        return;
    }
    // An equal copy makes memcmp go through the whole condition instead of stopping at an early
    // difference.
    REPLAY_QUERY_CONDITION copy = c;
    camcore_bench::Paired(
        state, [&] { return QueryRecordFile(&c) != nullptr; },
        [&] {
            benchmark::DoNotOptimize(memcmp(&copy, &c, sizeof c));
            return true;
        },
        64);
}
BENCHMARK(BM_CacheHit);

}  // namespace

BENCHMARK_MAIN();
