// The whole document: frame, reading, validity, splice and section access.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "camcore/config.h"
#include "config/document.h"
#include "config/document_support.h"
#include "config/sections.h"
#include "util/xml_doc.h"

namespace {

// Functions that take no path, such as GetConfigFromXml, SetConfigToXML and SaveConfigNode, work
// on this file, so each test that calls them first writes or removes it to start from a known
// state.
const char kConfigFile[] = "/mnt/nand/config.xml";

// A plain new leaves the fields of such a record undefined. The memset clears them and any padding
// bytes too, which the memcmp calls over whole records depend on.
std::unique_ptr<GlobalConfig> NewConfig() {
    std::unique_ptr<GlobalConfig> c(new GlobalConfig);
    memset(c.get(), 0, sizeof(GlobalConfig));
    return c;
}

// Every field that the described elements carry.
std::unique_ptr<GlobalConfig> Populated() {
    auto c = NewConfig();
    // The quotes and angle brackets make the writer escape the version. The expected head in
    // WholeDocumentTextAndOrder spells them as &quot;, &lt; and &gt;, and reading must turn them
    // back.
    strcpy(c->ConfigVersion, "V2.1.0 \"build\" <7>");
    strcpy(c->system_config.misc_config.Language, "\xd6\xd0\xce\xc4");
    c->system_config.maintain_config.Enable = 1;
    c->system_config.maintain_config.Day = 6;
    // The one-digit hour and second show the padding: 4, 30, 9 is written as " 4:30: 9", with a
    // space and not a zero in front.
    c->system_config.maintain_config.Time = {4, 30, 9};
    c->system_config.alow_ip_config.Enable = 1;
    // Addresses are written as unsigned decimal numbers: 0x0A01A8C0 becomes 167880896. The
    // all-ones value in ipaddr5 must come out as 4294967295, which a signed conversion would turn
    // into -1.
    c->system_config.alow_ip_config.ipaddr1 = 0x0A01A8C0u;
    c->system_config.alow_ip_config.ipaddr5 = 0xFFFFFFFFu;
    // Values the network and media readers keep as they are.
    c->network_config.lan_config.MTU = 1500;
    c->network_config.pptp_config.MTU = 1400;
    strcpy(c->network_config.wifi_config.Version, "2.0");  // the version written whatever is held
    strcpy(c->network_config.wifi_ap_config.Version, "2.0");
    c->media_config.video.capture.shutter_speed_day = 1000;
    c->media_config.video.capture.shutter_speed_night = 250;
    c->media_config.video.encode.advance_encode_config.DisablePrivateData = 1;
    // The alarm section as its reader leaves it (hour masks of 0 read as
    // every hour, output channels numbered).
    GetAlarmConfigByXml(&c->alarm_config, "<AlarmConfig></AlarmConfig>");
    // Each pass writes the alarm record and reads its own text back into it. After that the record
    // holds only what the reader produces, so a later write and read can be compared byte for
    // byte. The temporary string lives until the call returns, so c_str() stays valid.
    for (int pass = 0; pass < 2; ++pass)
        GetAlarmConfigByXml(&c->alarm_config, doctest::Take(XMLGET_AlarmConfig(&c->alarm_config)).c_str());
    // Values the record and stream-access readers keep as they are.
    c->record_config.common.timelapseSec = 4;
    c->record_config.common.timelapseFps = 25;
    c->record_config.common.timelapseFileSize = 10;
    // The masks use 24 bits. 0xFF00 sets bits 8 to 15 and 0x800001 only bits 0 and 23, so losing
    // either end bit or swapping two unequal masks shows up in the comparison.
    for (TimeSpanCfg* m : {&c->record_config.schedule_record.schedule, &c->media_stream_config.rtmp_schedule})
        *m = {0xFFFFFF, 0xFF00, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x800001};
    // Receiver groups are written with their positions as identifiers.
    for (int k = 0; k < SERVER_SMTP_COUNT; ++k) c->server_config.smtp_list.receiver[k].Index = k;
    return c;
}

// The third argument, true, lets WriteDocument write sections that are described only in part;
// PartialSectionsAreNotWritten passes false and is refused. EXPECT is used because the ASSERT
// macros return without a value and so cannot stand in a function returning a string.
std::string Document(const GlobalConfig* c) {
    std::string text;
    EXPECT_TRUE(camcore::cfg::WriteDocument(c, 1, true, &text));
    return text;
}

// A small valid document with CRLF line ends. Tests compare the file with this exact text to show
// that a refused save changed nothing, and SpliceReplacesExactlyTheOldSection computes its
// expected result from it, so a change here reaches many tests.
std::string Sample(const char* root = "IPCConfig") {
    return std::string("<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<") + root +
           ">\r\n<ConfigVersion Version=\"v1\"></ConfigVersion>\r\n<SystemConfig>\r\n"
           "<MiscConfig\r\nLanguage=\"english\"\r\n/>\r\n</SystemConfig>\r\n<NetworkConfig>\r\n</NetworkConfig>\r\n</" +
           root + ">\r\n";
}

TEST(DocumentFrame, WholeDocumentTextAndOrder) {
    auto c = Populated();
    const std::string text = Document(c.get());
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n"
        "<ConfigVersion Version=\"V2.1.0 &quot;build&quot; &lt;7&gt;\"></ConfigVersion>\r\n";
    // This stops the test on a mismatch, since the offsets below start from head.size() and would
    // point at the wrong text if the head differed.
    ASSERT_EQ(text.substr(0, head.size()), head);
    // The system section as its own writer gives it, with the small elements
    // in it byte for byte.
    const std::string system = doctest::Take(XMLGET_SystemConfig(&c->system_config));
    // compare looks only at this offset, so the system section must follow the version element
    // directly. A find would also accept it further on.
    EXPECT_EQ(text.compare(head.size(), system.size(), system), 0) << text;
    for (const char* part : {
             "</AlarmClockConfig>\r\n</SystemConfig>\r\n",
             "\r\n<MiscConfig\r\nLanguage=\"\xd6\xd0\xce\xc4\"\r\n/>\r\n"
             "<MaintainConfig\r\nEnable=\"1\"\r\nDay=\"6\"\r\nTime=\" 4:30: 9\"\r\n/>\r\n"
             "<AlowIpConfig\r\nEnable=\"1\"\r\nipaddr1=\"167880896\"\r\nipaddr2=\"0\"\r\nipaddr3=\"0\"\r\nipaddr4=\"0\"\r\n"
             "ipaddr5=\"4294967295\"\r\n/>\r\n<AlarmClockConfig>\r\n"})
        EXPECT_NE(system.find(part), std::string::npos) << part;
    // From here `at` is the offset where the next section has to begin. Each round checks the
    // start tag there and moves past the end tag, so a gap, an extra element between sections or a
    // changed order fails.
    size_t at = head.size() + system.size();
    for (const char* s : {"NetworkConfig", "ServerConfig", "MediaConfig", "MediaStreamConfig", "PlatformConfig",
                          "GB28181Config", "RecordConfig", "AlarmConfig"}) {
        const std::string open = std::string("<") + s + ">\r\n";
        EXPECT_EQ(text.compare(at, open.size(), open), 0) << s;
        at = text.find(std::string("</") + s + ">\r\n", at);
        ASSERT_NE(at, std::string::npos) << s;
        // The 5 covers "</", ">" and the CRLF around the name. For NetworkConfig that is 13 + 5 =
        // 18 characters.
        at += strlen(s) + 5;
    }
    // Whatever remains after the last section must be the root's end tag alone, so an extra
    // section at the end is caught too.
    EXPECT_EQ(text.substr(at), "</IPCConfig>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
}

TEST(DocumentFrame, WrittenReadAndWrittenAgainGivesTheSameBytes) {
    auto c = Populated();
    const std::string text = Document(c.get());
    camtest::WriteFile(kConfigFile, text);
    auto back = NewConfig();
    // The filler replaces the zeros from NewConfig. A byte that the reader fails to set or clear
    // stays 0x5A and breaks the comparison with the source record, where unused bytes are 0.
    memset(back.get(), 0x5A, sizeof(GlobalConfig));
    ASSERT_EQ(GetConfigFromXml(back.get()), 0);
    EXPECT_EQ(memcmp(back.get(), c.get(), sizeof(GlobalConfig)), 0);
    EXPECT_EQ(Document(back.get()), text);
}

// Mode 0 writes passwords in clear and mode 1 enciphers them, as FailedEncipheringWritesNoDocument
// shows. Mode 1 therefore needs a working key before the call when the record holds passwords.
std::string DocumentIn(const GlobalConfig* c, int mode) {
    std::string text;
    EXPECT_TRUE(camcore::cfg::WriteDocument(c, mode, true, &text)) << "mode " << mode;
    return text;
}

// Gives the record as the reader leaves it, which may differ from the one that was written. Tests
// use it to get values that survive further trips unchanged.
std::unique_ptr<GlobalConfig> ReadBack(const std::string& text) {
    camtest::WriteFile("/tmp/rt.xml", text);
    auto c = NewConfig();
    EXPECT_EQ(GetConfigFromXmlByPath(c.get(), "/tmp/rt.xml"), 0);
    return c;
}

// Every byte of the record set, whatever the sections describe: texts at
// their longest (passwords past one cipher block), numbers large, markup
// characters in every text.  What the reader makes of the first text is a
// record that writes and reads back exactly; xmllint accepts every text.
TEST(DocumentFrame, FullyPopulatedRecordsRoundTripExactly) {
    doctest::InstallCipherKey();
    for (int mode : {0, 1}) {
        // The letter, digit and underscore pass through as they are, while the markup characters
        // test escaping at full length: each double quote grows to the six characters of &quot;. A
        // text made only of ampersands shows whether escaping and its reversal are applied exactly
        // once.
        for (const char fill : {'A', '7', '<', '"', '&', '\'', '>', '_'}) {
            SCOPED_TRACE(std::string("mode ") + std::to_string(mode) + ", fill " + fill);
            auto full = NewConfig();
            // No character array has a terminating NUL after this, so the writer has to stop at
            // the size of each field. Numbers take the same bytes: with 'A' a 32-bit field holds
            // 0x41414141.
            memset(full.get(), fill, sizeof(GlobalConfig));
            const std::string first = DocumentIn(full.get(), mode);
            EXPECT_TRUE(doctest::XmllintAccepts(first));
            // The filled record cannot serve as the reference, because reading already changes it:
            // its version fills the whole array, while the one read back has a NUL at the end. The
            // comparison is therefore between the first and second reading.
            auto once = ReadBack(first);
            const std::string second = DocumentIn(once.get(), mode);
            auto twice = ReadBack(second);
            EXPECT_EQ(memcmp(once.get(), twice.get(), sizeof(GlobalConfig)), 0);
            EXPECT_EQ(DocumentIn(twice.get(), mode), second);
            EXPECT_TRUE(doctest::XmllintAccepts(second));
            // The version is the frame's own field: kept to 63 characters.
            EXPECT_EQ(std::string(once->ConfigVersion), std::string(CONFIG_VERSION_LEN - 1, fill));
        }
    }
}

// Mode 1 never falls back to a clear password: when the cipher fails the
// whole document fails and nothing is saved.
TEST(DocumentFrame, FailedEncipheringWritesNoDocument) {
    doctest::InstallCipherKey();
    auto full = NewConfig();
    memset(full.get(), 'p', sizeof(GlobalConfig));
    // Both documents are made while the key still works. They prove that the record holds
    // passwords and that mode 1 can write it, so the failure further down comes from the broken
    // key alone.
    const std::string clear = DocumentIn(full.get(), 0);
    if (clear.find("Password=\"") == std::string::npos) GTEST_SKIP() << "no password element described yet";
    const std::string enciphered = DocumentIn(full.get(), 1);
    // The search also matches an attribute whose name merely ends in Password, so no such clear
    // attribute may appear anywhere in the enciphered text.
    EXPECT_EQ(enciphered.find("Password=\""), std::string::npos);
    EXPECT_NE(enciphered.find("EncryptPwdExt=\""), std::string::npos) << "the part past 16 characters is carried";

    doctest::BreakCipherKey();
    std::string text;
    EXPECT_FALSE(camcore::cfg::WriteDocument(full.get(), 1, true, &text));
    // The file gets known contents before the saves are tried, so the comparison below can tell an
    // untouched file from a rewritten or emptied one.
    camtest::WriteFile(kConfigFile, Sample());
    EXPECT_EQ(SetConfigToXML(full.get()), -1);
    EXPECT_EQ(SetConfigToXML_Ex(full.get(), "/tmp/backup.xml"), -1);
    EXPECT_EQ(camtest::ReadFile(kConfigFile), Sample());
    EXPECT_FALSE(doctest::Exists("/tmp/backup.xml"));
}

TEST(DocumentFrame, OversizedFilesAreRefusedWithoutBeingRead) {
    std::string text = Sample();
    // The blanks go in front of the root's end tag, so the document stays well formed and size is
    // the only ground for refusing it. With the sample's own text added, it is past
    // kMaxDocumentBytes.
    text.insert(text.size() - strlen("</IPCConfig>\r\n"), camcore::xml::kMaxDocumentBytes, ' ');
    camtest::WriteFile("/tmp/c.xml", text);
    auto c = NewConfig();
    memset(c.get(), 0x44, sizeof(GlobalConfig));
    EXPECT_EQ(ParseConfigXML("/tmp/c.xml", c.get()), -1);
    EXPECT_EQ(c->ConfigVersion[0], 0x44);
    // The return value tells whether the file could be read, and valid carries the verdict on its
    // contents. Starting from 7, neither 0 nor 1, shows that the call really stores one.
    int valid = 7;
    EXPECT_EQ(CheckUserConfigFileValidity("/tmp/c.xml", &valid), 0) << "read, but not valid";
    EXPECT_EQ(valid, 0);
    // A device that never ends.
    EXPECT_EQ(CheckUserConfigFileValidity("/dev/zero", &valid), 0);
    EXPECT_EQ(valid, 0);
}

TEST(DocumentFrame, LaterVersionElementWinsWhole) {
    // The second element has no Version attribute. It still replaces the first, so the result is
    // an empty text and not "a": values from repeated elements are not merged.
    camtest::WriteFile("/tmp/c.xml",
                       "<IPCConfig><ConfigVersion Version=\"a\"/><ConfigVersion/></IPCConfig>");
    auto c = NewConfig();
    ASSERT_EQ(ParseConfigXML("/tmp/c.xml", c.get()), 0);
    EXPECT_STREQ(c->ConfigVersion, "");
}

TEST(DocumentFrame, EveryReaderAcceptsBothRoots) {
    for (const char* root : {"IPCConfig", "KORVEXConfig"}) {
        camtest::WriteFile("/tmp/c.xml", Sample(root));
        auto c = NewConfig();
        ASSERT_EQ(ParseConfigXML("/tmp/c.xml", c.get()), 0) << root;
        EXPECT_STREQ(c->ConfigVersion, "v1");
        EXPECT_STREQ(c->system_config.misc_config.Language, "english");
        // Both readers take the same file but are separate entry points, with their arguments in
        // opposite order. Comparing the whole records keeps them from drifting apart.
        auto d = NewConfig();
        ASSERT_EQ(GetConfigFromXmlByPath(d.get(), "/tmp/c.xml"), 0);
        EXPECT_EQ(memcmp(c.get(), d.get(), sizeof(GlobalConfig)), 0);
    }
    // An IPCConfig anywhere wins over a KORVEXConfig root.
    camtest::WriteFile("/tmp/c.xml",
                       "<KORVEXConfig><ConfigVersion Version=\"outer\"/><IPCConfig><ConfigVersion Version=\"inner\"/>"
                       "</IPCConfig></KORVEXConfig>");
    auto c = NewConfig();
    ASSERT_EQ(ParseConfigXML("/tmp/c.xml", c.get()), 0);
    EXPECT_STREQ(c->ConfigVersion, "inner");
}

TEST(DocumentFrame, SectionsReadInOrderAndMissingOnesAreZero) {
    // The first section sets Day to 2 and the second has no MaintainConfig, so a reader that
    // merged them would leave 2. The Unknown element between them must be passed over without
    // ending the read.
    camtest::WriteFile("/tmp/c.xml",
                       "<IPCConfig><SystemConfig><MiscConfig Language=\"a\"/><MaintainConfig Day=\"2\"/></SystemConfig>"
                       "<Unknown/><SystemConfig><MiscConfig Language=\"b\"/></SystemConfig></IPCConfig>");
    auto c = NewConfig();
    // The filler stands for old contents. The alarm section and the version are absent from the
    // document, so they become zero and empty only if the reader clears them itself.
    memset(c.get(), 0x33, sizeof(GlobalConfig));
    ASSERT_EQ(ParseConfigXML("/tmp/c.xml", c.get()), 0);
    EXPECT_STREQ(c->system_config.misc_config.Language, "b");
    EXPECT_EQ(c->system_config.maintain_config.Day, 0) << "the later section is read whole, cleared first";
    auto zero = NewConfig();
    EXPECT_EQ(memcmp(&c->alarm_config, &zero->alarm_config, sizeof(AlarmConfig)), 0);
    EXPECT_STREQ(c->ConfigVersion, "");
}

TEST(DocumentFrame, FailuresLeaveTheRecordAsItWas) {
    // The two readers word a parse failure differently: GetConfigFromXmlByPath adds the file name.
    // This text has to follow the path used in the loop.
    const std::string by_path = "ixmlParseBuffer error, cfgname=/tmp/c.xml\r\n\n";
    const std::string no_root = "xmlDocument_getElementsByTagName(NetworkConfig) return NULL!\n\n";
    struct Case {
        const char* name;
        const char* text;  // null: no file
        std::string parse_says, by_path_says;
    } cases[] = {
        {"missing file", nullptr, "can not read config file\r\n\n", "can not read config file\r\n\n"},
        {"malformed", "<IPCConfig><SystemConfig></IPCConfig>", "ixmlParseBuffer error\r\n\n", by_path},
        {"no root", "<OtherConfig><SystemConfig/></OtherConfig>", no_root, no_root},
        {"empty", "", "ixmlParseBuffer error\r\n\n", by_path},
    };
    for (const Case& k : cases) {
        // The file from the previous round is removed first, otherwise the case without a file
        // would read the old one.
        camtest::RemoveFile("/tmp/c.xml");
        if (k.text != nullptr) camtest::WriteFile("/tmp/c.xml", k.text);
        auto c = NewConfig();
        memset(c.get(), 0x44, sizeof(GlobalConfig));
        // One copy serves both readers: they are given the same record in turn, and the single
        // memcmp after them shows that neither wrote to it.
        auto before = NewConfig();
        memcpy(before.get(), c.get(), sizeof(GlobalConfig));
        std::string said = doctest::Said([&] { EXPECT_EQ(ParseConfigXML("/tmp/c.xml", c.get()), -1) << k.name; });
        EXPECT_NE(doctest::SaidBy(said, "ParseConfigXML", k.parse_says), std::string::npos) << k.name << ": " << said;
        said = doctest::Said([&] { EXPECT_EQ(GetConfigFromXmlByPath(c.get(), "/tmp/c.xml"), -1) << k.name; });
        EXPECT_NE(doctest::SaidBy(said, "GetConfigFromXmlByPath", k.by_path_says), std::string::npos)
            << k.name << ": " << said;
        EXPECT_EQ(memcmp(c.get(), before.get(), sizeof(GlobalConfig)), 0) << k.name;

        int valid = 7;
        said = doctest::Said([&] {
            // Only an unreadable file gives -1. Malformed, empty or rootless text counts as read,
            // so the call returns 0 and reports the problem through valid, which is 0 in all four
            // cases.
            EXPECT_EQ(CheckUserConfigFileValidity("/tmp/c.xml", &valid), k.text != nullptr ? 0 : -1) << k.name;
        });
        EXPECT_EQ(valid, 0) << k.name;
        if (k.text == nullptr) {
            const std::string text = "can not read config file(/tmp/c.xml)\r\n\n";
            EXPECT_NE(doctest::SaidBy(said, "CheckUserConfigFileValidity", text), std::string::npos) << said;
        }
    }
    EXPECT_EQ(ParseConfigXML(nullptr, NewConfig().get()), -1);
    camtest::WriteFile("/tmp/c.xml", Sample());
    // Here valid starts at 0, so the 1 expected below can only come from the call. This is the
    // accepting counterpart to the failures above.
    int valid = 0;
    EXPECT_EQ(CheckUserConfigFileValidity("/tmp/c.xml", &valid), 0);
    EXPECT_EQ(valid, 1);
}

TEST(DocumentFrame, SpliceReplacesExactlyTheOldSection) {
    const std::string before = Sample();
    camtest::WriteFile(kConfigFile, before);
    const char text[] = "<SystemConfig>\r\n<MiscConfig\r\nLanguage=\"x\"\r\n/>\r\n</SystemConfig>\r\n";
    ASSERT_EQ(SaveConfigNode(text, "<SystemConfig>", "</SystemConfig>"), 0);
    std::string expect = before;
    // The expected text is built with plain string operations, apart from the code under test. The
    // replaced range runs through the CRLF after the end tag, because the new text brings its own;
    // otherwise an empty line would be left behind.
    const size_t from = expect.find("<SystemConfig>");
    const size_t to = expect.find("</SystemConfig>\r\n") + strlen("</SystemConfig>\r\n");
    expect.replace(from, to - from, text);
    EXPECT_EQ(camtest::ReadFile(kConfigFile), expect);

    // Not yet in the file: inserted as the root's last child.
    ASSERT_EQ(SaveConfigNode("<AlarmConfig>\r\n</AlarmConfig>\r\n", "<AlarmConfig>", "</AlarmConfig>"), 0);
    const std::string after = camtest::ReadFile(kConfigFile);
    EXPECT_EQ(after, expect.substr(0, expect.size() - strlen("</IPCConfig>\r\n")) +
                         "<AlarmConfig>\r\n</AlarmConfig>\r\n</IPCConfig>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(after));
}

TEST(DocumentFrame, SpliceFailures) {
    camtest::RemoveFile(kConfigFile);
    EXPECT_EQ(SaveConfigNode("<A>\r\n</A>\r\n", "<A>", "</A>"), -1);
    camtest::WriteFile(kConfigFile, "<IPCConfig>\r\n<A>\r\n</IPCConfig>\r\n");
    EXPECT_EQ(SaveConfigNode("<A>\r\n</A>\r\n", "<A>", "</A>"), -1) << "end tag missing";
    camtest::WriteFile(kConfigFile, "<Other>\r\n</Other>\r\n");
    EXPECT_EQ(SaveConfigNode("<A>\r\n</A>\r\n", "<A>", "</A>"), -1) << "no root end tag";
    // A splice whose result is not XML is refused by the guarded save.
    camtest::WriteFile(kConfigFile, Sample());
    // The file has no A element, so the text would be inserted before the root's end tag. Its
    // start tag is never closed, so the result does not parse and the old file must stay.
    EXPECT_EQ(SaveConfigNode("<A>\r\n", "<A>", "</A>"), -1);
    EXPECT_EQ(camtest::ReadFile(kConfigFile), Sample());
    // The other root.
    camtest::WriteFile(kConfigFile, Sample("KORVEXConfig"));
    // The text need not contain the tags passed with it; they serve to find an old section. None
    // is found, so the element goes in front of whichever root end tag the file has.
    EXPECT_EQ(SaveConfigNode("<A/>\r\n", "<A>", "</A>"), 0);
    EXPECT_NE(camtest::ReadFile(kConfigFile).find("<A/>\r\n</KORVEXConfig>\r\n"), std::string::npos);
}

TEST(DocumentFrame, SectionGetFillsWhatIsDescribed) {
    camtest::WriteFile(kConfigFile, Document(Populated().get()));
    SystemConfig s;
    memset(&s, 0x11, sizeof s);
    ASSERT_EQ(GetSystemConfig(&s), 0);
    EXPECT_EQ(memcmp(&s, &Populated()->system_config, sizeof s), 0);
    // The function receives only a pointer, so the caller must provide CONFIG_VERSION_LEN bytes.
    char version[CONFIG_VERSION_LEN];
    ASSERT_EQ(GetConfigVersion(version), 0);
    EXPECT_STREQ(version, "V2.1.0 \"build\" <7>");

    camtest::WriteFile(kConfigFile, "<IPCConfig><ConfigVersion/></IPCConfig>");
    memset(&s, 0x11, sizeof s);
    SystemConfig before = s;
    EXPECT_EQ(GetSystemConfig(&s), -1);
    EXPECT_EQ(memcmp(&s, &before, sizeof s), 0);
    // A version element without its attribute reads as an empty text with success, while a missing
    // SystemConfig is a failure that leaves the record alone. Without the file, both kinds of
    // getter return -1.
    ASSERT_EQ(GetConfigVersion(version), 0);
    EXPECT_STREQ(version, "");
    camtest::RemoveFile(kConfigFile);
    EXPECT_EQ(GetConfigVersion(version), -1);
    NetworkConfigNew n;
    EXPECT_EQ(GetNetworkConfig(&n), -1);
}

// The first section not yet described whole, or null.
const camcore::cfg::Section* FirstPartialSection() {
    for (size_t k = 0; k < camcore::cfg::kSectionCount; ++k)
        if (!camcore::cfg::SectionComplete(camcore::cfg::kSections[k])) return &camcore::cfg::kSections[k];
    return nullptr;
}

// Sections not yet described whole are never written: a partial text would
// drop every field left out.
TEST(DocumentFrame, PartialSectionsAreNotWritten) {
    const camcore::cfg::Section* partial = FirstPartialSection();
    if (partial == nullptr) GTEST_SKIP() << "every section is described whole";
    camtest::WriteFile(kConfigFile, Sample());
    auto c = Populated();
    // The setters take different section types. Each lambda captures nothing and so converts to a
    // plain function pointer on the whole record, which lets one table hold them all.
    struct Set {
        const char* name;
        int (*set)(const GlobalConfig*);
    } sets[] = {
        {"SystemConfig", [](const GlobalConfig* g) { return SetSystemConfig(&g->system_config); }},
        {"NetworkConfig", [](const GlobalConfig* g) { return SetNetworkConfig(&g->network_config); }},
        {"ServerConfig", [](const GlobalConfig* g) { return SetServerConfig(&g->server_config); }},
        {"MediaConfig", [](const GlobalConfig* g) { return SetMediaConfig(&g->media_config); }},
        {"MediaStreamConfig", [](const GlobalConfig* g) { return SetMediaStreamConfig(&g->media_stream_config); }},
        {"PlatformConfig", [](const GlobalConfig* g) { return SetPlatformConfig(&g->platform_config); }},
        {"GB28181Config", [](const GlobalConfig* g) { return SetGB28181Config(&g->gb28181_config); }},
        {"RecordConfig", [](const GlobalConfig* g) { return SetRecordConfig(&g->record_config); }},
        {"AlarmConfig", [](const GlobalConfig* g) { return SetAlarmConfig(&g->alarm_config); }},
    };
    for (const Set& k : sets) {
        const camcore::cfg::Section* s = camcore::cfg::FindSection(k.name);
        ASSERT_NE(s, nullptr) << k.name;
        // A section described whole may be saved, so its setter would succeed and change the file.
        // Only the partial ones are expected to refuse.
        if (camcore::cfg::SectionComplete(*s)) continue;
        EXPECT_EQ(k.set(c.get()), -1) << k.name;
        EXPECT_EQ(camtest::ReadFile(kConfigFile), Sample()) << k.name;
    }
    // One partial section is enough to refuse both whole-record saves, even if every other section
    // could be written.
    EXPECT_EQ(SetConfigToXML(c.get()), -1);
    EXPECT_EQ(SetConfigToXML_Ex(c.get(), "/tmp/backup.xml"), -1);
    EXPECT_EQ(camtest::ReadFile(kConfigFile), Sample());
    EXPECT_FALSE(doctest::Exists("/tmp/backup.xml"));
    std::string text;
    const char* missing = nullptr;
    // With false, a partial section makes the write fail, and missing receives its name. It must
    // be the first in table order, the same one that FirstPartialSection finds.
    EXPECT_FALSE(camcore::cfg::WriteDocument(c.get(), 1, false, &text, &missing));
    EXPECT_STREQ(missing, partial->name);
}

// Once every section is described: the whole record through the public
// save and load, passwords enciphered, and the backup form.
TEST(DocumentFrame, WholeRecordSavedAndLoadedThroughTheFile) {
    if (FirstPartialSection() != nullptr) GTEST_SKIP() << "sections still described in part";
    doctest::InstallCipherKey();
    auto full = NewConfig();
    memset(full.get(), 'A', sizeof(GlobalConfig));
    auto c = ReadBack(DocumentIn(full.get(), 1));  // every value one the reader keeps
    ASSERT_EQ(SetConfigToXML(c.get()), 0);
    const std::string saved = camtest::ReadFile(kConfigFile);
    // This comparison needs enciphering to be repeatable: the same password and key must give the
    // same text each time. The backup comparison below depends on that as well.
    EXPECT_EQ(saved, DocumentIn(c.get(), 1));
    EXPECT_TRUE(doctest::XmllintAccepts(saved));
    auto back = NewConfig();
    ASSERT_EQ(GetConfigFromXml(back.get()), 0);
    EXPECT_EQ(memcmp(back.get(), c.get(), sizeof(GlobalConfig)), 0);
    ASSERT_EQ(SetConfigToXML_Ex(back.get(), "/tmp/backup.xml"), 0);
    EXPECT_EQ(camtest::ReadFile("/tmp/backup.xml"), saved);
    int valid = 0;
    EXPECT_EQ(CheckUserConfigFileValidity("/tmp/backup.xml", &valid), 0);
    EXPECT_EQ(valid, 1);
}

TEST(DocumentFrame, SetConfigVersionSplicesAnEscapedVersion) {
    camtest::WriteFile(kConfigFile, Sample());
    // Unescaped, the quote after v2 would end the value, and Evil would become an attribute of its
    // own. Escaped, the whole text stays one value and comes back unchanged from GetConfigVersion.
    ASSERT_EQ(SetConfigVersion("v2\" Evil=\"1"), 0);
    const std::string after = camtest::ReadFile(kConfigFile);
    // The search text runs on into the SystemConfig tag, which shows that the old element was
    // replaced together with its line end.
    EXPECT_NE(after.find("<ConfigVersion Version=\"v2&quot; Evil=&quot;1\"></ConfigVersion>\r\n<SystemConfig>"),
              std::string::npos);
    char version[CONFIG_VERSION_LEN];
    ASSERT_EQ(GetConfigVersion(version), 0);
    EXPECT_STREQ(version, "v2\" Evil=\"1");
    EXPECT_TRUE(doctest::XmllintAccepts(after));
}

}  // namespace
