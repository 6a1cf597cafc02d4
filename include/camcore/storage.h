/* camcore storage: record file search, storage devices, the flash
 * partition map.
 *
 * Record search reads the recordings tree of the mounted storage roots
 * directly ("<root>/<event type>/<yyyymmdd>/<HHMMSS...>"), pages the matches
 * and keeps the last search per process.  Storage devices are found in
 * /proc/partitions; commands are run without a shell, device paths and
 * mount points as single arguments.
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

struct tm;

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

/* ---- record file search --------------------------------------------------- */
#define RECORD_ROOT_NETWORK     "/tmp/network"   /* + "/<serial number>" */
#define RECORD_INDEX_FILE       "recordfiles.txt"
#define RECORD_MAX_FILES        1440             /* results of one search */
#define RECORD_PAGE_MAX         20               /* entries of one result page */
#define RECORD_CACHE_SECONDS    120              /* age up to which a search is reused */

/* Event type codes (directory "manual", "schedule", "motion", "alarm"). */
#define RECORD_EVENT_MANUAL   1
#define RECORD_EVENT_SCHEDULE 2
#define RECORD_EVENT_MOTION   4
#define RECORD_EVENT_ALARM    8
/* Kinds of a recording and the picture kind of a query. */
#define RECORD_KIND_AUDIO     1   /* "-aa" */
#define RECORD_KIND_VIDEO     2   /* "-vv" */
#define RECORD_KIND_AV        3   /* "-av" */
#define RECORD_KIND_PICTURE   4

/* One element of a search list; private to the process (pointers inside). */
typedef struct TAG_RECORD_FILE_ENTRY {
    char dir[48];     /* "<root>/<event type>" */
    char name[48];    /* "<yyyymmdd>/<file>", or the bare name of a listing */
    uint32_t size;    /* pictures and listings; 0 for recordings */
    int32_t time;     /* start time, seconds since the epoch */
    struct TAG_RECORD_FILE_ENTRY* next;
    struct TAG_RECORD_FILE_ENTRY* prev;
} TAG_RECORD_FILE_ENTRY;
CAM_CHECK_OFFSET(TAG_RECORD_FILE_ENTRY, size, 96);
CAM_CHECK_OFFSET(TAG_RECORD_FILE_ENTRY, next, 104);
CAM_CHECK_SIZE(TAG_RECORD_FILE_ENTRY, 104 + 2 * sizeof(void*));

/* One date directory to visit. */
typedef struct QueryPathInfo {
    char root[64];    /* the storage root (with the serial number for the share) */
    char type[16];    /* event type directory */
    int32_t year, month, day;
} QueryPathInfo;
CAM_CHECK_SIZE(QueryPathInfo, 92);

/* A search condition; compared byte for byte by the search cache, so clear
 * the whole record before filling it. */
typedef struct REPLAY_QUERY_CONDITION {
    int32_t type;       /* event type code, -1 any */
    CamTm start;        /* local time; month 0 to 11, years since 1900 */
    CamTm end;
    int32_t kind;       /* -1 any, 1 audio, 2 video, 3 kinds 1-3, 4 pictures, else that kind */
    int32_t substream;  /* -1 any */
    int32_t min_size;   /* bytes, -1 none */
    int32_t max_size;   /* bytes, -1 none */
} REPLAY_QUERY_CONDITION;
CAM_CHECK_SIZE(REPLAY_QUERY_CONDITION, 108);
CAM_CHECK_OFFSET(REPLAY_QUERY_CONDITION, start, 4);
CAM_CHECK_OFFSET(REPLAY_QUERY_CONDITION, end, 48);
CAM_CHECK_OFFSET(REPLAY_QUERY_CONDITION, kind, 92);
CAM_CHECK_OFFSET(REPLAY_QUERY_CONDITION, max_size, 104);

typedef struct REPLAY_QUERY_ENTRY {
    char path[100];     /* "<dir>/<name>" */
    uint32_t size;
    uint32_t type;      /* event type code */
    CamTm time;         /* fields other than the date and time are 0 */
    uint32_t kind;
    uint32_t substream;
} REPLAY_QUERY_ENTRY;
CAM_CHECK_SIZE(REPLAY_QUERY_ENTRY, 160);
CAM_CHECK_OFFSET(REPLAY_QUERY_ENTRY, size, 100);
CAM_CHECK_OFFSET(REPLAY_QUERY_ENTRY, time, 108);
CAM_CHECK_OFFSET(REPLAY_QUERY_ENTRY, kind, 152);

