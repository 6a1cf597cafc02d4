// Firmware packages: the header checks, the device match and the split into
// parts, from a file (through one 4096-byte buffer) or from memory.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "camcore/capability.h"
#include "camcore/firmware.h"
#include "camcore/identity.h"
#include "camcore/util.h"
#include "diag/log.h"
#include "firmware/package_internal.h"
#include "util/file_io.h"

namespace camcore {
namespace fw {

// Checks a firmware package's header, compares its version texts with this device and copies its
// parts to files. The work comes in pairs, one form reading a file and one reading memory, over
// the same header checks, PartOf and kPartOrder. Control runs from a Separate call to the full
// check, then to one GetFile call per part, which writes the output and reads it back for its CRC.
// The range check in SizeSum must come before part data in memory is touched, because the copy
// loops take their offsets as given. Most results are 0 or -1, but CheckVersionMatch returns 1 for
// a match.
uint32_t HeaderCrc(const FIRMWARE_HEADER& h) {
    FIRMWARE_HEADER copy = h;
    copy.header_crc = 0;
    return GetCrcValue(&copy, sizeof copy);
}

// Takes one selector at a time: a mask of several parts falls to the default, which returns false
// and leaves *r as it was. The type bits of the header are not looked at, so a caller that needs
// to know whether the part is present tests h.type itself.
bool PartOf(const FIRMWARE_HEADER& h, int selector, PartRange* r) {
    switch (selector) {
        case FIRMWARE_PART_KERNEL: *r = {h.kernel_start, h.kernel_size, h.kernel_crc}; return true;
        case FIRMWARE_PART_FS: *r = {h.fs_start, h.fs_size, h.fs_crc}; return true;
        case FIRMWARE_PART_UBOOT: *r = {h.uboot_start, h.uboot_size, h.uboot_crc}; return true;
        case FIRMWARE_PART_TGZ: *r = {h.tgz_start, h.tgz_size, h.tgz_crc}; return true;
        case FIRMWARE_PART_OEM: *r = {h.oem_start, h.oem_size, h.oem_crc}; return true;
        default: return false;
    }
}

// The index in this table is also the index in the sizes and outs arrays, which callers fill as
// kernel, fs, uboot, tgz, oem. Changing the order here without changing those arrays would send a
// part to another part's file.
const int kPartOrder[kPartCount] = {FIRMWARE_PART_KERNEL, FIRMWARE_PART_FS, FIRMWARE_PART_UBOOT,
                                    FIRMWARE_PART_TGZ, FIRMWARE_PART_OEM};

namespace {

// Entries may be null, for callers that do not want that size. Zeroing first means a part absent
// from the package reads as size 0.
void ZeroSizes(uint32_t* sizes[kPartCount]) {
    for (int k = 0; k < kPartCount; ++k)
        if (sizes[k] != nullptr) *sizes[k] = 0;
}

// Steps shared by both forms once the header is in hand.  The sizes are
// summed in 64 bits, and every part present must lie inside the package.
bool SizeSum(const char* func, const FIRMWARE_HEADER& h, uint32_t* sizes[kPartCount]) {
    // The header counts towards the total. With a kernel of 1000 bytes and a file system of 500,
    // file_size must be exactly FIRMWARE_HEADER_SIZE + 1500.
    uint64_t sum = FIRMWARE_HEADER_SIZE;
    for (int k = 0; k < kPartCount; ++k) {
        PartRange r;
        // A part whose type bit is clear is skipped whatever its size field holds, so it neither
        // adds to the sum nor overwrites the zero in sizes.
        if ((h.type & static_cast<uint32_t>(kPartOrder[k])) == 0 || !PartOf(h, kPartOrder[k], &r)) continue;
        // Stored before the total is compared, so a caller can find sizes filled in next to a
        // failed result.
        if (sizes[k] != nullptr) *sizes[k] = r.size;
        sum += r.size;
    }
    // Widening through int64_t turns a negative file_size into a value near 2^64, which five
    // 32-bit sizes plus the header cannot reach. Past this line file_size is therefore known to be
    // positive, and later casts to unsigned rely on that.
    if (sum != static_cast<uint64_t>(static_cast<int64_t>(h.file_size))) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "size error\n\n");
        return false;
    }
    for (int k = 0; k < kPartCount; ++k) {
        PartRange r;
        if ((h.type & static_cast<uint32_t>(kPartOrder[k])) == 0 || !PartOf(h, kPartOrder[k], &r)) continue;
        // A right total says nothing about the start fields, so each range is tested too. The
        // addition is done in 64 bits: start 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
        // bits and seem to fit.
        if (static_cast<uint64_t>(r.start) + r.size > static_cast<uint64_t>(h.file_size)) {
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "part %d out of package(start = %u, size = %u, file_size = %d)\n\n",
                       kPartOrder[k], r.start, r.size, h.file_size);
            return false;
        }
    }
    return true;
}

