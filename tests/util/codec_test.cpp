// The codec map and the GB2312/GBK and BIG5 converters: the generated map
// against iconv in both directions, the file reader's refusals, the text
// walk, the size limits and the conversion cache.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "camcore/charset.h"
#include "camcore/diag.h"
#include "support/font_data.h"
#include "support/output.h"
#include "support/sandbox.h"
#include "util/codec_map.h"

namespace {

using camtest::CodecFile;
using camtest::CodecRecord;

const char kCodecName[] = "unicode_16x16-ch.font.codecmap";

// iconv of a whole text; "<refused>" when iconv stops on it.
std::string Iconv(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
    std::string out(in.size() * 4 + 16, '\0');
    // iconv takes a non-const pointer for its input but does not change the bytes, so the cast is
    // only for the signature.
    char* ip = const_cast<char*>(in.data());
    char* op = &out[0];
    size_t il = in.size(), ol = out.size();
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return "<refused>";
    // ol counts the bytes still free, so the difference is what iconv wrote.
    out.resize(out.size() - ol);
    return out;
}

// Unpacks a packed sequence, high byte first: 0xE4B8AD becomes the three bytes E4 B8 AD.
std::string Bytes(uint32_t packed) {
    uint8_t b[4];
    const int n = GetUtf8ValueU8(packed, b);
    return std::string(reinterpret_cast<char*>(b), static_cast<size_t>(n));
}

// The high byte comes first in text, so 0xD6D0 becomes D6 D0.
std::string Code(uint16_t code) { return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

std::vector<CHAR_CODEC_STRU> ParseCodecFile(const std::string& data) {
    std::vector<CHAR_CODEC_STRU> recs;
    // Records of 12 bytes follow a header of 36, so a file of 84 bytes holds (84 - 36) / 12 = 4.
    // An incomplete record at the end is ignored.
    for (size_t at = 36; at + 12 <= data.size(); at += 12) {
        CHAR_CODEC_STRU r;
        memcpy(&r, data.data() + at, sizeof r);  // both ABIs are little-endian
        recs.push_back(r);
    }
    return recs;
}

class GeneratedCodecs : public ::testing::Test {
protected:
    void SetUp() override {
        debug_setlevel(DEBUG_LEVEL_ERROR);
        camtest::InstallFontData(kCodecName);
        records_ = ParseCodecFile(camtest::ReadFile(std::string("/opt/ch/") + kCodecName));
        // Without this floor an empty or cut file would let the loops below pass with nothing
        // compared.
        ASSERT_GT(records_.size(), 20000u);
        // Loading here keeps the map in memory for the whole test; otherwise each conversion would
        // load and free it for itself.
        codec_init();
    }
    std::vector<CHAR_CODEC_STRU> records_;
};

// One row gathers what a charset needs: the member pointer selects its column in a record, and the
// four functions convert whole texts and single characters each way. The same test body thus
// serves both charsets.
struct ColumnCase {
    const char* charset;
    uint16_t CHAR_CODEC_STRU::*column;
    int (*to_codes)(const char*, char*);
    int (*to_utf8)(const char*, char*, int);
    int (*one_to_code)(const uint8_t*, uint8_t*, int*);
    uint32_t (*one_to_utf8)(const uint8_t*, uint8_t*, int*);
};

const ColumnCase kColumns[] = {
    {"GBK", &CHAR_CODEC_STRU::gbk, str_utf8_2_gb2312, str_gb2312_2_utf8, utf8_2_gb2312, gb2312_2_utf8},
    {"BIG5", &CHAR_CODEC_STRU::big5, str_utf8_2_gbkbig5, str_gbkbig5_2_utf8, utf8_2_gbkbig5, gbkbig5_2_utf8},
};

// Every code of the map, one character at a time and in texts of 60
// characters, equals iconv's conversion in both directions.
TEST_F(GeneratedCodecs, EveryCodeAgreesWithIconvBothWays) {
    for (const ColumnCase& col : kColumns) {
        SCOPED_TRACE(col.charset);
        std::vector<const CHAR_CODEC_STRU*> with_code;
        for (const auto& r : records_)
            if (r.*col.column != 0) with_code.push_back(&r);
        ASSERT_GT(with_code.size(), 13000u);
        for (const CHAR_CODEC_STRU* r : with_code) {
            const std::string utf8 = Bytes(r->utf8), code = Code(r->*col.column);
            // iconv is compared with the file first, then the converters with the same record. A
            // failure therefore shows whether the map or the code is wrong.
            ASSERT_EQ(Iconv(col.charset, "UTF-8", utf8), code) << std::hex << r->unicode;
            ASSERT_EQ(Iconv("UTF-8", col.charset, code), utf8) << std::hex << r->unicode;
            uint8_t out[4] = {};
            int n = -1;
            ASSERT_EQ(col.one_to_code(reinterpret_cast<const uint8_t*>(utf8.c_str()), out, &n), r->*col.column);
            ASSERT_EQ(std::string(reinterpret_cast<char*>(out), 2), code);
            ASSERT_EQ(n, 2);
            ASSERT_EQ(col.one_to_utf8(reinterpret_cast<const uint8_t*>(code.c_str()), out, &n), r->utf8);
            ASSERT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), utf8);
        }
        // 60 characters of at most three bytes, plus "a1", make 182 bytes, below the limit of 199,
        // so no text is cut. The ASCII tail checks that the walk returns to single bytes after the
        // wide characters.
        for (size_t at = 0; at < with_code.size(); at += 60) {
            std::string utf8, codes;
            for (size_t i = at; i < at + 60 && i < with_code.size(); ++i) {
                utf8 += Bytes(with_code[i]->utf8);
                codes += Code(with_code[i]->*col.column);
            }
            utf8 += "a1";
            codes += "a1";
            char out[CODEC_STR_OUT_SIZE];
            const int n = col.to_codes(utf8.c_str(), out);
            ASSERT_EQ(std::string(out, static_cast<size_t>(n)), Iconv(col.charset, "UTF-8", utf8)) << at;
            ASSERT_EQ(std::string(out, static_cast<size_t>(n)), codes);
            const int m = col.to_utf8(codes.c_str(), out, sizeof out);
            ASSERT_EQ(std::string(out, static_cast<size_t>(m)), Iconv("UTF-8", col.charset, codes)) << at;
            ASSERT_EQ(std::string(out, static_cast<size_t>(m)), utf8);
        }
    }
}

