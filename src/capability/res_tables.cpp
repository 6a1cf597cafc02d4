// The built-in capability tables (data in res_tables.inc).
#include <stddef.h>

#include "camcore/capability.h"

// Two text pointers, then ten 32-bit words: 48 bytes on the camera.
static_assert(offsetof(VideoResEntry, name) == 0, "name first");
// Offsets are counted in pointer sizes so that the checks hold on 32-bit and 64-bit builds alike:
// codec lies at 4 or at 8.
static_assert(offsetof(VideoResEntry, codec) == sizeof(void*), "codec second");
static_assert(offsetof(VideoResEntry, stream) == 2 * sizeof(void*), "words after the texts");
static_assert(offsetof(VideoResEntry, bitrate) == 2 * sizeof(void*) + 4, "bitrate");
static_assert(offsetof(VideoResEntry, max_fps) == 2 * sizeof(void*) + 24, "max fps");
static_assert(offsetof(VideoResEntry, is_default) == 2 * sizeof(void*) + 32, "default");
static_assert(offsetof(VideoResEntry, display_max_fps) == 2 * sizeof(void*) + 36, "display max fps");
static_assert(sizeof(VideoResEntry) == 2 * sizeof(void*) + 40, "no padding");
static_assert(sizeof(void*) != 4 || sizeof(VideoResEntry) == 48, "12 words on a 32-bit ABI");
static_assert(sizeof(FakeResolution) == 64, "two 32-byte texts");

#define RES_TABLE(n) VideoResEntry res_list_t##n[] = {
// Rows are filled by position, so the arguments must follow the member order of VideoResEntry;
// disp comes last although it is also a rate.
#define RES_ROW(name, codec, stream, br, min_br, max_br, fps, min_fps, max_fps, flag, def, disp) \
    {name, codec, stream, br, min_br, max_br, fps, min_fps, max_fps, flag, def, disp},
// The null name is what ends the walks over a table, so each table has to close with this row.
#define RES_END(n) {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

extern "C" {
#include "capability/res_tables.inc"
}