typedef struct REPLAY_QUERY_RESULT {
    int32_t count;
    REPLAY_QUERY_ENTRY entry[RECORD_PAGE_MAX];
} REPLAY_QUERY_RESULT;
CAM_CHECK_SIZE(REPLAY_QUERY_RESULT, 4 + 20 * 160);
CAM_CHECK_OFFSET(REPLAY_QUERY_RESULT, entry, 4);

/* The cached search list for the condition (searched again when it differs
 * or the last search is over 120 s old); owned by the cache, valid until the
 * next search or ReplayQueryCacheClear.  Null for a null condition. */
TAG_RECORD_FILE_ENTRY* QueryRecordFile(const REPLAY_QUERY_CONDITION* condition);
/* The same, the list sorted by start time, oldest first. */
TAG_RECORD_FILE_ENTRY* QueryAndSortRecordFile(const REPLAY_QUERY_CONDITION* condition);
/* Fills result with at most min(page, 20) matches after skipping `skip`
 * (page <= 0: 20) and *total with the number of matches; 0. */
int ReplayQueryEx(const REPLAY_QUERY_CONDITION* condition, REPLAY_QUERY_RESULT* result,
                  int skip, int page, int* total);
/* Frees the cached list and condition; 0. */
int ReplayQueryCacheClear(void);
/* Frees every element of a list the caller owns. */
void FreeSearchResult(TAG_RECORD_FILE_ENTRY* head);
/* Number of elements. */
int CountSearchResult(const TAG_RECORD_FILE_ENTRY* head);
/* Reorders the list by time, oldest first (stable); the new head. */
TAG_RECORD_FILE_ENTRY* SortSearchResult(TAG_RECORD_FILE_ENTRY* head);
/* Inserts one element, newest name first; 0, or -1 when out of memory or
 * when dir or name does not fit its 48-byte field (never cut). */
int put_file_in_result(TAG_RECORD_FILE_ENTRY** head, const char* dir, const char* name,
                       uint32_t size, int32_t time);
/* A new list (the caller frees it) of the recordings, or with `pictures`
 * the pictures, of every mounted root between the two local times; empty
 * (null) for an invalid time. */
TAG_RECORD_FILE_ENTRY* query_record_file_fast(int pictures, int sy, int smon, int sd, int sh, int smin,
                                              int ss, int ey, int emon, int ed, int eh, int emin, int es);
/* The local start time of the newest recording into *out; 0, or -1 when no
 * date directory exists. */
int query_latest_record_file(struct tm* out);
/* Lists the files of dir modified between start and end ("yyyymmdd/HHMMSS",
 * else no bound) whose names contain filter; the list replaces the cache
 * and is owned by it. */
TAG_RECORD_FILE_ENTRY* query_file_in_path(const char* start, const char* end, const char* filter,
                                          const char* dir);
/* Pages query_file_in_path into result like ReplayQueryEx and adds the
 * number of listed files to *total; 0. */
int QueryNormalFiles(REPLAY_QUERY_RESULT* result, int skip, int page, int* total, const char* start,
                     const char* end, const char* filter, const char* dir);

/* ---- storage devices ------------------------------------------------------ */
#define STORAGE_SLOT_SD1     0
#define STORAGE_SLOT_SD2     1
#define STORAGE_SLOT_USB     2
#define STORAGE_SLOT_NETWORK 3   /* space queries only */
#define STORAGE_CMD_SIZE     296
#define STORAGE_MKFS         "/opt/ch/mkfs.vfat"
#define STORAGE_FSCK         "/opt/ch/fsck.fat"
#define STORAGE_VOLUME_LABEL "VELTA"
#define STORAGE_FORMATTED    "sdcard_formatted"
#define DIR_SPACE_CACHE_FILE "dirsize.cfg"

/* Mount points by slot, then a null entry. */
extern const char* g_mount_path[5];

typedef struct SDCARD_NAME_INFO {
    char base[32];          /* "/dev/mmcblk0", "/dev/mmcblk1", "/dev/sda" */
    char node[32];          /* the node to mount and format, empty when none */
    char mount_point[32];
    int32_t present;        /* 1 when a node was found */
    uint8_t reserved[68];
    char mount_cmd[STORAGE_CMD_SIZE];
} SDCARD_NAME_INFO;
CAM_CHECK_SIZE(SDCARD_NAME_INFO, 464);
CAM_CHECK_OFFSET(SDCARD_NAME_INFO, present, 96);
CAM_CHECK_OFFSET(SDCARD_NAME_INFO, mount_cmd, 168);

