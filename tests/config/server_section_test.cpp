// The server section: exact texts of the FTP and SMTP lists in both password
// forms, the positional reading of entries and groups with their count
// messages, the backslash form, and the look-ups by identifier.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"

namespace {

using doctest::Said;
using doctest::SaidBy;
using doctest::Take;

// Checks the FTP and SMTP settings in both directions, as XML text and as a ServerConfig record.
// Most tests start from the one populated record built here, and the text helpers after it spell
// out by hand what the writers should make of exactly those values, so the two must be changed
// together. The list writers give passwords in clear, while the section writer enciphers them and
// needs the cipher key installed first. Further tests feed small documents to the readers to pin
// down positions, counts, defaults and errors.
ServerConfig Populated() {
    ServerConfig s;
    memset(&s, 0, sizeof s);
    for (int k = 0; k < SERVER_FTP_COUNT; ++k) {
        FTPConfig& f = s.ftp_list[k];
        f.Index = 10 + k;
        snprintf(f.ServerIP, sizeof f.ServerIP, "ftp%d.example", k);
        f.ServerPort = 21;
        snprintf(f.Username, sizeof f.Username, "user%d", k);
        snprintf(f.Password, sizeof f.Password, "pw<%d>", k);
        strcpy(f.FilePath, "/up&load");
        f.FileSize = 1024 * k;
    }
    SMTPList& m = s.smtp_list;
    strcpy(m.ServerIP, "smtp.example");
    m.ServerPort = 465;
    m.Auth = 2;
    strcpy(m.Username, "cam");
    strcpy(m.Password, "s\"ecret");
    strcpy(m.FromEmail, "cam@example");
    for (int k = 0; k < SERVER_SMTP_COUNT; ++k) {
        m.receiver[k].Index = k;
        snprintf(m.receiver[k].ToEmail, sizeof m.receiver[k].ToEmail, "to%d@example", k);
        snprintf(m.receiver[k].CcEmail, sizeof m.receiver[k].CcEmail, "cc%d@example", k);
        snprintf(m.receiver[k].Subject, sizeof m.receiver[k].Subject, "alarm <%d>", k);
    }
    return s;
}

// The caller passes the whole password attribute, so the same text serves the clear and the
// enciphered form. Entry 2, for example, has Index 12, user2 and FileSize 2048, matching the
// populated record.
std::string FtpEntry(int k, const std::string& password_attr) {
    return "<FTPConfig\r\nIndex=\"" + std::to_string(10 + k) + "\"\r\nServerIP=\"ftp" + std::to_string(k) +
           ".example\"\r\nServerPort=\"21\"\r\nUsername=\"user" + std::to_string(k) + "\"\r\n" + password_attr +
           "\r\nFilePath=\"/up&amp;load\"\r\nFileSize=\"" + std::to_string(1024 * k) + "\"\r\n/>\r\n";
}

// Four entries are expected, with the angle brackets of "pw<0>" to "pw<3>" escaped.
std::string FtpListClear() {
    std::string t = "<FTPList>\r\n";
    for (int k = 0; k < 4; ++k) t += FtpEntry(k, "Password=\"pw&lt;" + std::to_string(k) + "&gt;\"");
    return t + "</FTPList>\r\n";
}

// Index is the position of the group, 0 to 2, whatever the record holds in that field.
std::string SmtpGroups() {
    std::string t;
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k);
        t += "<SMTPConfig\r\nIndex=\"" + n + "\"\r\nToEmail=\"to" + n + "@example\"\r\nCcEmail=\"cc" + n +
             "@example\"\r\nSubject=\"alarm &lt;" + n + "&gt;\"\r\n/>\r\n";
    }
    return t;
}

// The server's own fields are attributes of the list element, and the three receiver groups are
// its children.
std::string SmtpListWith(const std::string& password_attr) {
    return "<SMTPList\r\nServerIP=\"smtp.example\"\r\nServerPort=\"465\"\r\nAuth=\"2\"\r\nUsername=\"cam\"\r\n" +
           password_attr + "\r\nFromEmail=\"cam@example\"\r\n>\r\n" + SmtpGroups() + "</SMTPList>\r\n";
}

TEST(ServerSection, ListWritersCarryPasswordsInTheClear) {
    const ServerConfig s = Populated();
    const std::string ftp = Take(XMLGET_FtpConfig(s.ftp_list));
    EXPECT_EQ(ftp, FtpListClear());
    const std::string smtp = Take(XMLGET_SmtpConfig(&s.smtp_list));
    EXPECT_EQ(smtp, SmtpListWith("Password=\"s&quot;ecret\""));
    EXPECT_TRUE(doctest::XmllintAccepts(ftp));
    EXPECT_TRUE(doctest::XmllintAccepts(smtp));
    // A null record gives a null text, not an empty list.
    EXPECT_EQ(XMLGET_FtpConfig(nullptr), nullptr);
    EXPECT_EQ(XMLGET_SmtpConfig(nullptr), nullptr);
}

