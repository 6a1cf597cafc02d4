// The full glyph map, the using map and the font loader thread.
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "camcore/osd.h"
#include "diag/log.h"
#include "osd/glyph_maps.h"
#include "util/codec_map.h"
#include "util/font_file.h"
#include "util/utf8_walk.h"

namespace camcore::osd {
namespace {

using Map = std::map<uint32_t, CHAR_STRU*>;

// Taken by the functions that look up, fill, count or free either map; WantText, Want and FreeMap
// rely on their caller holding it.
CFontMutex g_glyph_lock;
// Set by font_init and cleared by font_deinit. LoadFullMap leaves it alone, so a map filled for
// one view does not count as loaded.
std::atomic<bool> g_fonts_loaded{false};

// Never destroyed: a detached loader may still fill them while the process exits.
Map& Full() {
    static Map* m = new Map;
    return *m;
}
// The keys are the characters asked for so far. A null value means that the character is wanted
// but no font file has supplied its glyph yet.
Map& Using() {
    static Map* m = new Map;
    return *m;
}

// Loader threads still running, so tests can wait for them.
struct Loaders {
    std::mutex m;
    std::condition_variable cv;
    // Raised before a thread is created and lowered as its last work, always under m.
    int running = 0;
};
Loaders& L() {
    static Loaders* l = new Loaders;
    return *l;
}

// A glyph record from the file, sizes clamped to the 16x16 mask.
CHAR_STRU Decode(const uint8_t* p, uint32_t* clamped) {
    CHAR_STRU g;
    // A record is two little-endian bytes of code point, one byte of width, one of height, then
    // the mask. Reading it by bytes puts no alignment demand on the buffer.
    g.unicode = Le16(p);
    g.width = p[2];
    g.height = p[3];
    memcpy(g.mask, p + 4, sizeof g.mask);
    if (g.width > FONT_GLYPH_SIZE || g.height > FONT_GLYPH_SIZE) {
        // Counts glyphs, not sizes: a record too wide and too high adds one.
        ++*clamped;
        if (g.width > FONT_GLYPH_SIZE) g.width = FONT_GLYPH_SIZE;
        if (g.height > FONT_GLYPH_SIZE) g.height = FONT_GLYPH_SIZE;
    }
    return g;
}

const FontFileKind kGlyphKind = {FONT_MAGIC_GLYPH, sizeof(CHAR_STRU), false};

// Reads one file into a map: every record (full map) or only the wanted
// ones (using map).
int ReadInto(const char* path, bool only_wanted, const char* func) {
    // Summed over the whole file, so a bad file gives one log line and not one per glyph.
    uint32_t clamped = 0;
    int rc = ReadFontFile(path, kGlyphKind, func, [&](const uint8_t* recs, uint32_t, uint32_t n) {
        // Taken inside the callback, so lookups are not shut out while the file is being opened
        // and checked.
        FontLockGuard g(g_glyph_lock);
        Map& m = only_wanted ? Using() : Full();
        for (uint32_t i = 0; i < n; ++i) {
            const CHAR_STRU rec = Decode(recs + static_cast<size_t>(i) * sizeof(CHAR_STRU), &clamped);
            auto it = m.find(rec.unicode);
            if (it == m.end()) {
                // Reading never adds keys to the using map; they come from font_check_using.
                if (only_wanted) continue;
                it = m.emplace(rec.unicode, nullptr).first;
            }
            // Memory is allocated once per character. A later record for the same character
            // overwrites it in place, so pointers already handed out stay valid but show the new
            // glyph.
            if (it->second == nullptr) {
                it->second = static_cast<CHAR_STRU*>(malloc(sizeof rec));
                if (it->second == nullptr) {
                    // The full map drops the key, so its glyphs are never null and ForEachGlyph
                    // can pass them on unchecked. The using map keeps the key, and a later read
                    // can fill it.
                    if (!only_wanted) m.erase(it);
                    continue;
                }
            }
            *it->second = rec;
        }
    });
    if (clamped > 0) CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "%s: %u glyph sizes clamped to 16\n\n", path, clamped);
    return rc;
}

// Every font file present, in directory and name order.
template <typename F>
void EachFontFile(const char* func, F read) {
    char path[256];
    // The order decides which glyph wins: a character found in two files keeps the record of the
    // file read last.
    for (const char* dir : g_font_file_dirs) {
        for (const char* name : g_font_file_names) {
            snprintf(path, sizeof path, FONT_FILE_FORMAT, dir, name);
            if (access(path, F_OK) != 0) continue;
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "%s\n", path);
            read(path);
        }
    }
}

