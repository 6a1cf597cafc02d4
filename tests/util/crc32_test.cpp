// CRC-32 against its standard check values and against zlib.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "camcore/util.h"
#include "util/crc32.h"
#include "support/output.h"
#include "support/sandbox.h"

#if CAMCORE_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// The fixed seed makes the bytes the same on each run, since the standard pins down what
// std::mt19937 produces. Each byte is the low eight bits of one 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(gen());
    return v;
}

const uint8_t* U8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

using camtest::Said;

// Whether the output holds the message of `func` ("[func:line]text").
bool SaidBy(const std::string& said, const std::string& func, const std::string& text) {
    // The helper returns a position, so a match at 0 must still count as found; comparing with
    // npos does that, where a plain conversion to bool would not.
    return camtest::SaidBy(said, func, text) != std::string::npos;
}

}  // namespace

TEST(Crc32, CheckValues) {
    EXPECT_EQ(GetCrcValue("abc", 3), 0x352441C2u);
    EXPECT_EQ(GetCrcValue("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(caculate_crc(U8("123456789"), 9), 0xCBF43926u);
    // The second argument is a start offset and the third a length: skipping the two x bytes
    // leaves the same nine digits as above, hence the same value.
    EXPECT_EQ(GetCrcValue1(U8("xx123456789"), 2, 9), 0xCBF43926u);
    // With no input the all-ones start value and the final inversion cancel out, so an empty range
    // gives 0. A null pointer is accepted when the length is 0.
    EXPECT_EQ(GetCrcValue("", 0), 0u);
    EXPECT_EQ(GetCrcValue(nullptr, 0), 0u);
    EXPECT_EQ(GetCrcValue1(U8("abc"), 1, 0), 0u);
    // The standard table: entry 1 is the polynomial run through 8 shifts.
    EXPECT_EQ(CRC_Table[0], 0u);
    EXPECT_EQ(CRC_Table[1], 0x77073096u);
    // Index 128 has only bit 7 set. Seven shifts bring it down to bit 0 and the eighth shifts it
    // out and XORs in the polynomial, so this entry is the bit-reversed polynomial itself.
    EXPECT_EQ(CRC_Table[128], 0xEDB88320u);
    EXPECT_EQ(CRC_Table[255], 0x2D02EF8Du);
}

TEST(Crc32, ContinuationAndTrailingZeros) {
    auto data = RandomBytes(1000, 7);
    // Splits 0 and 1000 leave one half empty, and 15, 16 and 17 lie around a 16-byte boundary. The
    // continuation takes the finished value that GetCrcValue returns, so the caller never handles
    // the inverted register.
    for (uint32_t split : {0u, 1u, 15u, 16u, 17u, 500u, 999u, 1000u}) {
        uint32_t first = GetCrcValue(data.data(), split);
        EXPECT_EQ(GetCrcValue_exex(first, data.data() + split, 1000 - split), GetCrcValue(data.data(), 1000))
            << "split " << split;
    }
    // Continuing over no bytes must hand the seed back unchanged, even one that came from no real
    // data.
    EXPECT_EQ(GetCrcValue_exex(0x12345678u, data.data(), 0), 0x12345678u);

    // The third argument of GetCrcValue_ex is a number of zero bytes counted as if they followed
    // the data. The reference really appends them: with 3000 zeros it runs over 4000 bytes.
    for (int zeros : {0, 1, 4, 1023, 1024, 3000}) {
        std::vector<uint8_t> padded(data);
        padded.resize(data.size() + zeros, 0);
        EXPECT_EQ(GetCrcValue_ex(data.data(), 1000, zeros), GetCrcValue(padded.data(), padded.size()))
            << zeros << " zeros";
    }
    // A negative count adds nothing, the same as 0.
    EXPECT_EQ(GetCrcValue_ex(data.data(), 1000, -5), GetCrcValue(data.data(), 1000));
}

TEST(Crc32, LongBuffersEqualTheBytewiseTableLoop) {
    // The plain one-byte-per-step form over the exported table, for builds
    // without zlib.
    auto data = RandomBytes(200003, 8);
    // The last length runs to the end of the buffer, 200003 bytes at offset 0 and 200000 at offset
    // 3. Odd offsets make the start unaligned.
    for (size_t off : {0u, 1u, 3u})
        for (size_t n : {size_t{49151}, size_t{49152}, size_t{49153}, data.size() - off}) {
            uint32_t c = 0xFFFFFFFFu;
            // The low byte of register and data picks the table entry, and the register moves down
            // by one byte. It starts as all ones, and the comparisons below use ~c because the
            // final inversion is not part of the loop.
            for (size_t i = 0; i < n; ++i) c = (c >> 8) ^ CRC_Table[(c ^ data[off + i]) & 0xFF];
            EXPECT_EQ(GetCrcValue(data.data() + off, static_cast<uint32_t>(n)), ~c) << off << "+" << n;
            // Crc32Portable takes the seed first, and 0 starts a new checksum. It is called
            // directly so that this path is compared whichever one GetCrcValue picks.
            EXPECT_EQ(camcore::Crc32Portable(0, data.data() + off, n), ~c) << "table path " << off << "+" << n;
        }
}

#if CAMCORE_HAVE_ZLIB
TEST(Crc32, EqualsZlibOnManyLengthsAndAlignments) {
    // The furthest read is offset 15 plus length 69000, which ends at 69015, inside the 70000
    // bytes.
    auto data = RandomBytes(70000, 42);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 80; ++n) lengths.push_back(n);
    for (size_t n : {127, 128, 129, 255, 256, 1023, 1024, 1025, 4095, 65536, 69000}) lengths.push_back(n);
    // Sixteen successive offsets meet each alignment to 16 bytes once, wherever the allocator
    // placed the buffer.
    for (size_t offset = 0; offset < 16; ++offset)
        for (size_t n : lengths) {
            const uint8_t* p = data.data() + offset;
            uint32_t ref = static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
            ASSERT_EQ(GetCrcValue(p, static_cast<uint32_t>(n)), ref) << "offset " << offset << " length " << n;
            ASSERT_EQ(GetCrcValue1(data.data(), static_cast<uint32_t>(offset), static_cast<uint32_t>(n)), ref);
        }
    // Long buffers take other paths (interleaved lanes, or the carry-less
    // multiply): random lengths and starts over a large buffer, split at
    // random points.
    auto big = RandomBytes(400000, 43);
    std::mt19937 pick(21);
    for (int i = 0; i < 300; ++i) {
        // The + 1 lets a range reach exactly the end of the buffer. With off = 10, n goes up to
        // 399990 and never past it.
        size_t off = pick() % 64, n = pick() % (big.size() - off + 1);
        const uint8_t* p = big.data() + off;
        uint32_t ref = static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
        ASSERT_EQ(GetCrcValue(p, static_cast<uint32_t>(n)), ref) << "offset " << off << " length " << n;
        // The test for zero avoids a division by zero when n is 0. Otherwise split is below n, so
        // the second part always has at least one byte.
        size_t split = n ? pick() % n : 0;
        ASSERT_EQ(GetCrcValue_exex(GetCrcValue(p, static_cast<uint32_t>(split)), p + split,
                                   static_cast<uint32_t>(n - split)),
                  ref)
            << "offset " << off << " length " << n << " split " << split;
    }
    // Lengths sit just below, on and just above multiples of each block size. The longest is 6 *
    // 65536 + 16 = 393232 bytes, which from start 1 still fits in the 400000.
    for (size_t block = 1024; block <= 65536; block *= 2)
        for (size_t n : {3 * block - 1, 3 * block, 3 * block + 1, 6 * block + 15, 6 * block + 16})
            ASSERT_EQ(GetCrcValue(big.data() + 1, static_cast<uint32_t>(n)),
                      static_cast<uint32_t>(crc32(0L, big.data() + 1, static_cast<uInt>(n))))
                << "length " << n;
    // The table path, which hosts with a carry-less multiply do not take
    // for long buffers, on lengths across its five-word blocks.
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t n : lengths) {
            const uint8_t* p = data.data() + offset;
            ASSERT_EQ(camcore::Crc32Portable(0, p, n), static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n))))
                << "table path, offset " << offset << " length " << n;
        }
    for (int i = 0; i < 100; ++i) {
        size_t off = pick() % 64, n = pick() % (big.size() - off + 1);
        uint32_t seed = pick();
        const uint8_t* p = big.data() + off;
        ASSERT_EQ(camcore::Crc32Portable(seed, p, n), static_cast<uint32_t>(crc32(seed, p, static_cast<uInt>(n))))
            << "table path, offset " << off << " length " << n;
    }
    // Continuing from any seed, as zlib does.
    std::mt19937 gen(3);
    for (int i = 0; i < 200; ++i) {
        uint32_t seed = gen();
        // Ranges end at 63 + 4999 = 5062 at the latest, well inside data.
        size_t off = gen() % 64, n = gen() % 5000;
        EXPECT_EQ(GetCrcValue_exex(seed, data.data() + off, static_cast<uint32_t>(n)),
                  static_cast<uint32_t>(crc32(seed, data.data() + off, static_cast<uInt>(n))));
    }
}
#endif

