/* camcore storage: the flash partition map.
 *
 * The flash is SPI NOR or SPI NAND ("/opt/ch/flag.spi.nand"), and SPI NAND
 * has a second numbering for the customer variant 1 layout.  Each function
 * below names the partition of one role for the flash found at run time;
 * both tests are made once per process.  Texts are library constants; an
 * empty text means the role does not exist on this layout.
 */
#ifndef CAMCORE_STORAGE_H
#define CAMCORE_STORAGE_H

#include "camcore/base.h"

CAMCORE_BEGIN_DECLS

/* ---- flash partition map ------------------------------------------------ */
#define SPI_NAND_FLAG_FILE "/opt/ch/flag.spi.nand"
#define FLASH_SECTOR_SIZE 4096   /* unit of the page numbers and counts */

/* 1 on SPI NAND, 0 on NOR. */
int FlashIsSpiNandFlash(void);

/* Identity (SN) partition; on NOR it also holds the SoC boot components. */
const char* GET_SN_MTD_DEV(void);
const char* GET_SN_MTD_BLOCK(void);
const char* GET_SN_MTD_NAME(void);
/* Kernel image and its backup copy. */
const char* GET_KERNEL_MTD_DEV(void);
const char* GET_KERNEL_MTD_DEV_BK(void);
const char* GET_KERNEL_MTD_NAME(void);
/* File system image and its backup copy. */
const char* GET_FILESYS_MTD_DEV(void);
const char* GET_FILESYS_MTD_DEV_BK(void);
/* OEM partition (NOR only). */
const char* GET_OEM_MTD_DEV(void);
const char* GET_OEM_MTD_BLOCK(void);
/* Writable data partition mounted at "/mnt/nand". */
const char* GET_DATA_BLOCK1_DEV(void);
const char* GET_DATA_BLOCK1(void);
/* Boot loader, its backup copy and its environment. */
const char* GET_UBOOT_MTD_DEV(void);
const char* GET_UBOOT_MTD_BLOCK(void);
const char* GET_UBOOT_MTD_DEV_BK(void);
const char* GET_UBOOT_MTD_BLOCK_BK(void);
const char* GET_UBOOTENV_MTD_NAME(void);
const char* GET_UBOOTENV_MTD_BLOCK(void);
/* First sector of the boot loader and of its environment, and the sector
 * count of the environment's partition (sectors of FLASH_SECTOR_SIZE). */
int GET_UBOOT_MTD_PAGENO(void);
int GET_UBOOTENV_MTD_PAGENO(void);
int GET_UBOOTENV_MTD_PAGES(void);

CAMCORE_END_DECLS

#endif
