// Writing and reading the whole configuration document, beside ixml's parse
// of the same text and a memcpy of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "camcore/config.h"
#include "config/document.h"
#include "config/xml_doc.h"

namespace {

std::unique_ptr<GlobalConfig> Populated() {
    std::unique_ptr<GlobalConfig> c(new GlobalConfig);
    memset(c.get(), 0, sizeof(GlobalConfig));
    strcpy(c->ConfigVersion, "V3.4.1.20261222");
    strcpy(c->system_config.misc_config.Language, "english & <chinese>");
    c->system_config.maintain_config.Enable = 1;
    c->system_config.maintain_config.Day = 7;
    c->system_config.maintain_config.Time = {3, 30, 0};
    c->system_config.alow_ip_config.Enable = 1;
    c->system_config.alow_ip_config.ipaddr1 = 0x0A01A8C0u;
    c->system_config.alow_ip_config.ipaddr2 = 0x0B01A8C0u;
    return c;
}

std::string Text() {
    std::string text;
    camcore::cfg::WriteDocument(Populated().get(), 0, true, &text);
    return text;
}

// The sections are described only in part yet; the text is padded with
// copies of the system section to the size of a full document, so the
// reading figures are for a realistic size.
std::string FullSizeText() {
    std::string text = Text();
    const size_t from = text.find("<SystemConfig>"), to = text.find("</SystemConfig>\r\n") + 17;
    const std::string section = text.substr(from, to - from);
    std::string padded = text.substr(0, to);
    while (padded.size() < 48 * 1024) padded += section;
    padded += text.substr(to);
    return padded;
}

void BM_WriteDocument(benchmark::State& state) {
    auto c = Populated();
    size_t size = 0;
    for (auto _ : state) {
        std::string text;
        camcore::cfg::WriteDocument(c.get(), 0, true, &text);
        benchmark::DoNotOptimize(text.data());
        size = text.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteDocument);

void BM_ReadDocument(benchmark::State& state) {
    const std::string text = FullSizeText();
    std::unique_ptr<GlobalConfig> c(new GlobalConfig);
    for (auto _ : state) {
        IXML_Document* doc = camcore::xml::Parse(text);
        camcore::cfg::ReadDocument(doc, c.get());
        ixmlDocument_free(doc);
        benchmark::DoNotOptimize(c.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadDocument);

// Anchor: ixml alone on the same (ASCII-clean) text.
void BM_IxmlParseBuffer(benchmark::State& state) {
    const std::string text = FullSizeText();
    for (auto _ : state) {
        IXML_Document* doc = ixmlParseBuffer(text.c_str());
        benchmark::DoNotOptimize(doc);
        ixmlDocument_free(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IxmlParseBuffer);

// Anchor: copying the same text.
void BM_Memcpy(benchmark::State& state) {
    const std::string text = FullSizeText();
    std::unique_ptr<char[]> out(new char[text.size()]);
    for (auto _ : state) {
        memcpy(out.get(), text.data(), text.size());
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Memcpy);

// Writing grows linearly with the text: the same element many times.
void BM_WriteScaling(benchmark::State& state) {
    auto c = Populated();
    const int copies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string text;
        for (int k = 0; k < copies; ++k) camcore::cfg::WriteDocument(c.get(), 0, true, &text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetComplexityN(copies);
}
BENCHMARK(BM_WriteScaling)->RangeMultiplier(4)->Range(1, 256)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
