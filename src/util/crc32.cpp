// CRC-32 (reflected, polynomial 0xEDB88320).  Built to be fast at -O2 on
// the camera's in-order 32-bit core, where the cost is loads and the one
// register chain each load waits on: five interleaved lanes of 32-bit words
// (independent chains), each word taken in three table loads of 11, 11 and
// 10 bits instead of four byte loads.  A lane's tables carry its word past
// the other four, so the lanes need no joining until the last block.  On
// x86-64 with a carry-less multiply, long buffers are folded 64 bytes a step.
#include "camcore/util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CAMCORE_CRC_CLMUL 1
#endif

#include "camcore/diag.h"
#include "util/crc32.h"
#include "util/file_io.h"
#include "util/table_init.h"
#include "diag/log.h"

namespace {

constexpr uint32_t kPoly = 0xEDB88320u;

// Product of two polynomials modulo the CRC polynomial, in the reflected
// form (bit 31 is x^0).
constexpr uint32_t MulMod(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m) product ^= b;
        b = (b & 1u) ? (b >> 1) ^ kPoly : b >> 1;
    }
    return product;
}

// x^e modulo the polynomial.
constexpr uint32_t PowX(uint64_t e) {
    uint32_t result = 1u << 31, square = 1u << 30;  // x^0, x^1
    for (; e != 0; e >>= 1) {
        if (e & 1u) result = MulMod(result, square);
        square = MulMod(square, square);
    }
    return result;
}

static_assert(MulMod(1u << 31, 0x12345678u) == 0x12345678u, "x^0 is the unit");
static_assert(PowX(8) == 1u << 23, "x^8");

// byte[k][i]: the register after byte i and k zero bytes (slice-by-4).
struct ByteTables {
    uint32_t byte[4][256];
};

constexpr ByteTables MakeByteTables() {
    ByteTables tab{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ kPoly : c >> 1;
        tab.byte[0][i] = c;
    }
    for (int k = 1; k < 4; ++k)
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = tab.byte[k - 1][i];
            tab.byte[k][i] = (c >> 8) ^ tab.byte[0][c & 0xFFu];
        }
    return tab;
}

constexpr ByteTables kBytes = MakeByteTables();

constexpr int kLanes = 5;
constexpr size_t kBlock = 4 * kLanes;  // one word per lane

// A word's bits in three pieces (11, 11, 10), each carried past one block:
// multiplied by x^(8 * kBlock).  Built bit by bit, as the map is linear.
struct BraidTables {
    uint32_t lo[2048], mid[2048], hi[1024];
};

constexpr void FillChunk(uint32_t* t, int bits, int shift, uint32_t x) {
    for (int b = 0; b < bits; ++b) t[1u << b] = MulMod(1u << (shift + b), x);
    for (uint32_t i = 1; i < (1u << bits); ++i) t[i] = t[i & (i - 1)] ^ t[i & (0u - i)];
}

constexpr BraidTables MakeBraidTables() {
    BraidTables tab{};
    const uint32_t x = PowX(8 * kBlock);
    FillChunk(tab.lo, 11, 0, x);
    FillChunk(tab.mid, 11, 11, x);
    FillChunk(tab.hi, 10, 22, x);
    return tab;
}

constexpr BraidTables kBraid = MakeBraidTables();

// Four bytes as a little-endian word: the first byte is the low one, as the
// register takes them.
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

inline uint32_t Byte(uint32_t c, uint8_t b) { return (c >> 8) ^ kBytes.byte[0][(c ^ b) & 0xFFu]; }

// Four bytes (as a little-endian word) into the register.
inline uint32_t Word(uint32_t c, uint32_t w) {
    const auto& t = kBytes.byte;
    w ^= c;
    return t[3][w & 0xFF] ^ t[2][(w >> 8) & 0xFF] ^ t[1][(w >> 16) & 0xFF] ^ t[0][w >> 24];
}