TEST(Crc32, Files) {
    auto data = RandomBytes(5000, 11);
    const std::string path = "/tmp/crc.bin";
    camtest::WriteFile(path, std::string(data.begin(), data.end()));
    uint32_t whole = GetCrcValue(data.data(), 5000);

    uint32_t crc = 0;
    // An ASSERT inside the lambda returns from the lambda only. The failure is recorded, but the
    // checks after it still run.
    std::string said = Said([&] { ASSERT_EQ(GetFileCrc(path.c_str(), &crc), 0); });
    EXPECT_EQ(crc, whole);
    EXPECT_TRUE(SaidBy(said, "GetFileCrc", "readcnt=0, totalCnt=5000\n\n")) << said;
    // The file ends before the range does: reported with what was read.
    said = Said([&] { ASSERT_EQ(GetFileCrc1(path.c_str(), 4500, 600, &crc), 0); });
    // The range asks for bytes 4500 to 5099 of a 5000-byte file, so only the last 500 are summed,
    // and the call still returns 0.
    EXPECT_EQ(crc, GetCrcValue(data.data() + 4500, 500));
    EXPECT_TRUE(SaidBy(said, "GetFileCrc1", "readcnt=0, totalCnt=500\n\n")) << said;

    struct Case {
        int offset, len;
        uint32_t expect;
    } cases[] = {
        {0, 5000, whole},
        {0, 1024, GetCrcValue(data.data(), 1024)},
        {1000, 3000, GetCrcValue(data.data() + 1000, 3000)},
        {4000, 9999, GetCrcValue(data.data() + 4000, 1000)},  // the file ends first
        {100, 0, 0},
        {100, -3, 0},
        {6000, 10, 0},  // past the end: nothing read
    };
    for (const auto& c : cases) {
        // The marker value shows that the call stores a result even when it reads nothing: the
        // cases that expect 0 would otherwise keep it.
        crc = 0xDEADBEEF;
        EXPECT_EQ(GetFileCrc1(path.c_str(), c.offset, c.len, &crc), 0) << c.offset << "+" << c.len;
        EXPECT_EQ(crc, c.expect) << c.offset << "+" << c.len;
    }

    camtest::WriteFile("/tmp/empty.bin", "");
    ASSERT_EQ(GetFileCrc("/tmp/empty.bin", &crc), 0);
    EXPECT_EQ(crc, 0u);

    said = Said([&] { EXPECT_EQ(GetFileCrc("/tmp/missing.bin", &crc), -1); });
    // The expected text stops at the opening bracket, so what the message prints after it is left
    // open.
    EXPECT_TRUE(SaidBy(said, "GetFileCrc", "open file (/tmp/missing.bin) for(")) << said;
    said = Said([&] { EXPECT_EQ(GetFileCrc1("/tmp/missing.bin", 0, 10, &crc), -1); });
    EXPECT_TRUE(SaidBy(said, "GetFileCrc1", "open file (/tmp/missing.bin) for(")) << said;
    // The file exists here, so the missing output pointer alone causes the -1.
    EXPECT_EQ(GetFileCrc(path.c_str(), nullptr), -1);
    // A directory opens for reading but not for writing.
    EXPECT_EQ(GetFileCrc("/tmp", &crc), -1);
}
