// Converters on a small codec file made here: the UTF-8 walk, codes of 0,
// the file reader's refusals and order, the cache and the lazy load.
#include <gtest/gtest.h>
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
using camtest::Said;

const char kOptCodec[] = "/opt/ch/unicode_16x16-ch.font.codecmap";

// "°" (two bytes in UTF-8), 中 in both columns, 國 with a BIG5 code only,
// and ℃ sharing °'s code (the lower code point wins).
std::string SmallCodecFile() {
    // The columns are packed UTF-8, code point, GBK code and BIG5 code, and 0 means no code.
    return CodecFile({
        CodecRecord(0xC2B0, 0xB0, 0xA1E3, 0xA258),
        CodecRecord(0xE28483, 0x2103, 0xA1E3, 0),
        CodecRecord(0xE4B8AD, 0x4E2D, 0xD6D0, 0xA4A4),
        CodecRecord(0xE59C8B, 0x570B, 0, 0xB0EA),
    });
}

class SmallCodecs : public ::testing::Test {
protected:
    void SetUp() override {
        debug_setlevel(DEBUG_LEVEL_ERROR);
        // Only the file is written here; the map stays unloaded. Tests that look up records
        // directly call codec_init, and the others rely on the conversions to load it.
        camtest::WriteFile(kOptCodec, SmallCodecFile());
    }
};

// The text converted from a heap copy of exactly its bytes, so that ASan
// reports any read past the terminator.
std::string ToGb(const std::string& text, int (*f)(const char*, char*) = str_utf8_2_gb2312) {
    std::vector<char> in(text.begin(), text.end());
    in.push_back('\0');
    char out[CODEC_STR_OUT_SIZE];
    const int n = f(in.data(), out);
    // The returned count excludes the terminator, so it must equal strlen of the output.
    EXPECT_EQ(static_cast<size_t>(n), strlen(out));
    return std::string(out, static_cast<size_t>(n));
}

std::string ToUtf8(const std::string& text, uint32_t (*)(const uint8_t*, uint8_t*, int*) = nullptr,
                   int (*f)(const char*, char*, int) = str_gb2312_2_utf8) {
    std::vector<char> in(text.begin(), text.end());
    in.push_back('\0');
    char out[CODEC_STR_OUT_SIZE];
    const int n = f(in.data(), out, sizeof out);
    return std::string(out, static_cast<size_t>(n));
}

TEST_F(SmallCodecs, Utf8WalkTakesEachLengthFromItsLeadByte) {
    // Expected codes are split from a following letter, as in "\xA1\xE3" "A", because a hex escape
    // takes in every hex digit after it. In the broken sequence E4 announces three bytes, but 'A'
    // is no continuation byte: E4 is dropped alone, 'A' is kept, the stray AD is dropped, and the
    // next character converts normally.
    const struct {
        const char* name;
        std::string in, gb, big5;
    } cases[] = {
        {"two-byte character keeps the next", "°A", "\xA1\xE3" "A", "\xA2\x58" "A"},
        {"three-byte", "中1", "\xD6\xD0" "1", "\xA4\xA4" "1"},
        {"cut at the end", "A\xE4\xB8", "A", "A"},
        {"stray continuation bytes", "\xB8\xAD" "B", "B", "B"},
        {"broken sequence keeps the ASCII", "\xE4" "A\xAD中", "A\xD6\xD0", "A\xA4\xA4"},
        {"code 0 is no code", "國", "", "\xB0\xEA"},
        {"absent character", "AB日", "AB", "AB"},
        {"four-byte character", "\xF0\x9F\x98\x80" "C", "C", "C"},
        {"empty", "", "", ""},
    };
    codec_init();
    for (const auto& c : cases) {
        EXPECT_EQ(ToGb(c.in), c.gb) << c.name;
        EXPECT_EQ(ToGb(c.in, str_utf8_2_gbkbig5), c.big5) << c.name;
    }
}