TEST(ServerSection, SectionWriterEnciphersAndReadsBack) {
    // The key has to be in place before the section is written, since the writer enciphers both
    // kinds of password.
    doctest::InstallCipherKey();
    const ServerConfig s = Populated();
    const std::string text = Take(XMLGET_ServerConfig(&s));
    // The 22 characters are the 14 of the opening tag, the line end and "<FTPLi", so the FTP list
    // must come first with nothing in between.
    ASSERT_EQ(text.compare(0, 22, "<ServerConfig>\r\n<FTPLi"), 0) << text;
    EXPECT_EQ(text.find("Password="), std::string::npos) << text;
    char hex[STRING_CIPHER_TEXT_LEN + 1];
    // The expected text is made by enciphering the same password again, which works only as long
    // as equal input gives equal output under one key. The buffer has one byte more than the
    // cipher text for the terminator.
    ASSERT_EQ(StringEncrypt("pw<2>", hex, sizeof hex), 0);
    EXPECT_NE(text.find(FtpEntry(2, std::string("EncryptPwd=\"") + hex + "\"")), std::string::npos) << text;
    ASSERT_EQ(StringEncrypt("s\"ecret", hex, sizeof hex), 0);
    // With the closing section tag appended, the match also proves that the SMTP list comes last.
    EXPECT_NE(text.find(SmtpListWith(std::string("EncryptPwd=\"") + hex + "\"") + "</ServerConfig>\r\n"),
              std::string::npos);
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    ServerConfig back;
    // The reader has to overwrite or clear each of these bytes, and put the deciphered passwords
    // back into the plain fields, for the memcmp to hold.
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(GetServerCfgByXml(&back, text.c_str()), 0);
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
}

// If a password cannot be enciphered the writer returns null for the whole section; it neither
// falls back to the clear form nor leaves the password out.
TEST(ServerSection, ABrokenCipherWritesNoSection) {
    doctest::BreakCipherKey();
    const ServerConfig s = Populated();
    EXPECT_EQ(XMLGET_ServerConfig(&s), nullptr);
}

// The logged flag is true only for fewer than four children: a surplus entry is passed over
// without a message.
struct CountCase {
    int children;
    bool logged;
};

TEST(ServerSection, FtpEntriesArePositionalAndCounted) {
    const CountCase cases[] = {{0, true}, {1, true}, {3, true}, {4, false}, {5, false}};
    for (const CountCase& c : cases) {
        std::string list = "<FTPList>";
        // The element names Any0, Any1 and so on match nothing the writers produce, so an entry is
        // recognised by its position alone.
        for (int k = 0; k < c.children; ++k)
            list += "<Any" + std::to_string(k) + " Index=\"" + std::to_string(k + 1) + "\" ServerPort=\"" +
                    std::to_string(20 + k) + "\"/>";
        list += "</FTPList>";
        ServerConfig s;
        memset(&s, 0x5A, sizeof s);
        std::string said = Said([&] {
            EXPECT_EQ(GetServerCfgByXml(&s, ("<ServerConfig>" + list + "</ServerConfig>").c_str()), 0);
        });
        const std::string msg = "xml error, ftp count should be 4, not " + std::to_string(c.children) + "\n\n";
        // Comparing with the flag checks both directions: the message must be there for 0, 1 and 3
        // children and must be missing for 4 and 5.
        EXPECT_EQ(SaidBy(said, "GetServerCfgByXml", msg) != std::string::npos, c.logged) << said;
        for (int k = 0; k < 4; ++k) {
            // Positions without an element read as 0 and not as the 0x5A fill, so missing entries
            // are cleared. With three children, Index comes back as 1, 2, 3, 0.
            EXPECT_EQ(s.ftp_list[k].Index, k < c.children ? k + 1 : 0) << c.children << " " << k;
            EXPECT_EQ(s.ftp_list[k].ServerPort, k < c.children ? 20 + k : 0);
        }
        // The whole section starts afresh.
        EXPECT_EQ(s.smtp_list.ServerPort, 0);
        // The same list is now the root of the document and goes to the reader for FTP entries
        // alone, which words its count message differently.
        memset(&s, 0x5A, sizeof s);
        said = Said([&] { EXPECT_EQ(Server_getFtpsByXml(&s, list.c_str()), 0); });
        const std::string old = "ftp server count=" + std::to_string(c.children) + ", old should be 4\n\n";
        EXPECT_EQ(SaidBy(said, "Server_getFtpsByXml", old) != std::string::npos, c.logged) << said;
        EXPECT_EQ(s.ftp_list[3].Index, c.children >= 4 ? 4 : 0);
        EXPECT_EQ(s.smtp_list.ServerPort, 0x5A5A5A5A) << "only the FTP entries are read";
    }
}

