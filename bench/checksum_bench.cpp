// Checksums, digests and the block cipher beside their anchors: zlib crc32,
// OpenSSL MD5 and OpenSSL EVP AES-256-ECB.  Each benchmark runs the library
// and the anchor alternately in one loop and reports lib_ns and ref_ns (per
// iteration) and "ratio" = lib_ns / ref_ns: below 1 the library is faster.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "camcore/util.h"
#include "paired.h"

namespace {

using camcore_bench::Paired;

const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> buf = [] {
        std::vector<uint8_t> v(16u << 20);
        std::mt19937 gen(1);
        for (auto& b : v) b = static_cast<uint8_t>(gen());
        return v;
    }();
    return buf;
}

// CRC-32 of 16 MB: GetCrcValue beside zlib's crc32.
void BM_Crc32_16MB_vs_zlib(benchmark::State& state) {
    const auto& buf = Buffer();
    Paired(
        state, [&] { benchmark::DoNotOptimize(GetCrcValue(buf.data(), static_cast<uint32_t>(buf.size()))); },
        [&] { benchmark::DoNotOptimize(crc32(0L, buf.data(), static_cast<uInt>(buf.size()))); }, 1,
        static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_Crc32_16MB_vs_zlib)->Unit(benchmark::kMillisecond);

// A 1 KB block, as the file CRC reads them.
void BM_Crc32_1KB_vs_zlib(benchmark::State& state) {
    const auto& buf = Buffer();
    Paired(
        state, [&] { benchmark::DoNotOptimize(GetCrcValue(buf.data(), 1024)); },
        [&] { benchmark::DoNotOptimize(crc32(0L, buf.data(), 1024)); }, 1, 1024);
}
BENCHMARK(BM_Crc32_1KB_vs_zlib);

// MD5 of 16 MB beside OpenSSL's.
void BM_Md5_16MB_vs_openssl(benchmark::State& state) {
    const auto& buf = Buffer();
    Paired(
        state,
        [&] {
            tps_MD5_CTX ctx;
            uint8_t digest[16];
            tps_MD5Init(&ctx);
            tps_MD5Update(&ctx, buf.data(), static_cast<uint32_t>(buf.size()));
            tps_MD5Final(digest, &ctx);
            benchmark::DoNotOptimize(digest);
        },
        [&] {
            unsigned char digest[16];
            unsigned int len = 0;
            EVP_Digest(buf.data(), buf.size(), digest, &len, EVP_md5(), nullptr);
            benchmark::DoNotOptimize(digest);
        },
        1, static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_Md5_16MB_vs_openssl)->Unit(benchmark::kMillisecond);

const uint8_t kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                          0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                          0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
constexpr size_t kAesBytes = 1u << 20;

// 1 MB block by block with one key schedule, beside EVP AES-256-ECB.  EVP
// uses the processor's AES instructions where it has them (the camera's core
// has none); OPENSSL_ia32cap="~0x200000200000000" in the environment turns
// them off on x86 to compare with OpenSSL's code for such cores.
void BM_Aes256Ecb_1MB_vs_openssl(benchmark::State& state) {
    const auto& buf = Buffer();
    std::vector<uint8_t> out(kAesBytes + 16);
    crypto_aes_ctx ctx;
    crypto_aes_expand_key(&ctx, kKey, 32);
    EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(e, EVP_aes_256_ecb(), nullptr, kKey, nullptr);
    EVP_CIPHER_CTX_set_padding(e, 0);
    Paired(
        state,
        [&] {
            for (size_t i = 0; i < kAesBytes; i += 16) aes_encrypt_(&ctx, &out[i], &buf[i]);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            int n = 0;
            EVP_EncryptUpdate(e, out.data(), &n, buf.data(), static_cast<int>(kAesBytes));
            benchmark::DoNotOptimize(out.data());
        },
        1, static_cast<int64_t>(kAesBytes));
    EVP_CIPHER_CTX_free(e);
}
BENCHMARK(BM_Aes256Ecb_1MB_vs_openssl);

// The string cipher's work: a key schedule and one block, each time.  Arg 0
// enciphers (the writers' path), arg 1 deciphers (the readers' path, whose
// decryption schedule costs more).
void BM_Aes256OneBlockWithKey_vs_openssl(benchmark::State& state) {
    const bool decrypt = state.range(0) != 0;
    uint8_t block[16] = "0123456789abcde", out[32];
    EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
    Paired(
        state,
        [&] {
            crypto_aes_ctx ctx;
            crypto_aes_expand_key(&ctx, kKey, 32);
            if (decrypt) {
                aes_decrypt_(&ctx, out, block);
            } else {
                aes_encrypt_(&ctx, out, block);
            }
            benchmark::DoNotOptimize(out);
        },
        [&] {
            int n = 0;
            EVP_CipherInit_ex(e, EVP_aes_256_ecb(), nullptr, kKey, nullptr, decrypt ? 0 : 1);
            EVP_CIPHER_CTX_set_padding(e, 0);
            EVP_CipherUpdate(e, out, &n, block, 16);
            benchmark::DoNotOptimize(out);
        },
        1, 0);
    EVP_CIPHER_CTX_free(e);
}
BENCHMARK(BM_Aes256OneBlockWithKey_vs_openssl)->ArgName("decrypt")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
