// Glyph and codec files: header check and bounded record reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "camcore/charset.h"
#include "diag/log.h"
#include "util/file_io.h"
#include "util/font_file.h"

namespace camcore {

// The header and the file size must agree before the sink sees any record; after that, records go
// out batch by batch in file order. The sink gets a pointer into a buffer that the next batch
// overwrites, so it must copy what it keeps.
int ReadFontFile(const char* path, const FontFileKind& kind, const char* func, const FontRecordSink& sink) {
    if (path == nullptr || path[0] == '\0') {
        puts("filename is NULL.");
        return -1;
    }
    if (access(path, F_OK) != 0) {
        if (!kind.codec) printf("not exist %s.\n", path);
        return -1;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Only a regular file has a size that tells how many records it holds.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        printf("%s open fail. \n", path);
        // The descriptor is open here when fstat failed or the path is not a regular file.
        if (fd >= 0) close(fd);
        return -1;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint8_t head[sizeof(FONT_HEAD)];
    ssize_t got = ReadFull(fd, head, sizeof head);
    if (got != static_cast<ssize_t>(sizeof head)) {
        printf("%s read head return %d, failed. \n", path, static_cast<int>(got));
        close(fd);
        return -1;
    }
    // The terminating NUL is compared too, so a header whose text merely begins with the magic is
    // refused.
    const size_t magic_len = strlen(kind.magic) + 1;
    if (memcmp(head, kind.magic, magic_len) != 0) {
        printf(kind.codec ? "file %s not codec file.\n" : "file %s not font file.\n", path);
        close(fd);
        return -1;
    }
    const uint32_t count = Le32(head + 32);
    // Rounds down, so a tail shorter than one record is tolerated: with 36-byte records, 720 and
    // 755 bytes after the head both make 20. The size test keeps the unsigned subtraction from
    // wrapping.
    const uint64_t fits = size >= sizeof head ? (size - sizeof head) / kind.record_size : 0;
    if (count != fits) {
        if (kind.codec) {
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "file %s font size %d error. filesize=%d, sizeof(FONT_HEAD)=%u\n\n",
                       path, static_cast<int>(count), static_cast<int>(size), static_cast<unsigned>(sizeof head));
        } else {
            printf("file %s font size %d error. filesize=%d, sizeof(FONT_HEAD)=%u\n", path, static_cast<int>(count),
                   static_cast<int>(size), static_cast<unsigned>(sizeof head));
        }
        close(fd);
        return -1;
    }
    if (kind.codec) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "%s: codec count: %u\n\n", path, count);
    } else {
        printf("%s: font count: %u\n", path, count);
    }
    // Batches keep the map locks short and the buffer small.
    const uint32_t batch = 256;
    // Sized for a full batch and reused: 36-byte records need 9216 bytes.
    std::vector<uint8_t> buf(static_cast<size_t>(batch) * kind.record_size);
    // A count of 600 is read as 256, 256 and 88 records; a count of 0 skips the loop and still
    // succeeds.
    for (uint32_t first = 0; first < count;) {
        const uint32_t n = count - first < batch ? count - first : batch;
        const size_t want = static_cast<size_t>(n) * kind.record_size;
        got = ReadFull(fd, buf.data(), want);
        // Complete records of a short read are still delivered. If 100 bytes arrive for 36-byte
        // records, two go to the sink and the message below reports the 28 left over.
        const uint32_t whole = got > 0 ? static_cast<uint32_t>(static_cast<size_t>(got) / kind.record_size) : 0;
        if (whole > 0) sink(buf.data(), first, whole);
        // A failed read gives -1, which is taken as 0 here so that the cast to size_t does not
        // make it huge.
        if (static_cast<size_t>(got > 0 ? got : 0) != want) {
            // The file shrank while it was read.
            printf("%s read index %d data return %d, failed. \n", path, static_cast<int>(first + whole),
                   static_cast<int>(got > 0 ? static_cast<size_t>(got) % kind.record_size : got));
            break;
        }
        first += n;
    }
    close(fd);
    return 0;
}

}  // namespace camcore
