// Advertised ("fake") resolution names from "fakevideo.xml".
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camcore/capability.h"
#include "capability/res_support.h"
#include "support/sandbox.h"

namespace {

// Puts a fakevideo.xml on a laid-out device and checks that the advertised table,
// GetVideoResEntry(1), carries the fake names while the real one, GetVideoResEntry(0), keeps the
// true ones. Device writes the file first, and the first query or InitFakeResolution call then
// loads it. The outcome, good or bad, is kept until ForceReloadFakeResolution, so a case that
// rewrites the file must ask for a reload before the new text counts. The built-in tables are
// globals that some calls edit in place.
const char kNandFile[] = "/mnt/nand/fakevideo.xml";
const char kFactoryFile[] = "/opt/ch/fakevideo.xml";
// V0, V1 and V2 rename streams 0, 1 and 2, and an empty value leaves that stream's names alone.
// Values go in unescaped, so a quote or ampersand in a name would break the document.
std::string FakeXml(const std::string& v0, const std::string& v1 = "", const std::string& v2 = "") {
    return "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n<FAKE_VIDEO V0=\"" + v0 + "\" V1=\"" + v1 + "\" V2=\"" +
           v2 + "\" />\r\n";
}

// Product 1027 (the general table) with a module flag.
void Device(const std::string& xml, const char* path = kFactoryFile, bool module = true) {
    // The flag matters: without it the same file is not used and InitFakeResolution gives -1.
    restest::GeneralDevice(module ? std::vector<std::string>{restest::kUsb4g} : std::vector<std::string>{});
    // Empty text means no file at all, not an empty one.
    if (!xml.empty()) camtest::WriteFile(path, xml);
}

using restest::CountName;
using restest::Messages;
using restest::Names;

}  // namespace

