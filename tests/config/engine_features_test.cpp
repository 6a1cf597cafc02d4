// The engine's kinds of rules on a small record of its own: widths and
// signs, repeated children with a count, positional children, conditional
// attributes, hexadecimal text, fixed values, hooks and passwords.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "camcore/util.h"
#include "config/section_engine.h"
#include "util/xml_doc.h"
#include "config/document_support.h"

namespace {

using namespace camcore::cfg;

// Describes one record, Rec, with a row for each kind of rule and moves it between bytes and text
// with Write and ReadFromText. Populated and kGolden are the two sides of the same example, and
// ReadText reads into a record filled with junk so that untouched fields show. RecAfter hands what
// it saw to the tests through globals, which are reset or overwritten by each read. The password
// tests set up the cipher key file before they write in mode 1, as enciphering depends on it.
struct Entry {
    char name[16];
    int32_t value;  // -1: not given
};

struct Clock {
    uint8_t on;
    uint8_t h;
};

// There is no count beside the array, so both clocks are written each time, even one that is all
// zero.
struct Clocks {
    Clock clock[2];
};

// The integer fields differ in width and sign, so a row that read or wrote the wrong size would
// spoil its neighbour or change the printed number.
struct Rec {
    int32_t i;
    uint8_t b;
    int8_t sb;
    uint16_t u16;
    int16_t s16;
    uint8_t time[3];
    uint8_t pad;
    uint32_t u;
    char text[12];
    char hex[8];
    char pwd[40];
    int32_t count;
    Entry entries[3];
    Clocks clocks;
    uint8_t reserved[4];
};

bool g_seen_u16 = false;
int g_after_calls = 0;
int g_mode = -1;
// Runs once the record has been read. It keeps the call count, whether u16 was given and the mode,
// as the test cannot look into the context itself.
void RecAfter(uint8_t*, ReadCtx& ctx) {
    ++g_after_calls;
    g_seen_u16 = ctx.Present("u16");
    g_mode = ctx.mode;
}

// The default and the condition belong together: -1 is left out on writing, and a missing value
// reads back as -1, so the round trip loses nothing.
CFG_ELEMENT(kEntry, Entry, "E",
    CFG_TEXT(name),
    CFG_INT(value).Default(-1).When(CFG_IF(value, kNe, -1)))
    .Open(" ").Sep(" ").Clear();

// Described over Rec and not over a type of its own, so that its row can reach both entries and
// count. CFG_SAME in kRec then passes it the same record.
CFG_ELEMENT(kList, Rec, "List",
    CFG_CHILD(entries, kEntry).Count(CFG_COUNT(count)));

CFG_ELEMENT(kClock, Clock, "clock",
    CFG_INT(on),
    CFG_INT(h))
    .Open(" ").Sep(" ");

// Children are matched by their order and not by their name.
CFG_ELEMENT(kClocks, Clocks, "Clocks",
    CFG_CHILD(clock, kClock).Positional());

// The rows fix the order of the text. Post takes the place of the usual separator, whereas
// CFG_LITERAL adds to it, hence the blank line after t in kGolden.
CFG_ELEMENT(kRec, Rec, "R",
    CFG_CONST("Version", "2.0"),
    CFG_INT(i),
    CFG_INT(b),
    CFG_INT(sb),
    CFG_INT(u16).Post("\r\n"),
    CFG_INT(s16),
    CFG_TIME(time).Named("t").ZeroPad(),
    CFG_LITERAL("\r\n"),
    CFG_INT(u),
    CFG_TEXT(text),
    CFG_HEX(hex),
    CFG_PASSWORD(pwd),
    CFG_SAME(kList),
    CFG_CHILD(clocks, kClocks),
    CFG_RESERVED(reserved))
    .Clear().AfterRead(RecAfter);

// Values near the limits: 200 does not fit a signed byte, 3000000000 does not fit a signed 32-bit
// integer, and -32768 is the lowest 16-bit value. The second entry holds -1, so its value is not
// written.
Rec Populated() {
    Rec r = {};
    r.i = -123456;
    r.b = 200;
    r.sb = -5;
    r.u16 = 65535;
    r.s16 = -32768;
    r.time[0] = 8;
    r.time[1] = 7;
    r.time[2] = 6;
    r.u = 3000000000u;
    strcpy(r.text, "a&b");
    strcpy(r.hex, "\xe4\xb8\xad");
    strcpy(r.pwd, "secret");
    r.count = 2;
    strcpy(r.entries[0].name, "ScanOn");
    r.entries[0].value = 50;
    strcpy(r.entries[1].name, "Preset");
    r.entries[1].value = -1;
    r.clocks.clock[0].on = 1;
    r.clocks.clock[0].h = 7;
    r.clocks.clock[1].h = 23;
    return r;
}

const char kGolden[] =
    "<R\r\nVersion=\"2.0\"\r\ni=\"-123456\"\r\nb=\"200\"\r\nsb=\"-5\"\r\nu16=\"65535\"\r\ns16=\"-32768\"\r\n"
    "t=\"08:07:06\"\r\n\r\nu=\"3000000000\"\r\ntext=\"a&amp;b\"\r\nhex=\"e4b8ad\"\r\nPassword=\"secret\"\r\n>\r\n"
    "<List>\r\n<E name=\"ScanOn\" value=\"50\" />\r\n<E name=\"Preset\" />\r\n</List>\r\n"
    "<Clocks>\r\n<clock on=\"1\" h=\"7\" />\r\n<clock on=\"0\" h=\"23\" />\r\n</Clocks>\r\n</R>\r\n";

// The fill makes a field that the reader neither clears nor sets come back as 0x77 bytes and not
// as a plausible zero.
Rec ReadText(const std::string& text, int mode = 0) {
    Rec r;
    memset(&r, 0x77, sizeof r);
    EXPECT_EQ(ReadFromText(kRec, text.c_str(), &r, mode, "test"), 0) << text;
    return r;
}

TEST(EngineFeatures, WritesGoldenTextAndReadsItBack) {
    const Rec r = Populated();
    std::string text;
    ASSERT_TRUE(Write(kRec, &r, 0, &text));
    EXPECT_EQ(text, kGolden);
    EXPECT_TRUE(doctest::XmllintAccepts(text));

    g_after_calls = 0;
    const Rec back = ReadText(text, 3);
    EXPECT_EQ(g_after_calls, 1);
    EXPECT_TRUE(g_seen_u16);
    EXPECT_EQ(g_mode, 3);
    // Compares padding and reserved bytes too, which works because .Clear() wipes the 0x77 fill
    // before the attributes are read.
    EXPECT_EQ(memcmp(&back, &r, sizeof r), 0);
    std::string again;
    ASSERT_TRUE(Write(kRec, &back, 0, &again));
    EXPECT_EQ(again, text);
}

// A count of 1000 is cut to the three entries the array holds, and -4 writes none. The third entry
// is all zero and shows value="0", since only -1 is left out.
TEST(EngineFeatures, CountsAreClampedAndRebuiltFromEntries) {
    Rec r = Populated();
    r.count = 1000;  // from a raw record of another process
    std::string text;
    ASSERT_TRUE(Write(kRec, &r, 0, &text));
    EXPECT_NE(text.find("<List>\r\n<E name=\"ScanOn\" value=\"50\" />\r\n<E name=\"Preset\" />\r\n<E name=\"\" value=\"0\" />\r\n</List>"),
              std::string::npos);
    r.count = -4;
    text.clear();
    ASSERT_TRUE(Write(kRec, &r, 0, &text));
    EXPECT_NE(text.find("<List>\r\n</List>"), std::string::npos);

    // Five entries in the text: three kept, each started from its defaults.
    const Rec back = ReadText("<R><List><E name=\"a\"/><E/><x/><E value=\"4\"/><E/><E/></List></R>");
    // The x element is not an entry and takes no slot, so the entry with value 4 is the third and
    // lands at index 2.
    EXPECT_EQ(back.count, 3);
    EXPECT_STREQ(back.entries[0].name, "a");
    EXPECT_EQ(back.entries[0].value, -1);
    EXPECT_EQ(back.entries[2].value, 4);
}

TEST(EngineFeatures, PositionalChildrenTakeAnyName) {
    const Rec back = ReadText("<R><Clocks><a on=\"1\" h=\"300\"/><b h=\"2\"/><c h=\"9\"/></Clocks></R>");
    EXPECT_EQ(back.clocks.clock[0].on, 1);
    // 300 is 256 + 44, so the byte keeps 44. The third child has no slot left and is dropped.
    EXPECT_EQ(back.clocks.clock[0].h, 300 & 0xFF);
    EXPECT_EQ(back.clocks.clock[1].h, 2);
}

TEST(EngineFeatures, NumbersFollowTheDocumentConversions) {
    EXPECT_EQ(ParseInt("  -12abc"), -12);
    EXPECT_EQ(ParseInt("+7"), 7);
    EXPECT_EQ(ParseInt("abc"), 0);
    EXPECT_EQ(ParseInt(""), 0);
    EXPECT_EQ(ParseInt("99999999999"), INT32_MAX);
    EXPECT_EQ(ParseInt("-99999999999"), INT32_MIN);
    EXPECT_EQ(ParseUInt("4294967295"), 4294967295u);
    EXPECT_EQ(ParseUInt("-1"), 4294967295u);
    // A negative number wraps around: 4294967296 - 5 = 4294967291. One that is too large stops at
    // the maximum instead.
    EXPECT_EQ(ParseUInt("-5"), 4294967291u);
    EXPECT_EQ(ParseUInt("99999999999"), 4294967295u);
    EXPECT_EQ(ParseUInt(" 12x"), 12u);

    // Fields keep the low bits of what was read.
    const Rec back = ReadText("<R b=\"257\" sb=\"255\" u16=\"-1\" s16=\"40000\" hex=\"E4B8a\" text=\"0123456789abcdef\"/>");
    // 257 is 0x101 and keeps 0x01. In the same way 255 becomes -1 in a signed byte, and 40000
    // becomes 40000 - 65536 = -25536 in 16 signed bits.
    EXPECT_EQ(back.b, 1);
    EXPECT_EQ(back.sb, -1);
    EXPECT_EQ(back.u16, 65535);
    EXPECT_EQ(back.s16, static_cast<int16_t>(40000));
    EXPECT_STREQ(back.hex, "\xe4\xb8");  // an odd last digit is ignored
    // The field has 12 bytes, so 11 characters and the terminator fit.
    EXPECT_STREQ(back.text, "0123456789a");
}

TEST(EngineFeatures, ConstAndLiteralAreNotRead) {
    const Rec back = ReadText("<R Version=\"9\" i=\"1\" i=\"2\"/>");
    EXPECT_EQ(back.i, 2) << "the later of two equal attributes wins";
}

// Mode 1: the enciphered form only; characters past 16 go in one extra
// attribute that older readers ignore, and read back whole.
TEST(EngineFeatures, PasswordsAreEncipheredWithoutLoss) {
    doctest::InstallCipherKey();
    Rec r = Populated();
    // Fills pwd to its last byte: 39 characters and the terminator make 40.
    strcpy(r.pwd, "0123456789abcdefGHIJKLMNOPQRSTUVWXYZ+-*");  // 39 characters
    std::string text;
    ASSERT_TRUE(Write(kRec, &r, 1, &text));
    EXPECT_EQ(text.find("Password="), std::string::npos);
    EXPECT_EQ(text.find(r.pwd), std::string::npos);
    char first[33] = {};
    ASSERT_EQ(StringEncrypt(r.pwd, first, sizeof first), 0);
    EXPECT_NE(text.find(std::string("EncryptPwd=\"") + first + "\"\r\nEncryptPwdExt=\""), std::string::npos);
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    const Rec back = ReadText(text);
    EXPECT_STREQ(back.pwd, r.pwd);

    // What an older reader sees: the first 16 characters.
    char old_reader[17] = {};
    ASSERT_EQ(StringDecrypt(first, old_reader, sizeof old_reader), 0);
    EXPECT_STREQ(old_reader, "0123456789abcdef");

    // A short password has no extra attribute; Password is read as text.
    strcpy(r.pwd, "short");
    text.clear();
    ASSERT_TRUE(Write(kRec, &r, 1, &text));
    EXPECT_EQ(text.find("EncryptPwdExt"), std::string::npos);
    EXPECT_STREQ(ReadText(text).pwd, "short");
    EXPECT_STREQ(ReadText("<R Password=\"p&amp;w\"/>").pwd, "p&w");
    // A bad cipher text is reported and leaves the field empty, even after a
    // Password in the same element.
    for (const char* attrs : {"EncryptPwd=\"abc\"", "Password=\"clear\" EncryptPwd=\"0123456789abcdef0123456789abcdeX\""}) {
        Rec back;
        // The first text is too short and the second ends in a character that is no hexadecimal
        // digit. Both must be reported, not passed over.
        const std::string said = doctest::Said([&] { back = ReadText(std::string("<R ") + attrs + "/>"); });
        EXPECT_STREQ(back.pwd, "") << attrs;
        const size_t at = said.find("]decrypt ");
        EXPECT_TRUE(at != std::string::npos && said.find(" error.\n", at) != std::string::npos) << said;
    }
}

TEST(EngineFeatures, FailedEncipheringWritesNoClearPassword) {
    doctest::BreakCipherKey();
    const Rec r = Populated();
    std::string text;
    const std::string said = doctest::Said([&] { EXPECT_FALSE(Write(kRec, &r, 1, &text)); });
    const size_t at = said.find("]Encrypt ");
    EXPECT_TRUE(at != std::string::npos && said.find(" error.\n", at) != std::string::npos) << said;
    EXPECT_EQ(said.find("secret"), std::string::npos) << "the password is never logged";
    // The text is checked even though Write failed, since a partly filled buffer must not hold the
    // password either.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(WriteToHeap(kRec, &r, 1), nullptr);
    char* clear = WriteToHeap(kRec, &r, 0);  // replies carry the clear form
    ASSERT_NE(clear, nullptr);
    EXPECT_NE(strstr(clear, "Password=\"secret\""), nullptr);
    free(clear);
}

}  // namespace