// Call with the glyph lock held. Pointers obtained from this map's find function are dead
// afterwards. Keys without a glyph need no test, as free accepts null.
void FreeMap(Map& m) {
    for (auto& kv : m) free(kv.second);
    m.clear();
}

// Adds cp without a glyph when absent; true when it was new.
bool Want(uint32_t cp) {
    // Font records carry 16-bit code points, so a larger one could never be matched; 0 is no
    // character to draw.
    if (cp == 0 || cp > 0xFFFF) return false;
    // emplace leaves an existing entry as it is, so asking again does not lose a loaded glyph.
    return Using().emplace(cp, nullptr).second;
}

// Call with the glyph lock held. Counts new keys, not characters: "AAB" adds 2 to an empty map and
// 0 the next time.
int WantText(const char* text) {
    if (text == nullptr) return 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    int added = 0;
    size_t i = 0;
    uint32_t packed = 0;
    for (int step; (step = NextUtf8(s, &i, &packed)) != 0;) {
        if (step > 0 && Want(utf8_to_unicode(packed))) ++added;
    }
    return added;
}

void* LoaderMain(void*) {
    // The kernel keeps 15 characters of a thread name.
    prctl(PR_SET_NAME, "font_get_using_thread", 0, 0, 0);
    font_get_using_data();
    CAM_LOG_AS("font_get_using_thread", DEBUG_LEVEL_INFO, "exit main loop\n\n");
    Loaders& l = L();
    {
        std::lock_guard<std::mutex> g(l.m);
        // Lowered after the files are read, so whoever WaitFontLoaders releases finds the glyphs
        // in place.
        --l.running;
    }
    l.cv.notify_all();
    return nullptr;
}

}  // namespace

CFontMutex& GlyphLock() { return g_glyph_lock; }

// Adds to what the map already holds; the result is the total, not the number of glyphs read by
// this call.
uint32_t LoadFullMap() {
    EachFontFile("font_init", [](const char* path) { ReadInto(path, false, "ReadFont"); });
    FontLockGuard g(g_glyph_lock);
    return static_cast<uint32_t>(Full().size());
}

void ForEachGlyph(void (*f)(const CHAR_STRU* glyph, void* arg), void* arg) {
    FontLockGuard g(g_glyph_lock);
    for (const auto& kv : Full()) f(kv.second, arg);
}

size_t UsingMapKeys() {
    FontLockGuard g(g_glyph_lock);
    return Using().size();
}

void WaitFontLoaders() {
    Loaders& l = L();
    std::unique_lock<std::mutex> g(l.m);
    l.cv.wait(g, [&] { return l.running == 0; });
}

}  // namespace camcore::osd

using namespace camcore;
using namespace camcore::osd;

