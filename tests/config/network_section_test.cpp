// The network section as a whole: its frame, reset and merge reading, the
// round trip of a fully populated record, the file reader, and its part in
// the section operations and the whole document.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"
#include "support/font_data.h"

namespace {

using doctest::Take;

const char kGbDecl[] = "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n";
// The section operations and the whole-document reader take no path, so the test has to put its
// document here before it calls them.
const char kConfigFile[] = "/mnt/nand/config.xml";

// Every character but the last of a field, the first one needing escaping.
template <size_t N>
void Fill(char (&field)[N], char c, char first = '&') {
    // The array reference lets the compiler supply N, so a field can't be filled beyond its size.
    // A 64-byte field gets the first character, 62 copies of c and the terminator, which is the
    // longest string it can hold.
    memset(field, c, N - 1);
    field[0] = first;
    field[N - 1] = '\0';
}

// The first characters differ so that all five XML escapes occur among these fields. The letters
// differ so that two attributes swapped by a writer or reader show up in the comparison.
void FillEncrypt(WirelessEncrypt* e) {
    e->Enable = 1;
    Fill(e->EncryptType, 'e');
    Fill(e->wep_encrypt.AuthMode, 'a', '<');
    Fill(e->wep_encrypt.EncryptType, 'b');
    Fill(e->wep_encrypt.KeyMode, 'c', '"');
    Fill(e->wep_encrypt.KeyValue, 'k', '\'');
    e->wep_encrypt.KeyIndex = 4;
    Fill(e->wpa_encrypt.EncryptType, 'f');
    Fill(e->wpa_encrypt.AuthMode, 'g', '>');
    Fill(e->wpa_encrypt.KeyValue, 'h');
}

// Builds the record for the round trips, with most strings at full length. The caller owns it.
// Values must be ones that the readers accept unchanged, since a corrected value would no longer
// match in the memcmp.
std::unique_ptr<NetworkConfigNew> Populated() {
    std::unique_ptr<NetworkConfigNew> n(new NetworkConfigNew);
    // Zeroes the whole block, padding included, because the tests compare records byte by byte.
    memset(n.get(), 0, sizeof *n);
    LANConfig& l = n->lan_config;
    Fill(l.MacAddress, 'm');
    l.DHCP = 1;
    l.dhcpOffTime = 30;
    l.ALLNET = -7;
    Fill(l.IPAddress, '1');
    Fill(l.Netmask, '2');
    Fill(l.Gateway, '3');
    Fill(l.DNS1, '4');
    Fill(l.DNS2, '5');
    Fill(l.hostname, 'h', '<');
    // The largest value that the LAN reader is shown to keep; 9000 would come back as 1400.
    l.MTU = 8192;
    WIFIConfig& w = n->wifi_config;
    w.Enable = 1;
    // Has to be 2.0, the version the writer puts in whatever is held; another value would fail the
    // round trip. The access point record below follows the same rule.
    strcpy(w.Version, "2.0");
    w.DHCP = 1;
    Fill(w.IPAddress, 'i');
    Fill(w.Netmask, 'n');
    Fill(w.Gateway, 'g');
    Fill(w.OperationMode, 'o');
    Fill(w.MacMode, 'x');
    Fill(w.BitRate, 'r');
    // Fill would not do here, because the name must consist of characters that convert. Twenty-one
    // of them take 63 bytes, and the zero from the memset ends the string.
    for (int k = 0; k < 21; ++k) memcpy(w.ESSID + 3 * k, "\xe4\xb8\xad", 3);  // 63 bytes of UTF-8
    Fill(w.Region, 'z');
    w.ChannelNumber = 13;
    Fill(w.MacAddress, 'q');
    FillEncrypt(&w.wireless_encrypt);
    w.ping_watch_config.Enable = 1;
    Fill(w.ping_watch_config.PingAddress, 'p');
    w.ping_watch_config.Interval = 60;
    w.ping_watch_config.MaxFail = 5;
    WIFIApConfig& a = n->wifi_ap_config;
    a.Enable = 1;
    strcpy(a.Version, "2.0");
    Fill(a.IPAddress, 'i');
    Fill(a.Netmask, 'n');
    Fill(a.MacMode, 'x');
    Fill(a.BitRate, 'r');
    Fill(a.ESSID, 's', '"');
    Fill(a.Region, 'z');
    a.ChannelNumber = 1;
    Fill(a.MacAddress, 'q');
    FillEncrypt(&a.wireless_encrypt);
    AlarmServerConfig& s = n->alarm_server_config;
    Fill(s.url, 'u');
    Fill(s.Username, 'v');
    Fill(s.Password, 'w');  // past the first block: carried in EncryptPwdExt
    s.withattachment = 1;
    n->adsl_config.Enable = 1;
    Fill(n->adsl_config.Username, 'a');
    strcpy(n->adsl_config.Password, "adsl&pw");
    DDNSConfig& d = n->ddns_config;
    d.Enable = 1;
    Fill(d.Server, 's');
    Fill(d.Domain, 'd');
    Fill(d.Username, 'u');
    strcpy(d.Password, "ddns<pw>");
    d.FreshInterval = 300;
    n->upnp_config.Enable = 1;
    // Type is left at 0 because the writer and reader take it from the detected card and not from
    // the record or the text. With no card found that gives 0, so another value here would not
    // survive.
    G3Config& g = n->g3_config;
    g.Enable = 1;
    Fill(g.DialNumber, '9');
    Fill(g.APN, 'a');
    Fill(g.Username, 'u');
    Fill(g.Password, 'p');
    g.DialOption = 3;
    Fill(g.CenterNumber, 'c');
    Fill(g.SMSC, 's');
    PPTPConfig& p = n->pptp_config;
    p.Enable = 1;
    Fill(p.Server, 's', '"');
    Fill(p.Username, 'u');
    strcpy(p.Password, "pptp");
    // The lowest MTU that the PPTP reader accepts; 999 would be replaced by 1460.
    p.MTU = 1000;
    n->p2p_config.Enable = 1;
    n->p2p_config.Type = 2;
    Fill(n->p2p_config.Authcode, 'c', '<');
    return n;
}

TEST(NetworkSection, FrameAndOrderOfTheElements) {
    // The section enciphers its passwords, so the key is put in place before the text is made.
    doctest::InstallCipherKey();
    const NetworkConfigNew n = {};
    const std::string text = Take(XMLGET_NetworkConfig(&n));
    ASSERT_EQ(text.find("<NetworkConfig>\r\n<LANConfig MacAddress=\"\" "), 0u) << text;
    // Marks the end of the last part found. Each search starts from here, so a part that exists
    // but stands too early counts as missing, which is what proves the order.
    size_t at = 0;
    // The first part joins two elements because LANConfig ends in a space where the others end in
    // a line break. It also shows MTU 0 written as held: the limits apply when reading, not when
    // writing.
    for (const char* part : {"MTU=\"0\" /> <WIFIConfig\r\nVersion=\"2.0\"\r\n", "</WIFIConfig>\r\n<WIFIApConfig\r\n",
                             "</WIFIApConfig>\r\n<AlarmServerConfig\r\n", " />\r\n<ADSLConfig\r\n",
                             "/>\r\n<DDNSConfig\r\n", "/>\r\n<UPNPConfig\r\n", "/>\r\n<G3Config\r\n",
                             "/>\r\n<PPTPConfig\r\n", "/>\r\n<P2PConfig\r\n", "/>\r\n</NetworkConfig>\r\n"}) {
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " after " << at << " in\n" << text;
        at = found + strlen(part);
    }
    // The closing tag must be the very end of the text, with nothing after its line break.
    EXPECT_EQ(at, text.size());
    // Looks for the clear attribute by its name with the equals sign, which does not match
    // EncryptPwd or EncryptPwdExt. The single-element writers do put out Password.
    EXPECT_EQ(text.find("Password="), std::string::npos) << "the section carries passwords enciphered";
    EXPECT_TRUE(doctest::XmllintAccepts(text));
}

TEST(NetworkSection, FullyPopulatedSectionRoundTrips) {
    doctest::InstallCipherKey();
    // Needed for the ESSID attribute checked below, which is the UTF-8 name converted to GB2312.
    camtest::InstallFontData("unicode_16x16-ch.font.codecmap");
    const auto n = Populated();
    const std::string text = Take(XMLGET_NetworkConfig(n.get()));
    EXPECT_TRUE(doctest::XmllintAccepts(kGbDecl + text));
    EXPECT_NE(text.find("KeyValue=\"&apos;" + std::string(62, 'k') + "\""), std::string::npos) << "keys in the clear";
    std::string gb;
    // The 63 bytes of the held name become 21 * 2 = 42 bytes in this form.
    for (int k = 0; k < 21; ++k) gb += "\xd6\xd0";
    EXPECT_NE(text.find("ESSID=\"" + gb + "\"\r\nESSID_UTF8=\""), std::string::npos);
    auto back = std::make_unique<NetworkConfigNew>();
    memset(back.get(), 0x5A, sizeof *back);
    ASSERT_EQ(GetNetworkCfgByXml(back.get(), text.c_str(), 0), 0);
    // Covers every byte of the record, so the reset has to clear padding and unused bytes as well
    // as fill the fields.
    EXPECT_EQ(memcmp(back.get(), n.get(), sizeof *back), 0);
    // Writing the record that was read must give the same text again, enciphered passwords
    // included, so equal records always have equal text here.
    EXPECT_EQ(Take(XMLGET_NetworkConfig(back.get())), text);
}

// Goes through the reader's three outcomes in turn: reset to defaults, merge into a full record,
// and refusal of a text without the section.
TEST(NetworkSection, ResetAndMergeReading) {
    auto n = std::make_unique<NetworkConfigNew>();
    memset(n.get(), 0x5A, sizeof *n);
    ASSERT_EQ(GetNetworkCfgByXml(n.get(), "<NetworkConfig><Other/></NetworkConfig>", 0), 0);
    NetworkConfigNew want = {};
    // The one default that is not zero. MTU stays 0 because its fallback of 1400 belongs to
    // reading a LANConfig element, and this text has none.
    want.lan_config.dhcpOffTime = 255;
    EXPECT_EQ(memcmp(n.get(), &want, sizeof want), 0) << "reset mode starts from the defaults";

    const auto full = Populated();
    *n = *full;
    // The section sits one level down and its elements come in a different order from the written
    // one, so the reader has to find them by name and not by position.
    ASSERT_EQ(GetNetworkCfgByXml(n.get(),
                                 "<x><NetworkConfig><PPTPConfig MTU=\"1200\"/><LANConfig IPAddress=\"10.1.1.1\"/>"
                                 "</NetworkConfig></x>", 1), 0);
    NetworkConfigNew merged = *full;
    merged.pptp_config.MTU = 1200;
    memset(merged.lan_config.IPAddress, 0, sizeof merged.lan_config.IPAddress);
    strcpy(merged.lan_config.IPAddress, "10.1.1.1");
    EXPECT_EQ(memcmp(n.get(), &merged, sizeof merged), 0) << "merge mode keeps what the text lacks";
    // Even in reset mode a text without the section is refused before anything is cleared, as the
    // unchanged record on the next line shows.
    EXPECT_EQ(GetNetworkCfgByXml(n.get(), "<LANConfig/>", 0), -1);
    EXPECT_EQ(memcmp(n.get(), &merged, sizeof merged), 0);
}

// Refusals come first: null or empty path, null record, absent file, malformed document, and a
// sound document that lacks the section. A good file follows.
TEST(NetworkSection, ReadFromAFile) {
    doctest::InstallCipherKey();
    auto n = std::make_unique<NetworkConfigNew>();
    EXPECT_EQ(GetNetworkCfgFromXML(nullptr, n.get(), 0), -1);
    EXPECT_EQ(GetNetworkCfgFromXML("", n.get(), 0), -1);
    EXPECT_EQ(GetNetworkCfgFromXML("/tmp/n.xml", nullptr, 0), -1);
    EXPECT_EQ(GetNetworkCfgFromXML("/tmp/none.xml", n.get(), 0), -1);
    camtest::WriteFile("/tmp/bad.xml", "<IPCConfig>");
    EXPECT_EQ(GetNetworkCfgFromXML("/tmp/bad.xml", n.get(), 0), -1);
    camtest::WriteFile("/tmp/other.xml", "<IPCConfig><SystemConfig/></IPCConfig>");
    const std::string said = doctest::Said([&] { EXPECT_EQ(GetNetworkCfgFromXML("/tmp/other.xml", n.get(), 0), -1); });
    EXPECT_NE(said.find("]xmlDocument_getElementsByTagName(NetworkConfig) return NULL!\n\n"), std::string::npos);

    const auto full = Populated();
    camtest::WriteFile("/tmp/n.xml", "<IPCConfig>\r\n" + Take(XMLGET_NetworkConfig(full.get())) + "</IPCConfig>\r\n");
    memset(n.get(), 0x5A, sizeof *n);
    // Although the last argument is 1, the comparison below covers the whole record, so none of
    // the 0x5A filler may survive the read.
    ASSERT_EQ(GetNetworkCfgFromXML("/tmp/n.xml", n.get(), 1), 0);
    EXPECT_EQ(memcmp(n.get(), full.get(), sizeof *n), 0);
}

// The section is whole, so it is written by the section operation and by
// read back the same by it and by the whole-document reader.
TEST(NetworkSection, ThroughTheConfigurationFile) {
    doctest::InstallCipherKey();
    // The document starts with an empty root, so the section operation has to add the section and
    // not merely replace one.
    camtest::WriteFile(kConfigFile, "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n</IPCConfig>\r\n");
    const auto full = Populated();
    ASSERT_EQ(SetNetworkConfig(full.get()), 0);
    auto back = std::make_unique<NetworkConfigNew>();
    ASSERT_EQ(GetNetworkConfig(back.get()), 0);
    EXPECT_EQ(memcmp(back.get(), full.get(), sizeof *back), 0);

    // The whole-document reader takes it too (in reset mode).
    auto read = std::make_unique<GlobalConfig>();
    // Only the network part is compared afterwards. The filler ensures that it matches because it
    // was read and not because it was zero already.
    memset(read.get(), 0x5A, sizeof *read);
    ASSERT_EQ(GetConfigFromXml(read.get()), 0);
    EXPECT_EQ(memcmp(&read->network_config, full.get(), sizeof *full), 0);
    // The file declares GB2312, so the check also covers the bytes of the wireless name that the
    // section operation put into it.
    EXPECT_TRUE(doctest::XmllintAccepts(camtest::ReadFile(kConfigFile)));
}

}  // namespace
