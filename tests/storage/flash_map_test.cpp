#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "camcore/capability.h"
#include "camcore/storage.h"
#include "support/sandbox.h"

using camtest::RemoveFile;
using camtest::WriteFile;

namespace {

enum class Flash { Nor, NorWithMarker, SpiNand, SpiNandVariant, SpiNandMarkerPastHead };

// Lays out the flag files of one device; the map is read after this, once.
void LayOut(Flash f) {
    const std::string marker = CUSTOMER_MARKER_1;
    RemoveFile(SPI_NAND_FLAG_FILE);
    RemoveFile(CUSTOMIZE_FLAG_FILE);
    switch (f) {
        case Flash::Nor:
            break;
        case Flash::NorWithMarker:
            WriteFile(CUSTOMIZE_FLAG_FILE, marker + "\n");
            break;
        case Flash::SpiNand:
            WriteFile(SPI_NAND_FLAG_FILE, "");
            WriteFile(CUSTOMIZE_FLAG_FILE, std::string(CUSTOMER_MARKER_2) + "\n");
            break;
        case Flash::SpiNandVariant:
            WriteFile(SPI_NAND_FLAG_FILE, "");
            // The marker may sit anywhere in the first 64 bytes.
            WriteFile(CUSTOMIZE_FLAG_FILE, std::string(64 - marker.size(), ' ') + marker);
            break;
        case Flash::SpiNandMarkerPastHead:
            WriteFile(SPI_NAND_FLAG_FILE, "");
            WriteFile(CUSTOMIZE_FLAG_FILE, std::string(65 - marker.size(), ' ') + marker);
            break;
    }
}

// The number N of "<prefix>N", or -1 for an empty text; anything else fails
// the test and gives -2.
int PartNo(const char* text, const char* prefix) {
    EXPECT_NE(text, nullptr);
    if (text == nullptr) return -2;
    if (text[0] == '\0') return -1;
    size_t n = strlen(prefix);
    EXPECT_EQ(strncmp(text, prefix, n), 0) << text;
    if (strncmp(text, prefix, n) != 0) return -2;
    char* end = nullptr;
    long no = strtol(text + n, &end, 10);
    EXPECT_TRUE(end != text + n && *end == '\0' && no >= 0 && no < 64) << text;
    return end != text + n && *end == '\0' ? static_cast<int>(no) : -2;
}

int Dev(const char* t) { return PartNo(t, "/dev/mtd"); }
int Block(const char* t) { return PartNo(t, "/dev/mtdblock"); }
int Name(const char* t) { return PartNo(t, "mtd"); }

struct LayoutCase {
    const char* label;
    Flash flash;
    bool spi_nand;
    bool variant;  // the customer variant 1 layout
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

const LayoutCase kLayouts[] = {
    {"Nor", Flash::Nor, false, false},
    {"NorIgnoresTheMarker", Flash::NorWithMarker, false, false},
    {"SpiNand", Flash::SpiNand, true, false},
    {"SpiNandVariant", Flash::SpiNandVariant, true, true},
    {"MarkerPastTheHead", Flash::SpiNandMarkerPastHead, true, false},
};

std::string LabelOf(const testing::TestParamInfo<LayoutCase>& i) { return i.param.label; }

}  // namespace

// ---- what the device documentation says of each layout -----------------------

TEST(FlashMapNor, FirmwareImagesWithoutBackups) {
    LayOut(Flash::Nor);
    EXPECT_EQ(FlashIsSpiNandFlash(), 0);
    EXPECT_STREQ(GET_SN_MTD_DEV(), "/dev/mtd0");  // the first partition
    EXPECT_STREQ(GET_SN_MTD_NAME(), "mtd0");
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), "/dev/mtd1");
    EXPECT_STREQ(GET_KERNEL_MTD_DEV_BK(), "");
    EXPECT_STREQ(GET_FILESYS_MTD_DEV(), "/dev/mtd2");
    EXPECT_STREQ(GET_FILESYS_MTD_DEV_BK(), "");
    EXPECT_STREQ(GET_OEM_MTD_BLOCK(), "/dev/mtdblock5");
    EXPECT_STREQ(GET_DATA_BLOCK1(), "/dev/mtdblock4");
    EXPECT_STREQ(GET_UBOOTENV_MTD_NAME(), "mtd3");
    EXPECT_EQ(GET_UBOOTENV_MTD_PAGENO(), 31);
    EXPECT_EQ(GET_UBOOTENV_MTD_PAGES(), 32);
}

