// Firmware package checks, buffer and file forms, on the raw input and on
// a copy whose header CRC was made to match (so the later checks are
// reached).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "camcore/diag.h"
#include "camcore/firmware.h"
#include "camcore/util.h"

namespace {

void CheckOne(const std::vector<uint8_t>& pkg) {
    // An exact-size heap copy: a read past the input is caught.
    std::vector<uint8_t> buf(pkg);
    const int len = static_cast<int>(buf.size());
    uint32_t s[5];
    FIRMWARE_HEADER h;
    CheckFirmwareBuf(buf.data(), len, &s[0], &s[1], &s[2], &s[3], &s[4], &h);
    if (CheckFirmwarePartsBuf(buf.data(), len, &h) == 0) {
        const uint32_t* tri = &h.kernel_start;
        (void)tri;
        if (h.file_size < FIRMWARE_HEADER_SIZE || h.file_size > len) __builtin_trap();
    }
    int fd = memfd_create("pkg", 0);
    if (fd < 0) return;
    if (write(fd, buf.data(), buf.size()) == static_cast<ssize_t>(buf.size())) {
        char path[64];
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        CheckFirmwareFile(path, &s[0], &s[1], &s[2], &s[3], &s[4], &h);
        CheckFirmwareParts(path, &h);
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (debug_setlevel(0), true);
    (void)quiet;
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> pkg(data, data + size);
    CheckOne(pkg);
    if (size >= FIRMWARE_HEADER_SIZE) {
        FIRMWARE_HEADER h;
        memcpy(&h, pkg.data(), sizeof h);
        h.header_crc = 0;
        h.header_crc = GetCrcValue(&h, sizeof h);
        memcpy(pkg.data(), &h, sizeof h);
        CheckOne(pkg);
    }
    return 0;
}
