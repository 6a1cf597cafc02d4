// MII registers of an Ethernet PHY through the network driver.
#include <errno.h>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "camcore/hwio.h"

namespace {

// The request with the interface name filled in; false for a name that
// does not fit the driver's field.
bool Prepare(const char* ifname, struct ifreq* ifr) {
    if (ifname == nullptr) return false;
    const size_t n = strnlen(ifname, IFNAMSIZ);
    if (n == 0 || n >= IFNAMSIZ) return false;
    memset(ifr, 0, sizeof *ifr);
    memcpy(ifr->ifr_name, ifname, n);
    return true;
}

struct mii_ioctl_data* Mii(struct ifreq* ifr) { return reinterpret_cast<struct mii_ioctl_data*>(&ifr->ifr_data); }

// A datagram socket with the PHY asked for; -1 after the messages.
int OpenPhy(struct ifreq* ifr) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        fprintf(stderr, "socket: %s\n", strerror(errno));
        return -1;
    }
    if (ioctl(fd, SIOCGMIIPHY, ifr) < 0) {
        if (errno != ENODEV) fprintf(stderr, "SIOCGMIIPHY on '%s' failed: %s\n", ifr->ifr_name, strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

extern "C" {

int mdio_read_ex(const char* ifname, int phy, int reg) {
    struct ifreq ifr;
    if (!Prepare(ifname, &ifr)) return -1;
    int fd = OpenPhy(&ifr);
    if (fd < 0) return -1;
    Mii(&ifr)->phy_id = static_cast<__u16>(phy);
    Mii(&ifr)->reg_num = static_cast<__u16>(reg);
    int result = -1;
    if (ioctl(fd, SIOCGMIIREG, &ifr) < 0)
        fprintf(stderr, "SIOCGMIIREG on %s failed: %s\n", ifr.ifr_name, strerror(errno));
    else
        result = Mii(&ifr)->val_out;
    close(fd);
    return result;
}

int mdio_write_ex(const char* ifname, int phy, int reg, int value) {
    struct ifreq ifr;
    if (!Prepare(ifname, &ifr)) return -1;
    int fd = OpenPhy(&ifr);
    if (fd < 0) return -1;
    Mii(&ifr)->phy_id = static_cast<__u16>(phy);
    Mii(&ifr)->reg_num = static_cast<__u16>(reg);
    Mii(&ifr)->val_in = static_cast<__u16>(value);
    int result = 0;
    if (ioctl(fd, SIOCSMIIREG, &ifr) < 0) {
        fprintf(stderr, "SIOCSMIIREG on %s failed: %s\n", ifr.ifr_name, strerror(errno));
        result = -1;
    }
    close(fd);
    return result;
}

}  // extern "C"
