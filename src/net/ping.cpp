// ICMP echo checks on a raw socket.  Every wait is bounded by the
// monotonic clock, so datagrams of others cannot keep a caller waiting.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "camcore/net.h"
#include "diag/clock.h"
#include "diag/log.h"

namespace {

// Sends ICMP echo requests and reports 1 when a matching reply arrives, else 0. icmp_ping resolves
// one host and waits in recv_reply with poll; NetworkPing sends up to three rounds to one address
// or the built-in list and reads in between pauses. Both build packets with send_ping and
// recognise replies in handle_pkt by an id taken from the process id. icmp_ping calls take turns
// through g_ping_flag, which NetworkPing does not use.
constexpr int kPayload = 56;
// Receive buffers must have this size, since recv_reply passes it to recvfrom without knowing the
// real one. It also limits the packet in send_ping.
constexpr int kRecvSize = 1500;
// Datagrams of others skipped in one attempt before it ends anyway.
constexpr int kMaxSkipped = 1000;

// 1 is free, 0 is held.
std::atomic<int> g_ping_flag{1};

uint64_t NowMs() {
    uint64_t t = 0;
    camcore::MonotonicMs(&t);
    return t;
}

// Holds the ping flag from construction to the end of the scope.
struct PingFlag {
    PingFlag() {
        int one = 1;
        while (!g_ping_flag.compare_exchange_weak(one, 0)) {
            // A failed exchange overwrites one with the value it found. Without the reset the next
            // try could match 0 and take a flag that is still held.
            one = 1;
            camcore::PollSleep(1000);
        }
    }
    ~PingFlag() { g_ping_flag.store(1); }
};

// Needs the privilege for raw sockets. Such a socket also sees ICMP traffic meant for other
// programs, which is why replies are filtered by id.
int RawSocket() { return socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP); }

bool NonBlocking(int fd) {
    int fl = fcntl(fd, F_GETFL, 0);
    return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0;
}

// memcpy allows odd addresses. The bytes are not swapped, so id and sequence are in host order
// both in the packet and when read back.
uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

void Store16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }

// Call before send_ping: it leaves bytes 6 and 7 alone but includes them in the checksum.
void PutSeq(uint8_t* buffer, uint16_t seq) { Store16(buffer + 6, seq); }

}  // namespace

