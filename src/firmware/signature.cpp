// Optional package signature: Ed25519 over the SHA-256 digest of the
// package bytes (the header's file_size of them), checked with the public
// key of FIRMWARE_PUBKEY_FILE.  OpenSSL's libcrypto is loaded when needed,
// so devices without a key carry no dependency on it.
#include <dlfcn.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "camcore/firmware.h"
#include "diag/log.h"
#include "util/file_io.h"

namespace {

// Checks a detached signature over a package held in memory or in a file. Both entry points pass
// VerifyDigestOf a small function that feeds the package bytes, and it does the rest: get the
// library table, load the key, compute the digest, verify. The table is built once and shared for
// the life of the process, while the key is read anew for each check. Any failure on the way, a
// missing library included, gives -1, so a package passes only when the final verify succeeds.
constexpr int kPkeyEd25519 = 1087;  // NID_ED25519
constexpr size_t kKeyFileLimit = 4096;

// Handles are plain void pointers, so no OpenSSL header is needed to build. The compiler therefore
// cannot compare these types with the library's, and each must be kept in step by hand. The
// pointers may be used only when ok is true.
struct Crypto {
    void* (*bio_new_mem_buf)(const void*, int);
    int (*bio_free)(void*);
    void* (*pem_read_bio_pubkey)(void*, void**, void*, void*);
    int (*pkey_id)(const void*);
    void (*pkey_free)(void*);
    void* (*md_ctx_new)();
    void (*md_ctx_free)(void*);
    const void* (*sha256)();
    int (*digest_init)(void*, const void*, void*);
    int (*digest_update)(void*, const void*, size_t);
    int (*digest_final)(void*, unsigned char*, unsigned*);
    int (*verify_init)(void*, void**, const void*, void*, void*);
    int (*verify)(void*, const unsigned char*, size_t, const unsigned char*, size_t);
    bool ok = false;
};

// F is deduced from the member passed in, so the symbol is cast to exactly that member's type. A
// missing symbol leaves the member null.
template <typename F>
bool Bind(void* lib, const char* name, F* fn) {
    *fn = reinterpret_cast<F>(dlsym(lib, name));
    return *fn != nullptr;
}

const Crypto& Lib() {
    // Initialised once, even with several threads calling. A failure is kept as well: a library
    // installed later is not noticed until the process restarts.
    static Crypto c = [] {
        Crypto x{};
        void* lib = nullptr;
        // The first name that opens is used, and the later ones are not tried even if a function
        // turns out to be missing from it.
        for (const char* name : {"libcrypto.so.3", "libcrypto.so.1.1", "libcrypto.so"})
            if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
        if (lib == nullptr) return x;
        // The chain stops at the first missing function and leaves ok false. The key type query
        // has two names because OpenSSL 3 renamed EVP_PKEY_id to EVP_PKEY_get_id. The library is
        // not closed, as the table points into it.
        x.ok = Bind(lib, "BIO_new_mem_buf", &x.bio_new_mem_buf) && Bind(lib, "BIO_free", &x.bio_free) &&
               Bind(lib, "PEM_read_bio_PUBKEY", &x.pem_read_bio_pubkey) &&
               (Bind(lib, "EVP_PKEY_get_id", &x.pkey_id) || Bind(lib, "EVP_PKEY_id", &x.pkey_id)) &&
               Bind(lib, "EVP_PKEY_free", &x.pkey_free) && Bind(lib, "EVP_MD_CTX_new", &x.md_ctx_new) &&
               Bind(lib, "EVP_MD_CTX_free", &x.md_ctx_free) && Bind(lib, "EVP_sha256", &x.sha256) &&
               Bind(lib, "EVP_DigestInit_ex", &x.digest_init) && Bind(lib, "EVP_DigestUpdate", &x.digest_update) &&
               Bind(lib, "EVP_DigestFinal_ex", &x.digest_final) &&
               Bind(lib, "EVP_DigestVerifyInit", &x.verify_init) && Bind(lib, "EVP_DigestVerify", &x.verify);
        return x;
    }();
    return c;
}

// The Ed25519 public key of the key file, or null (reported).
void* LoadKey(const Crypto& c) {
    std::string pem;
    if (!camcore::ReadWholeFile(FIRMWARE_PUBKEY_FILE, &pem, kKeyFileLimit)) {
        CAM_ERR("firmware key %s cannot be read\n\n", FIRMWARE_PUBKEY_FILE);
        return nullptr;
    }
    // The BIO reads straight from pem's memory without copying, so pem must live until the key has
    // been parsed.
    void* bio = c.bio_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    void* key = bio != nullptr ? c.pem_read_bio_pubkey(bio, nullptr, nullptr, nullptr) : nullptr;
    if (bio != nullptr) c.bio_free(bio);
    // Other key types parse from PEM just as well, so the type is tested. A wrong one is freed and
    // set to null, which leads to the same message as a file that does not parse.
    if (key != nullptr && c.pkey_id(key) != kPkeyEd25519) {
        c.pkey_free(key);
        key = nullptr;
    }
    if (key == nullptr) CAM_ERR("firmware key %s is not an Ed25519 public key\n\n", FIRMWARE_PUBKEY_FILE);
    // The caller owns the key and releases it with pkey_free.
    return key;
}

// Feeds the digest context from `feed` and verifies sig over the digest.
template <typename Feed>
int VerifyDigestOf(const uint8_t* sig, Feed feed) {
    const Crypto& c = Lib();
    if (!c.ok) {
        CAM_ERR("no libcrypto to check the firmware signature\n\n");
        return -1;
    }
    void* key = LoadKey(c);
    if (key == nullptr) return -1;
    unsigned char digest[32];
    unsigned dlen = 0;
    int rc = -1;
    void* md = c.md_ctx_new();
    // Each step runs only if the one before succeeded, and a feed that returns false ends the
    // check with rc still -1.
    if (md != nullptr && c.digest_init(md, c.sha256(), nullptr) == 1 && feed(c, md) &&
        c.digest_final(md, digest, &dlen) == 1 && dlen == sizeof digest) {
        void* vctx = c.md_ctx_new();
        // No digest is named because Ed25519 does its own hashing. The signed message is the
        // 32-byte digest, not the package itself. EVP_DigestVerify can return 0 or a negative
        // value on failure, so only 1 is accepted.
        if (vctx != nullptr && c.verify_init(vctx, nullptr, nullptr, nullptr, key) == 1 &&
            c.verify(vctx, sig, FIRMWARE_SIG_SIZE, digest, sizeof digest) == 1)
            rc = 0;
        if (vctx != nullptr) c.md_ctx_free(vctx);
    }
    if (md != nullptr) c.md_ctx_free(md);
    c.pkey_free(key);
    if (rc != 0) CAM_ERR("firmware signature check failed\n\n");
    return rc;
}

}  // namespace

