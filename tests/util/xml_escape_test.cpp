// The escaping every document writer shares, against xmllint's reading.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/sandbox.h"
#include "util/xml_escape.h"

namespace {

using camcore::AppendEscaped;
using camcore::AppendEscapedKeepingEntities;
using camcore::Unescaped;

// Holds the shared escaping and its reverse against literal text and against what xmllint, an
// independent parser, reads. Escaped and Kept turn the two appending functions into ones that
// return a fresh string. XmllintValue places such a string in an attribute of a small document,
// runs the tool on it and returns the value, or a bracketed text on failure.
std::string Escaped(const std::string& s) {
    std::string out;
    AppendEscaped(&out, s.c_str(), s.size());
    return out;
}

std::string Kept(const std::string& s) {
    std::string out;
    AppendEscapedKeepingEntities(&out, s.c_str(), s.size());
    return out;
}

// The value xmllint reads from <a v="..."/>, by its own parser.
std::string XmllintValue(const std::string& escaped) {
    const std::string path = "/tmp/escape.xml";
    // With ISO-8859-1 declared, a byte above 0x7F is one character and not broken UTF-8. The file
    // is written anew on each call.
    camtest::WriteFile(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"" + escaped + "\"/>");
    FILE* p = popen(("/usr/bin/xmllint --xpath 'string(/a/@v)' " + path + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return "(xmllint failed)";
    std::string out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (!out.empty() && out.back() == '\n') out.pop_back();  // xmllint ends its output with one
    // The exit status is known only after pclose, and a failing one discards whatever was printed.
    return pclose(p) == 0 ? out : "(xmllint refused)";
}

TEST(DocumentEscape, EscapesEntitiesAndWhiteSpaceDropsOtherControls) {
    EXPECT_EQ(Escaped("a\"b&c'd<e>f"), "a&quot;b&amp;c&apos;d&lt;e&gt;f");
    // Raw tabs and line ends in an attribute would be read back as spaces, so they become
    // references. 0x01 and 0x1F vanish, while 0x7F passes through.
    EXPECT_EQ(Escaped("\t\n\r\x01\x1f x\x7f"), "&#9;&#10;&#13; x\x7f");
    std::string out;
    AppendEscaped(&out, "abcdef", 3);
    EXPECT_EQ(out, "abc") << "the bound is the field";
    AppendEscaped(&out, nullptr, 10);
    EXPECT_EQ(out, "abc");
    // xmllint reads back the text (UTF-8 on its output for bytes above 0x7F).
    EXPECT_EQ(XmllintValue(Escaped("a\"b&c'd<e>f \t1\n2")), "a\"b&c'd<e>f \t1\n2");
}

TEST(DocumentEscape, HeldEntitiesAreKeptAndNothingElseEscapesIt) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a&amp;b", "a&amp;b"},
        {"&lt;&gt;&quot;&apos;", "&lt;&gt;&quot;&apos;"},
        {"&#38;&#x26;&#9;", "&#38;&#x26;&#9;"},
        {"a&b", "a&amp;b"},
        {"&amp", "&amp;amp"},
        {"&#1;", "&amp;#1;"},          // a reference no document may hold
        {"&#x100;", "&amp;#x100;"},    // beyond one byte
        {"<\"'>", "&lt;&quot;&apos;&gt;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Kept(c.in), c.out) << c.in;
        // "&amp" without its semicolon becomes "&amp;amp"; a second pass finds a complete entity
        // there and leaves it.
        EXPECT_EQ(Kept(Kept(c.in)), c.out) << "escaping again changes nothing: " << c.in;
        EXPECT_NE(XmllintValue(Kept(c.in)), "(xmllint refused)") << c.in;
    }
}

TEST(DocumentEscape, UnescapedUndoesTheEscaping) {
    for (const std::string s : {"a\"b&c'd<e>f", "\t\r\n", "&amp;", "plain", "\xb0\xa1&"})
        EXPECT_EQ(Unescaped(Escaped(s).c_str(), 1000), s) << s;
    EXPECT_EQ(Unescaped("&#65;&#x42;&unknown;&", 100), "AB&unknown;&");
    // The bound counts escaped characters: five cover the first "&amp;" and nothing of the second.
    EXPECT_EQ(Unescaped("&amp;&amp;", 5), "&");
}

}  // namespace
