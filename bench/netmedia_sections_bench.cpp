// Writing and reading the network and media sections, fully populated, each
// beside its anchors in the same loop: ixmlParseBuffer of the same text (a
// plain DOM parse) and memcpy of the same bytes.  "ratio" is our time over
// the anchor's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/config.h"
#include "camcore/diag.h"
#include "config/sections.h"
#include "paired.h"

namespace {

using camcore::cfg::Element;

std::string Write(const Element& e, const void* rec) {
    std::string text;
    camcore::cfg::Write(e, rec, 0, &text);
    return text;
}

// Every byte set, texts at their longest, then taken through the reader so
// that every value is one the reader keeps.  The text stays ASCII, so ixml
// alone parses the same text.
struct Section {
    const Element* element;
    std::vector<uint8_t> rec;
    std::string text;
};

const Section& Populated(const Element& e) {
    static Section network, media;
    Section& s = &e == &camcore::cfg::kMediaConfigElement ? media : network;
    if (s.element == nullptr) {
        debug_setlevel(0);  // the progress lines are not what is measured
        std::vector<uint8_t> full(e.size, 'A');
        s.rec.assign(e.size, 0);
        if (camcore::cfg::ReadFromText(e, Write(e, full.data()).c_str(), s.rec.data(), 0, "bench") != 0) abort();
        s.text = Write(e, s.rec.data());
        s.element = &e;
    }
    return s;
}

void WriteVsMemcpy(benchmark::State& state, const Element* e) {
    const Section& s = Populated(*e);
    std::string out;
    std::vector<char> copy(s.text.size());
    camcore_bench::Paired(
        state,
        [&] {
            out.clear();
            camcore::cfg::Write(*e, s.rec.data(), 0, &out);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            memcpy(copy.data(), s.text.data(), s.text.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        },
        1, static_cast<int64_t>(s.text.size()));
}

void WriteVsIxml(benchmark::State& state, const Element* e) {
    const Section& s = Populated(*e);
    std::string out;
    camcore_bench::Paired(
        state,
        [&] {
            out.clear();
            camcore::cfg::Write(*e, s.rec.data(), 0, &out);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            IXML_Document* doc = ixmlParseBuffer(s.text.c_str());
            benchmark::DoNotOptimize(doc);
            ixmlDocument_free(doc);
        },
        1, static_cast<int64_t>(s.text.size()));
}

bool ReadOnce(const Section& s, std::vector<uint8_t>* rec) {
    const bool ok = camcore::cfg::ReadFromText(*s.element, s.text.c_str(), rec->data(), 0, "bench") == 0;
    benchmark::DoNotOptimize(rec->data());
    return ok;
}

void ReadVsIxml(benchmark::State& state, const Element* e) {
    const Section& s = Populated(*e);
    std::vector<uint8_t> rec(e->size);
    camcore_bench::Paired(
        state, [&] { return ReadOnce(s, &rec); },
        [&] {
            IXML_Document* doc = ixmlParseBuffer(s.text.c_str());
            benchmark::DoNotOptimize(doc);
            ixmlDocument_free(doc);
            return doc != nullptr;
        },
        1, static_cast<int64_t>(s.text.size()));
}

void ReadVsMemcpy(benchmark::State& state, const Element* e) {
    const Section& s = Populated(*e);
    std::vector<uint8_t> rec(e->size);
    std::vector<char> copy(s.text.size());
    camcore_bench::Paired(
        state, [&] { return ReadOnce(s, &rec); },
        [&] {
            memcpy(copy.data(), s.text.data(), s.text.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        },
        1, static_cast<int64_t>(s.text.size()));
}

const Element* const kNetwork = &camcore::cfg::kNetworkConfigElement;
const Element* const kMedia = &camcore::cfg::kMediaConfigElement;

BENCHMARK_CAPTURE(WriteVsMemcpy, network, kNetwork);
BENCHMARK_CAPTURE(WriteVsIxml, network, kNetwork);
BENCHMARK_CAPTURE(ReadVsIxml, network, kNetwork);
BENCHMARK_CAPTURE(ReadVsMemcpy, network, kNetwork);
BENCHMARK_CAPTURE(WriteVsMemcpy, media, kMedia);
BENCHMARK_CAPTURE(WriteVsIxml, media, kMedia);
BENCHMARK_CAPTURE(ReadVsIxml, media, kMedia);
BENCHMARK_CAPTURE(ReadVsMemcpy, media, kMedia);

}  // namespace

BENCHMARK_MAIN();
