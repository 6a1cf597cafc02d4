// The GB2312 text converters beside iconv(3) on the same text: warm (codec
// map resident, and the conversion cache missed or hit) and cold (the map
// loaded and freed by each call, as when no process keeps it; iconv opens
// and closes its descriptor each call).  Diagnostics are off, as on a
// camera whose level mask holds no progress bit.
//
// Run inside tools/sandbox/camcore-sandbox: the codec file goes to /opt/ch.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "camcore/charset.h"
#include "camcore/diag.h"
#include "paired.h"

namespace {

using camcore_bench::Paired;

// An overlay title or wireless name: mostly Chinese, some ASCII; 53
// characters, 125 bytes of UTF-8 and 89 of GB2312.
const std::string& Utf8Text() {
    static const std::string t = "北京市朝阳区建国路88号 Camera-01 大门口监控点 通道一 二〇二六年十二月二十五日 星期五 下午";
    return t;
}

std::string IconvOnce(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 2 + 8, '\0');
    char* ip = const_cast<char*>(in.data());
    char* op = &out[0];
    size_t il = in.size(), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

const std::string& GbText() {
    static const std::string t = IconvOnce("GBK", "UTF-8", Utf8Text());
    return t;
}

// A text converted before, served from the cache.
const std::string& CachedText() {
    static const std::string t = "大门口 Camera-02";
    return t;
}

bool Setup() {
    static const bool ok = [] {
        if (getenv("CAMCORE_SANDBOX") == nullptr) {
            fprintf(stderr, "run inside tools/sandbox/camcore-sandbox: the codec file goes to /opt/ch\n");
            return false;
        }
        const std::string src = std::string(CAMCORE_TOOLS_DIR) + "/../osd-data/unicode_16x16-ch.font.codecmap";
        std::ifstream in(src, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream("/opt/ch/unicode_16x16-ch.font.codecmap", std::ios::binary) << data;
        debug_setlevel(0);
        // Nine other texts and the cached one fill the cache, so the bench
        // text walks the map.
        char out[CODEC_STR_OUT_SIZE];
        for (int i = 0; i < UTF8_GB2312_MAP_SLOTS - 1; ++i) str_utf8_2_gb2312(("中" + std::to_string(i)).c_str(), out);
        const std::string gb = IconvOnce("GBK", "UTF-8", CachedText());
        utf8_2_gb2312_map_add(CachedText().c_str(), gb.c_str(), static_cast<int>(gb.size()));
        return !data.empty();
    }();
    return ok;
}

// iconv on a descriptor held open, as a process that converts often would.
struct HeldIconv {
    iconv_t cd;
    HeldIconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~HeldIconv() { iconv_close(cd); }
    size_t Run(const std::string& in, char* out, size_t size) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in.data());
        char* op = out;
        size_t il = in.size(), ol = size;
        iconv(cd, &ip, &il, &op, &ol);
        return size - ol;
    }
};

size_t IconvCold(const char* to, const char* from, const std::string& in, char* out, size_t size) {
    HeldIconv h(to, from);
    return h.Run(in, out, size);
}

void BM_Utf8ToGb2312_Warm_vs_iconv(benchmark::State& state) {
    if (!Setup()) return state.SkipWithError("not on a scratch device");
    codec_init();
    HeldIconv ref("GBK", "UTF-8");
    char a[CODEC_STR_OUT_SIZE], b[CODEC_STR_OUT_SIZE * 2];
    const std::string& text = Utf8Text();
    Paired(
        state, [&] { return str_utf8_2_gb2312(text.c_str(), a) == static_cast<int>(GbText().size()); },
        [&] { return ref.Run(text, b, sizeof b) == GbText().size(); }, 16, static_cast<int64_t>(text.size()));
    codec_deinit();
}
BENCHMARK(BM_Utf8ToGb2312_Warm_vs_iconv);

// The same text converted before: served from the cache.
void BM_Utf8ToGb2312_WarmCached_vs_iconv(benchmark::State& state) {
    if (!Setup()) return state.SkipWithError("not on a scratch device");
    codec_init();
    const std::string& text = CachedText();
    char a[CODEC_STR_OUT_SIZE], b[CODEC_STR_OUT_SIZE * 2];
    HeldIconv ref("GBK", "UTF-8");
    Paired(
        state, [&] { return str_utf8_2_gb2312(text.c_str(), a) > 0; }, [&] { return ref.Run(text, b, sizeof b) > 0; },
        16, static_cast<int64_t>(text.size()));
    codec_deinit();
}
BENCHMARK(BM_Utf8ToGb2312_WarmCached_vs_iconv);

void BM_Gb2312ToUtf8_Warm_vs_iconv(benchmark::State& state) {
    if (!Setup()) return state.SkipWithError("not on a scratch device");
    codec_init();
    HeldIconv ref("UTF-8", "GBK");
    char a[CODEC_STR_OUT_SIZE], b[CODEC_STR_OUT_SIZE * 2];
    const std::string& text = GbText();
    Paired(
        state, [&] { return str_gb2312_2_utf8(text.c_str(), a, sizeof a) == static_cast<int>(Utf8Text().size()); },
        [&] { return ref.Run(text, b, sizeof b) == Utf8Text().size(); }, 16, static_cast<int64_t>(text.size()));
    codec_deinit();
}
BENCHMARK(BM_Gb2312ToUtf8_Warm_vs_iconv);

void BM_Utf8ToGb2312_Cold_vs_iconv(benchmark::State& state) {
    if (!Setup()) return state.SkipWithError("not on a scratch device");
    codec_deinit();
    char a[CODEC_STR_OUT_SIZE], b[CODEC_STR_OUT_SIZE * 2];
    const std::string& text = Utf8Text();
    Paired(
        state, [&] { return str_utf8_2_gb2312(text.c_str(), a) == static_cast<int>(GbText().size()); },
        [&] { return IconvCold("GBK", "UTF-8", text, b, sizeof b) == GbText().size(); }, 1,
        static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToGb2312_Cold_vs_iconv)->Unit(benchmark::kMicrosecond);

void BM_Gb2312ToUtf8_Cold_vs_iconv(benchmark::State& state) {
    if (!Setup()) return state.SkipWithError("not on a scratch device");
    codec_deinit();
    char a[CODEC_STR_OUT_SIZE], b[CODEC_STR_OUT_SIZE * 2];
    const std::string& text = GbText();
    Paired(
        state, [&] { return str_gb2312_2_utf8(text.c_str(), a, sizeof a) == static_cast<int>(Utf8Text().size()); },
        [&] { return IconvCold("UTF-8", "GBK", text, b, sizeof b) == Utf8Text().size(); }, 1,
        static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Gb2312ToUtf8_Cold_vs_iconv)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
