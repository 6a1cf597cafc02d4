// System request round trips to the reference system server in another
// process, beside a raw msgsnd/msgrcv ping-pong with a forked echo process.
//
// Uses the device's keys: run it on a scratch device,
//   tools/sandbox/camcore-sandbox -- <build>/bench/bench_sysreq_bench
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../tools/system_server/commands.h"
#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/sysreq.h"
#include "sysreq/channel.h"

extern char** environ;

namespace {

int g_echo_qid = -1;

struct RawMsg {
    long mtype;
    char body[28];
};

void Echo(int qid) {
    RawMsg m;
    for (;;) {
        if (msgrcv(qid, &m, sizeof m.body, 1, 0) < 0) _exit(0);  // queue removed
        m.mtype = 2;
        if (msgsnd(qid, &m, sizeof m.body, 0) != 0) _exit(0);
    }
}

void BM_RawQueuePingPong(benchmark::State& state) {
    RawMsg m;
    memset(&m, 0, sizeof m);
    for (auto _ : state) {
        m.mtype = 1;
        msgsnd(g_echo_qid, &m, sizeof m.body, 0);
        msgrcv(g_echo_qid, &m, sizeof m.body, 2, 0);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_RawQueuePingPong);

void BM_SysReqBlockingPing(benchmark::State& state) {
    for (auto _ : state) {
        camcore::sysreq::ChannelLock lock;
        SystemMsgBuf m = camcore::sysreq::MakeRequest(kRefPing, 0, 0);
        if (camcore::sysreq::BlockingExchange(&m) != 0) state.SkipWithError("no answer");
    }
}
BENCHMARK(BM_SysReqBlockingPing);

// The whole road with data: slot write, exchange, slot read.
void BM_SysReqBlockingUpper(benchmark::State& state) {
    std::string data(static_cast<size_t>(state.range(0)), 'a');
    std::string out(data.size(), '\0');
    for (auto _ : state) {
        camcore::sysreq::ChannelLock lock;
        SystemMsgBuf m = camcore::sysreq::MakeRequest(kRefUpper, 0, static_cast<int>(data.size()));
        camcore::sysreq::WriteSlot(data.data(), data.size());
        if (camcore::sysreq::BlockingExchange(&m) != 0 ||
            camcore::sysreq::ReadReply(m, &out[0], out.size()) != static_cast<int>(out.size()))
            state.SkipWithError("no answer");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_SysReqBlockingUpper)->Arg(64)->Arg(4096)->Arg(32768);

// The polled exchange of configuration reads: 10 ms polls.
void BM_SysReqPolledGet(benchmark::State& state) {
    for (auto _ : state) {
        void* data = nullptr;
        int length = 0;
        if (MsgGetModuleConfig(kRefDeviceTime, &data, &length, 1) != 0) state.SkipWithError("no answer");
        free(data);
    }
}
BENCHMARK(BM_SysReqPolledGet)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("CAMCORE_SANDBOX")) {
        fprintf(stderr, "run this on a scratch device: tools/sandbox/camcore-sandbox -- %s\n", argv[0]);
        return 2;
    }
    std::string server = std::string(CAMCORE_TOOLS_DIR) + "/system_server/system_server";
    char* sargv[] = {&server[0], nullptr};
    pid_t server_pid;
    if (posix_spawn(&server_pid, sargv[0], nullptr, nullptr, sargv, environ) != 0) {
        fprintf(stderr, "cannot start %s\n", server.c_str());
        return 1;
    }
    g_echo_qid = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
    pid_t echo_pid = fork();
    if (echo_pid == 0) Echo(g_echo_qid);
    debug_setlevel(0);  // progress messages would swamp the figures
    if (SystemMsgDrvInit(PROC_WEB) != 0) return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    msgctl(g_echo_qid, IPC_RMID, nullptr);
    kill(server_pid, SIGTERM);
    waitpid(echo_pid, nullptr, 0);
    waitpid(server_pid, nullptr, 0);
    return 0;
}
