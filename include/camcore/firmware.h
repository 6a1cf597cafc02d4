/* camcore firmware: the firmware package format and flash programming.
 *
 * A package is a 1556-byte header followed by up to five parts (kernel,
 * file system, boot loader, application archive, OEM archive), each with
 * its own CRC-32.  Integers are 32-bit little-endian.  Nothing is written
 * to flash by the functions of this header before the package passed every
 * check.
 */
#ifndef CAMCORE_FIRMWARE_H
#define CAMCORE_FIRMWARE_H

#include "camcore/base.h"

#define FIRMWARE_MAGIC          "VELTA888"
#define FIRMWARE_MAGIC_LEN      8
#define FIRMWARE_HEADER_SIZE    1556
#define FIRMWARE_VERSION_SIZE   256
#define FIRMWARE_COPY_BLOCK     4096

/* The type bits, which are also the part selectors. */
#define FIRMWARE_PART_KERNEL    1
#define FIRMWARE_PART_FS        2
#define FIRMWARE_PART_UBOOT     4
#define FIRMWARE_PART_TGZ       8
#define FIRMWARE_PART_OEM       16
#define FIRMWARE_PART_ALL       31

#define VENDOR_CHECK_FILE       "/tmp/vendor_check.dat"
#define VENDOR_ID_SIZE          256

/* Optional signature: when FIRMWARE_PUBKEY_FILE exists (an Ed25519 public
 * key in PEM form), a package file must carry a valid detached signature of
 * its whole bytes in "<package>.sig" (64 raw bytes). */
#define FIRMWARE_PUBKEY_FILE    "/etc/camcore/firmware_pub.pem"
#define FIRMWARE_SIG_SUFFIX     ".sig"
#define FIRMWARE_SIG_SIZE       64

CAMCORE_BEGIN_DECLS

typedef struct FIRMWARE_HEADER {
    char     magic[FIRMWARE_MAGIC_LEN];  /* "VELTA888", no terminator */
    uint32_t header_crc;   /* CRC-32 of the 1556 bytes with this field 0 */
    int32_t  file_size;    /* 1556 plus the sizes of the parts present */
    uint32_t type;         /* FIRMWARE_PART_* bits */
    uint32_t kernel_start;
    uint32_t kernel_size;
    uint32_t kernel_crc;
    char     kernel_version_info[FIRMWARE_VERSION_SIZE];
    uint32_t fs_start;
    uint32_t fs_size;
    char     fs_version_info[FIRMWARE_VERSION_SIZE];
    uint32_t fs_crc;       /* after the version text, unlike the kernel */
    uint32_t uboot_start;
    uint32_t uboot_size;
    uint32_t uboot_crc;
    uint32_t tgz_start;
    uint32_t tgz_size;
    uint32_t tgz_crc;
    uint32_t oem_start;
    uint32_t oem_size;
    uint32_t oem_crc;
    uint8_t  reserved[964];  /* covered by header_crc */
} FIRMWARE_HEADER;
CAM_CHECK_SIZE(FIRMWARE_HEADER, 1556);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, header_crc, 8);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, file_size, 12);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, type, 16);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, kernel_start, 20);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, kernel_crc, 28);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, kernel_version_info, 32);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, fs_start, 288);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, fs_version_info, 296);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, fs_crc, 552);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, uboot_start, 556);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, tgz_start, 568);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, oem_start, 580);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, oem_crc, 588);
CAM_CHECK_OFFSET(FIRMWARE_HEADER, reserved, 592);

/* ---- package: file form ---------------------------------------------------- */

/* 0 when the package file is well-formed and meant for this device, else -1.
 * Zeroes the five sizes (each pointer may be null), fills those of the parts
 * present, and returns the header in out (may be null). */
int CheckFirmwareFile(const char* path, uint32_t* kernel_size, uint32_t* fs_size, uint32_t* uboot_size,
                      uint32_t* tgz_size, uint32_t* oem_size, FIRMWARE_HEADER* out);
/* Copies size bytes from offset of the open package fd into out_path
 * (created, or truncated) and checks their CRC; 0, or -1 (also when the
 * package ends before size bytes). */
int GetFileFromFirmware(int fd, const char* out_path, uint32_t offset, uint32_t size, uint32_t crc);
/* Extracts the part `selector` (FIRMWARE_PART_*) of the header h from the
 * package file; 0 or -1 (unknown selector, unreadable package). */
int GetFileFromFirmwareEx(const char* path, const FIRMWARE_HEADER* h, int selector, const char* out_path);
/* Checks the package, then extracts every part present (kernel, file
 * system, boot loader, archive, OEM) to its output path; 0 or -1.  A part
 * present whose output path is null or empty fails. */
int SeparateFirmWareFile(const char* path, const char* kernel_out, const char* fs_out, const char* uboot_out,
                         const char* tgz_out, const char* oem_out, FIRMWARE_HEADER* out);

