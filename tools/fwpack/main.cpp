// fwpack: the firmware package tool of the build.
//
//   fwpack build -o PKG [--kernel F] [--kernel-version T] [--fs F]
//                [--fs-version T] [--uboot F] [--tgz F] [--oem F] [--sign KEY]
//   fwpack show PKG
//   fwpack verify PKG [--device]
//   fwpack split PKG DIR
//   fwpack sign PKG KEY
//
// verify runs every check of the format and the CRC of every part (with
// --device also the match against this device); the library says why a
// package fails.  split writes kernel.img, fs.img, uboot.bin, app.tgz and
// oem.tgz for the parts present.  KEY is an Ed25519 private key in PEM form;
// the signature goes to PKG.sig.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/firmware.h"
#include "camcore/util.h"

#ifdef FWPACK_HAVE_OPENSSL
#include <openssl/evp.h>
#include <openssl/pem.h>
#endif

namespace {

// Ties together the three faces of a part: the build option that supplies its file, its bit in the
// header's type field, and the file name split gives it.
struct PartSpec {
    const char* option;
    uint32_t bit;
    const char* split_name;
};

// Build lays the parts out in this order, whatever the order on the command line. Build's files
// array and its loops use a literal 5, which must grow with this table.
const PartSpec kParts[] = {
    {"--kernel", FIRMWARE_PART_KERNEL, "kernel.img"}, {"--fs", FIRMWARE_PART_FS, "fs.img"},
    {"--uboot", FIRMWARE_PART_UBOOT, "uboot.bin"},    {"--tgz", FIRMWARE_PART_TGZ, "app.tgz"},
    {"--oem", FIRMWARE_PART_OEM, "oem.tgz"},
};

// Returns the exit status for a wrong command line, so callers can return its result directly.
int Usage() {
    fprintf(stderr,
            "usage: fwpack build -o PKG [--kernel F] [--kernel-version T] [--fs F] [--fs-version T]\n"
            "                    [--uboot F] [--tgz F] [--oem F] [--sign KEY]\n"
            "       fwpack show PKG\n"
            "       fwpack verify PKG [--device]\n"
            "       fwpack split PKG DIR\n"
            "       fwpack sign PKG KEY\n");
    return 2;
}

// fmt is used as a printf format, so pass only literals, with at most two %s. b defaults to an
// empty string for messages that need one argument.
void Fail(const char* fmt, const char* a, const char* b = "") {
    fprintf(stderr, "fwpack: ");
    fprintf(stderr, fmt, a, b);
    fputc('\n', stderr);
}

// write may take fewer bytes than asked, so this loops until all n are out. An interrupted call is
// retried.
bool WriteAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        ssize_t w = write(fd, c, n);
        if (w < 0 && errno == EINTR) continue;
        // Zero progress counts as failure too; otherwise the loop could spin forever.
        if (w <= 0) return false;
        c += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Appends the file to out, returning its size and CRC.
bool CopyPart(const char* path, int out, uint32_t* size, uint32_t* crc) {
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::vector<uint8_t> buf(1 << 16);
    uint64_t total = 0;
    uint32_t c = 0;
    for (;;) {
        ssize_t n = read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(in);
            return false;
        }
        if (n == 0) break;
        // The CRC is carried from chunk to chunk, starting at 0, so a large file never has to be
        // in memory whole.
        c = GetCrcValue_exex(c, buf.data(), static_cast<uint32_t>(n));
        total += static_cast<uint64_t>(n);
        // The total is tested before the write, so a part above 2 GB - 1 stops here and the
        // narrowing to 32 bits below loses nothing.
        if (total > 0x7fffffffu || !WriteAll(out, buf.data(), static_cast<size_t>(n))) {
            close(in);
            return false;
        }
    }
    close(in);
    *size = static_cast<uint32_t>(total);
    *crc = c;
    return true;
}

