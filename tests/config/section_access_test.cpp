// Section get and set operations through the configuration file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "camcore/config.h"
#include "config/document_support.h"
#include "config/sections.h"

namespace {

// Runs the section getters and setters against a real file at this path and checks return codes,
// log text and the bytes left in the record or the file. Each test writes or removes the file
// before its first call, so none depends on what an earlier one left behind. They do share the one
// path, so two of them must not run at the same time on the same file system. The getters go
// through a common table, while the setters have a table local to their test.
const char kConfigFile[] = "/mnt/nand/config.xml";

struct GetOp {
    const char* func;
    const char* element;
    size_t size;
    std::function<int(void*)> get;
};

// Hides the record types behind void* so that one loop can drive ten getters with different
// parameter types. The size in a row must belong to the type its lambda casts to, because callers
// allocate exactly that many bytes; the NetworkConfig row, for one, needs NetworkConfigNew. The
// func string is looked for in the log output, so it has to change together with the getter's
// name.
const std::vector<GetOp>& GetOps() {
    static const std::vector<GetOp> ops = {
        {"GetSystemConfig", "SystemConfig", sizeof(SystemConfig),
         [](void* r) { return GetSystemConfig(static_cast<SystemConfig*>(r)); }},
        {"GetNetworkConfig", "NetworkConfig", sizeof(NetworkConfigNew),
         [](void* r) { return GetNetworkConfig(static_cast<NetworkConfigNew*>(r)); }},
        {"GetServerConfig", "ServerConfig", sizeof(ServerConfig),
         [](void* r) { return GetServerConfig(static_cast<ServerConfig*>(r)); }},
        {"GetMediaConfig", "MediaConfig", sizeof(MediaConfig),
         [](void* r) { return GetMediaConfig(static_cast<MediaConfig*>(r)); }},
        {"GetMediaStreamConfig", "MediaStreamConfig", sizeof(MediaStreamConfig),
         [](void* r) { return GetMediaStreamConfig(static_cast<MediaStreamConfig*>(r)); }},
        {"GetPlatformConfig", "PlatformConfig", sizeof(PlatformConfig),
         [](void* r) { return GetPlatformConfig(static_cast<PlatformConfig*>(r)); }},
        {"GetGB28181Config", "GB28181Config", sizeof(GB28181Config),
         [](void* r) { return GetGB28181Config(static_cast<GB28181Config*>(r)); }},
        {"GetRecordConfig", "RecordConfig", sizeof(RecordConfig),
         [](void* r) { return GetRecordConfig(static_cast<RecordConfig*>(r)); }},
        {"GetAlarmConfig", "AlarmConfig", sizeof(AlarmConfig),
         [](void* r) { return GetAlarmConfig(static_cast<AlarmConfig*>(r)); }},
        {"GetConfigVersion", "ConfigVersion", CONFIG_VERSION_LEN,
         [](void* r) { return GetConfigVersion(static_cast<char*>(r)); }},
    };
    return ops;
}

// The closing root tag follows body directly, so body has to bring its own line ends.
std::string Document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n" + body + "</IPCConfig>\r\n";
}

