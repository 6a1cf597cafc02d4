/* camcore device capabilities: product and sensor identification, customer
 * variant markers, YUV and audio codec lists, and the video resolution
 * tables.
 *
 * Every capability choice is keyed by the product type, a small integer
 * naming the hardware variant.  The system server detects it once and leaves
 * the device type name in PRODUCT_TYPE_FILE; every other process maps that
 * name back to its number through the product table.
 */
#ifndef CAMCORE_CAPABILITY_H
#define CAMCORE_CAPABILITY_H

#include "camcore/base.h"

CAMCORE_BEGIN_DECLS

/* ---- customer variants -------------------------------------------------
 * A customer variant is present when its marker text occurs in the first
 * bytes of CUSTOMIZE_FLAG_FILE.  No marker is a substring of another, and
 * the markers tested together, with blanks between them, fit in
 * CUSTOMIZE_CODE_LEN bytes.  Variant 3 has two markers and is present only
 * when both occur, so fifteen variants have sixteen marker texts.
 * Every reader of the file goes through the functions below with its own
 * read length; readers that name no length of their own use
 * CUSTOMIZE_HEAD_LEN. */
#define CUSTOMIZE_FLAG_FILE "/etc/flag.customize"
/* The customer variant code read for capability tables, memory layouts,
 * overlays and palettes. */
#define CUSTOMIZE_CODE_LEN 31
/* The head read for the name server list (trailing blanks do not count). */
#define CUSTOMIZE_DNS_LEN 32
/* The head of the file read for the flash layout and the IO tables. */
#define CUSTOMIZE_HEAD_LEN 64

#define CUSTOMER_MARKER_1   "CUST01"
#define CUSTOMER_MARKER_2   "CUST02"
#define CUSTOMER_MARKER_3A  "CUST03A"
#define CUSTOMER_MARKER_3B  "CUST03B"
#define CUSTOMER_MARKER_4   "CUST04"
#define CUSTOMER_MARKER_5   "CUST05"
#define CUSTOMER_MARKER_6   "CUST06"
#define CUSTOMER_MARKER_7   "CUST07"
#define CUSTOMER_MARKER_8   "CUST08"
#define CUSTOMER_MARKER_9   "CUST09"
#define CUSTOMER_MARKER_10  "CUST10"
#define CUSTOMER_MARKER_11  "CUST11"
#define CUSTOMER_MARKER_12  "CUST12"
#define CUSTOMER_MARKER_13  "CUST13"
#define CUSTOMER_MARKER_14  "CUST14"
#define CUSTOMER_MARKER_15  "CUST15"
#define CUSTOMER_VARIANT_MAX 15

/* Reads at most len bytes (len >= 1) from the head of CUSTOMIZE_FLAG_FILE
 * into code, which must hold len + 1 bytes, and terminates them; the text
 * ends at the first NUL.  Returns the text length, or -1 (code empty) when
 * the file cannot be read or len is not positive. */
int CustomizeCodeRead(char* code, int len);
/* 1 when the marker of customer variant `variant` (1..15; both markers for
 * variant 3) occurs in text, else 0 (also for a null text or unknown variant). */
int CustomizeTextHasVariant(const char* text, int variant);
/* Reads the first len bytes of CUSTOMIZE_FLAG_FILE and tests one variant:
 * 1 or 0.  Not cached: callers keep the answer as their rules say. */
int CustomizeHasVariant(int variant, int len);
/* The marker text of a variant (variant 3: its first marker), a library
 * constant, or NULL for a variant outside 1..15. */
const char* CustomizeVariantMarker(int variant);

/* ---- product and sensor identification --------------------------------- */
#define PRODUCT_TYPE_FILE "/tmp/product_type.txt"
#define PRODUCT_TYPE_NAME_SIZE 32   /* device type name buffers, NUL included */
/* One row per model: one for each product type the capability choices
 * test, so that every one of them can be read back from its name. */