bool MagicOk(const char* func, const FIRMWARE_HEADER& h) {
    if (memcmp(h.magic, FIRMWARE_MAGIC, FIRMWARE_MAGIC_LEN) == 0) return true;
    CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "magic number error\n\n");
    return false;
}

bool CrcOk(const char* func, const FIRMWARE_HEADER& h) {
    // HeaderCrc works on a copy with the CRC field zeroed, since the stored value cannot cover
    // itself.
    if (HeaderCrc(h) == h.header_crc) return true;
    CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "crc error\n\n");
    return false;
}

bool LengthOk(const char* func, const FIRMWARE_HEADER& h, int64_t total) {
    // A package cut short fails here, while extra bytes behind it only bring a message and still
    // pass. The buffer form needs that tolerance, as its signature follows the package. total is
    // 64 bits wide so that a large file's size is compared whole.
    if (h.file_size > total) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "size error(header->file_size = %d, total_size = %d\n\n", h.file_size,
                   static_cast<int>(total));
        return false;
    }
    if (h.file_size < total)
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "warnning: header->file_size=%d, file size=%d\n\n", h.file_size,
                   static_cast<int>(total));
    return true;
}

bool Contains(const char* text, size_t bound, const char* needle) {
    // The version fields have a fixed width and may fill it without a NUL, so the text is cut at
    // bound before the search.
    return std::string_view(text, strnlen(text, bound)).find(needle) != std::string_view::npos;
}

// The CRC of the file as it now reads back, in large reads (the copy
// itself goes through one 4096-byte buffer).
bool ReadBackCrc(const char* path, uint32_t* crc) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Static per thread: 64 KB stays off the stack, and two threads checking files at once do not
    // share the block.
    static thread_local uint8_t block[64 * 1024];
    // The CRC is chained from 0 over the blocks, so the block size has no effect on the result.
    // *crc is written only when the whole file was read.
    uint32_t c = 0;
    ssize_t n;
    while ((n = camcore::ReadFull(fd, block, sizeof block)) > 0) c = GetCrcValue_exex(c, block, static_cast<uint32_t>(n));
    close(fd);
    if (n < 0) return false;
    *crc = c;
    return true;
}

// Checks the copied bytes of out_path against crc (steps shared by both
// extraction forms), on behalf of `func`.
int CheckOutputCrc(const char* func, const char* out_path, uint32_t size, uint32_t crc) {
    uint32_t calc = 0;
    // For an empty part the file is not read and calc stays 0, so the header must carry a CRC of 0
    // for it. Otherwise the whole output is read, which equals the part because the file was
    // truncated when opened.
    if (size != 0 && !ReadBackCrc(out_path, &calc)) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "get file %s crc error\n\n", out_path);
        return -1;
    }
    if (calc != crc) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "file %s crc error. header->size=%u, header->crc=%#x, calc crc=%#x\n\n",
                   out_path, size, crc, calc);
        return -1;
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "Get file %s, crc %#x.\n\n", out_path, calc);
    return 0;
}

// Output files are truncated: a longer stale file kept its tail before.
int OpenOutput(const char* func, const char* out_path) {
    // The mode 0700 applies only when the file is created; an existing file keeps its own. A
    // negative result has already been logged, so callers just return.
    int fd = open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    if (fd < 0) CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "open file (%s) for(%s)\n\n", out_path, strerror(errno));
    return fd;
}

// Turns a selector back into its index in kPartOrder to pick the matching path. Null can mean
// either an unknown selector or a path the caller left out, and callers treat both as a failure.
const char* OutputOf(int selector, const char* const outs[kPartCount]) {
    for (int k = 0; k < kPartCount; ++k)
        if (kPartOrder[k] == selector) return outs[k];
    return nullptr;
}

}  // namespace

