// Flash partition names by role for NOR, SPI NAND and the variant layout.
#include <unistd.h>

#include "camcore/capability.h"
#include "camcore/storage.h"

namespace {

// Tells which flash partition serves each role by choosing one of three constant tables. The first
// call of an accessor runs Kind, which tests a flag file and, for SPI NAND, the customize variant;
// the choice stays in a function static, and the GET_ functions read their field through L. The
// tables are filled by position, so a field added or moved here must be added or moved in all
// three.
struct FlashLayout {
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

// Here uboot and ubootenv name the same partition, mtd3, and differ by page number, 0 against 31.
// In both SPI NAND tables ubootenv has mtd5 instead.
const FlashLayout kNor = {
    "/dev/mtd0", "/dev/mtdblock0", "mtd0",
    "/dev/mtd1", "", "mtd1",
    "/dev/mtd2", "",
    "/dev/mtd5", "/dev/mtdblock5",
    "/dev/mtd4", "/dev/mtdblock4",
    "/dev/mtd3", "/dev/mtdblock3", "", "",
    "mtd3", "/dev/mtdblock3",
    0, 31, 32,
};

const FlashLayout kSpiNand = {
    "/dev/mtd9", "/dev/mtdblock9", "",
    "/dev/mtd6", "/dev/mtd7", "mtd6",
    "/dev/mtd8", "",
    "", "",
    "/dev/mtd10", "/dev/mtdblock10",
    "/dev/mtd3", "/dev/mtdblock3", "/dev/mtd4", "/dev/mtdblock4",
    "mtd5", "/dev/mtdblock5",
    0, 0, 64,
};

// Same as kSpiNand for mtd3 to mtd5; the roles above move. The kernel pair goes from mtd6 and mtd7
// to mtd8 and mtd9, the SN from mtd9 to mtd12, data from mtd10 to mtd13, and filesys gets a second
// device, mtd11.
const FlashLayout kSpiNandVariant = {
    "/dev/mtd12", "/dev/mtdblock12", "",
    "/dev/mtd8", "/dev/mtd9", "mtd8",
    "/dev/mtd10", "/dev/mtd11",
    "", "",
    "/dev/mtd13", "/dev/mtdblock13",
    "/dev/mtd3", "/dev/mtdblock3", "/dev/mtd4", "/dev/mtdblock4",
    "mtd5", "/dev/mtdblock5",
    0, 0, 64,
};

// Both tests are made once; the flag files change only with the firmware.
struct FlashKind {
    bool spi_nand = false;
    // Starting at kNor means an absent flag file needs no branch in Kind.
    const FlashLayout* layout = &kNor;
};

const FlashKind& Kind() {
    // C++ runs this initialiser once even when several threads arrive together, and a flag file
    // created later has no effect until the process restarts.
    static const FlashKind kind = [] {
        FlashKind k;
        k.spi_nand = access(SPI_NAND_FLAG_FILE, F_OK) == 0;
        if (k.spi_nand)
            k.layout = CustomizeHasVariant(1, CUSTOMIZE_HEAD_LEN) ? &kSpiNandVariant : &kSpiNand;
        return k;
    }();
    return kind;
}

const FlashLayout& L() { return *Kind().layout; }

}  // namespace

extern "C" {

int FlashIsSpiNandFlash(void) { return Kind().spi_nand ? 1 : 0; }

const char* GET_SN_MTD_DEV(void) { return L().sn_dev; }
const char* GET_SN_MTD_BLOCK(void) { return L().sn_block; }
const char* GET_SN_MTD_NAME(void) { return L().sn_name; }
const char* GET_KERNEL_MTD_DEV(void) { return L().kernel_dev; }
const char* GET_KERNEL_MTD_DEV_BK(void) { return L().kernel_dev_bk; }
const char* GET_KERNEL_MTD_NAME(void) { return L().kernel_name; }
const char* GET_FILESYS_MTD_DEV(void) { return L().filesys_dev; }
const char* GET_FILESYS_MTD_DEV_BK(void) { return L().filesys_dev_bk; }
const char* GET_OEM_MTD_DEV(void) { return L().oem_dev; }
const char* GET_OEM_MTD_BLOCK(void) { return L().oem_block; }
const char* GET_DATA_BLOCK1_DEV(void) { return L().data_dev; }
const char* GET_DATA_BLOCK1(void) { return L().data_block; }
const char* GET_UBOOT_MTD_DEV(void) { return L().uboot_dev; }
const char* GET_UBOOT_MTD_BLOCK(void) { return L().uboot_block; }
const char* GET_UBOOT_MTD_DEV_BK(void) { return L().uboot_dev_bk; }
const char* GET_UBOOT_MTD_BLOCK_BK(void) { return L().uboot_block_bk; }
const char* GET_UBOOTENV_MTD_NAME(void) { return L().ubootenv_name; }
const char* GET_UBOOTENV_MTD_BLOCK(void) { return L().ubootenv_block; }
int GET_UBOOT_MTD_PAGENO(void) { return L().uboot_pageno; }
int GET_UBOOTENV_MTD_PAGENO(void) { return L().ubootenv_pageno; }
int GET_UBOOTENV_MTD_PAGES(void) { return L().ubootenv_pages; }

}  // extern "C"
