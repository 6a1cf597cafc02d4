// The resolution list text that clients read.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camcore/capability.h"
#include "capability/res_support.h"
#include "support/sandbox.h"

namespace {

// Lays out a device by its flags, reads the text from GetVideoResList and compares it item by item
// with the table in force. Device has to run before List, since the flags decide which rows and
// codecs appear. Items splits the text at the semicolons and Codec picks the second field of an
// item.
void Device(const std::vector<std::string>& flags) { restest::GeneralDevice(flags); }

// "a;b;" gives a and b and leaves start at 4, the text size. Text after the last semicolon, as in
// a list cut short, fails the check.
std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t semi; (semi = text.find(';', start)) != std::string::npos; start = semi + 1)
        out.push_back(text.substr(start, semi - start));
    EXPECT_EQ(start, text.size()) << "the list ends with a semicolon";
    return out;
}

// For "CIF,H264,1" the commas are at 3 and 8, so 8 - 3 - 1 = 4 characters are taken from position
// 4.
std::string Codec(const std::string& item) {
    size_t a = item.find(',');
    return item.substr(a + 1, item.find(',', a + 1) - a - 1);
}

std::string List() {
    static char buf[16384];
    int n = GetVideoResList(buf, sizeof buf);
    // The returned length leaves out the terminator.
    EXPECT_EQ(n, static_cast<int>(strlen(buf)));
    return buf;
}

}  // namespace

TEST(ResList, ItemsOfTheGeneralTable) {
    Device({});
    std::vector<std::string> items = Items(List());
    ASSERT_EQ(items.size(), 27u);
    // name, codec, stream, bitrate, min, max, fps, min fps, display max fps, flag, default
    EXPECT_EQ(items[0], "2560X1440,H265+,0,3500,512,6144,25,5,30,0,0");
    EXPECT_EQ(items[2], "1080P,H265+,0,2500,224,8192,25,5,30,1,0");
    EXPECT_EQ(items[9], "2560X1440,H265,0,3500,512,6144,25,5,30,0,1");
    EXPECT_EQ(items[15], "640X360,H265,1,500,64,1024,25,5,30,0,1");
    EXPECT_EQ(items[26], "CIF,H264,1,150,64,2048,25,5,30,0,0");
}

TEST(ResList, DisplayMaxFpsIsListedNotMaxFps) {
    Device({});
    // The two limits get different values, so the 20 in the ninth field can only come from
    // display_max_fps.
    res_list_t07[0].max_fps = 99;
    res_list_t07[0].display_max_fps = 20;
    std::vector<std::string> items = Items(List());
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], "2560X1440,H265+,0,3500,512,6144,25,5,20,0,0");
}

TEST(ResList, ModuleCapShowsInTheList) {
    Device({"/opt/ch/flag.quectel.4g"});  // caps streams 0 and 1 at 15 fps
    std::vector<std::string> items = Items(List());
    ASSERT_EQ(items.size(), 27u);
    // The cap lowers the current rate from 25 to 15 as well, while the minimum stays 5.
    EXPECT_EQ(items[0], "2560X1440,H265+,0,3500,512,6144,15,5,15,0,0");
}

TEST(ResList, NoNeedH265LeavesThemOut) {
    Device({"/opt/ch/flag.no_need_h265", "/opt/ch/h264-h265.flag"});
    std::vector<std::string> items = Items(List());
    // Of 27 rows, the nine H265+ and nine H265 ones drop out, and the other flag does not bring
    // copies back.
    ASSERT_EQ(items.size(), 9u);
    for (const auto& i : items) EXPECT_EQ(Codec(i), "H264") << i;
}

TEST(ResList, H265CopiesOnlyWhenTheTableHasNone) {
    Device({"/opt/ch/h264-h265.flag"});
    EXPECT_EQ(Items(List()).size(), 27u);
}

TEST(ResList, H265CopyFollowsEachItem) {
    Device({"/opt/ch/qq_connect", "/opt/ch/h264-h265.flag"});
    std::vector<std::string> items = Items(List());
    // qq_connect turns all 27 rows into H264, so the table has no H265 left and each row gets a
    // copy: 54.
    ASSERT_EQ(items.size(), 54u);
    for (size_t i = 0; i < items.size(); i += 2) {
        EXPECT_EQ(Codec(items[i]), "H264");
        EXPECT_EQ(Codec(items[i + 1]), "H265");
        std::string plain = items[i], copy = items[i + 1];
        EXPECT_EQ(plain.replace(plain.find(",H264,"), 6, ",H265,"), copy);
    }
}

TEST(ResList, NoNeedH265WinsOverTheCopies) {
    Device({"/opt/ch/qq_connect", "/opt/ch/h264-h265.flag", "/opt/ch/flag.no_need_h265"});
    std::vector<std::string> items = Items(List());
    // All 27 remain, not 9, because the rows were already forced to H264 before H265 is left out.
    ASSERT_EQ(items.size(), 27u);
    for (const auto& i : items) EXPECT_EQ(Codec(i), "H264");
}

TEST(ResList, CutAtTheBufferSize) {
    Device({});
    std::string whole = List();
    // The first item is 44 characters with its semicolon: size 45 holds exactly that plus the
    // terminator, and 46 adds one character of the next item. Size 1 leaves room for the
    // terminator alone.
    for (int size : {1, 2, 10, 45, 46, 1000}) {
        std::vector<char> buf(static_cast<size_t>(size) + 8, 'z');
        int n = GetVideoResList(buf.data(), size);
        EXPECT_EQ(n, size - 1);
        EXPECT_EQ(std::string(buf.data()), whole.substr(0, static_cast<size_t>(size) - 1));
        EXPECT_EQ(buf[static_cast<size_t>(size)], 'z') << "nothing written past the buffer";
    }
    char b[4];
    EXPECT_EQ(GetVideoResList(nullptr, 10), -1);
    // A size of 0 has no room even for the terminator, so it is an error and not an empty list.
    EXPECT_EQ(GetVideoResList(b, 0), -1);
}

TEST(ResList, ListIsReported) {
    Device({});
    restest::Messages m;
    char buf[32];
    GetVideoResList(buf, sizeof buf);
    std::string said = m.Take();
    // The message shows the cut text: 31 characters in a buffer of 32.
    EXPECT_NE(said.find("GetVideoResList, len = 31, str= " + std::string(buf) + "\n\n"), std::string::npos) << said;
}

TEST(ResList, DefaultBitrate) {
    Device({});
    struct Case {
        const char* name;
        const char* codec;
        int bitrate;
    };
    // An unknown name, an unknown codec and a null argument all give 0.
    const Case cases[] = {
        {"1080P", "H264", 3000}, {"CIF", "H265+", 150}, {"2304X1296", "H265", 3000},
        {"1080P", "MJPEG", 0},   {"4K", "H264", 0},     {nullptr, "H264", 0}, {"1080P", nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GetDefaultBitrate(c.name, c.codec), c.bitrate);
}