extern "C" {

// Each row is two bytes with the leftmost pixel in the high bit: x = 10, y = 3 tests byte 7 with
// 0x20. The result is that bit's own value, so compare it with zero and not with 1. A point
// outside the mask counts as unset.
int GetMaskStatus(const uint8_t* mask, int x, int y) {
    if (mask == nullptr || x < 0 || y < 0 || x >= FONT_GLYPH_SIZE || y >= FONT_GLYPH_SIZE) return 0;
    return mask[y * 2 + x / 8] & (0x80 >> (x % 8));
}

int ReadFont(const char* path) { return ReadInto(path, false, __FUNCTION__); }

int ReadFontToUsing(const char* path) { return ReadInto(path, true, __FUNCTION__); }

// Returns 0 and sets the mark even when no font file was found; the logged count is what tells the
// difference.
int font_init(void) {
    const uint32_t n = LoadFullMap();
    g_fonts_loaded.store(true);
    // The converters trust the loaded mark, so it follows the codec files;
    // under the codecs lock, so no conversion's own load and unload crosses it.
    codec::LockCodecs();
    codec_init();
    UnLockCodecs();
    CAM_INFO("Get char count=%u\n\n", n);
    return 0;
}

// The lock ends with the call, but the pointer still belongs to the map: it must not be freed, nor
// used after font_deinit.
const CHAR_STRU* font_find(uint32_t cp) {
    FontLockGuard g(g_glyph_lock);
    auto it = Full().find(cp);
    return it == Full().end() ? nullptr : it->second;
}

// Frees the full map only. The using map and the codec table stay loaded.
void font_deinit(void) {
    {
        FontLockGuard g(g_glyph_lock);
        FreeMap(Full());
    }
    g_fonts_loaded.store(false);
    CAM_INFO("OK\n\n");
}

int font_is_loaded(void) { return g_fonts_loaded.load() ? 1 : 0; }

// Registers the characters of text and of the words and digits that the clock needs, then loads
// glyphs if any were new. Returns the number of new characters.
int font_check_using(const char* text, int background) {
    int added = 0;
    std::string keys;
    {
        FontLockGuard g(g_glyph_lock);
        added += WantText(text);
        // Stops at 7 because the eighth entry is the empty word. The English words need no pass of
        // their own: the ASCII range below covers their letters.
        for (int d = 0; d < 7; ++d) {
            added += WantText(week_day_chs[d]);
            added += WantText(week_day_rus[d]);
        }
        added += WantText(am_pm_chs[0]) + WantText(am_pm_chs[1]);
        for (uint32_t cp = 32; cp <= 127; ++cp) added += Want(cp) ? 1 : 0;
        // With nothing new the font files are not read, which keeps repeated calls with a known
        // text cheap.
        if (added == 0) return 0;
        char cell[8];
        for (const auto& kv : Using()) {
            snprintf(cell, sizeof cell, "%04x ", static_cast<unsigned>(kv.first));
            // A key prints as five characters, such as "4e2d ", so the log holds the 102 lowest
            // keys at most.
            if (keys.size() + strlen(cell) > 512) break;
            keys += cell;
        }
    }
    std::string hex;
    char cell[4];
    for (const char* p = text ? text : ""; *p; ++p) {
        snprintf(cell, sizeof cell, "%02x ", static_cast<unsigned>(static_cast<uint8_t>(*p)));
        hex += cell;
    }
    CAM_ERR("utf8: %s\n", hex.c_str());
    CAM_ERR("alll unicode: %s\n", keys.c_str());
    // In the background the call returns at once, and font_find_using may give null until the
    // loader has run. Otherwise the files have been read on return. Both come after the lock is
    // released, since ReadInto takes it again.
    if (background) {
        start_font_get_using_thread();
    } else {
        font_get_using_data();
    }
    return added;
}

int font_get_using_data(void) {
    EachFontFile(__FUNCTION__, [](const char* path) { ReadInto(path, true, "ReadFontToUsing"); });
    return 0;
}

int start_font_get_using_thread(void) {
    Loaders& l = L();
    {
        std::lock_guard<std::mutex> g(l.m);
        // Counted before the thread exists: a fast loader could otherwise lower the count first,
        // and WaitFontLoaders could return while one is still starting.
        ++l.running;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins a loader; the count in Loaders is the way to wait for it.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t t;
    // pthread_create returns its error and does not set errno, hence strerror(err) below.
    const int err = pthread_create(&t, &attr, LoaderMain, nullptr);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        {
            std::lock_guard<std::mutex> g(l.m);
            --l.running;
        }
        l.cv.notify_all();
        CAM_ERR("Create thread failed, err=%s\n\n", strerror(err));
        return -1;
    }
    return 0;
}

// Null means either that the character was never asked for or that its glyph has not been read.
const CHAR_STRU* font_find_using(uint32_t cp) {
    FontLockGuard g(g_glyph_lock);
    auto it = Using().find(cp);
    return it == Using().end() ? nullptr : it->second;
}

// The keys go too, so the next font_check_using sees its characters as new and reads the files
// again.
void font_deinit_usingmap(void) {
    FontLockGuard g(g_glyph_lock);
    FreeMap(Using());
}

}  // extern "C"
