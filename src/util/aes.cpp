// AES (FIPS-197) on one block, with 32-bit round tables.  State and key
// words are big-endian: byte 0 of a column is the top byte of its word.
#include <cstring>

#include "camcore/util.h"
#include "util/table_init.h"

namespace {

// Doubling in GF(2^8): a bit pushed out of the top is folded back as 0x1B, so 0x57 gives 0xAE but
// 0x80 gives 0x1B.
constexpr uint8_t XTime(uint8_t b) { return static_cast<uint8_t>((b << 1) ^ ((b & 0x80) ? 0x1B : 0)); }

// Shift-and-add product in the same field, with XOR as the addition: Mul(0x57, 3) is 0x57 ^ 0xAE =
// 0xF9.
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return r;
}

constexpr uint8_t Rotl8(uint8_t b, int n) { return static_cast<uint8_t>((b << n) | (b >> (8 - n))); }
// Zero has its own case because shifting a 32-bit word by 32 is undefined, and MakeTables passes 0
// when k is 0.
constexpr uint32_t Ror32(uint32_t w, int n) { return n == 0 ? w : (w >> n) | (w << (32 - n)); }

struct Tables {
    uint8_t sbox[256];
    uint8_t inv_sbox[256];
    // The first index is the byte's place in its column, 0 for the top byte; the second is its
    // value. ft and it join substitution and column mix in one word; fl and il substitute only,
    // for the last round.
    uint32_t ft[4][256], fl[4][256], it[4][256], il[4][256];
};

constexpr Tables MakeTables() {
    Tables t{};
    // Powers and logarithms of the generator 3 give the field inverses.
    uint8_t exp[256] = {}, log[256] = {};
    uint8_t x = 1;
    // x ^ XTime(x) multiplies by 3, which visits all 255 nonzero values before it repeats. log[0]
    // is not set here, as zero has no logarithm.
    for (int i = 0; i < 255; ++i) {
        exp[i] = x;
        log[x] = static_cast<uint8_t>(i);
        x = static_cast<uint8_t>(x ^ XTime(x));
    }
    for (int i = 0; i < 256; ++i) {
        // The remainder matters for 1: log[1] is 0, so index 255 wraps to 0 and the inverse is
        // exp[0] = 1. Zero maps to itself, which makes sbox[0] 0x63.
        uint8_t inv = i == 0 ? 0 : exp[(255 - log[i]) % 255];
        uint8_t s = static_cast<uint8_t>(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63);
        t.sbox[i] = s;
        t.inv_sbox[s] = static_cast<uint8_t>(i);
    }
    // This cannot join the loop above: inv_sbox is filled in the order of s and is complete only
    // when that loop ends.
    for (int i = 0; i < 256; ++i) {
        uint8_t s = t.sbox[i], v = t.inv_sbox[i];
        // For i = 0, s is 0x63 and the word is 0xC66363A5. The tables for the other three byte
        // positions hold the same word rotated.
        uint32_t f = (uint32_t{Mul(s, 2)} << 24) | (uint32_t{s} << 16) | (uint32_t{s} << 8) | Mul(s, 3);
        uint32_t r = (uint32_t{Mul(v, 14)} << 24) | (uint32_t{Mul(v, 9)} << 16) | (uint32_t{Mul(v, 13)} << 8) |
                     Mul(v, 11);
        for (int k = 0; k < 4; ++k) {
            t.ft[k][i] = Ror32(f, 8 * k);
            t.it[k][i] = Ror32(r, 8 * k);
            t.fl[k][i] = uint32_t{s} << (24 - 8 * k);
            t.il[k][i] = uint32_t{v} << (24 - 8 * k);
        }
    }
    return t;
}

constexpr Tables kT = MakeTables();

// Only the S-box is read at run time; the round tables are the exported ones.
struct Sbox {
    uint8_t v[256];
};
constexpr Sbox kSboxTable = [] {
    Sbox s{};
    for (int i = 0; i < 256; ++i) s.v[i] = kT.sbox[i];
    return s;
}();
constexpr auto& kSbox = kSboxTable.v;

