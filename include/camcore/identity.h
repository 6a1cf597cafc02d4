/* camcore device identity: OEM information and platform identifiers.
 *
 * OEM facts (device type, OEM version, MAC addresses, ...) live in small XML
 * files: the device's own "/mnt/nand/cust/specific.xml" overrides the
 * factory "/opt/ch/specific.xml" field by field.  Platform identifiers are
 * the ids the cloud peer-to-peer programs use, kept as files under
 * "/mnt/nand" and, for platforms 0 to 2, in a checked record in flash.
 */
#ifndef CAMCORE_IDENTITY_H
#define CAMCORE_IDENTITY_H

#include "camcore/base.h"

#define OEM_FIELD_SIZE        32
#define OEM_FILE_NAME         "specific.xml"
#define OEM_FACTORY_DIR       "/opt/ch"
#define OEM_DEVICE_DIR        "/mnt/nand/cust"
#define OEM_TEST_WEBSITE_FILE "test_website.xml"
#define OEM_ONVIF_FILE        "onvif_oem.xml"
#define OEM_INTERCOM_FILE     "/mnt/nand/intercom.xml"
#define PRODUCT_VERSION_FILE  "/etc/product.ver"
#define PRODUCT_VERSION_MAX   15
/* The largest OEM document SaveOemInfo writes, in characters. */
#define OEM_TEXT_MAX          4095

CAMCORE_BEGIN_DECLS

/* One OEM layer: nine texts of at most 31 characters, empty when unknown.
 * The member names are the XML attribute names. */
typedef struct OEM_INFO {
    char DEVICETYPE[OEM_FIELD_SIZE];
    char OEMVERSION[OEM_FIELD_SIZE];
    char OEMBUILDTIME[OEM_FIELD_SIZE];
    char SN[OEM_FIELD_SIZE];
    char HW[OEM_FIELD_SIZE];
    char ETHMAC[OEM_FIELD_SIZE];
    char WIFIMAC[OEM_FIELD_SIZE];
    char MBL[OEM_FIELD_SIZE];
    char LANGUAGE[OEM_FIELD_SIZE];
} OEM_INFO;
CAM_CHECK_SIZE(OEM_INFO, 288);
CAM_CHECK_OFFSET(OEM_INFO, OEMVERSION, 32);
CAM_CHECK_OFFSET(OEM_INFO, LANGUAGE, 256);

/* Web addresses used by the factory test page. */
typedef struct TEST_WEBSITE_INFO {
    char website_name1[32];
    char website_name2[32];
    char website_name3[32];
    char website_name4[100];
} TEST_WEBSITE_INFO;
CAM_CHECK_SIZE(TEST_WEBSITE_INFO, 196);
CAM_CHECK_OFFSET(TEST_WEBSITE_INFO, website_name4, 96);

/* What the ONVIF server reports about the device. */
typedef struct ONVIF_OEM_INFO {
    char name[32];
    char location[32];
    char city[32];
    char manufacturer[32];
    char model[32];
} ONVIF_OEM_INFO;
CAM_CHECK_SIZE(ONVIF_OEM_INFO, 160);
CAM_CHECK_OFFSET(ONVIF_OEM_INFO, model, 128);

/* The intercom facts of door-station variants, in OEM_INTERCOM_FILE. */
typedef struct INTERCOM_INFO {
    char device_type[32];
    char extension_no[32];
    char main_no[32];
    char extension_name[32];
    char box_address[32];
    char notes[32];
    char centre[32];
} INTERCOM_INFO;
CAM_CHECK_SIZE(INTERCOM_INFO, 224);
CAM_CHECK_OFFSET(INTERCOM_INFO, centre, 192);

/* ---- OEM information ------------------------------------------------------- */

/* Clears out and fills it from the OEM document text (every SYSTEM element
 * of the first OEM_CONFIG, later ones winning); 0, or -1 for a null
 * argument, a text that does not parse or one without OEM_CONFIG. */
int GetOemInfo_byxml(const char* xml, OEM_INFO* out);
/* The factory file "/opt/ch/specific.xml" into out (cleared first); 0, or
 * -1 when it cannot be read or parsed. */
