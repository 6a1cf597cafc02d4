// Parsing stored documents: bytes kept as they are, bounds, malformed text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"
#include "util/xml_doc.h"

namespace {

using camcore::xml::Bytes;
using camcore::xml::kMaxDepth;
using camcore::xml::kMaxDocumentBytes;
using camcore::xml::Parse;
using camcore::xml::WellFormed;

// The bytes of attribute `name` of the first element `element`.
std::string AttributeBytes(const std::string& text, const char* element, const char* name) {
    // The caller owns the parsed document. The placeholder results differ from each other and from
    // an empty string, so a failed comparison shows whether parsing, the element or the attribute
    // was at fault.
    IXML_Document* doc = Parse(text);
    if (doc == nullptr) return "(not parsed)";
    std::string value = "(absent)";
    IXML_NodeList* list = ixmlDocument_getElementsByTagName(doc, element);
    if (list != nullptr) {
        const char* v = ixmlElement_getAttribute(reinterpret_cast<IXML_Element*>(ixmlNodeList_item(list, 0)), name);
        // The value still belongs to the document, so it is copied into the string before
        // ixmlDocument_free.
        if (v != nullptr) value = Bytes(v);
        ixmlNodeList_free(list);
    }
    ixmlDocument_free(doc);
    return value;
}

std::string Nested(int depth) {
    std::string s;
    for (int k = 0; k < depth; ++k) s += "<e>";
    for (int k = 0; k < depth; ++k) s += "</e>";
    return s;
}

TEST(DocumentParse, BytesComeBackUnchanged) {
    // No conversion follows the declared encoding. Character references differ by size: &#200;
    // gives the single byte 0xC8, but &#20013; gives the three UTF-8 bytes of that character. The
    // literal "\x1f" "b" is split because the compiler would otherwise read b as another hex
    // digit.
    struct Case {
        const char* value;  // as in the document
        std::string bytes;  // as read
    } cases[] = {
        {"\xb1\xea\xcc\xe2", "\xb1\xea\xcc\xe2"},                    // GB2312
        {"\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87"},    // UTF-8
        {"\x80\xff\xc3", "\x80\xff\xc3"},                            // neither
        {"a\x01\x1f" "b", "a\x01\x1f" "b"},                          // control bytes
        {"&quot;&amp;&apos;&lt;&gt;", "\"&'<>"},
        {"&#200;&#65;", "\xc8" "A"},
        {"&#20013;", "\xe4\xb8\xad"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<a t=\"") + c.value +
                                 "\">" + c.value + "</a>";
        EXPECT_EQ(AttributeBytes(text, "a", "t"), c.bytes) << c.value;
    }
    // A title in GB2312 through the whole configuration file.
    camtest::WriteFile("/tmp/c.xml", "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n"
                                     "<ConfigVersion Version=\"\xb0\xe6\xb1\xbe\"></ConfigVersion>\r\n<SystemConfig>\r\n"
                                     "<MiscConfig\r\nLanguage=\"\xd6\xd0\xce\xc4\"\r\n/>\r\n</SystemConfig>\r\n"
                                     "</IPCConfig>\r\n");
    std::unique_ptr<GlobalConfig> c(new GlobalConfig);
    ASSERT_EQ(ParseConfigXML("/tmp/c.xml", c.get()), 0);
    EXPECT_STREQ(c->ConfigVersion, "\xb0\xe6\xb1\xbe");
    EXPECT_STREQ(c->system_config.misc_config.Language, "\xd6\xd0\xce\xc4");
}

TEST(DocumentParse, RepeatedAttributesKeepTheLastValue) {
    // The repeat is accepted and replaces the earlier value, whichever quotes it uses. The
    // attribute between the two keeps its own.
    EXPECT_EQ(AttributeBytes("<a x=\"1\" y=\"2\" x='3'/>", "a", "x"), "3");
    EXPECT_EQ(AttributeBytes("<a x=\"1\" y=\"2\" x='3'/>", "a", "y"), "2");
}

TEST(DocumentParse, DepthIsBounded) {
    EXPECT_TRUE(WellFormed(Nested(kMaxDepth).c_str(), Nested(kMaxDepth).size()));
    EXPECT_FALSE(WellFormed(Nested(kMaxDepth + 1).c_str(), Nested(kMaxDepth + 1).size()));
    // At seven characters a level this is 1.4 million bytes of nested tags. Parse must return null
    // for it without using up the stack.
    const std::string deep = Nested(200000);
    EXPECT_EQ(Parse(deep), nullptr);
}

TEST(DocumentParse, SizeAndElementCountAreBounded) {
    // Just at the limit, padded with white space, is accepted.
    std::string text = "<a/>";
    // White space after the root is allowed, so padding changes only the length. This text is
    // exactly at the limit, and one more blank must be refused.
    text.resize(kMaxDocumentBytes, ' ');
    EXPECT_TRUE(WellFormed(text.data(), text.size()));
    text.push_back(' ');
    EXPECT_FALSE(WellFormed(text.data(), text.size()));
    camtest::WriteFile("/tmp/c.xml", "<IPCConfig>" + text + "</IPCConfig>");
    std::unique_ptr<GlobalConfig> c(new GlobalConfig);
    EXPECT_EQ(ParseConfigXML("/tmp/c.xml", c.get()), -1);

    // Elements: 128 groups of 64 is the most; one more is refused.
    std::string group = "<g>";
    // The g element itself is the 64th of its group.
    for (int k = 0; k < 63; ++k) group += "<e/>";
    group += "</g>";
    std::string many = "<r>";
    for (int g = 0; g < 127; ++g) many += group;
    EXPECT_TRUE(WellFormed((many + "<x/></r>").c_str(), many.size() + 8));  // 1 + 127 * 64 + 1 = 8130
    // The root and 127 groups make 8129 elements, and 70 more make 8199, past the limit of 128 *
    // 64 = 8192. The added 4 is the length of "</r>".
    for (int k = 0; k < 70; ++k) many += "<e/>";
    EXPECT_FALSE(WellFormed((many + "</r>").c_str(), many.size() + 4));
}

TEST(DocumentParse, MalformedTextIsRefused) {
    // Names must match in case, a DOCTYPE is refused even without entities, and only white space
    // and comments may follow the root. In the last entry the end tag inside CDATA is mere text,
    // so the root is left with an empty end tag.
    const char* bad[] = {
        "",
        "   ",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "</a>",
        "<a/></a>",
        "<a x=1/>",
        "<a x=\"1\"y=\"2\"/>",
        "<a x=\"1/>",
        "<a x/>",
        "<a =\"1\"/>",
        "< a/>",
        "<a/><b/>",
        "<!DOCTYPE a [<!ENTITY e \"zz\">]><a x=\"&e;\"/>",
        "<!DOCTYPE a><a/>",
        "<a><!-- open </a>",
        "<?xml version=\"1.0\"",
        "<![CDATA[x]]><a/>",
        "<a>&bogus;</a>",
        "<a x=\"<\"/>",
        "<a/>x",
        "x<a/>",
        "<a/>\x8a",
        "<a/>&amp;",
        "<a/><!-- c --><b/>",
        "<a></>",
        "<a></a b>",
        "<a><b></B></a>",
        "<IPCConfig><![CDATA[x\n</IPCConfig>-<]]></>",
    };
    for (const char* t : bad) EXPECT_FALSE(WellFormed(t, strlen(t))) << t;
    // A null pointer must be refused before the length is used, since no bytes stand behind the 4.
    EXPECT_FALSE(WellFormed(nullptr, 4));
    // These mark the other side of the rules: a byte order mark is skipped, ">" may stand in a
    // value though "<" may not, and CDATA may hold anything that looks like markup, even the
    // root's own end tag.
    const char* good[] = {
        "<a/>",
        "\xef\xbb\xbf<a/>",
        "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<a>\r\n<b\r\nx=\"1\"\r\n/>\r\n</a>\r\n",
        "<a x = '1'\t y=\"2\" ></a >",
        "<a><!----><![CDATA[<x>]]></a>",
        "<a x=\">\"/>",
        "\r\n <a/>\r\n\t<!-- after -->\r\n",
        "<IPCConfig><![CDATA[1\xc3\n</IPCConfig>c<]]></IPCConfig>",
        "<a><![CDATA[]]><![CDATA[&amp;<b x='1'/>]]></a>",
    };
    for (const char* t : good) EXPECT_TRUE(WellFormed(t, strlen(t))) << t;
    // The text ends at a NUL, as the documents are C strings.
    const char with_nul[] = "<a/>\0garbage";
    // The length passed covers the bytes after the NUL, 12 in all. If they were parsed, they would
    // be text after the root and the document would be refused.
    EXPECT_TRUE(WellFormed(with_nul, sizeof with_nul - 1));
}

// Every prefix of a document is handled (parsed or refused) without harm,
// and only the whole text reads as the document.
TEST(DocumentParse, TruncatedDocumentsAreRefused) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n<ConfigVersion Version=\"v\"></ConfigVersion>\r\n"
        "<SystemConfig>\r\n<MiscConfig\r\nLanguage=\"\xd6\xd0\"\r\n/>\r\n</SystemConfig>\r\n</IPCConfig>\r\n";
    // The document is complete at its last ">", so the prefixes that lack only some of the final
    // CRLF are still accepted.
    const size_t complete = text.rfind('>') + 1;
    // The pointer leads into the full text, so there is no NUL at n. A parser that looked past the
    // given length would find the rest of the document and accept a prefix it should refuse.
    for (size_t n = 0; n < text.size(); ++n) EXPECT_EQ(WellFormed(text.data(), n), n >= complete) << n;
}

}  // namespace
