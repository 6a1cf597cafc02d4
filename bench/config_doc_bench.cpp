// Writing and reading the whole configuration document, each beside its
// anchors on the same text in the same loop: ixmlParseBuffer alone (what a
// plain DOM parse costs) and memcpy (what touching the bytes costs).  The
// "ratio_*" counters are our time over the anchor's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "camcore/config.h"
#include "config/document.h"
#include "util/xml_doc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ns(Clock::time_point from, Clock::time_point to) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count());
}

std::string Write(const GlobalConfig* c) {
    std::string text;
    camcore::cfg::WriteDocument(c, 0, true, &text);
    return text;
}

bool Read(const std::string& text, GlobalConfig* c) {
    IXML_Document* doc = camcore::xml::Parse(text);
    if (doc == nullptr) return false;
    const bool ok = camcore::cfg::ReadDocument(doc, c);
    ixmlDocument_free(doc);
    return ok;
}

// Every byte set, texts at their longest, then taken through the reader so
// that every value is one the reader keeps: a fully populated record.  The
// text stays ASCII, so ixml alone can parse the same text.
const GlobalConfig& Populated() {
    static const std::unique_ptr<GlobalConfig> c = [] {
        std::unique_ptr<GlobalConfig> full(new GlobalConfig);
        memset(full.get(), 'A', sizeof(GlobalConfig));
        std::unique_ptr<GlobalConfig> read(new GlobalConfig);
        if (!Read(Write(full.get()), read.get())) abort();
        return read;
    }();
    return *c;
}

// While sections are still described only in part the document is short;
// it is padded with copies of its first section to the size of a full
// document, so the reading figures are for a realistic size.
const std::string& Text() {
    static const std::string text = [] {
        const std::string doc = Write(&Populated());
        const size_t from = doc.find("<SystemConfig>"), to = doc.find("</SystemConfig>\r\n") + 17;
        const std::string section = doc.substr(from, to - from);
        std::string padded = doc.substr(0, to);
        while (padded.size() < 64 * 1024) padded += section;
        return padded + doc.substr(to);
    }();
    return text;
}

void BM_WriteDocument(benchmark::State& state) {
    const GlobalConfig& c = Populated();
    const size_t size = Write(&c).size();
    std::unique_ptr<char[]> copy(new char[size]);
    double ours = 0, copied = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::string text;
        camcore::cfg::WriteDocument(&c, 0, true, &text);
        benchmark::DoNotOptimize(text.data());
        const auto t1 = Clock::now();
        memcpy(copy.get(), text.data(), size);
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        ours += Ns(t0, t1);
        copied += Ns(t1, t2);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["doc_bytes"] = static_cast<double>(size);
    state.counters["ratio_memcpy"] = copied > 0 ? ours / copied : 0.0;
}
BENCHMARK(BM_WriteDocument);

void BM_ReadDocument(benchmark::State& state) {
    const std::string& text = Text();
    std::unique_ptr<GlobalConfig> c(new GlobalConfig);
    std::unique_ptr<char[]> copy(new char[text.size()]);
    double ours = 0, ixml = 0, copied = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!Read(text, c.get())) state.SkipWithError("document not read");
        benchmark::DoNotOptimize(c.get());
        const auto t1 = Clock::now();
        IXML_Document* doc = ixmlParseBuffer(text.c_str());
        benchmark::DoNotOptimize(doc);
        ixmlDocument_free(doc);
        const auto t2 = Clock::now();
        memcpy(copy.get(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
        const auto t3 = Clock::now();
        ours += Ns(t0, t1);
        ixml += Ns(t1, t2);
        copied += Ns(t2, t3);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["doc_bytes"] = static_cast<double>(text.size());
    state.counters["ratio_ixml"] = ixml > 0 ? ours / ixml : 0.0;
    state.counters["ratio_memcpy"] = copied > 0 ? ours / copied : 0.0;
}
BENCHMARK(BM_ReadDocument);

// The byte-transparent, bounded pass before ixml, alone.
void BM_ParseOnly(benchmark::State& state) {
    const std::string& text = Text();
    double ours = 0, ixml = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        IXML_Document* a = camcore::xml::Parse(text);
        benchmark::DoNotOptimize(a);
        ixmlDocument_free(a);
        const auto t1 = Clock::now();
        IXML_Document* b = ixmlParseBuffer(text.c_str());
        benchmark::DoNotOptimize(b);
        ixmlDocument_free(b);
        const auto t2 = Clock::now();
        ours += Ns(t0, t1);
        ixml += Ns(t1, t2);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["ratio_ixml"] = ixml > 0 ? ours / ixml : 0.0;
}
BENCHMARK(BM_ParseOnly);

// Text building grows linearly: n whole documents into one text.
void BM_WriteScaling(benchmark::State& state) {
    const GlobalConfig& c = Populated();
    const int copies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string text;
        for (int k = 0; k < copies; ++k) camcore::cfg::WriteDocument(&c, 0, true, &text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetComplexityN(copies);
}
BENCHMARK(BM_WriteScaling)->RangeMultiplier(4)->Range(1, 256)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
