// The device's own resolution file: parsing, and its merge into the table.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camcore/capability.h"
#include "capability/res_internal.h"
#include "capability/res_support.h"
#include "support/sandbox.h"

namespace {

using camcore::res::CustomLine;
using camcore::res::ParseCustomText;

// Name and codec are followed by ten numbers: stream, default, lowest and highest bitrate,
// default, lowest and highest frame rate, two 0/1 fields, and the display maximum.
const char kLine1080[] = "1080P,H264,0,3000,500,9000,25,5,30,1,1,30";
// Held as an array so that sizeof covers the text behind the NUL; a plain pointer would make
// std::string stop at the 3.
const char kNulLine[] = "720P,H264,0,3\0,500,9000,25,5,30,1,1,30\n";

// usable is the parser's return value for the whole text. A skipped line leaves it true and costs
// one entry, while a spoiled file gives false and no entries at all.
struct ParseCase {
    const char* what;
    std::string text;
    bool usable;
    std::vector<std::string> names;  // entries kept, in order
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Short lines, overlong lines, bad names and numbers too large for int cost just their own line. A
// line of 20 to 127 characters with missing or malformed fields rejects the whole text, including
// good lines before it. The cases sit on both sides of the limits: 19 and 20 characters counting
// the CR, names of 15 and 16, and 36 characters padded with 91 blanks to exactly 127.
const ParseCase kParse[] = {
    {"one line", std::string(kLine1080) + "\n", true, {"1080P"}},
    {"no final line feed", kLine1080, true, {"1080P"}},
    {"crlf and blank lines", std::string("\r\n\n") + kLine1080 + "\r\n\r\n720P,H265,0,1,2,3,4,5,6,7,8,9\r\n", true,
     {"1080P", "720P"}},
    {"carriage return ends the line", std::string(kLine1080) + "\rjunk,after\n", true, {"1080P"}},
    {"blanks before numbers", "VGA,H264, 1, 500, 50, 2000, 25, 5, 30, 0, 0, 30\n", true, {"VGA"}},
    {"text after the tenth number is ignored", std::string(kLine1080) + ",99 comment\n", true, {"1080P"}},
    {"short lines are skipped", "# my sizes\n" + std::string(kLine1080) + "\n", true, {"1080P"}},
    // The length of a line counts its CR: 18 characters and CR are short,
    // 19 and CR are a line without fields.
    {"short crlf line skipped", "# sizes of my mode\r\n" + std::string(kLine1080) + "\r\n", true, {"1080P"}},
    {"20 characters with the CR spoil the file", "# sizes of my model\r\n" + std::string(kLine1080) + "\r\n",
     false, {}},
    {"nine numbers spoil the file", std::string(kLine1080) + "\nD1,H264,1,500,50,2000,25,5,30,0,0\n", false, {}},
    {"a missing codec spoils the file", std::string(kLine1080) + "\n1080P H264 0 3000 500 9000 25 5 30 1\n", false,
     {}},
    {"a word that is not a number spoils the file", "1080P,H264,0,3000,500,9000,25,5,30,1,x,30\n", false, {}},
    {"a blank before a comma spoils the file", "1080P,H264,0 ,3000,500,9000,25,5,30,1,1,30\n", false, {}},
    {"overlong line skipped",
     "2160P,H265,0,1,2,3,4,5,6,7,8,9" + std::string(120, ' ') + "\n" + kLine1080 + "\n", true, {"1080P"}},
    {"127 characters are taken", "D1,H264,1,500,50,2000,25,5,30,0,0,30" + std::string(127 - 36, ' ') + "\n", true,
     {"D1"}},
    {"name longer than 15 skipped", "1234567890123456,H264,0,1,2,3,4,5,6,7,8,9\n" + std::string(kLine1080), true,
     {"1080P"}},
    {"15-character name kept", "123456789012345,H264,0,1,2,3,4,5,6,7,8,9\n", true, {"123456789012345"}},
    {"empty name skipped", ",H264,0,3000,500,9000,25,5,30,1,1,30\n" + std::string(kLine1080), true, {"1080P"}},
    {"separator in name skipped", "10;80P,H264,0,3000,500,9000,25,5,30,1,1,30\n" + std::string(kLine1080), true,
     {"1080P"}},
    {"number beyond int skipped", "720P,H264,0,99999999999,500,9000,25,5,30,1,1,30\n" + std::string(kLine1080), true,
     {"1080P"}},
    {"NUL inside a line skipped", std::string(kNulLine, sizeof kNulLine - 1) + kLine1080, true,
     {"1080P"}},
    {"nothing usable", "\n\n# nothing\n", true, {}},
};

class CustomParse : public ::testing::TestWithParam<ParseCase> {};

// Shows the description of a failing case, which otherwise would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

}  // namespace

TEST_P(CustomParse, Lines) {
    const ParseCase& c = GetParam();
    std::vector<CustomLine> out;
    // The length is passed along because a text may contain NUL bytes. The false says that the
    // text was not cut by a read limit, and 79 is the largest number of entries to keep.
    EXPECT_EQ(ParseCustomText(c.text.data(), c.text.size(), false, 79, &out), c.usable);
    std::vector<std::string> names;
    for (const auto& l : out) names.push_back(l.name);
    // The comparison covers the order as well, and for a rejected text it demands that the earlier
    // good lines are gone from the output.
    EXPECT_EQ(names, c.names);
}

// The table's cases run as Texts/CustomParse, a suite apart from the plain CustomParse tests
// below.
INSTANTIATE_TEST_SUITE_P(Texts, CustomParse, ::testing::ValuesIn(kParse));

TEST(CustomParse, WordsInOrder) {
    std::vector<CustomLine> out;
    // The codec is taken as written, plus sign included. The parser passes on -1 and the largest
    // int unchanged, so it doesn't judge whether a value makes sense for its field.
    std::string text = "2560X1440,H265+,2,-1,2,3,4,5,6,7,8,2147483647\n";
    ASSERT_TRUE(ParseCustomText(text.data(), text.size(), false, 79, &out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].codec, "H265+");
    const int32_t want[10] = {2, -1, 2, 3, 4, 5, 6, 7, 8, 2147483647};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[0].words[i], want[i]);
}

