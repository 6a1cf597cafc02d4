// Which built-in table a device gets, and the adjustments of the table in
// force.  Each case lays out its own device: product, customer code, flags.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camcore/capability.h"
#include "capability/res_support.h"
#include "support/sandbox.h"

// The OEM information reader belongs to the identity module; until that is
// linked, this stand-in gives the device type of the factory OEM file (the
// only OEM file these cases lay out), as the reader does for that layout.
extern "C" __attribute__((weak)) int GetOemInfo(void* out) {
    // The caller's buffer must hold 288 bytes. Clearing it before the file is read means that a
    // return of -1 leaves an empty model.
    memset(out, 0, 288);
    std::string text = camtest::ReadFile("/opt/ch/specific.xml");
    const std::string key = "DEVICETYPE=\"";
    size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    at += key.size();
    size_t end = text.find('"', at);
    if (end == std::string::npos) return -1;
    // At most 31 characters are copied, without a terminator; the zero left by the memset at byte
    // 31 or earlier ends the string.
    std::string model = text.substr(at, std::min<size_t>(end - at, 31));
    memcpy(out, model.data(), model.size());
    return 0;
}

namespace {

using restest::kAtbm;
using restest::kQuectel;
using restest::kSsv;
using restest::kWeb;
using restest::kYuga;
using restest::LayOut;
using restest::Messages;
using restest::SetProduct;

const char kAdd5Mp[] = "/opt/ch/add.5MP.flag";
const char k2592[] = "/opt/ch/support_res_2592x1944.flag";
const char k60Fps[] = "/opt/ch/flag.only.1080p.60fps";
const char k30Fps[] = "/opt/ch/add.30fps.flag";

// The table is compared by address, since two tables could hold equal rows. The name beside it
// serves the failure messages and the case names.
struct Choice {
    int product;
    const char* code;
    std::vector<std::string> flags;
    VideoResEntry* table;
    const char* table_name;
};

// Fills table and table_name from one number so that they cannot disagree. The digits are pasted
// as text, so the leading zero must be written: T(07) gives res_list_t07 and "res_list_t07".
#define T(n) res_list_t##n, "res_list_t" #n

// The rows pin down which condition wins when several hold. On 769 and 770, CUST04 goes before
// CUST08 and CUST08 before CUST07. On 1026, 1154 and 1156 the kWeb flag beats both code and 60 fps
// flag, and table 18 needs CUST05 together with that flag, as either alone gives 19. On 1027,
// k2592 counts only along with kAdd5Mp: alone it leaves table 07, together they give 15. CUST09
// gives table 06 by itself but 07 when CUST10 or CUST11 stands beside it.
const Choice kChoices[] = {
    {769, "CUST04", {kWeb}, T(30)},
    {769, "CUST04", {}, T(33)},
    {770, "CUST04 CUST08", {}, T(33)},
    {769, "CUST08", {}, T(32)},
    {770, "CUST08 CUST07", {}, T(32)},
    {769, "CUST07", {}, T(30)},
    {770, "", {kWeb}, T(31)},
    {771, "", {}, T(29)},
    {772, "CUST04", {kWeb}, T(29)},
    {773, "", {}, T(22)},
    {849, "", {kWeb}, T(24)},
    {849, "", {}, T(25)},
    {850, "", {}, T(25)},
    {851, "", {}, T(37)},
    {1025, "", {}, T(23)},
    {1155, "", {kWeb}, T(23)},
    {1026, "CUST04", {}, T(17)},
    {1154, "CUST05", {k60Fps}, T(18)},
    {1156, "CUST05", {}, T(19)},
    {1026, "", {k60Fps}, T(19)},
    {1026, "CUST04", {kWeb}, T(16)},
    {1156, "CUST05", {k60Fps, kWeb}, T(16)},
    // The general case, 1027 and 1153.
    {1027, "", {}, T(07)},
    {1153, "", {kWeb}, T(05)},
    {1027, "", {kAdd5Mp}, T(12)},
    {1027, "", {kAdd5Mp, kWeb}, T(11)},
    {1027, "", {kAdd5Mp, kQuectel}, T(13)},
    {1153, "", {kAdd5Mp, kAtbm, kWeb}, T(13)},
    {1027, "", {kAdd5Mp, k2592}, T(15)},
    {1027, "", {kAdd5Mp, k2592, kWeb, kYuga}, T(14)},
    {1027, "", {k2592}, T(07)},
    {1027, "CUST04", {kAdd5Mp}, T(21)},
    {1153, "CUST04", {kWeb}, T(20)},
    {1027, "CUST09", {kAdd5Mp}, T(06)},
    {1153, "CUST09 CUST11", {}, T(07)},
    {1027, "CUST10 CUST09", {}, T(07)},
    {1027, "CUST10", {kAdd5Mp}, T(12)},
    {1028, "", {}, T(03)},
    {1029, "", {}, T(02)},
    {45586, "", {}, T(02)},
    {45587, "CUST04", {}, T(02)},
    {1030, "CUST09", {}, T(06)},
    {1031, "", {}, T(07)},
    {1157, "", {}, T(08)},
    {1158, "CUST04", {}, T(09)},
    {1158, "", {}, T(10)},
    {1159, "CUST04 CUST06", {}, T(26)},
    {1159, "CUST06", {}, T(27)},
    {1159, "", {}, T(28)},
    {1160, "", {kQuectel}, T(34)},
    {1160, "", {kYuga}, T(34)},
    {1160, "", {kSsv}, T(34)},
    {1160, "", {kAtbm}, T(36)},
    {1160, "", {}, T(36)},
    {1281, "", {}, T(38)},
    {1282, "CUST04", {}, T(38)},
    {1283, "", {}, T(35)},
};

class TableChoice : public ::testing::TestWithParam<Choice> {};

// Makes GoogleTest print a readable case in place of raw bytes. It is found through the argument's
// namespace, so it has to stay in the same one as Choice.
void PrintTo(const Choice& c, std::ostream* os) {
    *os << c.product << " '" << c.code << "' " << c.flags.size() << " flags -> " << c.table_name;
}

}  // namespace

