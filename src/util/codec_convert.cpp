// GB2312/GBK and BIG5 conversions of single characters and of texts, and the
// cache in front of the UTF-8 to GB2312 text conversion.
#include <semaphore.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "camcore/charset.h"
#include "diag/log.h"
#include "util/codec_map.h"
#include "util/utf8_walk.h"

using namespace camcore;

namespace {

enum class Column { kGbk, kBig5 };

// Serialises whole conversions with their lazy load of the codec map.  A
// semaphore rather than a mutex, so UnLockCodecs may release it from any
// thread without undefined behaviour.
class CodecsLock {
public:
    CodecsLock() { sem_init(&sem_, 0, 1); }
    void Lock() {
        while (sem_wait(&sem_) != 0) {
        }
    }
    void Unlock() {
        int v = 0;
        // Releasing a lock nobody holds leaves it free, not doubly free.
        if (sem_getvalue(&sem_, &v) == 0 && v > 0) return;
        sem_post(&sem_);
    }

private:
    sem_t sem_;
};

CodecsLock& Codecs() {
    static CodecsLock* l = new CodecsLock;
    return *l;
}

// Progress lines cost a call per character; skip the call when they are off.
inline bool InfoOn() { return (debug_getlevel() & DEBUG_LEVEL_INFO) != 0; }
#define CODEC_INFO_AS(func, fmt, ...) \
    do { \
        if (InfoOn()) CAM_LOG_AS(func, DEBUG_LEVEL_INFO, fmt, ##__VA_ARGS__); \
    } while (0)

inline uint16_t CodeOf(const CHAR_CODEC_STRU* r, Column c) {
    if (r == nullptr) return 0;
    return c == Column::kGbk ? r->gbk : r->big5;
}

inline const CHAR_CODEC_STRU* FindCodeLocked(Column c, uint16_t code) {
    return c == Column::kGbk ? codec::FindGbkLocked(code) : codec::FindBig5Locked(code);
}

inline const codec::Index16& CodeIndex(const codec::Indexes& x, Column c) {
    return c == Column::kGbk ? x.by_gbk : x.by_big5;
}

// One UTF-8 character to its two-byte code; 0 when it has none.
int EncodeOne(Column c, const uint8_t* p, uint8_t* out, int* outlen, const char* func) {
    const uint32_t packed = GetUtf8ValueU32(p);
    const uint32_t cp = utf8_to_unicode(packed);
    uint16_t code;
    {
        FontLockGuard g(codec::CodecLock());
        code = CodeOf(codec::FindUnicodeLocked(cp), c);
    }
    if (code == 0) {
        if (outlen) *outlen = 0;
        CODEC_INFO_AS(func, "not found %#x\n", packed);
        return 0;
    }
    if (out) {
        out[0] = static_cast<uint8_t>(code >> 8);
        out[1] = static_cast<uint8_t>(code);
    }
    if (outlen) *outlen = 2;
    CODEC_INFO_AS(func, "got gbk: %#x\n", code);
    return code;
}

// One two-byte code to its UTF-8 bytes; the packed value, or 0.
uint32_t DecodeOne(Column c, const uint8_t* p, uint8_t* out, int* outlen) {
    uint32_t packed = 0;
    if (p != nullptr && p[0] != 0) {
        const uint16_t code = static_cast<uint16_t>((p[0] << 8) | p[1]);
        FontLockGuard g(codec::CodecLock());
        const CHAR_CODEC_STRU* r = FindCodeLocked(c, code);
        if (r != nullptr) packed = r->utf8;
    }
    const int n = packed ? GetUtf8ValueU8(packed, out) : 0;
    if (outlen) *outlen = n;
    return packed;
}

// The cached bytes of an exact text, at most cap of them; 0 when absent.
int CacheFindLocked(const char* utf8, char* out, int cap) {
    for (const UTF8_GB2312_MAP& slot : utf8_gb2312_map) {
        if (slot.len <= 0 || strcmp(slot.utf8, utf8) != 0) continue;
        if (slot.len > cap) return 0;  // not one this converter stored
        memcpy(out, slot.gb2312, static_cast<size_t>(slot.len));
        out[slot.len] = '\0';
        return slot.len;
    }
    return 0;
}

int CacheAddLocked(const char* utf8, const char* gb, int len, const char* func) {
    if (utf8 == nullptr || gb == nullptr) return -1;
    const size_t tlen = strlen(utf8);
    if (tlen >= UTF8_GB2312_MAP_TEXT || len < 1 || len >= UTF8_GB2312_MAP_TEXT) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "utf8_2_gb2312_map_add fail, utf8 len %d, gb2312 len %d\n\n",
                   static_cast<int>(tlen), len);
        return -1;
    }
    for (int i = 0; i < UTF8_GB2312_MAP_SLOTS; ++i) {
        UTF8_GB2312_MAP& slot = utf8_gb2312_map[i];
        if (slot.len != 0) continue;
        memcpy(slot.utf8, utf8, tlen + 1);
        memcpy(slot.gb2312, gb, static_cast<size_t>(len));
        slot.gb2312[len] = '\0';
        slot.len = len;
        CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "utf8_2_gb2312_map_add success(index = %d)\n\n", i);
        return 0;
    }
    // Every conversion after the tenth text comes here: no call when quiet.
    if (debug_getlevel() & DEBUG_LEVEL_ERROR)
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "utf8_2_gb2312_map_add fail(index = %d)\n\n", UTF8_GB2312_MAP_SLOTS);
    return -1;
}

