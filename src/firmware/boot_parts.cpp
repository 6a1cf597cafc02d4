// The SoC boot components at fixed sectors of the first NOR partition, the
// logo and the boot loader.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "camcore/firmware.h"
#include "camcore/storage.h"
#include "util/file_io.h"

// Checks boot images and hands them to WriteData as sector ranges on the NOR block devices. The
// _byFile calls load the file through ReadBootFile, which enforces the size limits, and then pass
// the buffer to the matching Write call. The Write calls refuse to run when the flash is SPI NAND.
// The boot loader is the exception among the file calls: on SPI NAND it goes to FlashNand by path
// instead.
#define SAY(fmt, ...)                                              \
    do {                                                           \
        printf(fmt, ##__VA_ARGS__);                                \
        fflush(stdout);                                            \
    } while (0)
// Returns -1 from the function that uses it, so it fits only functions with an int result. Being a
// macro, it also prints the caller's own name and line.
#define NOT_ON_NAND()                                                                 \
    do {                                                                              \
        if (FlashIsSpiNandFlash()) {                                                  \
            SAY("[%s:%d] spinand not support!!!\n", __FUNCTION__, __LINE__);          \
            return -1;                                                                \
        }                                                                             \
    } while (0)

namespace {

// The SN partition holds 32 sectors.
constexpr int kSnSectors = 32;

// The file whole, at most `read_max` bytes, its length between 1 and `max`;
// false (reported) otherwise.
bool ReadBootFile(const char* path, int read_max, int max, std::vector<uint8_t>* out) {
    // Cleared first, so a null path or a failed open leaves the caller an empty vector rather than
    // old data.
    out->clear();
    if (path == nullptr) return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SAY("read %s length=%d, error\n", path, -1);
        return false;
    }
    // One byte more than read_max is asked for, so an oversized file shows up as read_max + 1
    // instead of looking like a complete one. The check against max then rejects it, provided max
    // is not above read_max.
    out->resize(static_cast<size_t>(read_max) + 1);
    const ssize_t n = camcore::ReadFull(fd, out->data(), out->size());
    close(fd);
    const int len = n < 0 ? -1 : static_cast<int>(n);
    // An empty file is an error just like a failed read; zero bytes would otherwise reach
    // WriteData, which zero-fills the range.
    if (len <= 0) {
        SAY("read %s length=%d, error\n", path, len);
        return false;
    }
    SAY("read %s length=%d\n", path, len);
    if (len > max) {
        SAY("length=%d, excceed %d, error\n", len, max);
        return false;
    }
    out->resize(static_cast<size_t>(len));
    return true;
}

}  // namespace

