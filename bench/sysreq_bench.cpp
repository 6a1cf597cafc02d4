// System request round trips to the reference system server in another
// process, beside a raw msgsnd/msgrcv ping-pong of one 32-byte record with a
// forked echo process; the *Ratio benchmarks report library over raw time.
//
// Uses the device's keys: run it on a scratch device,
//   tools/sandbox/camcore-sandbox -- <build>/bench/bench_sysreq_bench
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../tools/system_server/commands.h"
#include "camcore/config.h"
#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/sysreq.h"
#include "paired.h"
#include "spawn_tool.h"
#include "sysreq/channel.h"

extern char** environ;

namespace {

using camcore_bench::Paired;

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

// One raw 32-byte record to the echo process and back.
void RawPingPong() {
    RawMsg m;
    memset(&m, 0, sizeof m);
    m.mtype = 1;
    msgsnd(g_echo_qid, &m, sizeof m.body, 0);
    msgrcv(g_echo_qid, &m, sizeof m.body, 2, 0);
    benchmark::DoNotOptimize(m);
}

void BM_RawQueuePingPong(benchmark::State& state) {
    for (auto _ : state) RawPingPong();
}
BENCHMARK(BM_RawQueuePingPong);

// The whole road of a request with n bytes of data (n = 0: a ping): channel
// handle, slot write, exchange with the reference system server, slot read.
bool FullRequest(const std::string& data, std::string* out) {
    camcore::sysreq::ChannelLock lock;
    const int n = static_cast<int>(data.size());
    SystemMsgBuf m = camcore::sysreq::MakeRequest(n ? kRefUpper : kRefPing, 0, n);
    if (camcore::sysreq::WriteSlot(data.data(), data.size()) != 0) return false;
    if (camcore::sysreq::BlockingExchange(&m) != 0) return false;
    return camcore::sysreq::ReadReply(m, out->empty() ? nullptr : &(*out)[0], out->size()) == n;
}

void BM_SysReqRoundTrip(benchmark::State& state) {
    std::string data(static_cast<size_t>(state.range(0)), 'a'), out(data.size(), '\0');
    for (auto _ : state)
        if (!FullRequest(data, &out)) state.SkipWithError("no answer");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_SysReqRoundTrip)->Arg(0)->Arg(64)->Arg(4096)->Arg(32768);

void BM_RoundTripRatio(benchmark::State& state) {
    std::string data(static_cast<size_t>(state.range(0)), 'a'), out(data.size(), '\0');
    Paired(
        state, [&] { return FullRequest(data, &out); }, [] { RawPingPong(); });
}
BENCHMARK(BM_RoundTripRatio)->Arg(0)->Arg(64)->Arg(4096)->Arg(32768);

// A configuration read takes the polled exchange: its first look at the
// queue comes before the server can have answered, so each read costs about
// one 10 ms poll.  Shown beside the raw ping-pong all the same.
void BM_PolledReadRatio(benchmark::State& state) {
    Paired(
        state,
        [] {
            void* data = nullptr;
            int length = 0;
            bool ok = MsgGetModuleConfig(kRefDeviceTime, &data, &length, 1) == 0;
            free(data);
            return ok;
        },
        [] { RawPingPong(); });
}
BENCHMARK(BM_PolledReadRatio)->Iterations(50);

// A configuration read through the server, binary (flag 0) or document
// (flag 1), beside a raw ping-pong plus memcpy of the same bytes.  The server
// answers from its live record (hit); with "miss" the file on flash is
// replaced before each read, so the server parses it again first.
std::string g_config_text;

void ReplaceConfigFile() {
    const std::string tmp = std::string(CONFIG_FILE_PATH()) + ".bench";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(g_config_text.data(), 1, g_config_text.size(), f);
    fclose(f);
    rename(tmp.c_str(), CONFIG_FILE_PATH());
}

void BM_ConfigReadPairedRatio(benchmark::State& state) {
    const int flag = static_cast<int>(state.range(0));
    const bool miss = state.range(1) != 0;
    void* probe = nullptr;
    int bytes = 0;
    if (MsgGetModuleConfig(503, &probe, &bytes, flag) != 0 || bytes <= 0) {
        state.SkipWithError("no configuration from the server");
        return;
    }
    free(probe);
    std::string a(static_cast<size_t>(bytes), 'x'), b(a.size(), '\0');
    Paired(
        state,
        [&] {
            if (miss) ReplaceConfigFile();
            void* data = nullptr;
            int length = 0;
            bool ok = MsgGetModuleConfig(503, &data, &length, flag) == 0;
            free(data);
            return ok;
        },
        [&] {
            if (miss) ReplaceConfigFile();
            RawPingPong();
            memcpy(&b[0], a.data(), a.size());
            benchmark::DoNotOptimize(b.data());
        });
}
BENCHMARK(BM_ConfigReadPairedRatio)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("CAMCORE_SANDBOX")) {
        fprintf(stderr, "run this on a scratch device: tools/sandbox/camcore-sandbox -- %s\n", argv[0]);
        return 2;
    }
    // A configuration on flash for the server to publish and, in the miss
    // case, to read again.
    {
        std::unique_ptr<GlobalConfig> zero(new GlobalConfig);
        memset(zero.get(), 0, sizeof(GlobalConfig));
        if (SetConfigToXML_Ex(zero.get(), CONFIG_FILE_PATH()) == 0) {
            char* text = GetConfigXml(CONFIG_FILE_PATH());
            if (text) g_config_text = text;
            free(text);
        }
    }
    pid_t server_pid = camcore_bench::SpawnTool("system_server");
    if (server_pid < 0) {
        fprintf(stderr, "cannot start the system server of %s\n", CAMCORE_TOOLS_DIR);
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