TEST_P(TableChoice, PicksTheVariantsTable) {
    const Choice& c = GetParam();
    // The device has to be complete before the first query, because the flag answers are kept for
    // the life of the process.
    LayOut(c.code, c.flags);
    const VideoResEntry* got = GetVideoResEntry_inner(c.product);
    EXPECT_EQ(got, c.table) << c.product << " '" << c.code << "' expected " << c.table_name;
}

// Skipping 8 characters drops "res_list", so the first case is named p769__t30_0. The index keeps
// names unique where a product and table occur twice, as 1027 with table 07 does.
static std::string ChoiceName(const ::testing::TestParamInfo<Choice>& info) {
    return "p" + std::to_string(info.param.product) + "_" + std::string(info.param.table_name + 8) + "_" +
           std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Devices, TableChoice, ::testing::ValuesIn(kChoices), ChoiceName);

TEST(TableChoice, ProductsWithoutTable) {
    LayOut("CUST04", {kWeb, kQuectel});
    // 768, 1152 and 1284 lie right beside products that do have tables, so a range check that is
    // off by one would show here. Neither the customer code nor the flags may supply a table.
    for (int product : {1, 407, 4098, 4099, 768, 1152, 1284, 0, -1}) EXPECT_EQ(GetVideoResEntry_inner(product), nullptr);
}

// Customer variant 10 sells one OEM model on product type 1027; the model is
// the device type of the OEM information.
struct OemCase {
    int product;
    const char* model;
    std::vector<std::string> flags;
    VideoResEntry* table;
    const char* table_name;
};

// The model beats kAdd5Mp, but on 1027 alone: 1153 falls back to table 07. The name must match
// whole, so the shorter IPC403-OEM1 does not count. With no model, the usual choice of table 12
// applies.
const OemCase kOemCases[] = {
    {1027, "IPC403-OEM10", {}, T(04)},
    {1027, "IPC403-OEM10", {kAdd5Mp}, T(04)},
    {1153, "IPC403-OEM10", {}, T(07)},
    {1027, "IPC403-OEM1", {}, T(07)},
    {1027, "", {kAdd5Mp}, T(12)},
};

