// The shared message ring: put+take of one 112-byte page beside the raw
// work it cannot avoid (a semop lock and unlock around a memcpy each way).
// Uses the real keys: run on a scratch device.
#include <sys/sem.h>

#include <cstring>

#include "camcore/ipc_msgq.h"
#include "paired.h"

namespace {

using camcore_bench::Paired;

void BM_MsgqPutTakePairedRatio(benchmark::State& state) {
    if (InitSemaphore(MSGQ_SEM_KEY, 0) != 0 || setupSharedMsgqueue(0) != 0) {
        state.SkipWithError("no queue (run on a scratch device)");
        return;
    }
    uint8_t in[MSGQ_PAGE_SIZE] = {1, 2, 3}, out[MSGQ_PAGE_SIZE];
    static uint8_t ring[2][MSGQ_PAGE_SIZE];
    const int sem = MSGQ_SEM;
    auto raw = [&] {
        struct sembuf down = {0, -1, SEM_UNDO}, up = {0, 1, SEM_UNDO};
        semop(sem, &down, 1);
        memcpy(ring[0], in, sizeof in);
        semop(sem, &up, 1);
        semop(sem, &down, 1);
        memcpy(out, ring[0], sizeof out);
        semop(sem, &up, 1);
        benchmark::DoNotOptimize(out);
    };
    auto lib = [&] {
        bool ok = putMsgData(in) == 0 && takeMsgData(out) == 0;
        benchmark::DoNotOptimize(out);
        return ok;
    };
    Paired(state, lib, raw, 64, 2 * MSGQ_PAGE_SIZE);
}
BENCHMARK(BM_MsgqPutTakePairedRatio);

}  // namespace

BENCHMARK_MAIN();
