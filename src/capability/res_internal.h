// Shared pieces of the resolution table modules.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "camcore/capability.h"

namespace camcore {
namespace res {

// Whether a device flag file exists; tested once per process and kept, so a
// process sees one consistent choice of tables.
bool Flag(const char* path);

// Whether the customer variant code (read once per process) has the variant.
bool HasVariant(int variant);

// A stable library copy of a text (equal texts share one copy), for names
// that callers hand in and entries keep pointing at.
const char* Intern(const char* text);

// Entries before the terminator: counting and listing stop at a null name.
int CountEntries(const VideoResEntry* table);
// Entries the adjusting loops visit: up to the first null codec.
int CountAdjustable(const VideoResEntry* table);

// Width of a resolution name (GetVideoSize).
int NameWidth(const char* name);

// One "%d" of [p, end): blanks, a sign, digits; p moves past it.  False when
// there is no number.  *overflow is set for a value beyond int and never
// cleared; while it is set, *out is 0.
bool ScanInt(const char*& p, const char* end, int32_t* out, bool* overflow);

// One parsed line of the custom resolution file.
struct CustomLine {
    std::string name;
    std::string codec;
    int32_t words[10];  // stream .. display max fps
};

// Parses the text of the custom resolution file.  `cut` says the text was
// cut at the read limit (its last line may be incomplete).  False when the
// file counts as malformed; lines that cannot be used safely are skipped
// with a message.  At most `max_entries` entries are kept.
bool ParseCustomText(const char* data, size_t len, bool cut, size_t max_entries,
                     std::vector<CustomLine>* out);

// The custom table as the library keeps it: entries with their own 16-byte
// name and codec buffers, ended by the terminator.  Null without memory.
VideoResEntry* BuildCustomTable(const std::vector<CustomLine>& lines);
// Frees a table of BuildCustomTable (the library keeps its own for life).
void FreeCustomTable(VideoResEntry* table);

// Appends the resolution list items of `table` (up to its first null name):
// "name,codec,stream,bitrate,min,max,fps,min fps,display max fps,flag,default;".
// no_h265 leaves out codecs beginning with "H265"; add_h265 follows each item
// with a copy whose codec is "H265".
void AppendListText(std::string* out, const VideoResEntry* table, bool no_h265, bool add_h265);
bool IsH265(const char* codec);

// Limits of the custom file.
constexpr size_t kCustomReadLimit = 10000;
constexpr size_t kCustomLineMax = 127;
constexpr size_t kCustomLineMin = 20;
constexpr size_t kTableCapacity = VIDEO_RES_MAX_ENTRIES;  // terminator included

// Loads the fake names as InitFakeResolution does and gives them to `copy`,
// a fresh copy of the real table (renamed on every call).  False when no
// names are loaded.
bool AdvertiseFakeNames(VideoResEntry* copy);

// Whether a text may stand in the resolution list: no separators of the
// list (',' ';'), no control bytes, shorter than `size`.
bool ListSafeText(const std::string& text, size_t size);

}  // namespace res
}  // namespace camcore
