// The time overlay redraw beside memset of the same region bitmap, and the
// luma copies beside memcpy of the same bytes.
//
// The redraw is the multi-line date and time text at scales 1, 4 and 12 into
// the bitmap the layout sizes for it on a 3840 x 2160 picture, outlined, as
// the media server redraws it each second; lib_ns_per_px is per bitmap
// pixel (the second argument 1: a region of the whole 3840 x 2160 picture,
// cleared each time), and pct_core_3_streams the share of one core that three streams'
// redraws once a second take (the goal: below 1).
//
// Run inside tools/sandbox/camcore-sandbox: the glyph files go to /opt/ch.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/osd.h"
#include "paired.h"

namespace {

using camcore_bench::Paired;

const char kTimeText[] = "2024-03-05 14:07:09^Tuesday  PM";

bool InstallGlyphs() {
    static const bool ok = [] {
        const std::string dir = std::string(CAMCORE_TOOLS_DIR) + "/../osd-data/";
        bool any = false;
        for (const char* n : {"unicode_16x16-en.font", "unicode_16x16-ch.font"}) {
            std::ifstream in(dir + n, std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::ofstream out(std::string("/opt/ch/") + n, std::ios::binary);
            out << data;
            any = any || (!data.empty() && out.good());
        }
        debug_setlevel(0);
        font_check_using(kTimeText, 0);
        return any;
    }();
    return ok;
}

void BM_TimeRedraw(benchmark::State& state) {
    if (!InstallGlyphs()) {
        state.SkipWithError("no glyph files (build osd-data; run in the sandbox)");
        return;
    }
    const float scale = static_cast<float>(state.range(0));
    OsdBmpGeometry g = {};
    g.factor = scale;
    getBmpSize(3840, 2160, 0, 0, kTimeText, &g, 0, 0, 0, 0);
    if (state.range(1)) {  // a region as large as the picture
        g.width = 3840;
        g.height = 2160;
    }
    const size_t bytes = static_cast<size_t>(g.width) * static_cast<size_t>(g.height) * GetRegionBmpPixcelBytes() / 8;
    std::vector<uint8_t> bmp(bytes), ref(bytes);
    Paired(
        state,
        [&] {
            osd_reset_bitmap(g.width, g.height, bmp.data(), 0);
            osd_draw_mline(g.width, g.height, g.width, g.height, bmp.data(), kTimeText, 2, 1, 0, 0, 0, 0, 0, 0, scale);
            benchmark::DoNotOptimize(bmp.data());
        },
        [&] {
            memset(ref.data(), 0, bytes);
            benchmark::DoNotOptimize(ref.data());
        });
    const double px = static_cast<double>(g.width) * g.height;
    state.counters["bitmap_px"] = px;
    state.counters["lib_ns_per_px"] = state.counters["lib_ns"] / px;
    state.counters["pct_core_3_streams"] = state.counters["lib_ns"] * 3 / 1e9 * 100;
}
BENCHMARK(BM_TimeRedraw)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({12, 0})
    ->Args({1, 1})
    ->Args({12, 1})
    ->Unit(benchmark::kMicrosecond);

std::vector<uint8_t>& Plane() {
    static std::vector<uint8_t> p = [] {
        std::vector<uint8_t> v(1920u * 1080u);
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 31);
        return v;
    }();
    return p;
}

void BM_LumaFill(benchmark::State& state) {
    std::vector<uint8_t>& p = Plane();
    YUV_BUFFER_S rec = {};
    std::vector<uint8_t> dst(p.size());
    Paired(
        state,
        [&] {
            rec.valid = 0;
            return YUV_FillYBuffer(p.data(), static_cast<uint32_t>(p.size()), &rec, 1920, 1080) == 0;
        },
        [&] {
            memcpy(dst.data(), p.data(), p.size());
            benchmark::DoNotOptimize(dst.data());
        },
        1, static_cast<int64_t>(p.size()));
    free(rec.buffer);
}
BENCHMARK(BM_LumaFill)->Unit(benchmark::kMicrosecond);

// The centre quarter: 540 rows of 960 bytes against one memcpy of as many.
void BM_LumaCrop(benchmark::State& state) {
    std::vector<uint8_t>& p = Plane();
    YUV_BUFFER_S rec = {};
    const int32_t crop[4] = {25, 25, 50, 50};
    const size_t n = 960u * 540u;
    std::vector<uint8_t> dst(n);
    Paired(
        state,
        [&] {
            rec.valid = 0;
            return YUV_FillYBuffer_ex(p.data(), static_cast<uint32_t>(p.size()), &rec, 1920, 1080, crop, nullptr) == 0;
        },
        [&] {
            memcpy(dst.data(), p.data() + 270u * 1920u + 480u, n);
            benchmark::DoNotOptimize(dst.data());
        },
        1, static_cast<int64_t>(n));
    free(rec.buffer);
}
BENCHMARK(BM_LumaCrop)->Unit(benchmark::kMicrosecond);

// A full-width band (rows 108 to 323), one run of bytes in the plane.
void BM_LumaBand(benchmark::State& state) {
    std::vector<uint8_t>& p = Plane();
    YUV_BUFFER_S rec = {};
    const int32_t crop[4] = {80, 10, 40, 20};
    const size_t n = 1920u * 216u;
    std::vector<uint8_t> dst(n);
    Paired(
        state,
        [&] {
            rec.valid = 0;
            return YUV_FillYBuffer_ex(p.data(), static_cast<uint32_t>(p.size()), &rec, 1920, 1080, crop, nullptr) == 0;
        },
        [&] {
            memcpy(dst.data(), p.data() + 108u * 1920u, n);
            benchmark::DoNotOptimize(dst.data());
        },
        1, static_cast<int64_t>(n));
    free(rec.buffer);
}
BENCHMARK(BM_LumaBand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
