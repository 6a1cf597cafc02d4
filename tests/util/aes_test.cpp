// AES against FIPS-197's example vectors and OpenSSL.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "camcore/util.h"

#if CAMCORE_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// Two digits make one byte, so the 32-digit plaintext becomes 16 bytes and a 48-digit key becomes
// 24.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> v(hex.size() / 2);
    hexStrToUInt(hex.c_str(), static_cast<uint32_t>(hex.size()), v.data());
    return v;
}

std::string ToHex(const uint8_t* d, size_t n) {
    // The buffer holds 64 bytes as 128 digits and the terminator. Longer input would come back
    // cut, because hexdataTohexStr keeps only the pairs that fit.
    char buf[129];
    hexdataTohexStr(d, static_cast<uint32_t>(n), buf, sizeof buf);
    return buf;
}

}  // namespace

TEST(Aes, Fips197Examples) {
    const auto plain = FromHex("00112233445566778899aabbccddeeff");
    struct {
        const char* key;
        const char* cipher;
    } examples[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& e : examples) {
        auto key = FromHex(e.key);
        crypto_aes_ctx ctx;
        // The length is passed in bytes, so the examples give 16, 24 and 32. This is an ASSERT
        // because a failed expansion would leave ctx without a usable key schedule for the calls
        // below.
        ASSERT_EQ(crypto_aes_expand_key(&ctx, key.data(), static_cast<uint32_t>(key.size())), 0);
        EXPECT_EQ(ctx.key_length, key.size());
        uint8_t out[16], back[16];
        aes_encrypt_(&ctx, out, plain.data());
        EXPECT_EQ(ToHex(out, 16), e.cipher) << key.size() * 8 << "-bit key";
        aes_decrypt_(&ctx, back, out);
        EXPECT_EQ(ToHex(back, 16), "00112233445566778899aabbccddeeff");
        // In place.
        aes_encrypt_(&ctx, back, back);
        // back held the decrypted plaintext before the call, so source and destination were the
        // same array. A cipher that wrote output before reading its whole input would differ here.
        EXPECT_EQ(ToHex(back, 16), e.cipher);
    }
}

TEST(Aes, RefusesOtherKeyLengths) {
    uint8_t key[33] = {};
    crypto_aes_ctx ctx;
    // The fill gives key_length a known value, 0xA5A5A5A5, so a write by a refused call shows up.
    memset(&ctx, 0xA5, sizeof ctx);
    // The array behind key has 33 bytes, so even the longest refused length stays inside it.
    for (uint32_t len : {0u, 8u, 15u, 17u, 20u, 31u, 33u}) {
        EXPECT_EQ(crypto_aes_expand_key(&ctx, key, len), -22) << len;
        EXPECT_EQ(ctx.key_length, 0xA5A5A5A5u) << "context untouched for " << len;
    }
}

TEST(Aes, TablesHoldTheSbox) {
    // S(0x00) = 0x63, S(0x53) = 0xED; the forward column is (2s, s, s, 3s).
    EXPECT_EQ(crypto_fl_tab[3][0x00], 0x63u);
    EXPECT_EQ(crypto_fl_tab[0][0x53], 0xEDu << 24);
    EXPECT_EQ(crypto_il_tab[3][0x63], 0x00u);
    EXPECT_EQ(crypto_ft_tab[0][0x00], 0xC66363A5u);
    for (int k = 1; k < 4; ++k)
        for (int i = 0; i < 256; ++i) {
            // Tables 1 to 3 are table 0 rotated right by 8, 16 and 24 bits: 0xC66363A5 becomes
            // 0xA5C66363 for k = 1. The loop starts at 1 because k = 0 would shift by 32, which is
            // undefined for a 32-bit value.
            uint32_t f = crypto_ft_tab[0][i], r = crypto_it_tab[0][i];
            ASSERT_EQ(crypto_ft_tab[k][i], (f >> (8 * k)) | (f << (32 - 8 * k)));
            ASSERT_EQ(crypto_it_tab[k][i], (r >> (8 * k)) | (r << (32 - 8 * k)));
        }
}

#if CAMCORE_HAVE_OPENSSL
TEST(Aes, EqualsOpenSslEcb) {
    // The fixed seed repeats the same keys and blocks in each run, so a reported round can be
    // reproduced.
    std::mt19937 gen(17);
    const EVP_CIPHER* ciphers[] = {EVP_aes_128_ecb(), EVP_aes_192_ecb(), EVP_aes_256_ecb()};
    for (int kind = 0; kind < 3; ++kind) {
        // The kinds 0, 1 and 2 give 16, 24 and 32 bytes, in the order of the ciphers array.
        const uint32_t klen = 16 + 8 * kind;
        for (int round = 0; round < 50; ++round) {
            uint8_t key[32], in[16], ref[32], out[16], back[16];
            for (auto& b : key) b = static_cast<uint8_t>(gen());
            for (auto& b : in) b = static_cast<uint8_t>(gen());
            EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
            int n = 0;
            ASSERT_EQ(EVP_EncryptInit_ex(e, ciphers[kind], nullptr, key, nullptr), 1);
            // Without padding the single Update call yields the complete 16-byte result, and no
            // Final call is needed.
            EVP_CIPHER_CTX_set_padding(e, 0);
            ASSERT_EQ(EVP_EncryptUpdate(e, ref, &n, in, 16), 1);
            ASSERT_EQ(n, 16);
            EVP_CIPHER_CTX_free(e);

            crypto_aes_ctx ctx;
            ASSERT_EQ(crypto_aes_expand_key(&ctx, key, klen), 0);
            aes_encrypt_(&ctx, out, in);
            ASSERT_EQ(ToHex(out, 16), ToHex(ref, 16)) << klen * 8 << "-bit key, round " << round;
            aes_decrypt_(&ctx, back, out);
            ASSERT_EQ(memcmp(back, in, 16), 0);
        }
    }
}
#endif
