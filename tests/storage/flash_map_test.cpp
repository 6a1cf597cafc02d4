#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "camcore/capability.h"
#include "camcore/storage.h"
#include "support/sandbox.h"

using camtest::WriteFile;

namespace {

enum class Flash { Nor, NorWithMarker, SpiNand, SpiNandVariant, SpiNandMarkerPastHead };

struct Expected {
    const char* sn_dev;
    const char* sn_block;
    const char* sn_name;
    const char* kernel_dev;
    const char* kernel_dev_bk;
    const char* kernel_name;
    const char* filesys_dev;
    const char* filesys_dev_bk;
    const char* oem_dev;
    const char* oem_block;
    const char* data_dev;
    const char* data_block;
    const char* uboot_dev;
    const char* uboot_block;
    const char* uboot_dev_bk;
    const char* uboot_block_bk;
    const char* ubootenv_name;
    const char* ubootenv_block;
    int uboot_pageno;
    int ubootenv_pageno;
    int ubootenv_pages;
};

const Expected kNor = {"/dev/mtd0", "/dev/mtdblock0", "mtd0", "/dev/mtd1", "", "mtd1",
                       "/dev/mtd2", "", "/dev/mtd5", "/dev/mtdblock5", "/dev/mtd4",
                       "/dev/mtdblock4", "/dev/mtd3", "/dev/mtdblock3", "", "", "mtd3",
                       "/dev/mtdblock3", 0, 31, 32};
const Expected kNand = {"/dev/mtd9", "/dev/mtdblock9", "", "/dev/mtd6", "/dev/mtd7", "mtd6",
                        "/dev/mtd8", "", "", "", "/dev/mtd10", "/dev/mtdblock10", "/dev/mtd3",
                        "/dev/mtdblock3", "/dev/mtd4", "/dev/mtdblock4", "mtd5",
                        "/dev/mtdblock5", 0, 0, 64};
const Expected kNandVariant = {"/dev/mtd12", "/dev/mtdblock12", "", "/dev/mtd8", "/dev/mtd9",
                               "mtd8", "/dev/mtd10", "/dev/mtd11", "", "", "/dev/mtd13",
                               "/dev/mtdblock13", "/dev/mtd3", "/dev/mtdblock3", "/dev/mtd4",
                               "/dev/mtdblock4", "mtd5", "/dev/mtdblock5", 0, 0, 64};

struct FlashCase {
    const char* label;
    Flash flash;
    int spi_nand;
    const Expected* map;
};

void PrintTo(const FlashCase& c, std::ostream* os) { *os << c.label; }

void LayOut(Flash f) {
    const std::string marker = CUSTOMER_MARKER_1;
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

}  // namespace

class FlashMap : public testing::TestWithParam<FlashCase> {};

TEST_P(FlashMap, EveryRoleForTheFlashFound) {
    const FlashCase& c = GetParam();
    LayOut(c.flash);
    const Expected& e = *c.map;
    EXPECT_EQ(FlashIsSpiNandFlash(), c.spi_nand);
    EXPECT_STREQ(GET_SN_MTD_DEV(), e.sn_dev);
    EXPECT_STREQ(GET_SN_MTD_BLOCK(), e.sn_block);
    EXPECT_STREQ(GET_SN_MTD_NAME(), e.sn_name);
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), e.kernel_dev);
    EXPECT_STREQ(GET_KERNEL_MTD_DEV_BK(), e.kernel_dev_bk);
    EXPECT_STREQ(GET_KERNEL_MTD_NAME(), e.kernel_name);
    EXPECT_STREQ(GET_FILESYS_MTD_DEV(), e.filesys_dev);
    EXPECT_STREQ(GET_FILESYS_MTD_DEV_BK(), e.filesys_dev_bk);
    EXPECT_STREQ(GET_OEM_MTD_DEV(), e.oem_dev);
    EXPECT_STREQ(GET_OEM_MTD_BLOCK(), e.oem_block);
    EXPECT_STREQ(GET_DATA_BLOCK1_DEV(), e.data_dev);
    EXPECT_STREQ(GET_DATA_BLOCK1(), e.data_block);
    EXPECT_STREQ(GET_UBOOT_MTD_DEV(), e.uboot_dev);
    EXPECT_STREQ(GET_UBOOT_MTD_BLOCK(), e.uboot_block);
    EXPECT_STREQ(GET_UBOOT_MTD_DEV_BK(), e.uboot_dev_bk);
    EXPECT_STREQ(GET_UBOOT_MTD_BLOCK_BK(), e.uboot_block_bk);
    EXPECT_STREQ(GET_UBOOTENV_MTD_NAME(), e.ubootenv_name);
    EXPECT_STREQ(GET_UBOOTENV_MTD_BLOCK(), e.ubootenv_block);
    EXPECT_EQ(GET_UBOOT_MTD_PAGENO(), e.uboot_pageno);
    EXPECT_EQ(GET_UBOOTENV_MTD_PAGENO(), e.ubootenv_pageno);
    EXPECT_EQ(GET_UBOOTENV_MTD_PAGES(), e.ubootenv_pages);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FlashMap,
    testing::Values(FlashCase{"Nor", Flash::Nor, 0, &kNor},
                    FlashCase{"NorIgnoresTheMarker", Flash::NorWithMarker, 0, &kNor},
                    FlashCase{"SpiNand", Flash::SpiNand, 1, &kNand},
                    FlashCase{"SpiNandVariant", Flash::SpiNandVariant, 1, &kNandVariant},
                    FlashCase{"MarkerPastTheHead", Flash::SpiNandMarkerPastHead, 1, &kNand}),
    [](const testing::TestParamInfo<FlashCase>& i) { return std::string(i.param.label); });

TEST(FlashMapCache, FlagFilesCountOnlyAtFirstUse) {
    EXPECT_EQ(FlashIsSpiNandFlash(), 0);
    WriteFile(SPI_NAND_FLAG_FILE, "");
    WriteFile(CUSTOMIZE_FLAG_FILE, CUSTOMER_MARKER_1);
    EXPECT_EQ(FlashIsSpiNandFlash(), 0);
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), "/dev/mtd1");
    EXPECT_STREQ(GET_KERNEL_MTD_DEV_BK(), "");
}

TEST(FlashMapCache, VariantLayoutIsKeptToo) {
    WriteFile(SPI_NAND_FLAG_FILE, "");
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), "/dev/mtd6");
    WriteFile(CUSTOMIZE_FLAG_FILE, CUSTOMER_MARKER_1);
    EXPECT_STREQ(GET_KERNEL_MTD_DEV(), "/dev/mtd6");
    EXPECT_STREQ(GET_KERNEL_MTD_DEV_BK(), "/dev/mtd7");
}
