// CPU time of 32 flickering outputs against wall time, beside its anchor:
// 32 bare threads that only wake every 10 ms, as the pattern threads do.
//
// The pins are plain files on a tmpfs laid over /sys/class inside the
// private device, so run it under camcore-sandbox:
//   tools/sandbox/camcore-sandbox -- build/rel/bench/bench_gpio_pattern_bench
// Goal: the patterns use under 2% of one core (core_pct).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "camcore/diag.h"
#include "camcore/hwio.h"
#include "paired.h"

namespace {

constexpr int kPins = 32;
constexpr int kFirstPin = 100;
constexpr int kSeconds = 10;

// Sums user and system time of the whole process, so the threads behind the patterns count as well
// as the calling one. Seconds are widened to 64 bits before scaling, as 10 s is already
// 10,000,000,000 ns.
uint64_t CpuNs() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    auto ns = [](const timeval& tv) {
        return static_cast<uint64_t>(tv.tv_sec) * 1000000000u + static_cast<uint64_t>(tv.tv_usec) * 1000u;
    };
    return ns(ru.ru_utime) + ns(ru.ru_stime);
}

// Refuses to run without the sandbox variable, before anything is mounted. The mount happens only
// while /sys/class/gpio is missing, so the second period reuses the tree made by the first.
bool MakePins() {
    if (getenv("CAMCORE_SANDBOX") == nullptr) return false;
    if (access("/sys/class/gpio", F_OK) != 0 &&
        mount("camcore-bench", "/sys/class", "tmpfs", MS_NOSUID | MS_NODEV, "mode=755") != 0)
        return false;
    // The result is ignored because the directory may already exist; a real failure shows up at
    // fopen below.
    mkdir("/sys/class/gpio", 0755);
    for (int g = kFirstPin; g < kFirstPin + kPins; ++g) {
        const std::string dir = "/sys/class/gpio/gpio" + std::to_string(g);
        mkdir(dir.c_str(), 0755);
        FILE* f = fopen((dir + "/value").c_str(), "w");
        if (f == nullptr) return false;
        fclose(f);
    }
    return true;
}

// CPU and wall nanoseconds of f running for kSeconds.
template <typename Start, typename Stop>
void Measure(Start start, Stop stop, uint64_t* cpu, uint64_t* wall) {
    // Starting and stopping stay outside both readings, so thread creation and joining are not
    // charged to the patterns or to the anchor.
    start();
    const uint64_t c0 = CpuNs(), w0 = camcore_bench::NowNs();
    sleep(kSeconds);
    *cpu = CpuNs() - c0;
    *wall = camcore_bench::NowNs() - w0;
    stop();
}

void BM_FlickeringOutputs(benchmark::State& state) {
    if (!MakePins()) {
        state.SkipWithError("needs the private device (camcore-sandbox)");
        return;
    }
    debug_setlevel(0);
    const int period = static_cast<int>(state.range(0));
    uint64_t lib_cpu = 0, lib_wall = 0, ref_cpu = 0, ref_wall = 0;
    for (auto _ : state) {
        Measure(
            [&] {
                for (int g = kFirstPin; g < kFirstPin + kPins; ++g) io_output_flicker(g, period);
            },
            [&] {
                for (int g = kFirstPin; g < kFirstPin + kPins; ++g) io_output_stop(g);
            },
            &lib_cpu, &lib_wall);
        // The threads hold a reference to this flag, so it must outlive them; the stop step joins
        // them all before the scope ends.
        std::atomic<bool> run{true};
        std::vector<std::thread> idle;
        Measure(
            [&] {
                for (int i = 0; i < kPins; ++i)
                    idle.emplace_back([&run] {
                        while (run.load()) usleep(10 * 1000);
                    });
            },
            [&] {
                // Clear the flag before joining, or the loops would never end. Each thread sees it
                // after its current 10 ms sleep.
                run = false;
                for (std::thread& t : idle) t.join();
            },
            &ref_cpu, &ref_wall);
    }
    state.counters["lib_cpu_ms"] = static_cast<double>(lib_cpu) / 1e6;
    state.counters["ref_cpu_ms"] = static_cast<double>(ref_cpu) / 1e6;
    state.counters["wall_ms"] = static_cast<double>(lib_wall) / 1e6;
    // Share of one core: 150 ms of CPU over 10,000 ms of wall time gives 1.5.
    state.counters["core_pct"] = 100.0 * static_cast<double>(lib_cpu) / static_cast<double>(lib_wall);
    state.counters["ratio"] = ref_cpu ? static_cast<double>(lib_cpu) / static_cast<double>(ref_cpu) : 0.0;
}

// One iteration already sleeps twice for kSeconds, about 20 s per period. The counters take the
// last iteration's figures, undivided.
BENCHMARK(BM_FlickeringOutputs)->Arg(100)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