int CheckHeaderBuf(const char* func, const uint8_t* buf, int length, uint32_t* sizes[kPartCount],
                   FIRMWARE_HEADER* out) {
    ZeroSizes(sizes);
    // Nothing may be read from buf before this test. It leaves *out unwritten on failure, which
    // CheckFirmwareBuf has to allow for.
    if (buf == nullptr || length < FIRMWARE_HEADER_SIZE) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "size error\n\n");
        return -1;
    }
    FIRMWARE_HEADER h;
    // Copied rather than cast, because buf may have any alignment. sizeof h must not exceed
    // FIRMWARE_HEADER_SIZE, the length tested above.
    memcpy(&h, buf, sizeof h);
    // Handed out before the checks, so the caller gets the header even when one of them fails.
    if (out != nullptr) *out = h;
    // Stops at the first failure, so one message is logged per bad header. SizeSum runs before
    // MagicOk here and after it in the file forms, so only this form can fill sizes for a package
    // with a wrong magic.
    if (!CrcOk(func, h) || !LengthOk(func, h, length) || !SizeSum(func, h, sizes) || !MagicOk(func, h)) return -1;
    return 0;
}

}  // namespace fw
}  // namespace camcore

using camcore::fw::kPartCount;
using camcore::fw::kPartOrder;
using camcore::fw::PartRange;