// "e4 b8 ad " for the first `max` bytes.
std::string HexBytes(const char* s, size_t max) {
    std::string hex;
    char cell[4];
    for (size_t i = 0; s[i] != '\0' && i < max; ++i) {
        snprintf(cell, sizeof cell, "%02x ", static_cast<unsigned>(static_cast<uint8_t>(s[i])));
        hex += cell;
    }
    return hex;
}

// UTF-8 text to two-byte codes.  Each character's length comes from its lead
// byte and its continuation bytes are checked, so the walk never runs past
// the terminator; stray bytes and characters without a code are dropped.
int EncodeText(Column c, const char* in, char* out, int cap, bool* cut, const char* func) {
    const auto* s = reinterpret_cast<const uint8_t*>(in);
    int o = 0;
    *cut = false;
    FontLockGuard g(codec::CodecLock());
    const codec::Index16& by_unicode = codec::IndexesLocked().by_unicode;
    const bool verbose = InfoOn();
    size_t i = 0;
    uint32_t packed = 0;
    for (;;) {
        const uint8_t b = s[i];
        if (b == 0) break;
        if (b < 0x80) {
            if (o + 1 > cap) {
                *cut = true;
                break;
            }
            out[o++] = static_cast<char>(b);
            ++i;
            continue;
        }
        if (NextUtf8(s, &i, &packed) < 0) continue;
        if (o + 2 > cap) {
            *cut = true;
            break;
        }
        // A code point above the BMP decodes as 0, which no record has.
        const uint16_t code = CodeOf(by_unicode.Find(static_cast<uint16_t>(PackedToUnicode(packed))), c);
        if (code == 0) {
            if (verbose) CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "not found %#x\n", packed);
            continue;
        }
        out[o++] = static_cast<char>(code >> 8);
        out[o++] = static_cast<char>(code & 0xFF);
        if (verbose) CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "got gbk: %#x\n", code);
    }
    out[o] = '\0';
    return o;
}

// Two-byte codes to UTF-8, cut on a character boundary at cap bytes.
int DecodeText(Column c, const char* in, char* out, int cap, bool* cut) {
    const auto* s = reinterpret_cast<const uint8_t*>(in);
    int o = 0;
    *cut = false;
    FontLockGuard g(codec::CodecLock());
    const codec::Index16& by_code = CodeIndex(codec::IndexesLocked(), c);
    for (size_t i = 0; s[i] != 0;) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            if (o + 1 > cap) {
                *cut = true;
                break;
            }
            out[o++] = static_cast<char>(b);
            ++i;
            continue;
        }
        if (b == 0x80) {  // no code starts with it
            ++i;
            continue;
        }
        if (s[i + 1] == 0) break;  // first byte of a code cut by the end
        const uint16_t code = static_cast<uint16_t>((b << 8) | s[i + 1]);
        i += 2;
        const CHAR_CODEC_STRU* r = by_code.Find(code);
        if (r == nullptr) continue;
        const uint32_t u = r->utf8;
        const int n = u >= 0x1000000u ? 4 : u >= 0x10000u ? 3 : u >= 0x100u ? 2 : 1;
        if (o + n > cap) {
            *cut = true;
            break;
        }
        for (int k = n - 1; k >= 0; --k) out[o++] = static_cast<char>(u >> (8 * k));
    }
    out[o] = '\0';
    return o;
}

