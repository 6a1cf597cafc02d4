// Hexadecimal text and the string cipher with the device key.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/util.h"
#include "support/sandbox.h"
#include "util/spawn.h"
#include "util/cipher_key.h"

#if CAMCORE_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// The suite's own key, never the device's.
const char kKeyHex[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

// Puts a fresh key file in place with the given mode and owner. The ASSERTs leave only this helper
// when they fail; the calling test records the failure and goes on.
void InstallKey(const std::string& content, mode_t mode = 0600, uid_t owner = 0) {
    // The result is not checked because the directory already exists after the first call.
    mkdir("/etc/camcore", 0700);
    // Removing the old file first keeps its mode and owner from carrying over, since writing to an
    // existing file changes neither.
    camtest::RemoveFile(STRING_CIPHER_KEY_FILE);
    camtest::WriteFile(STRING_CIPHER_KEY_FILE, content);
    // The mode is set explicitly because the one a new file gets depends on the umask.
    ASSERT_EQ(chmod(STRING_CIPHER_KEY_FILE, mode), 0);
    // With owner 0 the file stays with the user running the test, so no chown is needed.
    if (owner != 0) {
        ASSERT_EQ(chown(STRING_CIPHER_KEY_FILE, owner, owner), 0);
    }
}

std::vector<uint8_t> KeyBytes() {
    std::vector<uint8_t> k(32);
    hexStrToUInt(kKeyHex, 64, k.data());
    return k;
}

std::string Encrypt(const char* plain) {
    // One block takes 32 digits and a terminator, 33 characters, so 40 leaves room to spare.
    char out[40];
    // This marker is not hexadecimal, so a failed call can't pass for a cipher text in the
    // comparisons. Two failed calls would still compare equal.
    if (StringEncrypt(plain, out, sizeof out) != 0) return "<failed>";
    return out;
}

class StringCipher : public ::testing::Test {
protected:
    // Each test starts from the hexadecimal key with a trailing newline. Some tests replace the
    // file midway and expect the very next call to follow the new content, so a key remembered
    // from an earlier call would break them.
    void SetUp() override { InstallKey(std::string(kKeyHex) + "\n"); }
};

}  // namespace

TEST(HexText, DigitsAndPairs) {
    // C2I gives 0 for anything that is not a digit, the same as for '0'. Its result alone can't
    // tell bad input from a zero, so validation has to happen elsewhere.
    struct {
        char c;
        int v;
    } digits[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', 0}, {' ', 0}, {'\0', 0}};
    for (const auto& d : digits) EXPECT_EQ(C2I(d.c), d.v) << d.c;

    uint8_t out[4] = {0, 0, 0, 0xEE};
    EXPECT_EQ(hexStrToUInt("0aFf7", 5, out), 0);  // the lone last digit is not used
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0x00);
    const char* text = "12345678";
    // The second pointer is exclusive: text + 4 takes the digits 1234 and yields two bytes.
    EXPECT_EQ(hexStrToInt(text, text + 4, out), 0);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0x34);
    EXPECT_EQ(out[2], 0x00);

    const uint8_t data[3] = {0x00, 0xAB, 0x7F};
    // Each byte needs two characters and the text one terminator. Size 6 has room for five
    // characters, so only two whole pairs fit, while size 7 takes all three. Half a pair is not
    // written.
    struct {
        uint32_t size;
        const char* text;
    } sizes[] = {{1, ""}, {2, ""}, {3, "00"}, {6, "00ab"}, {7, "00ab7f"}, {100, "00ab7f"}};
    for (const auto& s : sizes) {
        char buf[100];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(hexdataTohexStr(data, 3, buf, s.size), 0);
        EXPECT_STREQ(buf, s.text) << "size " << s.size;
    }
    char one = '#';
    // With size 0 there is no room even for the terminator, so the call fails and leaves the
    // buffer alone.
    EXPECT_EQ(hexdataTohexStr(data, 3, &one, 0), -1);
    EXPECT_EQ(one, '#');
}