// Runs whole blocks but the last through the lanes and the last one into
// the register; n >= 2 blocks.  Returns the register, *p and *n advanced.
// Out of line and aligned, so that the loop starts on a cache line and never
// straddles a page (an emulator ends its translated blocks at page ends).
__attribute__((noinline, aligned(512))) uint32_t Braid(uint32_t crc, const uint8_t** pp, size_t* pn) {
    const uint32_t* lo = kBraid.lo;
    const uint32_t* mid = kBraid.mid;
    const uint32_t* hi = kBraid.hi;
    const uint8_t* p = *pp;
    const size_t blocks = *pn / kBlock;
    const uint8_t* last = p + (blocks - 1) * kBlock;
    // Lane i holds what is to be added into word i of the next block.
    uint32_t c0 = crc, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
#define CAMCORE_CRC_LANE(c, off)                                        \
    do {                                                                \
        uint32_t w_ = Load32(p + (off)) ^ (c);                          \
        (c) = lo[w_ & 0x7FF] ^ mid[(w_ >> 11) & 0x7FF] ^ hi[w_ >> 22]; \
    } while (0)
    static_assert(kLanes == 5, "the loop below is written for five lanes");
    while (p != last) {
        CAMCORE_CRC_LANE(c0, 0);
        CAMCORE_CRC_LANE(c1, 4);
        CAMCORE_CRC_LANE(c2, 8);
        CAMCORE_CRC_LANE(c3, 12);
        CAMCORE_CRC_LANE(c4, 16);
        p += kBlock;
    }
#undef CAMCORE_CRC_LANE
    uint32_t c = Word(0, Load32(p) ^ c0);
    c = Word(c, Load32(p + 4) ^ c1);
    c = Word(c, Load32(p + 8) ^ c2);
    c = Word(c, Load32(p + 12) ^ c3);
    c = Word(c, Load32(p + 16) ^ c4);
    *pp = p + kBlock;
    *pn -= blocks * kBlock;
    return c;
}

// Runs the register (not inverted) over the bytes, without the multiply.
uint32_t UpdatePortable(uint32_t c, const uint8_t* p, size_t n) {
    // Align to 4 bytes so the word loads are cheap on the camera's core.
    while (n > 0 && (reinterpret_cast<uintptr_t>(p) & 3u) != 0) {
        c = Byte(c, *p++);
        --n;
    }
    if (n >= 2 * kBlock) c = Braid(c, &p, &n);
    for (; n >= 4; n -= 4, p += 4) c = Word(c, Load32(p));
    while (n-- > 0) c = Byte(c, *p++);
    return c;
}

#if CAMCORE_CRC_CLMUL
// Folding a 128-bit piece X (bit j stands for x^(127-j)) forward by d bits:
// X = L x^64 + H, L the low and H the high quadword, so
// X x^d = L (x^(d+64) mod P) + H (x^d mod P).  The carry-less product of
// bit-reversed operands comes out one power of x up, hence the - 1.
constexpr uint64_t FoldKey(uint64_t e) { return static_cast<uint64_t>(PowX(e - 1)) << 32; }

__attribute__((target("pclmul"))) inline __m128i Fold(__m128i x, __m128i keys, __m128i next) {
    __m128i a = _mm_clmulepi64_si128(x, keys, 0x00);
    __m128i b = _mm_clmulepi64_si128(x, keys, 0x11);
    return _mm_xor_si128(_mm_xor_si128(a, b), next);
}

inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// n >= 64.  Four 16-byte accumulators move forward 64 bytes a step; they
// are folded into one, which stands for 16 bytes that the tables finish.
__attribute__((target("pclmul"))) uint32_t UpdateClmul(uint32_t c, const uint8_t* p, size_t n) {
    const __m128i by64 = _mm_set_epi64x(static_cast<long long>(FoldKey(512)), static_cast<long long>(FoldKey(576)));
    const __m128i by16 = _mm_set_epi64x(static_cast<long long>(FoldKey(128)), static_cast<long long>(FoldKey(192)));
    __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x1 = Load128(p + 16), x2 = Load128(p + 32), x3 = Load128(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; n -= 64, p += 64) {
        x0 = Fold(x0, by64, Load128(p));
        x1 = Fold(x1, by64, Load128(p + 16));
        x2 = Fold(x2, by64, Load128(p + 32));
        x3 = Fold(x3, by64, Load128(p + 48));
    }
    __m128i x = Fold(Fold(Fold(x0, by16, x1), by16, x2), by16, x3);
    for (; n >= 16; n -= 16, p += 16) x = Fold(x, by16, Load128(p));
    uint8_t rest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x);
    c = 0;
    for (int i = 0; i < 16; i += 4) c = Word(c, Load32(rest + i));
    return UpdatePortable(c, p, n);
}

