// Hexadecimal text and the string cipher.
#include <cstring>

#include "camcore/util.h"
#include "util/cipher_key.h"

namespace {

// Expands the device key; false when there is none.
bool PrepareKey(crypto_aes_ctx* ctx) {
    uint8_t key[camcore::kStringCipherKeySize];
    bool ok = camcore::LoadStringCipherKey(key) && crypto_aes_expand_key(ctx, key, sizeof key) == 0;
    // Runs on failure too, so the raw key does not stay on the stack; on success the caller must
    // wipe the expanded copy in ctx.
    camcore::SecureZero(key, sizeof key);
    return ok;
}

}  // namespace

extern "C" {

int C2I(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A character that is not a hex digit reads as 0, so callers cannot tell it from '0'.
    return 0;
}

int hexStrToUInt(const char* text, uint32_t len, uint8_t* out) {
    if (text == nullptr || out == nullptr) return -1;
    // An odd last digit is ignored: "abc" with len 3 writes the single byte 0xAB. out needs room
    // for len / 2 bytes.
    for (uint32_t i = 0; i + 1 < len; i += 2)
        out[i / 2] = static_cast<uint8_t>((C2I(text[i]) << 4) | C2I(text[i + 1]));
    return 0;
}

int hexStrToInt(const char* text, const char* end, uint8_t* out) {
    if (text == nullptr || end == nullptr || end < text) return -1;
    return hexStrToUInt(text, static_cast<uint32_t>(end - text), out);
}

int hexdataTohexStr(const uint8_t* data, uint32_t len, char* out, uint32_t size) {
    if (size == 0 || out == nullptr) return -1;
    static const char kDigits[] = "0123456789abcdef";
    // Output is cut to whole bytes that leave room for the terminator: size 6 holds two bytes,
    // four digits. A cut still returns 0, and null data gives an empty string.
    uint32_t n = (size - 1) / 2;
    if (len < n) n = len;
    if (data == nullptr) n = 0;
    for (uint32_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 15];
    }
    out[2 * n] = '\0';
    return 0;
}

int StringEncrypt(const char* plain, char* out, int size) {
    if (out == nullptr || size < STRING_CIPHER_TEXT_LEN + 1) return -1;
    // Clearing first leaves an empty string in out if the key cannot be prepared.
    memset(out, 0, static_cast<size_t>(size));
    uint8_t block[AES_BLOCK_SIZE] = {};
    // Text beyond one block is dropped without an error; shorter text is padded with zeros, which
    // StringDecrypt uses to find the end.
    if (plain != nullptr) strncpy(reinterpret_cast<char*>(block), plain, sizeof block);
    crypto_aes_ctx ctx;
    if (!PrepareKey(&ctx)) {
        camcore::SecureZero(block, sizeof block);
        return -1;
    }
    aes_encrypt_(&ctx, block, block);
    camcore::SecureZero(&ctx, sizeof ctx);
    hexdataTohexStr(block, sizeof block, out, static_cast<uint32_t>(size));
    return 0;
}

int StringDecrypt(const char* hex, char* out, uint32_t size) {
    if (hex == nullptr || out == nullptr || size < STRING_CIPHER_PLAIN_MAX + 1) return -1;
    uint8_t block[AES_BLOCK_SIZE];
    // Looking one character past the expected length lets longer text be refused as well as
    // shorter.
    if (strnlen(hex, STRING_CIPHER_TEXT_LEN + 1) != STRING_CIPHER_TEXT_LEN ||
        !camcore::HexToBytes(hex, STRING_CIPHER_TEXT_LEN, block))
        return -1;
    crypto_aes_ctx ctx;
    if (!PrepareKey(&ctx)) return -1;
    // Done only after the text and key have passed, so a failed call leaves out as it was. The
    // zeros also terminate the result.
    memset(out, 0, size);
    aes_decrypt_(&ctx, block, block);
    camcore::SecureZero(&ctx, sizeof ctx);
    // A plain text that fills the block has no terminator, so the search is bounded by the block
    // size.
    size_t n = strnlen(reinterpret_cast<const char*>(block), sizeof block);
    if (n > size - 1) n = size - 1;
    memcpy(out, block, n);
    camcore::SecureZero(block, sizeof block);
    return 0;
}

// Loads and expands the key just to see whether that works, then wipes the result.
int StringCipherKeyReady(void) {
    crypto_aes_ctx ctx;
    bool ok = PrepareKey(&ctx);
    camcore::SecureZero(&ctx, sizeof ctx);
    return ok ? 1 : 0;
}

}  // extern "C"