extern "C" {

// The null entry ends the loop in NetworkPing and must stay last.
const char* ping_ip_list[6] = {"8.8.8.8", "114.114.114.114", "223.5.5.5", "1.1.1.1", "208.67.222.222", nullptr};

uint16_t cal_chksum(const void* data, int length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    int n = length;
    while (n > 1) {
        sum += Load16(p);
        p += 2;
        n -= 2;
    }
    if (n == 1) {
        // An odd last byte is summed as if a zero byte followed it.
        uint8_t last[2] = {*p, 0};
        sum += Load16(last);
    }
    // The first fold can itself carry, so a second follows: 0x2FFFE becomes 0x10000, then 0x10001,
    // whose low half 0x0001 is inverted to 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFFu);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

int send_ping(uint8_t* buffer, int payload_len, int sock, const struct sockaddr_in* address, uint16_t id) {
    // The payload must hold at least the 8 bytes of send time, and buffer must have room for the
    // payload plus the 8-byte header.
    if (buffer == nullptr || address == nullptr || payload_len < 8 || payload_len > kRecvSize - 8) return -1;
    const int len = 8 + payload_len;
    buffer[0] = 8;
    buffer[1] = 0;
    // The checksum field has to be zero while the sum is taken; the result is stored once the
    // payload is complete.
    Store16(buffer + 2, 0);
    Store16(buffer + 4, id);
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // 8 bytes of send time on every ABI, as the camera's 32-bit timeval.
    uint32_t t[2] = {static_cast<uint32_t>(tv.tv_sec), static_cast<uint32_t>(tv.tv_usec)};
    memcpy(buffer + 8, t, sizeof t);
    // With a payload of 56 this fills bytes 16 to 63.
    memset(buffer + 16, 0xFF, static_cast<size_t>(payload_len - 8));
    Store16(buffer + 2, cal_chksum(buffer, len));
    ssize_t r = sendto(sock, buffer, static_cast<size_t>(len), 0, reinterpret_cast<const struct sockaddr*>(address),
                       sizeof *address);
    return r == len ? 0 : -1;
}

int handle_pkt(const uint8_t* datagram, int length, const struct sockaddr_in* address, const struct timeval* time,
               uint16_t id) {
    if (datagram == nullptr || length < 20) return -1;
    // A raw IPv4 socket delivers the IP header too, its length counted in 4-byte words: 0x45 gives
    // 5 * 4 = 20. At least 8 bytes of ICMP must follow it.
    const int ihl = (datagram[0] & 0x0F) * 4;
    if (ihl < 20 || length - ihl < 8) return -1;
    const uint8_t* icmp = datagram + ihl;
    // Type 0 is an echo reply. Our own request, type 8, can also arrive here when the target is
    // this host.
    if (icmp[0] != 0) return -1;
    return Load16(icmp + 4) == id ? 0 : -1;
}

int recv_reply(uint8_t* buffer, int sock, const struct sockaddr_in* address, const struct timeval* time,
               uint16_t id, unsigned timeout_ms) {
    if (buffer == nullptr) return -1;
    const uint64_t start = NowMs();
    uint64_t waited = 0;  // poll time-outs that ran out: a floor for the elapsed time
    for (;;) {
        const uint64_t elapsed = std::max(NowMs() - start, waited);
        if (elapsed >= timeout_ms) break;
        // Slices of at most 1000 ms keep the value within poll's int and bring the clock check
        // round again. A timeout of 2500 waits 1000, 1000 and 500.
        const int left = static_cast<int>(std::min<uint64_t>(timeout_ms - elapsed, 1000));
        struct pollfd pfd = {sock, POLLIN, 0};
        int pr = poll(&pfd, 1, left);
        // An interrupted poll goes back to the deadline check, so signals do not restart the full
        // wait.
        if (pr < 0 && errno == EINTR) continue;
        if (pr < 0) break;
        if (pr == 0) {
            waited += static_cast<uint64_t>(left);
            continue;
        }
        struct sockaddr_in from;
        socklen_t fl = sizeof from;
        ssize_t n = recvfrom(sock, buffer, kRecvSize, 0, reinterpret_cast<struct sockaddr*>(&from), &fl);
        if (n < 0) continue;
        if (handle_pkt(buffer, static_cast<int>(n), address, time, id) == 0) {
            // handle_pkt has already shown that this header and 8 ICMP bytes lie within the
            // datagram.
            const int ihl = (buffer[0] & 0x0F) * 4;
            char text[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            CAM_LOG_AS("icmp_ping", DEBUG_LEVEL_INFO, "recv icmp reply from %s,icmp_id=%d,icmp_seq=%d\n\n", text,
                       Load16(buffer + ihl + 4), Load16(buffer + ihl + 6));
            return 0;
        }
    }
    CAM_LOG_AS("icmp_ping", DEBUG_LEVEL_INFO, "ping time out\n\n");
    return -1;
}

int icmp_ping(const char* host, unsigned timeout_ms) {
    if (host == nullptr || host[0] == '\0') {
        CAM_ERR("invalid addr_url(%s)\n\n", host ? host : "(null)");
        return 0;
    }
    // Taken before the name lookup, so waiting callers also wait for that; the destructor frees it
    // on each return.
    PingFlag flag;
    uint32_t addr = gethostbyname_timeout(host, 5);
    if (addr == 0) addr = gethostbyname_timeout(host, 5);
    if (addr == 0) {
        CAM_ERR("Faile to resolve %s\n", host);
        return 0;
    }
    int sock = RawSocket();
    if (sock < 0) {
        CAM_ERR("RAW socket created error\n");
        return 0;
    }
    // Keeps recvfrom from blocking past the deadline if poll announced a datagram that is then
    // gone.
    NonBlocking(sock);
    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = addr;
    uint8_t buf[kRecvSize];
    memset(buf, 0, sizeof buf);
    const uint16_t id = static_cast<uint16_t>(getpid() & 0xFFFF);
    PutSeq(buf, 0);
    struct timeval sent;
    gettimeofday(&sent, nullptr);
    if (send_ping(buf, kPayload, sock, &to, id) != 0) {
        CAM_ERR("error : ping sendto error\n\n");
        close(sock);
        return 0;
    }
    int ok = recv_reply(buf, sock, &to, &sent, id, timeout_ms) == 0 ? 1 : 0;
    close(sock);
    return ok;
}

int NetworkPing(const char* address) {
    const char* func = "icmp_ping_old";
    int sock = RawSocket();
    if (sock < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "error : socket\n");
        return 0;
    }
    int fl = fcntl(sock, F_GETFL, 0);
    if (fl < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "error : fcntl(sockfd, F_GETFL, 0)\n");
        close(sock);
        return 0;
    }
    fcntl(sock, F_SETFL, fl | O_NONBLOCK);
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "Icmp ping start.\n\n");
    const uint16_t id = static_cast<uint16_t>(getpid() & 0xFFFF);
    uint8_t buf[kRecvSize];
    const uint64_t start = NowMs();
    uint64_t total = 0;  // counted time: the pauses, or the clock when it ran further
    // In silence a round takes ten pauses of 100 and one more at its end, so by the pauses alone
    // rounds start at 0, 1100 and 2200, and the third stops once total reaches 3000.
    for (int k = 0; k < 3 && total <= 2999; ++k) {
        memset(buf, 0, sizeof buf);
        // A given address makes one pass; null walks the list to its end.
        for (int i = 0; address != nullptr ? i < 1 : ping_ip_list[i] != nullptr; ++i) {
            const char* dst = address != nullptr ? address : ping_ip_list[i];
            struct sockaddr_in to;
            memset(&to, 0, sizeof to);
            to.sin_family = AF_INET;
            // Only dotted IPv4 text is accepted. Other text is skipped without a lookup, and the
            // round then just waits.
            if (inet_pton(AF_INET, dst, &to.sin_addr) != 1) continue;
            PutSeq(buf, static_cast<uint16_t>(k));
            // The result is ignored so that one unreachable server does not keep the others from
            // being tried.
            send_ping(buf, kPayload, sock, &to, id);
        }
        const uint64_t attempt_start = total;
        int skipped = 0;
        for (;;) {
            struct sockaddr_in from;
            socklen_t fromlen = sizeof from;
            ssize_t n = recvfrom(sock, buf, kRecvSize, 0, reinterpret_cast<struct sockaddr*>(&from), &fromlen);
            // The first reply with our id is enough, whichever server sent it. The sequence is not
            // compared, so a late answer to an earlier round counts too.
            if (n > 0 && handle_pkt(buf, static_cast<int>(n), nullptr, nullptr, id) == 0) {
                const int ihl = (buf[0] & 0x0F) * 4;
                CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "recv icmp reply icmp_id=%d,icmp_seq=%d\n\n",
                           Load16(buf + ihl + 4), Load16(buf + ihl + 6));
                close(sock);
                return 1;
            }
            if (n > 0) {
                // No pause follows a foreign datagram, so a steady stream of them is ended by this
                // count or by the clock below.
                if (++skipped >= kMaxSkipped) break;
            } else {
                camcore::PollSleep(100000);
                total += 100;
            }
            // Takes the clock when it is ahead of the counted pauses, for example after slow
            // sends.
            total = std::max(total, NowMs() - start);
            if (total - attempt_start >= 1000 || total > 2999) break;
        }
        camcore::PollSleep(100000);
        total += 100;
    }
    close(sock);
    return 0;
}

int NetworkStatus(void) { return NetworkPing(nullptr); }

}  // extern "C"
