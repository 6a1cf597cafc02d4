// Programming an MTD partition in-process: erase the blocks the data
// needs, write 4096-byte pages, read everything back.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <mtd/mtd-user.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "camcore/firmware.h"
#include "camcore/hwio.h"
#include "diag/log.h"
#include "util/file_io.h"

namespace {

// Programs an MTD character device from a file or a memory buffer. Both public calls open the
// device, wrap their data in a Source and let Program check the size, erase, write and read back.
// Program asks the Source for each page twice, once to write and once to verify, so it must return
// the same bytes for the same position. The offset applies to the source data; the partition is
// written from its start.
constexpr int kPage = 4096;

// Declared separately because GCC does not accept the attribute in this place on a definition. It
// makes the compiler check the arguments against the format.
void Out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Out(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
    fflush(stdout);
}

// The source of the data: fills up to n bytes of the page from position
// `pos` (relative to the data start); the count, or -1.
using Source = std::function<ssize_t(uint8_t* page, size_t n, uint64_t pos)>;

// Writes the whole page, going on after partial writes and signals; 0, or
// what the failing write returned.
ssize_t WritePage(int fd, const uint8_t* page) {
    // Counts the bytes already accepted, so a retry continues behind them instead of programming
    // the same flash twice.
    size_t done = 0;
    while (done < static_cast<size_t>(kPage)) {
        const ssize_t n = write(fd, page + done, kPage - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 becomes -1, since 0 means success to the caller and retrying
        // could loop forever.
        if (n <= 0) return n < 0 ? n : -1;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Steps 3 to 7 of the programming, on an open partition.  `func` names the
// public call in the messages.
int Program(const char* func, int mtd, const char* mtd_dev, int size, const Source& src) {
    mtd_info_user info;
    memset(&info, 0, sizeof info);
    // An erase size of zero is refused here because the block count below divides by it.
    if (ioctl(mtd, MEMGETINFO, &info) < 0 || info.erasesize == 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "%s is not a MTD flash device\n", mtd_dev);
        return 1;
    }
    // The private result 2 means the data does not fit. The public calls turn it into 1 after
    // printing a message that names their own source.
    if (static_cast<uint64_t>(size) > info.size) return 2;

    // Rounds up to whole erase blocks: 70000 bytes with 65536-byte blocks give (70000 + 65535) /
    // 65536 = 2. A size of 0 gives no blocks, and the call then succeeds without touching the
    // flash. The sum is done in 64 bits so that a large size cannot wrap.
    const int blocks = static_cast<int>((static_cast<uint64_t>(size) + info.erasesize - 1) / info.erasesize);
    for (int b = 0; b < blocks; ++b) {
        erase_info_user e;
        e.start = static_cast<uint32_t>(static_cast<uint64_t>(b) * info.erasesize);
        e.length = info.erasesize;
        Out("\r Erasing block %d/%d", b + 1, blocks);
        if (ioctl(mtd, MEMERASE, &e) < 0) {
            Out("\n");
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "erase error at 0x%llx on %s\n",
                       static_cast<unsigned long long>(e.start), mtd_dev);
            return -1;
        }
        // Erasing can take long, so the watchdog is fed after each block.
        WatchDogFeed();
    }
    Out("\n");

    const int kb_total = static_cast<int>((static_cast<int64_t>(size) + 1023) / 1024);
    std::vector<uint8_t> page(kPage), back(kPage);
    // The position is 64-bit because adding a page to a value near the int maximum would overflow.
    for (int64_t pos = 0; pos < size; pos += kPage) {
        const size_t want = static_cast<size_t>(size - pos < kPage ? size - pos : kPage);
        const ssize_t got = src(page.data(), want, static_cast<uint64_t>(pos));
        if (got < 0) return -1;
        // Each write covers a full page, so the rest is filled with zeros. With size 5000 the
        // second page carries 904 data bytes and 3192 zeros. A source that ended early is padded
        // here too and is caught in the verify pass.
        memset(page.data() + got, 0, kPage - static_cast<size_t>(got));
        Out("\r Writing kb %d/%d", static_cast<int>((pos + static_cast<int64_t>(want)) / 1024), kb_total);
        const ssize_t wr = WritePage(mtd, page.data());
        if (wr != 0) {
            Out("\nwrite error at 0x%x on %s, write returned %d\n", static_cast<unsigned>(pos), mtd_dev,
                static_cast<int>(wr));
            Out("done!\n");
            return -1;
        }
        // True for pages 15, 31 and so on, which feeds the watchdog once per 64 KB.
        if ((pos / kPage) % 16 == 15) WatchDogFeed();
    }
    Out("\n");

    // Writing left the file position behind the last page; the read-back has to begin at the start
    // of the partition.
    if (lseek(mtd, 0, SEEK_SET) != 0) return -1;
    for (int64_t pos = 0; pos < size; pos += kPage) {
        const size_t want = static_cast<size_t>(size - pos < kPage ? size - pos : kPage);
        const ssize_t got = src(page.data(), want, static_cast<uint64_t>(pos));
        // Only the real data is read and compared, not the zero padding of the last page.
        const ssize_t have = camcore::ReadFull(mtd, back.data(), want);
        Out("\r Verifying kb %d/%d", static_cast<int>((pos + static_cast<int64_t>(want)) / 1024), kb_total);
        // A source that ends early is a mismatch, not a pass.
        if (got != static_cast<ssize_t>(want) || have != static_cast<ssize_t>(want) ||
            memcmp(page.data(), back.data(), want) != 0) {
            // Finds the first differing byte for the message. When either side came up short it
            // stays 0, so the address printed is the start of the page; a difference at byte 10 of
            // the second page prints 0x100a.
            size_t at = 0;
            while (got == static_cast<ssize_t>(want) && have == static_cast<ssize_t>(want) && at < want &&
                   page[at] == back[at])
                ++at;
            Out("\nverification mismatch at 0x%x\n", static_cast<unsigned>(pos + static_cast<int64_t>(at)));
            Out("done!\n");
            return -1;
        }
        if ((pos / kPage) % 16 == 15) WatchDogFeed();
    }
    Out("\ndone!\n");
    return 0;
}

// Returns the descriptor, which the caller must close, or a negative value after logging the
// failure under the public call's name.
int OpenMtd(const char* func, const char* mtd_dev) {
    int fd = open(mtd_dev, O_RDWR | O_SYNC | O_CLOEXEC);
    if (fd < 0) CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "Open %s failed\n\n", mtd_dev);
    return fd;
}

}  // namespace

