// CRC-32 (reflected, polynomial 0xEDB88320), slice-by-16 on little-endian
// machines: sixteen table lookups per 16 bytes instead of one per byte.
// Long buffers run as three interleaved lanes, so the cores' load and ALU
// units are not idle waiting for one register chain; the lanes are joined
// by multiplying with x^(8 * lane length) modulo the polynomial.
#include "camcore/util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "camcore/diag.h"
#include "util/file_io.h"
#include "util/table_init.h"
#include "diag/log.h"

namespace {

constexpr uint32_t kPoly = 0xEDB88320u;
constexpr int kSlices = 16;
constexpr size_t kLane = 8192;  // bytes per lane; a multiple of 16
constexpr int kLanes = 3;

struct CrcTables {
    uint32_t t[kSlices][256];
};

constexpr CrcTables MakeTables() {
    CrcTables tab{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ kPoly : c >> 1;
        tab.t[0][i] = c;
    }
    // t[k][i]: the CRC of byte i followed by k zero bytes.
    for (int k = 1; k < kSlices; ++k)
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = tab.t[k - 1][i];
            tab.t[k][i] = (c >> 8) ^ tab.t[0][c & 0xFFu];
        }
    return tab;
}

constexpr CrcTables kTables = MakeTables();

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

// x^(8n) modulo the polynomial: what n zero bytes do to the register.
constexpr uint32_t ZerosOperator(uint64_t n) {
    uint32_t result = 1u << 31, square = 1u << 23;  // x^0, x^8
    for (; n != 0; n >>= 1) {
        if (n & 1u) result = MulMod(result, square);
        square = MulMod(square, square);
    }
    return result;
}

// Multiplication by x^(8 * kLane) as four byte tables (it is linear).
struct ShiftTables {
    uint32_t t[4][256];
};

constexpr ShiftTables MakeShiftTables() {
    ShiftTables s{};
    const uint32_t x = ZerosOperator(kLane);
    for (int k = 0; k < 4; ++k) {
        for (int bit = 0; bit < 8; ++bit) s.t[k][1u << bit] = MulMod(1u << (8 * k + bit), x);
        for (uint32_t i = 1; i < 256; ++i) s.t[k][i] = s.t[k][i & (i - 1)] ^ s.t[k][i & (0u - i)];
    }
    return s;
}

constexpr ShiftTables kShift = MakeShiftTables();

static_assert(MulMod(1u << 31, 0x12345678u) == 0x12345678u, "x^0 is the unit");
static_assert(ZerosOperator(1) == 1u << 23, "one zero byte is x^8");

inline uint32_t PastLane(uint32_t c) {
    const auto& t = kShift.t;
    return t[0][c & 0xFF] ^ t[1][(c >> 8) & 0xFF] ^ t[2][(c >> 16) & 0xFF] ^ t[3][c >> 24];
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Sixteen bytes into the register.
inline uint32_t Step16(uint32_t c, const uint8_t* p) {
    const auto& t = kTables.t;
    uint32_t a = Load32(p) ^ c;
    uint32_t b = Load32(p + 4);
    uint32_t d = Load32(p + 8);
    uint32_t e = Load32(p + 12);
    return t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
           t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
           t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^
           t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
}

// Runs the register (not inverted) over the bytes.
uint32_t Update(uint32_t c, const uint8_t* p, size_t n) {
    const auto& t = kTables.t;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Align to 4 bytes so the word loads are cheap on the camera's core.
    while (n > 0 && (reinterpret_cast<uintptr_t>(p) & 3u) != 0) {
        c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFFu];
        --n;
    }
    static_assert(kLanes == 3 && kLane % 16 == 0, "the lane loop below is written for three lanes");
    while (n >= kLanes * kLane) {
        // Lanes 1 and 2 start from a zero register; by linearity the
        // register over all three is ((c0 x X) ^ c1) x X ^ c2, X = x^(8 kLane).
        uint32_t c1 = 0, c2 = 0;
        const uint8_t* p1 = p + kLane;
        const uint8_t* p2 = p + 2 * kLane;
        for (size_t i = 0; i < kLane; i += 16) {
            c = Step16(c, p + i);
            c1 = Step16(c1, p1 + i);
            c2 = Step16(c2, p2 + i);
        }
        c = PastLane(PastLane(c) ^ c1) ^ c2;
        p += kLanes * kLane;
        n -= kLanes * kLane;
    }
    while (n >= 16) {
        c = Step16(c, p);
        p += 16;
        n -= 16;
    }
#endif
    while (n-- > 0) c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFFu];
    return c;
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

#undef CRC_LOG

}  // namespace

extern "C" {

const uint32_t CRC_Table[256] = {CAMCORE_T256(kTables.t[0])};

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
