// Platform identifiers: one file per platform under /mnt/nand and, for
// platforms 0 to 2, a checked record in the identity sector.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "camcore/firmware.h"
#include "camcore/identity.h"
#include "camcore/storage.h"
#include "camcore/util.h"
#include "diag/log.h"
#include "util/file_io.h"

namespace {

// Each platform's record has one 512-byte slot, starting at slot 4 of the sector: platform 0 is at
// offset 2048, platform 2 at 3072.
constexpr int kRecordUnit = 512;
constexpr int kSnPartUnit = 128 * 1024;

// Index 10 has no file; 13 to 15 are one platform family and share one.
const char* const kIdFiles[P2PID_PLATFORMS] = {
    "/mnt/nand/p2pid_cloud0.txt", "/mnt/nand/p2pid_cloud1.txt", "/mnt/nand/p2pid_cloud2.txt",
    "/mnt/nand/p2pid_link.txt",   "/mnt/nand/p2pid_vlink.txt",  "/mnt/nand/p2pid_sky.txt",
    "/mnt/nand/p2pid_star.txt",   "/mnt/nand/p2pid_wave.txt",   "/mnt/nand/p2pid_pico.txt",
    "/mnt/nand/p2pid_nova.txt",   nullptr,                      "/mnt/nand/p2pid_arc.txt",
    "/mnt/nand/p2pid_beam.txt",   "/mnt/nand/p2pid_mesh.txt",   "/mnt/nand/p2pid_mesh.txt",
    "/mnt/nand/p2pid_mesh.txt",
};

// Assembles the value byte by byte, so neither host byte order nor alignment matters: 78 56 34 12
// gives 0x12345678. The casts come before the shifts because a promoted byte is a signed int,
// which a shift by 24 could overflow.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// The identity sector; on NOR sector 31 of the SN partition, whose size
// must be a non-zero multiple of 128 KB.
bool ReadSector(std::vector<uint8_t>* sector, bool missing_as_zeros) {
    sector->assign(FLASH_SECT_SIZE, 0);
    if (FlashIsSpiNandFlash()) {
        int fd = open(P2PID_NAND_IMAGE_FILE, O_RDONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && camcore::ReadFull(fd, sector->data(), sector->size()) ==
                                       static_cast<ssize_t>(sector->size());
        if (fd >= 0) close(fd);
        // A short read may have filled part of the buffer, so it is zeroed again. The caller then
        // sees either a complete image or an empty one, never a mixture.
        if (!ok) sector->assign(FLASH_SECT_SIZE, 0);
        // WriteP2pid passes true so that it can build the first image from zeros;
        // ReadP2pIDFromFlash passes false and reports the failure. The flag has no effect on the
        // NOR path below.
        return ok || missing_as_zeros;
    }
    const int size = get_mtd_size(GET_SN_MTD_NAME());
    if (size <= 0 || size % kSnPartUnit != 0) {
        CAM_LOG_AS("ReadP2pID", DEBUG_LEVEL_ERROR, "mtd %s size %d error.\n\n", GET_SN_MTD_NAME(), size);
        return false;
    }
    return flash_sect_rw(0, GET_SN_MTD_BLOCK(), FLASH_SECT_SIZE, P2PID_SN_SECTOR, sector->data()) == 0;
}

bool WriteSector(const std::vector<uint8_t>& sector) {
    if (FlashIsSpiNandFlash()) {
        // The new image is built beside the old one and renamed over it, so a reader opening the
        // file finds either the old image or the new one. A leftover temporary file must go first,
        // since O_EXCL refuses an existing name.
        std::string tmp = std::string(P2PID_NAND_IMAGE_FILE) + ".new";
        unlink(tmp.c_str());
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        bool ok = camcore::WriteFull(fd, sector.data(), sector.size()) == static_cast<ssize_t>(sector.size());
        // The data must reach storage before the rename; otherwise a power cut could leave the
        // final name pointing at incomplete contents.
        if (fsync(fd) != 0) ok = false;
        if (close(fd) != 0) ok = false;
        if (ok && rename(tmp.c_str(), P2PID_NAND_IMAGE_FILE) != 0) ok = false;
        if (!ok) unlink(tmp.c_str());
        return ok;
    }
    return flash_sect_rw(1, GET_SN_MTD_BLOCK(), FLASH_SECT_SIZE, P2PID_SN_SECTOR,
                         const_cast<uint8_t*>(sector.data())) == 0;
}

// The copies in /tmp are private to root and made fresh: an existing path
// (another user's link, say) is removed first, and none is followed.
void WriteCopy(const char* pattern, int platform, const uint8_t* data, int len) {
    char path[64];
    snprintf(path, sizeof path, pattern, platform);
    unlink(path);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // A failed copy is only logged, so it does not change the result of the read or write that
    // asked for it.
    if (camcore::WriteFull(fd, data, static_cast<size_t>(len)) != len) CAM_ERR("write %s failed\n\n", path);
    close(fd);
}

}  // namespace

extern "C" {

// The result is null for index 10 as well as for a platform out of range, so callers have to test
// it before opening.
const char* GetP2pIdName(int platform) {
    if (platform < 0 || platform >= P2PID_PLATFORMS) return nullptr;
    return kIdFiles[platform];
}

int ReadP2pIDFromFile(uint8_t* buf, int size, int platform) {
    const char* name = GetP2pIdName(platform);
    if (name == nullptr || buf == nullptr || size < 0) return -1;
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t n = camcore::ReadFull(fd, buf, static_cast<size_t>(size));
    close(fd);
    return n < 0 ? -1 : static_cast<int>(n);
}

// Returns the identifier's length, 0 for a platform that has no flash record, or -1 when the
// arguments, the sector or the record are bad.
int ReadP2pIDFromFlash(uint8_t* buf, int size, int platform) {
    if (platform < 0 || buf == nullptr || size < 0) return -1;
    if (platform >= P2PID_FLASH_PLATFORMS) return 0;
    std::vector<uint8_t> sector;
    if (!ReadSector(&sector, false)) return -1;
    const uint8_t* rec = sector.data() + (platform + 4) * kRecordUnit;
    const uint32_t p = static_cast<uint32_t>(platform);
    const uint32_t len = Le32(rec + 8);
    // The order matters: len comes from flash, so it is held to P2PID_MAX_LEN before the CRC runs
    // over that many bytes. The magics include the platform number, so a record belonging to
    // another platform does not match. The last test keeps the copy within the caller's buffer.
    if (Le32(rec) != P2PID_RECORD_MAGIC1 + p || Le32(rec + 4) != P2PID_RECORD_MAGIC2 + p || len > P2PID_MAX_LEN ||
        Le32(rec + 12) != GetCrcValue(rec + sizeof(P2PID_RECORD_HEAD), len) || len > static_cast<uint32_t>(size))
        return -1;
    memcpy(buf, rec + sizeof(P2PID_RECORD_HEAD), len);
    WriteCopy(P2PID_READ_COPY, platform, buf, static_cast<int>(len));
    return static_cast<int>(len);
}

int ReadP2pID(uint8_t* buf, int size, int platform) {
    if (platform < 0) return -1;
    const int n = ReadP2pIDFromFlash(buf, size, platform);
    // Flash wins when it holds a non-empty identifier. An error, a zero-length record and a
    // platform without a flash record all fall through to the file.
    if (n > 0) return n;
    return ReadP2pIDFromFile(buf, size, platform);
}

int WriteP2pid(const char* hex, int len, int platform) {
    if (hex == nullptr || len < 0 || platform < 0 || platform >= P2PID_PLATFORMS) return -1;
    // Two hex digits make one byte and an odd last digit is dropped: len 33 gives n = 16 and 32
    // digits are converted.
    const int n = len / 2;
    // The string must really hold len characters, since the conversion is given a length and not a
    // terminator.
    if (n > P2PID_MAX_LEN || strnlen(hex, static_cast<size_t>(len)) < static_cast<size_t>(len)) return -1;
    const char* name = GetP2pIdName(platform);
    // With neither a file nor a flash record there is nowhere to store the identifier, so this
    // fails instead of reporting success.
    if (name == nullptr && platform >= P2PID_FLASH_PLATFORMS) return -1;
    // The extra byte keeps the buffer non-empty when n is 0.
    std::vector<uint8_t> id(static_cast<size_t>(n) + 1, 0);
    hexStrToUInt(hex, static_cast<uint32_t>(n * 2), id.data());
    if (name != nullptr) {
        int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            CAM_ERR("open %s failed: %s\n\n", name, strerror(errno));
            return -1;
        }
        const bool ok = camcore::WriteFull(fd, id.data(), static_cast<size_t>(n)) == n;
        if (close(fd) != 0 || !ok) {
            CAM_ERR("write %s failed\n\n", name);
            return -1;
        }
    }
    if (platform < P2PID_FLASH_PLATFORMS) {
        std::vector<uint8_t> sector;
        // The whole sector is read, changed and written back because it also holds the other
        // platforms' records.
        if (!ReadSector(&sector, true)) return -1;
        uint8_t* rec = sector.data() + (platform + 4) * kRecordUnit;
        // Clearing the slot leaves no tail of a longer, earlier identifier behind the new one.
        memset(rec, 0, kRecordUnit);
        PutLe32(rec, P2PID_RECORD_MAGIC1 + static_cast<uint32_t>(platform));
        PutLe32(rec + 4, P2PID_RECORD_MAGIC2 + static_cast<uint32_t>(platform));
        PutLe32(rec + 8, static_cast<uint32_t>(n));
        // The CRC covers the identifier bytes only, not the header; ReadP2pIDFromFlash checks the
        // same range.
        PutLe32(rec + 12, GetCrcValue(id.data(), static_cast<uint32_t>(n)));
        memcpy(rec + sizeof(P2PID_RECORD_HEAD), id.data(), static_cast<size_t>(n));
        if (!WriteSector(sector)) {
            CAM_ERR("write platform %d identifier to flash failed\n\n", platform);
            return -1;
        }
        WriteCopy(P2PID_WRITE_COPY, platform, id.data(), n);
    }
    return 0;
}

}  // extern "C"