class OemModelChoice : public ::testing::TestWithParam<OemCase> {};

void PrintTo(const OemCase& c, std::ostream* os) { *os << c.product << " '" << c.model << "' -> " << c.table_name; }

TEST_P(OemModelChoice, Variant10) {
    const OemCase& c = GetParam();
    LayOut("CUST10", c.flags);
    // An empty model writes no OEM file, which is the case where the information cannot be read.
    if (c.model[0] != '\0') restest::WriteFactoryOem(c.model);
    EXPECT_EQ(GetVideoResEntry_inner(c.product), c.table) << c.table_name;
}

INSTANTIATE_TEST_SUITE_P(Models, OemModelChoice, ::testing::ValuesIn(kOemCases));

TEST(TableAdjust, Variant10ModelIsCappedLikeTheOthers) {
    LayOut("CUST10", {kQuectel});
    restest::WriteFactoryOem("IPC403-OEM10");
    ASSERT_EQ(GetVideoResEntry_inner(1027), res_list_t04);
    // Tables end with an entry whose name is null, and the loops here rely on it.
    for (const VideoResEntry* e = res_list_t04; e->name; ++e) EXPECT_EQ(e->max_fps, 15) << e->name;
}

// Module flags cap streams 0 and 1 of the general case: 15 fps, or 25 with
// customer variant 4.
TEST(TableAdjust, ModuleFlagCapsTheGeneralCase) {
    // One device per process: the flag answers are kept.
    LayOut("", {kAtbm});
    ASSERT_EQ(GetVideoResEntry_inner(1027), res_list_t07);
    for (const VideoResEntry* e = res_list_t07; e->name; ++e) {
        EXPECT_EQ(e->max_fps, 15) << e->name;
        EXPECT_EQ(e->display_max_fps, 15);
        // The current rate has to come down with the maximum, or a row would run above its own
        // limit.
        EXPECT_EQ(e->fps, 15);
    }
}

TEST(TableAdjust, Variant4ModuleCapIs25) {
    LayOut("CUST04", {kYuga});
    ASSERT_EQ(GetVideoResEntry_inner(1153), res_list_t21);
    for (const VideoResEntry* e = res_list_t21; e->name; ++e) {
        EXPECT_EQ(e->max_fps, 25) << e->name;
        EXPECT_EQ(e->display_max_fps, 25);
        // With the variant's cap the current rate equals the limit, 25.
        EXPECT_EQ(e->fps, 25);
    }
}

TEST(TableAdjust, NoModuleNoCap) {
    LayOut("", {kSsv});  // not a module flag of the general case
    ASSERT_EQ(GetVideoResEntry_inner(1027), res_list_t07);
    // 30 is the table's own maximum, so an unwanted cap at 15 would be seen.
    for (const VideoResEntry* e = res_list_t07; e->name; ++e) EXPECT_EQ(e->max_fps, 30);
}

TEST(TableAdjust, ThirtyFpsOptionRaisesMainStream) {
    LayOut("", {k30Fps});
    VideoResEntry* t = GetVideoResEntry_inner(1281);
    ASSERT_EQ(t, res_list_t38);
    for (const VideoResEntry* e = t; e->name; ++e) {
        // The option concerns stream 0, so the other streams are not checked.
        if (e->stream != 0) continue;
        EXPECT_EQ(e->max_fps, 30) << e->name;
        EXPECT_EQ(e->display_max_fps, 30);
    }
}

TEST(TableAdjust, Variant4RaisesMainStreamToo) {
    LayOut("CUST04", {});
    // No 30 fps flag is set here; the customer code alone has to raise the limit from 25.
    VideoResEntry* t = GetVideoResEntry_inner(1282);
    ASSERT_EQ(t, res_list_t38);
    for (const VideoResEntry* e = t; e->name; ++e) {
        if (e->stream == 0) {
            EXPECT_EQ(e->max_fps, 30);
        }
    }
}