/* Slots 0 to 2, refreshed by InitSdcardNameInfo. */
extern SDCARD_NAME_INFO g_sdcard[3];

/* Refreshes g_sdcard from /proc/partitions; 0. */
int InitSdcardNameInfo(void);
/* The first partition of base, else base itself, when listed in
 * /proc/partitions and readable, into dst (size bytes); 0, or -1 (dst ""). */
int GetSdcardDeviceName(const char* base, char* dst, int size);
/* "/dev/sda1" to "/dev/sda4", then "/dev/sda": the first listed and
 * readable into dst; 0, or -1 (dst ""). */
int GetUsbDeviceName(char* dst, int size);
/* "mount -o errors=continue -t auto <node> <mount point>" into dst
 * (STORAGE_CMD_SIZE bytes); 0, or -1 when it does not fit. */
int DRIVER_MountSDCardCmd(char* dst, const char* node, const char* mount_point);
/* 1 when text occurs in /proc/mounts, else 0. */
int DRIVER_isDeviceMounted(const char* text);
/* 2 for each slot whose record is present, else 0 (no rescan). */
void CheckStorageStatus(int* sd1, int* sd2, int* usb);
/* 1 when a recording directory or "sdcard_formatted" exists under the
 * slot's mount point (slots 0 to 3), else 0. */
int is_sdcard_initialized(int slot);
/* Size in 1 KiB blocks from /proc/partitions ("/dev/<name>"), or 0. */
uint32_t DRIVER_getDeviceBlocks(const char* device);
/* The highest partition number 1 to 10 of disk listed in /proc/partitions,
 * 0 for none; 1 when /proc/partitions cannot be read. */
int GetSdcardPartitions(const char* disk);
/* Writes one FAT32 (LBA) partition over the whole disk with fdisk and waits
 * for "<disk>p1"; 0, or -1. */
int FdiskSdCard(const char* disk);
/* Unmounts, formats (FAT, label "VELTA"), mounts again and marks slot 0 to
 * 2; 0, or -1 when any step fails (then no marker is made). */
int DRIVER_format(int slot);
int DRIVER_sd1Format(void);
int DRIVER_sd2Format(void);
int DRIVER_usbFormat(void);
/* "/opt/ch/fsck.fat -a <node>" of slot 0 to 2 into dst (STORAGE_CMD_SIZE
 * bytes); 0, or -1. */
int DRIVER_fsckCmd(int slot, char* dst);
/* Kills the running "fsck.fat -s <node>" of slot 0 to 2; 0, or -1 for
 * another slot. */
int kill_filesystem_check(int slot);
/* Free / total MiB of slot 0 to 3; 0 for another slot or a failed statvfs. */
uint32_t GetStorageFreeSpace(int slot);
uint32_t GetStorageTotalSpace(int slot);
/* Used percentage of slot 0 to 3; 100.0 for a file system of 0 blocks,
 * 0.0 for another slot or a failed statvfs. */
double GetStorageUsedPercentage(int slot);
/* Free bytes / MiB of the file system holding path; 0 on failure. */
uint64_t GetStoragePathFreeSpaceInBytes(const char* path);
uint32_t GetStoragePathFreeSpace(const char* path);
/* 1 when the directory exists or was made (0777 before the umask), else -1. */
int SafeMakeDir(const char* path);
/* The value stored in "<dir>/dirsize.cfg", or -1 when missing, short, or
 * the path holds today's date (a directory that may still grow). */
int LoadDirSpaceFromCache(const char* dir);
/* Stores value as 4 native bytes in "<dir>/dirsize.cfg"; 0, or -1. */
int SaveDirSpaceToCache(const char* dir, int value);
/* Removes "<dir>/dirsize.cfg"; 0, or -1. */
int ClearDirSpaceCache(const char* dir);
/* Removes the cache of the directory holding file; the removal's result, or
 * the length of a path without a directory part (nothing removed). */
int ClearDirSpaceCacheFromFile(const char* file);

CAMCORE_END_DECLS

#endif /* CAMCORE_STORAGE_H */