#define PRODUCT_ARRAY_SIZE 31
#define DEVICE_SN_SIZE 8            /* serial number bytes */
#define DEVICE_SN_TEXT_SIZE 17      /* GetSN text, NUL included */

/* One hardware model; 76 bytes. */
typedef struct ProductInfo {
    int32_t product_type;         /* negative: the row is unusable */
    char device_type[16];         /* model name, NUL-terminated */
    char sn_type[12];             /* identity-store type text */
    int32_t sensor_type;
    int32_t dsp_type;
    char kernel_identity[32];     /* SoC family, "LINUX" and board code joined by '_' */
    uint32_t sn_word;             /* used by the identity store only */
} ProductInfo;
CAM_CHECK_SIZE(ProductInfo, 76);
CAM_CHECK_OFFSET(ProductInfo, device_type, 4);
CAM_CHECK_OFFSET(ProductInfo, sn_type, 20);
CAM_CHECK_OFFSET(ProductInfo, sensor_type, 32);
CAM_CHECK_OFFSET(ProductInfo, dsp_type, 36);
CAM_CHECK_OFFSET(ProductInfo, kernel_identity, 40);
CAM_CHECK_OFFSET(ProductInfo, sn_word, 72);

/* The product table, searched in row order; writable. */
extern ProductInfo g_productarray[PRODUCT_ARRAY_SIZE];

/* One 3G/4G data card model. */
typedef struct G3ModuleInfo {
    const char* vendor;   /* USB vendor id text */
    const char* product;  /* USB product id text */
    const char* module;
    const char* maker;
    int type;
} G3ModuleInfo;

/* Data card models, ended by an entry whose vendor is NULL. */
extern G3ModuleInfo g_g3_module_list[];

/* Detects the product type from the device identity and writes the device
 * type name to PRODUCT_TYPE_FILE (atomically); the product type, or -1. */
int product_type_detect(void);
/* The device type name of PRODUCT_TYPE_FILE, read on first use and kept for
 * the process; "" while the file is missing, empty or unusable (read again
 * next time).  The text is owned by the library. */
const char* product_type_str_read(void);
/* The product type of the name in PRODUCT_TYPE_FILE; 1 when the file is
 * missing, empty, or the name is not in the product table. */
int product_type_read(void);
/* The sensor type: sn_get_sensor_type(). */
int sensor_type_read(void);

/* Device identity store.  The process that reads the unit's identity hands
 * it over here; until then the product type comes from the model flag files
 * and GetSN fails. */
void sn_set_product_type(int type);
/* Stores the 8 serial number bytes; 0, or -1 for a null pointer. */
int sn_set_serial(const uint8_t* serial);
/* Copies the 8 serial number bytes to serial; 0, or -1 when none is held. */
int sn_get_serial(uint8_t* serial);
/* Stores the device type name of a model missing from the product table
 * (at most 31 characters are kept); 0, or -1 for a null pointer. */
int sn_set_device_type_name(const char* name);

/* The stored product type when it is 1 or more, else GetDeviceTypeByFlag(). */
int sn_get_product_type(void);
/* The product type of the first row whose flag file "/opt/ch/<lower-case
 * name>.flag" exists (stored as the product type), or -1. */
int GetDeviceTypeByFlag(void);
/* Sensor and DSP type of the current product's row; 0 without a row. */
int sn_get_sensor_type(void);
int sn_get_dsp_type(void);
/* Kernel identity text of the current product's row (library-owned), or NULL. */
const char* sn_get_kernel_identity(void);
/* The product type of the row named exactly `name`; 1 when there is none. */
int GetDeviceTypeFromStr(const char* name);
/* Writes the device type name to out (PRODUCT_TYPE_NAME_SIZE bytes); 0, or
 * -1 (out empty) when the product type cannot be found. */
