/* camcore hardware input/output: the watchdog and the SoC pin writer.
 *
 * The watchdog is "/dev/watchdog", opened once per process with a 60-second
 * time-out and fed by whoever runs long work (flash programming); the reboot
 * paths force an immediate reset through the board driver's request 0xF000.
 */
#ifndef CAMCORE_HWIO_H
#define CAMCORE_HWIO_H

#include "camcore/base.h"

#define WATCHDOG_DEVICE        "/dev/watchdog"
#define WATCHDOG_TIMEOUT_S     60
/* The board driver's request that resets at once. */
#define WATCHDOG_FORCE_RESET   0xF000
#define GIO_PIN_FILE           "/proc/gio/gio%d"

CAMCORE_BEGIN_DECLS

/* ---- watchdog ------------------------------------------------------------- */

/* Opens the watchdog and sets its time-out to 60 s; 1, or -1 when it cannot
 * be opened.  A refused time-out is reported and the device stays open. */
int WatchDogOpen(void);
/* Sends a keep-alive when the watchdog is open; 1 always. */
int WatchDogFeed(void);
/* Closes the watchdog when open (no magic close: a driver that keeps
 * running after close still resets unless fed); 0. */
int WatchDogClose(void);
/* Opens the watchdog when closed, asks the driver for an immediate reset and
 * closes it; 1, or -1 when it cannot be opened or the driver refuses. */
int WatchDogForceReset(void);

/* ---- SoC pins --------------------------------------------------------------- */

/* Writes "1" or "0" to "/proc/gio/gio<gio>"; 0, or -1 for another value or
 * a failed open or write. */
int fast_gio_write(int gio, int value);

CAMCORE_END_DECLS

#endif /* CAMCORE_HWIO_H */
