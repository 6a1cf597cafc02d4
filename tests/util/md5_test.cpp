// MD5 against RFC 1321's test suite, OpenSSL and the md5sum tool.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "camcore/util.h"
#include "support/sandbox.h"

#if CAMCORE_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// The 16 digest bytes as upper-case text, as our_md5_encode writes them.
std::string UpperHex(const unsigned char* d) {
    // Room for 32 digits and a NUL. Each snprintf writes two digits and a NUL that the next one
    // overwrites; the last starts at index 30 and ends at 32.
    char text[33];
    for (int i = 0; i < 16; ++i) snprintf(text + 2 * i, 3, "%02X", d[i]);
    return text;
}

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, and char may be signed.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The length comes from the string, not from a search for NUL, so binary data with zero bytes is
// hashed whole. The output needs 33 bytes, including its terminator.
std::string Digest(const std::string& data) {
    char out[33];
    our_md5_encode(out, data.data(), static_cast<uint32_t>(data.size()));
    return out;
}

}  // namespace

TEST(Md5, Rfc1321Suite) {
    // The last two texts need more than one 64-byte block: 62 characters leave no room for the
    // padding and length, and 80 characters fill one block and start another.
    struct {
        const char* text;
        const char* digest;
    } suite[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& t : suite) EXPECT_EQ(Digest(t.text), t.digest) << '"' << t.text << '"';
}

TEST(Md5, UpdatesInPiecesEqualOneUpdate) {
    std::mt19937 gen(5);
    std::string data(10000, '\0');
    for (auto& c : data) c = static_cast<char>(gen());
    const std::string whole = Digest(data);
    // The sizes lie around the 64-byte block, so the context has to carry partial blocks over
    // between updates. Pieces of 64 leave none until the end, where 10000 = 156 * 64 + 16.
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 4096u}) {
        tps_MD5_CTX ctx;
        tps_MD5Init(&ctx);
        for (size_t i = 0; i < data.size(); i += piece)
            tps_MD5Update(&ctx, reinterpret_cast<const uint8_t*>(data.data()) + i,
                          static_cast<uint32_t>(std::min(piece, data.size() - i)));
        // The digest comes out as 16 raw bytes with the context as second argument, so it is
        // turned into text before the comparison.
        uint8_t d[16];
        tps_MD5Final(d, &ctx);
        EXPECT_EQ(UpperHex(d), whole) << "pieces of " << piece;
    }
}

TEST(Md5, EncodeDecodeAreLittleEndian) {
    const uint32_t words[2] = {0x04030201u, 0x0D0C0B0Au};
    uint8_t bytes[8];
    // The length is in bytes, so 8 covers both words. The lowest byte goes first: 0x04030201
    // becomes 1, 2, 3, 4.
    tps_MD5Encode(bytes, words, 8);
    const uint8_t expect[8] = {1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D};
    EXPECT_EQ(memcmp(bytes, expect, 8), 0);
    uint32_t back[2];
    tps_MD5Decode(back, bytes, 8);
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
}

#if CAMCORE_HAVE_OPENSSL
TEST(Md5, EqualsOpenSsl) {
    std::mt19937 gen(9);
    // Padding takes one byte plus an eight-byte length. So 55 bytes still fit one block and 56
    // need two; likewise 119 fit two blocks and 120 need three.
    for (size_t n : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 1000u, 65537u}) {
        std::string data(n, '\0');
        for (auto& c : data) c = static_cast<char>(gen());
        unsigned char ref[16];
        unsigned int len = 0;
        ASSERT_EQ(EVP_Digest(data.data(), n, ref, &len, EVP_md5(), nullptr), 1);
        EXPECT_EQ(Digest(data), UpperHex(ref)) << n << " bytes";
    }
    // Blocks read in place from any alignment.
    std::string data(4099, '\0');
    for (auto& c : data) c = static_cast<char>(gen());
    // The buffer has 4096 + 3 bytes, so the largest offset still leaves 64 whole blocks to read.
    for (size_t offset = 1; offset < 4; ++offset) {
        unsigned char ref[16];
        unsigned int len = 0;
        ASSERT_EQ(EVP_Digest(data.data() + offset, 4096, ref, &len, EVP_md5(), nullptr), 1);
        char out[33];
        our_md5_encode(out, data.data() + offset, 4096);
        EXPECT_EQ(std::string(out), UpperHex(ref)) << "offset " << offset;
    }
}
#endif

