// Demo client of the system request channel: registers with the diagnostic
// print, opens the channel as the web server (process 3) and sends requests
// to the reference system server, showing each answer.
//
//   camdemo
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../system_server/commands.h"
#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/sysreq.h"

namespace {

int Get(const char* what, int cmd, int flag) {
    void* data = nullptr;
    int length = -1;
    int r = MsgGetModuleConfig(cmd, &data, &length, flag);
    if (r != 0) {
        printf("  %-28s cmd %d -> result %d\n", what, cmd, r);
        return r;
    }
    if (cmd == kRefGetConfig) {
        // Configuration documents are not shown, only what came back.
        const char* root = strstr(static_cast<char*>(data), "<IPCConfig");
        printf("  %-28s cmd %d -> result 0, %d bytes, NUL-terminated: %s, root element: %s\n", what, cmd, length,
               static_cast<char*>(data)[length] == '\0' ? "yes" : "no", root ? "IPCConfig" : "?");
    } else if (length > 0) {
        printf("  %-28s cmd %d -> result 0, %d bytes: \"%.*s\"\n", what, cmd, length, length,
               static_cast<char*>(data));
    } else {
        printf("  %-28s cmd %d -> result 0, no data\n", what, cmd);
    }
    free(data);
    return 0;
}

// A request record of ours.  The demo has one thread, so no other request
// of this process can use the slot while one is in flight.
SystemMsgBuf Request(int cmd, int flag, int length) {
    // type, source, command, flag, result, sequence (set by the exchange), slot, length
    return SystemMsgBuf{PROC_SYSTEM, g_our_process_id, cmd, flag, 0, 0, g_our_offset, length};
}

// A request carrying data in the slot.
void Transform(const char* text) {
    size_t len = strlen(text);
    SystemMsgBuf m = Request(kRefUpper, 0, static_cast<int>(len));
    if (ShmWrite(g_our_offset, text, static_cast<int>(len)) != 0) return;
    int r = SysMsg_SendRecv(&m, 3, 0);
    char out[64] = "";
    int n = -1;
    if (r == 0 && m.length >= 0) {
        n = m.length < static_cast<int>(sizeof out) - 1 ? m.length : static_cast<int>(sizeof out) - 1;
        if (n > 0 && ShmRead(m.offset, out, n) != 0) n = -1;
    }
    printf("  %-28s cmd %d \"%s\" -> result %d, reply \"%.*s\" (sequence %u echoed)\n", "upper-case in the slot",
           kRefUpper, text, r, n > 0 ? n : 0, out, m.reserved);
}

int TimeOut() {
    SystemMsgBuf m = Request(kRefSilent, 0, 0);
    printf("  %-28s cmd %d, time-out 1 s ...\n", "unanswered request", kRefSilent);
    int r = SysMsg_SendRecv(&m, 1, 0);
    printf("  %-28s cmd %d -> %d (flag %d, result %d, length %d)\n", "", kRefSilent, r, m.flag, m.result, m.length);
    return r;
}

// An answer that comes after its exchange gave up must not be taken for the
// answer to the next request of the same command.
int LateAnswer() {
    SystemMsgBuf slow = Request(kRefDelayed, 1500, 0);
    printf("  %-28s cmd %d, answered after 1.5 s, time-out 1 s ...\n", "slow request", kRefDelayed);
    int r = SysMsg_SendRecv(&slow, 1, 0);
    printf("  %-28s cmd %d -> %d (sequence %u)\n", "", kRefDelayed, r, slow.reserved);
    // The late answer arrives while this one waits for its own.
    SystemMsgBuf next = Request(kRefDelayed, 1000, 0);
    printf("  %-28s cmd %d, answered after 1 s, time-out 3 s ...\n", "same command again", kRefDelayed);
    int n = SysMsg_SendRecv(&next, 3, 0);
    printf("  %-28s cmd %d -> result %d, answer to sequence %u (flag %d: %s)\n", "", kRefDelayed, n, next.reserved,
           next.flag, next.flag == 1000 ? "its own answer" : "the late one!");
    return r == -1 && n == 0 && next.flag == 1000 ? 0 : 1;
}

}  // namespace

int main() {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    DebugMsgDrvInit(PROC_WEB);
    debug_setlevel(DEBUG_LEVEL_INFO | DEBUG_LEVEL_ERROR);
    if (SystemMsgDrvInit(PROC_WEB) != 0) {
        fprintf(stderr, "camdemo: the system request channel did not open\n");
        return 1;
    }
    printf("camdemo: channel open as process %d, slot at offset %d\n", g_our_process_id, g_our_offset);

    int failures = 0;
    failures += Get("ping", kRefPing, 0) != 0;
    failures += Get("device time (text)", kRefDeviceTime, 1) != 0;
    failures += Get("configuration read (XML)", kRefGetConfig, 1) != 0;
    const char* doc = "<IPCConfig><SystemConfig><DeviceName>demo</DeviceName></SystemConfig></IPCConfig>";
    int r = MsgSetModuleConfig(kRefSetConfig, doc);
    printf("  %-28s cmd %d -> result %d\n", "configuration write (XML)", kRefSetConfig, r);
    failures += r != 0;
    failures += Get("configuration read again", kRefGetConfig, 1) != 0;
    r = MsgSetModuleConfig(kRefSetConfig, "<IPCConfig><SystemConfig></IPCConfig>");
    printf("  %-28s cmd %d -> result %d (refused, nothing sent)\n", "malformed XML write", kRefSetConfig, r);
    failures += r != -1;
    Transform("hello camera");
    failures += Get("server-side failure", kRefFail, 0) != -5;
    failures += TimeOut() != -1;
    failures += LateAnswer();

    SystemMsgDrvRelease();
    DebugMsgDrvRelease();
    printf("camdemo: done, %d unexpected answer(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