// A failed get leaves the record as it was (the version buffer excepted:
// it is cleared before the file is read).
TEST(SectionAccess, GetFailsOnMissingUnreadableOrMalformedFiles) {
    // When present is false the file is removed and text is ignored.
    struct FileCase {
        const char* what;
        bool present;
        std::string text;
        const char* says;  // the same text whatever the element
    } files[] = {
        {"no file", false, "", "can not read config file\r\n\n"},
        {"not XML", true, "<IPCConfig><SystemConfig></IPCConfig>",
         "ixmlParseBuffer error, cfgname=/mnt/nand/config.xml\r\n\n"},
        {"empty file", true, "", "ixmlParseBuffer error, cfgname=/mnt/nand/config.xml\r\n\n"},
        {"no such element", true, Document("<Other/>\r\n"),
         "xmlDocument_getElementsByTagName(NetworkConfig) return NULL!\n\n"},
        // Well-formed, but larger than any document: not read whole.
        {"oversized", true, Document("<SystemConfig>\r\n</SystemConfig>\r\n" + std::string(5u << 20, ' ')),
         "ixmlParseBuffer error, cfgname=/mnt/nand/config.xml\r\n\n"},
    };
    // Each case has to fail for all ten getters, which is why the well-formed small document holds
    // nothing but Other. The oversized one does hold a SystemConfig, followed by 5 << 20 = 5242880
    // spaces, so a reader that parsed just the beginning would wrongly succeed for that element.
    for (const FileCase& f : files) {
        if (f.present)
            camtest::WriteFile(kConfigFile, f.text);
        else
            camtest::RemoveFile(kConfigFile);
        for (const GetOp& op : GetOps()) {
            // The fill is neither zero nor text, so both a stray write and an early clear of the
            // record show up in the comparison below.
            std::vector<uint8_t> rec(op.size, 0x5A);
            int r = 0;
            const std::string said = doctest::Said([&] { r = op.get(rec.data()); });
            EXPECT_EQ(r, -1) << f.what << ": " << op.element;
            EXPECT_NE(doctest::SaidBy(said, op.func, f.says), std::string::npos) << f.what << ": " << said;
            if (strcmp(op.element, "ConfigVersion") == 0) continue;
            EXPECT_EQ(rec, std::vector<uint8_t>(op.size, 0x5A)) << f.what << ": " << op.element;
        }
    }
    // A null destination is refused with -1, for a record and for the version buffer alike.
    EXPECT_EQ(GetSystemConfig(nullptr), -1);
    EXPECT_EQ(GetConfigVersion(nullptr), -1);
}

// Each section is found by name anywhere in the file; the first one counts,
// and its reader starts from a cleared record.
TEST(SectionAccess, GetReadsTheFirstElementOfItsNameAnywhere) {
    // The v1 version stands directly under the root, while the other nine elements go one level
    // deeper into Wrapper, which proves that the search is not limited to children of the root.
    std::string body = "<ConfigVersion Version=\"v1\"></ConfigVersion>\r\n<Wrapper>\r\n";
    // ConfigVersion is skipped because it already stands at the front of the body.
    for (const GetOp& op : GetOps())
        if (strcmp(op.element, "ConfigVersion") != 0) body += std::string("<") + op.element + "></" + op.element + ">\r\n";
    // These duplicates come later in document order but sit higher in the tree. A search that
    // preferred children of the root would pick this SystemConfig and return "second" as its
    // Language.
    body += "</Wrapper>\r\n<SystemConfig>\r\n<MiscConfig Language=\"second\"/>\r\n</SystemConfig>\r\n"
            "<ConfigVersion Version=\"v2\"></ConfigVersion>\r\n";
    camtest::WriteFile(kConfigFile, Document(body));
    for (const GetOp& op : GetOps()) {
        std::vector<uint8_t> rec(op.size, 0x5A);
        EXPECT_EQ(op.get(rec.data()), 0) << op.element;
        // All zeros proves two things at once: bytes of 0x5A would mean the record was not
        // cleared, and a nonzero Language would mean the later element was read.
        if (strcmp(op.element, "SystemConfig") == 0) {
            EXPECT_EQ(rec, std::vector<uint8_t>(op.size, 0)) << "the first, empty SystemConfig is read";
        }
    }
    char version[CONFIG_VERSION_LEN];
    int r = -1;
    const std::string said = doctest::Said([&] { r = GetConfigVersion(version); });
    ASSERT_EQ(r, 0);
    EXPECT_STREQ(version, "v1");
    EXPECT_NE(doctest::SaidBy(said, "GetConfigVersion", "found ConfigVersion tag\n\n"), std::string::npos) << said;
}

