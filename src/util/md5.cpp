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

inline uint32_t Load32(const uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
#else
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
#endif
}

// On 32-bit ARM, an empty asm that claims to change p: each step then reads
// its word from the input again, instead of the compiler keeping all sixteen
// live across the rounds, more than the core has registers for (they would
// be spilled to the stack and read back, two memory accesses for one).
#if defined(__arm__) && (defined(__GNUC__) || defined(__clang__))
#define MD5_FRESH(p) __asm__("" : "+r"(p))
#else
#define MD5_FRESH(p) ((void)0)
#endif

// f(b, c, d) added to a.  Where bit-clear is one instruction (ARM), F and I
// are sums of disjoint parts, which do not wait for each other; elsewhere
// the forms with the fewest operations.
#if defined(__arm__)
// F = (b & c) | (d & ~b).
#define MD5_ADD_F(a, b, c, d) ((a) += (d) & ~(b), (a) += (b) & (c))
// I = c ^ (b | ~d) = ~(c ^ (d & ~b)); adding ~v is subtracting v + 1, and
// the 1 is taken from the constant.
#define MD5_ADD_I(a, b, c, d) ((a) -= (c) ^ ((d) & ~(b)))
#define MD5_I_K(k) ((uint32_t)(k) - 1u)
#else
#define MD5_ADD_F(a, b, c, d) ((a) += (d) ^ ((b) & ((c) ^ (d))))
#define MD5_ADD_I(a, b, c, d) ((a) += (c) ^ ((b) | ~(d)))
#define MD5_I_K(k) ((uint32_t)(k))
#endif

// One step: a = b + ((a + f(b, c, d) + x + k) <<< s).  The word and the
// constant are added first, as they do not wait for b, c and d.
#define MD5_F(a, b, c, d, i, s, k)                  \
    do {                                            \
        MD5_FRESH(p);                               \
        (a) += Load32(p + 4 * (i)) + (uint32_t)(k); \
        MD5_ADD_F(a, b, c, d);                      \
        (a) = Rotl((a), (s)) + (b);                 \
    } while (0)
// G = (b & d) | (c & ~d): disjoint parts.
#define MD5_G(a, b, c, d, i, s, k)                  \
    do {                                            \
        MD5_FRESH(p);                               \
        (a) += Load32(p + 4 * (i)) + (uint32_t)(k); \
        (a) += (c) & ~(d);                          \
        (a) += (b) & (d);                           \
        (a) = Rotl((a), (s)) + (b);                 \
    } while (0)
// H in pairs: b ^ c serves this step and, with the new a, the next one.
#define MD5_HH(a, b, c, d, i, s, k, j, t, l)        \
    do {                                            \
        uint32_t bc_ = (b) ^ (c);                   \
        MD5_FRESH(p);                               \
        (a) += Load32(p + 4 * (i)) + (uint32_t)(k); \
        (a) += bc_ ^ (d);                           \
        (a) = Rotl((a), (s)) + (b);                 \
        MD5_FRESH(p);                               \
        (d) += Load32(p + 4 * (j)) + (uint32_t)(l); \
        (d) += bc_ ^ (a);                           \
        (d) = Rotl((d), (t)) + (a);                 \
    } while (0)
#define MD5_I(a, b, c, d, i, s, k)                \
    do {                                          \
        MD5_FRESH(p);                             \
        (a) += Load32(p + 4 * (i)) + MD5_I_K(k); \
        MD5_ADD_I(a, b, c, d);                    \
        (a) = Rotl((a), (s)) + (b);               \
    } while (0)

