/* camcore utilities: checksums, digests and ciphers; strings, files, bits,
 * the intrusive list and the setting mapping.
 *
 * CRC-32 is the reflected IEEE 802.3 CRC (polynomial 0xEDB88320, register
 * preset to all ones, result inverted): the CRC of "abc" is 0x352441C2.
 * MD5 is RFC 1321; AES is FIPS-197 on one 16-byte block per call.
 */
#ifndef CAMCORE_UTIL_H
#define CAMCORE_UTIL_H

#include "camcore/base.h"

CAMCORE_BEGIN_DECLS

/* ---- CRC-32 ------------------------------------------------------------- */

/* The standard 256-entry table of the reflected polynomial. */
extern const uint32_t CRC_Table[256];

/* CRC of the bytes; 0 for an empty range. */
uint32_t GetCrcValue(const void* data, uint32_t len);
/* CRC of len bytes at base + offset; 0 for an empty range. */
uint32_t GetCrcValue1(const uint8_t* base, uint32_t offset, uint32_t len);
/* CRC of the bytes followed by `zeros` bytes of value 0. */
uint32_t GetCrcValue_ex(const uint8_t* data, uint32_t len, int zeros);
/* Continues a CRC returned by one of these functions over more bytes;
 * an empty range returns crc unchanged. */
uint32_t GetCrcValue_exex(uint32_t crc, const uint8_t* data, uint32_t len);
/* The same as GetCrcValue. */
uint32_t caculate_crc(const uint8_t* data, uint32_t len);
/* 0 and the CRC of the whole file in *crc, or -1.  The file must be
 * openable for reading and writing. */
int GetFileCrc(const char* path, uint32_t* crc);
/* 0 and the CRC of len bytes from offset (fewer when the file ends first;
 * 0 for len <= 0) in *crc, or -1. */
int GetFileCrc1(const char* path, int offset, int len, uint32_t* crc);

/* ---- MD5 ------------------------------------------------------------------ */

typedef struct tps_MD5_CTX {
    uint32_t state[4];   /* A, B, C, D */
    uint32_t count[2];   /* message length in bits, low word first */
    uint8_t buffer[64];  /* the unfinished block */
} tps_MD5_CTX;

void tps_MD5Init(tps_MD5_CTX* ctx);
void tps_MD5Update(tps_MD5_CTX* ctx, const uint8_t* data, uint32_t len);
/* Writes the digest and clears the context. */
void tps_MD5Final(uint8_t digest[16], tps_MD5_CTX* ctx);
/* One 64-byte block into the state. */
void tps_MD5Transform(uint32_t state[4], const uint8_t block[64]);
/* len bytes of little-endian words from `in` into `out`. */
void tps_MD5Encode(uint8_t* out, const uint32_t* in, uint32_t len);
/* len bytes of `in` into little-endian words in `out`. */
void tps_MD5Decode(uint32_t* out, const uint8_t* in, uint32_t len);

/* Writes the digest of the data as 32 upper-case hexadecimal digits and a
 * terminator (33 bytes) to out. */
void our_md5_encode(char* out, const void* data, uint32_t len);
/* 0 and the upper-case digest of the whole file (at most size - 1
 * characters, terminated), or -1. */
int GetFileMd5(const char* path, char* out, int size);
/* 0 and the lower-case digest printed by the md5sum tool (32 characters,
 * terminated when size > 32), or -1; size must be at least 32.  The path is
 * one argument of the tool (no shell); -1 when the tool fails or prints no
 * digest. */
int ReadFileMd5(const char* path, char* out, int size);

/* ---- AES ---------------------------------------------------------------- */

#define AES_MIN_KEY_SIZE   16
#define AES_MAX_KEY_SIZE   32
#define AES_BLOCK_SIZE     16
#define AES_MAX_KEYLENGTH_U32 60

typedef struct crypto_aes_ctx {
    uint32_t key_enc[AES_MAX_KEYLENGTH_U32]; /* encryption schedule */
    uint32_t key_dec[AES_MAX_KEYLENGTH_U32]; /* decryption schedule */
    uint32_t key_length;                     /* 16, 24 or 32 */
} crypto_aes_ctx;

/* Round tables for big-endian state words (column byte 0 in the top byte):
 * ft/it the forward/inverse round with the column mix, fl/il the last round;
 * table n is table 0 rotated right by 8n bits. */
extern const uint32_t crypto_ft_tab[4][256];
extern const uint32_t crypto_fl_tab[4][256];
extern const uint32_t crypto_it_tab[4][256];
extern const uint32_t crypto_il_tab[4][256];

/* Expands a 16-, 24- or 32-byte key (big-endian words) into ctx;
 * 0, or -22 for any other length (ctx then untouched). */
int crypto_aes_expand_key(crypto_aes_ctx* ctx, const uint8_t* key, uint32_t key_len);
/* One block; out may equal in. */
void aes_encrypt_(const crypto_aes_ctx* ctx, uint8_t out[16], const uint8_t in[16]);
void aes_decrypt_(const crypto_aes_ctx* ctx, uint8_t out[16], const uint8_t in[16]);

/* ---- hexadecimal text --------------------------------------------------- */

/* The value of one hexadecimal digit (either case); 0 for anything else. */
int C2I(char c);
/* Pairs of digits (high half first) into bytes until len characters are
 * used (a lone last digit is ignored); 0, or -1 for null arguments. */
int hexStrToUInt(const char* text, uint32_t len, uint8_t* out);
/* The same up to the end pointer; 0, or -1 for null arguments or an end
 * before the text. */
