// Stream memory without copies: the per-frame cost of a write lock, write
// unlock, read lock and read unlock through the reference stream service,
// for small and large frames, beside memcpy of the frame (which a copying
// design would pay); read lock+unlock pairs beside a raw 264-byte queue
// ping-pong; the NAL scan beside memmem.  Uses the device's keys: run it on
// a scratch device,
//   tools/sandbox/camcore-sandbox -- <build>/bench/bench_stream_bench
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "camcore/ipc.h"
#include "camcore/media.h"
#include "paired.h"
#include "spawn_tool.h"

extern char** environ;

namespace {

using camcore_bench::Paired;

pid_t g_service = -1;
bool g_open = false;

bool Open() {
    if (g_open) return true;
    g_service = camcore_bench::SpawnTool("stream_service");
    if (g_service < 0) return false;
    for (int i = 0; i < 500; ++i) {
        if (StreamMsgInitWait(9) == 0) {
            StreamMemInfo info{};
            if (GetStreamMemInfo(&info) >= 0 && info.size > 0) {
                double d = 0;
                RegisterStreamReader(0, 1, &d, 0);
                g_open = true;
                return true;
            }
        }
        StreamMsgExit();
        usleep(10000);
    }
    return false;
}

// One frame of len bytes through the service, no payload copied.
bool FrameThrough(uint32_t len) {
    uint32_t room[2];
    if (StreamWriteLock(0, len, 1, room) <= 0) return false;
    if (StreamWriteUnlock(0, room[1], 0, 0) != 0) return false;
    StreamEntry e;
    if (StreamReadLock(0, 1, &e) <= 0) return false;
    benchmark::DoNotOptimize(e);
    return StreamReadUnlock(0, 1) == 0;
}

void BM_FramePerSizePairedRatio(benchmark::State& state) {
    if (!Open()) {
        state.SkipWithError("no stream service (run on a scratch device)");
        return;
    }
    const uint32_t len = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> a(len, 1), b(len);
    auto lib = [&] { return FrameThrough(len); };
    auto ref = [&] {
        memcpy(b.data(), a.data(), len);
        benchmark::DoNotOptimize(b.data());
    };
    Paired(state, lib, ref, 8, len);
}
BENCHMARK(BM_FramePerSizePairedRatio)->Arg(4096)->Arg(1 << 20);

struct Raw {
    long mtype;
    char body[260];
};

void BM_ReadLockPairPairedRatio(benchmark::State& state) {
    if (!Open()) {
        state.SkipWithError("no stream service (run on a scratch device)");
        return;
    }
    uint32_t room[2];
    if (StreamWriteLock(0, 4096, 1, room) > 0) StreamWriteUnlock(0, room[1], 0, 0);
    double d = 0;
    RegisterStreamReader(0, 2, &d, 0);
    const int q = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
    pid_t echo = fork();
    if (echo == 0) {
        Raw m;
        for (;;) {
            if (msgrcv(q, &m, sizeof m.body, 1, 0) < 0) _exit(0);
            m.mtype = 2;
            if (msgsnd(q, &m, sizeof m.body, 0) != 0) _exit(0);
        }
    }
    auto raw = [&] {
        Raw m;
        m.mtype = 1;
        msgsnd(q, &m, sizeof m.body, 0);
        msgrcv(q, &m, sizeof m.body, 2, 0);
        benchmark::DoNotOptimize(m);
    };
    // One lock+unlock pair is two exchanges; the anchor is two ping-pongs.
    auto lib = [&] {
        StreamEntry e;
        bool ok = StreamReadLock(0, 2, &e) > 0 && StreamReadUnlock(0, 2) == 0;
        if (ok) {
            double again = 0;   // stay on the same entry
            RegisterStreamReader(0, 2, &again, 0);
        }
        return ok;
    };
    auto ref = [&] {
        raw();
        raw();
        raw();
    };
    Paired(state, lib, ref, 16);
    msgctl(q, IPC_RMID, nullptr);
    waitpid(echo, nullptr, 0);
}
BENCHMARK(BM_ReadLockPairPairedRatio);

void BM_NalScanPairedRatio(benchmark::State& state) {
    std::vector<uint8_t> buf(1 << 20, 0x5a);
    const uint8_t idr[] = {0, 0, 0, 1, 0x65};
    memcpy(buf.data() + buf.size() - 64, idr, sizeof idr);
    const int len = static_cast<int>(buf.size());
    auto lib = [&] {
        int off = rtsp_h264_iframe_offset(buf.data(), len);
        benchmark::DoNotOptimize(off);
    };
    auto ref = [&] {
        void* p = memmem(buf.data(), buf.size(), idr, sizeof idr);
        benchmark::DoNotOptimize(p);
    };
    Paired(state, lib, ref, 4, len);
}
BENCHMARK(BM_NalScanPairedRatio);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_service > 0) {
        StreamMsgExit();
        kill(g_service, SIGTERM);
        waitpid(g_service, nullptr, 0);
    }
    return 0;
}