extern "C" {

int WriteIPL(const uint8_t* data, int len) {
    NOT_ON_NAND();
    // WriteData treats the end sector as exclusive, so IPL_END_SECT can also serve as the first
    // sector of WriteIPLCUST without the two ranges overlapping.
    return WriteData(data, len, GET_SN_MTD_BLOCK(), IPL_FIRST_SECT, IPL_END_SECT, kSnSectors);
}

int WriteIPLCUST(const uint8_t* data, int len) {
    NOT_ON_NAND();
    return WriteData(data, len, GET_SN_MTD_BLOCK(), IPL_END_SECT, IPLCUST_END_SECT, kSnSectors);
}

// Returns 1 when the sector was rewritten, 0 when it already held the data and -1 on failure, so
// callers must not read a nonzero result as an error.
int WriteMxp(const uint8_t* data, int len) {
    NOT_ON_NAND();
    if (data == nullptr || len != MXP_SIZE) {
        SAY("[%s:%d] size %d error, mxp should be %d\n", __FUNCTION__, __LINE__, len, MXP_SIZE);
        return -1;
    }
    // A whole sector is read although only MXP_SIZE bytes are compared; MXP_SIZE must therefore
    // not exceed FLASH_SECT_SIZE.
    std::vector<uint8_t> now(FLASH_SECT_SIZE);
    if (flash_sect_rw(0, GET_SN_MTD_BLOCK(), FLASH_SECT_SIZE, MXP_SECT, now.data()) != 0) {
        SAY("[%s:%d] sect %d: flash_read error\n", __FUNCTION__, __LINE__, MXP_SECT);
        return -1;
    }
    if (memcmp(now.data(), data, MXP_SIZE) == 0) {
        SAY("[%s:%d] mxp sect %d data no need to change.\n", __FUNCTION__, __LINE__, MXP_SECT);
        return 0;
    }
    return WriteData(data, len, GET_SN_MTD_BLOCK(), MXP_SECT, MXP_SECT + 1, kSnSectors) == 0 ? 1 : -1;
}

int WriteUboot(const uint8_t* data, int len) {
    NOT_ON_NAND();
    // A negative length passes this test but is refused by WriteData.
    if (len > UBOOT_MAX_SIZE) return -1;
    return WriteData(data, len, GET_UBOOT_MTD_BLOCK(), GET_UBOOT_MTD_PAGENO(), GET_UBOOTENV_MTD_PAGENO(),
                     GET_UBOOTENV_MTD_PAGES());
}

int WriteIPLX(void) {
    NOT_ON_NAND();
    return 0;
}

int WriteLogo(const uint8_t* data, int len) {
    NOT_ON_NAND();
    return 0;
}

int WriteIPL_byFile(const char* path) {
    std::vector<uint8_t> d;
    if (!ReadBootFile(path, BOOT_FILE_MAX, IPL_MAX_SIZE, &d)) return -1;
    return WriteIPL(d.data(), static_cast<int>(d.size()));
}

int WriteIPLCUST_byFile(const char* path) {
    std::vector<uint8_t> d;
    if (!ReadBootFile(path, BOOT_FILE_MAX, IPLCUST_MAX_SIZE, &d)) return -1;
    return WriteIPLCUST(d.data(), static_cast<int>(d.size()));
}

int WriteIPLX_byFile(const char* path) {
    std::vector<uint8_t> d;
    if (!ReadBootFile(path, BOOT_FILE_MAX, IPLX_MAX_SIZE, &d)) return -1;
    return WriteIPLX();
}

int WriteLogo_byFile(const char* path) {
    std::vector<uint8_t> d;
    if (!ReadBootFile(path, BOOT_FILE_MAX, LOGO_SIZE, &d)) return -1;
    d.resize(LOGO_SIZE, 0);
    return WriteLogo(d.data(), LOGO_SIZE);
}

int WriteMxp_byFile(const char* path) {
    std::vector<uint8_t> d;
    if (!ReadBootFile(path, MXP_FILE_MAX, MXP_SIZE, &d)) return -1;
    // A shorter file passes ReadBootFile, but WriteMxp demands exactly MXP_SIZE bytes. The zero
    // padding also takes part in its comparison with the flash.
    d.resize(MXP_SIZE, 0);
    return WriteMxp(d.data(), MXP_SIZE);
}

int WriteUboot_byFile(const char* path) {
    std::vector<uint8_t> d;
    if (!ReadBootFile(path, BOOT_FILE_MAX, UBOOT_MAX_SIZE, &d)) return -1;
    // FlashNand reads the file again by its path, so on this branch the loaded buffer served just
    // for the size check. The same image goes to both the main and the BK device.
    if (FlashIsSpiNandFlash()) {
        const int rc = FlashNand(path, GET_UBOOT_MTD_DEV(), 0);
        FlashNand(path, GET_UBOOT_MTD_DEV_BK(), 0);
        return rc;
    }
    return WriteUboot(d.data(), static_cast<int>(d.size()));
}

int SupportBootAutoUpdate(void) { return 0; }

void show_bu_flag(void) { SAY("[%s] cmd not supported.\n", __FUNCTION__); }

}  // extern "C"