int hexStrToInt(const char* text, const char* end, uint8_t* out);
/* min(len, (size - 1) / 2) bytes as lower-case "%02x" pairs, terminated;
 * 0, or -1 for size 0. */
int hexdataTohexStr(const uint8_t* data, uint32_t len, char* out, uint32_t size);

/* ---- string cipher -----------------------------------------------------
 * Short configuration strings (passwords) as 32 lower-case hexadecimal
 * digits: the first 16 characters, zero-padded to one block, enciphered with
 * AES-256 under the device's string cipher key.  The key comes from the
 * root-only file STRING_CIPHER_KEY_FILE (32 bytes, or 64 hexadecimal digits)
 * or from the key set when the library was built; without a key both calls
 * fail.  The key is never printed. */

#define STRING_CIPHER_KEY_FILE "/etc/camcore/cipher.key"
#define STRING_CIPHER_TEXT_LEN 32   /* hexadecimal digits of a cipher text */
#define STRING_CIPHER_PLAIN_MAX 16  /* characters of plain text kept */

/* 0 and the cipher text in out (cleared first), or -1 when out is null,
 * size is below 33 or no key is available.  A null plain counts as empty. */
int StringEncrypt(const char* plain, char* out, int size);
/* 0 and the plain text in out (cleared first; up to its first NUL, at most
 * size - 1 characters), or -1 with out untouched when hex is null or not
 * exactly 32 hexadecimal digits, out is null, size is below 17 or no key is
 * available. */
int StringDecrypt(const char* hex, char* out, uint32_t size);
/* 1 when a valid string cipher key is available, else 0. */
int StringCipherKeyReady(void);

/* ---- text scanning (byte positions; -1 when not found) ---------------- */

/* First position of c; with skip_quoted, text between double quotes does
 * not count (each '"' toggles). */
int strFindChar(const char* s, char c, int skip_quoted);
/* Last position of c, with the same quoting rule. */
int strFindLastChar(const char* s, char c, int skip_quoted);
/* First position that is neither blank nor tab. */
int strFindNoSpace(const char* s);
/* First blank or tab. */
int strFindSpace(const char* s);
/* First character other than c. */
int strFindOtherChar(const char* s, char c);
/* Removes trailing blanks and tabs in place; the new length. */
int strTrimSpace(char* s);
/* Removes trailing white space in place, keeping at least the first
 * character; s. */
char* string_trim_tail(char* s);
/* Moves the text after leading white space to the front (white space only
 * becomes empty); s. */
char* string_trim_head(char* s);
/* Removes every c in place; s. */
char* string_remove(char* s, char c);
/* Copies in with '"', '&', '\'', '<', '>' written as "&quot;", "&amp;",
 * "&apos;", "&lt;", "&gt;" (out holds 6 x strlen(in) + 1); null or empty in
 * gives "".  Returns out. */
char* copy_with_escape(char* out, const char* in);
/* Dotted text of an address in network byte order, in a buffer of the
 * calling thread that the next call overwrites. */
char* GetIpAddrStr(uint32_t addr);

/* ---- files --------------------------------------------------------------- */

/* Creates or truncates (mode 0644), writes, syncs and closes; 0 or -1. */
int write_file(const char* path, const void* data, int len);
/* The same, appending; 0 or -1. */
int apend_file(const char* path, const void* data, int len);
/* Size in bytes; 0 for a null or empty path or a file that cannot be opened. */
int GetFileLength(const char* path);
/* 1 when the path exists, else 0 (also for null or empty). */
int FileExist(const char* path);
/* At most size - 1 bytes, terminated; the count, or -1 when the file cannot
 * be opened or is empty. */
int read_file_to_string(const char* path, char* buffer, int size);
/* At most size bytes; the count (0 when the file cannot be opened). */
int read_file_to_buffer(const char* path, void* buffer, int size);
/* Creates or truncates (mode 0700) and writes; the count written or -1. */
int write_buffer_to_file(const char* path, const void* buffer, int length);

/* ---- bits ------------------------------------------------------------------ */

/* Bit `bit` of value (bits 32 and above read the sign bit; negative 0). */
int GetBitValue(int value, int bit);
/* Sets bit 0..7 of *byte when on is 1, clears it when on is 0. */
void SetBitValue(uint8_t* byte, int bit, int on);
void vq_swap_value(uint32_t* a, uint32_t* b);

/* ---- intrusive FIFO list ---------------------------------------------------
 * A node struct begins with an OsalListNode; the list never allocates. */

struct OsalList;
typedef struct OsalListNode {
    struct OsalListNode* prev;
    struct OsalListNode* next;
    struct OsalList* list;   /* null while in no list */
} OsalListNode;

typedef struct OsalList {
    OsalListNode* head;
    OsalListNode* tail;
} OsalList;

/* Empty the head (nodes are not touched); 0, or -1 for null. */
int OsalListInit(OsalList* list);
int OsalListClean(OsalList* list);
/* Appends at the tail; 0, or -1 (nothing changes) for a node already in a
 * list or null arguments. */
int OsalListPush(OsalList* list, OsalListNode* node);
/* The first node, detached (its pointers cleared), or null. */
OsalListNode* OsalListPop(OsalList* list);
OsalListNode* OsalListGetHead(OsalList* list);
OsalListNode* OsalListGetTail(OsalList* list);

/* ---- setting mapping ------------------------------------------------------- */

/* Maps a user setting in [in_min, in_max] piecewise-linearly onto
 * [out_min, out_max] with the middle of the input on out_default; the result
 * is clamped to [out_min, out_max]. */
int TranferSettingValue(int out_min, int out_max, int out_default,
                        int in_min, int in_max, int in_value);

CAMCORE_END_DECLS

#endif