inline uint32_t LoadBE(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void StoreBE(uint8_t* p, uint32_t w) {
    p[0] = static_cast<uint8_t>(w >> 24);
    p[1] = static_cast<uint8_t>(w >> 16);
    p[2] = static_cast<uint8_t>(w >> 8);
    p[3] = static_cast<uint8_t>(w);
}

inline uint8_t B0(uint32_t w) { return static_cast<uint8_t>(w >> 24); }
inline uint8_t B1(uint32_t w) { return static_cast<uint8_t>(w >> 16); }
inline uint8_t B2(uint32_t w) { return static_cast<uint8_t>(w >> 8); }
inline uint8_t B3(uint32_t w) { return static_cast<uint8_t>(w); }

uint32_t SubWord(uint32_t w) {
    return (uint32_t{kSbox[B0(w)]} << 24) | (uint32_t{kSbox[B1(w)]} << 16) | (uint32_t{kSbox[B2(w)]} << 8) |
           kSbox[B3(w)];
}

}  // namespace

extern "C" {

const uint32_t crypto_ft_tab[4][256] = {{CAMCORE_T256(kT.ft[0])}, {CAMCORE_T256(kT.ft[1])},
                                        {CAMCORE_T256(kT.ft[2])}, {CAMCORE_T256(kT.ft[3])}};
const uint32_t crypto_fl_tab[4][256] = {{CAMCORE_T256(kT.fl[0])}, {CAMCORE_T256(kT.fl[1])},
                                        {CAMCORE_T256(kT.fl[2])}, {CAMCORE_T256(kT.fl[3])}};
const uint32_t crypto_it_tab[4][256] = {{CAMCORE_T256(kT.it[0])}, {CAMCORE_T256(kT.it[1])},
                                        {CAMCORE_T256(kT.it[2])}, {CAMCORE_T256(kT.it[3])}};
const uint32_t crypto_il_tab[4][256] = {{CAMCORE_T256(kT.il[0])}, {CAMCORE_T256(kT.il[1])},
                                        {CAMCORE_T256(kT.il[2])}, {CAMCORE_T256(kT.il[3])}};

int crypto_aes_expand_key(crypto_aes_ctx* ctx, const uint8_t* key, uint32_t key_len) {
    if (ctx == nullptr || key == nullptr || (key_len != 16 && key_len != 24 && key_len != 32)) return -22;
    // A 16-byte key gives nk 4, 10 rounds and 44 words; a 32-byte key gives 8, 14 and 60.
    const uint32_t nk = key_len / 4, rounds = nk + 6, words = 4 * (rounds + 1);
    uint32_t* w = ctx->key_enc;
    for (uint32_t i = 0; i < nk; ++i) w[i] = LoadBE(key + 4 * i);
    uint32_t rcon = 1;
    for (uint32_t i = nk; i < words; ++i) {
        uint32_t t = w[i - 1];
        if (i % nk == 0) {
            // The previous word is rotated left by one byte, then substituted; the round constant
            // changes its top byte only.
            t = SubWord((t << 8) | (t >> 24)) ^ (rcon << 24);
            rcon = XTime(static_cast<uint8_t>(rcon));
        } else if (nk > 6 && i % nk == 4) {
            // Only 32-byte keys come here, halfway through each group of eight words, first at i =
            // 12.
            t = SubWord(t);
        }
        w[i] = w[i - nk] ^ t;
    }
    // The equivalent inverse cipher: round keys in reverse order, the inner
    // ones through the inverse column mix.
    uint32_t* d = ctx->key_dec;
    for (uint32_t r = 0; r <= rounds; ++r)
        for (uint32_t j = 0; j < 4; ++j) {
            uint32_t k = w[4 * (rounds - r) + j];
            // The S-box lookup cancels the inverse S-box built into the it tables, so just the
            // inverse column mix remains. The first and last keys are added where decryption has
            // no mixed state, so they are copied as they are.
            if (r != 0 && r != rounds)
                k = crypto_it_tab[0][kSbox[B0(k)]] ^ crypto_it_tab[1][kSbox[B1(k)]] ^
                    crypto_it_tab[2][kSbox[B2(k)]] ^ crypto_it_tab[3][kSbox[B3(k)]];
            d[4 * r + j] = k;
        }
    ctx->key_length = key_len;
    return 0;
}

// The context must come from a successful crypto_aes_expand_key; no pointer is checked. All input
// is loaded before output is written, so in and out may be the same block, as in StringEncrypt.
void aes_encrypt_(const crypto_aes_ctx* ctx, uint8_t out[16], const uint8_t in[16]) {
    const uint32_t* rk = ctx->key_enc;
    const uint32_t rounds = 6 + ctx->key_length / 4;
    const auto& T = crypto_ft_tab;
    const auto& L = crypto_fl_tab;
    uint32_t s0 = LoadBE(in) ^ rk[0], s1 = LoadBE(in + 4) ^ rk[1];
    uint32_t s2 = LoadBE(in + 8) ^ rk[2], s3 = LoadBE(in + 12) ^ rk[3];
    for (uint32_t r = 1; r < rounds; ++r) {
        rk += 4;
        // Picking each byte from the next column along performs the row shift. All four results
        // need the old state, hence the t values before s0 to s3 change.
        uint32_t t0 = T[0][B0(s0)] ^ T[1][B1(s1)] ^ T[2][B2(s2)] ^ T[3][B3(s3)] ^ rk[0];
        uint32_t t1 = T[0][B0(s1)] ^ T[1][B1(s2)] ^ T[2][B2(s3)] ^ T[3][B3(s0)] ^ rk[1];
        uint32_t t2 = T[0][B0(s2)] ^ T[1][B1(s3)] ^ T[2][B2(s0)] ^ T[3][B3(s1)] ^ rk[2];
        uint32_t t3 = T[0][B0(s3)] ^ T[1][B1(s0)] ^ T[2][B2(s1)] ^ T[3][B3(s2)] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    // The last round has no column mix, so it uses the substitution-only tables.
    rk += 4;
    StoreBE(out, L[0][B0(s0)] ^ L[1][B1(s1)] ^ L[2][B2(s2)] ^ L[3][B3(s3)] ^ rk[0]);
    StoreBE(out + 4, L[0][B0(s1)] ^ L[1][B1(s2)] ^ L[2][B2(s3)] ^ L[3][B3(s0)] ^ rk[1]);
    StoreBE(out + 8, L[0][B0(s2)] ^ L[1][B1(s3)] ^ L[2][B2(s0)] ^ L[3][B3(s1)] ^ rk[2]);
    StoreBE(out + 12, L[0][B0(s3)] ^ L[1][B1(s0)] ^ L[2][B2(s1)] ^ L[3][B3(s2)] ^ rk[3]);
}

void aes_decrypt_(const crypto_aes_ctx* ctx, uint8_t out[16], const uint8_t in[16]) {
    const uint32_t* rk = ctx->key_dec;
    const uint32_t rounds = 6 + ctx->key_length / 4;
    const auto& T = crypto_it_tab;
    const auto& L = crypto_il_tab;
    uint32_t s0 = LoadBE(in) ^ rk[0], s1 = LoadBE(in + 4) ^ rk[1];
    uint32_t s2 = LoadBE(in + 8) ^ rk[2], s3 = LoadBE(in + 12) ^ rk[3];
    for (uint32_t r = 1; r < rounds; ++r) {
        rk += 4;
        // The row shift runs the other way here, so the columns step backwards: s0, s3, s2, s1.
        uint32_t t0 = T[0][B0(s0)] ^ T[1][B1(s3)] ^ T[2][B2(s2)] ^ T[3][B3(s1)] ^ rk[0];
        uint32_t t1 = T[0][B0(s1)] ^ T[1][B1(s0)] ^ T[2][B2(s3)] ^ T[3][B3(s2)] ^ rk[1];
        uint32_t t2 = T[0][B0(s2)] ^ T[1][B1(s1)] ^ T[2][B2(s0)] ^ T[3][B3(s3)] ^ rk[2];
        uint32_t t3 = T[0][B0(s3)] ^ T[1][B1(s2)] ^ T[2][B2(s1)] ^ T[3][B3(s0)] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    StoreBE(out, L[0][B0(s0)] ^ L[1][B1(s3)] ^ L[2][B2(s2)] ^ L[3][B3(s1)] ^ rk[0]);
    StoreBE(out + 4, L[0][B0(s1)] ^ L[1][B1(s0)] ^ L[2][B2(s3)] ^ L[3][B3(s2)] ^ rk[1]);
    StoreBE(out + 8, L[0][B0(s2)] ^ L[1][B1(s1)] ^ L[2][B2(s0)] ^ L[3][B3(s3)] ^ rk[2]);
    StoreBE(out + 12, L[0][B0(s3)] ^ L[1][B1(s2)] ^ L[2][B2(s1)] ^ L[3][B3(s0)] ^ rk[3]);
}

}  // extern "C"