// The memset also zeroes any padding, which the memcmp of the round trip depends on. The values
// sit where a conversion is likely to slip: a negative Enable, bytes above 0x7F next to all five
// characters XML escapes, and addresses on both sides of the signed limit, 0x7FFFFFFF and
// 0x80000000.
SystemConfig PopulatedSystem() {
    SystemConfig s;
    memset(&s, 0, sizeof s);
    strcpy(s.misc_config.Language, "\xd6\xd0\xce\xc4 <\"&'>");
    s.maintain_config.Enable = -7;
    s.maintain_config.Day = 5;
    s.maintain_config.Time = {23, 9, 59};
    s.alow_ip_config.Enable = 1;
    s.alow_ip_config.ipaddr1 = 0x0101A8C0u;
    s.alow_ip_config.ipaddr2 = 1;
    s.alow_ip_config.ipaddr3 = 0x7FFFFFFFu;
    s.alow_ip_config.ipaddr4 = 0x80000000u;
    s.alow_ip_config.ipaddr5 = 0xFFFFFFFFu;
    return s;
}

// The text is produced by the table-driven writer and put into the file by hand, not through
// SetSystemConfig, so a failure here points at the writer or the getter and not at the replacing
// of a section inside a file.
TEST(SectionAccess, SystemSectionComesBackFromTheFile) {
    const SystemConfig s = PopulatedSystem();
    const camcore::cfg::Section* section = camcore::cfg::FindSection("SystemConfig");
    ASSERT_NE(section, nullptr);
    std::string text;
    ASSERT_TRUE(camcore::cfg::Write(*section->element, &s, 1, &text));
    camtest::WriteFile(kConfigFile, Document(text));
    SystemConfig back;
    // The fill differs from the expected bytes, so a field the getter failed to set cannot pass by
    // accident.
    memset(&back, 0x33, sizeof back);
    ASSERT_EQ(GetSystemConfig(&back), 0);
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
}

TEST(SectionAccess, VersionIsCutToItsBuffer) {
    // Of the 100 characters 63 come back, followed by a terminator; the 0x5A fill would otherwise
    // run on into the string.
    const std::string long_version(100, 'v');
    camtest::WriteFile(kConfigFile, Document("<ConfigVersion Version=\"" + long_version + "\"/>\r\n"));
    char version[CONFIG_VERSION_LEN];
    memset(version, 0x5A, sizeof version);
    ASSERT_EQ(GetConfigVersion(version), 0);
    EXPECT_EQ(std::string(version), std::string(63, 'v'));

    // An element without the Version attribute still counts as found: the call returns 0 and the
    // whole buffer is zero, not just its first byte.
    camtest::WriteFile(kConfigFile, Document("<ConfigVersion></ConfigVersion>\r\n"));
    memset(version, 0x5A, sizeof version);
    ASSERT_EQ(GetConfigVersion(version), 0);
    EXPECT_EQ(std::string(version, sizeof version), std::string(sizeof version, '\0'));
}

// The version text is bounded to 255 characters and escaped like every other
// value, so whatever it holds the file stays well-formed.
TEST(SectionAccess, SetConfigVersionIsBoundedAndEscaped) {
    camtest::WriteFile(kConfigFile, Document("<ConfigVersion Version=\"old\"></ConfigVersion>\r\n<SystemConfig>\r\n</SystemConfig>\r\n"));
    // The bound is applied before escaping: 254 x and the '<' make 255 characters, so the '&' and
    // the 40 y are dropped. The '<' then grows to "&lt;" without being cut in the middle.
    const std::string version = std::string(254, 'x') + "<&" + std::string(40, 'y');
    ASSERT_EQ(SetConfigVersion(version.c_str()), 0);
    const std::string after = camtest::ReadFile(kConfigFile);
    // Looking for the neighbouring line ends and the SystemConfig tag as well shows that the old
    // element was replaced in place and its surroundings kept.
    EXPECT_NE(after.find("\r\n<ConfigVersion Version=\"" + std::string(254, 'x') + "&lt;\"></ConfigVersion>\r\n"
                         "<SystemConfig>"),
              std::string::npos)
        << after;
    EXPECT_EQ(after.find("old"), std::string::npos);
    EXPECT_TRUE(doctest::XmllintAccepts(after));

    // The literal is split because "\x01b" would be read as one longer hex escape. XML 1.0 has no
    // way to carry the 0x01 byte, so it is dropped, while the tab survives the round trip.
    ASSERT_EQ(SetConfigVersion("a\x01" "b\tc"), 0);
    EXPECT_TRUE(doctest::XmllintAccepts(camtest::ReadFile(kConfigFile)));
    char read_back[CONFIG_VERSION_LEN];
    ASSERT_EQ(GetConfigVersion(read_back), 0);
    EXPECT_STREQ(read_back, "ab\tc");

    // Setting needs an existing file: without one the call fails and does not create it.
    camtest::RemoveFile(kConfigFile);
    EXPECT_EQ(SetConfigVersion("v"), -1);
    EXPECT_FALSE(doctest::Exists(kConfigFile));
}