TEST(TableAdjust, MainStreamStaysAt25WithoutTheOption) {
    LayOut("", {});
    VideoResEntry* t = GetVideoResEntry_inner(1282);
    ASSERT_EQ(t, res_list_t38);
    for (const VideoResEntry* e = t; e->name; ++e) {
        if (e->stream == 0) {
            EXPECT_EQ(e->max_fps, 25);
        }
    }
}

// ---- the table in force -----------------------------------------------

TEST(TableInForce, GeneralCaseAfterAdjustments) {
    LayOut("", {});
    // GetVideoResEntry works out the product itself, unlike the _inner call, which is told it. The
    // product must therefore be set before the call.
    SetProduct(1027);
    VideoResEntry* t = GetVideoResEntry(0);
    ASSERT_EQ(t, res_list_t07);
    // Bit-rate limits aligned, defaults kept, min fps 5.
    EXPECT_EQ(t[0].bitrate, 3500);
    EXPECT_EQ(t[0].min_bitrate, 512);
    EXPECT_EQ(t[0].max_bitrate, 6144);
    EXPECT_EQ(t[8].min_bitrate, 64);
    EXPECT_EQ(t[8].max_bitrate, 2048);
    EXPECT_EQ(t[11].max_bitrate, 8192);
    for (const VideoResEntry* e = t; e->name; ++e) EXPECT_EQ(e->min_fps, 5);
    // Repeating the adjustments changes nothing.
    std::vector<VideoResEntry> once(t, t + 28);
    // The adjustments are made in place on the global table, so a second pass over rows already
    // adjusted must give the same bytes. The 28 entries compared include the end entry.
    ASSERT_EQ(GetVideoResEntry(0), t);
    EXPECT_EQ(memcmp(once.data(), t, sizeof(VideoResEntry) * 28), 0);
    // A null pointer is accepted when just the count is wanted, and the end entry is not counted.
    EXPECT_EQ(GetVideoResArray_real(nullptr), 27);
    VideoResEntry* shown = nullptr;
    EXPECT_EQ(GetVideoResArray(&shown), 27);
    EXPECT_EQ(shown, t);  // no fake names on this device
    EXPECT_EQ(IsVideoResHaveH265(), 1);
}

// Streams 0 and 1 get min fps 8 on sensors 411 and 413, else 5.
class SensorMinFps : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SensorMinFps, MainAndSubStreams) {
    const int sensor = GetParam().first, want = GetParam().second;
    LayOut("", {});
    // The sensor comes from the product's row in g_productarray, so that row is changed before
    // anything asks for it.
    for (ProductInfo& row : g_productarray)
        if (row.product_type == 1159) row.sensor_type = sensor;
    // 7 is neither 5 nor 8, so a row the code left alone can be told from one it set.
    for (VideoResEntry* e = res_list_t28; e->name; ++e) e->min_fps = 7;
    SetProduct(1159);
    // Stops here if the sensor did not take effect; the rates below would then test the wrong
    // case.
    ASSERT_EQ(sensor_type_read(), sensor);
    VideoResEntry* t = GetVideoResEntry(0);
    ASSERT_EQ(t, res_list_t28);
    int third = 0;
    for (const VideoResEntry* e = t; e->name; ++e) {
        if (e->stream == 2) {
            ++third;
            EXPECT_EQ(e->min_fps, 7) << "the third stream keeps its own";
        } else {
            EXPECT_EQ(e->min_fps, want) << e->name;
        }
    }
    // Without a row of stream 2 the "keeps its own" check above would never run and the test would
    // pass unproven.
    EXPECT_GT(third, 0);
}

// 412 lies between the two special sensors and still gets 5, so this is a match on two values and
// not a range.
INSTANTIATE_TEST_SUITE_P(Sensors, SensorMinFps,
                         ::testing::Values(std::make_pair(411, 8), std::make_pair(413, 8), std::make_pair(412, 5),
                                           std::make_pair(0, 5)));

TEST(TableInForce, Variant12UsesItsOwnTable) {
    LayOut("xxCUST12", {});  // no product file: product type 1 has no table
    // The leading "xx" shows that the code is found inside a longer text.
    VideoResEntry* t = GetVideoResEntry(0);
    ASSERT_EQ(t, res_list_t01);
    EXPECT_EQ(GetVideoResArray_real(nullptr), 9);
    EXPECT_EQ(t[1].max_bitrate, 1024);
}