extern "C" {

void ShowHeader(const FIRMWARE_HEADER* h) {
    if (h == nullptr) return;
    // The magic and version fields need not end in NUL, so they are printed from copies one byte
    // longer than the field.
    char magic[FIRMWARE_MAGIC_LEN + 1];
    memcpy(magic, h->magic, FIRMWARE_MAGIC_LEN);
    magic[FIRMWARE_MAGIC_LEN] = '\0';
    char kver[FIRMWARE_VERSION_SIZE + 1], fver[FIRMWARE_VERSION_SIZE + 1];
    snprintf(kver, sizeof kver, "%.*s", FIRMWARE_VERSION_SIZE, h->kernel_version_info);
    snprintf(fver, sizeof fver, "%.*s", FIRMWARE_VERSION_SIZE, h->fs_version_info);
// The macro uses the field's name both as the printed label and as the member to read, so the two
// cannot drift apart.
#define HEX(f) CAM_INFO("%-20s\t%-#20x\n\n", #f, static_cast<unsigned>(h->f))
    CAM_INFO("%-20s\t%-20s\n\n", "magic", magic);
    HEX(header_crc);
    HEX(file_size);
    CAM_INFO("%-20s\t%-20d\n\n", "type", static_cast<int>(h->type));
    HEX(kernel_start);
    HEX(kernel_size);
    HEX(kernel_crc);
    CAM_INFO("%-20s\t%-20s\n\n", "kernel_version_info", kver);
    HEX(fs_start);
    HEX(fs_size);
    CAM_INFO("%-20s\t%-20s\n\n", "fs_version_info", fver);
    HEX(fs_crc);
    HEX(uboot_start);
    HEX(uboot_size);
    HEX(uboot_crc);
    HEX(tgz_start);
    HEX(tgz_size);
    HEX(tgz_crc);
    HEX(oem_start);
    HEX(oem_size);
    HEX(oem_crc);
#undef HEX
}

// Returns 1 for a match and 0 otherwise, including a null header or an unknown device type. Only
// the version texts of the kernel and file system parts are compared, so a package with neither
// passes once the device type is known.
int CheckVersionMatch(const FIRMWARE_HEADER* h) {
    if (h == nullptr) return 0;
    char type[PRODUCT_TYPE_NAME_SIZE] = "";
    if (GetDeviceTypeStr(type) != 0 || type[0] == '\0') {
        CAM_ERR("Unknown device type.\n");
        return 0;
    }
    if ((h->type & FIRMWARE_PART_KERNEL) != 0) {
        const char* identity = sn_get_kernel_identity();
        // The search takes a C string and must not be given null.
        if (identity == nullptr) identity = "";
        char kver[FIRMWARE_VERSION_SIZE + 1];
        snprintf(kver, sizeof kver, "%.*s", FIRMWARE_VERSION_SIZE, h->kernel_version_info);
        if (!camcore::fw::Contains(h->kernel_version_info, FIRMWARE_VERSION_SIZE, identity)) {
            CAM_ERR("%s: bad kernel info %s\n\n", type, kver);
            return 0;
        }
        CAM_INFO("%s: kernel info OK: %s\n\n", type, kver);
    }
    if ((h->type & FIRMWARE_PART_FS) == 0) return 1;
    char fver[FIRMWARE_VERSION_SIZE + 1];
    snprintf(fver, sizeof fver, "%.*s", FIRMWARE_VERSION_SIZE, h->fs_version_info);
    // The tag test below would reject a wrong type as well; testing the type alone first gives a
    // message of its own.
    if (!camcore::fw::Contains(h->fs_version_info, FIRMWARE_VERSION_SIZE, type)) {
        CAM_ERR("bad fs info: %s\n\n", fver);
        return 0;
    }
    char tag[PRODUCT_TYPE_NAME_SIZE + PRODUCT_VERSION_MAX + 4];
    // For type "AB" and product version "1.2" the tag is "AB_V1.2", and it must appear somewhere
    // in the file system's version text. The 4 extra bytes of the buffer cover "_V" and the NUL.
    snprintf(tag, sizeof tag, "%s_V%s", type, GetProductVersion());
    if (!camcore::fw::Contains(h->fs_version_info, FIRMWARE_VERSION_SIZE, tag)) {
        CAM_ERR("bad fs info %s for %s\n\n", fver, tag);
        return 0;
    }
    if (CustomizeHasVariant(3, CUSTOMIZE_HEAD_LEN) == 1) {
        OEM_INFO oem;
        // The factory device type adds a further condition only when it can be read and is not
        // empty; otherwise the result of the tests above stands.
        if (GetFactoryOemInfo(&oem) == 0 && oem.DEVICETYPE[0] != '\0' &&
            !camcore::fw::Contains(h->fs_version_info, FIRMWARE_VERSION_SIZE, oem.DEVICETYPE)) {
            CAM_ERR("bad fs info %s for %s\n\n", fver, oem.DEVICETYPE);
            return 0;
        }
    }
    CAM_INFO("fs info OK: %s\n\n", fver);
    return 1;
}

int CheckFirmwareFile(const char* path, uint32_t* kernel_size, uint32_t* fs_size, uint32_t* uboot_size,
                      uint32_t* tgz_size, uint32_t* oem_size, FIRMWARE_HEADER* out) {
    // Same order as kPartOrder, which SizeSum uses as the index.
    uint32_t* sizes[kPartCount] = {kernel_size, fs_size, uboot_size, tgz_size, oem_size};
    camcore::fw::ZeroSizes(sizes);
    if (path == nullptr) return -1;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        CAM_ERR("open file (%s) fail(%s)\n", path, strerror(errno));
        return -1;
    }
    struct stat st;
    FIRMWARE_HEADER h;
    // A file shorter than the header gives a short read and is reported as a read error, before a
    // header field is looked at.
    const bool got = fstat(fd, &st) == 0 &&
                     camcore::ReadFull(fd, &h, sizeof h) == static_cast<ssize_t>(sizeof h);
    close(fd);
    if (!got) {
        CAM_ERR("read error\n\n");
        return -1;
    }
    if (out != nullptr) *out = h;
    // The shared checks log under this name, so a message shows which public call failed.
    const char* f = __FUNCTION__;
    if (!camcore::fw::CrcOk(f, h) || !camcore::fw::LengthOk(f, h, st.st_size) || !camcore::fw::MagicOk(f, h) ||
        !camcore::fw::SizeSum(f, h, sizes))
        return -1;
    // Printed only after the header checks, so a damaged header shows up as an error message and
    // not as a table of fields.
    ShowHeader(&h);
    // The test is against 1, as this function does not follow the 0-for-success rule.
    if (CheckVersionMatch(&h) != 1) return -1;
    // The signature comes last because it reads the whole package. Without a key file on the
    // device this step is skipped.
    if (FirmwareSignatureRequired() && FirmwareSignatureVerifyFile(path) != 0) return -1;
    return 0;
}

