// The command runners: a shell command line for callers that pass fixed
// text, run in a child that keeps only the standard descriptors.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "camcore/diag.h"
#include "camcore/system.h"
#include "diag/log.h"
#include "util/spawn.h"

extern "C" {

int mysystem(const char* cmd) {
    if (cmd == nullptr) return 1;
    const char* argv[] = {"sh", "-c", cmd, nullptr};
    int err = 0;
    int status = camcore::SpawnWait("/bin/sh", argv, nullptr, &err);
    if (err != 0) DebugPrint(DEBUG_LEVEL_ERROR, DEBUG_WAY_ALL, "failed execl: %s errno:%d\n", strerror(err), err);
    return status;
}

int mysystem_with_param(const char* format, ...) {
    if (format == nullptr) return 1;
    char cmd[MYSYSTEM_CMD_SIZE];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(cmd, sizeof cmd, format, ap);
    va_end(ap);
    // A cut command could do something else entirely (a lost "&& ..." tail,
    // a path cut short), so it is not run at all.
    if (n < 0 || n >= static_cast<int>(sizeof cmd)) {
        CAM_ERR("command of %d bytes is too long, not run\n\n", n);
        return -1;
    }
    return mysystem(cmd);
}

}  // extern "C"