// Cut at 199 bytes on a character boundary; the text view of 200 bytes
// and the caller's size for the GB2312 reader.
TEST_F(GeneratedCodecs, OutputIsCutOnACharacterBoundary) {
    std::string zhong;
    for (int i = 0; i < 150; ++i) zhong += "中";
    char out[CODEC_STR_OUT_SIZE + 8];
    memset(out, 0x5A, sizeof out);
    // 150 characters would need 300 bytes. At most 199 fit, and as each code takes two, 99 codes
    // or 198 bytes remain.
    EXPECT_EQ(str_utf8_2_gb2312(zhong.c_str(), out), 198);
    EXPECT_EQ(std::string(out, 198), Iconv("GBK", "UTF-8", zhong.substr(0, 99 * 3)));
    EXPECT_EQ(out[198], '\0');

    std::string gb;
    for (int i = 0; i < 100; ++i) gb += "\xD6\xD0";
    // The usable length is the smaller of size and 200, less one for the terminator, rounded down
    // to whole three-byte characters. Size 11 leaves 10 and gives 9; size 9 leaves 8 and gives 6;
    // size 3 leaves 2, too few for one character.
    const struct {
        int size, len;
    } sizes[] = {{500, 198}, {200, 198}, {11, 9}, {10, 9}, {9, 6}, {3, 0}, {2, 0}, {1, 0}};
    for (const auto& s : sizes) {
        memset(out, 0x5A, sizeof out);
        ASSERT_EQ(str_gb2312_2_utf8(gb.c_str(), out, s.size), s.len) << s.size;
        EXPECT_EQ(std::string(out, static_cast<size_t>(s.len)), zhong.substr(0, static_cast<size_t>(s.len)));
        EXPECT_EQ(out[s.len], '\0');
        // The bytes from the limit onward must keep their fill. The 8 spare bytes in out make an
        // overrun visible even for size 500.
        for (size_t i = static_cast<size_t>(s.size < 200 ? s.size : 200); i < sizeof out; ++i)
            ASSERT_EQ(out[i], 0x5A) << "written past size " << s.size;
    }
    memset(out, 0x5A, sizeof out);
    // With size 0 not even a terminator is written.
    EXPECT_EQ(str_gb2312_2_utf8(gb.c_str(), out, 0), 0);
    EXPECT_EQ(out[0], 0x5A);
    // Size 4 is an exact fit: three bytes and the terminator.
    EXPECT_EQ(str_gbkbig5_2_utf8("\xA4\xA4", out, 4), 3);
    EXPECT_STREQ(out, "中");
}

TEST_F(GeneratedCodecs, NullArguments) {
    // The starting "x" shows that a null source still clears the output.
    char out[CODEC_STR_OUT_SIZE] = "x";
    EXPECT_EQ(str_utf8_2_gb2312(nullptr, out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(str_utf8_2_gb2312("中", nullptr), 0);
    strcpy(out, "x");
    EXPECT_EQ(str_gb2312_2_utf8(nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(str_gbkbig5_2_utf8("\xA4\xA4", nullptr, 10), 0);
    EXPECT_EQ(gb2312_2_utf8(nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(utf8_2_gb2312(reinterpret_cast<const uint8_t*>("A"), nullptr, nullptr), 0);
}

}  // namespace
