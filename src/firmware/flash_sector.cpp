// Sector access on the MTD block devices and the partition sizes of
// "/proc/mtd".
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/firmware.h"
#include "camcore/hwio.h"
#include "util/file_io.h"

namespace {

// Reads and writes flash one sector at a time through block devices, and looks up partition sizes
// in the kernel's partition list. WriteData builds on flash_sect_rw to fill a sector range, and
// show_mtd_sector combines the size lookup with a single read to dump one sector. Each call opens
// and closes the device itself, so no descriptor or position is carried between calls.
constexpr size_t kProcMtdLimit = 64 * 1024;

void Say(const char* fmt, const char* a) {
    printf(fmt, a);
    fflush(stdout);
}

}  // namespace

extern "C" {

// Returns the size in bytes, 0 for an empty or unlisted name and -1 when the list cannot be read,
// so callers should test for a positive value.
int get_mtd_size(const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    std::string list;
    if (!camcore::ReadWholeFile(PROC_MTD_FILE, &list, kProcMtdLimit)) return -1;
    // Lines read "mtd3: 00020000 00010000 \"u-boot\"": the name must be the
    // whole first field, so "mtd1" does not take the line of "mtd10".
    const size_t nlen = strlen(name);
    for (size_t at = 0; at < list.size();) {
        size_t eol = list.find('\n', at);
        // The last line may lack a newline; it then ends at the end of the text.
        if (eol == std::string::npos) eol = list.size();
        // The length test comes first so that the character after the name is still inside this
        // line.
        if (eol - at > nlen && list.compare(at, nlen, name) == 0 && list[at + nlen] == ':') {
            const std::string line = list.substr(at + nlen + 1, eol - at - nlen - 1);
            const char* p = line.c_str();
            while (*p == ' ' || *p == '\t') ++p;
            // The first number is hexadecimal and strtoul stops at the blank behind it: "00020000"
            // gives 131072.
            return static_cast<int>(strtoul(p, nullptr, 16));
        }
        at = eol + 1;
    }
    return 0;
}

// The outputs are written only when both queries succeed; after a failure they keep the caller's
// values.
int flash_get_sect_param(const char* dev, uint32_t* block_size, uint32_t* sectors) {
    if (dev == nullptr || block_size == nullptr || sectors == nullptr) return -1;
    int fd = open(dev, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Say("Open %s Failed!\n", dev);
        return -1;
    }
    int bsz = 0;
    // BLKGETSIZE stores an unsigned long and counts units of 512 bytes, whatever block size the
    // first query reported.
    unsigned long count = 0;
    int rc = -1;
    if (ioctl(fd, BLKBSZGET, &bsz) < 0) {
        printf("Get BLKBSZSET Failed!\n");
    } else if (ioctl(fd, BLKGETSIZE, &count) < 0) {
        printf("Get BLKGETSIZE Failed!\n");
    } else {
        *block_size = static_cast<uint32_t>(bsz);
        *sectors = static_cast<uint32_t>(count);
        rc = 0;
    }
    fflush(stdout);
    close(fd);
    return rc;
}

// The size is both the transfer length and the unit of index: index 3 with size 4096 addresses
// byte 12288. Callers must keep the same size for an index to mean the same place.
int flash_sect_rw(int write, const char* dev, int size, uint32_t index, void* buf) {
    if (dev == nullptr || buf == nullptr || size <= 0) return -1;
    int fd = open(dev, O_RDWR | O_SYNC | O_CLOEXEC);
    if (fd < 0) {
        Say("Open %s Failed!\n", dev);
        return -1;
    }
    const uint64_t at = static_cast<uint64_t>(index) * static_cast<uint64_t>(size);
    ssize_t n = -1;
    // The cast there and back detects an offset that off_t cannot hold. In that case n stays -1
    // and the call ends as a failed transfer.
    if (static_cast<uint64_t>(static_cast<off_t>(at)) == at && lseek(fd, static_cast<off_t>(at), SEEK_SET) >= 0)
        n = write ? camcore::WriteFull(fd, buf, static_cast<size_t>(size))
                  : camcore::ReadFull(fd, buf, static_cast<size_t>(size));
    // A short count is a failure, and a write must also get through fsync before 0 is returned.
    int rc = 0;
    if (n != size) {
        printf(write ? "write %s Error, return %d, error %d(%s)\n" : "read %s Error, return %d, error %d(%s)\n", dev,
               static_cast<int>(n), errno, strerror(errno));
        fflush(stdout);
        rc = -1;
    } else if (write && fsync(fd) != 0) {
        printf("write %s Error, return %d, error %d(%s)\n", dev, static_cast<int>(n), errno, strerror(errno));
        fflush(stdout);
        rc = -1;
    }
    close(fd);
    return rc;
}

// Writes sectors first up to, but not including, the smaller of end and limit; limit is a sector
// number, not a count. Sectors behind the data are written as zeros, so a len of 0 clears the
// range. With first 4, end 10, limit 32 and two and a half sectors of data, sectors 4 and 5 are
// full, 6 is half zeros and 7 to 9 are zeros.
int WriteData(const void* data, int len, const char* dev, int first, int end, int limit) {
    if (dev == nullptr || len < 0 || first < 0 || end < first) return -1;
    if (static_cast<int64_t>(len) > static_cast<int64_t>(end - first) * FLASH_SECT_SIZE) return -1;
    const int last = end < limit ? end : limit;
    // Data that the limit would cut off used to be dropped with success.
    if (last < first || static_cast<int64_t>(len) > static_cast<int64_t>(last - first) * FLASH_SECT_SIZE)
        return -1;
    // A null pointer is acceptable only with no data, where the copy below is never reached.
    if (len > 0 && data == nullptr) return -1;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> sector(FLASH_SECT_SIZE);
    for (int s = first; s < last; ++s) {
        const int64_t off = static_cast<int64_t>(s - first) * FLASH_SECT_SIZE;
        // Zero or negative once the data is used up, which leaves the sector at zeros.
        const int64_t have = len - off;
        std::fill(sector.begin(), sector.end(), 0);
        if (have > 0) memcpy(sector.data(), p + off, static_cast<size_t>(have < FLASH_SECT_SIZE ? have : FLASH_SECT_SIZE));
        // Stops at the first failure; sectors written before it keep their new contents.
        if (flash_sect_rw(1, dev, FLASH_SECT_SIZE, static_cast<uint32_t>(s), sector.data()) != 0) return -1;
        WatchDogFeed();
    }
    return 0;
}

// The name serves both as the key in the partition list and as the device name under /dev, so it
// takes the form "mtd3" rather than the quoted label.
void show_mtd_sector(const char* name, int index) {
    if (name == nullptr) return;
    const int size = get_mtd_size(name);
    // The product is 64-bit so that a large index is refused instead of wrapping into range.
    if (size <= 0 || index < 0 || static_cast<int64_t>(index) * FLASH_SECT_SIZE >= size) {
        printf("mtd %s size %d error.\n", name, size);
        fflush(stdout);
        return;
    }
    void* buf = malloc(FLASH_SECT_SIZE);
    if (buf == nullptr) {
        printf("malloc %u error.\n", static_cast<unsigned>(FLASH_SECT_SIZE));
        fflush(stdout);
        return;
    }
    char dev[64];
    snprintf(dev, sizeof dev, "/dev/%s", name);
    if (flash_sect_rw(0, dev, FLASH_SECT_SIZE, static_cast<uint32_t>(index), buf) != 0) {
        printf("sect %d: flash_read error.\n", index);
        fflush(stdout);
    } else {
        debug_show_data_hex_ex(buf, FLASH_SECT_SIZE, 0);
    }
    free(buf);
}

}  // extern "C"