TEST(CustomParse, StopsAtTheEntryLimit) {
    std::string text;
    // The names run from 1000X720 to 1084X720. With room for 79 entries the last one kept is
    // number 78 counted from zero, 1078X720.
    for (int i = 0; i < 85; ++i) text += std::to_string(1000 + i) + "X720,H264,0,1,2,3,4,5,6,7,8,9\n";
    text += "bad line with no fields at all\n";  // after the limit: never looked at
    std::vector<CustomLine> out;
    EXPECT_TRUE(ParseCustomText(text.data(), text.size(), false, 79, &out));
    EXPECT_EQ(out.size(), 79u);
    EXPECT_EQ(out.back().name, "1078X720");
}

TEST(CustomParse, LineCutByTheReadLimitIsSkipped) {
    // The last line has all twelve fields, so on its form alone it would pass with a final value
    // of 3. The true passed below marks the text as cut, and that is why the unfinished line must
    // be dropped.
    std::string text = std::string(kLine1080) + "\n720P,H264,0,2500,500,6000,25,5,30,1,0,3";
    std::vector<CustomLine> out;
    EXPECT_TRUE(ParseCustomText(text.data(), text.size(), true, 79, &out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "1080P");
}

TEST(CustomParse, SkipsAreReported) {
    restest::Messages m;
    // The first line has a name of 16 characters, one too many, and the second is 200 characters
    // long. Reports count lines from 1 and name the file even though the text came from memory.
    std::string text = "1234567890123456,H264,0,1,2,3,4,5,6,7,8,9\n" + std::string(200, 'x') + "\n";
    std::vector<CustomLine> out;
    EXPECT_TRUE(ParseCustomText(text.data(), text.size(), false, 79, &out));
    std::string said = m.Take();
    EXPECT_NE(said.find("skip line 1 of /opt/ch/cust_video_res.txt"), std::string::npos) << said;
    EXPECT_NE(said.find("skip line 2 of /opt/ch/cust_video_res.txt: longer than 127"), std::string::npos) << said;
}

// ---- the custom table and the merged table ------------------------------

TEST(CustomTable, AbsentFile) {
    // Starting at 5 shows that the count is set to 0 even when there is no table.
    int n = 5;
    EXPECT_EQ(GetCustVideoResEntry(&n), nullptr);
    EXPECT_EQ(n, 0);
    camtest::WriteFile(VIDEO_RES_CUSTOM_FILE, std::string(kLine1080) + "\n");
    EXPECT_EQ(GetCustVideoResEntry(&n), nullptr) << "found absent once: kept for the process";
}

TEST(CustomTable, LoadedOnceAndKept) {
    camtest::WriteFile(VIDEO_RES_CUSTOM_FILE, std::string(kLine1080) + "\n");
    int n = 0;
    VideoResEntry* t = GetCustVideoResEntry(&n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(t[0].name, "1080P");
    EXPECT_STREQ(t[0].codec, "H264");
    // The custom table keeps the number from the file. The rounding to 9216 appears only in the
    // merged table.
    EXPECT_EQ(t[0].max_bitrate, 9000);
    // The entry after the last one has a null name and codec, so loops that look for either of
    // them stop there.
    EXPECT_EQ(t[1].name, nullptr);
    EXPECT_EQ(t[1].codec, nullptr);
    camtest::RemoveFile(VIDEO_RES_CUSTOM_FILE);
    // The file is gone by now, so the same pointer proves that the loaded table is kept. The count
    // argument may be null.
    EXPECT_EQ(GetCustVideoResEntry(nullptr), t);
}

TEST(CustomTable, MalformedFileIsNotUsed) {
    restest::GeneralDevice();
    // The second line has nine numbers, which makes the good first line unusable as well.
    camtest::WriteFile(VIDEO_RES_CUSTOM_FILE, std::string(kLine1080) + "\nCIF,H264,1,150,50,2000,25,5,30,0,0\n");
    restest::Messages m;
    EXPECT_EQ(GetCustVideoResEntry(nullptr), nullptr);
    std::string said = m.Take();
    EXPECT_NE(said.find("line 2 of /opt/ch/cust_video_res.txt has fewer than ten numbers"), std::string::npos)
        << said;
    // With the custom file rejected, the caller gets the built-in table itself and not a merged
    // copy.
    EXPECT_EQ(GetVideoResEntry(0), res_list_t07);
}

TEST(CustomTable, FileCutAtTenThousandBytes) {
    // An entry, comment-length lines up to byte 9996, then an entry that
    // crosses the limit and would be read as display max fps 3.
    std::string text = std::string(kLine1080) + "\n";
    text += Repeat(std::string(17, '#') + "\n", 553);
    ASSERT_EQ(text.size(), 9996u);
    text += "720P,H264,0,2500,500,6000,25,5,30,1,0,30\n";
    camtest::WriteFile(VIDEO_RES_CUSTOM_FILE, text);
    int n = 0;
    VideoResEntry* t = GetCustVideoResEntry(&n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(t[0].name, "1080P");
}

// A custom entry with the name and codec of a built-in one takes its place, so the total stays at
// 27 and one 1080P entry in H264 is left.
TEST(CustomTable, OverrideReplacesTheBuiltInEntry) {
    restest::GeneralDevice();
    camtest::WriteFile(VIDEO_RES_CUSTOM_FILE, std::string(kLine1080) + "\n");
    VideoResEntry* t = GetVideoResEntry(0);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t, res_list_t07);
    EXPECT_EQ(GetVideoResArray_real(nullptr), 27);
    int seen = 0;
    for (const VideoResEntry* e = t; e->name; ++e) {
        if (strcmp(e->name, "1080P") != 0 || strcmp(e->codec, "H264") != 0) continue;
        ++seen;
        EXPECT_EQ(e->bitrate, 3000);
        // The merge aligns the limits, 500 to 512 and 9000 to 9216, while the default of 3000
        // above is left as the file gives it.
        EXPECT_EQ(e->min_bitrate, 512);
        EXPECT_EQ(e->max_bitrate, 9216);
        EXPECT_EQ(e->is_default, 1);
    }
    EXPECT_EQ(seen, 1);
    // Widest first, table order among equal widths: the custom entry leads.
    int w = 1 << 30;
    for (const VideoResEntry* e = t; e->name; ++e) {
        int ew = 0, eh = 0;
        GetVideoSize(e->name, 0, &ew, &eh);
        EXPECT_LE(ew, w) << e->name;
        w = ew;
    }
    EXPECT_STREQ(t[0].name, "2560X1440");
    EXPECT_STREQ(t[0].codec, "H265+");
    // Three entries of 2560X1440 and three of 2304X1296 are wider, which puts 1080P at index 6.
    // The custom H264 entry comes before the built-in H265+ one because custom entries go into the
    // table first and sorting keeps the order of equal widths.
    EXPECT_STREQ(t[6].name, "1080P");
    EXPECT_STREQ(t[6].codec, "H264");
    EXPECT_STREQ(t[7].codec, "H265+");
    // Built once: the same table on later calls.
    EXPECT_EQ(GetVideoResEntry(0), t);
}

// None of the three sizes replaces a built-in entry, so the table grows from 27 to 30. The order
// in the file doesn't matter: 4000X3000 is listed second but is the widest and comes first.
TEST(CustomTable, ExtendAddsNewSizes) {
    restest::GeneralDevice();
    camtest::WriteFile(VIDEO_RES_CUSTOM_FILE,
                       "3840X2160,H264,0,6000,500,12000,20,5,25,0,0,25\n"
                       "4000X3000,H265,0,5000,500,10000,20,5,25,0,0,25\n"
                       "480X270,H265,1,300,50,1000,25,5,30,0,0,30\n");
    int n = 0;
    ASSERT_NE(GetCustVideoResEntry(&n), nullptr);
    EXPECT_EQ(n, 3);
    VideoResEntry* t = nullptr;
    EXPECT_EQ(GetVideoResArray_real(&t), 30);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t[0].name, "4000X3000");
    EXPECT_STREQ(t[1].name, "3840X2160");
    EXPECT_EQ(t[1].max_bitrate, 12288);
    EXPECT_EQ(t[1].max_fps, 25);
    EXPECT_STREQ(t[29].name, "CIF");
    // Lookups by name and codec must see the merged table, and they return the default bitrates
    // from the file without alignment.
    EXPECT_EQ(GetDefaultBitrate("4000X3000", "H265"), 5000);
    EXPECT_EQ(GetDefaultBitrate("480X270", "H265"), 300);
}

TEST(CustomTable, FullCustomFileLeavesNoRoomForBuiltIns) {
    restest::GeneralDevice();
    std::string text;
    // Ninety lines are offered, from 100X100 to 189X100, but reading stops after 79, at 178X100.
    // That is the widest entry kept, so sorting moves it to the front.
    for (int i = 0; i < 90; ++i) text += std::to_string(100 + i) + "X100,H264,1,100,50,1000,25,5,30,0,0,30\n";
    camtest::WriteFile(VIDEO_RES_CUSTOM_FILE, text);
    VideoResEntry* t = nullptr;
    EXPECT_EQ(GetVideoResArray_real(&t), 79);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t[0].name, "178X100");
    // The merged table holds at most 79 entries here, and index 79 is its end marker. Custom
    // entries fill it first, so no built-in entry gets in.
    EXPECT_EQ(t[79].name, nullptr);
    // Stream 0 has no entry at all, stream 1 got a default.
    EXPECT_EQ(t[0].is_default, 1);
}