TEST(TableInForce, Variant12GetsADefaultPerStream) {
    LayOut("CUST12", {});
    // With the defaults cleared, the 1s expected below must have been set by the call itself.
    for (VideoResEntry* e = res_list_t01; e->name; ++e) e->is_default = 0;
    VideoResEntry* t = GetVideoResEntry(0);
    ASSERT_EQ(t, res_list_t01);
    EXPECT_EQ(t[0].is_default, 1);  // first of stream 0
    EXPECT_EQ(t[1].is_default, 1);  // first of stream 1
    EXPECT_EQ(t[2].is_default, 0);  // stream 2 is left alone
}

TEST(TableInForce, ProductWithoutTableGivesNothing) {
    LayOut("", {});
    Messages m;
    EXPECT_EQ(GetVideoResEntry(0), nullptr);
    EXPECT_EQ(GetVideoResEntry(1), nullptr);
    // Starts as a valid table so that the null below proves the pointer was reset.
    VideoResEntry* t = res_list_t07;
    EXPECT_EQ(GetVideoResArray(&t), 0);
    EXPECT_EQ(t, nullptr);
    // Starts with text so that the empty string below proves the buffer was written.
    char list[64] = "junk";
    EXPECT_EQ(GetVideoResList(list, sizeof list), 0);
    EXPECT_STREQ(list, "");
    EXPECT_EQ(GetDefaultBitrate("1080P", "H264"), 0);
    EXPECT_EQ(IsVideoResHaveH265(), 0);
    char size[32];
    int fps = 0;
    // With no table at all the result is -1; a table that just lacks the stream gives 0 and "0X0".
    EXPECT_EQ(GetMaxVideoResEntry(0, size, &fps), -1);
    EXPECT_NE(m.Take().find("cannot found video resolution entry for product type 1.\n\n"), std::string::npos);
}

TEST(TableInForce, QqConnectForcesH264) {
    LayOut("", {"/opt/ch/qq_connect"});
    SetProduct(1028);
    VideoResEntry* t = GetVideoResEntry(0);
    ASSERT_EQ(t, res_list_t03);
    // The codec is rewritten in the rows themselves, which is why the H265 question below gets 0
    // as well.
    for (const VideoResEntry* e = t; e->name; ++e) EXPECT_STREQ(e->codec, "H264");
    EXPECT_EQ(IsVideoResHaveH265(), 0);
}

TEST(TableInForce, MaxEntryOfEachStream) {
    LayOut("", {});
    SetProduct(851);
    char size[32];
    int fps = 0;
    EXPECT_EQ(GetMaxVideoResEntry(0, size, &fps), 0);
    EXPECT_STREQ(size, "3840X3000");
    EXPECT_EQ(fps, 30);
    EXPECT_EQ(GetMaxVideoResEntry(1, size, &fps), 0);
    EXPECT_STREQ(size, "720X480");
    EXPECT_EQ(GetMaxVideoResEntry(2, size, &fps), 0);
    EXPECT_STREQ(size, "1920X1080");
    EXPECT_EQ(GetMaxVideoResEntry(3, size, &fps), 0);
    // No row has stream 3, so both maxima stay at zero and the call still succeeds.
    EXPECT_STREQ(size, "0X0");
    EXPECT_EQ(fps, 0);
}

TEST(TableInForce, MaxEntryTakesWidthAndHeightApart) {
    LayOut("", {});
    SetProduct(1027);
    char size[32];
    int fps = 0;
    // D1 is the widest and the tallest sub-stream size; 640X360 and CIF are not.
    EXPECT_EQ(GetMaxVideoResEntry(1, size, &fps), 0);
    // The answer is built from pixel sizes and is not a row's name: D1 counts as 704 by 576,
    // against 640 by 360 and 352 by 288.
    EXPECT_STREQ(size, "704X576");
    EXPECT_EQ(fps, 30);
}
