// write_log beside a raw open-append-close loop, and LogQuery on a full
// daily file (a line a second for a day) beside read+memchr over it.  Run on
// a scratch device:
//   tools/sandbox/camcore-sandbox -- build/rel/bench/bench_event_log_bench
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "camcore/diag.h"
#include "camcore/system.h"
#include "paired.h"

namespace {

// The anchor line is the message with a 20-byte time stamp in front and a newline behind, 38 + 21
// = 59 bytes, and each anchor call opens and closes the file anew.
void BM_WriteLog(benchmark::State& state) {
    MsgLogSetLogFileLen(1 << 30, 0);
    MsgLogSetPath(1, 0, 0);
    const std::string msg = "user admin logged in from 192.168.1.20";
    const std::string line = "2024-05-01 10:00:00 " + msg + "\n";
    camcore_bench::Paired(
        state, [&] { return write_log(msg.c_str()) == 0; },
        [&] {
            int fd = open("/mnt/mmc0/raw.log", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) return false;
            const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
            struct stat st;
            fstat(fd, &st);
            close(fd);
            return ok;
        },
        16);
}
BENCHMARK(BM_WriteLog);

const char* kDaily = "/mnt/nand/20240501.log";

// Opening with "w" truncates, so a rerun leaves the same file. Every line is 75 bytes: 8 of time,
// a space, one digit, a space, 63 of padded text and the newline.
bool MakeDaily() {
    FILE* f = fopen(kDaily, "w");
    if (!f) return false;
    for (int s = 0; s < 86400; ++s)
        fprintf(f, "%02d:%02d:%02d %d %-63.63s\n", s / 3600, s / 60 % 60, s % 60, s % 7, "an event of the camera");
    // fclose flushes the last buffered lines, so a failure to write those shows up here.
    return fclose(f) == 0;
}

void BM_LogQuery(benchmark::State& state) {
    if (!MakeDaily()) {
        state.SkipWithError("cannot write the daily file (run in camcore-sandbox)");
        return;
    }
    struct tm start {}, end {};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 mean May 2024, the day in kDaily's
    // name.
    start.tm_year = end.tm_year = 124;
    start.tm_mon = end.tm_mon = 4;
    start.tm_mday = end.tm_mday = 1;
    end.tm_hour = 23;
    end.tm_min = end.tm_sec = 59;
    // Room for the whole file, 86400 * 75 = 6,480,000 bytes, allocated once outside the timed
    // calls.
    std::string buf(86400 * 75, '\0');
    camcore_bench::Paired(
        state,
        [&] {
            int n = 0;
            LOG_QUERY_ENTRY* e = LogQuery(start, end, "ERROR ALARM", &n);
            free(e);
            return n > 0;
        },
        [&] {
            int fd = open(kDaily, O_RDONLY | O_CLOEXEC);
            if (fd < 0) return false;
            ssize_t got = read(fd, &buf[0], buf.size());
            close(fd);
            size_t lines = 0;
            // got > 0 keeps a failed or empty read out of memchr. Stepping past the last newline
            // leaves a length of 0, which ends the loop.
            for (const char* p = buf.data(); got > 0 && (p = static_cast<const char*>(
                                                             memchr(p, '\n', buf.data() + got - p))) != nullptr;
                 ++p)
                ++lines;
            return lines > 0;
        });
}
BENCHMARK(BM_LogQuery)->Unit(benchmark::kMillisecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that diagnostics are off before any benchmark runs.
int main(int argc, char** argv) {
    debug_setlevel(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