// A file of short comments only (lines under 20 characters) is a custom
// table without entries: the merged table is the built-in one, widest first.
TEST(CustomTable, CommentsOnlyGiveAnEmptyTable) {
    restest::GeneralDevice();
    camtest::WriteFile(VIDEO_RES_CUSTOM_FILE, "# sizes: none\n\n");
    int n = -1;
    VideoResEntry* custom = GetCustVideoResEntry(&n);
    // An empty table is not the same as no table: the pointer is valid with a count of 0, whereas
    // an absent or rejected file gives null.
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(custom[0].name, nullptr);
    VideoResEntry* t = nullptr;
    EXPECT_EQ(GetVideoResArray_real(&t), 27);
    // Even without custom entries the merge builds a table of its own, so callers get the sorted
    // copy and the built-in list isn't handed out.
    ASSERT_NE(t, res_list_t07);
    const char* const widest_first[] = {"2560X1440", "2560X1440", "2560X1440", "2304X1296", "2304X1296",
                                        "2304X1296", "1080P",     "1080P",     "1080P"};
    for (size_t i = 0; i < 9; ++i) EXPECT_STREQ(t[i].name, widest_first[i]) << i;
    // Among the three entries of equal width the codecs keep their built-in order: H265+, H265,
    // H264.
    EXPECT_STREQ(t[0].codec, "H265+");
    EXPECT_STREQ(t[1].codec, "H265");
    EXPECT_STREQ(t[2].codec, "H264");
    EXPECT_STREQ(t[26].name, "CIF");
}

// The custom file only adds to a built-in table. If the product has none, the result is null
// although the file holds a good entry.
TEST(CustomTable, NoTableForTheProductIgnoresTheFile) {
    camtest::WriteFile(VIDEO_RES_CUSTOM_FILE, std::string(kLine1080) + "\n");
    EXPECT_EQ(GetVideoResEntry(0), nullptr);  // product type 1
}