int GetDeviceTypeStr(char* out);
/* Writes the serial number as 16 upper-case hex digits to out
 * (DEVICE_SN_TEXT_SIZE bytes); 0, or -1 (out empty) without an identity. */
int GetSN(char* out);
/* Splits "<name> V<version> build ..." into its name and version ("V...");
 * a part is copied (terminated) only when it is shorter than its buffer,
 * otherwise that buffer is left as it was.  0, or -1 when " V" or " build "
 * is missing (or text is NULL). */
int parseFsVersion(const char* text, char* name, int name_size, char* version, int version_size);
/* USB ids of the data card (buffers of at least 5 bytes): 0 on product
 * types 4098 and 4099, else -1. */
int g3_get_vendor_product(char* vendor, char* product);
/* The type of the data card (g_g3_module_list; 20 for an unknown card), or
 * -1 when the ids cannot be had.  vendor and product (at least 5 bytes each,
 * or NULL) receive the ids. */
int g3_get_module_type(char* vendor, char* product);

/* ---- YUV and audio codec lists ------------------------------------------- */
/* A list entry: a name and five values; a list ends with a NULL name.
 * YUV entries carry 0, 5, 1, 10; audio entries the class (1 G.7xx, 2 AAC),
 * 16, the sample rate in kHz and the bit rate in kbit/s. */
typedef struct CapListEntry {
    const char* name;
    int param[4];
    int is_default;   /* 1 on the default entry */
} CapListEntry;

extern CapListEntry yuv_list_640[];
extern CapListEntry yuv_list_1080p[];
extern CapListEntry g_audio_codec_list[];
extern CapListEntry g_audio_codec_list_noaac[];
extern CapListEntry g_audio_codec_list_fake[];
extern CapListEntry g_audio_codec_list_fake_g711u[];

/* The YUV list of a product type. */
CapListEntry* GetYuvEntry_inner(int product);
/* The YUV list of the running product. */
CapListEntry* GetYuvEntry(void);
/* Number of entries of the YUV list, which is stored through out. */
int GetYuvResArray(CapListEntry** out);
/* The largest YUV size (by width x height x 1.5); 0 x 0 for an empty list. 0. */
int GetYuvResMaxSize(int* width, int* height);
/* Writes the YUV text list ("name,v,v,v,v,default;" per entry), cut at size
 * and terminated; its length, or -1 for a null buffer or size below 1. */
int GetYuvResList(char* buffer, int size);
/* The audio codec list of the running device. */
CapListEntry* GetAudioEntry(void);
/* Number of entries of the audio codec list, which is stored through out. */
int GetAudioResArray(CapListEntry** out);
/* Writes the audio text list like GetYuvResList; its length, or -1. */
int GetAudioCodecList(char* buffer, int size);

/* resolution tables */
/* One (resolution, codec, stream) combination the encoder offers: two text
 * pointers and ten 32-bit words (48 bytes on the camera).  Tables live in
 * the process and are never copied between processes; the text list is what
 * crosses. */
typedef struct VideoResEntry {
    const char* name;      /* "2560X1440", "1080P", ... (ResGetDmt names) */
    const char* codec;     /* "H264", "H265", "H265+" or "MJPEG" */
    int32_t stream;        /* 0 main, 1 sub, 2 third */
    int32_t bitrate;       /* default, kbit/s */
    int32_t min_bitrate;
    int32_t max_bitrate;
    int32_t fps;           /* default frame rate */
    int32_t min_fps;
    int32_t max_fps;
    int32_t flag;          /* handed on unchanged in the text list */
    int32_t is_default;    /* 1 on the default entry of its stream */
    int32_t display_max_fps;
} VideoResEntry;

