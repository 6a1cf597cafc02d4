// The device's custom resolution file: parsing, the table built from it, and
// what the library does with the entries (sizes of their names, the run-time
// adjustments, the list text clients read).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "capability/res_internal.h"

namespace {

// Every entry gives one list item of exactly eleven fields.
void CheckList(const std::string& text, size_t entries) {
    size_t items = 0, commas = 0;
    for (char c : text) {
        if (c == ',') ++commas;
        if (c != ';') continue;
        if (commas != 10) abort();
        commas = 0;
        ++items;
    }
    if (items != entries || commas != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace camcore::res;
    size_t len = std::min(size, kCustomReadLimit);
    std::vector<CustomLine> lines;
    if (!ParseCustomText(reinterpret_cast<const char*>(data), len, size > len, kTableCapacity - 1, &lines))
        return 0;
    if (lines.size() > kTableCapacity - 1) abort();
    for (const CustomLine& l : lines) {
        if (!ListSafeText(l.name, VIDEO_RES_TEXT_SIZE) || !ListSafeText(l.codec, VIDEO_RES_TEXT_SIZE)) abort();
    }
    VideoResEntry* table = BuildCustomTable(lines);
    if (table == nullptr) return 0;
    int n = CountEntries(table);
    if (n != static_cast<int>(lines.size()) || CountAdjustable(table) != n) abort();
    for (int i = 0; i < n; ++i) {
        if (lines[i].name != table[i].name || lines[i].codec != table[i].codec) abort();
        int w = 0, h = 0;
        ResGetDmt(table[i].name, 0, &w, &h);
    }
    SetBitrateAlign(table);
    SetMaxFps(table, 0, 15);
    SetMinFps(table, 1, 8);
    SetVideoEntryDefault(table);
    SetDefaultEncode(table, 1, "H264", n > 0 ? table[0].name : "");
    if (n > 0) SetFakeRes(table, table[0].stream, table[0].name, "FAKE");
    std::string text;
    AppendListText(&text, table, false, true);
    CheckList(text, 2 * static_cast<size_t>(n));
    text.clear();
    AppendListText(&text, table, true, false);
    size_t kept = 0;
    for (int i = 0; i < n; ++i) kept += IsH265(table[i].codec) ? 0 : 1;
    CheckList(text, kept);
    FreeCustomTable(table);
    return 0;
}
