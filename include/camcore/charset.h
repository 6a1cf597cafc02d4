/* camcore character codes: UTF-8 and Unicode code points, the codec map and
 * the GB2312/GBK and BIG5 string converters with their small cache.
 *
 * A "packed" UTF-8 value holds a character's bytes big-endian in the low
 * bytes of a u32 (U+4E2D is 0x00E4B8AD).  The codec map is built from codec
 * files ("<font name>.codecmap" in "/opt/ch", "/mnt/nand", "/tmp"): a 36-byte
 * FONT_HEAD with the magic "morv.ta.codecmap", then CHAR_CODEC_STRU records,
 * little-endian.  The two-byte codes hold their first byte in the high half.
 */
#ifndef CAMCORE_CHARSET_H
#define CAMCORE_CHARSET_H

#include "camcore/base.h"

#define FONT_MAGIC_GLYPH   "morv.ta.font.16x16"
#define FONT_MAGIC_CODEC   "morv.ta.codecmap"
#define FONT_FILE_COUNT    6
#define FONT_DIR_COUNT     3
#define CODEC_FILE_FORMAT  "%s/%s.codecmap"
#define FONT_FILE_FORMAT   "%s/%s"
/* Output buffer of the text converters: 199 bytes and a terminator. */
#define CODEC_STR_OUT_SIZE 200
#define UTF8_GB2312_MAP_SLOTS 10
#define UTF8_GB2312_MAP_TEXT  256

/* Header of glyph and codec files. */
typedef struct FONT_HEAD {
    char magic[32];     /* NUL-terminated magic text */
    uint32_t count;     /* records that follow */
} FONT_HEAD;
CAM_CHECK_SIZE(FONT_HEAD, 36);
CAM_CHECK_OFFSET(FONT_HEAD, count, 32);

/* One character of the codec map. */
typedef struct CHAR_CODEC_STRU {
    uint32_t utf8;      /* packed UTF-8 bytes */
    uint32_t unicode;   /* code point: the map key */
    uint16_t gbk;       /* GB2312/GBK code, 0 for none */
    uint16_t big5;      /* BIG5 code, 0 for none */
} CHAR_CODEC_STRU;
CAM_CHECK_SIZE(CHAR_CODEC_STRU, 12);
CAM_CHECK_OFFSET(CHAR_CODEC_STRU, unicode, 4);
CAM_CHECK_OFFSET(CHAR_CODEC_STRU, gbk, 8);
CAM_CHECK_OFFSET(CHAR_CODEC_STRU, big5, 10);

/* One slot of the UTF-8 to GB2312 conversion cache; len 0 marks it free. */
typedef struct UTF8_GB2312_MAP {
    char utf8[UTF8_GB2312_MAP_TEXT];     /* input text, terminated */
    char gb2312[UTF8_GB2312_MAP_TEXT];   /* output bytes, terminated */
    int32_t len;                         /* output length */
} UTF8_GB2312_MAP;
CAM_CHECK_SIZE(UTF8_GB2312_MAP, 516);
CAM_CHECK_OFFSET(UTF8_GB2312_MAP, gb2312, 256);
CAM_CHECK_OFFSET(UTF8_GB2312_MAP, len, 512);

CAMCORE_BEGIN_DECLS

/* The six font names in load order; a codec file is a name + ".codecmap". */
extern const char* const g_font_file_names[FONT_FILE_COUNT];
/* The directories searched, in order: "/opt/ch", "/mnt/nand", "/tmp". */
extern const char* const g_font_file_dirs[FONT_DIR_COUNT];

/* The conversion cache: the first ten distinct texts, kept for the life of
 * the process.  Read and written only under the codecs lock. */
extern UTF8_GB2312_MAP utf8_gb2312_map[UTF8_GB2312_MAP_SLOTS];

/* ---- code points and UTF-8 --------------------------------------------- */

/* Length of a sequence from its lead byte: 4, 3 or 2 for the lead patterns
 * 1111, 111 and 11; 1 for anything else (ASCII and stray continuations). */