// The frame of the text conversions: codecs lock, lazy load, log lines.
int ConvertText(Column c, bool to_codes, bool cached, const char* in, char* out, int size, const char* func) {
    if (out == nullptr || size < 1) return 0;
    if (in == nullptr) {
        out[0] = '\0';
        return 0;
    }
    const int cap = (size < CODEC_STR_OUT_SIZE ? size : CODEC_STR_OUT_SIZE) - 1;
    Codecs().Lock();
    if (cached) {
        const int n = CacheFindLocked(in, out, cap);
        if (n > 0) {
            Codecs().Unlock();
            CODEC_INFO_AS(func, "find gb2312 in map\n\n");
            CODEC_INFO_AS(func, "outlen %d, %s\n", n, out);
            return n;
        }
        CODEC_INFO_AS(func, "not find gb2312 in map..\n\n");
    }
    const bool load_here = codec_is_loaded() == 0;
    if (load_here) codec_init();
    if (InfoOn()) CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "inlen %d: %s\n", static_cast<int>(strlen(in)), HexBytes(in, 63).c_str());
    bool cut = false;
    const int o = to_codes ? EncodeText(c, in, out, cap, &cut, func) : DecodeText(c, in, out, cap, &cut);
    if (cached && (o > 0 || cut)) CacheAddLocked(in, out, o, func);
    if (load_here) codec_deinit();
    Codecs().Unlock();
    CODEC_INFO_AS(func, "outlen %d, %s\n", o, out);
    return o;
}

}  // namespace

extern "C" {

UTF8_GB2312_MAP utf8_gb2312_map[UTF8_GB2312_MAP_SLOTS];

int utf8_2_gb2312(const uint8_t* p, uint8_t* out, int* outlen) {
    return EncodeOne(Column::kGbk, p, out, outlen, __FUNCTION__);
}

uint32_t gb2312_2_utf8(const uint8_t* p, uint8_t* out, int* outlen) { return DecodeOne(Column::kGbk, p, out, outlen); }

int utf8_2_gbkbig5(const uint8_t* p, uint8_t* out, int* outlen) {
    return EncodeOne(Column::kBig5, p, out, outlen, __FUNCTION__);
}

uint32_t gbkbig5_2_utf8(const uint8_t* p, uint8_t* out, int* outlen) { return DecodeOne(Column::kBig5, p, out, outlen); }

int str_utf8_2_gb2312(const char* in, char* out) {
    return ConvertText(Column::kGbk, true, true, in, out, CODEC_STR_OUT_SIZE, __FUNCTION__);
}

int str_gb2312_2_utf8(const char* in, char* out, int size) {
    return ConvertText(Column::kGbk, false, false, in, out, size, __FUNCTION__);
}

int str_utf8_2_gbkbig5(const char* in, char* out) {
    return ConvertText(Column::kBig5, true, false, in, out, CODEC_STR_OUT_SIZE, __FUNCTION__);
}

int str_gbkbig5_2_utf8(const char* in, char* out, int size) {
    return ConvertText(Column::kBig5, false, false, in, out, size, __FUNCTION__);
}

int find_gb2312_code_bymap(const char* utf8, char* out) {
    if (utf8 == nullptr || out == nullptr) return 0;
    Codecs().Lock();
    const int n = CacheFindLocked(utf8, out, UTF8_GB2312_MAP_TEXT - 1);
    Codecs().Unlock();
    return n;
}

int utf8_2_gb2312_map_add(const char* utf8, const char* gb, int len) {
    Codecs().Lock();
    const int rc = CacheAddLocked(utf8, gb, len, __FUNCTION__);
    Codecs().Unlock();
    return rc;
}

}  // extern "C"

namespace camcore::codec {
void LockCodecs() { Codecs().Lock(); }
}  // namespace camcore::codec

extern "C" {

int UnLockCodecs(void) {
    Codecs().Unlock();
    return 0;
}

}  // extern "C"
