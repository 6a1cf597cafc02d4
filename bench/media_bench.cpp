// The slice ring: one frame written and read back beside the two memcpys
// the same bytes need anyway.
#include <cstring>
#include <vector>

#include "camcore/media.h"
#include "paired.h"

namespace {

using camcore_bench::Paired;

void BM_RingWriteReadPairedRatio(benchmark::State& state) {
    const int len = static_cast<int>(state.range(0));
    OsalRing* ring = nullptr;
    if (OsalRingInit(&ring, 4 << 20, 1024) != 0) {
        state.SkipWithError("no ring");
        return;
    }
    std::vector<uint8_t> frame(static_cast<size_t>(len), 0x5a), area(static_cast<size_t>(len)), out(static_cast<size_t>(len));
    const char info[8] = "frame";
    // Pairs each write with a read, so a batch never queues up frames. A failed write, a null
    // frame or a wrong length returns false, which makes Paired stop the run.
    auto lib = [&] {
        int got = 0, ilen = 0;
        char back[OSAL_RING_INFO_MAX];
        if (OsalRingWrite(ring, frame.data(), len, info, sizeof info) != 0) return false;
        uint8_t* p = OsalRingRead(ring, &got, back, &ilen);
        benchmark::DoNotOptimize(p);
        return p != nullptr && got == len;
    };
    // The clobber between the copies keeps the compiler from merging them or dropping the first.
    auto ref = [&] {
        memcpy(area.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
        memcpy(out.data(), area.data(), area.size());
        benchmark::DoNotOptimize(out.data());
    };
    // Sixteen calls share each clock reading. A call moves the frame in and out, hence twice len:
    // 2048 bytes for the 1024 case.
    Paired(state, lib, ref, 16, 2 * static_cast<int64_t>(len));
    OsalRingRelease(ring);
}
BENCHMARK(BM_RingWriteReadPairedRatio)->Arg(1024)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
