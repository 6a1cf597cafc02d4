// Drives the watchdog functions, one call per argument, in a process that
// has the watchdog stand-in preloaded; prints "<call>=<result>" per call.
//   open feed close reset    the four watchdog calls
//   stdin-closed             closes descriptor 0 first (a daemon's state)
//   reboot                   SystemReboot, its safety-net threads stopped
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "camcore/diag.h"
#include "camcore/hwio.h"
#include "camcore/system.h"
#include "system/reboot.h"

int main(int argc, char** argv) {
    debug_setlevel(~0u);
    camcore::SetRebootSleep([](unsigned) { return false; });
    for (int i = 1; i < argc; ++i) {
        const char* op = argv[i];
        int rc = 0;
        if (!strcmp(op, "open"))
            rc = WatchDogOpen();
        else if (!strcmp(op, "feed"))
            rc = WatchDogFeed();
        else if (!strcmp(op, "close"))
            rc = WatchDogClose();
        else if (!strcmp(op, "reset"))
            rc = WatchDogForceReset();
        else if (!strcmp(op, "stdin-closed"))
            rc = close(0);
        else if (!strcmp(op, "reboot"))
            SystemReboot();
        else {
            fprintf(stderr, "unknown call %s\n", op);
            return 2;
        }
        printf("%s=%d\n", op, rc);
        fflush(stdout);
    }
    return 0;
}