extern "C" {

int FlashMTD_byFileOffset(const char* file, int offset, int size, const char* mtd_dev) {
    if (file == nullptr || mtd_dev == nullptr || offset < 0 || size < 0) return 1;
    Out("%s -> %s, offset=%d, size=%d\n", file, mtd_dev, offset, size);
    int in = open(file, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        CAM_ERR("Open %s failed\n\n", file);
        return 1;
    }
    int mtd = OpenMtd(__FUNCTION__, mtd_dev);
    if (mtd < 0) {
        close(in);
        return 1;
    }
    struct stat st;
    int rc;
    // The length test covers regular files, whose st_size is meaningful. The sum is 64-bit because
    // offset and size may together exceed an int.
    if (fstat(in, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<int64_t>(st.st_size) < static_cast<int64_t>(offset) + size) {
        // Checked before anything is erased: the old image stays whole.
        CAM_ERR("%s is shorter than offset %d + size %d\n", file, offset, size);
        rc = -1;
    } else {
        rc = Program(__FUNCTION__, mtd, mtd_dev, size, [&](uint8_t* page, size_t n, uint64_t pos) -> ssize_t {
            const off_t at = static_cast<off_t>(static_cast<uint64_t>(offset) + pos);
            // Seeks on every call rather than relying on the file position, because the verify
            // pass starts again from position 0.
            if (lseek(in, at, SEEK_SET) != at) return -1;
            return camcore::ReadFull(in, page, n);
        });
        if (rc == 2) {
            CAM_ERR("%s size bigger than %s\n", file, mtd_dev);
            rc = 1;
        }
    }
    close(mtd);
    close(in);
    return rc;
}

// The buffer's length is not known here: the caller must guarantee that offset + size bytes are
// readable from buf.
int FlashMTD_byBufferOffset(const uint8_t* buf, int offset, int size, const char* mtd_dev) {
    if (buf == nullptr || mtd_dev == nullptr || offset < 0 || size < 0) return 1;
    // Prints just the low 32 bits of the address where pointers are wider.
    Out("buffer %#x -> %s, offset=%d, size=%d\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(buf)), mtd_dev,
        offset, size);
    int mtd = OpenMtd(__FUNCTION__, mtd_dev);
    if (mtd < 0) return 1;
    int rc = Program(__FUNCTION__, mtd, mtd_dev, size, [&](uint8_t* page, size_t n, uint64_t pos) -> ssize_t {
        memcpy(page, buf + offset + pos, n);
        return static_cast<ssize_t>(n);
    });
    if (rc == 2) {
        CAM_ERR("size %#x bigger than %s\n", static_cast<unsigned>(size), mtd_dev);
        rc = 1;
    }
    close(mtd);
    return rc;
}

}  // extern "C"
