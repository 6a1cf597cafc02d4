// Interface flags, addresses, hardware address and MTU through the socket
// I/O controls on a throw-away datagram socket.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "camcore/net.h"
#include "diag/clock.h"
#include "diag/log.h"
#include "net/net_internal.h"

namespace {

// Reads and changes interface settings, mostly by filling a zeroed ifreq with the name and passing
// it to an ioctl on a short-lived Sock. Address and netmask setters meet in SetAddr and flag
// changes in ChangeFlags, while net_set_hwaddr runs ifconfig commands instead. net_get_info
// gathers the separate readings into one record and logs them. IPv4 values stay in network byte
// order throughout; a failed address or netmask read gives kFail, and the int functions that read
// or set a value give -1.
constexpr uint32_t kFail = 0xFFFFFFFFu;

// Closes the socket on every path.
struct Sock {
    // Negative when no socket could be made; users test it before the first ioctl. A Sock must not
    // be copied, since both copies would close the same descriptor.
    int fd;
    Sock() : fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Sock() {
        if (fd >= 0) close(fd);
    }
};

// The cut passed in is IFNAMSIZ - 1, so the last byte stays zero from the memset and ends the
// name. A longer name is shortened, and a null one leaves the field empty.
void FillName(struct ifreq* ifr, const char* ifname, size_t cut) {
    memset(ifr, 0, sizeof *ifr);
    if (ifname != nullptr) strncpy(ifr->ifr_name, ifname, cut);
}

// The address setters share one template, as the callers expect; they
// serialise among themselves.
struct sockaddr_in g_addr_template = {};

// Copying into a sockaddr_in avoids reading the generic sockaddr through a pointer of another
// type. The value is not byte-swapped.
uint32_t AddrOf(const struct ifreq& ifr) {
    struct sockaddr_in sin;
    memcpy(&sin, &ifr.ifr_addr, sizeof sin);
    return sin.sin_addr.s_addr;
}

// Serves both address and netmask, because ifreq keeps the two in the same union and only the
// request code differs. func and reqname are used for the log alone.
int SetAddr(const char* func, const char* ifname, uint32_t addr, unsigned long req, const char* reqname) {
    Sock s;
    if (s.fd < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "%s: socket error\n\n", ifname ? ifname : "");
        return -1;
    }
    struct ifreq ifr;
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    g_addr_template.sin_family = AF_INET;
    g_addr_template.sin_port = 0;
    g_addr_template.sin_addr.s_addr = addr;
    memcpy(&ifr.ifr_addr, &g_addr_template, sizeof g_addr_template);
    if (ioctl(s.fd, req, &ifr) < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "%s: ioctl %s\n", ifname ? ifname : "", reqname);
        return -1;
    }
    return 0;
}

bool IsHexPair(const char* p) { return isxdigit(static_cast<unsigned char>(p[0])) && isxdigit(static_cast<unsigned char>(p[1])); }

// Six pairs and five colons make 17 characters. Pair i starts at 3 * i with its colon at 3 * i +
// 2, so i = 1 looks at 3, 4 and 5; the length test comes first to keep these indexes inside the
// text.
bool MacTextOk(const char* mac) {
    if (mac == nullptr || strlen(mac) != 17) return false;
    for (int i = 0; i < 6; ++i) {
        if (!IsHexPair(mac + 3 * i)) return false;
        if (i < 5 && mac[3 * i + 2] != ':') return false;
    }
    return true;
}

}  // namespace

extern "C" {

// A name must leave room for its terminator in ifr_name, hence n below IFNAMSIZ. Letters, digits,
// '.', '_' and '-' pass; blanks and slashes do not.
int net_ifname_valid(const char* ifname) {
    if (ifname == nullptr) return 0;
    size_t n = strlen(ifname);
    if (n == 0 || n >= IFNAMSIZ) return 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(ifname[i]);
        if (!isalnum(c) && c != '.' && c != '_' && c != '-') return 0;
    }
    return 1;
}