TEST(FlashMapSpiNand, KernelAndItsBackup) {
    LayOut(Flash::SpiNand);
    EXPECT_EQ(FlashIsSpiNandFlash(), 1);
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), "/dev/mtd6");
    EXPECT_STREQ(GET_KERNEL_MTD_DEV_BK(), "/dev/mtd7");
    EXPECT_STREQ(GET_KERNEL_MTD_NAME(), "mtd6");
    EXPECT_STREQ(GET_FILESYS_MTD_DEV(), "/dev/mtd8");
    EXPECT_STREQ(GET_FILESYS_MTD_DEV_BK(), "");
    EXPECT_STREQ(GET_SN_MTD_BLOCK(), "/dev/mtdblock9");
    EXPECT_STREQ(GET_DATA_BLOCK1_DEV(), "/dev/mtd10");
    EXPECT_STREQ(GET_UBOOT_MTD_DEV_BK(), "/dev/mtd4");
    EXPECT_STREQ(GET_UBOOTENV_MTD_BLOCK(), "/dev/mtdblock5");
    EXPECT_EQ(GET_UBOOTENV_MTD_PAGES(), 64);
}

TEST(FlashMapSpiNandVariant, ItsOwnNumbering) {
    LayOut(Flash::SpiNandVariant);
    EXPECT_EQ(FlashIsSpiNandFlash(), 1);
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), "/dev/mtd8");
    EXPECT_STREQ(GET_KERNEL_MTD_DEV_BK(), "/dev/mtd9");
    EXPECT_STREQ(GET_KERNEL_MTD_NAME(), "mtd8");
    EXPECT_STREQ(GET_FILESYS_MTD_DEV(), "/dev/mtd10");
    EXPECT_STREQ(GET_FILESYS_MTD_DEV_BK(), "/dev/mtd11");
    EXPECT_STREQ(GET_SN_MTD_DEV(), "/dev/mtd12");
    EXPECT_STREQ(GET_DATA_BLOCK1(), "/dev/mtdblock13");
    // The boot loader and its environment keep the plain SPI NAND places.
    EXPECT_STREQ(GET_UBOOT_MTD_BLOCK(), "/dev/mtdblock3");
    EXPECT_STREQ(GET_UBOOTENV_MTD_NAME(), "mtd5");
}

TEST(FlashMapSpiNand, MarkerOutsideTheHeadKeepsThePlainLayout) {
    LayOut(Flash::SpiNandMarkerPastHead);
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), "/dev/mtd6");
    EXPECT_STREQ(GET_SN_MTD_DEV(), "/dev/mtd9");
}

// ---- properties every layout has --------------------------------------------

class FlashLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(FlashLayout, TextsNameMtdDevicesAndAgreeWithEachOther) {
    const LayoutCase& c = GetParam();
    LayOut(c.flash);
    EXPECT_EQ(FlashIsSpiNandFlash(), c.spi_nand ? 1 : 0);
    // Character device and block device of one partition carry one number,
    // and a role has both or neither.
    const struct {
        const char* role;
        const char* dev;
        const char* block;
    } pairs[] = {
        {"sn", GET_SN_MTD_DEV(), GET_SN_MTD_BLOCK()},
        {"oem", GET_OEM_MTD_DEV(), GET_OEM_MTD_BLOCK()},
        {"data", GET_DATA_BLOCK1_DEV(), GET_DATA_BLOCK1()},
        {"uboot", GET_UBOOT_MTD_DEV(), GET_UBOOT_MTD_BLOCK()},
        {"uboot backup", GET_UBOOT_MTD_DEV_BK(), GET_UBOOT_MTD_BLOCK_BK()},
    };
    for (const auto& p : pairs) EXPECT_EQ(Dev(p.dev), Block(p.block)) << p.role;
    // A partition name, where given, is the device's.
    if (GET_SN_MTD_NAME()[0] != '\0') {
        EXPECT_EQ(Name(GET_SN_MTD_NAME()), Dev(GET_SN_MTD_DEV()));
    }
    EXPECT_EQ(Name(GET_KERNEL_MTD_NAME()), Dev(GET_KERNEL_MTD_DEV()));
    EXPECT_EQ(Name(GET_UBOOTENV_MTD_NAME()), Block(GET_UBOOTENV_MTD_BLOCK()));
    // Texts are library constants: the same each time.
    EXPECT_EQ(GET_KERNEL_MTD_DEV(), GET_KERNEL_MTD_DEV());
    EXPECT_EQ(GET_DATA_BLOCK1(), GET_DATA_BLOCK1());
}

