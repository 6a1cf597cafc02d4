// Default documents per product, the reset to them, the in-process copy, and
// the second default configuration.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "camcore/capability.h"
#include "camcore/config.h"
#include "config/document.h"
#include "config/document_support.h"

namespace {

using doctest::Exists;
using doctest::Said;
using doctest::SaidBy;

// The version serves as a mark: tests give each file a different one and read ConfigVersion back
// to learn which file was really loaded.
std::string Doc(const char* version) {
    return std::string("<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n<ConfigVersion Version=\"") +
           version + "\"></ConfigVersion>\r\n</IPCConfig>\r\n";
}

// Tests call this before they write customer files, since it also makes their directory. The
// result of mkdir is ignored because the directory may be there already.
void Product(const char* name) {
    camtest::WriteFile(PRODUCT_TYPE_FILE, std::string(name) + "\n");
    mkdir("/mnt/nand/cust", 0755);
}

// Filled with 0x5A instead of zeros, so that a record the library left alone can be told from one
// it cleared.
std::unique_ptr<GlobalConfig> Config() {
    std::unique_ptr<GlobalConfig> c(new GlobalConfig);
    memset(c.get(), 0x5A, sizeof *c);
    return c;
}

// The letters in used and orig do two jobs: PathOf turns them into the expected path, and they are
// the version text written into that file.
struct SearchCase {
    const char* files;  // which of the four exist: c = customer product, C = customer fallback, f, F firmware
    const char* used;   // GetDefaultConfig, GetOrigDefaultConfig ("" none)
    const char* orig;
};

// The names hold ipc-abc in lower case although the tests set the product IPC-ABC, so finding them
// shows that the library lowers the name.
std::string PathOf(char which) {
    switch (which) {
        case 'c': return "/mnt/nand/cust/config.default.ipc-abc.xml";
        case 'C': return "/mnt/nand/cust/config.default.xml";
        case 'f': return "/opt/ch/config.default.ipc-abc.xml";
        default: return "/opt/ch/config.default.xml";
    }
}

TEST(Defaults, SearchOrderAndLowerCaseProductName) {
    // Customer files come before firmware files, and within each pair the product's own file
    // before the general one. GetOrigDefaultConfig passes over the customer files: with "c" alone
    // the first call loads it and the second returns -1.
    const SearchCase cases[] = {
        {"cCfF", "c", "f"}, {"CfF", "C", "f"}, {"CF", "C", "F"}, {"fF", "f", "f"}, {"F", "F", "F"}, {"c", "c", ""},
    };
    Product("IPC-ABC");
    for (const SearchCase& c : cases) {
        // All four are removed first, or a file from the case before would win the search.
        for (char w : std::string("cCfF")) unlink(PathOf(w).c_str());
        for (char w : std::string(c.files)) camtest::WriteFile(PathOf(w), Doc(std::string(1, w).c_str()));
        char path[128];
        auto config = Config();
        EXPECT_EQ(GetDefaultConfig(path, config.get()), 0) << c.files;
        // The path and the version are both checked, so a call that reports one file but loads
        // another fails.
        EXPECT_EQ(path, PathOf(c.used[0])) << c.files;
        EXPECT_STREQ(config->ConfigVersion, c.used) << c.files;
        auto orig = Config();
        EXPECT_EQ(GetOrigDefaultConfig(path, orig.get()), c.orig[0] != '\0' ? 0 : -1) << c.files;
        if (c.orig[0] != '\0') {
            EXPECT_STREQ(orig->ConfigVersion, c.orig) << c.files;
        }
    }
}

TEST(Defaults, ABrokenCustomerFileIsSkipped) {
    Product("IPC-ABC");
    camtest::WriteFile(PathOf('c'), "<IPCConfig><broken></IPCConfig>");
    camtest::WriteFile(PathOf('C'), Doc("C"));
    char path[128];
    auto config = Config();
    // The file exists but its tags do not match. The search must go on to the next place instead
    // of giving up, and the log must name the file that was passed over.
    const std::string said = Said([&] { EXPECT_EQ(GetDefaultConfig(path, config.get()), 0); });
    EXPECT_NE(SaidBy(said, "GetDefaultConfig", "parse failed: " + PathOf('c') + "\n"), std::string::npos) << said;
    EXPECT_NE(SaidBy(said, "GetDefaultConfig", "parse ok: " + PathOf('C') + "\n"), std::string::npos) << said;
    EXPECT_NE(SaidBy(said, "GetDefaultConfig", "product 1, use " + PathOf('C') + "\n\n"), std::string::npos) << said;
    EXPECT_STREQ(config->ConfigVersion, "C");
}

TEST(Defaults, NoDocumentLeavesTheRecordAndTellsTheLastPath) {
    Product("IPC-ABC");
    char path[128];
    auto config = Config();
    const std::string said = Said([&] { EXPECT_EQ(GetDefaultConfig(path, config.get()), -1); });
    // Even on failure path is filled in, with the last place tried. The test removes nothing, so
    // it counts on starting with none of the four files.
    EXPECT_EQ(path, PathOf('F'));
    EXPECT_NE(SaidBy(said, "GetDefaultConfig", "Not exist " + PathOf('c') + "\n"), std::string::npos) << said;
    EXPECT_NE(SaidBy(said, "GetDefaultConfig", "product 1, cannot found default config\n\n"), std::string::npos);
    // Every byte must still be 0x5A: a failed search may neither clear the record nor fill part of
    // it.
    for (size_t b = 0; b < sizeof(GlobalConfig); ++b)
        ASSERT_EQ(reinterpret_cast<uint8_t*>(config.get())[b], 0x5A) << b;
    EXPECT_EQ(GetDefaultConfig(nullptr, config.get()), -1);
    EXPECT_EQ(GetDefaultConfig(path, nullptr), -1);
}

TEST(Defaults, AProductNameWithDotsNamesNoFile) {
    Product("IPC..X");
    // A file of exactly that name exists, so loading F shows that the name was refused, not merely
    // that nothing was found.
    camtest::WriteFile("/opt/ch/config.default.ipc..x.xml", Doc("dots"));
    camtest::WriteFile(PathOf('F'), Doc("F"));
    char path[128];
    auto config = Config();
    ASSERT_EQ(GetDefaultConfig(path, config.get()), 0);
    EXPECT_STREQ(config->ConfigVersion, "F");
}

struct FlagCase {
    const char* files;
    bool second, specific, flag;
};

TEST(Defaults, SecondDefaultFlagFile) {
    // The flag appears when the second configuration exists, there is no specific.xml and no
    // customer default was used. So "F" with the second file sets it, adding specific.xml or using
    // "C" prevents it, and with no default document at all it is still set.
    const FlagCase cases[] = {
        {"F", true, false, true}, {"F", true, true, false}, {"F", false, false, false},
        {"C", true, false, false}, {"", true, false, true},
    };
    Product("IPC-ABC");
    for (const FlagCase& c : cases) {
        for (const char* p : {"/opt/ch/config.default.xml", "/mnt/nand/cust/config.default.xml",
                              SECOND_DEFAULT_CONFIG_FILE, "/mnt/nand/cust/specific.xml", SECOND_DEFAULT_FLAG_FILE})
            unlink(p);
        for (char w : std::string(c.files)) camtest::WriteFile(PathOf(w), Doc("x"));
        if (c.second) camtest::WriteFile(SECOND_DEFAULT_CONFIG_FILE, "<DefaultConfig/>");
        if (c.specific) camtest::WriteFile("/mnt/nand/cust/specific.xml", "<OEM_CONFIG/>");
        char path[128];
        auto config = Config();
        // The result is not checked, because the case without files makes the call fail and must
        // leave the flag all the same.
        GetDefaultConfig(path, config.get());
        EXPECT_EQ(Exists(SECOND_DEFAULT_FLAG_FILE), c.flag) << c.files << c.second << c.specific;
        // Removed so that a flag seen after the next call could come from that call alone.
        unlink(SECOND_DEFAULT_FLAG_FILE);
        GetOrigDefaultConfig(path, config.get());
        EXPECT_FALSE(Exists(SECOND_DEFAULT_FLAG_FILE)) << "only GetDefaultConfig leaves the flag";
    }
}

TEST(Defaults, CopyDefaultConfigReplacesTheFileWhole) {
    Product("IPC-ABC");
    camtest::WriteFile(PathOf('F'), Doc("factory"));
    camtest::WriteFile("/mnt/nand/config.xml", Doc("mine"));
    // These marker files belong to the old configuration's state; the reset must remove them along
    // with replacing config.xml.
    for (const char* p : {"/tmp/saveNVR_IP.cfg", "/mnt/nand/flag.wifi.configured", "/tmp/flag.wifi.configure.need"})
        camtest::WriteFile(p, "1");
    ASSERT_EQ(CopyDefaultConfig(), 0);
    EXPECT_EQ(camtest::ReadFile("/mnt/nand/config.xml"), Doc("factory"));
    struct stat st;
    ASSERT_EQ(stat("/mnt/nand/config.xml", &st), 0);
    // The new file must be open to its owner alone, whatever the mode of the file it replaces.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const char* p : {"/tmp/saveNVR_IP.cfg", "/mnt/nand/flag.wifi.configured", "/tmp/flag.wifi.configure.need"})
        EXPECT_FALSE(Exists(p)) << p;
    // With no default left to copy, the reset must fail and leave the present configuration as it
    // was.
    unlink(PathOf('F').c_str());
    camtest::WriteFile("/mnt/nand/config.xml", Doc("mine"));
    EXPECT_EQ(CopyDefaultConfig(), -1);
    EXPECT_EQ(camtest::ReadFile("/mnt/nand/config.xml"), Doc("mine"));
}

// A hook gets the name of a step of the save and returns true to make that step fail.
bool FailRename(const char* step) { return strcmp(step, "rename") == 0; }
bool FailWrite(const char* step) { return strcmp(step, "write") == 0; }

TEST(Defaults, AFailedCopyKeepsTheDestinationAndIsReported) {
    Product("IPC-ABC");
    camtest::WriteFile(PathOf('F'), Doc("factory"));
    camtest::WriteFile("/mnt/nand/config.xml", Doc("mine"));
    for (auto hook : {FailRename, FailWrite}) {
        camcore::cfg::SetSaveFaultHook(hook);
        const std::string said = Said([&] { EXPECT_EQ(CopyDefaultConfig(), -1); });
        // The hook stays set until it is cleared, so this comes right after the call; otherwise
        // later saves would fail too.
        camcore::cfg::SetSaveFaultHook(nullptr);
        EXPECT_NE(SaidBy(said, "CopyFile",
                         "cp file error (src =  " + PathOf('F') + ", dest = /mnt/nand/config.xml )\r\n\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(camtest::ReadFile("/mnt/nand/config.xml"), Doc("mine"));
    }
    EXPECT_EQ(CopyFile("/tmp/none", "/mnt/nand/config.xml"), -1);
    EXPECT_EQ(camtest::ReadFile("/mnt/nand/config.xml"), Doc("mine"));
}

TEST(Defaults, CopyFileCopiesBytesAndReplacesALink) {
    std::string data;
    // Since 7 is odd, k * 7 runs through all 256 byte values in every 256 steps, zero bytes and
    // line ends included, so a copy that treats the data as text would show.
    for (int k = 0; k < 300000; ++k) data.push_back(static_cast<char>(k * 7));
    camtest::WriteFile("/tmp/src.bin", data);
    camtest::WriteFile("/tmp/victim", "keep");
    // The destination is a link to another file. The copy must replace the link itself; writing
    // through it would overwrite victim.
    ASSERT_EQ(symlink("/tmp/victim", "/tmp/dst.bin"), 0);
    ASSERT_EQ(CopyFile("/tmp/src.bin", "/tmp/dst.bin"), 0);
    EXPECT_EQ(camtest::ReadFile("/tmp/dst.bin"), data);
    EXPECT_EQ(camtest::ReadFile("/tmp/victim"), "keep");
    struct stat st;
    // lstat looks at the link itself, whereas stat would follow it and report a regular file even
    // if the link were still there.
    ASSERT_EQ(lstat("/tmp/dst.bin", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Names the shell would have read as more than one argument.
    camtest::WriteFile("/tmp/a b;c", "x");
    EXPECT_EQ(CopyFile("/tmp/a b;c", "/tmp/d $(e)"), 0);
    EXPECT_EQ(camtest::ReadFile("/tmp/d $(e)"), "x");
    EXPECT_EQ(CopyFile(nullptr, "/tmp/x"), -1);
}

// DefaultConfig sits one level below the root here. Title_XY is longer than its field, and
// Conctrol carries a Name that must not replace the one from Configuration.
const char kSecond[] =
    "<?xml version=\"1.0\"?>\r\n<Root><DefaultConfig>\r\n"
    "<Configuration Name=\"ACME-2\" Title_XY=\"123456789\" Password=\"s3cret-word\" Title=\"t&amp;t\"/>\r\n"
    "<Conctrol LED=\"1\" Resolution_value_1=\"1920x1080\" Name=\"ignored\"/>\r\n"
    "</DefaultConfig></Root>\r\n";

TEST(Defaults, SecondConfigurationGroups) {
    mkdir("/mnt/nand/cust", 0755);
    camtest::WriteFile(SECOND_DEFAULT_CONFIG_FILE, kSecond);
    SECOND_DEFAULTCONFIG_DATA d;
    memset(&d, 0, sizeof d);
    // The document has no Lan, so this value must survive: missing text is left as it was, while
    // missing numbers are set to 65535 below.
    strcpy(d.Lan, "keep");
    const std::string said = Said([&] { EXPECT_EQ(Init_SecondConfig(&d), 0); });
    EXPECT_STREQ(d.Name, "ACME-2");
    // Nine digits were given and seven are kept: text that is too long is cut, not refused.
    EXPECT_STREQ(d.Title_XY, "1234567");
    EXPECT_STREQ(d.Password, "s3cret-word");
    EXPECT_STREQ(d.Title, "t&t");
    EXPECT_STREQ(d.Lan, "keep");
    EXPECT_STREQ(d.Resolution_value_1, "1920x1080");
    EXPECT_EQ(d.LED, 1);
    for (const int32_t* v : {&d.Audio_out, &d.Stream_Contrast, &d.Encoder_0, &d.alarm_audio_switch, &d.PTZ_Yuntai,
                             &d.LED_type})
        EXPECT_EQ(*v, 65535);
    // This line is expected although the call returned 0, so it reports something absent and not a
    // failed load.
    EXPECT_NE(SaidBy(said, "Init_SecondConfig", "Get_Config_form_xml err3!\n\n"), std::string::npos) << said;
    EXPECT_EQ(SaidBy(said, "Init_SecondConfig", "Get_Config_form_xml err2!\n\n"), std::string::npos) << said;
    // Attribute names may be logged, but their values may not, as the last two checks make sure.
    EXPECT_NE(SaidBy(said, "Set_Config_form_xml", "pNode->nodeName:Title_XY\n\n"), std::string::npos) << said;
    // Neither the file nor its password reaches the log.
    EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
    EXPECT_EQ(said.find("ACME"), std::string::npos) << said;
}

struct SecondCase {
    const char* text;  // null: no file
    int result;
    int32_t led;
};

TEST(Defaults, SecondConfigurationFailures) {
    mkdir("/mnt/nand/cust", 0755);
    // LED starts at 7, which tells an untouched record from a defaulted one. Without a file it
    // stays 7; with a broken document the call fails but has already set 65535. A Conctrol nested
    // in x is not found, and of two in a row the first wins, giving -2.
    const SecondCase cases[] = {
        {nullptr, -1, 7},
        {"<DefaultConfig><Conctrol", -1, 65535},
        {"<Other><Conctrol LED=\"2\"/></Other>", -1, 65535},
        {"<DefaultConfig/>", 0, 65535},
        {"<DefaultConfig><x><Conctrol LED=\"2\"/></x></DefaultConfig>", 0, 65535},
        {"<DefaultConfig><Conctrol LED=\"-2\"/><Conctrol LED=\"3\"/></DefaultConfig>", 0, -2},
    };
    for (const SecondCase& c : cases) {
        unlink(SECOND_DEFAULT_CONFIG_FILE);
        if (c.text != nullptr) camtest::WriteFile(SECOND_DEFAULT_CONFIG_FILE, c.text);
        SECOND_DEFAULTCONFIG_DATA d;
        memset(&d, 0, sizeof d);
        d.LED = 7;
        EXPECT_EQ(Init_SecondConfig(&d), c.result) << (c.text ? c.text : "none");
        EXPECT_EQ(d.LED, c.led) << (c.text ? c.text : "none");
    }
    EXPECT_EQ(Init_SecondConfig(nullptr), -1);
}

TEST(Defaults, GroupHelpers) {
    IXML_Document* doc = nullptr;
    ASSERT_EQ(ixmlParseBufferEx("<DefaultConfig><Capability Cover=\"1\" PTZ_AF=\"0\"/><Other Cover=\"2\"/>"
                                "</DefaultConfig>",
                                &doc),
              IXML_SUCCESS);
    IXML_NodeList* list = ixmlDocument_getElementsByTagName(doc, "DefaultConfig");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Get_Config_form_xml(list, "Conctrol"), nullptr);
    EXPECT_EQ(Get_Config_form_xml(nullptr, "Capability"), nullptr);
    IXML_Node* cap = Get_Config_form_xml(list, "Capability");
    ASSERT_NE(cap, nullptr);
    SECOND_DEFAULTCONFIG_DATA d;
    memset(&d, 0, sizeof d);
    EXPECT_EQ(Set_Config_form_xml(cap, &d), 0);
    EXPECT_EQ(d.Cover, 1);
    // Any child can be fetched by name, but Other is not a group that can be stored. It is logged,
    // the call still returns 0, and Cover keeps 1 instead of taking 2.
    const std::string said = Said([&] { EXPECT_EQ(Set_Config_form_xml(Get_Config_form_xml(list, "Other"), &d), 0); });
    EXPECT_NE(SaidBy(said, "Set_Config_form_xml", "Set_Config_form_xml cant find this pin!!\n\n"), std::string::npos);
    EXPECT_EQ(d.Cover, 1);
    // The list and the document are freed separately. cap is a node of the document, so it needs
    // no free of its own and must not be used after the document has gone.
    ixmlNodeList_free(list);
    ixmlDocument_free(doc);
}

}  // namespace