int net_get_flag(const char* ifname) {
    Sock s;
    if (s.fd < 0) {
        CAM_ERR("%s: socket error\n", ifname ? ifname : "");
        return -1;
    }
    struct ifreq ifr;
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    if (ioctl(s.fd, SIOCGIFFLAGS, &ifr) < 0) {
        CAM_ERR("%s: ioctl SIOCGIFFLAGS\n", ifname ? ifname : "");
        return -1;
    }
    // ifr_flags is a signed short, so a set top bit would make the result negative and look like
    // an error. The mask turns such a value, say 0xFFFF9003, back into 0x9003.
    return ifr.ifr_flags & 0xFFFF;
}

// Reads the current flags first so that bits named in neither set nor clear survive the write. A
// bit named in both ends up cleared.
static int ChangeFlags(const char* func, const char* ifname, int set, int clear) {
    Sock s;
    if (s.fd < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "%s: socket error\n", ifname ? ifname : "");
        return -1;
    }
    struct ifreq ifr;
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    if (ioctl(s.fd, SIOCGIFFLAGS, &ifr) < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "%s: ioctl SIOCGIFFLAGS\n", ifname ? ifname : "");
        return -1;
    }
    // Clearing IFF_UP (1) from 0x1003 writes back 0x1002.
    ifr.ifr_flags = static_cast<short>((ifr.ifr_flags | set) & ~clear);
    if (ioctl(s.fd, SIOCSIFFLAGS, &ifr) < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "%s: ioctl SIOCSIFFLAGS\n", ifname ? ifname : "");
        return -1;
    }
    return 0;
}

int net_set_flag(const char* ifname, int flags) { return ChangeFlags(__FUNCTION__, ifname, flags, 0); }
int net_clr_flag(const char* ifname, int flags) { return ChangeFlags(__FUNCTION__, ifname, 0, flags); }
int net_nic_up(const char* ifname) { return ChangeFlags(__FUNCTION__, ifname, IFF_UP | IFF_RUNNING, 0); }
// Only IFF_UP is cleared, although net_nic_up sets IFF_RUNNING as well.
int net_nic_down(const char* ifname) { return ChangeFlags(__FUNCTION__, ifname, 0, IFF_UP); }

// A failed flag read counts as down, so callers get 0 or 1 and no separate error.
int net_is_up(const char* ifname) {
    int f = net_get_flag(ifname);
    return f < 0 ? 0 : ((f & IFF_UP) ? 1 : 0);
}
int is_network_interface_up(const char* ifname) { return net_is_up(ifname); }

// IFF_RUNNING tells whether the link is operational; an interface can be up without it, for
// instance with no cable.
int is_network_connect(const char* ifname) {
    int f = net_get_flag(ifname);
    return f < 0 ? 0 : ((f & IFF_RUNNING) ? 1 : 0);
}
int Check_Link_Status(const char* ifname) { return is_network_connect(ifname); }

int is_network_device_exist(const char* ifname) {
    Sock s;
    if (s.fd < 0) {
        CAM_ERR("socket error\n\n");
        return 0;
    }
    struct ifreq ifr;
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    // Only ENODEV means absent. An interface without an IPv4 address also fails this request, but
    // with another errno, and still counts as present.
    if (ioctl(s.fd, SIOCGIFADDR, &ifr) < 0 && errno == ENODEV) return 0;
    return 1;
}

// Works on the caller's socket and leaves it open; net_get_ifaddr wraps it with a socket of its
// own.
uint32_t net_get_ip(int sock, const char* ifname) {
    struct ifreq ifr;
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    if (ioctl(sock, SIOCGIFADDR, &ifr) < 0) {
        CAM_ERR("%s: ioctl SIOCGIFADDR\n", ifname ? ifname : "");
        return kFail;
    }
    return AddrOf(ifr);
}