TEST_P(FlashLayout, RolesThatExistOnlyOnOneFlash) {
    const LayoutCase& c = GetParam();
    LayOut(c.flash);
    const bool nand = c.spi_nand;
    // Always there.
    for (const char* t : {GET_SN_MTD_DEV(), GET_KERNEL_MTD_DEV(), GET_FILESYS_MTD_DEV(),
                          GET_DATA_BLOCK1_DEV(), GET_UBOOT_MTD_DEV(), GET_UBOOTENV_MTD_BLOCK()})
        EXPECT_STRNE(t, "");
    // The OEM partition and the partition name of SN exist only on NOR.
    EXPECT_EQ(GET_OEM_MTD_DEV()[0] != '\0', !nand);
    EXPECT_EQ(GET_SN_MTD_NAME()[0] != '\0', !nand);
    // SPI NAND keeps backup copies of the kernel and the boot loader; the file
    // system backup belongs to the variant layout alone.
    EXPECT_EQ(GET_KERNEL_MTD_DEV_BK()[0] != '\0', nand);
    EXPECT_EQ(GET_UBOOT_MTD_DEV_BK()[0] != '\0', nand);
    EXPECT_EQ(GET_FILESYS_MTD_DEV_BK()[0] != '\0', c.variant);
    // The kernel backup is the next partition.
    if (nand) {
        EXPECT_EQ(Dev(GET_KERNEL_MTD_DEV_BK()), Dev(GET_KERNEL_MTD_DEV()) + 1);
    }
}

TEST_P(FlashLayout, EveryRoleHasAPartitionOfItsOwn) {
    const LayoutCase& c = GetParam();
    LayOut(c.flash);
    const std::map<std::string, int> parts = {
        {"sn", Dev(GET_SN_MTD_DEV())},
        {"kernel", Dev(GET_KERNEL_MTD_DEV())},
        {"kernel backup", Dev(GET_KERNEL_MTD_DEV_BK())},
        {"filesys", Dev(GET_FILESYS_MTD_DEV())},
        {"filesys backup", Dev(GET_FILESYS_MTD_DEV_BK())},
        {"oem", Dev(GET_OEM_MTD_DEV())},
        {"data", Dev(GET_DATA_BLOCK1_DEV())},
        {"uboot", Dev(GET_UBOOT_MTD_DEV())},
        {"uboot backup", Dev(GET_UBOOT_MTD_DEV_BK())},
    };
    std::map<int, std::string> owner;
    for (const auto& [role, no] : parts) {
        if (no < 0) continue;
        auto [it, fresh] = owner.emplace(no, role);
        EXPECT_TRUE(fresh) << role << " and " << it->second << " share mtd" << no;
    }
    // The boot-loader environment: on NOR the last of the boot loader's 32
    // sectors, on SPI NAND sector 0 of a partition of its own.
    const int env = Block(GET_UBOOTENV_MTD_BLOCK());
    EXPECT_EQ(GET_UBOOT_MTD_PAGENO(), 0);
    if (!c.spi_nand) {
        EXPECT_EQ(env, parts.at("uboot"));
        EXPECT_EQ(GET_UBOOTENV_MTD_PAGENO(), GET_UBOOTENV_MTD_PAGES() - 1);
    } else {
        EXPECT_EQ(owner.count(env), 0u) << "environment shares mtd" << env << " with " << owner[env];
        EXPECT_EQ(GET_UBOOTENV_MTD_PAGENO(), 0);
        EXPECT_EQ(GET_UBOOTENV_MTD_PAGES(), 64);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FlashLayout, testing::ValuesIn(kLayouts), LabelOf);

// ---- the answers are kept for the life of the process ---------------------------

TEST(FlashMapCache, FlagFilesCountOnlyAtFirstUse) {
    LayOut(Flash::Nor);
    EXPECT_EQ(FlashIsSpiNandFlash(), 0);
    WriteFile(SPI_NAND_FLAG_FILE, "");
    WriteFile(CUSTOMIZE_FLAG_FILE, CUSTOMER_MARKER_1);
    EXPECT_EQ(FlashIsSpiNandFlash(), 0);
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), "/dev/mtd1");
    EXPECT_STREQ(GET_KERNEL_MTD_DEV_BK(), "");
}

TEST(FlashMapCache, VariantLayoutIsKeptToo) {
    LayOut(Flash::SpiNand);
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), "/dev/mtd6");
    WriteFile(CUSTOMIZE_FLAG_FILE, CUSTOMER_MARKER_1);
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), "/dev/mtd6");
    EXPECT_STREQ(GET_KERNEL_MTD_DEV_BK(), "/dev/mtd7");
}