TEST_F(StringCipher, RoundTripsUpTo16Characters) {
    const char* texts[] = {"", "a", "admin", "p@ss word&<>\"'", "123456789012345", "1234567890123456"};
    for (const char* t : texts) {
        std::string hex = Encrypt(t);
        // Every text here, the empty one included, fills exactly one zero-padded block of 16
        // bytes, which is 32 digits.
        ASSERT_EQ(hex.size(), 32u) << t;
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
        char back[17];
        ASSERT_EQ(StringDecrypt(hex.c_str(), back, sizeof back), 0);
        EXPECT_STREQ(back, t);
    }
    // A 17th character is lost; a null text is the empty one.
    char back[64];
    ASSERT_EQ(StringDecrypt(Encrypt("12345678901234567").c_str(), back, sizeof back), 0);
    EXPECT_STREQ(back, "1234567890123456");
    EXPECT_EQ(Encrypt(nullptr), Encrypt(""));
    // Upper-case digits decipher the same.
    std::string hex = Encrypt("admin");
    for (auto& c : hex) c = static_cast<char>(toupper(c));
    ASSERT_EQ(StringDecrypt(hex.c_str(), back, sizeof back), 0);
    EXPECT_STREQ(back, "admin");
    // A short out keeps size - 1 characters.
    char small[17];
    // 17 is the 16 characters of a full block plus the terminator. A size of 16 is refused, as
    // RefusesBadArguments checks.
    ASSERT_EQ(StringDecrypt(Encrypt("1234567890abcdef").c_str(), small, 17), 0);
    EXPECT_STREQ(small, "1234567890abcdef");
}

#if CAMCORE_HAVE_OPENSSL
TEST_F(StringCipher, EqualsOpenSslAes256EcbOfThePaddedBlock) {
    auto key = KeyBytes();
    for (const char* t : {"", "admin", "0123456789abcdef", "0123456789abcdefXYZ"}) {
        uint8_t block[16] = {};
        // strncpy fills the rest of the block with zeros and adds no terminator when t has 16
        // characters or more. That is the padding wanted here: "admin" gets 11 zeros, and XYZ is
        // dropped from the last text.
        strncpy(reinterpret_cast<char*>(block), t, 16);
        uint8_t ref[32];
        int n = 0;
        EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
        ASSERT_EQ(EVP_EncryptInit_ex(e, EVP_aes_256_ecb(), nullptr, key.data(), nullptr), 1);
        EVP_CIPHER_CTX_set_padding(e, 0);
        ASSERT_EQ(EVP_EncryptUpdate(e, ref, &n, block, 16), 1);
        EVP_CIPHER_CTX_free(e);
        char hex[33];
        hexdataTohexStr(ref, 16, hex, sizeof hex);
        EXPECT_EQ(Encrypt(t), hex) << t;
    }
}
#endif

#if CAMCORE_HAVE_OPENSSL
// "openssl enc -aes-256-ecb -nopad" of one block file; the status of the tool.
int OpensslEnc(bool decrypt, const std::string& in, std::string* out) {
    camtest::WriteFile("/tmp/enc.in", in);
    // An old result must not remain, or a failed run would be compared with the previous output.
    camtest::RemoveFile("/tmp/enc.out");
    std::vector<const char*> argv = {"openssl", "enc", "-aes-256-ecb", "-nopad", "-K", kKeyHex};
    if (decrypt) argv.push_back("-d");
    for (const char* a : {"-in", "/tmp/enc.in", "-out", "/tmp/enc.out"}) argv.push_back(a);
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    std::string printed;
    int st = camcore::SpawnWait("openssl", argv.data(), &printed, nullptr);
    *out = camtest::ReadFile("/tmp/enc.out");
    return st;
}

TEST_F(StringCipher, EqualsTheOpensslToolOnTheZeroPaddedBlock) {
    std::string probe;
    // The probe has exactly 16 characters because the tool, told not to pad, accepts only whole
    // blocks.
    int st = OpensslEnc(false, std::string(16, 'x'), &probe);
    // The checks run in this order because WEXITSTATUS means something only after WIFEXITED holds.
    // 127 is the customary status for a command that could not be started.
    if (st == -1 || !WIFEXITED(st) || WEXITSTATUS(st) == 127) GTEST_SKIP() << "no openssl tool";
    ASSERT_EQ(WEXITSTATUS(st), 0);
    for (const char* t : {"", "admin", "12345", "p@ss word&<>\"'", "0123456789abcdef", "0123456789abcdefXYZ"}) {
        std::string block(16, '\0');
        memcpy(&block[0], t, std::min<size_t>(strlen(t), 16));
        std::string ref;
        // Comparing the whole wait status with 0 covers both a normal exit and exit code 0.
        ASSERT_EQ(OpensslEnc(false, block, &ref), 0) << t;
        ASSERT_EQ(ref.size(), 16u) << t;
        char hex[33];
        hexdataTohexStr(reinterpret_cast<const uint8_t*>(ref.data()), 16, hex, sizeof hex);
        const std::string ours = Encrypt(t);
        EXPECT_EQ(ours, hex) << t;
        // And the tool deciphers our text back into the padded block.
        std::string ct(16, '\0'), back;
        hexStrToUInt(ours.c_str(), 32, reinterpret_cast<uint8_t*>(&ct[0]));
        ASSERT_EQ(OpensslEnc(true, ct, &back), 0) << t;
        EXPECT_EQ(back, block) << t;
    }
}
#endif

