// In-place adjustments of a table, on small tables of the test's own.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camcore/capability.h"
#include "support/sandbox.h"

namespace {

// Builds an entry with a default bitrate of 2000 between limits of 500 and 6000 and a minimum
// frame rate of 5. The two zeros leave it unmarked as default, so a mark seen later was set by the
// test or by the code under test.
VideoResEntry Entry(const char* name, const char* codec, int stream, int fps = 25, int max_fps = 30,
                    int display = 30) {
    return VideoResEntry{name, codec, stream, 2000, 500, 6000, fps, 5, max_fps, 0, 0, display};
}

// A table: main 2560X1440 and 1080P in two codecs, sub D1 and CIF, a third stream CIF.
std::vector<VideoResEntry> Sample() {
    // The tests address these entries by index: 0, 1, 4 and 5 belong to stream 0, 2 and 3 to
    // stream 1, and 6 to stream 2. The empty entry at index 7 has a null codec, which ends the
    // adjusting loops.
    return {
        Entry("2560X1440", "H265", 0), Entry("1080P", "H265", 0), Entry("D1", "H265", 1),
        Entry("CIF", "H265", 1),       Entry("2560X1440", "H264", 0), Entry("1080P", "H264", 0),
        Entry("CIF", "H264", 2),       VideoResEntry{},
    };
}

}  // namespace

// Lowering the maximum pulls down a default above it, and raising it lifts a smaller display
// maximum. With a cap of 15 the default falls from 25 to 15 and the display value stays 30; with
// 60 the display value rises to 60 and the default stays 25.
TEST(Adjust, MaxFps) {
    struct Case {
        int fps, display, cap;
        int want_max, want_fps, want_display;
    };
    const Case cases[] = {
        {25, 30, 15, 15, 15, 30},  // below the default: the default follows
        {25, 30, 60, 60, 25, 60},  // above the display max: it follows
        {25, 30, 25, 25, 25, 30},
        {25, 30, 30, 30, 25, 30},
        {10, 20, 25, 25, 10, 25},
    };
    for (const Case& c : cases) {
        // The second entry is in stream 1 and must keep its maximum of 30 while stream 0 is
        // changed.
        std::vector<VideoResEntry> t = {Entry("1080P", "H264", 0, c.fps, 30, c.display), Entry("D1", "H264", 1),
                                        VideoResEntry{}};
        EXPECT_EQ(SetMaxFps(t.data(), 0, c.cap), 0);
        EXPECT_EQ(t[0].max_fps, c.want_max) << c.cap;
        EXPECT_EQ(t[0].fps, c.want_fps) << c.cap;
        EXPECT_EQ(t[0].display_max_fps, c.want_display) << c.cap;
        EXPECT_EQ(t[1].max_fps, 30) << "other streams untouched";
    }
}

TEST(Adjust, BitrateAlign) {
    struct Case {
        int in, out;
    };
    // In these cases whole thousands become the same number of 1024s, so 6000 gives 6144. Other
    // positive values go up to the next multiple of 32: 2500 gives 79 * 32 = 2528, and 33 gives
    // 64. Multiples of 32 such as 6144 stay, and so do the two values close to the upper end of
    // int.
    const Case cases[] = {
        {6000, 6144}, {500, 512},   {150, 160},  {50, 64},     {8000, 8192},   {2500, 2528}, {1000, 1024},
        {9000, 9216}, {12000, 12288}, {0, 0},    {32, 32},     {1024, 1024},   {6144, 6144}, {33, 64},
        {-50, -32},   {-1000, 0},   {2147483647, 2147483647},  {2147483000, 2147483000},
    };
    for (const Case& c : cases) {
        std::vector<VideoResEntry> t = {Entry("1080P", "H264", 0), VideoResEntry{}};
        t[0].min_bitrate = c.in;
        t[0].max_bitrate = c.in;
        // The default gets the same input as the limits, so a change applied to the wrong field
        // would show.
        t[0].bitrate = c.in;
        EXPECT_EQ(SetBitrateAlign(t.data()), 0);
        EXPECT_EQ(t[0].min_bitrate, c.out) << c.in;
        EXPECT_EQ(t[0].max_bitrate, c.out) << c.in;
        EXPECT_EQ(t[0].bitrate, c.in) << "the default is kept";
        SetBitrateAlign(t.data());
        EXPECT_EQ(t[0].max_bitrate, c.out) << "aligning twice changes nothing";
    }
}

TEST(Adjust, DefaultEncode) {
    auto t = Sample();
    t[0].is_default = 1;
    t[2].is_default = 1;
    EXPECT_EQ(SetDefaultEncode(t.data(), 0, "H264", "1080P"), 0);
    for (size_t i = 0; i < 7; ++i) {
        // Index 5 is 1080P in H264 on stream 0 and takes over the mark from index 0. Index 2 keeps
        // its mark, as defaults are held per stream.
        int want = i == 5 ? 1 : (i == 2 ? 1 : 0);  // stream 1 untouched
        EXPECT_EQ(t[i].is_default, want) << i;
    }
    // No match: the stream's first entry.
    EXPECT_EQ(SetDefaultEncode(t.data(), 0, "MJPEG", "1080P"), 0);
    // The old mark at index 5 has to go when the fallback picks index 0, or stream 0 would have
    // two defaults.
    EXPECT_EQ(t[0].is_default, 1);
    EXPECT_EQ(t[5].is_default, 0);
    EXPECT_EQ(SetDefaultEncode(t.data(), 1, "H265", "CIF"), 0);
    EXPECT_EQ(t[2].is_default, 0);
    EXPECT_EQ(t[3].is_default, 1);
    EXPECT_EQ(SetDefaultEncode(nullptr, 0, "H264", "1080P"), -1);
}

