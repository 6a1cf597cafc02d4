// The built-in tables against the variants' capability summary, and the
// general-case table cell by cell.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camcore/capability.h"
#include "support/sandbox.h"

namespace {

// The digest of one table. EveryTableMatchesItsSummary walks the table once and collects codecs
// and names as they first appear, so a changed order fails as well as a missing name. The digest
// does not say which codec goes with which name; the entry count is what catches a lost
// combination.
struct Summary {
    // Counts from 1, like the number in the table's own name, so the table itself is at
    // kTables[table - 1].
    int table;
    // The closing entry, whose name is null, is not counted.
    int entries;
    std::vector<std::string> codecs;  // in order of first appearance
    // Indexed by the entry's stream value, 0 to 2. An empty list means that no entry of the table
    // may use that stream.
    std::vector<std::string> streams[3];  // names per stream, same order
};

// The count is often codecs times names: table 7 has 3 codecs and 4 + 5 names, which gives 27. It
// need not be: table 34 has 3 codecs and one name on each of 3 streams, which could give 9, yet it
// holds 8 entries. Work the count out from the table, not from the lists beside it.
const Summary kSummary[] = {
    {1, 9, {"H265", "H264", "MJPEG"}, {{"1080P", "1920X1088"}, {"640X360", "640X480"}, {"1080P", "640X480"}}},
    {2, 15, {"H265", "H265+", "H264"}, {{"1080P", "720P"}, {"D1", "VGA", "640X360"}, {}}},
    {3, 15, {"H265", "H265+", "H264"}, {{"1080P", "720P"}, {"D1", "VGA", "640X360"}, {}}},
    {4, 18, {"H265", "H265+", "H264"}, {{"1080P", "720P"}, {"720P", "D1", "VGA", "640X360"}, {}}},
    {5, 31, {"H265+", "H265", "H264", "MJPEG"}, {{"2560X1440", "2304X1296", "1080P", "720P", "1920X1088"}, {"D1", "VGA", "640X360", "480X360", "CIF", "640X480"}, {"640X480"}}},
    {6, 9, {"H265+", "H265", "H264"}, {{"2560X1440"}, {"720P", "640X360"}, {}}},
    {7, 27, {"H265+", "H265", "H264"}, {{"2560X1440", "2304X1296", "1080P", "720P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {}}},
    {8, 33, {"H265+", "H265", "H264"}, {{"2592X1944", "2880X1620", "2688X1520", "2560X1440", "2304X1296", "1080P", "720P"}, {"720X480", "D1", "VGA", "640X360"}, {}}},
    {9, 33, {"H265+", "H265", "H264"}, {{"3072X2048", "2592X1944", "2560X1440", "2304X1296", "1080P", "720P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {}}},
    {10, 33, {"H265+", "H265", "H264"}, {{"3072X2048", "5MP", "2560X1440", "2304X1296", "1080P", "720P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {}}},
    {11, 34, {"H265+", "H265", "H264", "MJPEG"}, {{"2880X1620", "2560X1440", "2304X1296", "1080P", "720P", "1920X1088"}, {"D1", "VGA", "640X360", "480X360", "CIF", "640X480"}, {"640X480"}}},
    {12, 30, {"H265+", "H265", "H264"}, {{"2880X1620", "2560X1440", "2304X1296", "1080P", "720P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {}}},
    {13, 30, {"H265+", "H265", "H264"}, {{"2880X1620", "2560X1440", "2304X1296", "1080P", "720P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {}}},
    {14, 43, {"H265+", "H265", "H264", "MJPEG"}, {{"2592X1944", "2560X1440", "2304X1296", "1080P", "720P", "1944X1944", "1200X1200", "1920X1088"}, {"D1", "VGA", "640X360", "480X360", "CIF", "480X480", "640X480"}, {"640X480"}}},
    {15, 39, {"H265+", "H265", "H264"}, {{"2592X1944", "2560X1440", "2304X1296", "1080P", "720P", "1944X1944", "1200X1200"}, {"D1", "VGA", "640X360", "480X360", "CIF", "480X480"}, {}}},
    {16, 43, {"H265+", "H265", "H264", "MJPEG"}, {{"2592X1944", "2560X1440", "2304X1296", "1080P", "720P", "1944X1944", "1200X1200", "1920X1088"}, {"D1", "VGA", "640X360", "480X360", "CIF", "480X480", "640X480"}, {"640X480"}}},
    {17, 30, {"H265+", "H265", "H264"}, {{"2592X1944", "2560X1440", "1080P", "720P"}, {"D1", "VGA", "640X360", "480X360", "CIF", "480X480"}, {}}},
    {18, 18, {"H265+", "H265", "H264"}, {{"2MP"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {}}},
    {19, 39, {"H265+", "H265", "H264"}, {{"2592X1944", "2560X1440", "2304X1296", "1080P", "720P", "1944X1944", "1200X1200"}, {"D1", "VGA", "640X360", "480X360", "CIF", "480X480"}, {}}},
    {20, 33, {"H265+", "H265", "H264", "MJPEG"}, {{"2592X1944", "2560X1440", "2304X1296", "1080P", "720P", "1920X1088"}, {"D1", "VGA", "640X360", "480X360", "CIF", "640X480"}, {}}},
    {21, 30, {"H265+", "H265", "H264"}, {{"2592X1944", "2560X1440", "2304X1296", "1080P", "720P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {}}},
    {22, 39, {"H265", "H265+", "H264"}, {{"2592X1944", "2560X1440", "2048X1520", "2304X1296", "1080P", "720P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {"1080P", "720P", "CIF"}}},
    {23, 30, {"H265+", "H265", "H264"}, {{"5MP", "2560X1440", "2304X1296", "1080P", "720P"}, {"720X480", "VGA", "640X360", "480X360", "CIF"}, {}}},
    {24, 54, {"H265+", "H265", "H264", "MJPEG"}, {{"3840X2160", "3072X2048", "2592X1944", "2560X1440", "2304X1296", "1080P", "720P", "2160X2160", "1920X1088"}, {"1080P", "720P", "720X480", "VGA", "640X360", "480X360", "CIF", "480X480", "640X480"}, {"1080P", "720P", "CIF", "640X480"}}},
    {25, 50, {"H265+", "H265", "H264"}, {{"3840X2160", "3072X2048", "2592X1944", "2560X1440", "2304X1296", "1080P", "720P", "2160X2160"}, {"1080P", "720P", "720X480", "VGA", "640X360", "480X360", "CIF", "480X480"}, {"1080P", "720P", "CIF"}}},
    {26, 45, {"H265+", "H265", "H264"}, {{"3840X2160", "3072X2048", "2592X1944", "2960X1664", "2880X1620", "2560X1440", "2304X1296", "1080P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {"1080P", "720P", "CIF"}}},
    {27, 39, {"H265+", "H265", "H264"}, {{"3200X1620", "2960X1664", "2880X1620", "2560X1440", "2304X1296", "1080P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {"1080P", "720P", "CIF"}}},
    {28, 42, {"H265+", "H265", "H264"}, {{"3072X2048", "2592X1944", "2960X1664", "2880X1620", "2560X1440", "2304X1296", "1080P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {"1080P", "720P", "CIF"}}},
    {29, 45, {"H265+", "H265", "H264"}, {{"3840X2160", "3072X2048", "2592X1944", "2960X1664", "2880X1620", "2560X1440", "2304X1296", "1080P"}, {"720X480", "VGA", "640X360", "480X360", "CIF"}, {"1080P", "720P", "CIF"}}},
    {30, 46, {"H265+", "H265", "H264", "MJPEG"}, {{"3840X2160", "3072X2048", "2592X1944", "2560X1440", "2304X1296", "1080P", "720P", "1920X1088"}, {"720X480", "VGA", "640X360", "480X360", "CIF", "640X480"}, {"1080P", "720P", "CIF", "640X480"}}},
    {31, 42, {"H265+", "H265", "H264"}, {{"3840X2160", "3072X2048", "2592X1944", "2560X1440", "2304X1296", "1080P", "720P"}, {"720X480", "VGA", "640X360", "480X360", "CIF"}, {"1080P", "720P", "CIF"}}},
    {32, 27, {"H265+", "H265", "H264"}, {{"1080P", "720P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {"1080P", "720P", "CIF"}}},
    {33, 42, {"H265+", "H265", "H264"}, {{"3840X2160", "3072X2048", "2592X1944", "2560X1440", "2304X1296", "1080P", "720P"}, {"D1", "VGA", "640X360", "480X360", "CIF"}, {"1080P", "720P", "CIF"}}},
    {34, 8, {"H265+", "H265", "H264"}, {{"3840X1080"}, {"1280X360"}, {"1280X360"}}},
    {35, 8, {"H265+", "H265", "H264"}, {{"4096X1440"}, {"1280X360"}, {"1280X360"}}},
    {36, 8, {"H265+", "H265", "H264"}, {{"3840X1080"}, {"1280X360"}, {"1280X360"}}},
    {37, 45, {"H265+", "H265", "H264"}, {{"3840X3000", "3840X2512", "3840X2160", "3072X1728", "2592X1944", "2560X1440", "2304X1296", "1080P"}, {"720X480", "VGA", "640X360", "480X360", "CIF"}, {"1080P", "720P", "CIF"}}},
    {38, 48, {"H265+", "H265", "H264"}, {{"4000X3000", "4512X2512", "4208X2512", "3840X2160", "3072X1728", "2592X1944", "2560X1440", "2304X1296", "1080P"}, {"720X480", "VGA", "640X360", "480X360", "CIF"}, {"1080P", "720P", "CIF"}}},
};

// Position i holds table i + 1, and the tests rely on that both to find a table and to name it in
// a failure. A new table needs an entry here, a row in kSummary, and a higher count wherever 38 is
// written out.
VideoResEntry* const kTables[] = {
    res_list_t01, res_list_t02, res_list_t03, res_list_t04, res_list_t05, res_list_t06, res_list_t07,
    res_list_t08, res_list_t09, res_list_t10, res_list_t11, res_list_t12, res_list_t13, res_list_t14,
    res_list_t15, res_list_t16, res_list_t17, res_list_t18, res_list_t19, res_list_t20, res_list_t21,
    res_list_t22, res_list_t23, res_list_t24, res_list_t25, res_list_t26, res_list_t27, res_list_t28,
    res_list_t29, res_list_t30, res_list_t31, res_list_t32, res_list_t33, res_list_t34, res_list_t35,
    res_list_t36, res_list_t37, res_list_t38,
};

// One expected entry of table 7. The rows in kGeneral are written flat, without inner braces: the
// first two values fill the pointers and the next ten fill the array.
struct Row {
    const char* name;
    const char* codec;
    // In order: stream, bitrate, min_bitrate, max_bitrate, fps, min_fps, max_fps, flag,
    // is_default, display_max_fps. Both tests that use the rows pick values by position, so a
    // change of order has to be made in both of them.
    int words[10];
};

// Serves twice: as the exact contents of table 7 and as the reference from which the rates of the
// other 37 tables are checked. A changed rate here therefore changes what is expected of them too.
// The rows are 9 names for each of 3 codecs, in table order, with one default on stream 0
// (2560X1440, H265) and one on stream 1 (640X360, H265).
const Row kGeneral[] = {
    {"2560X1440", "H265+", 0, 3500, 500, 6000, 25, 5, 30, 0, 0, 30},
    {"2304X1296", "H265+", 0, 3000, 500, 6000, 25, 5, 30, 0, 0, 30},
    {"1080P", "H265+", 0, 2500, 200, 8000, 25, 5, 30, 1, 0, 30},
    {"720P", "H265+", 0, 1500, 100, 5000, 25, 5, 30, 1, 0, 30},
    {"D1", "H265+", 1, 500, 50, 1000, 25, 5, 30, 0, 0, 30},
    {"VGA", "H265+", 1, 500, 50, 1000, 25, 5, 30, 0, 0, 30},
    {"640X360", "H265+", 1, 500, 50, 1000, 25, 5, 30, 0, 0, 30},
    {"480X360", "H265+", 1, 500, 50, 1000, 25, 5, 30, 0, 0, 30},
    {"CIF", "H265+", 1, 150, 50, 2000, 25, 5, 30, 0, 0, 30},
    {"2560X1440", "H265", 0, 3500, 500, 6000, 25, 5, 30, 0, 1, 30},
    {"2304X1296", "H265", 0, 3000, 500, 6000, 25, 5, 30, 0, 0, 30},
    {"1080P", "H265", 0, 2500, 200, 8000, 25, 5, 30, 1, 0, 30},
    {"720P", "H265", 0, 1500, 100, 5000, 25, 5, 30, 1, 0, 30},
    {"D1", "H265", 1, 500, 50, 1000, 25, 5, 30, 0, 0, 30},
    {"VGA", "H265", 1, 500, 50, 1000, 25, 5, 30, 0, 0, 30},
    {"640X360", "H265", 1, 500, 50, 1000, 25, 5, 30, 0, 1, 30},
    {"480X360", "H265", 1, 500, 50, 1000, 25, 5, 30, 0, 0, 30},
    {"CIF", "H265", 1, 150, 50, 2000, 25, 5, 30, 0, 0, 30},
    {"2560X1440", "H264", 0, 4000, 500, 8000, 25, 5, 30, 0, 0, 30},
    {"2304X1296", "H264", 0, 3500, 500, 8000, 25, 5, 30, 0, 0, 30},
    {"1080P", "H264", 0, 3000, 500, 9000, 25, 5, 30, 1, 0, 30},
    {"720P", "H264", 0, 2500, 500, 6000, 25, 5, 30, 1, 0, 30},
    {"D1", "H264", 1, 500, 50, 2000, 25, 5, 30, 0, 0, 30},
    {"VGA", "H264", 1, 500, 50, 2000, 25, 5, 30, 0, 0, 30},
    {"640X360", "H264", 1, 500, 50, 2000, 25, 5, 30, 0, 0, 30},
    {"480X360", "H264", 1, 500, 50, 2000, 25, 5, 30, 0, 0, 30},
    {"CIF", "H264", 1, 150, 50, 2000, 25, 5, 30, 0, 0, 30},
};

// Appends s unless the list already has the same text, which keeps the order of first appearance
// that the digests are written in. A std::set would sort the names and lose that order. s must not
// be null.
void AddFirst(std::vector<std::string>& seen, const char* s) {
    for (const auto& x : seen)
        if (x == s) return;
    seen.push_back(s);
}

}  // namespace

// Pins the memory layout: two pointers, then ten words of four bytes with no gap. With 8-byte
// pointers that puts stream at 16, display_max_fps at 52 and the end at 56. A field added, widened
// or moved shows up here first.
TEST(ResTables, EntryLayout) {
    EXPECT_EQ(offsetof(VideoResEntry, name), 0u);
    EXPECT_EQ(offsetof(VideoResEntry, codec), sizeof(void*));
    EXPECT_EQ(offsetof(VideoResEntry, stream), 2 * sizeof(void*));
    // Nine four-byte words, stream to is_default, come before this one: 9 x 4 = 36.
    EXPECT_EQ(offsetof(VideoResEntry, display_max_fps), 2 * sizeof(void*) + 36);
    EXPECT_EQ(sizeof(VideoResEntry), 2 * sizeof(void*) + 40);
    EXPECT_EQ(sizeof(FakeResolution), 64u);
}

// Reads each table up to its null name and compares four things with the digest: the number of
// entries, the codecs, the names per stream, and the form of the closing entry.
TEST(ResTables, EveryTableMatchesItsSummary) {
    // The loop below runs over kSummary, so a deleted row would quietly leave a table unchecked.
    // The count turns that into a failure.
    ASSERT_EQ(sizeof(kSummary) / sizeof(kSummary[0]), 38u);
    for (const Summary& s : kSummary) {
        SCOPED_TRACE("res_list_t" + std::to_string(s.table));
        const VideoResEntry* t = kTables[s.table - 1];
        std::vector<std::string> codecs, streams[3];
        int n = 0;
        // n is declared outside the loop because it is used afterwards, both as the count and as
        // the index of the closing entry.
        for (; t[n].name != nullptr; ++n) {
            // These three checks stop the test instead of only reporting: a null codec cannot be
            // made into a string in AddFirst, and a stream outside 0 to 2 would index past the
            // streams array.
            ASSERT_NE(t[n].codec, nullptr);
            ASSERT_GE(t[n].stream, 0);
            ASSERT_LE(t[n].stream, 2);
            AddFirst(codecs, t[n].codec);
            AddFirst(streams[t[n].stream], t[n].name);
        }
        // The loop ends on the name alone, so the codec of the closing entry needs its own check.
        EXPECT_EQ(t[n].codec, nullptr);
        EXPECT_EQ(n, s.entries);
        EXPECT_EQ(codecs, s.codecs);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(streams[k], s.streams[k]) << "stream " << k;
    }
}

// The ranges every delivered table keeps, and no combination twice.
TEST(ResTables, RatesStayInTheDeliveredRanges) {
    // Shared by max_fps and display_max_fps. The set has gaps, so a value such as 24 fails
    // although it lies between the limits.
    const std::set<int> max_fps = {10, 15, 20, 25, 30, 60};
    for (int i = 0; i < 38; ++i) {
        SCOPED_TRACE("res_list_t" + std::to_string(i + 1));
        std::set<std::string> seen;
        // Counts the default entries per stream, anew for each table.
        int defaults[3] = {0, 0, 0};
        for (const VideoResEntry* e = kTables[i]; e->name != nullptr; ++e) {
            // An example is "1080P/H265/0". The stream is part of the key because a table may
            // offer the same name on two streams; table 24, for one, has 1080P on all three.
            std::string key = std::string(e->name) + "/" + e->codec + "/" + std::to_string(e->stream);
            EXPECT_TRUE(seen.insert(key).second) << key;
            EXPECT_GE(e->bitrate, 150);
            EXPECT_LE(e->bitrate, 8000);
            EXPECT_GE(e->min_bitrate, 50);
            EXPECT_LE(e->min_bitrate, 500);
            EXPECT_GE(e->max_bitrate, 1000);
            EXPECT_LE(e->max_bitrate, 12000);
            // The limits above overlap, so they do not prove the order by themselves: a bitrate of
            // 150 with a minimum of 500 would pass both. These two lines require minimum <=
            // bitrate <= maximum within the one entry.
            EXPECT_LE(e->min_bitrate, e->bitrate);
            EXPECT_LE(e->bitrate, e->max_bitrate);
            EXPECT_GE(e->fps, 10);
            EXPECT_LE(e->fps, 25);
            EXPECT_TRUE(e->min_fps == 5 || e->min_fps == 8);
            EXPECT_TRUE(max_fps.count(e->max_fps)) << key;
            EXPECT_TRUE(max_fps.count(e->display_max_fps)) << key;
            EXPECT_TRUE(e->flag == 0 || e->flag == 1);
            EXPECT_TRUE(e->is_default == 0 || e->is_default == 1);
            // is_default is 0 or 1, so the sum is the number of default entries on that stream.
            defaults[e->stream] += e->is_default;
        }
        // Streams 0 and 1 need exactly one default each. Stream 2 may have none, as it must in the
        // tables that have no entries there.
        EXPECT_EQ(defaults[0], 1);
        EXPECT_EQ(defaults[1], 1);
        EXPECT_LE(defaults[2], 1);
    }
}

// Compares table 7 with kGeneral by position, so a swapped pair of rows fails even when the
// contents are otherwise the same.
TEST(ResTables, GeneralCaseTableCellByCell) {
    const size_t rows = sizeof(kGeneral) / sizeof(kGeneral[0]);
    ASSERT_EQ(rows, 27u);
    for (size_t i = 0; i < rows; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const VideoResEntry& e = res_list_t07[i];
        // If the table ends early, the test stops at the closing entry and does not read beyond
        // it.
        ASSERT_NE(e.name, nullptr);
        EXPECT_STREQ(e.name, kGeneral[i].name);
        EXPECT_STREQ(e.codec, kGeneral[i].codec);
        // Gathers the fields in the order of Row::words, so that one loop can compare them.
        const int got[10] = {e.stream, e.bitrate, e.min_bitrate, e.max_bitrate, e.fps,
                             e.min_fps, e.max_fps, e.flag, e.is_default, e.display_max_fps};
        // The number in the message counts name and codec as words 0 and 1, so k = 0, the stream,
        // is reported as word 2.
        for (int k = 0; k < 10; ++k) EXPECT_EQ(got[k], kGeneral[i].words[k]) << "word " << (k + 2);
    }
    // Index 27 has to be the closing entry, which shows that the table has no rows beyond the
    // expected ones.
    EXPECT_EQ(res_list_t07[rows].name, nullptr);
    EXPECT_EQ(res_list_t07[rows].codec, nullptr);
}

// Where the variants' data leaves rates open, an entry carries the rates of
// the general-case entry of the same name and codec (MJPEG: H264), else of
// the nearest size in pixels (the larger on a tie); the frame-rate limits of
// two variants differ on their main stream.
TEST(ResTables, OpenRatesFollowTheGeneralCase) {
    // Gives the size that the nearest-size search compares. "2MP" is answered here, without
    // ResGetDmt, as 1920 x 1080 = 2073600 pixels.
    auto pixels = [](const char* name) {
        if (strcmp(name, "2MP") == 0) return 1920 * 1080;
        int w = 0, h = 0;
        ResGetDmt(name, 0, &w, &h);  // no product file: "5MP" is 2592 x 1944
        return w * h;
    };
    for (int i = 0; i < 38; ++i) {
        // Table 7 is the reference itself and is checked cell by cell above.
        if (i + 1 == 7) continue;
        SCOPED_TRACE("res_list_t" + std::to_string(i + 1));
        for (const VideoResEntry* e = kTables[i]; e->name != nullptr; ++e) {
            // kGeneral has no MJPEG rows, so without this substitution ref would stay null for
            // each MJPEG entry.
            const char* codec = strcmp(e->codec, "MJPEG") == 0 ? "H264" : e->codec;
            const Row* ref = nullptr;
            long best = -1;
            for (const Row& r : kGeneral) {
                if (strcmp(r.codec, codec) != 0) continue;
                // A matching name ends the search at once and replaces a nearer-size candidate
                // found earlier. The names are unique within a codec in kGeneral, so the first
                // match is the only one.
                if (strcmp(r.name, e->name) == 0) {
                    ref = &r;
                    break;
                }
                // Example: 1920X1088 has 2088960 pixels and 1080P has 2073600, a distance of
                // 15360. No other row is as close, so an H264 or MJPEG entry of that name carries
                // 3000, 500 and 9000.
                long d = labs(static_cast<long>(pixels(r.name)) - pixels(e->name));
                // The null test has to come first: it accepts the first row of the codec whatever
                // best holds, and it keeps the tie test from reading a name through a null ref.
                if (ref == nullptr || d < best || (d == best && pixels(r.name) > pixels(ref->name))) {
                    ref = &r;
                    best = d;
                }
            }
            // ref is read below, so a codec with no rows in kGeneral has to stop the test here.
            ASSERT_NE(ref, nullptr) << e->name << " " << e->codec;
            std::string key = std::string(e->name) + "/" + e->codec + "/" + std::to_string(e->stream);
            // The numbers are positions in Row::words. Positions 0 and 8, stream and is_default,
            // are not compared, since each table chooses those for itself.
            EXPECT_EQ(e->bitrate, ref->words[1]) << key;
            EXPECT_EQ(e->min_bitrate, ref->words[2]) << key;
            EXPECT_EQ(e->max_bitrate, ref->words[3]) << key;
            EXPECT_EQ(e->fps, ref->words[4]) << key;
            EXPECT_EQ(e->min_fps, ref->words[5]) << key;
            EXPECT_EQ(e->flag, ref->words[7]) << key;
            // Starts at the general 30. Only stream 0 of tables 18 and 38 departs from it; their
            // other streams still have to show 30.
            int max_fps = ref->words[6];
            if (e->stream == 0 && i + 1 == 18) max_fps = 60;  // the 1080p 60 fps variant
            if (e->stream == 0 && i + 1 == 38) max_fps = 25;  // raised to 30 at run time where offered
            EXPECT_EQ(e->max_fps, max_fps) << key;
            EXPECT_EQ(e->display_max_fps, max_fps) << key;
        }
    }
}