TEST(FakeNames, WidestMainNameIsAdvertisedUnderTheFakeName) {
    Device(FakeXml("1080P"));
    VideoResEntry* shown = GetVideoResEntry(1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(CountName(shown, "2560X1440"), 0);
    EXPECT_EQ(CountName(shown, "1080P"), 6);  // three renamed, three of its own
    // The 27 rows are three codecs of nine rows, so rows 0, 9 and 18 are the widest main size
    // under H265+, H265 and H264.
    EXPECT_STREQ(shown[0].name, "1080P");
    EXPECT_STREQ(shown[9].name, "1080P");
    EXPECT_STREQ(shown[18].name, "1080P");
    EXPECT_EQ(shown[0].bitrate, 3500) << "the entry keeps its own rates";
    // V1 is empty, so the sub-stream names must still match the built-in table.
    EXPECT_EQ(Names(shown, 1), Names(res_list_t07, 1));
    // The real table and its queries never see the fake name.
    VideoResEntry* real = GetVideoResEntry(0);
    EXPECT_EQ(real, res_list_t07);
    // The renamed rows need a table of their own; renaming res_list_t07 itself would leak the fake
    // name into the real queries below.
    EXPECT_NE(shown, real);
    EXPECT_EQ(CountName(real, "2560X1440"), 3);
    EXPECT_STREQ(res_list_t07[0].name, "2560X1440");
    VideoResEntry* t = nullptr;
    EXPECT_EQ(GetVideoResArray_real(&t), 27);
    EXPECT_EQ(t, res_list_t07);
    EXPECT_EQ(GetVideoResArray(&t), 27);
    EXPECT_EQ(t, shown);
    char size[32];
    int fps = 0;
    EXPECT_EQ(GetMaxVideoResEntry(0, size, &fps), 0);
    EXPECT_STREQ(size, "2560X1440");
    // Clients ask by the names they were shown.
    EXPECT_EQ(GetDefaultBitrate("1080P", "H265+"), 3500);
    // Two H265+ rows are now called 1080P, the renamed one at 3500 and the table's own at 2500,
    // and the earlier row answers. The true name is no longer found, which gives 0.
    EXPECT_EQ(GetDefaultBitrate("2560X1440", "H265+"), 0);
    char list[4096];
    GetVideoResList(list, sizeof list);
    EXPECT_EQ(std::string(list).find("2560X1440"), std::string::npos);
    // rfind with position 0 can match only at the start, so this is a "begins with" test.
    EXPECT_EQ(std::string(list).rfind("1080P,H265+,0,3500,512,6144,25,5,30,0,0;", 0), 0u) << list;
}

TEST(FakeNames, GetFakeResReportsEachRenamedStream) {
    Device(FakeXml("1080P", "480P", "QQVGA"));
    FakeResolution out[3];
    // The non-zero fill shows up in the string checks if a field is left unwritten.
    memset(out, 0x5a, sizeof out);
    EXPECT_EQ(getFakeRes(out), 3);
    EXPECT_STREQ(out[0].true_name, "2560X1440");
    EXPECT_STREQ(out[0].fake_name, "1080P");
    EXPECT_STREQ(out[1].true_name, "D1");
    EXPECT_STREQ(out[1].fake_name, "480P");
    // The return value counts names given, not streams found: V2 has no stream to rename but still
    // makes it 3.
    EXPECT_STREQ(out[2].true_name, "") << "no third stream on this product";
    EXPECT_STREQ(out[2].fake_name, "QQVGA");
    // D1 is the widest sub-stream name and stands once under each of the three codecs.
    EXPECT_EQ(CountName(GetVideoResEntry(1), "480P"), 3);
    EXPECT_EQ(getFakeRes(nullptr), -1);
}

TEST(FakeNames, OnlyStreamsWithANameAreFilled) {
    Device(FakeXml("", "480P"));
    FakeResolution out[3];
    memset(out, 0, sizeof out);
    // A slot without a fake name is not touched, not even cleared, so callers must initialise the
    // array themselves.
    strcpy(out[0].fake_name, "mine");
    EXPECT_EQ(getFakeRes(out), 1);
    EXPECT_STREQ(out[0].fake_name, "mine");
    EXPECT_STREQ(out[1].fake_name, "480P");
}

TEST(FakeNames, DeviceFileComesFirst) {
    Device(FakeXml("1080P"));
    camtest::WriteFile(kNandFile, FakeXml("4MP"));
    // Capturing has to start before the first query, because that query loads the file and prints
    // the messages.
    Messages m;
    VideoResEntry* shown = GetVideoResEntry(1);
    std::string said = m.Take();
    EXPECT_EQ(CountName(shown, "4MP"), 3);
    EXPECT_NE(said.find("Found /mnt/nand/fakevideo.xml\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Fake v0=4MP, v1=, v2=\n"), std::string::npos) << said;
    EXPECT_NE(said.find("0: 2560X1440->4MP\n"), std::string::npos) << said;
}

TEST(FakeNames, NoModuleNoRenaming) {
    Device(FakeXml("1080P"), kFactoryFile, false);
    // A null table asks for loading alone, with nothing to rename.
    EXPECT_EQ(InitFakeResolution(nullptr), -1);
    EXPECT_EQ(GetVideoResEntry(1), res_list_t07);
    FakeResolution out[3] = {};
    EXPECT_EQ(getFakeRes(out), 0);
}

TEST(FakeNames, MissingFile) {
    Device("");
    EXPECT_EQ(InitFakeResolution(nullptr), -1);
    EXPECT_EQ(GetVideoResEntry(1), res_list_t07);
}

TEST(FakeNames, BadDocuments) {
    struct Case {
        const char* what;
        std::string text;
    };
    // The third document is well formed; its 70000 trailing spaces alone take it over the
    // 65536-byte limit.
    const Case cases[] = {
        {"not XML", "<FAKE_VIDEO V0=\"1080P\""},
        {"no FAKE_VIDEO", "<?xml version=\"1.0\"?><OTHER V0=\"1080P\"/>"},
        {"too large", "<FAKE_VIDEO V0=\"1080P\"/>" + std::string(70000, ' ')},
    };
    Device("");
    for (const Case& c : cases) {
        camtest::WriteFile(kFactoryFile, c.text);
        // Without the reload, the second and third cases would just get the first failure back and
        // pass unread.
        ForceReloadFakeResolution();
        EXPECT_EQ(InitFakeResolution(res_list_t07), -1) << c.what;
        // A failed load must leave the caller's table as it was.
        EXPECT_STREQ(res_list_t07[0].name, "2560X1440") << c.what;
    }
}

TEST(FakeNames, OversizedFileIsReported) {
    Device("<FAKE_VIDEO V0=\"1080P\"/>" + std::string(70000, ' '));
    Messages m;
    EXPECT_EQ(InitFakeResolution(nullptr), -1);
    std::string said = m.Take();
    EXPECT_NE(said.find("/opt/ch/fakevideo.xml is larger than 65536 bytes"), std::string::npos) << said;
}

TEST(FakeNames, ParseErrorIsReported) {
    Device("<FAKE_VIDEO");
    Messages m;
    EXPECT_EQ(InitFakeResolution(nullptr), -1);
    EXPECT_NE(m.Take().find("ixmlParseBuffer error\r\n\n"), std::string::npos);
}

// A failed load is remembered until a reload is asked for.
TEST(FakeNames, FailureIsKeptUntilReload) {
    Device("<broken");
    EXPECT_EQ(InitFakeResolution(nullptr), -1);
    camtest::WriteFile(kFactoryFile, FakeXml("1080P"));
    // The file is good by now, yet the remembered failure still answers.
    EXPECT_EQ(InitFakeResolution(nullptr), -1);
    EXPECT_EQ(GetVideoResEntry(1), res_list_t07);
    ForceReloadFakeResolution();
    EXPECT_EQ(InitFakeResolution(nullptr), 0);
    EXPECT_EQ(CountName(GetVideoResEntry(1), "2560X1440"), 0);
}

// A reload renames from the true names again.
TEST(FakeNames, ReloadRestoresTrueNames) {
    Device(FakeXml("1080P", "480P"));
    EXPECT_EQ(CountName(GetVideoResEntry(1), "480P"), 3);
    camtest::WriteFile(kFactoryFile, FakeXml("4MP"));
    EXPECT_EQ(CountName(GetVideoResEntry(1), "480P"), 3) << "loaded once";
    ForceReloadFakeResolution();
    VideoResEntry* shown = GetVideoResEntry(1);
    EXPECT_EQ(CountName(shown, "4MP"), 3);
    EXPECT_EQ(CountName(shown, "480P"), 0);
    EXPECT_EQ(CountName(shown, "D1"), 3);
    // Three and not six: the rows renamed to 1080P by the first file are not carried over into the
    // second load.
    EXPECT_EQ(CountName(shown, "1080P"), 3);
    FakeResolution out[3] = {};
    EXPECT_EQ(getFakeRes(out), 1);
    EXPECT_STREQ(out[0].true_name, "2560X1440");
}

TEST(FakeNames, UnusableNamesAreSkipped) {
    // 31 characters is the longest name taken, so V0 is one too long. The comma in V1 would add a
    // field to the comma-separated list text.
    Device(FakeXml(std::string(32, 'A'), "7,20P", std::string(31, 'B')));
    FakeResolution out[3] = {};
    Messages m;
    EXPECT_EQ(getFakeRes(out), 1);
    std::string said = m.Take();
    EXPECT_NE(said.find("skip fake name V0 of fakevideo.xml"), std::string::npos) << said;
    EXPECT_NE(said.find("skip fake name V1 of fakevideo.xml"), std::string::npos) << said;
    EXPECT_STREQ(out[2].fake_name, std::string(31, 'B').c_str());
    EXPECT_EQ(CountName(GetVideoResEntry(1), "2560X1440"), 3);
}

// The call that loads the names renames the caller's table; later calls
// leave it alone (renaming again would take the next widest name).
TEST(FakeNames, LaterCallsLeaveTheTableAlone) {
    Device(FakeXml("1080P"));
    // 28 entries are the 27 rows plus the end entry, whose null name stops the walk over the
    // table.
    std::vector<VideoResEntry> mine(res_list_t07, res_list_t07 + 28);
    EXPECT_EQ(InitFakeResolution(mine.data()), 0);
    EXPECT_EQ(CountName(mine.data(), "2560X1440"), 0);
    EXPECT_EQ(CountName(mine.data(), "1080P"), 6);
    EXPECT_EQ(InitFakeResolution(mine.data()), 0);
    // After the first call 2304X1296 is the widest main name left; a second renaming would turn
    // its three rows into 1080P and give nine.
    EXPECT_EQ(CountName(mine.data(), "2304X1296"), 3);
    EXPECT_EQ(CountName(mine.data(), "1080P"), 6);
    // The advertised table is renamed on each call, reported only on loading.
    Messages m;
    EXPECT_EQ(CountName(GetVideoResEntry(1), "2560X1440"), 0);
    EXPECT_EQ(CountName(GetVideoResEntry(1), "2304X1296"), 3);
    // The names were loaded by the InitFakeResolution calls above, before capturing began, so no
    // renaming line may appear here.
    EXPECT_EQ(m.Take().find("->1080P\n"), std::string::npos);
    FakeResolution out[3] = {};
    EXPECT_EQ(getFakeRes(out), 1);
    EXPECT_STREQ(out[0].true_name, "2560X1440");
}

TEST(FakeNames, SameNameChangesNothing) {
    Device(FakeXml("2560X1440"));
    EXPECT_EQ(InitFakeResolution(nullptr), 0);
    EXPECT_EQ(InitFakeResolution(nullptr), 0) << "loaded names: success on every call";
    VideoResEntry* shown = GetVideoResEntry(1);
    EXPECT_EQ(CountName(shown, "2560X1440"), 3);
}