// A section is written only when its record is described whole; otherwise
// the set fails and the file keeps every byte.
TEST(SectionAccess, SetOperationsNeverWriteAPartialSection) {
    // Each lambda picks its own member out of the shared GlobalConfig, so the loop can treat the
    // nine setters alike.
    struct SetOp {
        const char* element;
        std::function<int(const GlobalConfig&)> set;
    } ops[] = {
        {"SystemConfig", [](const GlobalConfig& c) { return SetSystemConfig(&c.system_config); }},
        {"NetworkConfig", [](const GlobalConfig& c) { return SetNetworkConfig(&c.network_config); }},
        {"ServerConfig", [](const GlobalConfig& c) { return SetServerConfig(&c.server_config); }},
        {"MediaConfig", [](const GlobalConfig& c) { return SetMediaConfig(&c.media_config); }},
        {"MediaStreamConfig", [](const GlobalConfig& c) { return SetMediaStreamConfig(&c.media_stream_config); }},
        {"PlatformConfig", [](const GlobalConfig& c) { return SetPlatformConfig(&c.platform_config); }},
        {"GB28181Config", [](const GlobalConfig& c) { return SetGB28181Config(&c.gb28181_config); }},
        {"RecordConfig", [](const GlobalConfig& c) { return SetRecordConfig(&c.record_config); }},
        {"AlarmConfig", [](const GlobalConfig& c) { return SetAlarmConfig(&c.alarm_config); }},
    };
    // The line breaks inside the MiscConfig tag matter for the failing setters: a file that was
    // parsed and written again could lose them, and the byte comparison would notice.
    const std::string file = Document("<SystemConfig>\r\n<MiscConfig\r\nLanguage=\"english\"\r\n/>\r\n</SystemConfig>\r\n");
    // All records are zero and live on the heap, so the size of GlobalConfig does not burden the
    // stack.
    std::vector<uint8_t> storage(sizeof(GlobalConfig), 0);
    const GlobalConfig& config = *reinterpret_cast<const GlobalConfig*>(storage.data());
    for (const SetOp& op : ops) {
        const camcore::cfg::Section* section = camcore::cfg::FindSection(op.element);
        ASSERT_NE(section, nullptr) << op.element;
        // The file is restored for each setter, since a successful one before it has changed the
        // contents.
        camtest::WriteFile(kConfigFile, file);
        const int r = op.set(config);
        // The section's own description decides which outcome is expected, so a section that
        // becomes complete moves to the success branch without an edit here. The file holds only a
        // SystemConfig, so success for another section means that it can be set while absent from
        // the file.
        if (camcore::cfg::SectionComplete(*section)) {
            EXPECT_EQ(r, 0) << op.element;
            EXPECT_TRUE(doctest::XmllintAccepts(camtest::ReadFile(kConfigFile))) << op.element;
        } else {
            EXPECT_EQ(r, -1) << op.element;
            EXPECT_EQ(camtest::ReadFile(kConfigFile), file) << op.element;
        }
    }
    EXPECT_EQ(SetSystemConfig(nullptr), -1);
}

}  // namespace