uint32_t net_get_ifaddr(const char* ifname) {
    Sock s;
    if (s.fd < 0) {
        CAM_ERR("%s: socket error\n\n", ifname ? ifname : "");
        return kFail;
    }
    return net_get_ip(s.fd, ifname);
}

int net_set_ifaddr(const char* ifname, uint32_t addr) {
    return SetAddr(__FUNCTION__, ifname, addr, SIOCSIFADDR, "SIOCSIFADDR");
}

uint32_t net_get_netmask(const char* ifname) {
    Sock s;
    if (s.fd < 0) {
        CAM_ERR("%s: socket error\n\n", ifname ? ifname : "");
        return kFail;
    }
    struct ifreq ifr;
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    if (ioctl(s.fd, SIOCGIFNETMASK, &ifr) < 0) {
        CAM_ERR("%s: ioctl SIOCGIFNETMASK\n", ifname ? ifname : "");
        return kFail;
    }
    return AddrOf(ifr);
}

int net_set_netmask(const char* ifname, uint32_t mask) {
    return SetAddr(__FUNCTION__, ifname, mask, SIOCSIFNETMASK, "SIOCSIFNETMASK");
}

int net_get_hwaddr(const char* ifname, uint8_t mac[6]) {
    if (mac == nullptr) return -1;
    Sock s;
    if (s.fd < 0) {
        CAM_ERR("%s: socket error\n\n", ifname ? ifname : "");
        return -1;
    }
    struct ifreq ifr;
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    if (ioctl(s.fd, SIOCGIFHWADDR, &ifr) < 0) {
        CAM_ERR("%s: ioctl SIOCGIFHWADDR. fd %d\n\n", ifname ? ifname : "", s.fd);
        return -1;
    }
    // mac is written only after the ioctl has succeeded, so a failure leaves the caller's bytes as
    // they were.
    memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
    return 0;
}

int net_set_hwaddr(const char* ifname, const char* mac) {
    // Both texts are checked before the first command, so a bad one leaves the interface
    // untouched.
    if (!net_ifname_valid(ifname) || !MacTextOk(mac)) return -1;
    int ret = 0;
    const std::string name(ifname);
    // The address is changed while the interface is down. A failing step sets ret but does not
    // stop the sequence, so the final "up" is tried even when "down" or the change failed.
    if (camcore::NetRunArgv(__FUNCTION__, {"ifconfig", name, "down"}) != 0) ret = -1;
    camcore::PollSleep(1000);
    // This joined line is for the log; the command itself gets its arguments one by one.
    std::string line = "ifconfig " + name + " hw ether " + mac;
    CAM_INFO("cmd: %s\n\n", line.c_str());
    if (camcore::NetRunArgv(__FUNCTION__, {"ifconfig", name, "hw", "ether", mac}) != 0) ret = -1;
    camcore::PollSleep(1000);
    if (camcore::NetRunArgv(__FUNCTION__, {"ifconfig", name, "up"}) != 0) ret = -1;
    return ret;
}

int net_get_mtu(const char* ifname) {
    Sock s;
    if (s.fd < 0) {
        CAM_ERR("ioctl fail %s\n", ifname ? ifname : "");
        return -1;
    }
    struct ifreq ifr;
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    if (ioctl(s.fd, SIOCGIFMTU, &ifr) < 0) {
        CAM_ERR("ioctl fail %s\n", ifname ? ifname : "");
        return -1;
    }
    return ifr.ifr_mtu;
}

int net_set_mtu(const char* ifname, int mtu) {
    printf("set %s to mtu:%d\n", ifname ? ifname : "", mtu);
    Sock s;
    if (s.fd < 0) {
        CAM_ERR("ioctl fail %s SIOCSIFMTU %d\n", ifname ? ifname : "", mtu);
        return -1;
    }
    struct ifreq ifr;
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    // The range is not checked here; a size the driver refuses comes back as -1.
    ifr.ifr_mtu = mtu;
    if (ioctl(s.fd, SIOCSIFMTU, &ifr) < 0) {
        CAM_ERR("ioctl fail %s SIOCSIFMTU %d\n", ifname ? ifname : "", mtu);
        return -1;
    }
    return 0;
}

