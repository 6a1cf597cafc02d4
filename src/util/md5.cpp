// MD5 message digest (RFC 1321) and the file and text forms built on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "camcore/diag.h"
#include "camcore/util.h"
#include "util/spawn.h"
#include "util/file_io.h"
#include "diag/log.h"

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

#define MD5_STEP(f, a, b, c, d, x, s, ac) \
    do {                                  \
        (a) += f((b), (c), (d)) + (x) + (uint32_t)(ac); \
        (a) = Rotl((a), (s)) + (b);       \
    } while (0)

const uint8_t kPadding[64] = {0x80};

void UpperHex(const uint8_t* d, size_t n, char* out) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[d[i] >> 4];
        out[2 * i + 1] = kDigits[d[i] & 15];
    }
    out[2 * n] = '\0';
}

}  // namespace

extern "C" {

void tps_MD5Init(tps_MD5_CTX* ctx) {
    ctx->count[0] = ctx->count[1] = 0;
    ctx->state[0] = 0x67452301u;
    ctx->state[1] = 0xefcdab89u;
    ctx->state[2] = 0x98badcfeu;
    ctx->state[3] = 0x10325476u;
}

void tps_MD5Encode(uint8_t* out, const uint32_t* in, uint32_t len) {
    for (uint32_t i = 0, j = 0; j + 3 < len; ++i, j += 4) {
        out[j] = static_cast<uint8_t>(in[i]);
        out[j + 1] = static_cast<uint8_t>(in[i] >> 8);
        out[j + 2] = static_cast<uint8_t>(in[i] >> 16);
        out[j + 3] = static_cast<uint8_t>(in[i] >> 24);
    }
}

void tps_MD5Decode(uint32_t* out, const uint8_t* in, uint32_t len) {
    for (uint32_t i = 0, j = 0; j + 3 < len; ++i, j += 4)
        out[i] = static_cast<uint32_t>(in[j]) | (static_cast<uint32_t>(in[j + 1]) << 8) |
                 (static_cast<uint32_t>(in[j + 2]) << 16) | (static_cast<uint32_t>(in[j + 3]) << 24);
}

void tps_MD5Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], x[16];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(x, block, 64);
#else
    tps_MD5Decode(x, block, 64);
#endif

    MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

    MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

    MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void tps_MD5Update(tps_MD5_CTX* ctx, const uint8_t* data, uint32_t len) {
    if (len == 0) return;
    uint32_t index = (ctx->count[0] >> 3) & 0x3F;
    uint32_t bits = len << 3;
    ctx->count[0] += bits;
    if (ctx->count[0] < bits) ctx->count[1]++;
    ctx->count[1] += len >> 29;

    uint32_t part = 64 - index, i = 0;
    if (len >= part) {
        memcpy(&ctx->buffer[index], data, part);
        tps_MD5Transform(ctx->state, ctx->buffer);
        for (i = part; i + 63 < len; i += 64) tps_MD5Transform(ctx->state, data + i);
        index = 0;
    }
    memcpy(&ctx->buffer[index], data + i, len - i);
}

void tps_MD5Final(uint8_t digest[16], tps_MD5_CTX* ctx) {
    uint8_t bits[8];
    tps_MD5Encode(bits, ctx->count, 8);
    uint32_t index = (ctx->count[0] >> 3) & 0x3F;
    uint32_t pad = index < 56 ? 56 - index : 120 - index;
    tps_MD5Update(ctx, kPadding, pad);
    tps_MD5Update(ctx, bits, 8);
    tps_MD5Encode(digest, ctx->state, 16);
    memset(ctx, 0, sizeof *ctx);
}

void our_md5_encode(char* out, const void* data, uint32_t len) {
    if (out == nullptr) return;
    tps_MD5_CTX ctx;
    uint8_t digest[16];
    tps_MD5Init(&ctx);
    if (data != nullptr) tps_MD5Update(&ctx, static_cast<const uint8_t*>(data), len);
    tps_MD5Final(digest, &ctx);
    UpperHex(digest, sizeof digest, out);
}

int GetFileMd5(const char* path, char* out, int size) {
    if (path == nullptr || out == nullptr || size <= 0) return -1;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        CAM_ERR("open file (%s) for(%s)\n\n", path, strerror(errno));
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0 || st.st_size > 0x7FFFFFFF) {
        CAM_ERR("read file failed, err = %s\n\n", strerror(errno));
        close(fd);
        return -1;
    }
    int len = static_cast<int>(st.st_size);
    CAM_INFO("len: %d, file %s\n\n", len, path);
    void* data = malloc(len > 0 ? static_cast<size_t>(len) : 1);
    if (data == nullptr) {
        CAM_ERR("malloc %d failed!\n", len);
        close(fd);
        return -1;
    }
    ssize_t got = camcore::ReadFull(fd, data, static_cast<size_t>(len));
    close(fd);
    if (got != len) {
        CAM_ERR("read file failed, err = %s\n\n", got < 0 ? strerror(errno) : "short read");
        free(data);
        return -1;
    }
    char text[33];
    our_md5_encode(text, data, static_cast<uint32_t>(len));
    free(data);
    CAM_INFO("md5: %s\n\n", text);
    size_t n = strlen(text);
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
    return 0;
}

int ReadFileMd5(const char* path, char* out, int size) {
    if (path == nullptr || out == nullptr || size < 32 || *path == '\0') return -1;
    // The name is one argument, never shell text; a name that begins with
    // '-' is given as "./name" so that the tool does not take it for an option.
    std::string name = path[0] == '-' ? std::string("./") + path : std::string(path);
    const char* argv[] = {"md5sum", name.c_str(), nullptr};
    std::string printed;
    int status = camcore::SpawnWait("md5sum", argv, &printed, nullptr);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    // GNU md5sum marks a name holding a backslash or a newline with a
    // leading backslash; anything but 32 digits is no digest.
    size_t start = !printed.empty() && printed[0] == '\\' ? 1 : 0;
    if (printed.size() < start + 32) return -1;
    for (size_t i = start; i < start + 32; ++i)
        if (!isxdigit(static_cast<unsigned char>(printed[i]))) return -1;
    memcpy(out, printed.data() + start, 32);
    if (size > 32) out[32] = '\0';
    return 0;
}

}  // extern "C"
