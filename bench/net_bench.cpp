// Network services beside their anchors: the CPU a ping with no reply uses
// over its second of wall time (goal: under 2%), and a command under a
// time limit beside a bare posix_spawn of /bin/true.  Run on a scratch
// device (camcore-sandbox): the ping answers are switched off in its own
// network namespace.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

#include "camcore/diag.h"
#include "camcore/net.h"
#include "paired.h"

extern char** environ;

namespace {

double CpuMs() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

bool IgnoreEcho(bool on) {
    FILE* f = fopen("/proc/sys/net/ipv4/icmp_echo_ignore_all", "w");
    if (f == nullptr) return false;
    fputs(on ? "1\n" : "0\n", f);
    return fclose(f) == 0;
}

void BM_PingWithoutReplyCpuOverWall(benchmark::State& state) {
    debug_setlevel(0);
    if (!IgnoreEcho(true)) {
        state.SkipWithError("run inside camcore-sandbox (echo answers must be switched off)");
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = CpuMs();
        const uint64_t t0 = camcore_bench::NowNs();
        benchmark::DoNotOptimize(icmp_ping("127.0.0.1", 1000));
        wall += (camcore_bench::NowNs() - t0) / 1e6;
        cpu += CpuMs() - c0;
    }
    IgnoreEcho(false);
    state.counters["cpu_ms"] = cpu / state.iterations();
    state.counters["wall_ms"] = wall / state.iterations();
    state.counters["ratio"] = wall > 0 ? cpu / wall : 0;
}
BENCHMARK(BM_PingWithoutReplyCpuOverWall)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ShWithTimeoutBesidePosixSpawn(benchmark::State& state) {
    debug_setlevel(0);
    camcore_bench::Paired(
        state, [] { return sh_with_timeout("true", 5000) == 0; },
        [] {
            pid_t pid;
            char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
            if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) return false;
            int st = 0;
            return waitpid(pid, &st, 0) == pid && st == 0;
        });
}
BENCHMARK(BM_ShWithTimeoutBesidePosixSpawn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