TEST(ServerSection, SmtpGroupsArePositionalAndTheServerKeepsAbsentFields) {
    // Starting from a populated record makes the two rules visible: server fields missing from the
    // document keep their old values, while receiver groups missing from it are cleared.
    ServerConfig s = Populated();
    const std::string said = Said([&] {
        EXPECT_EQ(Server_getSmtpsByXml(&s, "<SMTPList ServerPort=\"25\"><G Index=\"9\" ToEmail=\"a@b\"/></SMTPList>"),
                  0);
    });
    EXPECT_NE(SaidBy(said, "Server_getSmtpsByXml", "smtp server count=1, old should be 3\n\n"), std::string::npos)
        << said;
    EXPECT_EQ(s.smtp_list.ServerPort, 25);
    EXPECT_STREQ(s.smtp_list.ServerIP, "smtp.example");
    EXPECT_STREQ(s.smtp_list.Password, "s\"ecret");
    EXPECT_EQ(s.smtp_list.receiver[0].Index, 9);
    EXPECT_STREQ(s.smtp_list.receiver[0].ToEmail, "a@b");
    // This Index was 1 before the call, and the Subject of the last receiver was "alarm <2>".
    EXPECT_EQ(s.smtp_list.receiver[1].Index, 0);
    EXPECT_STREQ(s.smtp_list.receiver[2].Subject, "");
    SMTPList m = s.smtp_list;
    // Here the list lies below another root element and the reader takes the SMTPList record
    // itself. The fourth group is ignored: receiver 2 gets its values from the empty c element,
    // not Index 4 from d.
    EXPECT_EQ(GetSmtpCfgByXml(&m, "<x><SMTPList Auth=\"1\"><a/><b/><c/><d Index=\"4\"/></SMTPList></x>"), 0);
    EXPECT_EQ(m.Auth, 1);
    EXPECT_EQ(m.ServerPort, 25);
    EXPECT_EQ(m.receiver[2].Index, 0);
}

TEST(ServerSection, GroupsAreWrittenWithTheirPositions) {
    ServerConfig s = Populated();
    // The stored values 5, 6 and 7 are not written; the text has 0, 1 and 2 instead. Because of
    // this the populated record numbers its receivers by position, as its round trip would not
    // compare equal otherwise.
    for (int k = 0; k < 3; ++k) s.smtp_list.receiver[k].Index = 5 + k;
    const std::string text = Take(XMLGET_SmtpConfig(&s.smtp_list));
    EXPECT_EQ(text, SmtpListWith("Password=\"s&quot;ecret\""));
    ServerConfig back;
    ASSERT_EQ(Server_getSmtpsByXml(&back, text.c_str()), 0);
    // Once the record has been through the text, a receiver can be found only by its position: 5
    // is gone and 2 gives the last one.
    const std::string said = Said([&] { EXPECT_EQ(GetSmtpServerByID(&back, 5), nullptr); });
    EXPECT_NE(SaidBy(said, "GetSmtpServerByID", "can not find smtp server(id :5)\n"), std::string::npos) << said;
    EXPECT_EQ(GetSmtpServerByID(&back, 2), &back.smtp_list.receiver[2]);
}

TEST(ServerSection, FtpLookUpByIndex) {
    ServerConfig s = Populated();
    // The entries now carry 10, 11, 12 and 11, so the order of the search decides which one is
    // returned.
    s.ftp_list[3].Index = 11;  // a duplicate: the first one is found
    EXPECT_EQ(GetFtpServerByID(&s, 11), &s.ftp_list[1]);
    EXPECT_EQ(GetFtpServerByID(&s, 10), &s.ftp_list[0]);
    // An unknown identifier gives null and a message with the number, and a null record gives null
    // as well.
    const std::string said = Said([&] { EXPECT_EQ(GetFtpServerByID(&s, 99), nullptr); });
    EXPECT_NE(SaidBy(said, "GetFtpServerByID", "can not find ftp server(id :99)\n"), std::string::npos) << said;
    EXPECT_EQ(GetFtpServerByID(nullptr, 0), nullptr);
}

struct SlashCase {
    const char* attr;  // as in the document
    const char* stored;
};

