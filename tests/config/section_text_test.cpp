// Writer output against a parser no one here wrote, over many records:
// whatever bytes a raw record holds, the text is well-formed, reads back to
// the record (less what XML cannot carry) and is written again unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"

namespace {

using doctest::Take;

// What the reader gives back for a field's bytes: the text up to the first
// NUL within the field, cut to size - 1, without control bytes other than
// tab, line feed and carriage return.
std::string Expected(const char* field, size_t size) {
    std::string out;
    for (size_t k = 0; k < size && field[k] != '\0'; ++k) {
        const unsigned char c = static_cast<unsigned char>(field[k]);
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out.push_back(field[k]);
    }
    if (out.size() > size - 1) out.resize(size - 1);
    return out;
}

TEST(SectionText, RandomRecordsGiveWellFormedTextThatRoundTrips) {
    std::mt19937 rng(20261222);
    // Printable ASCII with the five entity characters over-weighted, plus
    // control bytes; bytes of 0x80 and above need a charset and are covered
    // by the GB2312 cases elsewhere.
    const std::string alphabet = std::string("\"&'<>\"&'<>\t\r\n\x01\x1f\x7f ") + "abcXYZ019=/;#%";
    std::string all = "<all>\r\n";
    for (int n = 0; n < 200; ++n) {
        MiscConfig misc;
        for (char& c : misc.Language) c = alphabet[rng() % alphabet.size()];
        if (rng() % 2 == 0) misc.Language[rng() % sizeof misc.Language] = '\0';
        MaintainConfig m;
        m.Enable = static_cast<int32_t>(rng());
        m.Day = static_cast<int32_t>(rng() % 8);
        m.Time = {static_cast<uint8_t>(rng() % 24), static_cast<uint8_t>(rng() % 60), static_cast<uint8_t>(rng() % 60)};
        m.reserved = 0;
        AlowIpConfig a;
        a.Enable = static_cast<int32_t>(rng());
        a.ipaddr1 = static_cast<uint32_t>(rng()) | 1u;  // keeps Enable as written
        a.ipaddr2 = static_cast<uint32_t>(rng());
        a.ipaddr3 = static_cast<uint32_t>(rng());
        a.ipaddr4 = static_cast<uint32_t>(rng());
        a.ipaddr5 = static_cast<uint32_t>(rng());

        const std::string misc_text = Take(XMLGET_SysMiscConfig(&misc));
        const std::string m_text = Take(XMLGET_SysMaintainConfig(&m));
        const std::string a_text = Take(XMLGET_SysAlowIpConfig(&a));
        all += misc_text + m_text + a_text;

        MiscConfig misc_back = {};
        ASSERT_EQ(System_getMiscCfgByXml(&misc_back, misc_text.c_str()), 0) << misc_text;
        EXPECT_EQ(std::string(misc_back.Language), Expected(misc.Language, sizeof misc.Language)) << misc_text;
        // A field without terminator is written whole (the bound is the
        // field) but read back cut to size - 1, as every text field is.
        if (strnlen(misc.Language, sizeof misc.Language) < sizeof misc.Language) {
            EXPECT_EQ(Take(XMLGET_SysMiscConfig(&misc_back)), misc_text);
        }

        MaintainConfig m_back = {};
        ASSERT_EQ(System_getMaintainCfgByXml(&m_back, m_text.c_str()), 0);
        EXPECT_EQ(memcmp(&m_back, &m, sizeof m), 0) << m_text;

        AlowIpConfig a_back = {};
        ASSERT_EQ(System_getAlowIpByXml(&a_back, a_text.c_str()), 0);
        EXPECT_EQ(memcmp(&a_back, &a, sizeof a), 0) << a_text;
        EXPECT_EQ(Take(XMLGET_SysAlowIpConfig(&a_back)), a_text);
    }
    all += "</all>\r\n";
    EXPECT_TRUE(doctest::XmllintAccepts(all));
}

}  // namespace
