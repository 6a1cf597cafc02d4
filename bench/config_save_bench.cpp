// The whole configuration document through the file, beside what the same
// bytes cost on their own: SetConfigToXML (write, validate, replace by
// rename) against a plain write+fsync of the document; GetConfigFromXml
// against reading the file; SetRecordConfig (splice one section into a
// realistic file and save it guarded) against the same plain write+fsync.
// Uses the device's paths: run it on a scratch device,
//   tools/sandbox/camcore-sandbox -- <build>/bench/bench_config_save_bench
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "camcore/config.h"
#include "paired.h"

namespace {

using camcore_bench::Paired;

const char kScratch[] = "/tmp/bench_plain.xml";

// A populated record: every byte set, then what the readers keep of it.
GlobalConfig* Populated() {
    static GlobalConfig* c = [] {
        auto* g = new GlobalConfig;
        memset(g, 0, sizeof *g);
        for (size_t i = 0; i < sizeof(g->system_config.misc_config); ++i)
            reinterpret_cast<uint8_t*>(&g->system_config.misc_config)[i] = 'A';
        if (SetConfigToXML_Ex(g, CONFIG_FILE_PATH()) != 0 || GetConfigFromXml(g) != 0) return static_cast<GlobalConfig*>(nullptr);
        return g;
    }();
    return c;
}

std::string FileText(const char* path) {
    std::string s;
    int fd = open(path, O_RDONLY);
    if (fd < 0) return s;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    close(fd);
    return s;
}

bool PlainWrite(const std::string& text) {
    int fd = open(kScratch, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    return ok;
}

void BM_SaveWholePairedRatio(benchmark::State& state) {
    GlobalConfig* c = Populated();
    if (c == nullptr) {
        state.SkipWithError("no configuration file (run on a scratch device)");
        return;
    }
    const std::string text = FileText(CONFIG_FILE_PATH());
    Paired(state, [&] { return SetConfigToXML(c) == 0; }, [&] { return PlainWrite(text); }, 4,
           static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SaveWholePairedRatio);

void BM_LoadWholePairedRatio(benchmark::State& state) {
    GlobalConfig* c = Populated();
    if (c == nullptr) {
        state.SkipWithError("no configuration file (run on a scratch device)");
        return;
    }
    std::unique_ptr<GlobalConfig> out(new GlobalConfig);
    const size_t size = FileText(CONFIG_FILE_PATH()).size();
    Paired(state, [&] { return GetConfigFromXml(out.get()) == 0; },
           [&] { benchmark::DoNotOptimize(FileText(CONFIG_FILE_PATH())); }, 4, static_cast<int64_t>(size));
}
BENCHMARK(BM_LoadWholePairedRatio);

void BM_SetSectionPairedRatio(benchmark::State& state) {
    GlobalConfig* c = Populated();
    if (c == nullptr) {
        state.SkipWithError("no configuration file (run on a scratch device)");
        return;
    }
    const std::string text = FileText(CONFIG_FILE_PATH());
    Paired(state, [&] { return SetRecordConfig(&c->record_config) == 0; }, [&] { return PlainWrite(text); }, 4,
           static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SetSectionPairedRatio);

}  // namespace

BENCHMARK_MAIN();
