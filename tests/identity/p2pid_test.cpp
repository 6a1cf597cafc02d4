/*
 * Writes an identifier given as hex digits and checks the raw bytes in each place they land: a
 * plain file per platform, a temporary file, and a checked record in a flash sector. Reading tries
 * the flash record first and then the plain file. Platforms 0 to 2 own a 512-byte slot in the
 * sector, at slot 4 plus the platform number, while the higher platform tested has only the file.
 * The NAND case keeps the same sector image in a file instead of NOR flash.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "camcore/identity.h"
#include "camcore/storage.h"
#include "flash_standin.h"
#include "support/sandbox.h"

#ifdef CAMCORE_HAVE_ZLIB
#include <zlib.h>
#endif

using camtest::ReadFile;
using camtest::WriteFile;

namespace {

const std::string kHex = "00112233445566778899aabbccddeeff0123";
const std::string kBytes("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff\x01\x23", 18);

// The uint8_t casts stop a signed char such as 0xAA from being sign-extended over the other bytes.
// Bytes 51 4A 4E 40 give 0x404E4A51.
uint32_t Le32(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// lstat reports a symlink as itself, so a link left in place would fail the S_ISREG check.
mode_t Mode(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Turns a negative result into text such as "<-1>", so one string comparison tells an error from
// an empty identifier.
std::string Read(int platform, int size, int (*fn)(uint8_t*, int, int)) {
    std::string buf(static_cast<size_t>(size), '\0');
    const int n = fn(reinterpret_cast<uint8_t*>(&buf[0]), size, platform);
    return n < 0 ? "<" + std::to_string(n) + ">" : buf.substr(0, static_cast<size_t>(n));
}

class P2pId : public testing::Test {
protected:
    void SetUp() override {
        fwtest::AddNorLayout();
        fwtest::ClearEvents();
    }
    static std::string Sector() { return fwtest::Contents(0).substr(31 * 4096, 4096); }
};

TEST_F(P2pId, WrittenToTheFileAndTheCheckedRecord) {
    symlink("/mnt/nand/victim", "/tmp/p2pid_wt_1.txt");  // planted: must not be followed
    ASSERT_EQ(WriteP2pid(kHex.c_str(), static_cast<int>(kHex.size()), 1), 0);
    EXPECT_EQ(ReadFile(GetP2pIdName(1)), kBytes);
    const std::string sect = Sector();
    // Platform 1 uses slot 4 + 1, byte 2560 of the sector. A 16-byte header comes first, then the
    // identifier.
    const size_t at = 5 * 512;
    EXPECT_EQ(Le32(sect, at), 0x404E4A51u);
    EXPECT_EQ(Le32(sect, at + 4), 0x32504945u);
    EXPECT_EQ(Le32(sect, at + 8), 18u);
#ifdef CAMCORE_HAVE_ZLIB
    // The checksum covers the 18 identifier bytes only, not the header.
    EXPECT_EQ(Le32(sect, at + 12), crc32(0, reinterpret_cast<const Bytef*>(kBytes.data()), 18));
#endif
    EXPECT_EQ(sect.substr(at + 16, 18), kBytes);
    EXPECT_EQ(Mode("/tmp/p2pid_wt_1.txt") & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(Mode("/tmp/p2pid_wt_1.txt")));
    EXPECT_EQ(ReadFile("/tmp/p2pid_wt_1.txt"), kBytes);
    EXPECT_EQ(access("/mnt/nand/victim", F_OK), -1);

    EXPECT_EQ(Read(1, 100, ReadP2pIDFromFlash), kBytes);
    EXPECT_EQ(Mode("/tmp/p2pid_rd_1.txt") & 0777, 0600u);
    EXPECT_EQ(Read(1, 17, ReadP2pIDFromFlash), "<-1>");  // does not fit
    EXPECT_EQ(Read(1, 100, ReadP2pID), kBytes);
    EXPECT_EQ(Read(0, 100, ReadP2pIDFromFlash), "<-1>");  // never written
}

TEST_F(P2pId, TooLongIsRefusedWithNothingWritten) {
    // 994 digits make 497 bytes, one more than the 512 - 16 = 496 a slot can hold; 992 digits fill
    // it exactly.
    const std::string hex(994, 'a');
    EXPECT_EQ(WriteP2pid(hex.c_str(), 994, 0), -1);
    EXPECT_EQ(access(GetP2pIdName(0), F_OK), -1);
    EXPECT_TRUE(fwtest::Events().empty());
    const std::string most(992, 'b');
    EXPECT_EQ(WriteP2pid(most.c_str(), 992, 0), 0);
    EXPECT_EQ(Read(0, 496, ReadP2pIDFromFlash), std::string(496, '\xbb'));
}

TEST_F(P2pId, ABadRecordFallsBackToTheFile) {
    ASSERT_EQ(WriteP2pid(kHex.c_str(), static_cast<int>(kHex.size()), 2), 0);
    std::string all = fwtest::Contents(0);
    // The stored checksum is left as it was, so it no longer matches the data.
    all[31 * 4096 + 6 * 512 + 16] ^= 0x01;  // first identifier byte
    fwtest::SetContents(0, all);
    EXPECT_EQ(Read(2, 100, ReadP2pIDFromFlash), "<-1>");
    // Different text from what the write stored, so the result shows which source was read.
    WriteFile(GetP2pIdName(2), "from-file");
    EXPECT_EQ(Read(2, 100, ReadP2pID), "from-file");
    // The file reader cuts to the buffer size, where the flash reader refuses.
    EXPECT_EQ(Read(2, 4, ReadP2pIDFromFile), "from");
}

TEST_F(P2pId, PlatformIndexes) {
    EXPECT_EQ(GetP2pIdName(-1), nullptr);
    EXPECT_EQ(GetP2pIdName(10), nullptr);
    EXPECT_EQ(GetP2pIdName(16), nullptr);
    EXPECT_STREQ(GetP2pIdName(14), GetP2pIdName(15));
    for (int p : {-1, -5}) {
        EXPECT_EQ(WriteP2pid(kHex.c_str(), 4, p), -1);
        EXPECT_EQ(Read(p, 10, ReadP2pIDFromFlash), "<-1>");
        EXPECT_EQ(Read(p, 10, ReadP2pID), "<-1>");
        EXPECT_EQ(Read(p, 10, ReadP2pIDFromFile), "<-1>");
    }
    EXPECT_TRUE(fwtest::Events().empty());
    EXPECT_EQ(WriteP2pid(kHex.c_str(), 4, 10), -1);
    // Platforms above 2 have no flash copy.
    EXPECT_EQ(WriteP2pid(kHex.c_str(), 4, 7), 0);
    // Zero bytes, not an error; ReadP2pID still goes on to the file.
    EXPECT_EQ(Read(7, 10, ReadP2pIDFromFlash), "");
    EXPECT_EQ(Read(7, 10, ReadP2pID), std::string("\x00\x11", 2));
    EXPECT_TRUE(fwtest::Events().empty());
}

TEST_F(P2pId, TheIdentityPartitionMustHaveItsSize) {
    ASSERT_EQ(WriteP2pid(kHex.c_str(), 4, 0), 0);
    // The first write succeeded, so the changed size alone causes both failures.
    WriteFile("/proc/mtd", "dev:    size   erasesize  name\nmtd0: 00030000 00010000 \"sn\"\n");
    EXPECT_EQ(Read(0, 10, ReadP2pIDFromFlash), "<-1>");
    EXPECT_EQ(WriteP2pid(kHex.c_str(), 4, 0), -1);
}

TEST(P2pIdNand, TheSectorImageLivesInAFile) {
    WriteFile(SPI_NAND_FLAG_FILE, "");
    ASSERT_EQ(WriteP2pid(kHex.c_str(), static_cast<int>(kHex.size()), 0), 0);
    const std::string img = ReadFile(P2PID_NAND_IMAGE_FILE);
    ASSERT_EQ(img.size(), 4096u);
    EXPECT_EQ(Le32(img, 4 * 512), 0x404E4A50u);
    EXPECT_EQ(Read(0, 100, ReadP2pID), kBytes);
    EXPECT_EQ(Read(1, 100, ReadP2pIDFromFlash), "<-1>");
}

}  // namespace