/* A table ends with an entry whose name and codec are both NULL. */
#define VIDEO_RES_CUSTOM_FILE  "/opt/ch/cust_video_res.txt"
#define VIDEO_RES_MAX_ENTRIES  80   /* custom and merged tables, terminator included */
#define VIDEO_RES_TEXT_SIZE    16   /* custom name and codec buffers, NUL included */
#define VIDEO_RES_WEB_STYLE_FLAG "/opt/ch/flag.web_style"
#define VIDEO_RES_FAKE_FILE    "fakevideo.xml"
#define VIDEO_RES_FAKE_NAME_SIZE 32
#define VIDEO_RES_STREAMS      3

/* The built-in capability tables; writable, adjusted in place at run time. */
extern VideoResEntry res_list_t01[], res_list_t02[], res_list_t03[], res_list_t04[],
    res_list_t05[], res_list_t06[], res_list_t07[], res_list_t08[], res_list_t09[],
    res_list_t10[], res_list_t11[], res_list_t12[], res_list_t13[], res_list_t14[],
    res_list_t15[], res_list_t16[], res_list_t17[], res_list_t18[], res_list_t19[],
    res_list_t20[], res_list_t21[], res_list_t22[], res_list_t23[], res_list_t24[],
    res_list_t25[], res_list_t26[], res_list_t27[], res_list_t28[], res_list_t29[],
    res_list_t30[], res_list_t31[], res_list_t32[], res_list_t33[], res_list_t34[],
    res_list_t35[], res_list_t36[], res_list_t37[], res_list_t38[];

/* The advertised name of one stream: the true name it stands for and the
 * name shown instead; both empty when the stream has none.  64 bytes. */
typedef struct FakeResolution {
    char true_name[VIDEO_RES_FAKE_NAME_SIZE];
    char fake_name[VIDEO_RES_FAKE_NAME_SIZE];
} FakeResolution;

/* The built-in table of a product type (library data), or NULL. */
VideoResEntry* GetVideoResEntry_inner(int product_type);
/* The table read from VIDEO_RES_CUSTOM_FILE (library-owned, read once per
 * process) and its entry count through count (may be NULL); NULL when the
 * file is absent or malformed.  A file with no entry lines gives an empty
 * table.  Lines that cannot be taken whole (too long, cut by the read
 * limit, an unusable name or codec, a number beyond int) are skipped with
 * a message. */
VideoResEntry* GetCustVideoResEntry(int* count);
/* The table in force after every adjustment, or NULL.  fake == 0: the real
 * table.  fake != 0: the advertised table, where the fake names stand in for
 * the widest name of each stream; it is a library copy rebuilt on every call
 * (the real table never carries fake names).  Library-owned. */
VideoResEntry* GetVideoResEntry(int fake);
/* Entry count of GetVideoResEntry(1) / GetVideoResEntry(0), the table stored
 * through out (may be NULL); 0 when there is none. */
int GetVideoResArray(VideoResEntry** out);
int GetVideoResArray_real(VideoResEntry** out);
/* Writes "name,codec,stream,bitrate,min,max,fps,minfps,displayfps,flag,default;"
 * per advertised entry, cut at size and terminated; the text length, or -1
 * for a null buffer or size below 1. */
int GetVideoResList(char* buffer, int size);
/* Default bit rate of the first advertised entry with that name and codec, or 0. */
int GetDefaultBitrate(const char* name, const char* codec);
/* 1 when the real table has a codec beginning with "H265", else 0. */
int IsVideoResHaveH265(void);
/* Largest width and height and highest max fps of a stream of the built-in
 * table: writes "%dX%d" to text (at least 24 bytes) and the frame rate to
 * fps.  0, or -1 when the product has no table. */
int GetMaxVideoResEntry(int stream, char* text, int* fps);
/* Fills out[stream] (three records) for every stream with a fake name; the
 * number of records filled, or -1 for a null pointer.  Records of other
 * streams are left as they are.  The true name is empty for a stream the
 * table does not have. */
int getFakeRes(FakeResolution* out);
/* Loads the fake names (once, unless a reload was asked for) and applies them
 * to table (may be NULL) on the call that loads them; later calls leave the
 * table alone.  0 when names are loaded, -1 otherwise. */