int GetUtf8Bytes1(uint8_t lead);
/* Length of a packed value from its most significant non-zero byte; 1 for 0. */
int GetUtf8Bytes2(uint32_t packed);
/* The sequence at bytes (length from its lead byte) packed big-endian; the
 * packing stops at a NUL, so it never reads past a text's end.  0 for null. */
uint32_t GetUtf8ValueU32(const uint8_t* bytes);
/* Writes the packed value's bytes, first byte first, to out (nothing when
 * out is null); returns their number. */
int GetUtf8ValueU8(uint32_t packed, uint8_t* out);
/* Code point of a packed value: one byte as is; two bytes need a
 * continuation second byte, else 0; three bytes are not checked; four
 * bytes give 0. */
uint32_t utf8_to_unicode(uint32_t packed);
/* Packed UTF-8 of a code point below 0x10000; 0 for higher ones. */
uint32_t unicode_to_utf8(uint32_t cp);

/* ---- codec map ------------------------------------------------------------ */

/* Loads every codec file present into the codec map (later files override
 * earlier ones) and marks the codecs loaded; 0. */
int codec_init(void);
/* Adds one codec file; 0 after a good header, or -1 for a null, missing,
 * unreadable, short or malformed file (refused whole, nothing read). */
int ReadCodec(const char* path);
/* The map's record for a code point, or null.  The record belongs to the
 * map and lives until codec_deinit. */
const CHAR_CODEC_STRU* codec_find(uint32_t cp);
/* Frees the codec map and clears the loaded mark. */
void codec_deinit(void);
/* 1 when the codecs are marked loaded, else 0. */
int codec_is_loaded(void);

/* ---- single characters ---------------------------------------------------- */

/* Converts the UTF-8 character at p: writes its two-byte code to out (when
 * given) and 2 to *outlen; returns the code.  A character without a code
 * gives 0 and *outlen 0.  The sequence is read only up to a NUL. */
int utf8_2_gb2312(const uint8_t* p, uint8_t* out, int* outlen);
/* Converts the two-byte GB2312 code at p: writes the UTF-8 bytes to out
 * (when given, up to 4) and their count to *outlen; returns the packed
 * value, or 0 and *outlen 0 when no character has the code. */
uint32_t gb2312_2_utf8(const uint8_t* p, uint8_t* out, int* outlen);
/* The same pair on the BIG5 column. */
int utf8_2_gbkbig5(const uint8_t* p, uint8_t* out, int* outlen);
uint32_t gbkbig5_2_utf8(const uint8_t* p, uint8_t* out, int* outlen);

/* ---- strings ----------------------------------------------------------------
 * Characters missing from the codec map are dropped; the output is cut on a
 * character boundary, at most 199 bytes and a terminator.  Each conversion
 * holds the codecs lock and loads the codec map for its own span when it is
 * not loaded. */

/* UTF-8 text to GB2312 in out (200 bytes); the output length.  A null in
 * gives "" and 0; a null out gives 0.  Served from the cache when the same
 * text was converted before. */
int str_utf8_2_gb2312(const char* in, char* out);
/* GB2312 text to UTF-8 in out of size bytes (at most 200 are used); the
 * output length.  A null in gives ""; a null out or size below 1 gives 0. */
int str_gb2312_2_utf8(const char* in, char* out, int size);
/* The same two on the BIG5 column; the BIG5 direction has no cache. */
int str_utf8_2_gbkbig5(const char* in, char* out);
int str_gbkbig5_2_utf8(const char* in, char* out, int size);

/* Cache lookup of an exact text: its length, its bytes and a terminator
 * copied to out (256 bytes), or 0 when the text is not cached. */
int find_gb2312_code_bymap(const char* utf8, char* out);
/* Stores a pair in the first free slot; 0, or -1 for a text longer than
 * 255 bytes, a len outside 1..255, null arguments, or no free slot. */
int utf8_2_gb2312_map_add(const char* utf8, const char* gb, int len);
/* Releases the codecs lock (held by a conversion); 0. */
int UnLockCodecs(void);

CAMCORE_END_DECLS

#endif /* CAMCORE_CHARSET_H */
