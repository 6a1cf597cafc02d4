// A media command with a payload in the data area, answered by the
// reference media server in another process, beside a raw msgsnd/msgrcv
// ping-pong of one 264-byte record with a forked echo plus a memcpy of the
// payload into a shared segment; the *Ratio benchmark reports library over
// raw time.  The library's answer wait polls every 10 ms, as its peers
// expect, which the ratio shows.
//
// Uses the device's keys: run it on a scratch device,
//   tools/sandbox/camcore-sandbox -- <build>/bench/bench_peers_bench
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/peers.h"
#include "paired.h"

extern char** environ;

namespace {

using camcore_bench::Paired;

constexpr int kEchoKey = 0x7e57;
int g_echo_qid = -1;
void* g_echo_area = nullptr;
unsigned char g_payload[492];

struct RawMsg {
    long mtype;
    char body[260];
};

void Echo(int qid) {
    RawMsg m;
    for (;;) {
        if (msgrcv(qid, &m, sizeof m.body, 1, 0) < 0) _exit(0);
        m.mtype = 2;
        if (msgsnd(qid, &m, sizeof m.body, 0) != 0) _exit(0);
    }
}

bool Raw() {
    memcpy(g_echo_area, g_payload, sizeof g_payload);
    RawMsg m;
    memset(&m, 0, sizeof m);
    m.mtype = 1;
    if (msgsnd(g_echo_qid, &m, sizeof m.body, 0) != 0) return false;
    return msgrcv(g_echo_qid, &m, sizeof m.body, 2, 0) >= 0;
}

bool Lib() { return SetEncPdAlarmConfig(g_payload) == 0; }

void BM_MediaPayloadRoundTripPairedRatio(benchmark::State& state) {
    Paired(state, Lib, Raw, 1, sizeof g_payload);
}
BENCHMARK(BM_MediaPayloadRoundTripPairedRatio)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    debug_setlevel(0);
    g_echo_qid = msgget(kEchoKey, IPC_CREAT | 0600);
    int shm = shmget(IPC_PRIVATE, MEDIA_SHM_SIZE, IPC_CREAT | 0600);
    g_echo_area = shmat(shm, nullptr, 0);
    shmctl(shm, IPC_RMID, nullptr);
    pid_t echo = fork();
    if (echo == 0) Echo(g_echo_qid);

    std::string peer = std::string(CAMCORE_TOOLS_DIR) + "/peer_server/peer_server";
    std::string log = "/tmp/peers_bench.log";
    char* args[] = {&peer[0], const_cast<char*>("media"), const_cast<char*>("-l"), &log[0], nullptr};
    pid_t server = -1;
    posix_spawn(&server, peer.c_str(), nullptr, nullptr, args, environ);
    for (int i = 0; i < 500 && access(MEDIA_SERVER_READY_FLAG, F_OK) != 0; ++i) usleep(10000);
    MediaMsgInit(PROC_WEB);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    msgctl(g_echo_qid, IPC_RMID, nullptr);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    waitpid(echo, nullptr, 0);
    unlink(log.c_str());
    return 0;
}
