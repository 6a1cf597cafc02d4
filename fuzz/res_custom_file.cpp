// The device's custom resolution file: parsing, then what the library does
// with the entries (sizes of their names, bit-rate alignment, the list).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "camcore/capability.h"
#include "capability/res_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace camcore::res;
    size_t len = std::min(size, kCustomReadLimit);
    std::vector<CustomLine> lines;
    if (!ParseCustomText(reinterpret_cast<const char*>(data), len, size > len, kTableCapacity - 1, &lines))
        return 0;
    if (lines.size() > kTableCapacity - 1) abort();
    std::vector<VideoResEntry> table;
    for (const CustomLine& l : lines) {
        if (!ListSafeText(l.name, VIDEO_RES_TEXT_SIZE) || !ListSafeText(l.codec, VIDEO_RES_TEXT_SIZE)) abort();
        VideoResEntry e{};
        e.name = l.name.c_str();
        e.codec = l.codec.c_str();
        memcpy(&e.stream, l.words, sizeof l.words);
        table.push_back(e);
        int w = 0, h = 0;
        ResGetDmt(e.name, 0, &w, &h);
    }
    table.push_back(VideoResEntry{});
    SetBitrateAlign(table.data());
    SetMaxFps(table.data(), 0, 15);
    SetVideoEntryDefault(table.data());
    SetFakeRes(table.data(), 0, table[0].name ? table[0].name : "", "FAKE");
    return 0;
}
