// Pixel sizes and display names of resolution names.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "camcore/capability.h"
#include "support/sandbox.h"

namespace {

// Turns resolution names into pixel sizes with ResGetDmt and GetVideoSize, which must agree, and
// into display names with ResGetName. A result of 2 means that width and height were read from the
// text; 0 means a known name or the 1280 by 720 fallback. The size of "5MP" also depends on the
// product, so those cases write the product file before asking.
struct SizeCase {
    const char* name;
    int width;
    int height;
    int result;
};

// Either case of X separates the numbers, spaces may stand before a number and trailing text is
// ignored. A space before the X is not accepted, so "1280 X720" falls back to 720P. Names must
// match in case: "1080p" falls back too, as does a number too large to hold.
const SizeCase kSizes[] = {
    {"2560x1440", 2560, 1440, 2},  {"2560X1440", 2560, 1440, 2}, {"1920X1088", 1920, 1088, 2},
    {" 640X 360", 640, 360, 2},    {"640X360junk", 640, 360, 2}, {"QCIF", 192, 160, 0},
    {"Disable", 640, 360, 0},      {"4K", 3840, 2160, 0},        {"8MP", 3840, 2160, 0},
    {"6MP", 3072, 2048, 0},        {"12MP", 4000, 3000, 0},      {"4MP_H", 2688, 1512, 0},
    {"4MP", 2560, 1440, 0},        {"3MP", 2304, 1296, 0},       {"3MP(4X3)", 2048, 1536, 0},
    {"1080P", 1920, 1080, 0},      {"1200P", 1600, 1200, 0},     {"1024P", 1280, 1024, 0},
    {"960P", 1280, 960, 0},        {"768P", 1024, 768, 0},       {"720P", 1280, 720, 0},
    {"D1", 704, 576, 0},           {"HD1", 704, 288, 0},         {"VGA", 640, 480, 0},
    {"WSVGA", 1024, 576, 0},       {"CIF", 352, 288, 0},         {"QVGA", 320, 240, 0},
    {"HCIF", 352, 144, 0},         {"960H", 960, 576, 0},        {"H960H", 960, 288, 0},
    {"Q960H", 480, 288, 0},        {"HQ960H", 480, 144, 0},      {"QQ960H", 240, 144, 0},
    // Anything else is taken for 720P.
    {"2MP", 1280, 720, 0},         {"1080p", 1280, 720, 0},      {"", 1280, 720, 0},
    {"X720", 1280, 720, 0},        {"1280X", 1280, 720, 0},      {"1280 X720", 1280, 720, 0},
    {"99999999999X1", 1280, 720, 0},
};

class SizeOfName : public ::testing::TestWithParam<SizeCase> {};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

}  // namespace

TEST_P(SizeOfName, ResGetDmt) {
    const SizeCase& c = GetParam();
    int w = -1, h = -1;
    EXPECT_EQ(ResGetDmt(c.name, 0, &w, &h), c.result);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    // Reset so that the second function cannot pass on values left by the first. It also gets 1
    // where the first got 0, and the size must not change.
    w = h = -1;
    EXPECT_EQ(GetVideoSize(c.name, 1, &w, &h), c.result);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
}

INSTANTIATE_TEST_SUITE_P(Names, SizeOfName, ::testing::ValuesIn(kSizes));

TEST(SizeOfName, NullArguments) {
    int w = 0, h = 0;
    EXPECT_EQ(ResGetDmt(nullptr, 0, &w, &h), -1);
    EXPECT_EQ(ResGetDmt("720P", 0, nullptr, &h), -1);
    EXPECT_EQ(ResGetDmt("720P", 0, &w, nullptr), -1);
}

// "5MP" is wide on the 2880 x 1620 sensors.
TEST(SizeOfName, FiveMpOnWideProducts) {
    camtest::WriteFile(PRODUCT_TYPE_FILE, "IPC403\n");  // 1027
    int w = 0, h = 0;
    // Product 1027 is one of the wide ones; 1157 in the next test is not and gets 2592 by 1944.
    EXPECT_EQ(ResGetDmt("5MP", 0, &w, &h), 0);
    EXPECT_EQ(w, 2880);
    EXPECT_EQ(h, 1620);
}

TEST(SizeOfName, FiveMpElsewhere) {
    camtest::WriteFile(PRODUCT_TYPE_FILE, "IPC485\n");  // 1157
    int w = 0, h = 0;
    EXPECT_EQ(ResGetDmt("5MP", 0, &w, &h), 0);
    EXPECT_EQ(w, 2592);
    EXPECT_EQ(h, 1944);
}

TEST(SizeOfName, FiveMpWithoutProductFile) {
    int w = 0, h = 0;
    // With no product known, the answer is the 2592 size.
    EXPECT_EQ(GetVideoSize("5MP", 0, &w, &h), 0);
    EXPECT_EQ(w, 2592);
}

TEST(DisplayName, Names) {
    struct Case {
        const char* in;
        int size;
        const char* out;
    };
    // The size counts the terminator: 5 leaves "2560", 3 leaves "5M" and 1 leaves an empty string,
    // all still a success. The match is exact, so a small x keeps 2592x1944 as it is.
    const Case cases[] = {
        {"2592X1944", 32, "5MP"}, {"1920X1536", 32, "3MP"}, {"2560X1440", 32, "2560X1440"},
        {"2592x1944", 32, "2592x1944"}, {"2560X1440", 5, "2560"}, {"2592X1944", 3, "5M"},
        {"1080P", 1, ""},
    };
    for (const Case& c : cases) {
        char out[32];
        // The fill leaves no stray zero in the buffer, so a missing terminator would make the
        // comparison fail.
        memset(out, 'z', sizeof out);
        EXPECT_EQ(ResGetName(c.in, out, c.size), 0);
        EXPECT_STREQ(out, c.out) << c.in << " " << c.size;
    }
    char out[4];
    // Size 0 cannot hold the terminator, so it is refused like a null argument.
    EXPECT_EQ(ResGetName("720P", out, 0), -1);
    EXPECT_EQ(ResGetName(nullptr, out, 4), -1);
    EXPECT_EQ(ResGetName("720P", nullptr, 4), -1);
}
