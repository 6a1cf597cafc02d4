// The platform, GB28181 and stream-access sections and the test web sites
// element: exact texts, defaults and widths, the escaped GB28181 passwords,
// the platform client's status file, reset and merge reading.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"

namespace {

using doctest::Said;
using doctest::SaidBy;
using doctest::Take;

// Checks that configuration records turn into exact XML text and that such text turns back into
// the same records. Builder functions fill a record with values that are awkward to carry, such as
// markup characters and numbers at a width limit, and constants hold the text expected for them.
// The round trips compare whole records with memcmp, so the builders zero a record before filling
// it. Smaller documents then probe defaults, narrowing, repeated elements and refused input. The
// last test sends the builders' records through the configuration file, which needs the cipher key
// and an empty configuration in place first.
PlatformConfig Platform() {
    PlatformConfig p;
    // Zeroing the whole record fixes the bytes behind each string terminator too. Without it the
    // memcmp calls on this record would compare leftovers from the stack.
    memset(&p, 0, sizeof p);
    p.Enable = 1;
    strcpy(p.Server, "plat.example");
    // 65535 is the largest number 16 bits can hold, so a Port that was read as signed or cut
    // shorter would not come back equal.
    p.Port = 65535;
    // The & here and the < in the password must leave as &amp; and &lt; and be turned back on
    // reading, unlike the GB28181 passwords, which stay escaped in the record.
    strcpy(p.Username, "dev&1");
    strcpy(p.Password, "p<w");
    p.PlayTone = 1;
    p.InRingTimes = 3;
    p.reserved = 1;
    p.keyPressTimeLen = 500;
    strcpy(p.FileName, "ring.wav");
    return p;
}

// The match is byte for byte, so attribute order and the CR LF after each attribute are part of
// the contract. A field added to the writer has to be added here at the same place.
const char kPlatformText[] =
    "<PlatformConfig>\r\n<KorvexConfig\r\nEnable=\"1\"\r\nServer=\"plat.example\"\r\nPort=\"65535\"\r\n"
    "Username=\"dev&amp;1\"\r\nPassword=\"p&lt;w\"\r\nPlayTone=\"1\"\r\nInRingTimes=\"3\"\r\nreserved=\"1\"\r\n"
    "keyPressTimeLen=\"500\"\r\nFileName=\"ring.wav\"\r\n/>\r\n</PlatformConfig>\r\n";

TEST(PlatformSection, PlatformTextAndRoundTrip) {
    const PlatformConfig p = Platform();
    const std::string text = Take(XMLGET_PlatformConfig(&p));
    EXPECT_EQ(text, kPlatformText);
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    PlatformConfig back;
    // The fill value makes a byte the reader forgets visible: it would stay 0x5A where the
    // expected record holds zero or text, and the memcmp below would fail.
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(GetPlatformCfgByXml(&back, text.c_str()), 0);
    EXPECT_EQ(memcmp(&back, &p, sizeof p), 0);
}

// Walks the status file through three states in order: whole, too short, and a FIFO. In the last
// two the writer must fall back to exactly kPlatformText, so a bad status file never costs the
// caller the configuration itself.
TEST(PlatformSection, StatusFileAddsItsAttributesWhenWhole) {
    PlatformRegResult r;
    memset(&r, 'x', sizeof r);  // texts without a terminator: bounded by their fields
    r.RegResult = -2;
    // Six bytes are copied so that the terminator goes along: PlatDevID reads as ID<1> and the x
    // bytes after it stay out of the text. The reservedInfo field gets no terminator, so its whole
    // width of 128 characters must appear and nothing beyond it.
    memcpy(r.PlatDevID, "ID<1>\0", 6);
    camtest::WriteFile("/tmp/flag_plat_reg_result", std::string(reinterpret_cast<const char*>(&r), sizeof r));
    const PlatformConfig p = Platform();
    const std::string text = Take(XMLGET_PlatformConfig(&p));
    // Starting the expected piece at FileName pins the position as well: the status attributes
    // follow the last configuration attribute directly and come before the closing of the element.
    const std::string status = "FileName=\"ring.wav\"\r\nRegResult=\"-2\"\r\nPlatDevID=\"ID&lt;1&gt;\"\r\nreservedInfo=\"" +
                               std::string(128, 'x') + "\"\r\n/>\r\n";
    EXPECT_NE(text.find(status), std::string::npos) << text;
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    // The status is written, never read back.
    PlatformConfig back;
    // The reader meets three attributes that have no field in PlatformConfig. It must accept the
    // document and still produce the plain record.
    ASSERT_EQ(GetPlatformCfgByXml(&back, text.c_str()), 0);
    EXPECT_EQ(memcmp(&back, &p, sizeof p), 0);
    // A short file adds nothing and says so.
    camtest::WriteFile("/tmp/flag_plat_reg_result", std::string(100, '\0'));
    const std::string said = Said([&] { EXPECT_EQ(Take(XMLGET_PlatformConfig(&p)), kPlatformText); });
    EXPECT_NE(SaidBy(said, "XMLGET_PlatformConfig", "read failed.\n\n"), std::string::npos) << said;
    // A FIFO there is not waited for.
    unlink("/tmp/flag_plat_reg_result");
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a plain blocking open would hang the test. The unlink above is needed because mkfifo
    // fails when the path already exists.
    ASSERT_EQ(mkfifo("/tmp/flag_plat_reg_result", 0600), 0);
    EXPECT_EQ(Take(XMLGET_PlatformConfig(&p)), kPlatformText);
}

// An empty section gives the defaults, and in a filled one the element is picked by its name
// containing Config and not by the full name KorvexConfig.
TEST(PlatformSection, FirstChildNamedConfigIsRead) {
    PlatformConfig p;
    memset(&p, 0x5A, sizeof p);
    ASSERT_EQ(GetPlatformCfgByXml(&p, "<PlatformConfig/>"), 0);
    PlatformConfig want;
    memset(&want, 0, sizeof want);
    // These three fields are the ones whose default is not zero. Comparing the whole record shows
    // that all the others become zero when the element is absent.
    want.InRingTimes = 1;
    want.reserved = 1;
    want.keyPressTimeLen = 500;
    EXPECT_EQ(memcmp(&p, &want, sizeof want), 0);
    // Other is passed over because its name does not match, AcmeConfigX is taken, and the
    // KorvexConfig after it is ignored. Enable therefore ends as 2, neither 5 nor 3.
    ASSERT_EQ(GetPlatformCfgByXml(&p, "<PlatformConfig><Other Enable=\"5\"/><AcmeConfigX Enable=\"2\" Port=\"70000\" "
                                      "reserved=\"\" PlayTone=\"257\"/><KorvexConfig Enable=\"3\"/></PlatformConfig>"),
              0);
    EXPECT_EQ(p.Enable, 2);
    // Port keeps the low 16 bits: 70000 - 65536 = 4464. PlayTone keeps the low 8 bits in the same
    // way, so 257 becomes 1.
    EXPECT_EQ(p.Port, 4464);
    // An attribute that is present but empty counts as 0 and does not fall back to the default of
    // 1. InRingTimes and keyPressTimeLen are absent, so they do keep their defaults.
    EXPECT_EQ(p.reserved, 0);
    EXPECT_EQ(p.PlayTone, 1);
    EXPECT_EQ(p.InRingTimes, 1);
    EXPECT_EQ(p.keyPressTimeLen, 500);
}

GB28181Config Gb() {
    GB28181Config g;
    memset(&g, 0, sizeof g);
    g.Enable = 1;
    g.nstreams = 2;
    g.nChannelNum = 1;
    strcpy(g.hcId, "34020000002000000001");
    strcpy(g.hcIp, "10.0.0.1");
    strcpy(g.hcName, "platform");
    // The record holds this password in escaped form already. The writer copies it as it stands,
    // so escaping it once more to a&amp;amp;b would break the exact text below.
    strcpy(g.hcPwd, "a&amp;b");
    g.hcPort = 5060;
    strcpy(g.lcId, "34020000001320000001");
    strcpy(g.lcName, "camera");
    strcpy(g.lcPwd, "12345678");
    g.lcPort = 5061;
    strcpy(g.camId, "34020000001320000002");
    strcpy(g.alarmId, "34020000001340000001");
    strcpy(g.deviceName, "gate");
    return g;
}

const char kGbText[] =
    "<GB28181Config>\r\n<GB28181\r\nEnable=\"1\"\r\nnstreams=\"2\"\r\nnChannelNum=\"1\"\r\n"
    "hcId=\"34020000002000000001\"\r\nhcIp=\"10.0.0.1\"\r\nhcName=\"platform\"\r\nhcPwd=\"a&amp;b\"\r\n"
    "hcPort=\"5060\"\r\nlcId=\"34020000001320000001\"\r\nlcName=\"camera\"\r\nlcPwd=\"12345678\"\r\n"
    "lcPort=\"5061\"\r\ncamId=\"34020000001320000002\"\r\nalarmId=\"34020000001340000001\"\r\n"
    "deviceName=\"gate\"\r\n/>\r\n</GB28181Config>\r\n";

// Besides the text and the round trip, this pins the special treatment of passwords: the document
// and the record hold the same characters, entities included.
TEST(PlatformSection, GbTextAndTheEscapedPasswords) {
    const GB28181Config g = Gb();
    const std::string text = Take(XMLGET_GB28181Config(&g));
    EXPECT_EQ(text, kGbText);
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    GB28181Config back;
    memset(&back, 0x5A, sizeof back);
    const std::string said = Said([&] { ASSERT_EQ(GetGB28181CfgByXml(&back, text.c_str()), 0); });
    EXPECT_NE(SaidBy(said, "GetGB28181CfgByXml", "found GB28181 tag\n\n"), std::string::npos) << said;
    EXPECT_EQ(memcmp(&back, &g, sizeof g), 0);
    // The memcmp above covers this field too; the separate check names the rule, which is that the
    // reader must not decode the entity to a plain &.
    EXPECT_STREQ(back.hcPwd, "a&amp;b");
}

// One password as it goes in and as it must be kept. The same attribute text is used for hcPwd and
// lcPwd, so both fields have to follow one rule.
struct PwdCase {
    std::string attr;    // as the document has it
    std::string stored;  // what the record holds
};

// A stored password has at most 31 characters and is written out without further escaping. Half an
// entity such as &am at its end would make the next document malformed, so the cut has to fall in
// front of the entity.
TEST(PlatformSection, GbPasswordsAreCutOnlyBetweenEntities) {
    // With 26 plain characters the five of &amp; end exactly at 31 and stay. With 27 the six of
    // &quot; would end at 33, so the entity goes, and the x behind it goes too although it would
    // fit. Plain text is simply cut from 40 to 31.
    const PwdCase cases[] = {
        {"&lt;&gt;&quot;", "&lt;&gt;&quot;"},
        // 28 plain characters, then "&amp;" would end past 31: cut before it.
        {std::string(28, 'p') + "&amp;", std::string(28, 'p')},
        {std::string(26, 'p') + "&amp;", std::string(26, 'p') + "&amp;"},
        {std::string(27, 'p') + "&quot;x", std::string(27, 'p')},
        {std::string(40, 'p'), std::string(31, 'p')},
    };
    for (const PwdCase& c : cases) {
        GB28181Config g;
        ASSERT_EQ(GetGB28181CfgByXml(&g, ("<GB28181Config><GB28181 hcPwd=\"" + c.attr + "\" lcPwd=\"" + c.attr +
                                          "\"/></GB28181Config>").c_str()),
                  0);
        EXPECT_EQ(std::string(g.hcPwd), c.stored) << c.attr;
        EXPECT_EQ(std::string(g.lcPwd), c.stored) << c.attr;
        // Writing the shortened password and reading it again must change nothing. This proves
        // that the cut is stable and that what was kept is still well-formed XML.
        const std::string text = Take(XMLGET_GB28181Config(&g));
        EXPECT_TRUE(doctest::XmllintAccepts(text)) << text;
        GB28181Config again;
        ASSERT_EQ(GetGB28181CfgByXml(&again, text.c_str()), 0);
        EXPECT_EQ(memcmp(&again, &g, sizeof g), 0) << c.attr;
    }
}

// A second GB28181 element must not be merged into the first: hcPort stays 0 although the second
// one gives 9.
TEST(PlatformSection, OnlyTheFirstGbChildIsRead) {
    GB28181Config g;
    ASSERT_EQ(GetGB28181CfgByXml(&g, "<GB28181Config><GB28181 Enable=\"1\"/><GB28181 Enable=\"2\" hcPort=\"9\"/>"
                                     "</GB28181Config>"),
              0);
    EXPECT_EQ(g.Enable, 1);
    EXPECT_EQ(g.hcPort, 0);
    memset(&g, 0x5A, sizeof g);
    ASSERT_EQ(GetGB28181CfgByXml(&g, "<GB28181Config/>"), 0);
    // All defaults of this record are zero, so an empty section must clear the whole of it,
    // checked byte by byte over the 0x5A fill.
    for (size_t b = 0; b < sizeof g; ++b) ASSERT_EQ(reinterpret_cast<uint8_t*>(&g)[b], 0) << b;
}

MediaStreamConfig Stream() {
    MediaStreamConfig m;
    memset(&m, 0, sizeof m);
    m.enable_rtsp = 1;
    m.Auth = 1;
    m.RTPOverRTSP = 0;
    m.VideoPort = 554;
    m.enable_comm = 1;
    m.PTZPort = 8091;
    m.enable_onvif = 1;
    m.enable_web = 1;
    m.OnvifAuth = 1;
    m.WEBPort = 80;
    m.httpsPort = 443;
    m.h5Port = 12351;
    strcpy(m.httpsCertificate, "/etc/c.pem");
    strcpy(m.httpsKey, "/etc/k.pem");
    m.enable_hik = 1;
    m.hik_port = 60000;
    // A negative value shows that this field is signed in the record and is printed with its sign.
    m.hik_auth = -1;
    m.enable_dh = 0;
    m.dh_port = 37777;
    m.dh_auth = 1;
    m.enable_tst = 0;
    m.enable_rtmp = 1;
    strcpy(m.rtmp_server, "rtmp.example");
    m.rtmp_port = 1935;
    m.streamno = 1;
    strcpy(m.rtmp_appname, "live");
    strcpy(m.rtmp_streamid, "cam?key=a&b");
    m.rtmp_type = 2;
    // Every day has a different mask, so two swapped days cannot go unnoticed. The last one sets
    // bit 23 alone and is printed as 8388608.
    m.rtmp_schedule = {0xFFFFFF, 1, 2, 3, 4, 5, 0x800000};
    m.Multicast0_enable = 1;
    m.Multicast0_port = 50000;
    // The address is kept as one number and printed in unsigned decimal: 0xEF0000FB is 4009754875.
    // A signed print would give a negative number.
    m.Multicast0_IP = 0xEF0000FBu;
    m.Multicast1_enable = 0;
    m.Multicast1_port = 0;
    m.Multicast1_IP = 0;
    return m;
}

// This writer groups attributes on lines and leaves a space before each CR LF, and the schedule
// attributes are parted by two spaces. Those spaces belong to the expected text, so do not tidy
// them.
const char kStreamText[] =
    "<MediaStreamConfig>\r\n<StreamAccess Auth=\"1\" VideoPort=\"554\" RTPOverRTSP=\"0\" enable_rtsp=\"1\" \r\n"
    "enable_onvif=\"1\" enable_web=\"1\" OnvifAuth=\"1\" WEBPort=\"80\" httpsPort=\"443\" h5Port=\"12351\" "
    "httpsCertificate=\"/etc/c.pem\" httpsKey=\"/etc/k.pem\" \r\n"
    "enable_comm=\"1\" PTZPort=\"8091\" \r\n"
    "enable_hik=\"1\" hik_port=\"60000\" hik_auth=\"-1\" \r\n"
    "enable_dh=\"0\" dh_port=\"37777\" dh_auth=\"1\" \r\n"
    "enable_tst=\"0\" \r\n"
    "enable_rtmp=\"1\" rtmp_port=\"1935\" streamno=\"1\" rtmp_type=\"2\" rtmp_server=\"rtmp.example\" "
    "rtmp_appname=\"live\" rtmp_streamid=\"cam?key=a&amp;b\" \r\n"
    "Multicast0_enable=\"1\" Multicast0_port=\"50000\" Multicast0_IP=\"4009754875\" Multicast1_enable=\"0\" "
    "Multicast1_port=\"0\" Multicast1_IP=\"0\" >\r\n"
    "<RtmpCfg>\r\n<TimeSpanCfg  day0=\"16777215\"  day1=\"1\"  day2=\"2\"  day3=\"3\"  day4=\"4\"  day5=\"5\" "
    " day6=\"8388608\"  />\r\n</RtmpCfg>\r\n</StreamAccess>\r\n</MediaStreamConfig>\r\n";

TEST(PlatformSection, StreamAccessTextsAndRoundTrip) {
    const MediaStreamConfig m = Stream();
    const std::string text = Take(XMLGET_MediaStreamConfig(&m));
    EXPECT_EQ(text, kStreamText);
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    // The search form has a reduced set of attributes and no schedule child, so it closes the
    // element at once. It cannot restore a full record and is not read back here.
    const std::string search = Take(XMLGET_MediaStreamConfig_ForSearch(&m));
    EXPECT_EQ(search,
              "<MediaStreamConfig>\r\n<StreamAccess Auth=\"1\" VideoPort=\"554\" RTPOverRTSP=\"0\" enable_rtsp=\"1\" "
              "\r\nenable_web=\"1\" WEBPort=\"80\" \r\nenable_comm=\"1\" PTZPort=\"8091\" \r\n/>\r\n"
              "</MediaStreamConfig>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(search));
    // The document names all the fields, so resetting first (0) and merging into the old content
    // (1) must give the same record, even over the 0x5A fill.
    for (int mode : {0, 1}) {
        MediaStreamConfig back;
        memset(&back, 0x5A, sizeof back);
        ASSERT_EQ(GetMediaStreamCfgByXml(&back, text.c_str(), mode), 0);
        EXPECT_EQ(memcmp(&back, &m, sizeof m), 0) << mode;
    }
}

// Mode 0 starts from defaults and ignores what the record held; a nonzero mode changes just the
// fields the document names. The values 1 and 7 are both tried as nonzero modes.
TEST(PlatformSection, StreamAccessResetAndMergeModes) {
    MediaStreamConfig m;
    memset(&m, 0x5A, sizeof m);
    ASSERT_EQ(GetMediaStreamCfgByXml(&m, "<MediaStreamConfig/>", 0), 0);
    EXPECT_EQ(m.VideoPort, 554);
    EXPECT_EQ(m.WEBPort, 80);
    EXPECT_EQ(m.httpsPort, 443);
    EXPECT_EQ(m.h5Port, 12351);
    EXPECT_EQ(m.PTZPort, 8091);
    EXPECT_EQ(m.hik_port, 8000);
    EXPECT_EQ(m.dh_port, 37777);
    EXPECT_EQ(m.rtmp_port, 1935);
    // Eight switches are on by default, so their sum is 8. A switch newly added to the defaults
    // needs its term here and a new total.
    EXPECT_EQ(m.enable_rtsp + m.Auth + m.RTPOverRTSP + m.enable_comm + m.enable_onvif + m.enable_web + m.enable_hik +
                  m.enable_dh,
              8);
    EXPECT_EQ(m.OnvifAuth + m.enable_tst + m.enable_rtmp + m.rtmp_type + m.hik_auth + m.streamno, 0);
    EXPECT_EQ(m.rtmp_schedule.day0, 0xFFFFFFu);
    EXPECT_EQ(m.rtmp_schedule.day6, 0xFFFFFFu);
    EXPECT_STREQ(m.rtmp_streamid, "");
    // Merging an element-free section must return the record untouched, byte for byte.
    const MediaStreamConfig kept = Stream();
    MediaStreamConfig merged = kept;
    ASSERT_EQ(GetMediaStreamCfgByXml(&merged, "<MediaStreamConfig/>", 1), 0);
    EXPECT_EQ(memcmp(&merged, &kept, sizeof kept), 0);
    ASSERT_EQ(GetMediaStreamCfgByXml(&merged, "<MediaStreamConfig><StreamAccess hik_port=\"70000\" "
                                              "Multicast1_IP=\"4294967295\" streamno=\"65537\"/></MediaStreamConfig>",
                                     7),
              0);
    // The numbers are narrowed on merging as well: 70000 becomes 4464 and 65537 becomes 1 in 16
    // bits, while Multicast1_IP has room for the full 32-bit value.
    EXPECT_EQ(merged.hik_port, 4464);
    EXPECT_EQ(merged.Multicast1_IP, 0xFFFFFFFFu);
    EXPECT_EQ(merged.streamno, 1);
    EXPECT_EQ(merged.VideoPort, 554);
    // This is the telling check for a merge: a reset would have put 0xFFFFFF here, whereas
    // VideoPort is 554 either way.
    EXPECT_EQ(merged.rtmp_schedule.day1, 1u);
}

// Of three day0 values the first must win, against a second TimeSpanCfg in the same RtmpCfg and
// against a second RtmpCfg.
TEST(PlatformSection, OnlyTheFirstRtmpScheduleIsRead) {
    MediaStreamConfig m;
    ASSERT_EQ(GetMediaStreamCfgByXml(&m, "<MediaStreamConfig><StreamAccess><RtmpCfg><TimeSpanCfg day0=\"1\"/>"
                                         "<TimeSpanCfg day0=\"2\"/></RtmpCfg><RtmpCfg><TimeSpanCfg day0=\"3\"/>"
                                         "</RtmpCfg></StreamAccess></MediaStreamConfig>",
                                     0),
              0);
    EXPECT_EQ(m.rtmp_schedule.day0, 1u);
    // Once a schedule element is present and holds some hour, the days it leaves out are empty.
    // They do not keep the all-hours default.
    EXPECT_EQ(m.rtmp_schedule.day1, 0u);
    ASSERT_EQ(GetMediaStreamCfgByXml(&m, "<MediaStreamConfig><StreamAccess><RtmpCfg><TimeSpanCfg/></RtmpCfg>"
                                         "</StreamAccess></MediaStreamConfig>",
                                     0),
              0);
    EXPECT_EQ(m.rtmp_schedule.day3, 0xFFFFFFu) << "all zero means all hours";
}

// This writer prints a bare element with no section around it, and names that are empty still
// appear as empty attributes.
TEST(PlatformSection, TestWebSitesText) {
    TestWebSiteConfig w;
    memset(&w, 0, sizeof w);
    strcpy(w.website_name1, "a.example");
    strcpy(w.website_name4, "d.example/x?y=1&z=2");
    const std::string text = Take(XMLGET_TestWebSiteConfig(&w));
    EXPECT_EQ(text, "<WEBSITE\r\nwebsite_name1=\"a.example\"\r\nwebsite_name2=\"\"\r\nwebsite_name3=\"\"\r\n"
                    "website_name4=\"d.example/x?y=1&amp;z=2\"\r\n/>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
}

// Two failures are told apart: text that does not parse, and a well-formed document with the wrong
// root. Both return -1 before anything is stored, so a caller keeps its old settings.
TEST(PlatformSection, ErrorsLeaveTheRecordAlone) {
    uint8_t buf[1024];
    memset(buf, 0x5A, sizeof buf);
    const std::string said = Said([&] {
        EXPECT_EQ(GetPlatformCfgByXml(reinterpret_cast<PlatformConfig*>(buf), "<a"), -1);
        EXPECT_EQ(GetGB28181CfgByXml(reinterpret_cast<GB28181Config*>(buf), "<a"), -1);
        EXPECT_EQ(GetMediaStreamCfgByXml(reinterpret_cast<MediaStreamConfig*>(buf), "<a", 0), -1);
    });
    EXPECT_NE(SaidBy(said, "GetMediaStreamCfgByXml", "xml error\r\n\n"), std::string::npos) << said;
    EXPECT_EQ(GetPlatformCfgByXml(reinterpret_cast<PlatformConfig*>(buf), "<b/>"), -1);
    EXPECT_EQ(GetGB28181CfgByXml(reinterpret_cast<GB28181Config*>(buf), "<b/>"), -1);
    EXPECT_EQ(GetMediaStreamCfgByXml(reinterpret_cast<MediaStreamConfig*>(buf), "<b/>", 0), -1);
    // The whole buffer is checked after all six calls, so a reader that cleared its record before
    // finding the error would be caught.
    for (uint8_t b : buf) ASSERT_EQ(b, 0x5A);
}

TEST(PlatformSection, SetAndGetThroughTheConfigurationFile) {
    // The key has to be in place before the first Set call, because the platform password is
    // enciphered on its way into the file.
    doctest::InstallCipherKey();
    camtest::WriteFile("/mnt/nand/config.xml",
                       "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n</IPCConfig>\r\n");
    const PlatformConfig p = Platform();
    const GB28181Config g = Gb();
    const MediaStreamConfig m = Stream();
    ASSERT_EQ(SetPlatformConfig(&p), 0);
    ASSERT_EQ(SetGB28181Config(&g), 0);
    ASSERT_EQ(SetMediaStreamConfig(&m), 0);
    const std::string file = camtest::ReadFile("/mnt/nand/config.xml");
    // These two sections must stand in the file with exactly the text their writers print. The
    // platform section cannot be compared in this way, since its password differs.
    EXPECT_NE(file.find(kGbText), std::string::npos);
    EXPECT_NE(file.find(kStreamText), std::string::npos);
    EXPECT_EQ(file.find("p&lt;w"), std::string::npos) << "the platform password goes enciphered";
    EXPECT_TRUE(doctest::XmllintAccepts(file));
    PlatformConfig p2;
    GB28181Config g2;
    MediaStreamConfig m2;
    ASSERT_EQ(GetPlatformConfig(&p2), 0);
    ASSERT_EQ(GetGB28181Config(&g2), 0);
    ASSERT_EQ(GetMediaStreamConfig(&m2), 0);
    // Equality with the plain record shows that the getter turns the enciphered password back into
    // its original text.
    EXPECT_EQ(memcmp(&p2, &p, sizeof p), 0);
    EXPECT_EQ(memcmp(&g2, &g, sizeof g), 0);
    EXPECT_EQ(memcmp(&m2, &m, sizeof m), 0);
}

}  // namespace
