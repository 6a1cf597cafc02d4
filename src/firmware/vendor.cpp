// The vendor identifier left by the licence process, stored scrambled by a
// per-text substitution map.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "camcore/firmware.h"
#include "diag/log.h"
#include "util/file_io.h"

namespace {

struct VendorMap {
    const char* from;  // 16 characters
    const char* to;    // their partners, position by position
};

// Five substitution maps; the sum of the scrambled bytes modulo 5 picks one.
const VendorMap kMaps[5] = {
    {"0123456789abcdef", "k7Q2mXv9LpR4tZ8w"},
    {"ghijklmnopqrstuv", "3Fb0Yc6NsJ1hDq5u"},
    {"wxyzABCDEFGHIJKL", "e9Tg2Wk4Mo7Vr0Ha"},
    {"MNOPQRSTUVWXYZ01", "x5Pi8Bn3Ul6Gd1Sy"},
    {"23456789-_.:/+=@", "CjfO4EzKqI2Atw7R"},
};

}  // namespace

extern "C" int CheckVendor(char* buf) {
    if (buf == nullptr) return 0;
    memset(buf, 0, VENDOR_ID_SIZE + 1);
    int fd = open(VENDOR_CHECK_FILE, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = camcore::ReadFull(fd, buf, VENDOR_ID_SIZE);
    const int err = errno;
    close(fd);
    if (n <= 0) {
        CAM_ERR("read file: vendor_check.dat failed, err = %s\n\n", strerror(err));
        memset(buf, 0, VENDOR_ID_SIZE + 1);
        return 0;
    }
    CAM_INFO("vendor_id = %s\n\n", buf);
    const size_t len = strnlen(buf, VENDOR_ID_SIZE);
    unsigned sum = 0;
    for (size_t k = 0; k < len; ++k) sum += static_cast<unsigned char>(buf[k]);
    const int mode = static_cast<int>(sum % 5);
    CAM_INFO("sum: %d, map mode is : %d\n\n", static_cast<int>(sum), mode);
    const VendorMap& m = kMaps[mode];
    for (size_t k = 0; k < len; ++k) {
        const char* at = strchr(m.from, buf[k]);
        if (at != nullptr && buf[k] != '\0') buf[k] = m.to[at - m.from];
    }
    CAM_INFO("mapped vendor_id: [%s]\n\n", buf);
    return 0;
}
