// peerdemo: a client of the peer channels for the demo.  As the web
// server's process index (3) it changes stream 0's frame rate and draws a
// user overlay on the media server, raises an alarm through the
// peer-to-peer channel, and changes the time zone, which every open
// channel announces.  Exit status 0 when every step was accepted.
#include <cstdio>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/peers.h"

namespace {

int g_failed = 0;

void Step(const char* what, int result, int expect = 0) {
    printf("   %-44s -> %d\n", what, result);
    if (result != expect) ++g_failed;
}

}  // namespace

int main() {
    debug_setlevel(0);
    Step("MediaMsgInit(3)", MediaMsgInit(PROC_WEB));
    Step("RecordMsgDrvInit(3)", RecordMsgDrvInit(PROC_WEB));
    Step("AuxMsgDrvInit(3)", AuxMsgDrvInit(PROC_WEB));
    Step("P2pMsgDrvInit(3)", P2pMsgDrvInit(PROC_WEB));
    Step("SetEncFramerate(0, 15): command 260, answered", SetEncFramerate(0, 15));
    Step("SetUsrOsd(1, 0, 16, 16, \"camcore demo\")", SetUsrOsd(1, 0, 16, 16, "camcore demo"));
    const int32_t when[6] = {2026, 12, 25, 9, 30, 0};
    Step("P2pMsgReportAlarm(motion on input 1)", P2pMsgReportAlarm(when, 1, 1, 0, "motion", "front door"));
    Step("SetTimeZone(1200): UTC+08:00", SetTimeZone(1200));
    return g_failed ? 1 : 0;
}