/* ---- package: memory form -------------------------------------------------- */

/* As CheckFirmwareFile for a package of length bytes at buf; a buffer
 * shorter than the header is refused before it is read. */
int CheckFirmwareBuf(const uint8_t* buf, int length, uint32_t* kernel_size, uint32_t* fs_size,
                     uint32_t* uboot_size, uint32_t* tgz_size, uint32_t* oem_size, FIRMWARE_HEADER* out);
/* Writes size bytes at buf + offset to out_path and checks their CRC; 0 or
 * -1.  The caller vouches that the range lies inside buf; the Ex and
 * Separate forms check it against the package length. */
int GetFileFromBuf(const uint8_t* buf, const char* out_path, uint32_t offset, uint32_t size, uint32_t crc);
/* Extracts the part `selector` of h from the package at buf; 0 or -1 (also
 * when the part lies outside h->file_size). */
int GetFileFromBufEx(const uint8_t* buf, const FIRMWARE_HEADER* h, int selector, const char* out_path);
/* As SeparateFirmWareFile for the package of length bytes at buf. */
int SeparateFirmWareFromBuf(const uint8_t* buf, int length, const char* kernel_out, const char* fs_out,
                            const char* uboot_out, const char* tgz_out, const char* oem_out,
                            FIRMWARE_HEADER* out);

/* Every check of CheckFirmwareFile except the device match (so a build
 * machine can run it), and the CRC of every part present read in place;
 * 0 or -1.  The header goes to out (may be null). */
int CheckFirmwareParts(const char* path, FIRMWARE_HEADER* out);
/* The same for the package of length bytes at buf. */
int CheckFirmwarePartsBuf(const uint8_t* buf, int length, FIRMWARE_HEADER* out);

/* ---- package: diagnostics -------------------------------------------------- */

/* Reports every header field, one line each. */
void ShowHeader(const FIRMWARE_HEADER* h);
/* 1 when the package's version texts name this device and product
 * version, else 0. */
int CheckVersionMatch(const FIRMWARE_HEADER* h);
/* Reads "/tmp/vendor_check.dat" into buf (VENDOR_ID_SIZE + 1 bytes, cleared
 * first) and unscrambles it in place; 0 always. */
int CheckVendor(char* buf);

/* ---- package: optional signature ------------------------------------------- */

/* 1 when FIRMWARE_PUBKEY_FILE exists (packages must then be signed), else 0. */
int FirmwareSignatureRequired(void);
/* Verifies the 64-byte Ed25519 signature sig of the len bytes at data with
 * the public key file; 0, or -1 (bad signature, no or bad key, no OpenSSL). */
int FirmwareSignatureVerifyBuf(const uint8_t* data, uint32_t len, const uint8_t* sig);
/* Verifies "<path>.sig" over the whole package file; 0 or -1. */
int FirmwareSignatureVerifyFile(const char* path);

/* ---- flash: partitions through the flash tools ----------------------------- */

#define FLASH_BUSYBOX           "/bin/busybox"
#define FLASH_TOOL_DIR          "/tmp"
#define NANDWRITE_LOG           "/tmp/nandwrite.txt"
#define FLASH_TOOL_ATTEMPTS     5

/* Erases the partition and copies the file into it with the flash tools;
 * on SPI NAND the result of FlashSpiNAND.  0, or -1 for a null or empty
 * argument or (deviating from older firmware) when every attempt failed. */
int FlashNand(const char* file, const char* mtd_dev, int offset);
/* Erases the partition and writes the file at offset with nandwrite; 0 or
 * -1. */
int FlashSpiNAND(const char* file, const char* mtd_dev, int offset);

/* ---- flash: a whole package ------------------------------------------------ */

/* Checks the package (CheckFirmwareFile, then every part's CRC in place),
 * splits it into work_dir (kernel.img, fs.img, uboot.bin, app.tgz, oem.tgz)
 * and only then writes the kernel, file system (with their backups on SPI
 * NAND), boot loader and OEM archive to their partitions; the application
 * archive stays in work_dir for the caller.  0, or -1 at the first failure
 * (nothing is written to flash when a check fails). */
int FirmwareUpgradeFile(const char* path, const char* work_dir);

/* ---- flash: through the MTD controls --------------------------------------- */

/* Erases as many blocks as size needs, writes size bytes of the file from
 * offset in 4096-byte pages and reads them back; 0, -1 on an erase, write or
 * verify error (also a file shorter than offset + size), 1 when the file or
 * partition cannot be used (nothing erased). */
int FlashMTD_byFileOffset(const char* file, int offset, int size, const char* mtd_dev);
/* The same for the size bytes at buf + offset. */
int FlashMTD_byBufferOffset(const uint8_t* buf, int offset, int size, const char* mtd_dev);