int GetFactoryOemInfo(OEM_INFO* out);
/* The same, reporting a file that cannot be read. */
int GetOemInfo_VqFactory(OEM_INFO* out);
/* The merged OEM facts: device file over the second default configuration's
 * device type over the factory file, field by field; 0, or the factory
 * result when the device layer is unusable. */
int GetOemInfo(OEM_INFO* out);
/* Writes in as "/mnt/nand/cust/specific.xml" (attribute values escaped,
 * each cut to 31 characters), making the directory when needed; 0 or -1. */
int SaveOemInfo(const OEM_INFO* in);
/* The test-website record (TEST_WEBSITE_INFO, 196 bytes at out) from
 * "test_website.xml" of "/mnt/nand/cust", else "/opt/ch"; 0 or -1. */
int GetTestWebsiteInfo(char* out);
/* The ONVIF record (ONVIF_OEM_INFO, 160 bytes at out) from "onvif_oem.xml"
 * of "/mnt/nand/cust", else "/opt/ch"; 0 or -1. */
int GetOnvifOemInfo(char* out);
/* The first line of "/etc/product.ver" (at most 15 characters), or "0"
 * without the file; read once per process, library-owned. */
const char* GetProductVersion(void);

/* The intercom record from OEM_INTERCOM_FILE (cleared first); 0 or -1. */
int GetIntercomInfo(INTERCOM_INFO* out);
/* Writes the intercom record (values escaped); 0 or -1. */
int SaveIntercomInfo(const INTERCOM_INFO* in);
/* 1 when OEM_INTERCOM_FILE exists, else 0. */
int HasIntercomInfo(void);

/* ---- platform identifiers -------------------------------------------------- */

#define P2PID_PLATFORMS        16
#define P2PID_FLASH_PLATFORMS  3
#define P2PID_MAX_LEN          496
#define P2PID_RECORD_MAGIC1    0x404E4A50u
#define P2PID_RECORD_MAGIC2    0x32504944u
#define P2PID_SN_SECTOR        31
/* Where SPI NAND keeps the 4096-byte identifier sector image. */
#define P2PID_NAND_IMAGE_FILE  "/mnt/nand/.p2pid_sector.bin"
#define P2PID_READ_COPY        "/tmp/p2pid_rd_%d.txt"
#define P2PID_WRITE_COPY       "/tmp/p2pid_wt_%d.txt"

/* Header of one identifier record; the identifier bytes follow it.  Record p
 * starts at byte (p + 4) x 512 of the identity sector. */
typedef struct P2PID_RECORD_HEAD {
    uint32_t magic1;   /* P2PID_RECORD_MAGIC1 + p, little-endian */
    uint32_t magic2;   /* P2PID_RECORD_MAGIC2 + p */
    uint32_t length;   /* identifier bytes, at most P2PID_MAX_LEN */
    uint32_t crc;      /* CRC-32 of the identifier bytes */
} P2PID_RECORD_HEAD;
CAM_CHECK_SIZE(P2PID_RECORD_HEAD, 16);
CAM_CHECK_OFFSET(P2PID_RECORD_HEAD, length, 8);
CAM_CHECK_OFFSET(P2PID_RECORD_HEAD, crc, 12);

/* The identifier file of the platform (library-owned), or NULL for an
 * index without one (10, negative or 16 and above). */
const char* GetP2pIdName(int platform);
/* Reads at most size bytes of the platform's file into buf; the count, or
 * -1 (no file, unreadable, bad arguments). */
int ReadP2pIDFromFile(uint8_t* buf, int size, int platform);
/* The identifier of the flash record into buf; its length, 0 for platforms
 * above 2, or -1 (bad record, too long for size, negative platform).  A
 * copy goes to "/tmp/p2pid_rd_<p>.txt" (mode 0600). */
int ReadP2pIDFromFlash(uint8_t* buf, int size, int platform);
/* The flash copy when it is valid, else the file copy. */
int ReadP2pID(uint8_t* buf, int size, int platform);
/* Stores the identifier given as len hexadecimal digits (at most 496
 * bytes) in the platform's file and, for platforms 0 to 2, in the flash
 * record, with a copy in "/tmp/p2pid_wt_<p>.txt" (mode 0600); 0 or -1. */
int WriteP2pid(const char* hex, int len, int platform);

CAMCORE_END_DECLS

#endif /* CAMCORE_IDENTITY_H */
