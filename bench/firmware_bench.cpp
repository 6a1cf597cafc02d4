// Firmware packages and flash programming beside their anchors: checking
// and splitting a 16 MB package against cp plus zlib's crc32 of the same
// bytes, and programming 1 MB into the flash stand-in against dd.  Run on a
// scratch device (camcore-sandbox): the package lives in /tmp and the flash
// stand-in takes over /dev and /proc there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "camcore/firmware.h"
#include "camcore/util.h"
#include "flash_standin.h"
#include "paired.h"
#include "support/sandbox.h"

extern char** environ;

namespace {

using camcore_bench::Paired;

constexpr uint32_t kPackageBytes = 16u << 20;
constexpr uint32_t kFlashBytes = 1u << 20;

bool Run(std::vector<const char*> argv) {
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) return false;
    int st = 0;
    return waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

std::string Random(size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::mt19937 gen(seed);
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

// A package of one kernel (1 MB) and one file system (the rest), matched to
// the device IPC301 with product version 2.1.0.
const char* Package() {
    static const bool made = [] {
        sn_set_product_type(769);
        camtest::WriteFile("/etc/product.ver", "2.1.0\n");
        const std::string k = Random(1u << 20, 1), f = Random(kPackageBytes - (1u << 20) - FIRMWARE_HEADER_SIZE, 2);
        FIRMWARE_HEADER h;
        memset(&h, 0, sizeof h);
        memcpy(h.magic, FIRMWARE_MAGIC, FIRMWARE_MAGIC_LEN);
        h.type = FIRMWARE_PART_KERNEL | FIRMWARE_PART_FS;
        snprintf(h.kernel_version_info, sizeof h.kernel_version_info, "ARGUS_LINUX_B301");
        snprintf(h.fs_version_info, sizeof h.fs_version_info, "IPC301_V2.1.0 build 1");
        h.kernel_start = FIRMWARE_HEADER_SIZE;
        h.kernel_size = static_cast<uint32_t>(k.size());
        h.kernel_crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(k.data()), static_cast<uInt>(k.size())));
        h.fs_start = h.kernel_start + h.kernel_size;
        h.fs_size = static_cast<uint32_t>(f.size());
        h.fs_crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(f.data()), static_cast<uInt>(f.size())));
        h.file_size = static_cast<int32_t>(kPackageBytes);
        h.header_crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(&h), sizeof h));
        camtest::WriteFile("/tmp/bench_pkg.bin", std::string(reinterpret_cast<const char*>(&h), sizeof h) + k + f);
        return true;
    }();
    return made ? "/tmp/bench_pkg.bin" : nullptr;
}

// The same bytes copied by cp and their CRC taken with zlib.
bool CopyAndCrc(const char* path) {
    if (!Run({"cp", path, "/tmp/bench_copy.bin"})) return false;
    int fd = open("/tmp/bench_copy.bin", O_RDONLY);
    if (fd < 0) return false;
    static std::vector<unsigned char> buf(1 << 16);
    uLong crc = crc32(0, nullptr, 0);
    for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;) crc = crc32(crc, buf.data(), static_cast<uInt>(n));
    close(fd);
    benchmark::DoNotOptimize(crc);
    return true;
}

void BM_CheckAndSplit16MB_vs_cp_zlib(benchmark::State& state) {
    const char* pkg = Package();
    debug_setlevel(0);
    Paired(
        state,
        [&] {
            return SeparateFirmWareFile(pkg, "/tmp/bench_k", "/tmp/bench_f", nullptr, nullptr, nullptr, nullptr) == 0;
        },
        [&] { return CopyAndCrc(pkg); }, 1, kPackageBytes);
}
BENCHMARK(BM_CheckAndSplit16MB_vs_cp_zlib)->Unit(benchmark::kMillisecond);

// 1 MB into a 2 MB partition: the library erases the 16 blocks it needs,
// writes and reads back; dd only writes.
void BM_FlashMtd1MB_vs_dd(benchmark::State& state) {
    static const bool ready = [] {
        fwtest::AddNorLayout();
        camtest::WriteFile("/tmp/bench_img", Random(kFlashBytes, 3));
        return true;
    }();
    (void)ready;
    debug_setlevel(0);
    Paired(
        state,
        [&] {
            fwtest::ClearEvents();
            return FlashMTD_byFileOffset("/tmp/bench_img", 0, static_cast<int>(kFlashBytes), "/dev/mtd2") == 0;
        },
        [&] {
            return Run({"dd", "if=/tmp/bench_img", "of=/dev/mtd2", "bs=4096", "conv=notrunc,fsync", "status=none"});
        },
        1, kFlashBytes);
}
BENCHMARK(BM_FlashMtd1MB_vs_dd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
