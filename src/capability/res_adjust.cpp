// In-place adjustments of capability tables.
#include <stdint.h>
#include <string.h>

#include "camcore/capability.h"
#include "capability/res_internal.h"

namespace {

// Edits a table of resolution entries in place, where a null codec ends the table. Most setters go
// through ForStream, which hands each entry of one stream to a small lambda, and entries are
// picked by comparing name or codec text. A null table gives -1; a stream or name that matches
// nothing still gives 0.
bool SameText(const char* a, const char* b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }

// Calls f on every entry of the stream, up to the first null codec.
template <typename F>
void ForStream(VideoResEntry* table, int stream, F f) {
    for (VideoResEntry* e = table; e->codec != nullptr; ++e) {
        if (e->stream == stream) f(*e);
    }
}

// Rounds up to a multiple of step; a value that would leave int stays.
int32_t RoundUp(int32_t value, int64_t step) {
    // The remainder takes the sign of the value, so a negative one is rounded up by dropping it:
    // -100 with step 32 leaves -4 and becomes -96. The 64-bit sum cannot overflow before the range
    // check.
    int64_t v = value;
    int64_t r = v % step;
    if (r == 0) return value;
    int64_t up = r > 0 ? v + (step - r) : v - r;
    return up > INT32_MAX ? value : static_cast<int32_t>(up);
}

// Multiples of 1000 go to the next multiple of 1024, others to the next multiple of 32: 2000
// becomes 2048, 500 becomes 512, and 0 stays.
int32_t AlignBitrate(int32_t value) { return RoundUp(value, value % 1000 == 0 ? 1024 : 32); }

}  // namespace

extern "C" {

int SetDefaultEncode(VideoResEntry* table, int stream, const char* codec, const char* name) {
    if (table == nullptr) return -1;
    bool matched = false;
    ForStream(table, stream, [&](VideoResEntry& e) {
        bool hit = SameText(e.codec, codec) && SameText(e.name, name);
        // Misses are cleared too, so an earlier default of this stream goes away; several equal
        // entries would all be marked.
        e.is_default = hit ? 1 : 0;
        matched = matched || hit;
    });
    // Without a match, which includes a null codec or name, the stream's first entry becomes the
    // default.
    if (!matched) {
        bool first = true;
        ForStream(table, stream, [&](VideoResEntry& e) {
            if (first) e.is_default = 1;
            first = false;
        });
    }
    return 0;
}

int SetDefaultFps(VideoResEntry* table, int stream, const char* name, int fps) {
    if (table == nullptr) return -1;
    ForStream(table, stream, [&](VideoResEntry& e) {
        if (SameText(e.name, name)) e.fps = fps;
    });
    return 0;
}

int SetMinFps(VideoResEntry* table, int stream, int fps) {
    if (table == nullptr) return -1;
    ForStream(table, stream, [&](VideoResEntry& e) { e.min_fps = fps; });
    return 0;
}

int SetMaxFps(VideoResEntry* table, int stream, int fps) {
    if (table == nullptr) return -1;
    ForStream(table, stream, [&](VideoResEntry& e) {
        e.max_fps = fps;
        // The current rate is only lowered and the display limit only raised. With fps 25 and
        // display 30, a limit of 20 gives 20 and 30, while 60 gives 25 and 60.
        if (fps < e.fps) e.fps = fps;
        if (fps > e.display_max_fps) e.display_max_fps = fps;
    });
    return 0;
}

int SetMaxDisplayFps(VideoResEntry* table, int stream, int fps) {
    if (table == nullptr) return -1;
    ForStream(table, stream, [&](VideoResEntry& e) { e.display_max_fps = fps; });
    return 0;
}

int SetBitrateAlign(VideoResEntry* table) {
    if (table == nullptr) return -1;
    for (VideoResEntry* e = table; e->codec != nullptr; ++e) {
        e->min_bitrate = AlignBitrate(e->min_bitrate);
        e->max_bitrate = AlignBitrate(e->max_bitrate);
    }
    return 0;
}

int SetVideoEntryForQQ(VideoResEntry* table) {
    if (table == nullptr) return -1;
    if (!camcore::res::Flag("/opt/ch/qq_connect")) return 0;
    // The literal lives as long as the process, so entries may point at it.
    for (VideoResEntry* e = table; e->codec != nullptr; ++e) e->codec = "H264";
    return 0;
}

int SetVideoEntryDefault(VideoResEntry* table) {
    if (table == nullptr) return -1;
    for (int stream = 0; stream <= 1; ++stream) {
        VideoResEntry* first = nullptr;
        bool marked = false;
        ForStream(table, stream, [&](VideoResEntry& e) {
            if (first == nullptr) first = &e;
            if (e.is_default != 0) marked = true;
        });
        // An existing mark is kept; only a stream without one gets its first entry marked.
        if (!marked && first != nullptr) first->is_default = 1;
    }
    return 0;
}

int SetFakeRes(VideoResEntry* table, int stream, const char* true_name, const char* fake_name) {
    if (table == nullptr || true_name == nullptr || fake_name == nullptr) return -1;
    if (strcmp(true_name, fake_name) == 0) return 0;
    // The entries keep pointing at the name after the caller's buffer is gone.
    const char* kept = camcore::res::Intern(fake_name);
    // Every entry of the stream with that name is renamed, whatever its codec.
    ForStream(table, stream, [&](VideoResEntry& e) {
        if (SameText(e.name, true_name)) e.name = kept;
    });
    return 0;
}

}  // extern "C"