int CheckFirmwareBuf(const uint8_t* buf, int length, uint32_t* kernel_size, uint32_t* fs_size,
                     uint32_t* uboot_size, uint32_t* tgz_size, uint32_t* oem_size, FIRMWARE_HEADER* out) {
    uint32_t* sizes[kPartCount] = {kernel_size, fs_size, uboot_size, tgz_size, oem_size};
    CAM_INFO("ptr = %x, bufSize = %d\n\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(buf)), length);
    FIRMWARE_HEADER h;
    if (camcore::fw::CheckHeaderBuf(__FUNCTION__, buf, length, sizes, &h) != 0) {
        // h was filled only if the buffer held a header, so the same condition is repeated before
        // copying it out; without it an uninitialised header could reach the caller.
        if (out != nullptr && buf != nullptr && length >= FIRMWARE_HEADER_SIZE) *out = h;
        return -1;
    }
    if (out != nullptr) *out = h;
    ShowHeader(&h);
    if (CheckVersionMatch(&h) != 1) return -1;
    if (FirmwareSignatureRequired()) {
        // The buffer form carries the detached signature right after the
        // package bytes (trailing bytes are allowed by the format).
        const int64_t need = static_cast<int64_t>(h.file_size) + FIRMWARE_SIG_SIZE;
        // need is computed in 64 bits, since a file_size near the int limit plus the signature
        // would overflow an int. This test has to come before buf + h.file_size is read as the
        // signature.
        if (length < need) {
            CAM_ERR("no signature after the package (%d of %d bytes)\n\n", length, static_cast<int>(need));
            return -1;
        }
        if (FirmwareSignatureVerifyBuf(buf, static_cast<uint32_t>(h.file_size), buf + h.file_size) != 0) return -1;
    }
    return 0;
}

// Checks the data of each present part against its header CRC without writing a file. The device
// match and the signature are left out, so a good result says the package is intact, not that it
// suits this device.
int CheckFirmwareParts(const char* path, FIRMWARE_HEADER* out) {
    if (path == nullptr) return -1;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        CAM_ERR("open file (%s) fail(%s)\n", path, strerror(errno));
        return -1;
    }
    struct stat st;
    FIRMWARE_HEADER h;
    if (fstat(fd, &st) != 0 || camcore::ReadFull(fd, &h, sizeof h) != static_cast<ssize_t>(sizeof h)) {
        CAM_ERR("read error\n\n");
        close(fd);
        return -1;
    }
    if (out != nullptr) *out = h;
    // All entries are null, so SizeSum checks the sizes without storing them.
    uint32_t* sizes[kPartCount] = {};
    const char* f = __FUNCTION__;
    if (!camcore::fw::CrcOk(f, h) || !camcore::fw::LengthOk(f, h, st.st_size) || !camcore::fw::MagicOk(f, h) ||
        !camcore::fw::SizeSum(f, h, sizes)) {
        close(fd);
        return -1;
    }
    static thread_local char block[64 * 1024];
    int rc = 0;
    for (int selector : kPartOrder) {
        PartRange r;
        if ((h.type & static_cast<uint32_t>(selector)) == 0 || !camcore::fw::PartOf(h, selector, &r)) continue;
        uint32_t crc = 0;
        bool ok = true;
        for (uint64_t done = 0; ok && done < r.size;) {
            // A part of 150000 bytes is read as 65536, 65536 and 18928. An empty part skips the
            // loop and keeps CRC 0, which the header must then match.
            const size_t want = r.size - done < sizeof block ? static_cast<size_t>(r.size - done) : sizeof block;
            // pread takes its position from the part's start and leaves the file offset alone. A
            // short read counts as a failure and ends the loop through ok.
            ok = pread(fd, block, want, static_cast<off_t>(r.start + done)) == static_cast<ssize_t>(want);
            if (ok) crc = GetCrcValue_exex(crc, reinterpret_cast<const uint8_t*>(block), static_cast<uint32_t>(want));
            done += want;
        }
        if (!ok || crc != r.crc) {
            CAM_ERR("part %d crc error. size=%u, header crc=%#x, calc crc=%#x\n\n", selector, r.size, r.crc, crc);
            rc = -1;
            break;
        }
    }
    close(fd);
    return rc;
}

int CheckFirmwarePartsBuf(const uint8_t* buf, int length, FIRMWARE_HEADER* out) {
    uint32_t* sizes[kPartCount] = {};
    FIRMWARE_HEADER h;
    // Success means each present part lies within file_size and file_size within length, which is
    // what allows buf + r.start below.
    if (camcore::fw::CheckHeaderBuf(__FUNCTION__, buf, length, sizes, &h) != 0) return -1;
    if (out != nullptr) *out = h;
    for (int selector : kPartOrder) {
        PartRange r;
        if ((h.type & static_cast<uint32_t>(selector)) == 0 || !camcore::fw::PartOf(h, selector, &r)) continue;
        const uint32_t crc = GetCrcValue(buf + r.start, r.size);
        if (crc != r.crc) {
            CAM_ERR("part %d crc error. size=%u, header crc=%#x, calc crc=%#x\n\n", selector, r.size, r.crc, crc);
            return -1;
        }
    }
    return 0;
}

