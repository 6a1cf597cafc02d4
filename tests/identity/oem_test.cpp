/*
 * Exercises the readers and writers of the identity records (OEM, website, ONVIF, intercom and
 * product version) through real files at the paths the library uses. A test plants XML under
 * /opt/ch for the factory layer or /mnt/nand/cust for the device layer, calls the library and
 * compares the record, the return code and the printed message. State passes between the steps
 * through those files, so the order of writes and calls within a test matters. Tests that expect a
 * failure or a default need a start with none of these files present, and the version tests also
 * need a process of their own.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "camcore/identity.h"
#include "support/output.h"
#include "support/sandbox.h"

using camtest::ReadFile;
using camtest::Said;
using camtest::SaidBy;
using camtest::WriteFile;

namespace {

// SN and WIFIMAC are present but empty, so a reader has to give an empty string for them. The nine
// attributes and the line endings follow the layout SaveOemInfo writes.
const char kFactory[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n<OEM_CONFIG>\r\n"
    "<SYSTEM DEVICETYPE=\"IPC301\" OEMVERSION=\"V1.0\" OEMBUILDTIME=\"2026-01-01\" SN=\"\" HW=\"HW2\" "
    "ETHMAC=\"00:11:22:33:44:55\" WIFIMAC=\"\" MBL=\"mbl\" LANGUAGE=\"en\"\r\n />\r\n</OEM_CONFIG>\r\n";

// Builds a record from pairs of a byte offset (from offsetof) and a text. The whole struct is
// zeroed first because the round trip compares with memcmp, which also sees the bytes behind each
// terminator.
OEM_INFO Record(std::initializer_list<std::pair<size_t, const char*>> fields) {
    OEM_INFO r;
    memset(&r, 0, sizeof r);
    for (const auto& [off, v] : fields) snprintf(reinterpret_cast<char*>(&r) + off, OEM_FIELD_SIZE, "%s", v);
    return r;
}

// Gives 0 only if xmllint ran and found the file well formed; a missing xmllint is non-zero too
// and fails the caller's check.
int XmlLint(const std::string& path) { return system(("xmllint --noout " + path + " 2>/dev/null").c_str()); }

TEST(Oem, FactoryFileAloneIsTakenAsItIs) {
    WriteFile("/opt/ch/specific.xml", kFactory);
    OEM_INFO merged, factory;
    EXPECT_EQ(GetOemInfo(&merged), 0);
    EXPECT_EQ(GetFactoryOemInfo(&factory), 0);
    // Both records start uninitialised, so equality over the full size requires both readers to
    // set every byte, not just the text.
    EXPECT_EQ(memcmp(&merged, &factory, sizeof merged), 0);
    EXPECT_STREQ(merged.DEVICETYPE, "IPC301");
    EXPECT_STREQ(merged.ETHMAC, "00:11:22:33:44:55");
    EXPECT_STREQ(merged.LANGUAGE, "en");
    EXPECT_STREQ(merged.SN, "");
}

TEST(Oem, DeviceFileOverridesFieldByField) {
    WriteFile("/opt/ch/specific.xml", kFactory);
    mkdir("/mnt/nand/cust", 0775);
    // The overrides sit in two SYSTEM elements, so attributes must be gathered from both.
    // OEMVERSION and HW appear in neither and keep the factory values.
    WriteFile("/mnt/nand/cust/specific.xml",
              "<OEM_CONFIG><SYSTEM DEVICETYPE=\"ACME-1\"/><SYSTEM LANGUAGE=\"de\"/></OEM_CONFIG>");
    OEM_INFO r;
    EXPECT_EQ(GetOemInfo(&r), 0);
    EXPECT_STREQ(r.DEVICETYPE, "ACME-1");
    EXPECT_STREQ(r.LANGUAGE, "de");
    EXPECT_STREQ(r.OEMVERSION, "V1.0");
    EXPECT_STREQ(r.HW, "HW2");
    // A device file that does not parse gives the factory facts.
    WriteFile("/mnt/nand/cust/specific.xml", "<OEM_CONFIG><SYSTEM DEVICETYPE=\"x\"></OEM_CONFIG>");
    const std::string said = Said([&] { EXPECT_EQ(GetOemInfo(&r), 0); });
    // The record still held "ACME-1" from the call before, so this also shows that it is rebuilt
    // rather than updated in place.
    EXPECT_STREQ(r.DEVICETYPE, "IPC301");
    EXPECT_NE(SaidBy(said, "GetOemInfo_cust", "ixmlParseBuffer error\r\n"), std::string::npos) << said;
}

TEST(Oem, SecondDefaultConfigurationSuppliesTheDeviceType) {
    WriteFile("/opt/ch/specific.xml", kFactory);
    mkdir("/mnt/nand/cust", 0775);
    // Name of the Configuration element becomes DEVICETYPE, while OEMVERSION still comes from the
    // factory file.
    WriteFile("/mnt/nand/cust/default_2_priority.xml",
              "<DefaultConfig><Configuration Name=\"ACME-2\" Lan=\"fr\"/><Conctrol LED=\"1\"/></DefaultConfig>");
    OEM_INFO r;
    EXPECT_EQ(GetOemInfo(&r), 0);
    EXPECT_STREQ(r.DEVICETYPE, "ACME-2");
    EXPECT_STREQ(r.OEMVERSION, "V1.0");
}

TEST(Oem, NothingToReadIsReported) {
    OEM_INFO r;
    const std::string said = Said([&] { EXPECT_EQ(GetOemInfo(&r), -1); });
    EXPECT_NE(SaidBy(said, "GetOemInfo_cust", "can not read oem specific config file\r\n"), std::string::npos);
    const std::string vq = Said([&] { EXPECT_EQ(GetOemInfo_VqFactory(&r), -1); });
    EXPECT_NE(SaidBy(vq, "GetOemInfo_VqFactory", "can not read oem specific config file"), std::string::npos);
    // A null text and a well-formed document without OEM_CONFIG both give -1.
    EXPECT_EQ(GetOemInfo_byxml(nullptr, &r), -1);
    const std::string none = Said([&] { EXPECT_EQ(GetOemInfo_byxml("<OTHER/>", &r), -1); });
    EXPECT_NE(none.find("xmlDocument_getElementsByTagName(OEM_CONFIG) return NULL!"), std::string::npos);
}

TEST(Oem, SavedFileIsExactWellFormedAndReadsBack) {
    // Holds all five characters XML escapes. The 18 characters of DEVICETYPE grow to 48 once
    // escaped, more than the 32-byte field, so the writer cannot escape within a buffer of field
    // size. The GB2312 bytes must pass through unconverted, matching the declared encoding.
    const OEM_INFO in = Record({{offsetof(OEM_INFO, DEVICETYPE), "IPC\"301\" <b> & 'c'"},
                                {offsetof(OEM_INFO, OEMVERSION), "V2"},
                                {offsetof(OEM_INFO, LANGUAGE), "\xd6\xd0\xce\xc4"}});  // GB2312 text
    EXPECT_EQ(SaveOemInfo(&in), 0);
    const std::string text = ReadFile("/mnt/nand/cust/specific.xml");
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n<OEM_CONFIG>\r\n<SYSTEM "
              "DEVICETYPE=\"IPC&quot;301&quot; &lt;b&gt; &amp; &apos;c&apos;\" OEMVERSION=\"V2\" OEMBUILDTIME=\"\" "
              "SN=\"\" HW=\"\" ETHMAC=\"\" WIFIMAC=\"\" MBL=\"\" LANGUAGE=\"\xd6\xd0\xce\xc4\"\r\n />\r\n</OEM_CONFIG>\r\n");
    EXPECT_EQ(XmlLint("/mnt/nand/cust/specific.xml"), 0);
    OEM_INFO back;
    EXPECT_EQ(GetOemInfo_byxml(text.c_str(), &back), 0);
    EXPECT_EQ(memcmp(&back, &in, sizeof in), 0);
    // A field that fills its 32 bytes without a terminator is cut to 31.
    OEM_INFO full = in;
    memset(full.SN, 'S', sizeof full.SN);
    EXPECT_EQ(SaveOemInfo(&full), 0);
    // No factory file exists here: the device file alone is enough for GetOemInfo to succeed.
    EXPECT_EQ(GetOemInfo(&back), 0);
    EXPECT_EQ(std::string(back.SN), std::string(31, 'S'));
}

// A plain file occupies the directory's name, so the save succeeds only if that file is removed
// and a directory made before specific.xml is written.
TEST(Oem, ACustDirectoryInTheWayIsReplaced) {
    WriteFile("/mnt/nand/cust", "not a directory");
    const OEM_INFO in = Record({{offsetof(OEM_INFO, HW), "r2"}});
    EXPECT_EQ(SaveOemInfo(&in), 0);
    struct stat st;
    ASSERT_EQ(stat("/mnt/nand/cust", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    OEM_INFO back;
    EXPECT_EQ(GetOemInfo(&back), 0);
    EXPECT_STREQ(back.HW, "r2");
}

TEST(Oem, WebsiteAndOnvifRecordsComeFromTheFirstLayerFound) {
    WriteFile("/opt/ch/test_website.xml",
              "<WEBSITE_CONFIG><WEBSITE website_name1=\"a.example\" website_name4=\"d.example/x?y=1&amp;z=2\"/>"
              "</WEBSITE_CONFIG>");
    TEST_WEBSITE_INFO w;
    EXPECT_EQ(GetTestWebsiteInfo(reinterpret_cast<char*>(&w)), 0);
    EXPECT_STREQ(w.website_name1, "a.example");
    EXPECT_STREQ(w.website_name4, "d.example/x?y=1&z=2");
    mkdir("/mnt/nand/cust", 0775);
    WriteFile("/mnt/nand/cust/test_website.xml", "<WEBSITE_CONFIG><WEBSITE website_name2=\"b\"/></WEBSITE_CONFIG>");
    EXPECT_EQ(GetTestWebsiteInfo(reinterpret_cast<char*>(&w)), 0);
    // Unlike the OEM record, the layers are not merged: the device file replaces the factory one
    // whole, so website_name1 turns empty instead of staying "a.example".
    EXPECT_STREQ(w.website_name1, "");
    EXPECT_STREQ(w.website_name2, "b");

    ONVIF_OEM_INFO o;
    const std::string said = Said([&] { EXPECT_EQ(GetOnvifOemInfo(reinterpret_cast<char*>(&o)), -1); });
    EXPECT_NE(SaidBy(said, "GetOnvifOemInfo", "can not read oem specific config file"), std::string::npos);
    WriteFile("/opt/ch/onvif_oem.xml", "<ONVIF_CONFIG><OEM name=\"cam\" manufacturer=\"Acme\" model=\"M1\"/></ONVIF_CONFIG>");
    EXPECT_EQ(GetOnvifOemInfo(reinterpret_cast<char*>(&o)), 0);
    EXPECT_STREQ(o.manufacturer, "Acme");
    EXPECT_STREQ(o.model, "M1");
    // The file can now be read but lacks the ONVIF_CONFIG element, a different failure from the
    // absent file above, with its own message.
    WriteFile("/opt/ch/onvif_oem.xml", "<OTHER/>");
    const std::string missing = Said([&] { EXPECT_EQ(GetOnvifOemInfo(reinterpret_cast<char*>(&o)), -1); });
    EXPECT_NE(missing.find("xmlDocument_getElementsByTagName(ONVIF_CONFIG) return NULL!"), std::string::npos);
}

TEST(Oem, IntercomRecordRoundTrips) {
    EXPECT_EQ(HasIntercomInfo(), 0);
    INTERCOM_INFO in;
    // Clears the bytes behind each string, which the memcmp at the end compares as well.
    memset(&in, 0, sizeof in);
    snprintf(in.device_type, sizeof in.device_type, "door<1>");
    snprintf(in.main_no, sizeof in.main_no, "1-2-3");
    snprintf(in.centre, sizeof in.centre, "\"HQ\"");
    EXPECT_EQ(SaveIntercomInfo(&in), 0);
    EXPECT_EQ(HasIntercomInfo(), 1);
    EXPECT_EQ(XmlLint(OEM_INTERCOM_FILE), 0);
    INTERCOM_INFO back;
    EXPECT_EQ(GetIntercomInfo(&back), 0);
    EXPECT_EQ(memcmp(&back, &in, sizeof in), 0);
}

// The first call finds no file and settles on "0"; that answer is kept even after the file
// appears.
TEST(Oem, ProductVersion) {
    EXPECT_STREQ(GetProductVersion(), "0");
    WriteFile(PRODUCT_VERSION_FILE, "9.9.9\n");
    EXPECT_STREQ(GetProductVersion(), "0");  // read once per process
}

// Needs a fresh process, or the "0" kept by the test above would be returned. Of the first line's
// 17 characters 15 remain, which drops the final ".9", and the second line is ignored.
TEST(Oem, ProductVersionIsTheFirstLineCut) {
    WriteFile(PRODUCT_VERSION_FILE, "1.2.3.4.5.6.7.8.9\nsecond\n");
    EXPECT_STREQ(GetProductVersion(), "1.2.3.4.5.6.7.8");
}

}  // namespace
