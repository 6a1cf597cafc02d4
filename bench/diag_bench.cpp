// The diagnostic print beside its anchors: a filtered-out message beside one
// clock read, a passing one beside a raw 276-byte loopback datagram.
// Run inside tools/sandbox/camcore-sandbox (it binds 127.0.0.1:9999).
#include <benchmark/benchmark.h>

#include "camcore/diag.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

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

uint64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

// A raw datagram and a passing print alternate within one loop; "ratio" is
// print time over raw send time.
void BM_PrintPairedRatio(benchmark::State& state) {
    Sink sink;
    DebugMsgDrvInit(3);
    debug_setlevel(1);
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = DebugAddress();
    DebugDatagram d;
    memset(&d, 0, sizeof d);
    strcpy(d.text, "0x12345678 [BM_PrintPairedRatio:99]passing 1\n");
    int i = 0;
    auto rawSend = [&] { sendto(s, &d, sizeof d, MSG_DONTWAIT, (sockaddr*)&to, sizeof to); };
    auto print = [&] { DebugPrint(1, 7, "[%s:%u]passing %d\n\n", __func__, __LINE__, ++i); };
    uint64_t raw = 0, lib = 0;
    bool libFirst = false;
    for (auto _ : state) {
        // Which one goes first alternates, so neither gains from its place.
        uint64_t t0 = NowNs();
        libFirst ? print() : rawSend();
        uint64_t t1 = NowNs();
        libFirst ? rawSend() : print();
        uint64_t t2 = NowNs();
        raw += libFirst ? t2 - t1 : t1 - t0;
        lib += libFirst ? t1 - t0 : t2 - t1;
        libFirst = !libFirst;
    }
    close(s);
    state.counters["raw_ns"] = benchmark::Counter((double)raw, benchmark::Counter::kAvgIterations);
    state.counters["lib_ns"] = benchmark::Counter((double)lib, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = raw ? (double)lib / (double)raw : 0.0;
}
BENCHMARK(BM_PrintPairedRatio);

}  // namespace

BENCHMARK_MAIN();
