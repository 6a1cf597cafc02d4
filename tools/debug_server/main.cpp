// debug_server: the reference debug server.  Receives the library's debug
// datagrams on UDP 127.0.0.1:9999 and prints one line per message:
//
//   [2026-12-22 10:00:00] proc 3 level 1: 0x7f3a1c40 [MsgInit:41]open existed queue, ...
//   time zone from proc 3: CST-8
//
// Chunks of one message are joined again (per sender) before printing.
// Stops on SIGTERM or SIGINT after printing what has already arrived.
//
//   debug_server [-o FILE] [-p PORT]
#include "camcore/diag.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace {

struct Pending {
    uint32_t time = 0;
    uint32_t level = 0;
    std::string text;
};

class Printer {
public:
    explicit Printer(FILE* out) : m_out(out) {}

    void Handle(const DebugDatagram& d, size_t size) {
        if (size < offsetof(DebugDatagram, text)) return;
        // The text is the sender's; never trust it to be terminated.
        size_t room = size - offsetof(DebugDatagram, text);
        std::string text(d.text, strnlen(d.text, room < sizeof d.text ? room : sizeof d.text));
        if (d.magic == DEBUG_MSG_TIMEZONE) {
            fprintf(m_out, "time zone from proc %d: %s\n", (int)d.process, text.c_str());
            fflush(m_out);
            return;
        }
        if (d.magic != DEBUG_MSG_MAGIC) {
            fprintf(m_out, "unknown datagram %#x from proc %d\n", (unsigned)d.magic, (int)d.process);
            fflush(m_out);
            return;
        }
        Pending& p = m_pending[d.process];
        if (d.time != 0) {  // the first chunk of a new message
            Flush(d.process, p);
            p.time = d.time;
            p.level = d.level;
        }
        p.text += text;
        if (!p.text.empty() && p.text.back() == '\n') Flush(d.process, p);
    }

    void FlushAll() {
        for (auto& entry : m_pending) Flush(entry.first, entry.second);
    }

private:
    void Flush(int process, Pending& p) {
        if (p.text.empty()) return;
        while (!p.text.empty() && p.text.back() == '\n') p.text.pop_back();
        char when[32] = "----------- --:--:--";
        if (p.time != 0) {
            time_t t = (time_t)p.time;
            struct tm tm;
            if (localtime_r(&t, &tm)) strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
        }
        fprintf(m_out, "[%s] proc %d level %u: %s\n", when, process, (unsigned)p.level, p.text.c_str());
        fflush(m_out);
        p.text.clear();
        p.time = 0;
    }

    FILE* m_out;
    std::map<int, Pending> m_pending;
};

void Usage(const char* argv0) {
    fprintf(stderr, "usage: %s [-o FILE] [-p PORT]\n", argv0);
}

}  // namespace

int main(int argc, char** argv) {
    const char* outPath = nullptr;
    int port = DEBUG_SERVER_PORT;
    int opt;
    while ((opt = getopt(argc, argv, "o:p:h")) != -1) {
        switch (opt) {
        case 'o': outPath = optarg; break;
        case 'p': port = atoi(optarg); break;
        default: Usage(argv[0]); return opt == 'h' ? 0 : 2;
        }
    }
    if (port <= 0 || port > 65535) {
        Usage(argv[0]);
        return 2;
    }

    FILE* out = stdout;
    if (outPath) {
        out = fopen(outPath, "a");
        if (!out) {
            fprintf(stderr, "debug_server: cannot open %s: %s\n", outPath, strerror(errno));
            return 1;
        }
    }

    // The stop signals are taken only while waiting, so none is lost.
    sigset_t stops, waitMask;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    static volatile sig_atomic_t stop = 0;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = [](int) { stop = 1; };
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        fprintf(stderr, "debug_server: socket: %s\n", strerror(errno));
        return 1;
    }
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((uint16_t)port);
    if (bind(s, (struct sockaddr*)&addr, sizeof addr) != 0) {
        fprintf(stderr, "debug_server: bind 127.0.0.1:%d: %s\n", port, strerror(errno));
        return 1;
    }
    fprintf(stderr, "debug_server: listening on 127.0.0.1:%d\n", port);

    Printer printer(out);
    DebugDatagram d;
    struct pollfd pfd = {s, POLLIN, 0};
    while (!stop) {
        int r = ppoll(&pfd, 1, nullptr, &waitMask);
        if (r < 0 && errno != EINTR) break;
        // Drain everything that has arrived, also after a stop signal.
        for (;;) {
            ssize_t n = recv(s, &d, sizeof d, MSG_DONTWAIT);
            if (n < 0) break;
            printer.Handle(d, (size_t)n);
        }
    }
    printer.FlushAll();
    close(s);
    if (out != stdout) fclose(out);
    return 0;
}
