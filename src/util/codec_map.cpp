// The codec map: codec files read into an ordered map of heap records, with
// a flat index by code point and by each two-byte column so that the string
// converters make no tree walk or linear scan per character.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <unistd.h>

#include "camcore/charset.h"
#include "diag/log.h"
#include "util/codec_map.h"
#include "util/font_file.h"

namespace camcore::codec {
namespace {

using Map = std::map<uint32_t, CHAR_CODEC_STRU*>;

struct State {
    Map map;
    Indexes index;
    bool index_stale = false;
};

CFontMutex g_codec_lock;
std::atomic<bool> g_codecs_loaded{false};

// Never destroyed: a conversion on another thread may outlive exit handlers.
State& S() {
    static State* s = new State;
    return *s;
}

void RebuildIndexLocked() {
    State& s = S();
    s.index.by_unicode.Clear();
    s.index.by_gbk.Clear();
    s.index.by_big5.Clear();
    // Key order: for a code that two records share, the lower code point wins.
    for (const auto& kv : s.map) {
        const CHAR_CODEC_STRU* r = kv.second;
        if (kv.first < 0x10000) s.index.by_unicode.SetFirst(static_cast<uint16_t>(kv.first), r);
        if (r->gbk != 0) s.index.by_gbk.SetFirst(r->gbk, r);
        if (r->big5 != 0) s.index.by_big5.SetFirst(r->big5, r);
    }
    s.index_stale = false;
}

inline void FreshIndexLocked() {
    if (S().index_stale) RebuildIndexLocked();
}

// The proper UTF-8 of any code point, to check a record's two columns agree.
uint32_t EncodeAny(uint32_t cp) {
    if (cp < 0x10000) return unicode_to_utf8(cp);
    if (cp > 0x10FFFF) return 0;
    return ((0xF0u | (cp >> 18)) << 24) | ((0x80u | ((cp >> 12) & 0x3F)) << 16) |
           ((0x80u | ((cp >> 6) & 0x3F)) << 8) | (0x80u | (cp & 0x3F));
}

}  // namespace

CFontMutex& CodecLock() { return g_codec_lock; }

const Indexes& IndexesLocked() {
    FreshIndexLocked();
    return S().index;
}

const CHAR_CODEC_STRU* FindUnicodeLocked(uint32_t cp) {
    FreshIndexLocked();
    if (cp < 0x10000) return S().index.by_unicode.Find(static_cast<uint16_t>(cp));
    auto it = S().map.find(cp);
    return it == S().map.end() ? nullptr : it->second;
}

const CHAR_CODEC_STRU* FindGbkLocked(uint16_t code) {
    if (code == 0) return nullptr;
    FreshIndexLocked();
    return S().index.by_gbk.Find(code);
}

const CHAR_CODEC_STRU* FindBig5Locked(uint16_t code) {
    if (code == 0) return nullptr;
    FreshIndexLocked();
    return S().index.by_big5.Find(code);
}

void ForEach(void (*f)(const CHAR_CODEC_STRU* rec, void* arg), void* arg) {
    FontLockGuard g(g_codec_lock);
    for (const auto& kv : S().map) f(kv.second, arg);
}

size_t Size() {
    FontLockGuard g(g_codec_lock);
    return S().map.size();
}

}  // namespace camcore::codec

using namespace camcore;
using namespace camcore::codec;

extern "C" {

const char* const g_font_file_names[FONT_FILE_COUNT] = {
    "unicode_16x16-ch.font", "unicode_16x16-en.font", "unicode_16x16_jp.font",
    "unicode_16x16-ko.font", "unicode_16x16-ru.font", "unicode_16x16.font",
};
const char* const g_font_file_dirs[FONT_DIR_COUNT] = {"/opt/ch", "/mnt/nand", "/tmp"};

int ReadCodec(const char* path) {
    static const FontFileKind kKind = {FONT_MAGIC_CODEC, sizeof(CHAR_CODEC_STRU), true};
    uint32_t skipped = 0;
    int rc = ReadFontFile(path, kKind, __FUNCTION__, [&](const uint8_t* recs, uint32_t, uint32_t n) {
        FontLockGuard g(g_codec_lock);
        State& s = S();
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* p = recs + static_cast<size_t>(i) * sizeof(CHAR_CODEC_STRU);
            CHAR_CODEC_STRU rec;
            rec.utf8 = Le32(p);
            rec.unicode = Le32(p + 4);
            rec.gbk = Le16(p + 8);
            rec.big5 = Le16(p + 10);
            // A record whose bytes are not its code point's UTF-8 would write
            // other text than the character it stands for.
            if (rec.unicode == 0 || rec.utf8 != EncodeAny(rec.unicode)) {
                ++skipped;
                continue;
            }
            // Files are written in key order: appending at the end is the common case.
            auto it = !s.map.empty() && rec.unicode > s.map.rbegin()->first ? s.map.end()
                                                                            : s.map.lower_bound(rec.unicode);
            if (it != s.map.end() && it->first == rec.unicode) {
                *it->second = rec;
            } else {
                auto* copy = static_cast<CHAR_CODEC_STRU*>(malloc(sizeof rec));
                if (copy == nullptr) continue;
                *copy = rec;
                s.map.emplace_hint(it, rec.unicode, copy);
            }
            s.index_stale = true;
        }
    });
    if (skipped > 0) CAM_ERR("%s: %u malformed codec records skipped\n\n", path, skipped);
    return rc;
}

int codec_init(void) {
    char path[256];
    for (const char* dir : g_font_file_dirs) {
        for (const char* name : g_font_file_names) {
            snprintf(path, sizeof path, CODEC_FILE_FORMAT, dir, name);
            if (access(path, F_OK) != 0) continue;
            CAM_ERR("%s\n", path);
            ReadCodec(path);
        }
    }
    g_codecs_loaded.store(true);
    return 0;
}

const CHAR_CODEC_STRU* codec_find(uint32_t cp) {
    FontLockGuard g(g_codec_lock);
    return FindUnicodeLocked(cp);
}

void codec_deinit(void) {
    FontLockGuard g(g_codec_lock);
    State& s = S();
    for (auto& kv : s.map) free(kv.second);
    s.map.clear();
    s.index.by_unicode.Clear();
    s.index.by_gbk.Clear();
    s.index.by_big5.Clear();
    s.index_stale = false;
    g_codecs_loaded.store(false);
}

int codec_is_loaded(void) { return g_codecs_loaded.load() ? 1 : 0; }

}  // extern "C"
