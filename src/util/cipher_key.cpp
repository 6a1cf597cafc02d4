// String cipher key lookup.
#include "util/cipher_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "camcore/diag.h"
#include "camcore/util.h"
#include "util/file_io.h"
#include "diag/log.h"

namespace camcore {

namespace {

#ifdef CAMCORE_CIPHER_KEY_HEX
constexpr char kBuildKeyHex[] = CAMCORE_CIPHER_KEY_HEX;
// The array size counts the terminating NUL, so 64 digits give 2 * 32 + 1 = 65. The digits
// themselves are checked at run time by KeyFromHex.
static_assert(sizeof kBuildKeyHex == 2 * kStringCipherKeySize + 1,
              "CAMCORE_CIPHER_KEY_HEX must be 64 hexadecimal digits");
#endif

// 64 hexadecimal digits into the key.
bool KeyFromHex(const char* text, size_t len, uint8_t* key) {
    return len == 2 * kStringCipherKeySize && HexToBytes(text, len, key);
}

// kAbsent lets the caller go on to the build key, while kRefused ends the lookup.
enum class FileKey { kLoaded, kAbsent, kRefused };

FileKey KeyFromFile(uint8_t* key) {
    const char* path = STRING_CIPHER_KEY_FILE;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Any other error, such as EACCES, counts as a refusal, so an unreadable key file is not
        // silently replaced by the build key.
        if (errno == ENOENT) return FileKey::kAbsent;
        CAM_ERR("cannot open string cipher key %s: %s\n\n", path, strerror(errno));
        return FileKey::kRefused;
    }
    struct stat st;
    const char* fault = nullptr;
    // Checking the descriptor, not the path, ties the result to the file that is read even if the
    // path is replaced meanwhile. Mode 0600 passes; 0640 leaves 040 under the mask and is refused.
    if (fstat(fd, &st) != 0)
        fault = "cannot stat";
    else if (!S_ISREG(st.st_mode))
        fault = "not a regular file";
    else if (st.st_uid != 0)
        fault = "not owned by root";
    else if ((st.st_mode & 077) != 0)
        fault = "open to group or others";
    char buf[2 * kStringCipherKeySize + 8];
    ssize_t n = 0;
    if (fault == nullptr) {
        n = ReadFull(fd, buf, sizeof buf);
        // Raw keys are recognised before trimming, since a binary key may end in a byte that looks
        // like a newline or space.
        if (n == static_cast<ssize_t>(kStringCipherKeySize)) {
            memcpy(key, buf, kStringCipherKeySize);
        } else {
            while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' ' || buf[n - 1] == '\t')) --n;
            // A failed read (n < 0) skips the trimming and is refused like malformed content.
            if (n < 0 || !KeyFromHex(buf, static_cast<size_t>(n), key))
                fault = "not 32 bytes or 64 hexadecimal digits";
        }
    }
    // Reached on refusal as well as success, so no key text stays on the stack.
    SecureZero(buf, sizeof buf);
    close(fd);
    if (fault != nullptr) {
        CAM_ERR("string cipher key %s refused: %s\n\n", path, fault);
        return FileKey::kRefused;
    }
    return FileKey::kLoaded;
}

}  // namespace

bool HexToBytes(const char* text, size_t len, uint8_t* out) {
    for (size_t i = 0; i < len; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    hexStrToUInt(text, static_cast<uint32_t>(len), out);
    return true;
}

void SecureZero(void* p, size_t n) {
    // Writes through a volatile pointer must be carried out, even if the buffer is never read
    // again.
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n-- > 0) *v++ = 0;
}

bool StringCipherHasBuildKey() {
#ifdef CAMCORE_CIPHER_KEY_HEX
    return true;
#else
    return false;
#endif
}

bool LoadStringCipherKey(uint8_t key[kStringCipherKeySize]) {
    switch (KeyFromFile(key)) {
    case FileKey::kLoaded:
        return true;
    case FileKey::kRefused:
        SecureZero(key, kStringCipherKeySize);
        return false;
    case FileKey::kAbsent:
        break;
    }
#ifdef CAMCORE_CIPHER_KEY_HEX
    // The - 1 drops the NUL, leaving 64 characters. A non-hexadecimal one falls through to the
    // clearing and error below.
    if (KeyFromHex(kBuildKeyHex, sizeof kBuildKeyHex - 1, key)) return true;
#endif
    SecureZero(key, kStringCipherKeySize);
    CAM_ERR("no string cipher key (%s)\n\n", STRING_CIPHER_KEY_FILE);
    return false;
}

}  // namespace camcore
