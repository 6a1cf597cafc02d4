// The diagnostic print beside its anchors: a filtered-out message beside one
// clock read, a passing one beside a raw 276-byte loopback datagram.  The
// *PairedRatio cases time both in one loop and report lib/raw as "ratio".
// Run inside tools/sandbox/camcore-sandbox (it binds 127.0.0.1:9999).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>

#include "camcore/diag.h"
#include "paired.h"

namespace {

using camcore_bench::Paired;

sockaddr_in DebugAddress() {
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(DEBUG_SERVER_PORT);
    return a;
}

// Drains 127.0.0.1:9999 so that sends find room, as a debug server would.
class Sink {
public:
    Sink() {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        int big = 1 << 22;
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        sockaddr_in a = DebugAddress();
        bind(m_fd, (sockaddr*)&a, sizeof a);
        m_thread = std::thread([this] {
            char buf[512];
            while (!m_stop) {
                pollfd p = {m_fd, POLLIN, 0};
                if (poll(&p, 1, 50) == 1) {
                    while (recv(m_fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
                    }
                }
            }
        });
    }
    ~Sink() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }

private:
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_ClockGettime(benchmark::State& state) {
    timespec ts;
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC, &ts);
        benchmark::DoNotOptimize(ts);
    }
}
BENCHMARK(BM_ClockGettime);

void BM_DebugPrintFiltered(benchmark::State& state) {
    debug_setlevel(1);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(DebugPrint(8, 7, "[%s:%u]filtered %d\n\n", __func__, __LINE__, ++i));
}
BENCHMARK(BM_DebugPrintFiltered);

void BM_RawSendto276(benchmark::State& state) {
    Sink sink;
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = DebugAddress();
    DebugDatagram d;
    memset(&d, 0, sizeof d);
    strcpy(d.text, "0x12345678 [BM_DebugPrintPassing:99]passing 1\n");
    for (auto _ : state) {
        sendto(s, &d, sizeof d, MSG_DONTWAIT, (sockaddr*)&to, sizeof to);
    }
    close(s);
}
BENCHMARK(BM_RawSendto276);

void BM_DebugPrintPassing(benchmark::State& state) {
    Sink sink;
    DebugMsgDrvInit(3);
    debug_setlevel(1);
    int i = 0;
    for (auto _ : state) DebugPrint(1, 7, "[%s:%u]passing %d\n\n", __func__, __LINE__, ++i);
}
BENCHMARK(BM_DebugPrintPassing);

// A filtered-out message (level 8 against the mask 1) beside one clock read:
// it should cost little more than the read it makes.
void BM_FilteredPairedRatio(benchmark::State& state) {
    debug_setlevel(1);
    int n = 0;
    timespec ts;
    Paired(
        state, [&] { benchmark::DoNotOptimize(DebugPrint(8, 7, "[%s:%u]filtered %d\n\n", __func__, __LINE__, ++n)); },
        [&] {
            clock_gettime(CLOCK_MONOTONIC, &ts);
            benchmark::DoNotOptimize(ts);
        },
        64);
}
BENCHMARK(BM_FilteredPairedRatio);

// A passing one-chunk message beside one raw 276-byte datagram to the same
// address: formatting, two buffers and the chunking on top of the send.
void BM_PrintPairedRatio(benchmark::State& state) {
    Sink sink;
    DebugMsgDrvInit(3);
    debug_setlevel(1);
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = DebugAddress();
    DebugDatagram d;
    memset(&d, 0, sizeof d);
    strcpy(d.text, "0x12345678 [BM_PrintPairedRatio:99]passing 1\n");
    int n = 0;
    Paired(
        state, [&] { DebugPrint(1, 7, "[%s:%u]passing %d\n\n", __func__, __LINE__, ++n); },
        [&] { sendto(s, &d, sizeof d, MSG_DONTWAIT, (sockaddr*)&to, sizeof to); });
    close(s);
}
BENCHMARK(BM_PrintPairedRatio);

}  // namespace

BENCHMARK_MAIN();