int net_set_all_mtu(int mtu) {
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        CAM_ERR("getifaddrs failed \n\n");
        return -1;
    }
    // getifaddrs gives an entry per address, so an interface may appear more than once and simply
    // gets the same MTU again. A refused MTU is logged by net_set_mtu but does not change the
    // result.
    for (struct ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
        if (p->ifa_name == nullptr || strcmp(p->ifa_name, "lo") == 0) continue;
        net_set_mtu(p->ifa_name, mtu);
    }
    freeifaddrs(list);
    return 0;
}

int get_netmask_prefix_len(uint32_t mask) {
    uint32_t m = ntohl(mask);
    if (m == 0) return 0;
    int zeros = 0;
    while ((m & 1u) == 0) {
        m >>= 1;
        ++zeros;
    }
    return 32 - zeros;
}

char* get_ip_str(uint32_t addr, char* buf, int size) {
    if (buf == nullptr || size <= 0) return buf;
    // Taking the bytes in memory order prints a network-order address correctly on any host. The
    // longest text needs 16 bytes; a smaller buffer gets it shortened.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&addr);
    snprintf(buf, static_cast<size_t>(size), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return buf;
}

int net_get_info(const char* ifname, NET_INFO* out) {
    if (out == nullptr) return -1;
    // Zeroed first, so after a failure the fields not yet reached are 0 while those already read
    // keep their values.
    memset(out, 0, sizeof *out);
    Sock s;
    if (s.fd < 0) {
        CAM_ERR("%s: socket error\n\n", ifname ? ifname : "");
        return -1;
    }
    struct ifreq ifr;
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    if (ioctl(s.fd, SIOCGIFADDR, &ifr) < 0) {
        CAM_ERR("%s: ioctl SIOCGIFADDR\n", ifname ? ifname : "");
        return -1;
    }
    out->ip = AddrOf(ifr);
    // The last answer still lies in the union, so the request is built afresh.
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    if (ioctl(s.fd, SIOCGIFNETMASK, &ifr) < 0) {
        CAM_ERR("%s: ioctl SIOCGIFNETMASK\n", ifname ? ifname : "");
        return -1;
    }
    out->netmask = AddrOf(ifr);
    FillName(&ifr, ifname, IFNAMSIZ - 1);
    if (ioctl(s.fd, SIOCGIFHWADDR, &ifr) < 0) {
        CAM_ERR("%s: ioctl SIOCGIFHWADDR\n", ifname ? ifname : "");
        return -1;
    }
    memcpy(out->hwaddr, ifr.ifr_hwaddr.sa_data, 6);
    // These two do not fail the call; dns may hold 0xFFFFFFFF or 0 as net_get_dns returns it.
    out->gateway = net_get_gateway_by_ifname(ifname);
    out->dns = net_get_dns();

    // Each address needs its own buffer, as get_ip_str returns the one it was given and all three
    // are read by the same snprintf.
    char a[16], m[16], g[16];
    char line[512];
    const uint8_t* h = out->hwaddr;
    snprintf(line, sizeof line,
             "%s ifaddr=0x%x [%s] netmask=0x%x [%s] hwaddr=%02x:%02x:%02x:%02x:%02x:%02x gateway=0x%x [%s] ",
             ifname ? ifname : "", out->ip, get_ip_str(out->ip, a, sizeof a), out->netmask,
             get_ip_str(out->netmask, m, sizeof m), h[0], h[1], h[2], h[3], h[4], h[5], out->gateway,
             get_ip_str(out->gateway, g, sizeof g));
    CAM_INFO("%s\n", line);
    return 0;
}

}  // extern "C"