TEST(Md5, FileDigests) {
    const std::string data = "The quick brown fox jumps over the lazy dog";
    const std::string upper = "9E107D9D372BB6826BD81D3542A419D6";
    // A name the shell would split and act on.
    const std::string path = "/tmp/md5 file;touch pwned";
    camtest::WriteFile(path, data);

    char out[64];
    ASSERT_EQ(GetFileMd5(path.c_str(), out, sizeof out), 0);
    EXPECT_EQ(std::string(out), upper);
    // The size includes the terminator, so 9 gives the first eight digits. A short buffer cuts the
    // text and is not an error here, unlike in ReadFileMd5 below.
    ASSERT_EQ(GetFileMd5(path.c_str(), out, 9), 0);
    EXPECT_EQ(std::string(out), upper.substr(0, 8));
    EXPECT_EQ(GetFileMd5("/tmp/none", out, sizeof out), -1);

    camtest::WriteFile("/tmp/empty", "");
    ASSERT_EQ(GetFileMd5("/tmp/empty", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), "D41D8CD98F00B204E9800998ECF8427E");

    // The md5sum tool gives the lower-case text; the name is one argument.
    memset(out, 'x', sizeof out);
    ASSERT_EQ(ReadFileMd5(path.c_str(), out, 33), 0);
    EXPECT_EQ(std::string(out), Lower(upper));
    // Had the name gone through a shell, it would have ended at the semicolon and touch would have
    // made pwned in the working directory. None of these files may exist.
    EXPECT_FALSE(camtest::ReadFile("/tmp/md5 file").size() || FileExist("pwned") || FileExist("/tmp/pwned"));

    // Exactly 32 bytes of room: the digits only, nothing written past them.
    char exact[40];
    memset(exact, '#', sizeof exact);
    ASSERT_EQ(ReadFileMd5(path.c_str(), exact, 32), 0);
    // With 32 bytes there is no terminator, so the comparison has to give the length. The filler
    // at index 32 shows that the write stopped there.
    EXPECT_EQ(std::string(exact, 32), Lower(upper));
    EXPECT_EQ(exact[32], '#');

    // One byte less cannot hold the digest, and the call fails instead of cutting the text.
    EXPECT_EQ(ReadFileMd5(path.c_str(), out, 31), -1);
    EXPECT_EQ(ReadFileMd5("/tmp/none", out, sizeof out), -1);
}

TEST(Md5, ToolDigestOfAwkwardNames) {
    // A name the tool could take for an option, one it marks with a leading
    // backslash in its output, and a directory (no digest at all).
    ASSERT_EQ(chdir("/tmp"), 0);
    const std::string data = "abc", lower = "900150983cd24fb0d6963f7d28e17f72";
    for (const char* name : {"-b", "--version", "back\\slash", "/tmp/new\nline"}) {
        // The file is created under its full path, but the bare name is what ReadFileMd5 gets, so
        // the tool sees the leading dash or the backslash.
        camtest::WriteFile(name[0] == '/' ? name : std::string("/tmp/") + name, data);
        char out[40];
        memset(out, 'x', sizeof out);
        ASSERT_EQ(ReadFileMd5(name, out, sizeof out), 0) << name;
        EXPECT_EQ(std::string(out), lower) << name;
    }
    char out[40];
    EXPECT_EQ(ReadFileMd5("/tmp", out, sizeof out), -1);
    // An empty name fails like the directory does, without a digest.
    EXPECT_EQ(ReadFileMd5("", out, sizeof out), -1);
}