const bool kHaveClmul = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") != 0;
}();
#endif

uint32_t Update(uint32_t c, const uint8_t* p, size_t n) {
#if CAMCORE_CRC_CLMUL
    if (n >= 64 && kHaveClmul) return UpdateClmul(c, p, n);
#endif
    return UpdatePortable(c, p, n);
}

uint32_t Crc(uint32_t crc, const void* data, size_t n) {
    if (data == nullptr || n == 0) return crc;
    return ~Update(~crc, static_cast<const uint8_t*>(data), n);
}

uint32_t CrcZeros(uint32_t crc, size_t n) {
    static const uint8_t kZeros[1024] = {};
    while (n > 0) {
        size_t k = n < sizeof kZeros ? n : sizeof kZeros;
        crc = Crc(crc, kZeros, k);
        n -= k;
    }
    return crc;
}

// Messages name the public call (func) whose file is read.

// CRC of at most len bytes of the descriptor from its position; -1 on a
// read error.
int CrcOfDescriptor(const char* func, int fd, long long len, uint32_t* crc) {
    uint8_t buf[1024];
    uint32_t c = 0;
    long long total = 0;
    while (len < 0 || total < len) {
        size_t want = sizeof buf;
        if (len >= 0 && len - total < static_cast<long long>(want)) want = static_cast<size_t>(len - total);
        ssize_t got = camcore::ReadFull(fd, buf, want);
        if (got < 0) {
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "read error %d(%s)\n\n", errno, strerror(errno));
            return -1;
        }
        c = Crc(c, buf, static_cast<size_t>(got));
        total += got;
        // Fewer bytes than asked, none included: the end of the file.
        if (static_cast<size_t>(got) < want) {
            CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "readcnt=0, totalCnt=%d\n\n", static_cast<int>(total));
            break;
        }
    }
    *crc = c;
    return 0;
}

int OpenForCrc(const char* func, const char* path) {
    int fd = path ? open(path, O_RDWR | O_CLOEXEC) : -1;
    if (fd < 0) CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "open file (%s) for(%s)\n\n", path ? path : "(null)", strerror(errno));
    return fd;
}

}  // namespace

uint32_t camcore::Crc32Portable(uint32_t crc, const void* data, size_t n) {
    if (data == nullptr || n == 0) return crc;
    return ~UpdatePortable(~crc, static_cast<const uint8_t*>(data), n);
}

extern "C" {

const uint32_t CRC_Table[256] = {CAMCORE_T256(kBytes.byte[0])};

uint32_t GetCrcValue(const void* data, uint32_t len) { return Crc(0, data, len); }

uint32_t GetCrcValue1(const uint8_t* base, uint32_t offset, uint32_t len) {
    if (base == nullptr || len == 0) return 0;
    return Crc(0, base + offset, len);
}

uint32_t GetCrcValue_ex(const uint8_t* data, uint32_t len, int zeros) {
    uint32_t c = Crc(0, data, len);
    return zeros > 0 ? CrcZeros(c, static_cast<size_t>(zeros)) : c;
}

uint32_t GetCrcValue_exex(uint32_t crc, const uint8_t* data, uint32_t len) { return Crc(crc, data, len); }

uint32_t caculate_crc(const uint8_t* data, uint32_t len) { return Crc(0, data, len); }

int GetFileCrc(const char* path, uint32_t* crc) {
    if (crc == nullptr) return -1;
    int fd = OpenForCrc(__FUNCTION__, path);
    if (fd < 0) return -1;
    int rc = CrcOfDescriptor(__FUNCTION__, fd, -1, crc);
    close(fd);
    return rc;
}

int GetFileCrc1(const char* path, int offset, int len, uint32_t* crc) {
    if (crc == nullptr || offset < 0) return -1;
    int fd = OpenForCrc(__FUNCTION__, path);
    if (fd < 0) return -1;
    int rc = 0;
    if (len <= 0) {
        *crc = 0;
    } else if (lseek(fd, offset, SEEK_SET) < 0) {
        CAM_ERR("seek to %d failed: %s\n\n", offset, strerror(errno));
        rc = -1;
    } else {
        rc = CrcOfDescriptor(__FUNCTION__, fd, len, crc);
    }
    close(fd);
    return rc;
}

}  // extern "C"
