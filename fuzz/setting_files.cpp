// The device setting files: the digital-zoom document and the number files
// of the PTZ step interval.  The input reaches the readers as a file
// (a memory file, so fuzzing writes nothing to the disk).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>

#include "camcore/device_settings.h"
#include "camcore/diag.h"
#include "util/setting_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const int fd = [] {
        debug_setlevel(0);
        return memfd_create("setting", 0);
    }();
    if (fd < 0) abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)) abort();
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (data[0] & 1) {
        int v = 0;
        camcore::ReadSettingNumber(path, &v);
    } else {
        const double m = LoadDZoomMultipleSetting_FromFile(path);
        if (!std::isfinite(m)) abort();
    }
    return 0;
}
