// The DHCP client, wireless interface names, the broadcast socket and MAC
// address text.
#include <netinet/in.h>
#include <strings.h>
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
#include "system/procfs.h"
#include "util/spawn.h"

namespace {

// Picks the wireless interface names from marker files, starts and stops the DHCP client, opens a
// bound broadcast socket and formats or checks MAC text. Both name getters go through
// WirelessMatch and so follow the same table row; the markers are probed again on each call.
// Commands go through NetRunArgv, which passes an argument list to SpawnWait and logs a failure in
// the caller's name.
struct WirelessRow {
    const char* flag;
    const char* station;
    const char* ap;
};

// Order matters: when several marker files exist, the first row wins.
const WirelessRow kWireless[] = {
    {"/opt/ch/flag.7601.danale", "ra0", "ra0"},
    {"/opt/ch/flag.7601.mstar.new", "ra0", "p2p0"},
    {"/opt/ch/flag.7601.mstar.sta.only", "wlan0", "wlan0"},
    {"/opt/ch/flag.ssw101.mstar", "wlan0", "p2p0"},
    {"/opt/ch/flag.atbm6032", "wlan0", "p2p0"},
    {"/opt/ch/flag.ssw105at", "wlan0", "wlan0"},
    {"/opt/ch/flag.ssv6x5x", "wlan0", "p2p0"},
    {"/opt/ch/flag.aic8800", "wlan0", "wlan0"},
};

const WirelessRow* WirelessMatch() {
    for (const WirelessRow& r : kWireless)
        if (access(r.flag, F_OK) == 0) return &r;
    return nullptr;
}

// Compared without regard to case, so the mixed spelling in the table makes no difference.
const char* const kPlaceholderMacs[] = {
    "00:11:22:33:44:55", "00:00:23:34:45:66", "00:30:1b:ba:02:db", "00:11:11:11:11:11",
    "de:ad:be:ef:00:00", "de:ad:be:af:00:00", "00:AA:BB:CC:DD:EE", "00:e0:0a:dd:00:00",
};

}  // namespace

namespace camcore {

int NetRunArgv(const char* func, const std::vector<std::string>& argv, const char* display) {
    std::vector<const char*> args;
    std::string joined;
    for (const std::string& a : argv) {
        // These pointers refer to the strings in argv, which must stay unchanged until SpawnWait
        // returns.
        args.push_back(a.c_str());
        if (!joined.empty()) joined += ' ';
        joined += a;
    }
    // The argument array has to end with a null pointer.
    args.push_back(nullptr);
    int err = 0;
    int status = SpawnWait(args[0], args.data(), nullptr, &err);
    if (status != 0)
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "call cmd (%s) fail\n\n", display ? display : joined.c_str());
    return status;
}

}  // namespace camcore

extern "C" {

int net_enable_dhcpcd(void) {
    // The result is ignored, since having no old client to kill is no reason not to start one. The
    // return value is that of the start alone.
    camcore::NetRunArgv(__FUNCTION__, {"killall", "-9", "dhcpcd"});
    return camcore::NetRunArgv(__FUNCTION__, {"/mnt/nfs/dhcpcd"});
}

int net_disable_dhcpcd(void) { return camcore::NetRunArgv(__FUNCTION__, {"killall", "-9", "dhcpcd"}); }

// Searches the command lines for text such as "udhcpc -i eth0", so a client counts only when -i
// with the name directly follows the program name.
int is_dhcp(const char* ifname) {
    if (ifname == nullptr) return 0;
    // The process list is read from /proc: nothing of the name reaches a shell.
    const std::string want = std::string("udhcpc -i ") + ifname;
    int found = 0;
    for (int pid : camcore::ListProcessIds()) {
        std::string line = camcore::ReadProcCmdline(pid);
        if (line.find(want) != std::string::npos) {
            // The matching line's length serves as both the flag and the logged number; it cannot
            // be 0, because the text searched for is not empty.
            found = static_cast<int>(line.size());
            break;
        }
    }
    CAM_INFO("filelen = %d\n\n", found);
    return found > 0 ? 1 : 0;
}

// Returns a string constant, which the caller must not free. Without a marker file the fallback
// name is used.
const char* net_get_wireless_name(void) {
    const WirelessRow* r = WirelessMatch();
    return r ? r->station : "apcli0";
}

const char* net_get_wirelessap_name(void) {
    const WirelessRow* r = WirelessMatch();
    return r ? r->ap : "ra0";
}

// On success the caller owns the descriptor and must close it; each failure after socket() closes
// it here.
int broadcastserver_ex(uint16_t port, int reuse) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        CAM_ERR("socket() failed, errno=%d\n\n", errno);
        return -1;
    }
    CAM_INFO("socket() ok, sockfd=%d\n\n", fd);
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        CAM_ERR("setsockopt() failed, errno=%d\n\n", errno);
        close(fd);
        return -1;
    }
    CAM_INFO("setsockopt() ok!\n\n");
    // Address reuse has to be set before bind, which is when it takes effect.
    if (reuse > 0) {
        if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            CAM_ERR("set socket reuse address option failed, errno=%d\n\n", errno);
            close(fd);
            return -1;
        }
        CAM_INFO("set socket reuse address option ok!\n\n");
    }
    struct sockaddr_in sin;
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    sin.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin) != 0) {
        CAM_ERR("Can't bind socket to local port!, errno=%d\n\n", errno);
        close(fd);
        return -1;
    }
    CAM_INFO("bind() ok!\n\n");
    return fd;
}

int broadcastserver(uint16_t port) { return broadcastserver_ex(port, 1); }

int format_mac_addr_from_digit_to_string(const uint8_t* mac, int len, char* dst, int size) {
    // Cleared before the arguments are checked, so a refused call still leaves an empty string in
    // a usable dst.
    if (dst != nullptr && size > 0) memset(dst, 0, static_cast<size_t>(size));
    // 18 is six pairs, five colons and the terminator.
    if (mac == nullptr || dst == nullptr || len != 6 || size < 18) {
        CAM_ERR("param error\n\n");
        return -1;
    }
    snprintf(dst, static_cast<size_t>(size), "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
             mac[4], mac[5]);
    return 0;
}

int is_mac_addr_valid(const char* text) {
    if (text == nullptr || strlen(text) != 17) return 0;
    for (int p : {2, 5, 8, 11, 14})
        if (text[p] != ':') return 0;
    // Comparing from offset 3 leaves out the first byte, so "02:00:00:00:00:00" is refused as well
    // as the all-zero address.
    if (strncmp(text + 3, "00:00:00:00:00", 14) == 0) return 0;
    for (const char* m : kPlaceholderMacs)
        if (strcasecmp(text, m) == 0) return 0;
    return 1;
}

}  // extern "C"