extern "C" {

// Only the existence of the key file counts. If it is there but unreadable or damaged, the
// signature is still required and the check fails in LoadKey.
int FirmwareSignatureRequired(void) { return access(FIRMWARE_PUBKEY_FILE, F_OK) == 0 ? 1 : 0; }

// sig must point to FIRMWARE_SIG_SIZE readable bytes, which cannot be tested here;
// CheckFirmwareBuf makes sure of it. Null data is accepted only with length 0.
int FirmwareSignatureVerifyBuf(const uint8_t* data, uint32_t len, const uint8_t* sig) {
    if ((data == nullptr && len != 0) || sig == nullptr) return -1;
    return VerifyDigestOf(sig, [&](const Crypto& c, void* md) { return c.digest_update(md, data, len) == 1; });
}

int FirmwareSignatureVerifyFile(const char* path) {
    if (path == nullptr) return -1;
    const std::string sig_path = std::string(path) + FIRMWARE_SIG_SUFFIX;
    std::string sig;
    // One byte more than the signature is allowed for, so that an overlong file cannot pass as one
    // of the right size.
    if (!camcore::ReadWholeFile(sig_path.c_str(), &sig, FIRMWARE_SIG_SIZE + 1) || sig.size() != FIRMWARE_SIG_SIZE) {
        CAM_ERR("no valid signature file %s\n\n", sig_path.c_str());
        return -1;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    FIRMWARE_HEADER h;
    int rc = -1;
    // The header is read only to learn file_size, then the file is rewound because the header is
    // part of the signed bytes. A negative size is refused before it is cast to unsigned.
    if (camcore::ReadFull(fd, &h, sizeof h) == static_cast<ssize_t>(sizeof h) && h.file_size >= 0 &&
        lseek(fd, 0, SEEK_SET) == 0) {
        rc = VerifyDigestOf(reinterpret_cast<const uint8_t*>(sig.data()), [&](const Crypto& c, void* md) {
            char block[FIRMWARE_COPY_BLOCK];
            uint64_t left = static_cast<uint64_t>(h.file_size);
            while (left > 0) {
                const size_t want = left < sizeof block ? static_cast<size_t>(left) : sizeof block;
                const ssize_t n = camcore::ReadFull(fd, block, want);
                // A file that ends before file_size bytes gives a short read and fails, so a
                // digest over part of the package is not verified.
                if (n != static_cast<ssize_t>(want) || c.digest_update(md, block, want) != 1) return false;
                left -= want;
            }
            return true;
        });
    }
    close(fd);
    return rc;
}

}  // extern "C"
