// Default gateway and host routes: read from /proc/net/route, changed with
// the route I/O controls or the route command.
#include <arpa/inet.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/net.h"
#include "diag/log.h"
#include "net/net_internal.h"

namespace {

// Answers route queries by reading the kernel's table afresh and parsing it line by line; no copy
// is kept, so a query made after a change sees the new table. The default gateway is changed with
// an ioctl on a short-lived socket, the broadcast host route by running the route command. Setting
// a gateway first deletes the ones found in the table, then adds the new one. Addresses stay in
// the form the table prints, which is also what s_addr holds, so a parsed value goes back into a
// request unconverted.
constexpr uint32_t kBroadcast = 0xFFFFFFFFu;
// The kernel may list one route more than once; a few deletes are enough.
constexpr int kMaxBroadcastDeletes = 8;

// The addresses are unsigned long to suit %lX in the scans; they are narrowed to 32 bits before
// being compared or returned.
struct RouteLine {
    char ifname[64];
    unsigned long dest, gateway, mask;
    unsigned flags;
};

// The mask is the eighth column, so the three counters before it are scanned just to get there,
// and a shorter line is refused.
bool ParseFull(const char* line, RouteLine* r) {
    int refcnt, use, metric;
    memset(r, 0, sizeof *r);
    return sscanf(line, "%63s\t%08lX\t%08lX\t%8X\t%d\t%d\t%d\t%08lX", r->ifname, &r->dest, &r->gateway,
                  &r->flags, &refcnt, &use, &metric, &r->mask) == 8;
}

// Stops after the flags, which is enough to find a gateway; the mask stays 0.
bool ParseHead(const char* line, RouteLine* r) {
    memset(r, 0, sizeof *r);
    return sscanf(line, "%63s\t%08lX\t%08lX\t%8X\t", r->ifname, &r->dest, &r->gateway, &r->flags) == 4;
}

int ChangeDefault(const char* func, uint32_t gw, unsigned long req) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "socket error\n");
        return -1;
    }
    struct rtentry rt;
    memset(&rt, 0, sizeof rt);
    struct sockaddr_in sin;
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = 0;
    memcpy(&rt.rt_dst, &sin, sizeof sin);
    memcpy(&rt.rt_genmask, &sin, sizeof sin);
    sin.sin_addr.s_addr = gw;
    memcpy(&rt.rt_gateway, &sin, sizeof sin);
    rt.rt_flags = RTF_UP | RTF_GATEWAY;
    int rc = ioctl(fd, req, &rt);
    // Saved before close(), which may overwrite errno.
    int err = errno;
    close(fd);
    if (rc < 0) {
        if (req == SIOCADDRT)
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "ioctl SIOCADDRT(%s)\n", strerror(err));
        else
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "ioctl SIOCDELRT\n");
        return -1;
    }
    return 0;
}

bool BroadcastRoutePresent(const char* ifname) {
    // The kernel lists a host route with the mask 255.255.255.255.
    return net_get_route(kBroadcast, 0, ifname) || net_get_route(kBroadcast, kBroadcast, ifname);
}

}  // namespace

namespace camcore {

// False means the table could not be opened; an empty list with true means it holds no routes.
bool NetReadRouteLines(const char* func, std::vector<std::string>* lines) {
    lines->clear();
    FILE* f = fopen(NET_PROC_ROUTE, "re");
    if (f == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "/proc/net/route\n");
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "INET (IPv4) not configured in this system.\n\n");
        return false;
    }
    char buf[512];
    // The table's first line holds the column titles.
    bool header = true;
    while (fgets(buf, sizeof buf, f) != nullptr) {
        if (header) {
            header = false;
            continue;
        }
        lines->emplace_back(buf);
        if (lines->size() >= NET_ROUTE_LINES_MAX) break;
    }
    fclose(f);
    return true;
}

}  // namespace camcore

extern "C" {

int net_search_gateway(const char* line, uint32_t* gw) {
    return net_search_gateway_by_ifname(nullptr, line, gw);
}

int net_search_gateway_by_ifname(const char* ifname, const char* line, uint32_t* gw) {
    if (line == nullptr) return -1;
    RouteLine r;
    if (!ParseHead(line, &r)) return -1;
    // Both flags are needed: a directly attached network is up but has no gateway.
    if ((r.flags & (RTF_UP | RTF_GATEWAY)) != (RTF_UP | RTF_GATEWAY)) return -1;
    if (ifname != nullptr && ifname[0] != '\0' && strcmp(ifname, r.ifname) != 0) return -1;
    if (gw != nullptr) *gw = static_cast<uint32_t>(r.gateway);
    return 0;
}

uint32_t net_get_gateway_by_ifname(const char* ifname) {
    std::vector<std::string> lines;
    if (!camcore::NetReadRouteLines(__FUNCTION__, &lines)) return 0;
    for (const std::string& l : lines) {
        uint32_t gw = 0;
        if (net_search_gateway_by_ifname(ifname, l.c_str(), &gw) == 0) return gw;
    }
    return 0;
}

uint32_t net_get_gateway(void) { return net_get_gateway_by_ifname(nullptr); }

int net_add_gateway(uint32_t gw) { return ChangeDefault(__FUNCTION__, gw, SIOCADDRT); }
int net_del_gateway(uint32_t gw) { return ChangeDefault(__FUNCTION__, gw, SIOCDELRT); }

// Works from a list read beforehand, so the deletes do not disturb the walk. A failed delete does
// not stop it.
int net_clean_gateway(void) {
    std::vector<std::string> lines;
    if (!camcore::NetReadRouteLines(__FUNCTION__, &lines)) return -1;
    for (const std::string& l : lines) {
        uint32_t gw = 0;
        if (net_search_gateway(l.c_str(), &gw) == 0) net_del_gateway(gw);
    }
    return 0;
}

// The clean must come first, or it would remove the new route as well.
int net_set_gateway(uint32_t gw) {
    net_clean_gateway();
    return net_add_gateway(gw);
}

int net_get_route(uint32_t dest, uint32_t mask, const char* ifname) {
    std::vector<std::string> lines;
    if (!camcore::NetReadRouteLines(__FUNCTION__, &lines)) return 0;
    for (const std::string& l : lines) {
        RouteLine r;
        if (!ParseFull(l.c_str(), &r)) continue;
        if (ifname != nullptr && strcmp(ifname, r.ifname) != 0) continue;
        if (static_cast<uint32_t>(r.dest) == dest && static_cast<uint32_t>(r.mask) == mask) return 1;
    }
    return 0;
}

// Looks first, so repeated calls do not add the route twice. The command's own result is not
// passed on.
int net_add_broardcast_route(const char* ifname) {
    if (!net_ifname_valid(ifname)) return -1;
    if (!BroadcastRoutePresent(ifname))
        camcore::NetRunArgv(__FUNCTION__, {"route", "add", "-host", "255.255.255.255", "dev", ifname});
    return 0;
}

int net_del_broardcast_route(const char* ifname) {
    if (!net_ifname_valid(ifname)) return -1;
    // The table is read again before each delete, so the loop ends as soon as the route is gone.
    for (int i = 0; i < kMaxBroadcastDeletes && BroadcastRoutePresent(ifname); ++i)
        camcore::NetRunArgv(__FUNCTION__, {"route", "del", "-host", "255.255.255.255", "dev", ifname});
    return 0;
}

}  // extern "C"