TEST_F(StringCipher, RefusesBadArguments) {
    char out[40];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(StringEncrypt("a", nullptr, 40), -1);
    // 32 digits need a 33rd character for the terminator, so a size of 32 is one short, and
    // nothing may be written.
    EXPECT_EQ(StringEncrypt("a", out, 32), -1);
    EXPECT_EQ(out[0], 'x');

    const std::string good = Encrypt("admin");
    // The first five rows break the text and the last one the size, which can't hold 16 characters
    // and a terminator. Since C2I reads 'g' and a space as 0, StringDecrypt must check the digits
    // itself.
    struct {
        const char* hex;
        uint32_t size;
    } bad[] = {
        {nullptr, 40},
        {"0123456789abcdef0123456789abcde", 40},    // 31 digits
        {"0123456789abcdef0123456789abcdef0", 40},  // 33 digits
        {"0123456789abcdef0123456789abcdeg", 40},   // not a digit
        {"0123456789abcdef 123456789abcdef", 40},
        {good.c_str(), 16},
    };
    for (const auto& b : bad) {
        memset(out, 'x', sizeof out);
        EXPECT_EQ(StringDecrypt(b.hex, out, b.size), -1) << (b.hex ? b.hex : "(null)");
        EXPECT_EQ(out[0], 'x') << "out untouched";
    }
    EXPECT_EQ(StringDecrypt(good.c_str(), nullptr, 40), -1);
}

TEST_F(StringCipher, RawAndHexKeyFilesAreTheSameKey) {
    const std::string with_hex = Encrypt("admin");
    auto key = KeyBytes();
    // The file now holds the 32 key bytes themselves instead of 64 digits.
    InstallKey(std::string(key.begin(), key.end()));
    EXPECT_EQ(Encrypt("admin"), with_hex);
    InstallKey(kKeyHex);  // without a newline
    EXPECT_EQ(Encrypt("admin"), with_hex);
    EXPECT_EQ(StringCipherKeyReady(), 1);
    // Another key, another text.
    InstallKey(std::string(64, '0'));
    EXPECT_NE(Encrypt("admin"), with_hex);
}

TEST_F(StringCipher, RefusesKeyFilesOthersCanReachOrThatAreMalformed) {
    // Each row spoils one property of an otherwise acceptable file: the mode, the owner, the
    // length or the digits. 31 bytes fit neither the raw form of 32 nor the text form of 64.
    struct {
        const char* what;
        std::string content;
        mode_t mode;
        uid_t owner;
    } refused[] = {
        {"group readable", kKeyHex, 0640, 0},
        {"world readable", kKeyHex, 0604, 0},
        {"group writable", kKeyHex, 0620, 0},
        {"not root's", kKeyHex, 0600, 1000},
        {"63 digits", std::string(kKeyHex).substr(0, 63), 0600, 0},
        {"not hexadecimal", std::string(63, '0') + "z", 0600, 0},
        {"31 bytes", std::string(31, 'k'), 0600, 0},
        {"empty", "", 0600, 0},
    };
    // This is made while the proper key is installed, so a later refusal to decrypt it comes from
    // the key file and not from the text.
    const std::string good = Encrypt("admin");
    for (const auto& r : refused) {
        // Only root can give a file to another user, so this row is passed over elsewhere.
        if (r.owner != 0 && getuid() != 0) continue;
        InstallKey(r.content, r.mode, r.owner);
        char out[40];
        memset(out, 'x', sizeof out);
        EXPECT_EQ(StringEncrypt("admin", out, sizeof out), -1) << r.what;
        EXPECT_EQ(StringDecrypt(good.c_str(), out, sizeof out), -1) << r.what;
        EXPECT_EQ(StringCipherKeyReady(), 0) << r.what;
    }
    // A read-only file of root's is fine.
    InstallKey(kKeyHex, 0400);
    EXPECT_EQ(Encrypt("admin"), good);
}

TEST_F(StringCipher, WithoutKeyFileUsesOnlyTheBuiltInKey) {
    camtest::RemoveFile(STRING_CIPHER_KEY_FILE);
    char out[40];
    // Whether a built-in key exists depends on the build, so both outcomes are accepted, each with
    // its own expectations.
    if (camcore::StringCipherHasBuildKey()) {
        ASSERT_EQ(StringEncrypt("admin", out, sizeof out), 0);
        char back[17];
        ASSERT_EQ(StringDecrypt(out, back, sizeof back), 0);
        EXPECT_STREQ(back, "admin");
    } else {
        EXPECT_EQ(StringEncrypt("admin", out, sizeof out), -1);
        EXPECT_EQ(StringCipherKeyReady(), 0);
    }
}
