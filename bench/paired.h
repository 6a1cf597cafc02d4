// One loop that times a library path beside its anchor.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <type_traits>

namespace camcore_bench {

inline uint64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Calls f; false when f returns a bool that is false.
template <typename F>
bool Call(F& f) {
    if constexpr (std::is_same_v<decltype(f()), bool>) {
        return f();
    } else {
        f();
        return true;
    }
}

// Runs lib and ref batch times each per iteration.  Which goes first
// alternates, so neither gains from warm caches and load on the machine falls
// on both alike.  Reports lib_ns and ref_ns per call, ratio (lib over ref:
// below 1 is faster than the anchor) and, given the bytes of one call,
// lib_MBps and ref_MBps.  A callable that returns false stops the run.
template <typename Lib, typename Ref>
void Paired(benchmark::State& state, Lib lib, Ref ref, int batch = 1, int64_t bytes = 0) {
    uint64_t lib_ns = 0, ref_ns = 0;
    bool lib_first = false;
    for (auto _ : state) {
        bool ok = true;
        uint64_t t0 = NowNs();
        for (int i = 0; i < batch; ++i) ok = (lib_first ? Call(lib) : Call(ref)) && ok;
        uint64_t t1 = NowNs();
        for (int i = 0; i < batch; ++i) ok = (lib_first ? Call(ref) : Call(lib)) && ok;
        uint64_t t2 = NowNs();
        lib_ns += lib_first ? t1 - t0 : t2 - t1;
        ref_ns += lib_first ? t2 - t1 : t1 - t0;
        lib_first = !lib_first;
        if (!ok) {
            state.SkipWithError("a call failed");
            break;
        }
    }
    const double calls = static_cast<double>(state.iterations()) * batch;
    if (calls <= 0) return;
    state.counters["lib_ns"] = static_cast<double>(lib_ns) / calls;
    state.counters["ref_ns"] = static_cast<double>(ref_ns) / calls;
    state.counters["ratio"] = ref_ns ? static_cast<double>(lib_ns) / static_cast<double>(ref_ns) : 0.0;
    if (bytes > 0 && lib_ns > 0 && ref_ns > 0) {
        const double n = static_cast<double>(bytes) * calls;
        state.counters["lib_MBps"] = n / (static_cast<double>(lib_ns) / 1e9) / 1e6;
        state.counters["ref_MBps"] = n / (static_cast<double>(ref_ns) / 1e9) / 1e6;
    }
}

}  // namespace camcore_bench
