// The watchdog: one descriptor per process, -1 when closed.
#include <errno.h>
#include <fcntl.h>
#include <linux/watchdog.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "camcore/hwio.h"
#include "diag/log.h"

namespace {

int g_watchdog_fd = -1;

// Descriptor 0 is a valid watchdog: a daemon that closed its standard
// input gets it, and never feeding it would reset the board.
bool IsOpen() { return g_watchdog_fd >= 0; }

}  // namespace

extern "C" {

int WatchDogOpen(void) {
    if (IsOpen()) close(g_watchdog_fd);
    g_watchdog_fd = open(WATCHDOG_DEVICE, O_RDWR | O_CLOEXEC);
    if (g_watchdog_fd < 0) {
        CAM_ERR("open watch dog %s failed, err=%s\n\n", WATCHDOG_DEVICE, strerror(errno));
        return -1;
    }
    CAM_INFO("open watch dog %s ok, fd=%d\n\n", WATCHDOG_DEVICE, g_watchdog_fd);
    int timeout = WATCHDOG_TIMEOUT_S;
    if (ioctl(g_watchdog_fd, WDIOC_SETTIMEOUT, &timeout) < 0) CAM_ERR("WDIOC_SETTIMEOUT\n");
    timeout = 0;
    if (ioctl(g_watchdog_fd, WDIOC_GETTIMEOUT, &timeout) < 0) CAM_ERR("WDIOC_GETTIMEOUT\n");
    CAM_INFO("restart in %d secs\n\n", timeout);
    return 1;
}

int WatchDogFeed(void) {
    if (IsOpen()) {
        int dummy = 0;
        ioctl(g_watchdog_fd, WDIOC_KEEPALIVE, &dummy);
    }
    return 1;
}

int WatchDogClose(void) {
    if (IsOpen()) close(g_watchdog_fd);
    g_watchdog_fd = -1;
    return 0;
}

int WatchDogForceReset(void) {
    printf("WatchDogForceReset\n");
    fflush(stdout);
    if (!IsOpen() && WatchDogOpen() < 0) return -1;
    CAM_INFO("ioctl watch dog to force reset, fd=%d\n\n", g_watchdog_fd);
    // A driver without the request leaves the board running: the reboot
    // paths must hear that and fall back to their own reboot.
    const bool refused = ioctl(g_watchdog_fd, WATCHDOG_FORCE_RESET, 0) < 0;
    if (refused) CAM_ERR("force reset refused, err=%s\n\n", strerror(errno));
    close(g_watchdog_fd);
    g_watchdog_fd = -1;
    return refused ? -1 : 1;
}

int fast_gio_write(int gio, int value) {
    if (value != 0 && value != 1) return -1;
    char path[64];
    snprintf(path, sizeof path, GIO_PIN_FILE, gio);
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        CAM_ERR("open device error !! gio = %d\n\n", gio);
        return -1;
    }
    const char c = value ? '1' : '0';
    ssize_t n = write(fd, &c, 1);
    close(fd);
    if (n != 1) {
        CAM_ERR("write device error !! gio = %d\n\n", gio);
        return -1;
    }
    return 0;
}

}  // extern "C"
