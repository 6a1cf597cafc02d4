// The service elements of the network section, the section as a whole, the
// status records, the provider list and the file reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "camcore/capability.h"
#include "camcore/config.h"
#include "config/document_support.h"

namespace {

using doctest::Take;

// Each entry is four fields parted by commas and closed by a semicolon. The DDNS element and
// GetDdnsTypeList must both produce this list, so the tests share the constant.
const char kDdnsList[] = "CAMDDNS,0,http://www.camddns.example,ddns.camddns.example;";

// Calls each element writer by itself. In that use the password appears as Password in clear text,
// whereas the writer of the whole section leaves that attribute out.
TEST(NetworkServices, ServiceTextsCarryClearPasswordsForReplies) {
    AlarmServerConfig a = {};
    memset(a.url, 'u', sizeof a.url - 1);
    a.withattachment = 1;
    strcpy(a.Username, "ops&<admin>");
    strcpy(a.Password, "pa\"ss");
    // The expected text ends in a space before the closing "/>", which the other elements here
    // don't have. The section test relies on the same space.
    EXPECT_EQ(Take(XMLGET_NetworkAlarmServerConfig(&a)),
              "<AlarmServerConfig\r\nurl=\"" + std::string(127, 'u') + "\"\r\nwithattachment=\"1\"\r\n"
              "Username=\"ops&amp;&lt;admin&gt;\"\r\nPassword=\"pa&quot;ss\"\r\n />\r\n");

    ADSLConfig d = {};
    d.Enable = 1;
    strcpy(d.Username, "dsl");
    memset(d.Password, 'p', sizeof d.Password - 1);
    EXPECT_EQ(Take(XMLGET_NetworkADSLConfig(&d)),
              "<ADSLConfig\r\nEnable=\"1\"\r\nUsername=\"dsl\"\r\nPassword=\"" + std::string(31, 'p') + "\"\r\n/>\r\n");

    DDNSConfig n = {};
    n.Enable = 1;
    strcpy(n.Server, "CAMDDNS:ddns.camddns.example");
    strcpy(n.Domain, "cam'1");
    strcpy(n.Username, "me");
    strcpy(n.Password, "pw");
    n.FreshInterval = 600;
    // DdnsTypeList does not come from the record: the writer adds the provider list, so the
    // expected text changes whenever that list does.
    EXPECT_EQ(Take(XMLGET_NetworkDDNSConfig(&n)),
              std::string("<DDNSConfig\r\nEnable=\"1\"\r\nServer=\"CAMDDNS:ddns.camddns.example\"\r\n"
                          "Domain=\"cam&apos;1\"\r\nUsername=\"me\"\r\nPassword=\"pw\"\r\nFreshInterval=\"600\"\r\n"
                          "DdnsTypeList=\"") + kDdnsList + "\"\r\n/>\r\n");

    UPNPConfig u = {1};
    EXPECT_EQ(Take(XMLGET_NetworkUPNPConfig(&u)), "<UPNPConfig\r\nEnable=\"1\"\r\n/>\r\n");

    PPTPConfig p = {};
    p.Enable = 1;
    strcpy(p.Server, "vpn\"x");
    strcpy(p.Username, "v");
    strcpy(p.Password, "<pw>");
    p.MTU = 1400;
    EXPECT_EQ(Take(XMLGET_NetworkPPTPConfig(&p)),
              "<PPTPConfig\r\nEnable=\"1\"\r\nServer=\"vpn&quot;x\"\r\nUsername=\"v\"\r\nPassword=\"&lt;pw&gt;\"\r\n"
              "MTU=\"1400\"\r\n/>\r\n");

    P2PConfig q = {};
    q.Enable = 1;
    q.Type = 3;
    memset(q.Authcode, 'a', sizeof q.Authcode - 1);
    // The field holds 15 characters. Escaping the first turns it into "&amp;" followed by 14
    // letters, so the output must not be limited to the size of the field.
    q.Authcode[0] = '&';
    EXPECT_EQ(Take(XMLGET_NetworkP2PConfig(&q)),
              "<P2PConfig\r\nEnable=\"1\"\r\nType=\"3\"\r\nAuthcode=\"&amp;" + std::string(14, 'a') + "\"\r\n/>\r\n");

    // All four texts are made before the loop body first runs, so each must be a buffer of its own
    // and not one that the next call overwrites.
    for (char* text : {XMLGET_NetworkAlarmServerConfig(&a), XMLGET_NetworkDDNSConfig(&n),
                       XMLGET_NetworkPPTPConfig(&p), XMLGET_NetworkP2PConfig(&q)})
        EXPECT_TRUE(doctest::XmllintAccepts(Take(text)));
    EXPECT_EQ(XMLGET_NetworkADSLConfig(nullptr), nullptr);
}

// The readers differ in what happens to fields the text lacks: the alarm server record is cleared,
// ADSL keeps its old values, and P2P clears its numbers but keeps the code. Callers depend on
// these differences.
TEST(NetworkServices, ReadersClearOrKeepAsEachElementSays) {
    AlarmServerConfig a;
    memset(&a, 0x5A, sizeof a);
    ASSERT_EQ(Network_getAlarmServerCfgByXml(&a, "<AlarmServerConfig url=\"http://x\"/>"), 0);
    EXPECT_STREQ(a.Username, "");
    EXPECT_EQ(a.withattachment, 0);

    // Starts with old values in all three fields. The text gives only a user name of 40
    // characters, which is cut to the 31 that fit; the other two must stay.
    ADSLConfig d = {7, "old", "oldpw"};
    const std::string adsl = "<ADSLConfig Username=\"" + std::string(40, 'n') + "\"/>";
    ASSERT_EQ(Network_getADSLCfgByXml(&d, adsl.c_str()), 0);
    EXPECT_EQ(d.Enable, 7) << "not cleared first";
    EXPECT_EQ(std::string(d.Username), std::string(31, 'n'));
    EXPECT_STREQ(d.Password, "oldpw");

    struct Mtu {
        const char* attrs;
        // The MTU before reading and the one expected after it. Values from 1000 to 1500 stand and
        // others become 1460. The check applies to the result, not just to the attribute: with no
        // attribute a held 1200 stays, but a held 3 becomes 1460.
        int32_t held, want;
    } mtus[] = {{"MTU=\"999\"", 0, 1460}, {"MTU=\"1500\"", 0, 1500}, {"MTU=\"1000\"", 0, 1000},
                {"MTU=\"1501\"", 0, 1460}, {"", 1200, 1200},      {"", 3, 1460}};
    for (const Mtu& m : mtus) {
        PPTPConfig p = {};
        p.MTU = m.held;
        const std::string xml = std::string("<PPTPConfig ") + m.attrs + "/>";
        ASSERT_EQ(Network_getPPTPCfgByXml(&p, xml.c_str()), 0);
        EXPECT_EQ(p.MTU, m.want) << m.attrs << " over " << m.held;
    }

    P2PConfig q = {5, 6, "keep"};
    ASSERT_EQ(Network_getP2PCfgByXml(&q, "<P2PConfig/>"), 0);
    EXPECT_EQ(q.Enable, 0);
    EXPECT_EQ(q.Type, 0);
    EXPECT_STREQ(q.Authcode, "keep");
    // The code has 18 characters and the field keeps 15 and a terminator. Type comes first in the
    // record but last in the text, as attribute order does not matter.
    ASSERT_EQ(Network_getP2PCfgByXml(&q, "<P2PConfig Authcode=\"0123456789abcdefgh\" Type=\"2\"/>"), 0);
    EXPECT_STREQ(q.Authcode, "0123456789abcde");
    EXPECT_EQ(q.Type, 2);
    P2PConfig r = {1, 2, "x"};
    // Clears Enable and Type but leaves the code alone. A null record is accepted and ignored, as
    // the next call shows.
    SetDefaultP2pCfg(&r);
    SetDefaultP2pCfg(nullptr);
    EXPECT_EQ(r.Enable + r.Type, 0);
    EXPECT_STREQ(r.Authcode, "x");

    DDNSConfig n = {};
    // A password that can't be deciphered does not fail the read: the call returns 0 and the
    // server is stored.
    ASSERT_EQ(Network_getDDNSCfgByXml(&n, "<DDNSConfig Server=\"s\" DdnsTypeList=\"x\" EncryptPwd=\"zz\"/>"), 0);
    EXPECT_STREQ(n.Server, "s");
    EXPECT_STREQ(n.Password, "") << "a value that does not decipher leaves it empty";
    EXPECT_EQ(Network_getUPNPCfgByXml(nullptr, "<UPNPConfig/>"), -1);
    UPNPConfig u = {4};
    // The wrong element name gives -1 and leaves the record as it was.
    EXPECT_EQ(Network_getUPNPCfgByXml(&u, "<x/>"), -1);
    EXPECT_EQ(u.Enable, 4);
}

// Type is 5 on purpose: the tests expect 0 or 20 from detection, so a value passed through from
// the record can't be mistaken for a detected one.
G3Config FullG3() {
    G3Config g = {};
    g.Enable = 1;
    g.Type = 5;
    strcpy(g.DialNumber, "*99#");
    strcpy(g.APN, "internet&co");
    strcpy(g.Username, "card");
    strcpy(g.Password, "pin");
    g.DialOption = 2;
    strcpy(g.CenterNumber, "+8613800000000");
    strcpy(g.SMSC, "<smsc>");
    return g;
}

// The exact text for FullG3 with the type left open, since that comes from detection. It has to
// change together with that record.
std::string G3Text(int type) {
    return "<G3Config\r\nEnable=\"1\"\r\nType=\"" + std::to_string(type) +
           "\"\r\nDialNumber=\"*99#\"\r\nAPN=\"internet&amp;co\"\r\nUsername=\"card\"\r\nPassword=\"pin\"\r\n"
           "DialOption=\"2\"\r\nCenterNumber=\"+8613800000000\"\r\nSMSC=\"&lt;smsc&gt;\"\r\n/>\r\n";
}

TEST(NetworkServices, DataCardTypeComesFromTheCardWithoutOne) {
    G3Config g = FullG3();
    std::string said = doctest::Said([&] { EXPECT_EQ(Take(XMLGET_NetworkG3Config(&g)), G3Text(0)); });
    // The writer changes its argument: it stores the detected type in the record as well as in the
    // text, so the 5 is gone after the call.
    EXPECT_EQ(g.Type, 0) << "the caller's record takes the detected type";
    EXPECT_NE(doctest::SaidBy(said, "XMLGET_NetworkG3Config", "failed to get 3g data card vendor and prod id!\n\n"),
              std::string::npos)
        << said;
    // The record holds 9 and the text says 7, so the expected 0 can come from neither of them.
    g.Type = 9;
    said = doctest::Said([&] { ASSERT_EQ(Network_getG3CfgByXml(&g, G3Text(7).c_str()), 0); });
    EXPECT_EQ(g.Type, 0) << "the document's type is never taken";
    EXPECT_STREQ(g.SMSC, "<smsc>");
    EXPECT_NE(doctest::SaidBy(said, "Network_getG3CfgByXml", "failed to get 3g data card vendor and prod id!\n\n"),
              std::string::npos);
}

TEST(NetworkServices, DataCardTypeOfACardModel) {
    camtest::WriteFile(PRODUCT_TYPE_FILE, "IPC1002");  // a model with the data card
    G3Config g = FullG3();
    EXPECT_EQ(Take(XMLGET_NetworkG3Config(&g)), G3Text(20));
    EXPECT_EQ(g.Type, 20);
    // Removes the 20 left by the writer, so the next check shows that the reader detects the type
    // itself and ignores the 3 in the text.
    g.Type = 0;
    ASSERT_EQ(Network_getG3CfgByXml(&g, "<G3Config Type=\"3\"/>"), 0);
    EXPECT_EQ(g.Type, 20);
}

// Reads the list without and then with a marker file, then tries a buffer that is too small and
// arguments that are refused.
TEST(NetworkServices, ProviderListWithTheOptionalProviders) {
    char buf[DDNS_LIST_TEXT_SIZE];
    ASSERT_EQ(GetDdnsTypeList(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, kDdnsList);
    mkdir(DDNS_MARKER_DIR, 0755);
    // An empty file is enough: its presence adds the provider, whose entry follows the standard
    // one.
    camtest::WriteFile(DDNS_MARKER_DIR "/ddns_cust2.flag", "");
    ASSERT_EQ(GetDdnsTypeList(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), std::string(kDdnsList) + "CUSTDDNS2,0,http://www.cust2.example,ddns.cust2.example;");
    // Twelve bytes hold 11 characters and the terminator, so the list is cut in the middle of the
    // address. That still counts as success and returns 0, so a caller can't tell a cut list by
    // the result.
    char small[12];
    ASSERT_EQ(GetDdnsTypeList(small, sizeof small), 0);
    EXPECT_STREQ(small, "CAMDDNS,0,h");
    EXPECT_EQ(GetDdnsTypeList(small, 0), -1);
    EXPECT_EQ(GetDdnsTypeList(nullptr, 8), -1);
    EXPECT_EQ(gDdnsTypeList[0].flag, 1);
    // The second entry of the table has no name even after the optional provider was listed, so
    // that provider is not stored there.
    EXPECT_EQ(gDdnsTypeList[1].name[0], '\0');
}

// Empty fields are normally written as empty attributes, but the two lists are left out altogether
// when they are empty.
TEST(NetworkServices, FourGStatusListsOnlyWhenSet) {
    Network4GStatus s = {};
    strcpy(s.Manufacturer, "Q&M");
    memset(s.Model, 'm', sizeof s.Model - 1);
    strcpy(s.ICCID, "8986");
    s.nSvrStatus = 1;
    s.nSignalLevel = -3;
    // The part shared by all three expected texts; the lists, when present, come after it.
    const std::string head = "<Network4GStatus\r\nManufacturer=\"Q&amp;M\"\r\nModel=\"" + std::string(31, 'm') +
                             "\"\r\nICCID=\"8986\"\r\nIMEI=\"\"\r\nIMSI=\"\"\r\nMSISDN=\"\"\r\nWorkMode=\"\"\r\n"
                             "Operator=\"\"\r\nnSvrStatus=\"1\"\r\nnDialStatus=\"0\"\r\nnSimStatus=\"0\"\r\n"
                             "nSignalLevel=\"-3\"\r\n";
    EXPECT_EQ(Take(XMLGET_4GNetworkStatus(&s)), head + "/>\r\n");
    strcpy(s.ImsiList, "460<1>");
    EXPECT_EQ(Take(XMLGET_4GNetworkStatus(&s)), head + "ImsiList=\"460&lt;1&gt;\"\r\n/>\r\n");
    // Set after ImsiList but expected in front of it: the order in the text is fixed and does not
    // depend on which list was filled.
    strcpy(s.IccidList, "a");
    EXPECT_EQ(Take(XMLGET_4GNetworkStatus(&s)), head + "IccidList=\"a\"\r\nImsiList=\"460&lt;1&gt;\"\r\n/>\r\n");
}

// Each part is looked up by element name at any depth and under any root. A part that the text
// lacks is cleared, so a second read into the same record keeps nothing from the first.
TEST(NetworkServices, StatusReaderTakesEachPartWhereverItIs) {
    NetworkStatusInfo st;
    memset(&st, 0x5A, sizeof st);
    ASSERT_EQ(GetNetworkStatusByXml(&st, "<r><CLOUD LoginStatus=\"1\" ID=\"dev-1\" Enable=\"1\" Type=\"2\"/></r>"), 0);
    EXPECT_EQ(st.cloud.LoginStatus, 1);
    EXPECT_STREQ(st.cloud.ID, "dev-1");
    EXPECT_EQ(st.cloud.Type, 2);
    EXPECT_STREQ(st.wire_network.IPAddress, "");
    EXPECT_STREQ(st.wireless_network.ESSID, "");
    EXPECT_EQ(st.reserved1, 0);

    // Puts the wired element one level deeper than the wireless one, adds an attribute the record
    // has no field for and repeats the wired element with another address.
    const std::string full =
        "<s><a><WIRE_NETWORK MacAddress=\"m\" IPType=\"dhcp\" IPAddress=\"1.2.3.4\" Gateway=\"g\" Netmask=\"n\" "
        "Dns1=\"d1\" Dns2=\"" + std::string(300, 'z') + "\" Other=\"x\"/></a>"
        "<WIRELESS_NETWORK ESSID=\"&lt;net&gt;\" LinkQuality=\"300\" SignalLevel=\"-60\" Noise=\"-90\" "
        "EncrptType=\"WPA\"/><WIRE_NETWORK IPAddress=\"9.9.9.9\"/></s>";
    ASSERT_EQ(GetNetworkStatusByXml(&st, full.c_str()), 0);
    EXPECT_STREQ(st.wire_network.IPAddress, "1.2.3.4") << "the first element of a name is read";
    EXPECT_STREQ(st.wire_network.IPType, "dhcp");
    EXPECT_EQ(std::string(st.wire_network.Dns2), std::string(255, 'z'));
    EXPECT_STREQ(st.wireless_network.ESSID, "<net>");
    // The link quality is kept in eight bits: 300 - 256 = 44. The two levels below it are signed
    // and keep their minus.
    EXPECT_EQ(st.wireless_network.LinkQuality, 44);
    EXPECT_EQ(st.wireless_network.SignalLevel, -60);
    EXPECT_EQ(st.wireless_network.Noise, -90);
    // The first read set this to 1. The second text has no CLOUD element, so it must be 0 again.
    EXPECT_EQ(st.cloud.LoginStatus, 0);

    const std::string said = doctest::Said([&] { EXPECT_EQ(GetNetworkStatusByXml(&st, "<a"), -1); });
    EXPECT_NE(said.find("xml error"), std::string::npos);
    EXPECT_EQ(GetNetworkStatusByXml(nullptr, "<a/>"), -1);
}

}  // namespace