TEST_F(SmallCodecs, CodesWalkStopsAtTheEnd) {
    // A code cut by the terminator is dropped without reading on. An unknown pair is dropped
    // whole, but 0x80 alone, so the letter after it survives. 0xB0EA stands only in the BIG5
    // column and therefore gives nothing through the GB2312 reader.
    const struct {
        const char* name;
        std::string in, utf8;
    } cases[] = {
        {"shared code gives the lower code point", "\xA1\xE3" "A", "°A"},
        {"cut code", "A\xD6", "A"},
        {"unknown code dropped", "\xD6\xD1" "B", "B"},
        {"0x80 starts no code", "\x80" "C", "C"},
        {"code 0 column not matched", "\xB0\xEA", ""},
    };
    codec_init();
    for (const auto& c : cases) EXPECT_EQ(ToUtf8(c.in), c.utf8) << c.name;
    EXPECT_EQ(ToUtf8("\xB0\xEA", nullptr, str_gbkbig5_2_utf8), "國");
    // The starting -1 shows that the count is really set, to 0 when the character has no code.
    int n = -1;
    uint8_t out[4];
    EXPECT_EQ(utf8_2_gb2312(reinterpret_cast<const uint8_t*>("國"), out, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(utf8_2_gb2312(reinterpret_cast<const uint8_t*>("°"), out, &n), 0xA1E3);
    EXPECT_EQ(n, 2);
}

// Each conversion loads the codec map for its own span when it is not loaded.
TEST_F(SmallCodecs, ConversionLoadsTheMapForItsSpanOnly) {
    // The conversions below work although nothing is loaded, and they leave nothing loaded behind.
    ASSERT_EQ(codec_is_loaded(), 0);
    EXPECT_EQ(ToGb("中"), "\xD6\xD0");
    EXPECT_EQ(ToUtf8("\xD6\xD0"), "中");
    EXPECT_EQ(codec_is_loaded(), 0);
    // codec_find does not load the map itself, so it finds nothing between conversions.
    EXPECT_EQ(codec_find(0x4E2D), nullptr);
    // After an explicit codec_init the records stay until codec_deinit, so pointers from
    // codec_find are to be used before that call.
    EXPECT_EQ(codec_init(), 0);
    ASSERT_NE(codec_find(0x4E2D), nullptr);
    EXPECT_EQ(codec_find(0x4E2D)->big5, 0xA4A4);
    codec_deinit();
    EXPECT_EQ(codec_is_loaded(), 0);
    EXPECT_EQ(camcore::codec::Size(), 0u);
}

TEST_F(SmallCodecs, LaterDirectoryOverridesEarlier) {
    // Same code point as in the first file, but another GBK code and no BIG5 code, so the source
    // of each column can be told.
    camtest::WriteFile("/tmp/unicode_16x16.font.codecmap", CodecFile({CodecRecord(0xE4B8AD, 0x4E2D, 0xBEEF, 0)}));
    const std::string said = Said([] { codec_init(); });
    // The position in the log gives the reading order: /opt/ch comes before /tmp.
    EXPECT_LT(said.find(kOptCodec), said.find("/tmp/unicode_16x16.font.codecmap"));
    ASSERT_NE(codec_find(0x4E2D), nullptr);
    EXPECT_EQ(codec_find(0x4E2D)->gbk, 0xBEEF);
    // The later record replaces the earlier one entirely. The BIG5 code becomes 0 rather than
    // staying 0xA4A4.
    EXPECT_EQ(codec_find(0x4E2D)->big5, 0);
    EXPECT_EQ(ToGb("中"), "\xBE\xEF");
    EXPECT_EQ(ToUtf8("\xD6\xD0"), "");  // the old code no longer names it
}

TEST(CodecFileReader, RefusesShortAndMalformedFiles) {
    const std::string good = SmallCodecFile();
    std::string wrong_magic = good;
    wrong_magic[0] = 'n';
    std::string one_more = good, one_less = good;
    // Byte 32 is the low byte of the record count, 4 in the good file. The reader requires 36 + 12
    // * count to equal the file size: a count of 5 asks for 96 bytes and 3 for 72, while the file
    // has 84.
    one_more[32] = 5;
    one_less[32] = 3;
    const struct {
        const char* name;
        std::string data;
        const char* said;
    } cases[] = {
        {"empty", "", "read head return 0, failed."},
        {"short header", good.substr(0, 35), "read head return 35, failed."},
        {"wrong magic", wrong_magic, "not codec file."},
        {"count one more", one_more, "font size 5 error. filesize=84, sizeof(FONT_HEAD)=36"},
        {"count one less", one_less, "font size 3 error. filesize=84, sizeof(FONT_HEAD)=36"},
        {"last record cut", good.substr(0, good.size() - 1), "font size 4 error. filesize=83"},
    };
    for (const auto& c : cases) {
        camtest::WriteFile("/tmp/c.codecmap", c.data);
        int rc = 0;
        const std::string said = Said([&] { rc = ReadCodec("/tmp/c.codecmap"); });
        EXPECT_EQ(rc, -1) << c.name;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
        // A refused file must leave no records behind, not even those before the fault.
        EXPECT_EQ(camcore::codec::Size(), 0u) << c.name;
    }
    // A directory is there but can't be read as a file, which is reported. A missing file, checked
    // further down, fails with the same -1 but silently.
    mkdir("/tmp/dir.codecmap", 0755);
    const std::string said = Said([] { EXPECT_EQ(ReadCodec("/tmp/dir.codecmap"), -1); });
    EXPECT_NE(said.find("/tmp/dir.codecmap open fail."), std::string::npos);
    EXPECT_EQ(Said([] { EXPECT_EQ(ReadCodec("/tmp/none.codecmap"), -1); }), "");
    EXPECT_EQ(Said([] { EXPECT_EQ(ReadCodec(""), -1); }), "filename is NULL.\n");
    EXPECT_EQ(ReadCodec(nullptr), -1);
}

// A record whose UTF-8 column is not its code point's UTF-8 is skipped; the
// rest of the file is kept.
TEST(CodecFileReader, SkipsRecordsWhoseColumnsDisagree) {
    // The second record has 00 where a continuation byte belongs, and the third pairs 0x41 with
    // code point 0. All three count towards the header's number, two are skipped and one is kept.
    camtest::WriteFile("/tmp/c.codecmap", CodecFile({
                                              CodecRecord(0xE4B8AD, 0x4E2D, 0xD6D0, 0),
                                              CodecRecord(0xE400AD, 0x4E2E, 0x1111, 0),
                                              CodecRecord(0x41, 0, 0x2222, 0),
                                          }));
    // Skipped records do not make the read fail, so the result is still 0.
    const std::string said = Said([] { EXPECT_EQ(ReadCodec("/tmp/c.codecmap"), 0); });
    EXPECT_NE(said.find("c.codecmap: codec count: 3"), std::string::npos);
    EXPECT_NE(said.find("2 malformed codec records skipped"), std::string::npos);
    EXPECT_EQ(camcore::codec::Size(), 1u);
    EXPECT_EQ(codec_find(0x4E2E), nullptr);
}

TEST_F(SmallCodecs, SecondConversionOfATextComesFromTheCache) {
    EXPECT_EQ(ToGb("中°"), "\xD6\xD0\xA1\xE3");
    // The first conversion filled slot 0. The length is that of the converted text, two codes of
    // two bytes, not of the UTF-8 key.
    EXPECT_EQ(utf8_gb2312_map[0].len, 4);
    EXPECT_STREQ(utf8_gb2312_map[0].utf8, "中°");
    // With the file gone, the right answer can only come from the cache, so the cache must be
    // asked before the map is loaded.
    camtest::RemoveFile(kOptCodec);
    std::string got;
    const std::string said = Said([&] { got = ToGb("中°"); });
    EXPECT_EQ(got, "\xD6\xD0\xA1\xE3");
    EXPECT_NE(camtest::SaidBy(said, "str_utf8_2_gb2312", "find gb2312 in map"), std::string::npos) << said;
    EXPECT_EQ(said.find("inlen"), std::string::npos) << "the map was loaded: " << said;
    char out[UTF8_GB2312_MAP_TEXT];
    EXPECT_EQ(find_gb2312_code_bymap("中°", out), 4);
    // A lookup matches the whole text; the beginning of a cached one is not enough.
    EXPECT_EQ(find_gb2312_code_bymap("中", out), 0);
}

TEST_F(SmallCodecs, CacheKeepsTheFirstTenTexts) {
    // Texts with an empty result take no slot, so the first numbered text below still lands in
    // slot 0.
    EXPECT_EQ(ToGb(""), "");
    EXPECT_EQ(ToGb("日"), "");  // nothing converted: not cached
    // The numbers 0 to 9 fill the ten slots. The eleventh text is converted correctly but not
    // stored, and no older entry gives way to it.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(ToGb("中" + std::to_string(i)), "\xD6\xD0" + std::to_string(i));
    for (int i = 0; i < UTF8_GB2312_MAP_SLOTS; ++i)
        EXPECT_EQ(std::string(utf8_gb2312_map[i].utf8), "中" + std::to_string(i));
    char out[UTF8_GB2312_MAP_TEXT];
    EXPECT_EQ(find_gb2312_code_bymap("中10", out), 0);
    // Adding to a full cache fails with -1, and the message names the index after the last slot.
    const std::string said = Said([] { EXPECT_EQ(utf8_2_gb2312_map_add("x", "y", 1), -1); });
    EXPECT_NE(camtest::SaidBy(said, "utf8_2_gb2312_map_add", "utf8_2_gb2312_map_add fail(index = 10)"),
              std::string::npos);
}

TEST(ConversionCache, RefusesWhatDoesNotFit) {
    // 255 characters are the most an entry takes on either side, leaving room for the terminator;
    // 256 are refused. An empty result and a null text are refused as well.
    const std::string t255(255, 'a'), t256(256, 'a');
    EXPECT_EQ(utf8_2_gb2312_map_add(t256.c_str(), "b", 1), -1);
    EXPECT_EQ(utf8_2_gb2312_map_add("a", t256.c_str(), 256), -1);
    EXPECT_EQ(utf8_2_gb2312_map_add("a", "", 0), -1);
    EXPECT_EQ(utf8_2_gb2312_map_add(nullptr, "b", 1), -1);
    EXPECT_EQ(utf8_2_gb2312_map_add(t255.c_str(), t255.c_str(), 255), 0);
    char out[UTF8_GB2312_MAP_TEXT];
    EXPECT_EQ(find_gb2312_code_bymap(t255.c_str(), out), 255);
    EXPECT_EQ(std::string(out), t255);
    // Longer than a conversion writes: the converter does not take it.
    char conv[CODEC_STR_OUT_SIZE];
    // The cached result has 255 bytes, more than conv can hold, so the converter works the text
    // out afresh and cuts it to 199 bytes plus the terminator.
    EXPECT_EQ(str_utf8_2_gb2312(t255.c_str(), conv), 199);
}

// The codecs lock is a flag: whoever took it, UnLockCodecs frees it.
TEST_F(SmallCodecs, UnLockCodecsFreesALockTakenElsewhere) {
    // The join makes certain that the other thread has taken the lock and ended before this one
    // frees it. A std::mutex would not allow that, since only the owning thread may unlock it.
    std::thread([] { camcore::codec::LockCodecs(); }).join();
    EXPECT_EQ(UnLockCodecs(), 0);
    EXPECT_EQ(ToGb("中"), "\xD6\xD0");
}

// Conversions on several threads, each loading and freeing the map for its
// own span, all see the whole map.
TEST_F(SmallCodecs, ConcurrentConversionsEachSeeTheWholeMap) {
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counters need no lock, and they are read only
    // after the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            char out[CODEC_STR_OUT_SIZE];
            for (int i = 0; i < 100; ++i) {
                // Every text is different and the cache keeps only ten, so nearly all of these
                // conversions need the map itself.
                const std::string text = "中" + std::to_string(t * 1000 + i) + "°";
                // The two wide characters shrink from 3 and 2 bytes to 2 each, and the digits stay
                // as they are, so the result is one byte shorter: "中1000°" goes from 9 bytes to 8.
                if (str_utf8_2_gb2312(text.c_str(), out) != static_cast<int>(text.size()) - 1 ||
                    std::string(out).substr(0, 2) != "\xD6\xD0")
                    ++wrong[static_cast<size_t>(t)];
                // The way back gives 3 bytes for the first code and 2 for the second, 5 in all.
                if (str_gb2312_2_utf8("\xD6\xD0\xA1\xE3", out, sizeof out) != 5) ++wrong[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << t;
    // Once the last conversion has ended, no thread may have left the map loaded.
    EXPECT_EQ(codec_is_loaded(), 0);
}

}  // namespace
