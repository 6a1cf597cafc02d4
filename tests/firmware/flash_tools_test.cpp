// Partition programming through the flash tools, the boot components and
// the one-shot boot-loader update.
#include <sys/stat.h>
#include <unistd.h>

#include "camcore/hwio.h"
#include "camcore/storage.h"
#include "flash_standin.h"
#include "fw_support.h"

using camtest::ReadFile;
using camtest::RecordedCommandLines;
using camtest::RecordedCommands;
using camtest::Said;
using camtest::SaidBy;
using camtest::WriteFile;
using namespace fwtest;

namespace {

// Keeps just the lines that start with one of the three prefixes, in recorded order, so a test can
// compare a whole sequence. rfind with position 0 matches at the start alone; the prefix "flash"
// covers both flash_eraseall and flashcp.
std::vector<std::string> FlashCalls() {
    std::vector<std::string> out;
    for (const auto& l : RecordedCommandLines())
        if (l.rfind("flash", 0) == 0 || l.rfind("nandwrite", 0) == 0 || l.rfind("reboot", 0) == 0) out.push_back(l);
    return out;
}

// NOR set-up. Partition 1 starts as 1 MiB of zero bytes, so finding data_ there later proves that
// the copy put it there.
class Tools : public testing::Test {
protected:
    void SetUp() override {
        AddNorLayout();
        SetContents(1, std::string(1024 * 1024, '\0'));  // an old image
        data_ = Pattern(100000, 4);
        WriteFile("/tmp/img", data_);
        // Opened before any flashing because the first test goes on to count watchdog feeds.
        ASSERT_EQ(WatchDogOpen(), 1);
        // Comes last, so commands run during set-up can't show up in the exact lists the tests
        // compare.
        camtest::ClearRecordedCommands();
    }
    std::string data_;
};

TEST_F(Tools, NorCopiesAfterAnEraseAndFeedsTheWatchdog) {
    EXPECT_EQ(FlashNand("/tmp/img", "/dev/mtd1", 0), 0);
    // The erase has to come before the copy. The complete list is compared, so an extra retry or a
    // reboot without --help fails here too.
    const std::vector<std::string> want = {"reboot --help", "flash_eraseall /dev/mtd1", "flashcp -v /tmp/img /dev/mtd1"};
    EXPECT_EQ(FlashCalls(), want);
    // Covers the 100000 bytes of the image; what the rest of the partition holds is not asserted.
    EXPECT_TRUE(Contents(1).substr(0, data_.size()) == data_);
    EXPECT_GE(WatchdogFeeds(), 3);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and report the type of its
    // target.
    ASSERT_EQ(lstat("/tmp/flashcp", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Tools, NorRetriesFiveTimesAndReportsFailure) {
    // Two failing copies are made good by a later one, so the call still returns 0. The log has to
    // reach times=2 and stop short of times=3.
    FailTool("flashcp", 2);
    const std::string said = Said([] { EXPECT_EQ(FlashNand("/tmp/img", "/dev/mtd1", 0), 0); });
    EXPECT_NE(SaidBy(said, "FlashNand", "try update firmware, times=2"), std::string::npos);
    EXPECT_EQ(SaidBy(said, "FlashNand", "try update firmware, times=3"), std::string::npos);
    EXPECT_NE(SaidBy(said, "FlashNand", "flashcp file(/tmp/img) to block(/dev/mtd1) fail"), std::string::npos);

    // Without this the copies of the first round would be added to the count below.
    camtest::ClearRecordedCommands();
    FailTool("flashcp", 5);
    EXPECT_EQ(FlashNand("/tmp/img", "/dev/mtd1", 0), -1);  // used to be 0
    int copies = 0;
    // The comparison is a bool and adds 1 for a flashcp line. flash_eraseall shares just the first
    // part of that prefix and is not counted.
    for (const auto& l : FlashCalls()) copies += l.rfind("flashcp", 0) == 0;
    EXPECT_EQ(copies, 5);

    camtest::ClearRecordedCommands();
    // If the erase keeps failing, no copy may be tried on the unerased partition.
    FailTool("flash_eraseall", 5);
    const std::string erase = Said([] { EXPECT_EQ(FlashNand("/tmp/img", "/dev/mtd1", 0), -1); });
    EXPECT_NE(SaidBy(erase, "FlashNand", "flash_eraseall block /dev/mtd1 fail"), std::string::npos);
    for (const auto& l : FlashCalls()) EXPECT_NE(l.rfind("flashcp", 0), 0u) << l;
}

TEST_F(Tools, PathsReachTheToolsAsOneArgumentEach) {
    // Anything a shell made of this would run the recording reboot.
    const std::string odd = "/tmp/a b;reboot x;$(reboot y)`reboot z`'\"";
    // The name has no slash after /tmp/, so it is one legal file name, and the file has to exist
    // for the copy to succeed.
    WriteFile(odd, data_);
    // A stale link planted in /tmp is replaced, not followed.
    WriteFile("/tmp/evil", "#!/bin/sh\ntouch /tmp/evil.ran\n");
    // The script must be executable, or the missing marker file below would prove nothing.
    chmod("/tmp/evil", 0755);
    symlink("/tmp/evil", "/tmp/flashcp");
    EXPECT_EQ(FlashNand(odd.c_str(), "/dev/mtd1", 0), 0);
    bool seen = false;
    // Compares argument vectors and not joined lines, since a joined line can't show whether a
    // name with spaces arrived as one argument.
    for (const auto& argv : RecordedCommands())
        if (argv[0] == "flashcp") {
            seen = true;
            EXPECT_EQ(argv, (std::vector<std::string>{"flashcp", "-v", odd, "/dev/mtd1"}));
        }
    // Guards against the loop passing because it met no flashcp at all.
    EXPECT_TRUE(seen);
    for (const auto& l : FlashCalls())
        if (l.rfind("reboot", 0) == 0) {
            // A shell expanding the file name would have recorded "reboot x", "reboot y" or
            // "reboot z" instead.
            EXPECT_EQ(l, "reboot --help");
        }
    EXPECT_EQ(access("/tmp/evil.ran", F_OK), -1);
    // A null or empty path on either side gives -1.
    EXPECT_EQ(FlashNand(nullptr, "/dev/mtd1", 0), -1);
    EXPECT_EQ(FlashNand("/tmp/img", "", 0), -1);
    EXPECT_EQ(FlashSpiNAND("", "/dev/mtd1", 0), -1);
}

// Differs from the NOR set-up by the flag file and the layout. With these in place the same
// FlashNand call is expected to run nandwrite instead of flashcp.
class NandTools : public testing::Test {
protected:
    void SetUp() override {
        WriteFile(SPI_NAND_FLAG_FILE, "");
        AddNandLayout();
        // 5000 is 8 * 625, so the image ends inside a flash page and the -p padding matters.
        data_ = Pattern(5000, 8);
        WriteFile("/tmp/img", data_);
        camtest::ClearRecordedCommands();
    }
    std::string data_;
};

TEST_F(NandTools, NandwriteWritesAtTheOffsetPaddedToPages) {
    EXPECT_EQ(FlashNand("/tmp/img", "/dev/mtd6", 4096), 0);
    const std::vector<std::string> want = {"reboot --help", "flash_eraseall /dev/mtd6",
                                           "nandwrite -s 4096 -p /dev/mtd6 /tmp/img"};
    EXPECT_EQ(FlashCalls(), want);
    const std::string flash = Contents(6);
    // The erase leaves 0xff bytes and the write starts at 4096, so the first 4096 bytes must still
    // read as erased. The image then fills 4096 to 9095.
    EXPECT_EQ(flash.substr(0, 4096), std::string(4096, '\xff'));
    EXPECT_TRUE(flash.substr(4096, 5000) == data_);
    EXPECT_NE(ReadFile(NANDWRITE_LOG).find("Writing data to block 0 at offset 0x1000"), std::string::npos);
}

TEST_F(NandTools, AFailedWriteIsDescribed) {
    // A single failure is enough for -1 here, so FlashSpiNAND is expected not to retry, unlike
    // FlashNand on NOR.
    FailTool("nandwrite", 1);
    const std::string said = Said([] { EXPECT_EQ(FlashSpiNAND("/tmp/img", "/dev/mtd6", 0), -1); });
    // 256 is a raw wait status: exit code 1 sits in the second byte, 1 << 8.
    EXPECT_NE(SaidBy(said, "FlashSpiNAND", "nandwrite /tmp/img->/dev/mtd6 return 256, error"), std::string::npos)
        << said;
    EXPECT_NE(SaidBy(said, "FlashSpiNAND", "file /tmp/img size: 5000"), std::string::npos) << said;
    char crc[64];
    // %#x gives the 0x prefix the log line carries. RefCrc takes the value from zlib when that is
    // built in, which makes it independent of the library's own CRC.
    snprintf(crc, sizeof crc, "get file /tmp/img crc: %#x\n", RefCrc(data_.data(), data_.size()));
    EXPECT_NE(said.find(crc), std::string::npos) << said;
    FailTool("flash_eraseall", 1);
    const std::string erase = Said([] { EXPECT_EQ(FlashSpiNAND("/tmp/img", "/dev/mtd6", 0), -1); });
    EXPECT_NE(SaidBy(erase, "FlashSpiNAND", "flash_eraseall block /dev/mtd6 fail"), std::string::npos);
}

TEST_F(NandTools, BootComponentsAreRefusedAndTheBootLoaderGoesThroughTheTools) {
    const std::string said = Said([&] {
        EXPECT_EQ(WriteIPL(reinterpret_cast<const uint8_t*>(data_.data()), 100), -1);
        EXPECT_EQ(WriteIPLCUST(reinterpret_cast<const uint8_t*>(data_.data()), 100), -1);
        // 4096 is the size WriteMxp asks for, so this refusal comes from the flash type and not
        // from the length.
        EXPECT_EQ(WriteMxp(reinterpret_cast<const uint8_t*>(data_.data()), 4096), -1);
        EXPECT_EQ(WriteUboot(reinterpret_cast<const uint8_t*>(data_.data()), 100), -1);
        EXPECT_EQ(WriteIPLX(), -1);
        EXPECT_EQ(WriteLogo(reinterpret_cast<const uint8_t*>(data_.data()), 100), -1);
    });
    EXPECT_NE(said.find("[WriteIPL:"), std::string::npos);
    EXPECT_NE(said.find("] spinand not support!!!\n"), std::string::npos);
    EXPECT_EQ(WriteUboot_byFile("/tmp/img"), 0);
    int writes = 0;
    for (const auto& l : FlashCalls()) writes += l.rfind("nandwrite", 0) == 0;
    // One nandwrite for each of the two copies of the boot loader, which land in partitions 3 and
    // 4.
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(Contents(3).substr(0, 5000) == data_);
    EXPECT_TRUE(Contents(4).substr(0, 5000) == data_);
}

class Boot : public testing::Test {
protected:
    void SetUp() override { AddNorLayout(); }
};

TEST_F(Boot, FilesAreCheckedAndWrittenToTheirSectors) {
    // 28672 is 7 * 4096, the largest size accepted: sectors 0 to 6. Sector 7 belongs to the part
    // written by WriteIPLCUST_byFile, so one more byte would run into it.
    const std::string ipl = Pattern(28672, 1);
    WriteFile("/tmp/ipl", ipl);
    EXPECT_EQ(WriteIPL_byFile("/tmp/ipl"), 0);
    EXPECT_TRUE(Contents(0).substr(0, 28672) == ipl);
    WriteFile("/tmp/ipl", ipl + "x");
    const std::string said = Said([] { EXPECT_EQ(WriteIPL_byFile("/tmp/ipl"), -1); });
    EXPECT_NE(said.find("length=28673, excceed 28672, error\n"), std::string::npos) << said;
    WriteFile("/tmp/cust", "cust");
    EXPECT_EQ(WriteIPLCUST_byFile("/tmp/cust"), 0);
    // The bytes after the four written ones must be zero. The explicit length 6 is needed because
    // a plain literal would end at the first null byte.
    EXPECT_EQ(Contents(0).substr(7 * 4096, 6), std::string("cust\0\0", 6));
    WriteFile("/tmp/empty", "");
    EXPECT_EQ(WriteIPLCUST_byFile("/tmp/empty"), -1);
    EXPECT_EQ(WriteIPL_byFile("/tmp/none"), -1);
    WriteFile("/tmp/logo", "logo");
    EXPECT_EQ(WriteLogo_byFile("/tmp/logo"), 0);
    EXPECT_EQ(WriteIPLX_byFile("/tmp/logo"), 0);
    WriteFile("/tmp/logo", std::string(LOGO_SIZE + 1, 'l'));
    EXPECT_EQ(WriteLogo_byFile("/tmp/logo"), -1);
    EXPECT_EQ(SupportBootAutoUpdate(), 0);
}

// The result has three values: 1 when the sector was written, 0 when it already held the same
// data, -1 on error.
TEST_F(Boot, MxpIsWrittenOnlyWhenItChanges) {
    WriteFile("/tmp/mxp", std::string(4097, 'm'));
    const std::string said = Said([] { EXPECT_EQ(WriteMxp_byFile("/tmp/mxp"), -1); });
    EXPECT_NE(said.find("length=4097, excceed 4096, error\n"), std::string::npos) << said;
    WriteFile("/tmp/mxp", "mxp-table");
    EXPECT_EQ(WriteMxp_byFile("/tmp/mxp"), 1);
    // Sector 15 starts at 61440. The 9 bytes of the file are filled up with 4087 zeros to a full
    // sector.
    EXPECT_EQ(Contents(0).substr(15 * 4096, 4096), std::string("mxp-table") + std::string(4096 - 9, '\0'));
    const std::string same = Said([] { EXPECT_EQ(WriteMxp_byFile("/tmp/mxp"), 0); });
    EXPECT_NE(same.find("] mxp sect 15 data no need to change.\n"), std::string::npos) << same;
    // The file form pads short input, but the buffer form takes exactly 4096 bytes.
    const std::string bad = Said([] { EXPECT_EQ(WriteMxp(reinterpret_cast<const uint8_t*>("x"), 1), -1); });
    EXPECT_NE(bad.find("] size 1 error, mxp should be 4096\n"), std::string::npos) << bad;
}

TEST_F(Boot, BootLoaderMustFitBelowTheEnvironment) {
    // The partition has 32 sectors of 4096 bytes. 31 of them, 126976 bytes, are the most the boot
    // loader may use, since the environment is in the last one.
    const std::string boot = Pattern(31 * 4096, 6);
    SetContents(3, std::string(128 * 1024, 'e'));
    EXPECT_EQ(WriteUboot(reinterpret_cast<const uint8_t*>(boot.data()), static_cast<int>(boot.size())), 0);
    EXPECT_TRUE(Contents(3).substr(0, boot.size()) == boot);
    EXPECT_EQ(Contents(3).substr(31 * 4096), std::string(4096, 'e'));  // the environment stays
    // One byte more would need sector 31, so the write is refused.
    const std::string more = boot + "x";
    EXPECT_EQ(WriteUboot(reinterpret_cast<const uint8_t*>(more.data()), static_cast<int>(more.size())), -1);
    WriteFile("/tmp/uboot", std::string(UBOOT_MAX_SIZE + 1, 'u'));
    EXPECT_EQ(WriteUboot_byFile("/tmp/uboot"), -1);
}

// Offers an image whose name ends in B301r2 while the flag on the device still names B301r1, which
// makes an update due.
class UbootUpdate : public testing::Test {
protected:
    void SetUp() override {
        WriteFile("/opt/ch/u-boot.xz.img_B301r2.bin", "image");
        WriteFile("/mnt/nand/uboot_flag_B301r1", "");
        camtest::ClearRecordedCommands();
    }
    // Puts a script in the program's place that saves its arguments and exits with rc. Whether
    // /tmp/ssn.args exists then tells if it ran.
    static void Ssn(int rc) {
        WriteFile(UBOOT_SSN_PROGRAM, "#!/bin/sh\necho \"$@\" > /tmp/ssn.args\nexit " + std::to_string(rc) + "\n");
        chmod(UBOOT_SSN_PROGRAM, 0755);
    }
};

TEST_F(UbootUpdate, InstallsOnceSetsTheFlagAndReboots) {
    Ssn(0);
    const std::string said = Said([] { uboot_update(); });
    EXPECT_NE(said.find("[uboot_update:"), std::string::npos);
    EXPECT_NE(said.find("Get uboot /opt/ch/u-boot.xz.img_B301r2.bin, identity B301r2."), std::string::npos) << said;
    EXPECT_EQ(ReadFile("/tmp/ssn.args"), "--uboot /opt/ch/u-boot.xz.img_B301r2.bin\n");
    EXPECT_EQ(access("/mnt/nand/uboot_flag_B301r2", F_OK), 0);
    // The flag of the previous image goes when the new one is set.
    EXPECT_EQ(access("/mnt/nand/uboot_flag_B301r1", F_OK), -1);
    EXPECT_EQ(RecordedCommandLines(), std::vector<std::string>{"reboot"});
}

// No flag means the image doesn't count as installed, and there must be no reboot either.
TEST_F(UbootUpdate, AFailedProgramLeavesNoFlag) {
    Ssn(1);
    uboot_update();
    EXPECT_EQ(access("/mnt/nand/uboot_flag_B301r2", F_OK), -1);
    EXPECT_TRUE(RecordedCommandLines().empty());
}

TEST_F(UbootUpdate, AnInstalledImageIsLeftAlone) {
    // The program is present and would succeed, so a missing argument file means that it was not
    // called.
    Ssn(0);
    WriteFile("/mnt/nand/uboot_flag_B301r2", "");
    const std::string said = Said([] { uboot_update(); });
    EXPECT_NE(said.find("uboot /opt/ch/u-boot.xz.img_B301r2.bin already updated. egnored!"), std::string::npos);
    EXPECT_EQ(access("/tmp/ssn.args", F_OK), -1);
    EXPECT_EQ(access("/mnt/nand/uboot_flag_B301r1", F_OK), 0);
    EXPECT_TRUE(RecordedCommandLines().empty());
}

}  // namespace
