// Text scanning, trimming and XML escaping.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ixml.h>

#include <string>
#include <vector>

#include "camcore/util.h"

// Pins down the text helpers with tables of input and expected result. The scanners are judged by
// the index they return, with -1 when nothing is found. The trimmers each get their own writable
// copy, so one result cannot colour the next. The XML escaper writes to a separate buffer and then
// over its own input, and ixml must read the original text back from what it made. Address text is
// held against inet_ntoa for the same value.
TEST(TextScan, FindCharWithAndWithoutQuotes) {
    struct {
        const char* s;
        char c;
        int first_plain, first_quoted, last_plain, last_quoted;
    } cases[] = {
        {"name=\"a:b\"", ':', 7, -1, 7, -1},            // the only colon is quoted
        {"k:\"x:y\":v", ':', 1, 1, 7, 7},
        {"\"a:b\" c:d \"e:f\"", ':', 2, 7, 12, 7},
        {"\"unterminated:", ':', 13, -1, 13, -1},
        {"no match", ':', -1, -1, -1, -1},
        {"", ':', -1, -1, -1, -1},
        {"say \"hi\"", '"', 4, 4, 7, 4},  // a quote is found where it opens
    };
    // The last argument 1 hides colons between quotes. In "a:b" c:d "e:f" they stand at 2, 7 and
    // 12: plain search gives 2 first and 12 last, quoted search gives 7 both ways. A quote that
    // never closes hides the rest of the text.
    for (const auto& c : cases) {
        EXPECT_EQ(strFindChar(c.s, c.c, 0), c.first_plain) << c.s;
        EXPECT_EQ(strFindChar(c.s, c.c, 1), c.first_quoted) << c.s;
        EXPECT_EQ(strFindLastChar(c.s, c.c, 0), c.last_plain) << c.s;
        EXPECT_EQ(strFindLastChar(c.s, c.c, 1), c.last_quoted) << c.s;
    }
    EXPECT_EQ(strFindChar(nullptr, 'a', 0), -1);
}

TEST(TextScan, SpacesAndOtherChars) {
    EXPECT_EQ(strFindNoSpace(" \t x"), 3);
    EXPECT_EQ(strFindNoSpace(" \t "), -1);
    EXPECT_EQ(strFindNoSpace("\nx"), 0);  // only blanks and tabs count
    EXPECT_EQ(strFindSpace("ab\tc d"), 2);
    EXPECT_EQ(strFindSpace("abc"), -1);
    // Gives the index of the first character that differs from the given one, here the 1 after
    // three zeros.
    EXPECT_EQ(strFindOtherChar("000120", '0'), 3);
    EXPECT_EQ(strFindOtherChar("000", '0'), -1);
}

TEST(TextScan, TrimAndRemove) {
    struct {
        const char* in;
        const char* tail;
        const char* head;
        int trim_space_len;
    } cases[] = {
        {"abc \t ", "abc", "abc \t ", 3},
        {"  \t\nabc\r\n", "  \t\nabc", "abc\r\n", 9},
        {"   ", " ", "", 0},  // the tail trim keeps the first character
        {"\n", "\n", "", 1},
        {"", "", "", 0},
        {"x", "x", "x", 1},
    };
    for (const auto& c : cases) {
        std::string a = c.in, b = c.in, d = c.in;
        EXPECT_STREQ(string_trim_tail(&a[0]), c.tail) << '"' << c.in << '"';
        EXPECT_STREQ(string_trim_head(&b[0]), c.head) << '"' << c.in << '"';
        // The return value is the new length, and the string must end there. The second row has 9
        // characters and stays at 9: leading blanks and the closing CR LF are left alone, while
        // string_trim_tail removes that CR LF.
        EXPECT_EQ(strTrimSpace(&d[0]), c.trim_space_len) << '"' << c.in << '"';
        EXPECT_EQ(strlen(d.c_str()), static_cast<size_t>(c.trim_space_len));
    }
    char s[] = "a-b--c-";
    EXPECT_STREQ(string_remove(s, '-'), "abc");
}

TEST(XmlEscape, EntitiesAndPlacement) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"it's >", "it&apos;s &gt;"},
        {"plain", "plain"},
        {"", ""},
        {"\"\"\"", "&quot;&quot;&quot;"},
    };
    for (const auto& c : cases) {
        // The longest entities, &quot; and &apos;, take six characters, so three quotes need 18
        // plus the terminator. The '#' fill means that the terminator has to come from the call
        // itself, even for empty input.
        std::vector<char> out(6 * strlen(c.in) + 1, '#');
        EXPECT_STREQ(copy_with_escape(out.data(), c.in), c.out);
        // The same buffer as input and output.
        std::vector<char> same(6 * strlen(c.in) + 1, '\0');
        // The result grows over its own source here. A plain forward copy would overwrite the
        // second quote of """ while writing the first &quot;.
        strcpy(same.data(), c.in);
        EXPECT_STREQ(copy_with_escape(same.data(), same.data()), c.out);
    }
    // Starts non-empty, so the check fails unless a null source still ends the output at its first
    // byte.
    char out[4] = "xyz";
    EXPECT_STREQ(copy_with_escape(out, nullptr), "");
}

TEST(XmlEscape, IxmlReadsBackTheOriginalText) {
    const std::string texts[] = {"p&ss<w>\"o'rd", "&amp; already", "a\"b", "<>&'\"", "plain text"};
    for (const auto& t : texts) {
        std::vector<char> esc(6 * t.size() + 1);
        copy_with_escape(esc.data(), t.c_str());
        // The same escaped text goes between double and single quotes, so either kind left bare
        // would end its attribute early.
        std::string doc = std::string("<Account Password=\"") + esc.data() + "\" Name='" + esc.data() + "'/>";
        IXML_Document* d = ixmlParseBuffer(doc.c_str());
        ASSERT_NE(d, nullptr) << doc;
        IXML_NodeList* list = ixmlDocument_getElementsByTagName(d, "Account");
        ASSERT_NE(list, nullptr);
        auto* el = reinterpret_cast<IXML_Element*>(ixmlNodeList_item(list, 0));
        // The returned text belongs to the document, so it is compared before the document is
        // freed.
        EXPECT_STREQ(ixmlElement_getAttribute(el, "Password"), t.c_str());
        EXPECT_STREQ(ixmlElement_getAttribute(el, "Name"), t.c_str());
        ixmlNodeList_free(list);
        ixmlDocument_free(d);
    }
}

TEST(IpText, EqualsInetNtoa) {
    for (const char* ip : {"0.0.0.0", "192.168.1.10", "255.255.255.255", "10.0.200.3"}) {
        in_addr a;
        ASSERT_EQ(inet_aton(ip, &a), 1);
        // s_addr is handed over in network byte order, just as inet_aton stored it.
        EXPECT_STREQ(GetIpAddrStr(a.s_addr), inet_ntoa(a));
        EXPECT_STREQ(GetIpAddrStr(a.s_addr), ip);
    }
}