// fd stays open and belongs to the caller, but its offset is moved. The output is not removed on
// failure, so only a result of 0 says that the file is complete.
int GetFileFromFirmware(int fd, const char* out_path, uint32_t offset, uint32_t size, uint32_t crc) {
    if (out_path == nullptr) return -1;
    CAM_INFO("Ready to get file %s, indicate crc %#x.\n\n", out_path, crc);
    int out = camcore::fw::OpenOutput(__FUNCTION__, out_path);
    if (out < 0) return -1;
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(-1)) {
        CAM_ERR("read data error\n\n");
        close(out);
        return -1;
    }
    char block[FIRMWARE_COPY_BLOCK];
    uint32_t left = size;
    while (left > 0) {
        // With a 4096-byte block, 10000 bytes are copied as 4096, 4096 and 1808. The limit keeps
        // the next part's bytes out of this file.
        const size_t want = left < sizeof block ? left : sizeof block;
        const ssize_t n = camcore::ReadFull(fd, block, want);
        // A package that ends inside the part is as broken as a read error.
        if (n <= 0) {
            CAM_ERR("read data error\n\n");
            close(out);
            return -1;
        }
        if (camcore::WriteFull(out, block, static_cast<size_t>(n)) != n) {
            CAM_ERR("write file %s error, err=%s\n\n", out_path, strerror(errno));
            close(out);
            return -1;
        }
        // Counts what was really read. After a short read the loop asks again, and the end of the
        // file then gives 0 and fails above.
        left -= static_cast<uint32_t>(n);
    }
    // A write error may be reported only at close, so its result counts. The file must also be
    // closed before it is read back.
    if (close(out) != 0) {
        CAM_ERR("write file %s error, err=%s\n\n", out_path, strerror(errno));
        return -1;
    }
    return camcore::fw::CheckOutputCrc(__FUNCTION__, out_path, size, crc);
}

// There is no length argument: the caller must know that offset + size lies inside buf, from
// CheckHeaderBuf or the test in GetFileFromBufEx.
int GetFileFromBuf(const uint8_t* buf, const char* out_path, uint32_t offset, uint32_t size, uint32_t crc) {
    if (buf == nullptr || out_path == nullptr) return -1;
    int out = camcore::fw::OpenOutput(__FUNCTION__, out_path);
    if (out < 0) return -1;
    for (uint32_t done = 0; done < size;) {
        const uint32_t n = size - done < FIRMWARE_COPY_BLOCK ? size - done : FIRMWARE_COPY_BLOCK;
        if (camcore::WriteFull(out, buf + offset + done, n) != static_cast<ssize_t>(n)) {
            CAM_ERR("write  file failed!!! err = %s\n\n", strerror(errno));
            close(out);
            return -1;
        }
        done += n;
    }
    if (close(out) != 0) {
        CAM_ERR("write  file failed!!! err = %s\n\n", strerror(errno));
        return -1;
    }
    CAM_INFO("write file fininished.\n\n");
    return camcore::fw::CheckOutputCrc(__FUNCTION__, out_path, size, crc);
}

// Extracts a single part using a header the caller already holds. The type bits are not tested, so
// the selector alone decides which range is copied.
int GetFileFromFirmwareEx(const char* path, const FIRMWARE_HEADER* h, int selector, const char* out_path) {
    if (path == nullptr || h == nullptr || out_path == nullptr) return -1;
    PartRange r;
    if (!camcore::fw::PartOf(*h, selector, &r)) {
        CAM_ERR("unknown firmware type %u\n\n", static_cast<unsigned>(selector));
        CAM_ERR("get file (%s) fail.\n\n", "");
        return -1;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        CAM_ERR("open file (%s) fail(%s)\n\n", path, strerror(errno));
        return -1;
    }
    struct stat st;
    int rc = -1;
    // The header comes from the caller and may not belong to this file, so the range is tested
    // against the real file size, in 64 bits.
    if (fstat(fd, &st) == 0 && static_cast<uint64_t>(r.start) + r.size <= static_cast<uint64_t>(st.st_size))
        rc = GetFileFromFirmware(fd, out_path, r.start, r.size, r.crc);
    else
        CAM_ERR("part %d out of package %s\n\n", selector, path);
    close(fd);
    if (rc == 0)
        CAM_INFO("get file (%s) OK.\n\n", out_path);
    else
        CAM_ERR("get file (%s) fail.\n\n", out_path);
    return rc;
}