TEST(ServerSection, TestFormStoresTheBackslashForm) {
    const SlashCase cases[] = {
        {"plain", "plain"},
        {"a&gt;b&amp;c&lt;d\\e|f", "a\\>b\\&c\\<d\\\\e\\|f"},
        {"it&apos;s &quot;q&quot;", "it's \"q\""},
        {"", ""},
    };
    for (const SlashCase& c : cases) {
        const std::string doc = std::string("<FTPList><FTPConfig Username=\"") + c.attr + "\" Password=\"" + c.attr +
                                "\" FilePath=\"" + c.attr + "\"/></FTPList>";
        ServerConfig s;
        ASSERT_EQ(Server_getFtpsByXml_test(&s, doc.c_str()), 0);
        EXPECT_STREQ(s.ftp_list[0].Username, c.stored) << c.attr;
        EXPECT_STREQ(s.ftp_list[0].Password, c.stored) << c.attr;
        ServerConfig plain;
        ASSERT_EQ(Server_getFtpsByXml(&plain, doc.c_str()), 0);
        EXPECT_STREQ(s.ftp_list[0].FilePath, plain.ftp_list[0].FilePath) << "only the two names change";
    }
}

TEST(ServerSection, TestFormCutsWholePairs) {
    // 126 plain characters and then a '|': its pair does not fit in 127.
    const std::string name = std::string(126, 'n') + "|x";
    ServerConfig s;
    ASSERT_EQ(Server_getFtpsByXml_test(&s, ("<FTPList><e Username=\"" + name + "\"/></FTPList>").c_str()), 0);
    // The copy ends at the pair that does not fit; the x after it is not stored either, although
    // there would be room for one more character.
    EXPECT_EQ(std::string(s.ftp_list[0].Username), std::string(126, 'n'));
    // Here 125 characters and the two of the pair fill the 127 exactly, so the pair is kept whole
    // and only the x is lost.
    const std::string fits = std::string(125, 'n') + "|x";
    ASSERT_EQ(Server_getFtpsByXml_test(&s, ("<FTPList><e Username=\"" + fits + "\"/></FTPList>").c_str()), 0);
    EXPECT_EQ(std::string(s.ftp_list[0].Username), std::string(125, 'n') + "\\|");
}

// EncryptPwd takes precedence over Password when both are present. Its deciphered text is stored
// without backslashes, "a|b" and not "a\|b", unlike a password given in clear.
TEST(ServerSection, TestFormTakesAnEncipheredPasswordAsDeciphered) {
    doctest::InstallCipherKey();
    char hex[STRING_CIPHER_TEXT_LEN + 1];
    ASSERT_EQ(StringEncrypt("a|b", hex, sizeof hex), 0);
    ServerConfig s;
    const std::string doc = std::string("<FTPList><e Password=\"x|y\" EncryptPwd=\"") + hex + "\"/></FTPList>";
    ASSERT_EQ(Server_getFtpsByXml_test(&s, doc.c_str()), 0);
    EXPECT_STREQ(s.ftp_list[0].Password, "a|b");
}

TEST(ServerSection, ErrorsLeaveTheRecordAlone) {
    ServerConfig s;
    memset(&s, 0x5A, sizeof s);
    // The four readers share one signature, which lets them stand in one braced list. Each gets a
    // text that is not well-formed, which must also be logged, and then a well-formed document
    // without the element it looks for.
    for (auto read : {GetServerCfgByXml, Server_getFtpsByXml, Server_getFtpsByXml_test, Server_getSmtpsByXml}) {
        const std::string said = Said([&] { EXPECT_EQ(read(&s, "<ServerConfig"), -1); });
        EXPECT_NE(said.find("]xml error\r\n\n"), std::string::npos) << said;
        EXPECT_EQ(read(&s, "<Other/>"), -1);
    }
    // The record is filled once before the loop, so this one scan covers all eight failed calls,
    // padding included.
    for (size_t b = 0; b < sizeof s; ++b) ASSERT_EQ(reinterpret_cast<uint8_t*>(&s)[b], 0x5A) << b;
}

TEST(ServerSection, SetAndGetThroughTheConfigurationFile) {
    doctest::InstallCipherKey();
    // The file starts without a ServerConfig, so the set has to add the section to the root
    // element and not just replace one.
    camtest::WriteFile("/mnt/nand/config.xml",
                       "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n</IPCConfig>\r\n");
    const ServerConfig s = Populated();
    ASSERT_EQ(SetServerConfig(&s), 0);
    const std::string file = camtest::ReadFile("/mnt/nand/config.xml");
    EXPECT_EQ(file.find("pw&lt;"), std::string::npos) << "passwords go enciphered to files";
    EXPECT_TRUE(doctest::XmllintAccepts(file));
    // The record is left uninitialised on purpose of the comparison: it can match byte for byte
    // only if the getter clears it before filling it.
    ServerConfig back;
    ASSERT_EQ(GetServerConfig(&back), 0);
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
}

}  // namespace
