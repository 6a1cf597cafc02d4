// Queue and segment primitives beside their anchors: MsgSend+MsgRecv beside
// raw msgsnd+msgrcv, ShmWrite of 32 KB beside memcpy.  The *PairedRatio
// cases time both in one loop and report lib/raw as "ratio".
// Run inside tools/sandbox/camcore-sandbox (it keys a segment from /opt/ch).
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <cstring>
#include <vector>

#include "camcore/ipc.h"
#include "paired.h"

namespace {

using camcore_bench::Paired;

// A private queue: nothing of the camera's keys is touched.
class PrivateQueue {
public:
    PrivateQueue() : m_qid(msgget(IPC_PRIVATE, IPC_CREAT | 0600)) {}
    ~PrivateQueue() { msgctl(m_qid, IPC_RMID, nullptr); }
    int id() const { return m_qid; }

private:
    int m_qid;
};

void BM_RawMsgsndMsgrcv(benchmark::State& state) {
    PrivateQueue q;
    const size_t body = (size_t)state.range(0) - 4;
    struct {
        long mtype;
        char body[4096];
    } msg;
    memset(&msg, 0x5A, sizeof msg);
    for (auto _ : state) {
        msg.mtype = 3;
        msgsnd(q.id(), &msg, body, 0);
        benchmark::DoNotOptimize(msgrcv(q.id(), &msg, body, 3, 0));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawMsgsndMsgrcv)->Arg(32)->Arg(264)->Arg(2012);

void BM_MsgSendMsgRecv(benchmark::State& state) {
    PrivateQueue q;
    const unsigned size = (unsigned)state.range(0);
    std::vector<unsigned char> rec(size, 0x5A);
    int32_t type = 3;
    memcpy(rec.data(), &type, 4);
    for (auto _ : state) {
        MsgSend(q.id(), rec.data(), size);
        benchmark::DoNotOptimize(MsgRecv(q.id(), 3, rec.data(), size));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MsgSendMsgRecv)->Arg(32)->Arg(264)->Arg(2012);

// One send and one receive of a record of the channel sizes.  On a 64-bit
// host the library copies through the kernel's {long; body} form; that copy
// should stay under 5% of the exchange.
void BM_MsgPairedRatio(benchmark::State& state) {
    PrivateQueue q;
    const unsigned size = (unsigned)state.range(0);
    struct {
        long mtype;
        char body[4096];
    } msg;
    memset(&msg, 0x5A, sizeof msg);
    std::vector<unsigned char> rec(size, 0x5A);
    int32_t type = 3;
    memcpy(rec.data(), &type, 4);
    Paired(
        state,
        [&] {
            MsgSend(q.id(), rec.data(), size);
            benchmark::DoNotOptimize(MsgRecv(q.id(), 3, rec.data(), size));
        },
        [&] {
            msg.mtype = 3;
            msgsnd(q.id(), &msg, size - 4, 0);
            benchmark::DoNotOptimize(msgrcv(q.id(), &msg, size - 4, 3, 0));
        });
}
BENCHMARK(BM_MsgPairedRatio)->Arg(32)->Arg(264)->Arg(532)->Arg(1040)->Arg(2012);

// ShmWrite of one 32 KB slot beside a memcpy of the same bytes: the attach,
// range check and detach of every call on top of the copy.
void BM_ShmWritePairedRatio(benchmark::State& state) {
    // A project id outside the camera's range, removed afterwards.
    int id = ShmInitSize(200, 2 * SHM_SLOT_SIZE);
    if (id < 0) {
        state.SkipWithError("no segment (run inside camcore-sandbox)");
        return;
    }
    std::vector<unsigned char> src(SHM_SLOT_SIZE, 0x5A), dst(SHM_SLOT_SIZE * 2);
    Paired(
        state, [&] { benchmark::DoNotOptimize(ShmWrite(SHM_SLOT_SIZE, src.data(), SHM_SLOT_SIZE)); },
        [&] {
            memcpy(dst.data() + SHM_SLOT_SIZE, src.data(), SHM_SLOT_SIZE);
            benchmark::ClobberMemory();
        });
    state.SetBytesProcessed(state.iterations() * SHM_SLOT_SIZE);
    ShmRelease(id);
}
BENCHMARK(BM_ShmWritePairedRatio);

void BM_Memcpy32K(benchmark::State& state) {
    std::vector<unsigned char> src(SHM_SLOT_SIZE, 0x5A), dst(SHM_SLOT_SIZE * 2);
    for (auto _ : state) {
        memcpy(dst.data() + SHM_SLOT_SIZE, src.data(), SHM_SLOT_SIZE);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SHM_SLOT_SIZE);
}
BENCHMARK(BM_Memcpy32K);

void BM_ShmWrite32K(benchmark::State& state) {
    // A project id outside the camera's range, removed afterwards.
    int id = ShmInitSize(200, 2 * SHM_SLOT_SIZE);
    if (id < 0) {
        state.SkipWithError("no segment (run inside camcore-sandbox)");
        return;
    }
    std::vector<unsigned char> src(SHM_SLOT_SIZE, 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(ShmWrite(SHM_SLOT_SIZE, src.data(), SHM_SLOT_SIZE));
    state.SetBytesProcessed(state.iterations() * SHM_SLOT_SIZE);
    ShmRelease(id);
}
BENCHMARK(BM_ShmWrite32K);

}  // namespace

BENCHMARK_MAIN();
