// A stand-in debug server for tests: the UDP socket on 127.0.0.1:9999 of the
// test's own network namespace.
#pragma once

#include "camcore/diag.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

class DebugListener {
public:
    DebugListener() {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int big = 1 << 20;
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        struct sockaddr_in a;
        memset(&a, 0, sizeof a);
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(DEBUG_SERVER_PORT);
        m_bound = bind(m_fd, (struct sockaddr*)&a, sizeof a) == 0;
    }
    ~DebugListener() { close(m_fd); }
    DebugListener(const DebugListener&) = delete;
    DebugListener& operator=(const DebugListener&) = delete;

    bool bound() const { return m_bound; }

    // The next datagram and its size; false when none comes within a generous
    // limit (it only keeps a broken print from hanging the test).
    bool Next(DebugDatagram* d, ssize_t* size = nullptr) {
        struct pollfd p = {m_fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return false;
        unsigned char buf[sizeof(DebugDatagram) + 64];
        memset(buf, 0x5A, sizeof buf);
        ssize_t n = recv(m_fd, buf, sizeof buf, MSG_TRUNC);
        memcpy(d, buf, sizeof *d);
        if (size) *size = n;
        return n >= 0;
    }

    // Text of the next datagram, or "<none>".
    std::string NextText() {
        DebugDatagram d;
        if (!Next(&d)) return "<none>";
        return std::string(d.text, strnlen(d.text, sizeof d.text));
    }

private:
    int m_fd = -1;
    bool m_bound = false;
};

// The 11-character prefix the print puts before the first chunk of this thread.
inline std::string ThreadPrefix() {
    char p[16];
    // Spelled out like the print's: "%#010x" drops the "0x" of a low word 0.
    snprintf(p, sizeof p, "0x%08x ", (unsigned)(uintptr_t)pthread_self());
    return p;
}
