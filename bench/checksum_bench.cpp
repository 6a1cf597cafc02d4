// Checksums, digests and the block cipher beside their anchors: zlib crc32,
// OpenSSL MD5 and OpenSSL EVP AES-256-ECB.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "camcore/util.h"

namespace {

const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> buf = [] {
        std::vector<uint8_t> v(16u << 20);
        std::mt19937 gen(1);
        for (auto& b : v) b = static_cast<uint8_t>(gen());
        return v;
    }();
    return buf;
}

void BM_Crc32_camcore(benchmark::State& state) {
    const auto& buf = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(GetCrcValue(buf.data(), static_cast<uint32_t>(buf.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_Crc32_camcore)->Unit(benchmark::kMillisecond);

void BM_Crc32_zlib(benchmark::State& state) {
    const auto& buf = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, buf.data(), static_cast<uInt>(buf.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_Crc32_zlib)->Unit(benchmark::kMillisecond);

void BM_Md5_camcore(benchmark::State& state) {
    const auto& buf = Buffer();
    uint8_t digest[16];
    for (auto _ : state) {
        tps_MD5_CTX ctx;
        tps_MD5Init(&ctx);
        tps_MD5Update(&ctx, buf.data(), static_cast<uint32_t>(buf.size()));
        tps_MD5Final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_Md5_camcore)->Unit(benchmark::kMillisecond);

void BM_Md5_openssl(benchmark::State& state) {
    const auto& buf = Buffer();
    unsigned char digest[16];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(buf.data(), buf.size(), digest, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_Md5_openssl)->Unit(benchmark::kMillisecond);

const uint8_t kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                          0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                          0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
constexpr size_t kAesBytes = 1u << 20;

// Block by block, as the library's callers use it.
void BM_Aes256Ecb_camcore(benchmark::State& state) {
    const auto& buf = Buffer();
    std::vector<uint8_t> out(kAesBytes);
    crypto_aes_ctx ctx;
    crypto_aes_expand_key(&ctx, kKey, 32);
    for (auto _ : state) {
        for (size_t i = 0; i < kAesBytes; i += 16) aes_encrypt_(&ctx, &out[i], &buf[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kAesBytes));
}
BENCHMARK(BM_Aes256Ecb_camcore);

void BM_Aes256Ecb_openssl(benchmark::State& state) {
    const auto& buf = Buffer();
    std::vector<uint8_t> out(kAesBytes + 16);
    EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(e, EVP_aes_256_ecb(), nullptr, kKey, nullptr);
    EVP_CIPHER_CTX_set_padding(e, 0);
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptUpdate(e, out.data(), &n, buf.data(), static_cast<int>(kAesBytes));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(e);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kAesBytes));
}
BENCHMARK(BM_Aes256Ecb_openssl);

// One block with its own key schedule each time, as the string cipher works.
void BM_Aes256OneBlockWithKey_camcore(benchmark::State& state) {
    uint8_t block[16] = "admin";
    for (auto _ : state) {
        crypto_aes_ctx ctx;
        crypto_aes_expand_key(&ctx, kKey, 32);
        aes_encrypt_(&ctx, block, block);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_Aes256OneBlockWithKey_camcore);

void BM_Aes256OneBlockWithKey_openssl(benchmark::State& state) {
    uint8_t block[16] = "admin", out[32];
    EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptInit_ex(e, EVP_aes_256_ecb(), nullptr, kKey, nullptr);
        EVP_CIPHER_CTX_set_padding(e, 0);
        EVP_EncryptUpdate(e, out, &n, block, 16);
        benchmark::DoNotOptimize(out);
    }
    EVP_CIPHER_CTX_free(e);
}
BENCHMARK(BM_Aes256OneBlockWithKey_openssl);

}  // namespace

BENCHMARK_MAIN();