/* ---- flash: sectors and sizes ---------------------------------------------- */

#define FLASH_SECT_SIZE         4096
#define PROC_MTD_FILE           "/proc/mtd"

/* Size in bytes of the partition `name` ("mtd3") in "/proc/mtd"; 0 for an
 * empty name or an unlisted partition, -1 when the list cannot be read. */
int get_mtd_size(const char* name);
/* Block size and 512-byte sector count of a block device; 0 or -1. */
int flash_get_sect_param(const char* dev, uint32_t* block_size, uint32_t* sectors);
/* Reads (write 0) or writes (write 1, then fsync) size bytes at index x size
 * of the device; 0 or -1. */
int flash_sect_rw(int write, const char* dev, int size, uint32_t index, void* buf);
/* Writes sectors first up to min(end, limit) (exclusive) with len bytes of
 * data, zero-padded; 0, or -1 for a negative len or one larger than
 * (end - first) x 4096 (nothing written). */
int WriteData(const void* data, int len, const char* dev, int first, int end, int limit);
/* Hex dump of one sector of "/dev/<name>". */
void show_mtd_sector(const char* name, int index);

/* ---- flash: boot-loader environment ---------------------------------------- */

#define UBOOT_ENV_SIZE_NOR      4096
#define UBOOT_ENV_SIZE_NAND     (128 * 1024)
#define UBOOT_ENV_PART_UNIT     (128 * 1024)
#define UBOOT_ARGS_MAX          512

/* The value of `name` (at most size - 1 characters, terminated) in out; 0,
 * or -1 when missing or the environment cannot be read. */
int get_ubootargs(const char* name, char* out, int size);
/* Sets the existing "bootargs" entry; 1 written, 0 unchanged, -1 error (no
 * entry, an old value empty or of 512 characters or more, no room). */
int check_ubootargs(const char* bootargs, int verbose);
/* Sets name to value, adds it when missing, removes it for a null or empty
 * value; 1 written, 0 unchanged, -1 error (also when it would not fit). */
int check_ubootargs2(const char* name, const char* value, int verbose);
/* Prints the environment partition, its first sector and every entry. */
void show_ubootargs(void);
/* Prints the entries of an environment of size bytes. */
void show_ubootargs_byitem(const uint8_t* env, int size);

/* ---- flash: boot components ------------------------------------------------ */

#define IPL_MAX_SIZE            28672
#define IPLCUST_MAX_SIZE        32768
#define IPLX_MAX_SIZE           61440
#define MXP_SIZE                4096
#define LOGO_SIZE               131072
#define UBOOT_MAX_SIZE          0x2f000
#define BOOT_FILE_MAX           (256 * 1024)
#define MXP_FILE_MAX            (16 * 1024)
#define IPL_FIRST_SECT          0
#define IPL_END_SECT            7
#define IPLCUST_END_SECT        15
#define MXP_SECT                15

/* WriteData into the IPL sectors 0-6; -1 on SPI NAND. */
int WriteIPL(const uint8_t* data, int len);
/* WriteData into the IPL_CUST sectors 7-14; -1 on SPI NAND. */
int WriteIPLCUST(const uint8_t* data, int len);
/* 1 written, 0 unchanged, -1 error: sector 15 on NOR, len exactly 4096. */
int WriteMxp(const uint8_t* data, int len);
/* WriteData of the boot-loader sectors below the environment; -1 on NAND. */
int WriteUboot(const uint8_t* data, int len);
/* 0 on NOR (nothing written), -1 on SPI NAND. */
int WriteIPLX(void);
int WriteLogo(const uint8_t* data, int len);
/* The file forms: the file read whole and its length checked first; their
 * write's result, or -1 for a missing file or a bad length. */
int WriteIPL_byFile(const char* path);
int WriteIPLCUST_byFile(const char* path);
int WriteIPLX_byFile(const char* path);
int WriteLogo_byFile(const char* path);
int WriteMxp_byFile(const char* path);
int WriteUboot_byFile(const char* path);
/* 0: no automatic boot update on these boards. */
int SupportBootAutoUpdate(void);
void show_bu_flag(void);

/* ---- flash: boot-loader update --------------------------------------------- */

#define UBOOT_UPDATE_DIR        "/opt/ch"
#define UBOOT_UPDATE_PATTERN    "u-boot.xz.img_%[^.].bin"
#define UBOOT_FLAG_DIR          "/mnt/nand"
#define UBOOT_SSN_PROGRAM       "/opt/ch/ssn"

/* Installs "/opt/ch/u-boot.xz.img_<identity>.bin" once (flag file
 * "/mnt/nand/uboot_flag_<identity>") through "/opt/ch/ssn --uboot" and
 * reboots; the flag is set only when the program succeeded. */
void uboot_update(void);

CAMCORE_END_DECLS

#endif /* CAMCORE_FIRMWARE_H */
