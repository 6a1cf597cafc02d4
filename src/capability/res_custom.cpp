// The device's own resolution file: extra or replacing table entries.
//
// Each line: name,codec,stream,bitrate,min bitrate,max bitrate,fps,min fps,
// max fps,flag,default,display max fps.  The file is outside input: a line
// that cannot be taken whole (too long, cut by the read limit, holding a NUL,
// a name that does not fit or would break the list text, a number beyond
// int) is skipped with a message; a line without its fields makes the whole
// file unusable, as the installer expects.
#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "capability/res_internal.h"
#include "util/file_io.h"
#include "diag/log.h"

namespace camcore {
namespace res {

namespace {

enum class LineResult { kEntry, kSkip, kMalformed };

LineResult ParseLine(const char* line, size_t len, int number, CustomLine* out) {
    const char* end = line + len;
    const char* c1 = static_cast<const char*>(memchr(line, ',', len));
    const char* c2 = c1 ? static_cast<const char*>(memchr(c1 + 1, ',', static_cast<size_t>(end - c1 - 1))) : nullptr;
    if (c2 == nullptr) {
        CAM_ERR("line %d of %s lacks its name and codec fields\n\n", number, VIDEO_RES_CUSTOM_FILE);
        return LineResult::kMalformed;
    }
    out->name.assign(line, static_cast<size_t>(c1 - line));
    out->codec.assign(c1 + 1, static_cast<size_t>(c2 - c1 - 1));
    const char* p = c2 + 1;
    bool overflow = false;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            if (p >= end || *p != ',') break;
            ++p;
        }
        if (!ScanInt(p, end, &out->words[i], &overflow)) {
            CAM_ERR("line %d of %s has %d of its ten numbers\n\n", number, VIDEO_RES_CUSTOM_FILE, i);
            return LineResult::kMalformed;
        }
        if (i == 9) {
            if (overflow) {
                CAM_ERR("skip line %d of %s: number out of range\n\n", number, VIDEO_RES_CUSTOM_FILE);
                return LineResult::kSkip;
            }
            if (!ListSafeText(out->name, VIDEO_RES_TEXT_SIZE) || !ListSafeText(out->codec, VIDEO_RES_TEXT_SIZE)) {
                CAM_ERR("skip line %d of %s: unusable name or codec\n\n", number, VIDEO_RES_CUSTOM_FILE);
                return LineResult::kSkip;
            }
            return LineResult::kEntry;
        }
    }
    CAM_ERR("line %d of %s has fewer than ten numbers\n\n", number, VIDEO_RES_CUSTOM_FILE);
    return LineResult::kMalformed;
}

bool Blank(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (!isspace(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

}  // namespace

bool ParseCustomText(const char* data, size_t len, bool cut, size_t max_entries,
                     std::vector<CustomLine>* out) {
    out->clear();
    size_t pos = 0;
    int number = 0;
    while (pos < len) {
        if (out->size() >= max_entries) {
            if (!Blank(data + pos, len - pos))
                CAM_ERR("%s: only the first %d entries are used\n\n", VIDEO_RES_CUSTOM_FILE, (int)max_entries);
            break;
        }
        ++number;
        const char* line = data + pos;
        const char* lf = static_cast<const char*>(memchr(line, '\n', len - pos));
        size_t raw = lf ? static_cast<size_t>(lf - line) : len - pos;
        pos += raw + (lf ? 1 : 0);
        if (lf == nullptr && cut) {
            CAM_ERR("skip line %d of %s: cut at %u bytes\n\n", number, VIDEO_RES_CUSTOM_FILE,
                    (unsigned)kCustomReadLimit);
            continue;
        }
        // Short lines go by their length as split at line feeds, a CR
        // included; a carriage return then ends the line.
        if (raw < kCustomLineMin) {
            if (!Blank(line, raw)) CAM_ERR("skip line %d of %s: too short\n\n", number, VIDEO_RES_CUSTOM_FILE);
            continue;
        }
        const char* cr = static_cast<const char*>(memchr(line, '\r', raw));
        size_t n = cr ? static_cast<size_t>(cr - line) : raw;
        if (n > kCustomLineMax) {
            CAM_ERR("skip line %d of %s: longer than %u characters\n\n", number, VIDEO_RES_CUSTOM_FILE,
                    (unsigned)kCustomLineMax);
            continue;
        }
        if (memchr(line, '\0', n) != nullptr) {
            CAM_ERR("skip line %d of %s: NUL byte\n\n", number, VIDEO_RES_CUSTOM_FILE);
            continue;
        }
        CustomLine entry;
        switch (ParseLine(line, n, number, &entry)) {
            case LineResult::kEntry: out->push_back(std::move(entry)); break;
            case LineResult::kSkip: break;
            case LineResult::kMalformed: out->clear(); return false;
        }
    }
    return true;
}

// The custom table: entries and their text buffers in one block, kept for
// the life of the process.
struct CustomArea {
    VideoResEntry entries[kTableCapacity];
    char names[kTableCapacity][VIDEO_RES_TEXT_SIZE];
    char codecs[kTableCapacity][VIDEO_RES_TEXT_SIZE];
};

namespace {

enum class CustomState { kNotLooked, kAbsent, kLoaded };
CustomState g_custom_state = CustomState::kNotLooked;
VideoResEntry* g_custom = nullptr;
int g_custom_count = 0;

// Words 2 to 11 of an entry (stream .. display max fps), in file order.
void SetWords(VideoResEntry* e, const int32_t words[10]) {
    e->stream = words[0];
    e->bitrate = words[1];
    e->min_bitrate = words[2];
    e->max_bitrate = words[3];
    e->fps = words[4];
    e->min_fps = words[5];
    e->max_fps = words[6];
    e->flag = words[7];
    e->is_default = words[8];
    e->display_max_fps = words[9];
}

}  // namespace

VideoResEntry* BuildCustomTable(const std::vector<CustomLine>& lines) {
    CustomArea* area = new (std::nothrow) CustomArea();
    if (area == nullptr) return nullptr;
    for (size_t i = 0; i < lines.size() && i < kTableCapacity - 1; ++i) {
        const CustomLine& l = lines[i];
        snprintf(area->names[i], VIDEO_RES_TEXT_SIZE, "%s", l.name.c_str());
        snprintf(area->codecs[i], VIDEO_RES_TEXT_SIZE, "%s", l.codec.c_str());
        VideoResEntry& e = area->entries[i];
        e.name = area->names[i];
        e.codec = area->codecs[i];
        SetWords(&e, l.words);
    }
    // entries is the first member: the table pointer is the area's own.
    return area->entries;
}

void FreeCustomTable(VideoResEntry* table) { delete reinterpret_cast<CustomArea*>(table); }

}  // namespace res
}  // namespace camcore

static_assert(offsetof(camcore::res::CustomArea, entries) == 0, "the table starts the area");

extern "C" VideoResEntry* GetCustVideoResEntry(int* count) {
    using namespace camcore::res;
    if (g_custom_state == CustomState::kNotLooked) {
        g_custom_state = CustomState::kAbsent;
        std::string data;
        std::vector<CustomLine> lines;
        // One byte past the limit tells a longer file apart.
        if (camcore::ReadWholeFile(VIDEO_RES_CUSTOM_FILE, &data, kCustomReadLimit + 1)) {
            bool cut = data.size() > kCustomReadLimit;
            if (cut) data.resize(kCustomReadLimit);
            // A file of comments only is a custom table without entries.
            if (ParseCustomText(data.data(), data.size(), cut, kTableCapacity - 1, &lines)) {
                g_custom = BuildCustomTable(lines);
                if (g_custom != nullptr) {
                    g_custom_count = static_cast<int>(lines.size());
                    g_custom_state = CustomState::kLoaded;
                } else {
                    CAM_ERR("no memory for %s\n\n", VIDEO_RES_CUSTOM_FILE);
                }
            }
        }
    }
    bool loaded = g_custom_state == CustomState::kLoaded;
    if (count != nullptr) *count = loaded ? g_custom_count : 0;
    return loaded ? g_custom : nullptr;
}