// Writes a detached signature beside the package, which itself stays unchanged. From the digest
// on, ok gathers the outcome, so every step is skipped after a failure while the cleanup still
// runs.
int Sign(const char* pkg, const char* key_path) {
#ifdef FWPACK_HAVE_OPENSSL
    FIRMWARE_HEADER h;
    // Besides refusing a broken package, this fills h, whose file_size sets how many bytes are
    // digested below.
    if (CheckFirmwareParts(pkg, &h) != 0) {
        Fail("%s: not a valid package, not signed", pkg);
        return 1;
    }
    FILE* kf = fopen(key_path, "re");
    EVP_PKEY* key = kf ? PEM_read_PrivateKey(kf, nullptr, nullptr, nullptr) : nullptr;
    if (kf) fclose(kf);
    if (key == nullptr || EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        Fail("%s: not an Ed25519 private key", key_path);
        EVP_PKEY_free(key);
        return 1;
    }
    // The signed message is the SHA-256 digest of the package bytes.
    int fd = open(pkg, O_RDONLY | O_CLOEXEC);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    unsigned char digest[32];
    unsigned dlen = 0;
    bool ok = fd >= 0 && md && EVP_DigestInit_ex(md, EVP_sha256(), nullptr) == 1;
    std::vector<uint8_t> buf(1 << 16);
    // Digests exactly file_size bytes in chunks of at most 65536: a package of 150000 bytes takes
    // reads of 65536, 65536 and 18928. A short read counts as failure.
    for (uint64_t left = static_cast<uint64_t>(h.file_size); ok && left > 0;) {
        const size_t want = left < buf.size() ? static_cast<size_t>(left) : buf.size();
        ok = read(fd, buf.data(), want) == static_cast<ssize_t>(want) && EVP_DigestUpdate(md, buf.data(), want) == 1;
        left -= want;
    }
    ok = ok && EVP_DigestFinal_ex(md, digest, &dlen) == 1;
    if (fd >= 0) close(fd);
    EVP_MD_CTX_free(md);
    unsigned char sig[FIRMWARE_SIG_SIZE];
    size_t slen = sizeof sig;
    EVP_MD_CTX* sctx = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, hence the null type, and OpenSSL signs with it only in the
    // one-shot call. The 32 digest bytes are its message.
    ok = ok && sctx && EVP_DigestSignInit(sctx, nullptr, nullptr, nullptr, key) == 1 &&
         EVP_DigestSign(sctx, sig, &slen, digest, dlen) == 1 && slen == sizeof sig;
    EVP_MD_CTX_free(sctx);
    EVP_PKEY_free(key);
    const std::string sig_path = std::string(pkg) + FIRMWARE_SIG_SUFFIX;
    // Opened only once a signature exists, so an earlier failure leaves an old signature file
    // untouched.
    int out = ok ? open(sig_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    ok = out >= 0 && WriteAll(out, sig, sizeof sig);
    // close can report a write error that was held back, so its result counts as well.
    if (out >= 0 && close(out) != 0) ok = false;
    if (!ok) {
        Fail("%s: signing failed", pkg);
        return 1;
    }
    return 0;
#else
    Fail("%s: this fwpack was built without OpenSSL and cannot sign", pkg);
    return 1;
#endif
}

// Writes a blank header, appends the parts while recording their place, size and CRC, then writes
// the finished header over the blank one. argv starts at the first option after the command word.
int Build(int argc, char** argv) {
    const char* out_path = nullptr;
    const char* files[5] = {};
    const char* kver = "";
    const char* fsver = "";
    const char* key = nullptr;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option takes a value, so arguments are read in pairs and a last one without a
        // partner is a usage error.
        if (i + 1 >= argc) return Usage();
        const char* v = argv[++i];
        bool known = false;
        for (int k = 0; k < 5; ++k)
            if (a == kParts[k].option) files[k] = v, known = true;
        if (a == "-o") out_path = v, known = true;
        if (a == "--kernel-version") kver = v, known = true;
        if (a == "--fs-version") fsver = v, known = true;
        if (a == "--sign") key = v, known = true;
        if (!known) return Usage();
    }
    if (out_path == nullptr) return Usage();
    // Checked before the output is opened, so a refused version text does not truncate an existing
    // package.
    if (strlen(kver) >= FIRMWARE_VERSION_SIZE || strlen(fsver) >= FIRMWARE_VERSION_SIZE) {
        Fail("a version text has %s characters or more%s", "256");
        return 2;
    }
    FIRMWARE_HEADER h;
    memset(&h, 0, sizeof h);
    memcpy(h.magic, FIRMWARE_MAGIC, FIRMWARE_MAGIC_LEN);
    snprintf(h.kernel_version_info, sizeof h.kernel_version_info, "%s", kver);
    snprintf(h.fs_version_info, sizeof h.fs_version_info, "%s", fsver);
    int out = open(out_path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        Fail("%s: %s", out_path, strerror(errno));
        return 1;
    }
    // Reserves the header's space so that the first part starts right behind it.
    bool ok = WriteAll(out, &h, sizeof h);
    // Offset of the next part. With a header of H bytes, a kernel of 1000 and an fs of 500, the
    // kernel starts at H, the fs at H + 1000, and file_size becomes H + 1500.
    uint64_t at = sizeof h;
    for (int k = 0; ok && k < 5; ++k) {
        if (files[k] == nullptr) continue;
        uint32_t size = 0, crc = 0;
        if (!CopyPart(files[k], out, &size, &crc)) {
            Fail("%s: cannot be read or is too large", files[k]);
            ok = false;
            break;
        }
        const uint32_t start = static_cast<uint32_t>(at);
        switch (kParts[k].bit) {
            case FIRMWARE_PART_KERNEL: h.kernel_start = start, h.kernel_size = size, h.kernel_crc = crc; break;
            case FIRMWARE_PART_FS: h.fs_start = start, h.fs_size = size, h.fs_crc = crc; break;
            case FIRMWARE_PART_UBOOT: h.uboot_start = start, h.uboot_size = size, h.uboot_crc = crc; break;
            case FIRMWARE_PART_TGZ: h.tgz_start = start, h.tgz_size = size, h.tgz_crc = crc; break;
            default: h.oem_start = start, h.oem_size = size, h.oem_crc = crc; break;
        }
        // The bit is set for an empty file too; split goes by this bit, not by the size.
        h.type |= kParts[k].bit;
        at += size;
        // Keeps the offset within a signed 32-bit value, as file_size requires, before the next
        // part uses it as its start.
        if (at > 0x7fffffffu) {
            Fail("%s: the package would pass 2 GB%s", out_path);
            ok = false;
        }
    }
    if (ok) {
        h.file_size = static_cast<int32_t>(at);
        // The header CRC covers the whole header with this field at zero, so it must be computed
        // last, after every other field is final.
        h.header_crc = 0;
        h.header_crc = GetCrcValue(&h, sizeof h);
        // pwrite goes to offset 0 regardless of the file position, which stands at the end of the
        // last part.
        ok = pwrite(out, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
    }
    if (close(out) != 0) ok = false;
    // A failed build leaves no partial package behind. A failure in Sign comes later and keeps the
    // finished package.
    if (!ok) {
        unlink(out_path);
        return 1;
    }
    return key != nullptr ? Sign(out_path, key) : 0;
}

int Split(const char* pkg, const char* dir) {
    FIRMWARE_HEADER h;
    // The header filled in here guides every extraction below, so the package must not change in
    // between.
    if (CheckFirmwareParts(pkg, &h) != 0) {
        Fail("%s: not a valid package%s", pkg);
        return 1;
    }
    for (const PartSpec& p : kParts) {
        if ((h.type & p.bit) == 0) continue;
        const std::string out = std::string(dir) + "/" + p.split_name;
        if (GetFileFromFirmwareEx(pkg, &h, static_cast<int>(p.bit), out.c_str()) != 0) {
            Fail("%s: cannot write %s", pkg, out.c_str());
            // Parts already written stay in the directory; their paths have been printed.
            return 1;
        }
        printf("%s\n", out.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    // The library's messages are the tool's reasons: show every level.
    debug_setlevel(~0u);
    const std::string cmd = argv[1];
    if (cmd == "build") return Build(argc - 2, argv + 2);
    if (cmd == "show" && argc == 3) {
        FIRMWARE_HEADER h;
        // The header is shown even when the check fails, so it must hold defined bytes if the
        // check stopped before filling it.
        memset(&h, 0, sizeof h);
        const int rc = CheckFirmwareParts(argv[2], &h);
        ShowHeader(&h);
        return rc == 0 ? 0 : 1;
    }
    if (cmd == "verify" && (argc == 3 || (argc == 4 && strcmp(argv[3], "--device") == 0))) {
        // The checks run in sequence and the first failure decides, so later ones are skipped. The
        // signature is checked here only without --device, and only if one is required.
        int rc = CheckFirmwareParts(argv[2], nullptr);
        if (rc == 0 && argc == 4) rc = CheckFirmwareFile(argv[2], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (rc == 0 && argc == 3 && FirmwareSignatureRequired()) rc = FirmwareSignatureVerifyFile(argv[2]);
        printf("%s: %s\n", argv[2], rc == 0 ? "valid" : "INVALID");
        return rc == 0 ? 0 : 1;
    }
    if (cmd == "split" && argc == 4) return Split(argv[2], argv[3]);
    if (cmd == "sign" && argc == 4) return Sign(argv[2], argv[3]);
    return Usage();
}