// SetDefaultFps selects by stream and name, so it reaches 1080P in both codecs, at 1 and 5. The
// minimum and display setters select by stream alone and change its entries whatever their size.
TEST(Adjust, FpsSetters) {
    auto t = Sample();
    EXPECT_EQ(SetDefaultFps(t.data(), 0, "1080P", 12), 0);
    EXPECT_EQ(t[1].fps, 12);
    EXPECT_EQ(t[5].fps, 12);
    EXPECT_EQ(t[0].fps, 25);
    EXPECT_EQ(SetMinFps(t.data(), 1, 8), 0);
    EXPECT_EQ(t[2].min_fps, 8);
    EXPECT_EQ(t[3].min_fps, 8);
    EXPECT_EQ(t[0].min_fps, 5);
    EXPECT_EQ(SetMaxDisplayFps(t.data(), 2, 10), 0);
    EXPECT_EQ(t[6].display_max_fps, 10);
    EXPECT_EQ(t[5].display_max_fps, 30);
    EXPECT_EQ(SetMinFps(nullptr, 0, 1), -1);
    EXPECT_EQ(SetMaxFps(nullptr, 0, 1), -1);
    EXPECT_EQ(SetMaxDisplayFps(nullptr, 0, 1), -1);
    EXPECT_EQ(SetDefaultFps(nullptr, 0, "D1", 1), -1);
}

// Adjusting loops end at the first null codec, whatever the name says.
TEST(Adjust, LoopsEndAtTheCodecTerminator) {
    // The middle entry has a name but no codec. The loop must stop there, so the third entry keeps
    // its minimum of 5 although it is in the chosen stream.
    std::vector<VideoResEntry> t = {Entry("1080P", "H264", 0), Entry("720P", nullptr, 0), Entry("D1", "H264", 0),
                                    VideoResEntry{}};
    SetMinFps(t.data(), 0, 9);
    EXPECT_EQ(t[0].min_fps, 9);
    EXPECT_EQ(t[2].min_fps, 5);
}

// Streams 0 and 1 get a default on their first entry, at indexes 0 and 2, if they have none. In
// the second table index 5 is already marked, so index 0 must stay unmarked.
TEST(Adjust, EntryDefaults) {
    auto t = Sample();
    t[6].is_default = 0;
    EXPECT_EQ(SetVideoEntryDefault(t.data()), 0);
    EXPECT_EQ(t[0].is_default, 1);
    EXPECT_EQ(t[2].is_default, 1);
    EXPECT_EQ(t[6].is_default, 0) << "stream 2 is not touched";
    // A stream that has one keeps it.
    auto u = Sample();
    u[5].is_default = 1;
    SetVideoEntryDefault(u.data());
    EXPECT_EQ(u[0].is_default, 0);
    EXPECT_EQ(u[5].is_default, 1);
    EXPECT_EQ(SetVideoEntryDefault(nullptr), -1);
}

TEST(Adjust, QqWithoutFlagChangesNothing) {
    auto t = Sample();
    EXPECT_EQ(SetVideoEntryForQQ(t.data()), 0);
    EXPECT_STREQ(t[0].codec, "H265");
}

// The presence of the empty file switches the function on, and H265 entries then become H264 in
// all three streams. Names aren't checked here, only codecs. Null is refused with -1.
TEST(Adjust, QqWithFlag) {
    camtest::WriteFile("/opt/ch/qq_connect", "");
    auto t = Sample();
    EXPECT_EQ(SetVideoEntryForQQ(t.data()), 0);
    for (size_t i = 0; i < 7; ++i) EXPECT_STREQ(t[i].codec, "H264");
    EXPECT_EQ(SetVideoEntryForQQ(nullptr), -1);
}

// Renames the entries of one stream that carry the true name, whatever their codec: indexes 0 and
// 4 change together.
TEST(Adjust, FakeResKeepsItsOwnCopy) {
    auto t = Sample();
    {
        std::string fake = "1080P";
        EXPECT_EQ(SetFakeRes(t.data(), 0, "2560X1440", fake.c_str()), 0);
        // Overwriting the string, which then goes out of scope, would spoil the names if the table
        // had kept the caller's pointer.
        fake.assign("overwritten");
    }
    EXPECT_STREQ(t[0].name, "1080P");
    EXPECT_STREQ(t[4].name, "1080P");
    EXPECT_STREQ(t[2].name, "D1");
    // The true name may be an entry's own text.
    EXPECT_EQ(SetFakeRes(t.data(), 1, t[3].name, "QCIF"), 0);
    EXPECT_STREQ(t[3].name, "QCIF");
    // Equal names: nothing happens.
    const char* before = t[2].name;
    EXPECT_EQ(SetFakeRes(t.data(), 1, "D1", "D1"), 0);
    // Compares pointers, not text: with equal names the entry must keep its string and not get a
    // fresh copy.
    EXPECT_EQ(t[2].name, before);
    EXPECT_EQ(SetFakeRes(t.data(), 0, nullptr, "x"), -1);
    EXPECT_EQ(SetFakeRes(nullptr, 0, "a", "b"), -1);
}
