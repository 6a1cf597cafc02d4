// The link elements of the network section: exact texts, reading rules, the
// wireless name in both character sets and the name conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"
#include "support/font_data.h"

namespace {

using doctest::Take;

// Goes in front of the section text before the XML check. That text holds GB2312 bytes in ESSID,
// and a parser that sees no declaration assumes UTF-8, in which a pair such as D6 D0 is malformed.
const char kGbDecl[] = "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n";
// "中文" in UTF-8 and in GB2312.
const char kZhongWenUtf8[] = "\xe4\xb8\xad\xe6\x96\x87";
const char kZhongWenGb[] = "\xd6\xd0\xce\xc4";

// Called first by the tests here that turn the wireless name from one character set into the
// other. The access point test does without it, because that element takes its name as given.
void InstallCodecs() { camtest::InstallFontData("unicode_16x16-ch.font.codecmap"); }

// Starts from a zeroed record so that the bytes behind each string terminator are known; the
// memcmp checks below compare those bytes too. ALLNET is negative to show that its sign survives
// the text.
LANConfig FullLan() {
    LANConfig l = {};
    strcpy(l.MacAddress, "00:11:22:33:44:55");
    l.DHCP = 1;
    l.dhcpOffTime = 255;
    l.ALLNET = -1;
    strcpy(l.IPAddress, "192.168.1.10");
    strcpy(l.Netmask, "255.255.255.0");
    strcpy(l.Gateway, "192.168.1.1");
    strcpy(l.DNS1, "8.8.8.8");
    memset(l.DNS2, '9', sizeof l.DNS2 - 1);  // at its maximum length
    // Holds all five characters that XML escapes, so one field covers each replacement.
    strcpy(l.hostname, "cam<1> & \"x\" 'y'");
    l.MTU = 1500;
    return l;
}

TEST(NetworkLinks, LanIsOneLineEndingInASpace) {
    const LANConfig l = FullLan();
    const std::string text = Take(XMLGET_NetworkLANConfig(&l));
    EXPECT_EQ(text, "<LANConfig MacAddress=\"00:11:22:33:44:55\" DHCP=\"1\" dhcpOffTime=\"255\" ALLNET=\"-1\" "
                    "IPAddress=\"192.168.1.10\" Netmask=\"255.255.255.0\" Gateway=\"192.168.1.1\" DNS1=\"8.8.8.8\" "
                    "DNS2=\"" + std::string(63, '9') + "\" hostname=\"cam&lt;1&gt; &amp; &quot;x&quot; &apos;y&apos;\" "
                    "MTU=\"1500\" /> ");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    LANConfig back;
    // The filler makes a field that the reader forgets stand out: it would come back as 0x5A bytes
    // instead of the expected value or zeros.
    memset(&back, 0x5A, sizeof back);
    // The last argument selects the mode: 0 resets the record before reading, 1 merges the text
    // into what the record already holds.
    ASSERT_EQ(Network_getLANCfgByXml(&back, text.c_str(), 0), 0);
    // The comparison stops where reserved begins, since the text has no attribute for it. MTU is
    // therefore checked by itself on the next line.
    EXPECT_EQ(memcmp(&back, &l, offsetof(LANConfig, reserved)), 0);
    EXPECT_EQ(back.MTU, l.MTU);
}

// Runs each attribute set in reset mode over a record full of filler, then checks merge mode on a
// full record. In reset mode whatever the text lacks must come from the defaults, never from the
// old content.
TEST(NetworkLinks, LanResetDefaultsMtuAndMerge) {
    struct Case {
        const char* attrs;
        // The value is kept in eight bits, so 300 is stored as 300 - 256 = 44. Without the
        // attribute the reset default of 255 stands.
        uint8_t off_time;
        // 1 and 8192 are kept as given. 0, 9000 and -1 fall back to 1400, and so does a missing
        // attribute.
        uint32_t mtu;
    } cases[] = {
        {"", 255, 1400},
        {"MTU=\"0\"", 255, 1400},
        {"MTU=\"9000\"", 255, 1400},
        {"MTU=\"8192\" dhcpOffTime=\"0\"", 0, 8192},
        {"MTU=\"1\" dhcpOffTime=\"300\"", 44, 1},  // low 8 bits
        {"MTU=\"-1\"", 255, 1400},
    };
    for (const Case& c : cases) {
        LANConfig l;
        memset(&l, 0x5A, sizeof l);
        const std::string xml = std::string("<LANConfig ") + c.attrs + "/>";
        ASSERT_EQ(Network_getLANCfgByXml(&l, xml.c_str(), 0), 0) << c.attrs;
        EXPECT_EQ(l.dhcpOffTime, c.off_time) << c.attrs;
        EXPECT_EQ(l.MTU, c.mtu) << c.attrs;
        EXPECT_STREQ(l.IPAddress, "") << "reset mode clears";
    }
    // 65535 does not fit a signed 16-bit value and comes back with the same bits as 65535 - 65536
    // = -1.
    EXPECT_EQ([] {
        LANConfig l = {};
        Network_getLANCfgByXml(&l, "<LANConfig ALLNET=\"65535\" MacAddress=\"00:11:22:33:44:55:66\"/>", 0);
        return l.ALLNET;
    }(), -1);

    // Merge mode: only the address changes.
    const LANConfig before = FullLan();
    LANConfig merged = before;
    // Captures what the reader prints during the merge, so the record and the log line can both be
    // checked from one call.
    std::string said = doctest::Said([&] {
        ASSERT_EQ(Network_getLANCfgByXml(&merged, "<LANConfig IPAddress=\"10.0.0.2\"/>", 1), 0);
    });
    LANConfig want = before;
    memset(want.IPAddress, 0, sizeof want.IPAddress);
    strcpy(want.IPAddress, "10.0.0.2");
    EXPECT_EQ(memcmp(&merged, &want, sizeof want), 0);
    // The line shows the record after the merge: the new address stands beside the old netmask and
    // gateway, and the host name appears unescaped, unlike in the XML.
    EXPECT_NE(doctest::SaidBy(said, "Network_getLANCfgByXml",
                              "DHCP 1 dhcpOffTime 255, ONVIF ALLNET -1, 10.0.0.2:255.255.255.0:192.168.1.1, MAC "
                              "00:11:22:33:44:55, DNS 8.8.8.8 " + std::string(63, '9') +
                              ", hostname cam<1> & \"x\" 'y', mtu 1500\n\n"),
              std::string::npos)
        << said;
}

// Shared by the station and the access point records. kEncryptText is its exact text, so a change
// here needs the same change there. The EncryptType of the WEP part stays empty and is still
// written, as an empty attribute.
WirelessEncrypt FullEncrypt() {
    WirelessEncrypt e = {};
    e.Enable = 1;
    strcpy(e.EncryptType, "WPA2");
    strcpy(e.wep_encrypt.AuthMode, "open system");
    e.wep_encrypt.KeyIndex = 1;
    strcpy(e.wep_encrypt.KeyMode, "HEX");
    memset(e.wep_encrypt.KeyValue, 'k', sizeof e.wep_encrypt.KeyValue - 1);
    strcpy(e.wpa_encrypt.EncryptType, "AES");
    strcpy(e.wpa_encrypt.AuthMode, "PSK");
    strcpy(e.wpa_encrypt.KeyValue, "p<w&d\"'>");
    return e;
}

// Spliced into the expected text of both wireless elements, which must therefore write this part
// identically.
const std::string kEncryptText =
    "<WirelessEncrypt\r\nEnable=\"1\"\r\nEncryptType=\"WPA2\"\r\n>\r\n"
    "<WEPEncrypt\r\nAuthMode=\"open system\"\r\nKeyIndex=\"1\"\r\nEncryptType=\"\"\r\nKeyMode=\"HEX\"\r\nKeyValue=\"" +
    std::string(63, 'k') + "\"\r\n/>\r\n"
    "<WPAEncrypt\r\nEncryptType=\"AES\"\r\nAuthMode=\"PSK\"\r\nKeyValue=\"p&lt;w&amp;d&quot;&apos;&gt;\"\r\n/>\r\n"
    "</WirelessEncrypt>\r\n";

WIFIConfig FullWifi() {
    WIFIConfig w = {};
    w.Enable = 1;
    strcpy(w.Version, "9.9");  // written as 2.0 whatever is held
    strcpy(w.IPAddress, "10.0.0.5");
    strcpy(w.Netmask, "255.0.0.0");
    strcpy(w.Gateway, "10.0.0.1");
    strcpy(w.OperationMode, "managed");
    strcpy(w.MacMode, "MIXED");
    strcpy(w.BitRate, "54M");
    // The record holds the name in UTF-8. The ampersand shows the difference between the two
    // written forms: ESSID has to escape it, while ESSID_UTF8 carries it as the hex digits 26.
    strcpy(w.ESSID, (std::string(kZhongWenUtf8) + "&1").c_str());
    strcpy(w.Region, "USA");
    w.ChannelNumber = 6;
    strcpy(w.MacAddress, "00:aa:bb:cc:dd:ee");
    w.wireless_encrypt = FullEncrypt();
    w.ping_watch_config.Enable = 1;
    strcpy(w.ping_watch_config.PingAddress, "8.8.8.8");
    w.ping_watch_config.Interval = 30;
    w.ping_watch_config.MaxFail = 3;
    return w;
}

TEST(NetworkLinks, WifiTextCarriesTheNameInBothFormsAndKeysInTheClear) {
    InstallCodecs();
    const WIFIConfig w = FullWifi();
    const std::string text = Take(XMLGET_NetworkWIFIConfig(&w));
    // The same name appears twice. ESSID has the two characters as four GB2312 bytes; ESSID_UTF8
    // has e4b8ad and e69687, then 26 and 31 for "&1", all as lower-case hex.
    EXPECT_EQ(text, "<WIFIConfig\r\nVersion=\"2.0\"\r\nEnable=\"1\"\r\nDHCP=\"0\"\r\nIPAddress=\"10.0.0.5\"\r\n"
                    "Netmask=\"255.0.0.0\"\r\nGateway=\"10.0.0.1\"\r\nOperationMode=\"managed\"\r\n"
                    "MacAddress=\"00:aa:bb:cc:dd:ee\"\r\nChannelNumber=\"6\"\r\nRegion=\"USA\"\r\n"
                    "ESSID=\"" + std::string(kZhongWenGb) + "&amp;1\"\r\nESSID_UTF8=\"e4b8ade696872631\"\r\n"
                    "BitRate=\"54M\"\r\nMacMode=\"MIXED\"\r\n>\r\n" + kEncryptText +
                    "<PingWatchConfig\r\nEnable=\"1\"\r\nPingAddress=\"8.8.8.8\"\r\nInterval=\"30\"\r\nMaxFail=\"3\"\r\n"
                    "/>\r\n</WIFIConfig>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(kGbDecl + text));
    WIFIConfig back;
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Network_getWIFICfgByXml(&back, text.c_str()), 0);
    WIFIConfig want = w;
    // The writer puts 2.0 whatever the record holds, so the version is the one field that does not
    // come back as it went in.
    strcpy(want.Version, "2.0");
    EXPECT_EQ(memcmp(&back, &want, sizeof want), 0);
}

// An element with no attributes still gives an enabled station in managed mode, with keys and ping
// watch cleared. The reader has no mode argument, and none of the 0x5A filler may show in the
// fields checked.
TEST(NetworkLinks, WifiWithoutAttributesIsEnabledManagedAndSaysSo) {
    WIFIConfig w;
    memset(&w, 0x5A, sizeof w);
    const std::string said = doctest::Said([&] { ASSERT_EQ(Network_getWIFICfgByXml(&w, "<WIFIConfig/>"), 0); });
    EXPECT_EQ(w.Enable, 1);
    EXPECT_STREQ(w.OperationMode, "managed");
    EXPECT_EQ(w.ping_watch_config.Enable, 0);
    EXPECT_STREQ(w.wireless_encrypt.wpa_encrypt.KeyValue, "");
    EXPECT_NE(doctest::SaidBy(said, "Network_getWIFICfgByXml", "no version attribute\n\n"), std::string::npos) << said;
    // Any version silences the message: "1" is accepted here although the writer puts "2.0".
    const std::string quiet = doctest::Said([&] { Network_getWIFICfgByXml(&w, "<WIFIConfig Version=\"1\"/>"); });
    EXPECT_EQ(quiet.find("no version attribute"), std::string::npos);
}

// The name from ESSID (GB2312) is converted and cut on a character
// boundary; ESSID_UTF8 gives the exact bytes and wins.
TEST(NetworkLinks, WifiNameFromEitherAttribute) {
    InstallCodecs();
    std::string thirty_gb;
    std::string twenty_utf8;
    // Thirty characters take 60 bytes in GB2312 but would need 90 in UTF-8. Behind the leading "a"
    // of the test case only twenty fit: 1 + 20 * 3 = 61, and one more would need 64 where the
    // field has room for 63 and the terminator.
    for (int k = 0; k < 30; ++k) thirty_gb += "\xd6\xd0";
    for (int k = 0; k < 20; ++k) twenty_utf8 += "\xe4\xb8\xad";
    struct Case {
        std::string attrs;
        // The bytes expected in the record, in UTF-8. In the last case 200 digits "6" make 100
        // bytes of 0x66, the letter f, and the field keeps the first 63.
        std::string essid;
    } cases[] = {
        {"ESSID_UTF8=\"e4b8ad\"", "\xe4\xb8\xad"},
        {"ESSID_UTF8=\"E4B8AD6\"", "\xe4\xb8\xad"},  // either case; an odd last digit is ignored
        {"ESSID=\"" + std::string(kZhongWenGb) + "\"", kZhongWenUtf8},
        {"ESSID=\"a" + thirty_gb + "\"", "a" + twenty_utf8},  // 61 bytes: the next character does not fit
        {"ESSID=\"" + std::string(kZhongWenGb) + "\" ESSID_UTF8=\"6869\"", "hi"},
        {"ESSID_UTF8=\"" + std::string(200, '6') + "\"", std::string(63, 'f')},
    };
    for (const Case& c : cases) {
        WIFIConfig w;
        memset(&w, 0x5A, sizeof w);
        const std::string xml = "<WIFIConfig Version=\"2.0\" " + c.attrs + "/>";
        ASSERT_EQ(Network_getWIFICfgByXml(&w, xml.c_str()), 0) << c.attrs;
        // strnlen bounds the read, so a name left without a terminator fails the comparison
        // instead of running past the field.
        EXPECT_EQ(std::string(w.ESSID, strnlen(w.ESSID, sizeof w.ESSID)), c.essid) << c.attrs;
        EXPECT_EQ(w.ESSID[sizeof w.ESSID - 1], '\0');
    }
}

// Writes an access point record, compares the exact text and reads it back over filler. Unlike the
// station, the element has a single name attribute and no conversion between character sets.
TEST(NetworkLinks, AccessPointKeepsItsNameAsGiven) {
    WIFIApConfig a = {};
    a.Enable = 1;
    strcpy(a.Version, "x");
    strcpy(a.IPAddress, "192.168.10.1");
    strcpy(a.Netmask, "255.255.255.0");
    strcpy(a.MacMode, "G");
    strcpy(a.BitRate, "123456789");
    memset(a.ESSID, 'n', sizeof a.ESSID - 1);
    // The first character needs escaping in a name that already fills its field, so the written
    // form is longer than the field: "&lt;" and 62 letters. Reading must unescape before it
    // measures the length.
    a.ESSID[0] = '<';
    strcpy(a.Region, "ISRAEL");
    a.ChannelNumber = 11;
    strcpy(a.MacAddress, "00:aa:bb:cc:dd:ef");
    a.wireless_encrypt = FullEncrypt();
    const std::string text = Take(XMLGET_NetworkWIFIApConfig(&a));
    EXPECT_EQ(text, "<WIFIApConfig\r\nVersion=\"2.0\"\r\nEnable=\"1\"\r\nIPAddress=\"192.168.10.1\"\r\n"
                    "Netmask=\"255.255.255.0\"\r\nMacAddress=\"00:aa:bb:cc:dd:ef\"\r\nChannelNumber=\"11\"\r\n"
                    "Region=\"ISRAEL\"\r\nESSID=\"&lt;" + std::string(62, 'n') + "\"\r\nBitRate=\"123456789\"\r\n"
                    "MacMode=\"G\"\r\n>\r\n" + kEncryptText + "</WIFIApConfig>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    WIFIApConfig back;
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Network_getWIFIApCfgByXml(&back, text.c_str()), 0);
    strcpy(a.Version, "2.0");
    EXPECT_EQ(memcmp(&back, &a, sizeof a), 0);
    // Bytes above 0x7F are not converted here.
    ASSERT_EQ(Network_getWIFIApCfgByXml(&back, "<WIFIApConfig ESSID=\"\xd6\xd0\"/>"), 0);
    EXPECT_STREQ(back.ESSID, "\xd6\xd0");
    // The record still held Enable 1 from the previous read, so 0 shows that the reader clears
    // first. The station reader differs: a missing Enable gives 1 there.
    EXPECT_EQ(back.Enable, 0) << "the access point starts afresh";
}

// Names match exactly, including case: "mixed" and the shortened "open" are refused. An unknown
// name gives -1, as do null and the empty string where the table tries them.
TEST(NetworkLinks, WirelessNamesAsNumbers) {
    struct Case {
        // The converters share one signature, so a single table can hold the cases for all of
        // them.
        int (*f)(const char*);
        const char* name;
        int want;
    } cases[] = {
        {WirelessMacModeNameToInt, "A", 4},       {WirelessMacModeNameToInt, "B", 3},
        {WirelessMacModeNameToInt, "G", 2},       {WirelessMacModeNameToInt, "MIXED", 1},
        {WirelessMacModeNameToInt, "mixed", -1},  {WirelessMacModeNameToInt, nullptr, -1},
        {WirelessRegionNameToInt, "USA", 1},      {WirelessRegionNameToInt, "TAIWAN", 2},
        {WirelessRegionNameToInt, "FRANCE", 3},   {WirelessRegionNameToInt, "ISRAEL", 5},
        {WirelessRegionNameToInt, "JAPAN", -1},   {WirelessRegionNameToInt, "", -1},
        {WepEncryptAuthModeNameToInt, "open system", 0}, {WepEncryptAuthModeNameToInt, "shared key", 1},
        {WepEncryptAuthModeNameToInt, "open", -1},       {WepEncryptAuthModeNameToInt, nullptr, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.f(c.name), c.want) << (c.name != nullptr ? c.name : "(null)");
}

}  // namespace
