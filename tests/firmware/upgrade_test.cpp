// A whole package to flash: nothing is written before every check passed.
#include <sys/stat.h>
#include <unistd.h>

#include "flash_standin.h"
#include "fw_support.h"

using camtest::ReadFile;
using camtest::WriteFile;
using namespace fwtest;

namespace {

// Flashes a generated package through FirmwareUpgradeFile and compares partitions, work directory
// and recorded commands with what went in. SetUp builds the package before it clears the recorded
// commands and events, so a test body starts with both empty. One test expects each part at its
// destination; the other expects a package with a bad last part, or for another product version,
// to cause no flash command.
class Upgrade : public testing::Test {
protected:
    void SetUp() override {
        UseDevice();
        AddNorLayout();
        mkdir("/tmp/work", 0755);
        parts_.kernel = Pattern(300000, 1);
        parts_.fs = Pattern(700000, 2);
        parts_.oem = Pattern(5000, 3);
        parts_.tgz = Pattern(2000, 4);
        pkg_ = RefPackage(parts_);
        camtest::ClearRecordedCommands();
        ClearEvents();
    }
    static int FlashCalls() {
        int n = 0;
        // With position 0, rfind can match only at the start, so this counts commands whose name
        // begins with "flash".
        for (const auto& argv : camtest::RecordedCommands()) n += argv[0].rfind("flash", 0) == 0;
        return n;
    }
    Parts parts_;
    std::string pkg_;
};

TEST_F(Upgrade, EveryPartReachesItsPartition) {
    EXPECT_EQ(FirmwareUpgradeFile(pkg_.c_str(), "/tmp/work"), 0);
    EXPECT_TRUE(Contents(1).substr(0, parts_.kernel.size()) == parts_.kernel);
    EXPECT_TRUE(Contents(2).substr(0, parts_.fs.size()) == parts_.fs);
    EXPECT_TRUE(Contents(5).substr(0, parts_.oem.size()) == parts_.oem);
    EXPECT_EQ(ReadFile("/tmp/work/app.tgz"), parts_.tgz);
}

TEST_F(Upgrade, ABrokenPartLeavesEveryPartitionAsItWas) {
    std::string pkg = ReadFile(pkg_);
    const FIRMWARE_HEADER h = HeaderOf(pkg);
    // The last part is bad: the kernel and file system before it are fine.
    pkg[h.oem_start + h.oem_size - 1] ^= 0x80;
    WriteFile(pkg_, pkg);
    // Copied before the call, so that a kernel or file system written ahead of the failing check
    // would show up as a difference below.
    const std::string before1 = Contents(1), before2 = Contents(2);
    EXPECT_EQ(FirmwareUpgradeFile(pkg_.c_str(), "/tmp/work"), -1);
    EXPECT_EQ(FlashCalls(), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Contents(1) == before1);
    EXPECT_TRUE(Contents(2) == before2);
    EXPECT_EQ(access("/tmp/work/kernel.img", F_OK), -1);
    // So does a package for another product version.
    const std::string other = RefPackage(parts_, "other.bin", kKernelVersion, "IPC301_V2.2.0 build 1");
    EXPECT_EQ(FirmwareUpgradeFile(other.c_str(), "/tmp/work"), -1);
    EXPECT_EQ(FlashCalls(), 0);
}

}  // namespace
