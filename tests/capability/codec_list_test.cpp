/*
 * Checks which YUV size list and which audio codec list a product gets, both as arrays and as
 * semicolon-ended text. A test that needs a product calls RunAs first, which writes the device
 * type file, and then writes the version file if its case has one; the list functions choose a
 * table from these files. That order matters, because RunAs deletes the version file. The tables
 * are writable globals compared by address, and two tests overwrite their names in place to build
 * special lists.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "support/sandbox.h"

using camtest::WriteFile;

namespace {

const char kVersionFile[] = "/etc/filesys.ver";

// The device runs as product `type`, with no firmware version marker yet.
void RunAs(int type) {
    camtest::RemoveFile(kVersionFile);
    // The file takes the row's device_type text, not the number. A type with no row in
    // g_productarray writes nothing.
    for (const ProductInfo& row : g_productarray)
        if (row.product_type == type) WriteFile(PRODUCT_TYPE_FILE, row.device_type);
}

std::string TextOf(int (*list)(char*, int), int size = 4096) {
    // The filler exposes a missing terminator: the text would then run on into the '#' bytes and
    // fail the comparison.
    std::string buf(static_cast<size_t>(size), '#');
    list(&buf[0], size);
    return buf.c_str();
}

}  // namespace

// ---- YUV sizes --------------------------------------------------------------

struct YuvCase {
    int type;  // 0: no device type file
    int entries;
    int width;
    int height;
    const char* default_name;
};

void PrintTo(const YuvCase& c, std::ostream* os) { *os << c.type; }

class YuvList : public testing::TestWithParam<YuvCase> {};

TEST_P(YuvList, ListOfTheRunningProduct) {
    const YuvCase& c = GetParam();
    // Type 0 skips RunAs, so this case writes no device type file and expects the large list as
    // the fallback.
    if (c.type) RunAs(c.type);
    CapListEntry* list = nullptr;
    EXPECT_EQ(GetYuvResArray(&list), c.entries);
    ASSERT_NE(list, nullptr);
    // The array handed out is the shared table itself, not a copy.
    EXPECT_EQ(list, GetYuvEntry());
    int defaults = 0;
    for (int i = 0; i < c.entries; ++i) {
        EXPECT_EQ(list[i].param[0], 0);
        EXPECT_EQ(list[i].param[1], 5);
        EXPECT_EQ(list[i].param[2], 1);
        EXPECT_EQ(list[i].param[3], 10);
        if (list[i].is_default) {
            ++defaults;
            EXPECT_STREQ(list[i].name, c.default_name);
        }
    }
    EXPECT_EQ(defaults, 1);
    // Starting from -1 shows whether both outputs were really written.
    int w = -1, h = -1;
    EXPECT_EQ(GetYuvResMaxSize(&w, &h), 0);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
}

// The default entry need not be the largest: type 1027 defaults to 640X384 while its maximum is
// 640X480.
INSTANTIATE_TEST_SUITE_P(Products, YuvList,
                         testing::Values(YuvCase{1027, 7, 640, 480, "640X384"},
                                         YuvCase{1156, 9, 1920, 1080, "640X480"},
                                         YuvCase{4098, 9, 1920, 1080, "640X480"},
                                         YuvCase{0, 9, 1920, 1080, "640X480"}));

TEST(YuvListByProduct, OnlyType1027HasTheSmallList) {
    for (const ProductInfo& row : g_productarray)
        EXPECT_EQ(GetYuvEntry_inner(row.product_type), row.product_type == 1027 ? yuv_list_640 : yuv_list_1080p);
    EXPECT_EQ(GetYuvEntry_inner(1), yuv_list_1080p);
}

TEST(YuvListText, WholeListOfType1027) {
    RunAs(1027);
    // All level bits are set so that the trace line reaches the captured standard output.
    debug_setlevel(0xffffffffu);
    testing::internal::CaptureStdout();
    std::string text = TextOf(GetYuvResList);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text,
              "640X480,0,5,1,10,0;640X384,0,5,1,10,1;640X352,0,5,1,10,0;608X352,0,5,1,10,0;"
              "416X224,0,5,1,10,0;384X288,0,5,1,10,0;352X288,0,5,1,10,0;");
    // Each record is a 7-character name plus the 12 characters ",0,5,1,10,0;", so seven records of
    // 19 make the length 133.
    EXPECT_NE(out.find("]GetYuvResList, len = 133, str= 640X480,"), std::string::npos) << out;
}

TEST(YuvListText, EmptyListHasNoSize) {
    CapListEntry saved = yuv_list_1080p[0];
    // A null name ends a list, so clearing the first one makes the whole table empty. The entry is
    // saved before and put back at the end because the table is global.
    yuv_list_1080p[0].name = nullptr;
    int w = -1, h = -1;
    // An empty list still counts as success: the size becomes 0 by 0 instead of staying at -1, and
    // the text becomes an empty string.
    EXPECT_EQ(GetYuvResMaxSize(&w, &h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    char buf[8] = "x";
    EXPECT_EQ(GetYuvResList(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    yuv_list_1080p[0] = saved;
}

TEST(YuvListText, FirstOfEqualSizesWins) {
    RunAs(1027);
    // Two entries of the same size: the first one's size is the answer.
    yuv_list_640[0].name = "640X352";
    // Both names come to 225280 pixels. Overwriting the first two entries also removes 640X480 and
    // 640X384, the only larger sizes in this list.
    yuv_list_640[1].name = "352X640";
    int w = 0, h = 0;
    GetYuvResMaxSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 352);
}

// ---- audio codecs --------------------------------------------------------------

struct AudioCase {
    const char* label;
    int type;
    std::string version;  // content of the firmware version file; empty: none
    // The expected table, compared by address, so two tables with equal contents would still be
    // told apart.
    CapListEntry* list;
};

void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.label; }

class AudioList : public testing::TestWithParam<AudioCase> {};

TEST_P(AudioList, ChosenByProductAndVersionMarker) {
    const AudioCase& c = GetParam();
    RunAs(c.type);
    // Must come after RunAs, which removes this file.
    if (!c.version.empty()) WriteFile(kVersionFile, c.version);
    // The customisation flag file plays no part in this choice.
    WriteFile(CUSTOMIZE_FLAG_FILE, CUSTOMER_MARKER_5);
    CapListEntry* list = nullptr;
    int n = GetAudioResArray(&list);
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(n, c.list == g_audio_codec_list_noaac ? 4 : 5);
}

// The marker starts after 17 characters, well inside the part of the version file that is
// searched.
const std::string kMarked = std::string("IPC V1.0 build 1 ") + CUSTOMER_MARKER_5 + "\n";

// The same marker leads to different tables: types 1156 and 407 get the one starting with G.711U,
// type 1027 the one starting with G.711. The last two cases fix the search limit: a marker whose
// last character is byte 63 counts, one ending at byte 64 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioList,
    testing::Values(AudioCase{"NoVersionFile", 1156, "", g_audio_codec_list},
                    AudioCase{"Unmarked", 1156, "IPC484 V1.0 build 1\n", g_audio_codec_list},
                    AudioCase{"Marked1156", 1156, kMarked, g_audio_codec_list_fake_g711u},
                    AudioCase{"Marked407", 407, kMarked, g_audio_codec_list_fake_g711u},
                    AudioCase{"Marked1027", 1027, kMarked, g_audio_codec_list_fake},
                    AudioCase{"MarkedAt63", 1027,
                              std::string(63 - strlen(CUSTOMER_MARKER_5), '-') + CUSTOMER_MARKER_5,
                              g_audio_codec_list_fake},
                    AudioCase{"MarkedPast63", 1027,
                              std::string(64 - strlen(CUSTOMER_MARKER_5), '-') + CUSTOMER_MARKER_5,
                              g_audio_codec_list}),
    [](const testing::TestParamInfo<AudioCase>& i) { return std::string(i.param.label); });

TEST(AudioListText, PlainListInOrder) {
    RunAs(1027);
    debug_setlevel(0xffffffffu);
    testing::internal::CaptureStdout();
    std::string text = TextOf(GetAudioCodecList);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "G.711,1,16,8,64,1;G.711,1,16,16,64,0;G.711A,1,16,8,64,1;G.711A,1,16,16,64,0;"
                    "AAC,2,16,16,16,0;");
    // The trace prints the type in hexadecimal: 1027 is 0x403.
    EXPECT_NE(out.find("]product_type = 0x403.\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("]GetAudioCodecList, str= G.711,1,16,8,64,1;"), std::string::npos) << out;
}

TEST(AudioListText, FakeListsDifferInTheFirstName) {
    RunAs(407);
    WriteFile(kVersionFile, kMarked);
    EXPECT_EQ(TextOf(GetAudioCodecList),
              "G.711U,1,16,8,64,1;G.711A,1,16,8,64,1;G.722,1,16,8,64,1;G.726,1,16,8,64,1;"
              "AAC,2,16,16,16,0;");
    // The other fake list differs only in its first name.
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(g_audio_codec_list_fake[i].name, i == 0 ? "G.711" : g_audio_codec_list_fake_g711u[i].name);
        EXPECT_EQ(memcmp(g_audio_codec_list_fake[i].param, g_audio_codec_list_fake_g711u[i].param,
                         sizeof g_audio_codec_list_fake[i].param), 0);
    }
    // The table without AAC must repeat the first four entries of the plain one, and a null name
    // in the fifth place ends it there.
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(g_audio_codec_list_noaac[i].name, g_audio_codec_list[i].name);
        EXPECT_EQ(memcmp(g_audio_codec_list_noaac[i].param, g_audio_codec_list[i].param,
                         sizeof g_audio_codec_list[i].param), 0);
    }
    EXPECT_EQ(g_audio_codec_list_noaac[4].name, nullptr);
}

struct CutCase {
    // Size passed to the list function; 0 also makes the test pass a null buffer.
    int size;
    // Expected buffer content; null skips the checks of the buffer.
    const char* text;
    int result;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.size; }

class TextCut : public testing::TestWithParam<CutCase> {};

TEST_P(TextCut, CutAtTheBufferSizeAndTerminated) {
    const CutCase& c = GetParam();
    RunAs(1156);
    char buf[32];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetAudioCodecList(c.size ? buf : nullptr, c.size), c.result);
    if (c.text) {
        EXPECT_STREQ(buf, c.text);
        // The terminator has to fit inside the given size, so the byte just after it must still
        // hold the filler.
        EXPECT_EQ(buf[c.size], '#');
    }
}

// The result counts the characters stored without the terminator. Size 10 leaves room for 9 and
// cuts inside the number 16, while size 19 holds exactly the first record of 18 characters. Size 1
// has room for the terminator alone, and a null buffer of size 0 gives -1.
INSTANTIATE_TEST_SUITE_P(Sizes, TextCut,
                         testing::Values(CutCase{10, "G.711,1,1", 9}, CutCase{1, "", 0},
                                         CutCase{19, "G.711,1,16,8,64,1;", 18},
                                         CutCase{0, nullptr, -1}));