// Runs whole 64-byte blocks through the state.  Words are read from the
// input as they are needed, and the state is read back from memory at the
// end of a block, so that the 32-bit core's registers hold the working set.
// Out of line and on a page of its own (it is some 2 KB): the loop never
// straddles a page, which costs an I-TLB entry on the camera's core and a
// lookup per block in an emulator, which translates page by page.
__attribute__((noinline, aligned(4096))) void Md5Blocks(uint32_t state[4], const uint8_t* p, size_t blocks) {
    const uint8_t* const end = p + 64 * blocks;
    for (; p != end; p += 64) {
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

        MD5_F(a, b, c, d, 0, 7, 0xd76aa478);
        MD5_F(d, a, b, c, 1, 12, 0xe8c7b756);
        MD5_F(c, d, a, b, 2, 17, 0x242070db);
        MD5_F(b, c, d, a, 3, 22, 0xc1bdceee);
        MD5_F(a, b, c, d, 4, 7, 0xf57c0faf);
        MD5_F(d, a, b, c, 5, 12, 0x4787c62a);
        MD5_F(c, d, a, b, 6, 17, 0xa8304613);
        MD5_F(b, c, d, a, 7, 22, 0xfd469501);
        MD5_F(a, b, c, d, 8, 7, 0x698098d8);
        MD5_F(d, a, b, c, 9, 12, 0x8b44f7af);
        MD5_F(c, d, a, b, 10, 17, 0xffff5bb1);
        MD5_F(b, c, d, a, 11, 22, 0x895cd7be);
        MD5_F(a, b, c, d, 12, 7, 0x6b901122);
        MD5_F(d, a, b, c, 13, 12, 0xfd987193);
        MD5_F(c, d, a, b, 14, 17, 0xa679438e);
        MD5_F(b, c, d, a, 15, 22, 0x49b40821);

        MD5_G(a, b, c, d, 1, 5, 0xf61e2562);
        MD5_G(d, a, b, c, 6, 9, 0xc040b340);
        MD5_G(c, d, a, b, 11, 14, 0x265e5a51);
        MD5_G(b, c, d, a, 0, 20, 0xe9b6c7aa);
        MD5_G(a, b, c, d, 5, 5, 0xd62f105d);
        MD5_G(d, a, b, c, 10, 9, 0x02441453);
        MD5_G(c, d, a, b, 15, 14, 0xd8a1e681);
        MD5_G(b, c, d, a, 4, 20, 0xe7d3fbc8);
        MD5_G(a, b, c, d, 9, 5, 0x21e1cde6);
        MD5_G(d, a, b, c, 14, 9, 0xc33707d6);
        MD5_G(c, d, a, b, 3, 14, 0xf4d50d87);
        MD5_G(b, c, d, a, 8, 20, 0x455a14ed);
        MD5_G(a, b, c, d, 13, 5, 0xa9e3e905);
        MD5_G(d, a, b, c, 2, 9, 0xfcefa3f8);
        MD5_G(c, d, a, b, 7, 14, 0x676f02d9);
        MD5_G(b, c, d, a, 12, 20, 0x8d2a4c8a);

        MD5_HH(a, b, c, d, 5, 4, 0xfffa3942, 8, 11, 0x8771f681);
        MD5_HH(c, d, a, b, 11, 16, 0x6d9d6122, 14, 23, 0xfde5380c);
        MD5_HH(a, b, c, d, 1, 4, 0xa4beea44, 4, 11, 0x4bdecfa9);
        MD5_HH(c, d, a, b, 7, 16, 0xf6bb4b60, 10, 23, 0xbebfbc70);
        MD5_HH(a, b, c, d, 13, 4, 0x289b7ec6, 0, 11, 0xeaa127fa);
        MD5_HH(c, d, a, b, 3, 16, 0xd4ef3085, 6, 23, 0x04881d05);
        MD5_HH(a, b, c, d, 9, 4, 0xd9d4d039, 12, 11, 0xe6db99e5);
        MD5_HH(c, d, a, b, 15, 16, 0x1fa27cf8, 2, 23, 0xc4ac5665);

        MD5_I(a, b, c, d, 0, 6, 0xf4292244);
        MD5_I(d, a, b, c, 7, 10, 0x432aff97);
        MD5_I(c, d, a, b, 14, 15, 0xab9423a7);
        MD5_I(b, c, d, a, 5, 21, 0xfc93a039);
        MD5_I(a, b, c, d, 12, 6, 0x655b59c3);
        MD5_I(d, a, b, c, 3, 10, 0x8f0ccc92);
        MD5_I(c, d, a, b, 10, 15, 0xffeff47d);
        MD5_I(b, c, d, a, 1, 21, 0x85845dd1);
        MD5_I(a, b, c, d, 8, 6, 0x6fa87e4f);
        MD5_I(d, a, b, c, 15, 10, 0xfe2ce6e0);
        MD5_I(c, d, a, b, 6, 15, 0xa3014314);
        MD5_I(b, c, d, a, 13, 21, 0x4e0811a1);
        MD5_I(a, b, c, d, 4, 6, 0xf7537e82);
        MD5_I(d, a, b, c, 11, 10, 0xbd3af235);
        MD5_I(c, d, a, b, 2, 15, 0x2ad7d2bb);
        MD5_I(b, c, d, a, 9, 21, 0xeb86d391);

        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
}

#undef MD5_F
#undef MD5_G
#undef MD5_HH
#undef MD5_I
#undef MD5_FRESH
#undef MD5_ADD_F
#undef MD5_ADD_I
#undef MD5_I_K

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

void tps_MD5Transform(uint32_t state[4], const uint8_t block[64]) { Md5Blocks(state, block, 1); }

void tps_MD5Update(tps_MD5_CTX* ctx, const uint8_t* data, uint32_t len) {
    if (len == 0) return;
    uint32_t index = (ctx->count[0] >> 3) & 0x3F;
    uint32_t bits = len << 3;
    ctx->count[0] += bits;
    if (ctx->count[0] < bits) ctx->count[1]++;
    ctx->count[1] += len >> 29;

    uint32_t part = 64 - index, i = 0;
    if (len >= part) {
        // A partial block is completed in the buffer; whole ones are read
        // in place.
        if (index != 0) {
            memcpy(&ctx->buffer[index], data, part);
            Md5Blocks(ctx->state, ctx->buffer, 1);
            i = part;
        }
        const uint32_t blocks = (len - i) / 64;
        Md5Blocks(ctx->state, data + i, blocks);
        i += blocks * 64;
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