int InitFakeResolution(VideoResEntry* table);
/* The next InitFakeResolution loads the fake names again.  0. */
int ForceReloadFakeResolution(void);

/* Adjustments of a table; each returns 0, or -1 for a null table. */
int SetDefaultEncode(VideoResEntry* table, int stream, const char* codec, const char* name);
int SetDefaultFps(VideoResEntry* table, int stream, const char* name, int fps);
int SetMinFps(VideoResEntry* table, int stream, int fps);
/* Also lowers the default fps to fps and raises the display max fps to fps. */
int SetMaxFps(VideoResEntry* table, int stream, int fps);
int SetMaxDisplayFps(VideoResEntry* table, int stream, int fps);
/* Rounds min and max bit rates up: multiples of 1000 to multiples of 1024,
 * others to multiples of 32. */
int SetBitrateAlign(VideoResEntry* table);
/* Every codec becomes "H264" when "/opt/ch/qq_connect" exists. */
int SetVideoEntryForQQ(VideoResEntry* table);
/* Marks the first entry of streams 0 and 1 when the stream has no default. */
int SetVideoEntryDefault(VideoResEntry* table);
/* The stream's entries named true_name take fake_name (kept by the library). */
int SetFakeRes(VideoResEntry* table, int stream, const char* true_name, const char* fake_name);

/* Pixel size of a resolution name ("%dX%d", "%dx%d" or a size name; 1280 x
 * 720 for an unknown one): 2 when the name was numeric, 0 for a size name,
 * -1 for null arguments.  standard is not used. */
int ResGetDmt(const char* name, int standard, int* width, int* height);
/* ResGetDmt; standard 1 is PAL, others NTSC (not used for the size). */
int GetVideoSize(const char* name, int standard, int* width, int* height);
/* Display name of a size name ("2592X1944" -> "5MP", "1920X1536" -> "3MP",
 * others unchanged), cut at size - 1 bytes; 0, or -1 for bad arguments. */
int ResGetName(const char* name, char* out, int size);
/* end resolution tables */

/* ---- dynamic DNS providers ----------------------------------------------
 * The provider list the configuration offers (DDNSConfig's DdnsTypeList) and
 * the dynamic DNS client recognises.  Two optional customer providers are
 * offered only while their marker files exist under DDNS_MARKER_DIR. */
#define DDNS_TEXT_SIZE   256
#define DDNS_MARKER_DIR  "/tmp/www"
#define DDNS_LIST_TEXT_SIZE 1024   /* the list as the document carries it */

/* One provider; 776 bytes. */
typedef struct DdnsTypeInfo {
    char    name[DDNS_TEXT_SIZE];     /* provider type name */
    char    server[DDNS_TEXT_SIZE];   /* server address */
    int32_t value;                    /* number listed with the provider */
    char    url[DDNS_TEXT_SIZE];      /* provider web address */
    int32_t flag;                     /* GetDdnsInfo's flag for the provider */
} DdnsTypeInfo;
CAM_CHECK_SIZE(DdnsTypeInfo, 776);
CAM_CHECK_OFFSET(DdnsTypeInfo, server, 256);
CAM_CHECK_OFFSET(DdnsTypeInfo, value, 512);
CAM_CHECK_OFFSET(DdnsTypeInfo, url, 516);
CAM_CHECK_OFFSET(DdnsTypeInfo, flag, 772);

/* The built-in providers, ended by an entry whose name is empty; writable. */
extern DdnsTypeInfo gDdnsTypeList[];

/* Writes "name,value,url,server;" for every provider of gDdnsTypeList, then
 * for each optional customer provider whose marker file exists, cut to size
 * bytes with the terminator; 0, or -1 for a null buffer or size below 1. */
int GetDdnsTypeList(char* buf, int size);

CAMCORE_END_DECLS

#endif
