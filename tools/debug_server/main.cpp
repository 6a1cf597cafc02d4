// debug_server: the reference debug server.  Receives the library's debug
// datagrams on UDP 127.0.0.1:9999 and prints one line per datagram:
//
//   [2026-12-22 10:00:00] proc 3 level 1 way 7: 0x7f3a1c40 [MsgInit:41]open existed queue, ...
//   [+] proc 3 level 1 way 7: ...rest of a long message...
//   time zone from proc 3: CST-8
//
// A chunk that starts a message carries its sending time; the chunks that
// continue it show "[+]".  Chunks are not joined again: those of two threads
// of one process may interleave and only the first carries the thread prefix.
// Line feeds at the end of a chunk are dropped; any other control character
// of the text is shown escaped (\n, \r, \xNN, and \\ for a backslash), so no
// sender can forge lines or drive the terminal.  Tabs are kept.
//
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
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

volatile sig_atomic_t g_stop = 0;

void OnStop(int) { g_stop = 1; }

// The sender's text made safe for one output line.
std::string Shown(const char* text, size_t len) {
    while (len > 0 && text[len - 1] == '\n') --len;
    std::string out;
    out.reserve(len);
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = (unsigned char)text[i];
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += '\t'; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char esc[8];
                snprintf(esc, sizeof esc, "\\x%02x", c);
                out += esc;
            } else {
                out += (char)c;
            }
        }
    }
    return out;
}

std::string When(uint32_t time_field) {
    if (time_field == 0) return "[+]";
    time_t t = (time_t)time_field;
    struct tm tm;
    char buf[40];
    if (localtime_r(&t, &tm) == nullptr || strftime(buf, sizeof buf, "[%Y-%m-%d %H:%M:%S]", &tm) == 0)
        snprintf(buf, sizeof buf, "[%u]", (unsigned)time_field);
    return buf;
}

// One line for one datagram of size bytes (at most sizeof(DebugDatagram) of
// it in d).
void PrintDatagram(FILE* out, const DebugDatagram& d, size_t size) {
    if (size < offsetof(DebugDatagram, text)) {
        fprintf(out, "short datagram of %zu bytes\n", size);
        return;
    }
    // The text is the sender's; never trust it to be terminated.
    size_t room = size - offsetof(DebugDatagram, text);
    if (room > sizeof d.text) room = sizeof d.text;
    std::string text = Shown(d.text, strnlen(d.text, room));
    if (d.magic == DEBUG_MSG_TIMEZONE) {
        fprintf(out, "time zone from proc %d: %s\n", (int)d.process, text.c_str());
    } else if (d.magic == DEBUG_MSG_MAGIC) {
        fprintf(out, "%s proc %d level %u way %u: %s\n", When(d.time).c_str(), (int)d.process, (unsigned)d.level,
                (unsigned)d.way, text.c_str());
    } else {
        fprintf(out, "unknown datagram %#x from proc %d\n", (unsigned)d.magic, (int)d.process);
    }
}

void Usage(const char* argv0) { fprintf(stderr, "usage: %s [-o FILE] [-p PORT]\n", argv0); }

}  // namespace

int main(int argc, char** argv) {
    const char* outPath = nullptr;
    long port = DEBUG_SERVER_PORT;
    int opt;
    while ((opt = getopt(argc, argv, "o:p:h")) != -1) {
        switch (opt) {
        case 'o': outPath = optarg; break;
        case 'p': {
            char* end = nullptr;
            port = strtol(optarg, &end, 10);
            if (end == optarg || *end != '\0') port = -1;
            break;
        }
        default: Usage(argv[0]); return opt == 'h' ? 0 : 2;
        }
    }
    if (optind != argc || port <= 0 || port > 65535) {
        Usage(argv[0]);
        return 2;
    }

    FILE* out = stdout;
    if (outPath) {
        out = fopen(outPath, "ae");
        if (!out) {
            fprintf(stderr, "debug_server: cannot open %s: %s\n", outPath, strerror(errno));
            return 1;
        }
    }

    // The stop signals are taken only while waiting, so none is lost between
    // the test of the flag and the wait.
    sigset_t stops, waitMask;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        fprintf(stderr, "debug_server: socket: %s\n", strerror(errno));
        return 1;
    }
    // Room for bursts: the print never waits for us, so what does not fit is lost.
    int rcvbuf = 1 << 20;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((uint16_t)port);
    if (bind(s, (struct sockaddr*)&addr, sizeof addr) != 0) {
        fprintf(stderr, "debug_server: bind 127.0.0.1:%ld: %s\n", port, strerror(errno));
        return 1;
    }
    fprintf(stderr, "debug_server: listening on 127.0.0.1:%ld\n", port);

    DebugDatagram d;
    struct pollfd pfd = {s, POLLIN, 0};
    while (!g_stop) {
        int r = ppoll(&pfd, 1, nullptr, &waitMask);
        if (r < 0 && errno != EINTR) {
            fprintf(stderr, "debug_server: poll: %s\n", strerror(errno));
            break;
        }
        // Drain everything that has arrived, also after a stop signal.
        for (;;) {
            memset(&d, 0, sizeof d);
            ssize_t n = recv(s, &d, sizeof d, MSG_DONTWAIT | MSG_TRUNC);
            if (n < 0) break;
            PrintDatagram(out, d, (size_t)n < sizeof d ? (size_t)n : sizeof d);
        }
        fflush(out);
    }
    close(s);
    if (out != stdout) fclose(out);
    return 0;
}