int GetFileFromBufEx(const uint8_t* buf, const FIRMWARE_HEADER* h, int selector, const char* out_path) {
    if (buf == nullptr || h == nullptr || out_path == nullptr) return -1;
    PartRange r;
    if (!camcore::fw::PartOf(*h, selector, &r)) {
        CAM_ERR("unknown firmware type %u\n\n", static_cast<unsigned>(selector));
        CAM_ERR("get file (%s) fail.\n\n", "");
        return -1;
    }
    int rc = -1;
    // The only bound available is the header's file_size, so buf must hold at least that many
    // bytes. A negative value is refused before the cast could make it huge.
    if (h->file_size >= 0 && static_cast<uint64_t>(r.start) + r.size <= static_cast<uint64_t>(h->file_size))
        rc = GetFileFromBuf(buf, out_path, r.start, r.size, r.crc);
    else
        CAM_ERR("part %d out of package\n\n", selector);
    if (rc == 0)
        CAM_INFO("get file (%s) OK.\n\n", out_path);
    else
        CAM_ERR("get file (%s) fail.\n\n", out_path);
    return rc;
}

int SeparateFirmWareFile(const char* path, const char* kernel_out, const char* fs_out, const char* uboot_out,
                         const char* tgz_out, const char* oem_out, FIRMWARE_HEADER* out) {
    FIRMWARE_HEADER h;
    // Some check failures set no errno, and the message below would then show an older, unrelated
    // error.
    errno = 0;
    if (CheckFirmwareFile(path, nullptr, nullptr, nullptr, nullptr, nullptr, &h) != 0) {
        CAM_ERR("check firmware %s fail(%s)\n\n", path ? path : "", strerror(errno));
        return -1;
    }
    if (out != nullptr) *out = h;
    const char* const outs[kPartCount] = {kernel_out, fs_out, uboot_out, tgz_out, oem_out};
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        CAM_ERR("open file (%s) fail(%s)\n\n", path, strerror(errno));
        return -1;
    }
    int rc = 0;
    for (int selector : kPartOrder) {
        if ((h.type & static_cast<uint32_t>(selector)) == 0) continue;
        PartRange r;
        // The result can be ignored because kPartOrder holds only selectors PartOf knows, so r is
        // always set.
        camcore::fw::PartOf(h, selector, &r);
        const char* dst = camcore::fw::OutputOf(selector, outs);
        // A present part without an output path is an error, not a part to skip. The first failure
        // ends the loop, and files written for earlier parts stay.
        if (dst == nullptr || dst[0] == '\0' || GetFileFromFirmware(fd, dst, r.start, r.size, r.crc) != 0) {
            CAM_ERR("Get firmware file %s failed\n\n", dst ? dst : "");
            rc = -1;
            break;
        }
    }
    close(fd);
    return rc;
}

int SeparateFirmWareFromBuf(const uint8_t* buf, int length, const char* kernel_out, const char* fs_out,
                            const char* uboot_out, const char* tgz_out, const char* oem_out,
                            FIRMWARE_HEADER* out) {
    FIRMWARE_HEADER h;
    // After this check the ranges lie inside buf, so the parts can go to GetFileFromBuf without
    // another test.
    if (CheckFirmwareBuf(buf, length, nullptr, nullptr, nullptr, nullptr, nullptr, &h) != 0) {
        CAM_ERR("check firmware buf %#x:%d fail\n\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(buf)),
                length);
        return -1;
    }
    if (out != nullptr) *out = h;
    const char* const outs[kPartCount] = {kernel_out, fs_out, uboot_out, tgz_out, oem_out};
    for (int selector : kPartOrder) {
        if ((h.type & static_cast<uint32_t>(selector)) == 0) continue;
        PartRange r;
        camcore::fw::PartOf(h, selector, &r);
        const char* dst = camcore::fw::OutputOf(selector, outs);
        // Same rule as the file form: each part in the package needs a path, and the first failure
        // stops the rest.
        if (dst == nullptr || dst[0] == '\0' || GetFileFromBuf(buf, dst, r.start, r.size, r.crc) != 0) {
            CAM_ERR("Get firmware file %s failed\n\n", dst ? dst : "");
            return -1;
        }
    }
    return 0;
}

}  // extern "C"
