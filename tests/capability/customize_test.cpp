/*
 * Checks how customer variants are recognised by marker strings in the customisation flag file.
 * The first tests examine the marker strings themselves: none may hide in another, and two must
 * fit in the shortest head, since the lookups search for plain substrings. The later tests write a
 * code into the flag file and ask CustomizeHasVariant about it with a given head length, or pass
 * text straight to CustomizeTextHasVariant. Because each lookup sees just the first bytes of the
 * file, the position of a marker matters as much as its presence.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "support/sandbox.h"

using camtest::WriteFile;

namespace {

struct Marker {
    int variant;
    const char* text;
};

// Variant 3 has two rows because it needs two markers. Each variant up to CUSTOMER_VARIANT_MAX
// needs a row here, or CodeOf returns an empty code for it and its VariantPresence case fails.
const Marker kAllMarkers[] = {
    {1, CUSTOMER_MARKER_1},   {2, CUSTOMER_MARKER_2},   {3, CUSTOMER_MARKER_3A},
    {3, CUSTOMER_MARKER_3B},  {4, CUSTOMER_MARKER_4},   {5, CUSTOMER_MARKER_5},
    {6, CUSTOMER_MARKER_6},   {7, CUSTOMER_MARKER_7},   {8, CUSTOMER_MARKER_8},
    {9, CUSTOMER_MARKER_9},   {10, CUSTOMER_MARKER_10}, {11, CUSTOMER_MARKER_11},
    {12, CUSTOMER_MARKER_12}, {13, CUSTOMER_MARKER_13}, {14, CUSTOMER_MARKER_14},
    {15, CUSTOMER_MARKER_15},
};

// The whole code for a variant: both markers for variant 3.
std::string CodeOf(int variant) {
    std::string code;
    for (const Marker& m : kAllMarkers)
        if (m.variant == variant) code += (code.empty() ? "" : " ") + std::string(m.text);
    return code;
}

}  // namespace

TEST(CustomerMarkers, NoMarkerIsASubstringOfAnother) {
    for (const Marker& a : kAllMarkers) {
        // An empty marker would be found in every text.
        EXPECT_GT(strlen(a.text), 0u);
        for (const Marker& b : kAllMarkers) {
            // Rows are compared by address, so two different rows holding the same text are still
            // caught.
            if (&a == &b) continue;
            EXPECT_EQ(strstr(a.text, b.text), nullptr) << b.text << " in " << a.text;
        }
    }
}

// The pairs include a marker with itself, so twice the longest marker plus one separator has to
// fit within CUSTOMIZE_CODE_LEN.
TEST(CustomerMarkers, AnyTwoFitInTheShortestCode) {
    // The shortest head read is the customer variant code; two markers and a
    // separator must fit in it (and so in every longer head).
    for (const Marker& a : kAllMarkers)
        for (const Marker& b : kAllMarkers)
            EXPECT_LE(strlen(a.text) + 1 + strlen(b.text), static_cast<size_t>(CUSTOMIZE_CODE_LEN))
                << a.text << " " << b.text;
    // A code joining two markers never shows a third across the join.
    for (const Marker& a : kAllMarkers)
        for (const Marker& b : kAllMarkers) {
            // Joined without a separator, the harder case: the end of one marker and the start of
            // the next could together spell a third.
            std::string joined = std::string(a.text) + b.text;
            for (const Marker& c : kAllMarkers) {
                // Comparing pointers is enough to skip the two joined rows, as the texts were
                // shown to differ by the substring test above.
                if (c.text == a.text || c.text == b.text) continue;
                EXPECT_EQ(joined.find(c.text), std::string::npos) << joined << " shows " << c.text;
            }
        }
}

TEST(CustomerMarkers, MarkerLookupMatchesTheHeader) {
    EXPECT_EQ(CustomizeVariantMarker(0), nullptr);
    EXPECT_EQ(CustomizeVariantMarker(CUSTOMER_VARIANT_MAX + 1), nullptr);
    // The lookup gives just the first of the two markers of variant 3, so finding that string
    // alone does not prove the variant present.
    EXPECT_STREQ(CustomizeVariantMarker(3), CUSTOMER_MARKER_3A);
    for (const Marker& m : kAllMarkers) {
        if (m.variant == 3) continue;
        EXPECT_STREQ(CustomizeVariantMarker(m.variant), m.text);
    }
}

class VariantPresence : public testing::TestWithParam<int> {};

TEST_P(VariantPresence, OnlyItsOwnMarkerCounts) {
    const int variant = GetParam();
    // The line feed after the code must not disturb the match.
    WriteFile(CUSTOMIZE_FLAG_FILE, CodeOf(variant) + "\n");
    for (int v = 1; v <= CUSTOMER_VARIANT_MAX; ++v) {
        EXPECT_EQ(CustomizeHasVariant(v, CUSTOMIZE_CODE_LEN), v == variant ? 1 : 0) << v;
        EXPECT_EQ(CustomizeHasVariant(v, CUSTOMIZE_HEAD_LEN), v == variant ? 1 : 0) << v;
    }
}

// The end of Range is exclusive, hence the + 1 to include the last variant.
INSTANTIATE_TEST_SUITE_P(EveryVariant, VariantPresence, testing::Range(1, CUSTOMER_VARIANT_MAX + 1));

// One marker alone is not enough, but the order of the two and a separator between them do not
// matter.
TEST(VariantThree, NeedsBothMarkers) {
    struct { const char* text; int present; } cases[] = {
        {CUSTOMER_MARKER_3A, 0},
        {CUSTOMER_MARKER_3B, 0},
        {CUSTOMER_MARKER_3A " " CUSTOMER_MARKER_3B, 1},
        {CUSTOMER_MARKER_3B CUSTOMER_MARKER_3A, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CustomizeTextHasVariant(c.text, 3), c.present) << c.text;
}

TEST(VariantText, GroupsTestedTogetherFitInTheCode) {
    const std::string code = CUSTOMER_MARKER_4 " " CUSTOMER_MARKER_8 " " CUSTOMER_MARKER_7
                             " " CUSTOMER_MARKER_9;
    // Stops here if the code is too long, since the lookups below would then fail merely because
    // the tail was cut off.
    ASSERT_LE(code.size(), static_cast<size_t>(CUSTOMIZE_CODE_LEN));
    WriteFile(CUSTOMIZE_FLAG_FILE, code);
    for (int v : {4, 7, 8, 9}) EXPECT_EQ(CustomizeHasVariant(v, CUSTOMIZE_CODE_LEN), 1) << v;
    for (int v : {5, 6, 10, 11}) EXPECT_EQ(CustomizeHasVariant(v, CUSTOMIZE_CODE_LEN), 0) << v;
}

// Variants that one rule tests side by side, with the head that rule reads:
// a device of several of them must be told apart within that head.
struct Group {
    const char* label;
    std::vector<int> variants;
    // Head length in bytes passed to the lookup, which limits how long the joined code may be.
    int len;
};

void PrintTo(const Group& g, std::ostream* os) { *os << g.label; }

class VariantGroup : public testing::TestWithParam<Group> {};

TEST_P(VariantGroup, AllMarkersOfTheGroupAreSeen) {
    const Group& g = GetParam();
    std::string code;
    for (int v : g.variants) code += (code.empty() ? "" : " ") + CodeOf(v);
    // The line feed is left out of the count, because it may fall past the head without harm.
    ASSERT_LE(code.size(), static_cast<size_t>(g.len)) << code;
    WriteFile(CUSTOMIZE_FLAG_FILE, code + "\n");
    // Goes through all variants, not just the group, so that a marker formed by accident in the
    // joined code would show up.
    for (int v = 1; v <= CUSTOMER_VARIANT_MAX; ++v) {
        bool in = std::find(g.variants.begin(), g.variants.end(), v) != g.variants.end();
        EXPECT_EQ(CustomizeHasVariant(v, g.len), in ? 1 : 0) << v;
    }
}

// FlashAndIo holds five markers for its four variants, as variant 3 brings two, and it is tested
// with CUSTOMIZE_HEAD_LEN.
INSTANTIATE_TEST_SUITE_P(
    Rules, VariantGroup,
    testing::Values(Group{"TableOf769", {4, 8, 7}, CUSTOMIZE_CODE_LEN},
                    Group{"GeneralRule", {4, 10, 9, 11}, CUSTOMIZE_CODE_LEN},
                    Group{"TableOf1026", {4, 5}, CUSTOMIZE_CODE_LEN},
                    Group{"TableOf1159", {4, 6}, CUSTOMIZE_CODE_LEN},
                    Group{"Palette", {4, 14}, CUSTOMIZE_CODE_LEN},
                    Group{"MemoryAndOverlay", {11, 13, 12}, CUSTOMIZE_CODE_LEN},
                    Group{"FirmwareCheck", {3}, CUSTOMIZE_CODE_LEN},
                    Group{"NameServers", {4, 1}, CUSTOMIZE_DNS_LEN},
                    Group{"FlashAndIo", {1, 2, 3, 15}, CUSTOMIZE_HEAD_LEN}),
    [](const testing::TestParamInfo<Group>& i) { return std::string(i.param.label); });

TEST(VariantText, BadArgumentsAreAbsent) {
    EXPECT_EQ(CustomizeTextHasVariant(nullptr, 1), 0);
    EXPECT_EQ(CustomizeTextHasVariant(CUSTOMER_MARKER_1, 0), 0);
    // 16 is one past the last variant in kAllMarkers, so this number has to move if a variant is
    // added.
    EXPECT_EQ(CustomizeTextHasVariant(CUSTOMER_MARKER_1, 16), 0);
    // With the marker in the file, the 0 expected next can come only from the zero length.
    WriteFile(CUSTOMIZE_FLAG_FILE, CUSTOMER_MARKER_1);
    EXPECT_EQ(CustomizeHasVariant(1, 0), 0);
    EXPECT_EQ(CustomizeHasVariant(99, 64), 0);
}

struct HeadCase {
    const char* label;
    int len;
    int present;
};

void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.label; }

class ReadLength : public testing::TestWithParam<HeadCase> {};

// Each caller reads its own head length: a marker past it is not seen.
TEST_P(ReadLength, MarkerMustEndWithinTheHead) {
    const HeadCase& c = GetParam();
    // The marker ends at byte 32.
    std::string text = std::string(32 - strlen(CUSTOMER_MARKER_4), '.') + CUSTOMER_MARKER_4 + "\n";
    WriteFile(CUSTOMIZE_FLAG_FILE, text);
    EXPECT_EQ(CustomizeHasVariant(4, c.len), c.present);
}

// The marker ends at byte 32. The code head stops short of that and sees a cut marker, which does
// not count; the DNS head just reaches the last byte.
INSTANTIATE_TEST_SUITE_P(Cases, ReadLength,
                         testing::Values(HeadCase{"Code31", CUSTOMIZE_CODE_LEN, 0},
                                         HeadCase{"Dns32", CUSTOMIZE_DNS_LEN, 1},
                                         HeadCase{"Head64", CUSTOMIZE_HEAD_LEN, 1}),
                         [](const testing::TestParamInfo<HeadCase>& i) { return std::string(i.param.label); });

TEST(CodeRead, MissingFile) {
    camtest::RemoveFile(CUSTOMIZE_FLAG_FILE);
    // The old content must be gone after a failed read, so a caller that ignores the -1 finds an
    // empty string.
    char code[CUSTOMIZE_CODE_LEN + 1] = "x";
    EXPECT_EQ(CustomizeCodeRead(code, CUSTOMIZE_CODE_LEN), -1);
    EXPECT_STREQ(code, "");
    for (int v = 1; v <= CUSTOMER_VARIANT_MAX; ++v) EXPECT_EQ(CustomizeHasVariant(v, 64), 0);
}

TEST(CodeRead, ReadsAtMostLenBytesAndStopsAtNul) {
    WriteFile(CUSTOMIZE_FLAG_FILE, std::string(100, 'z'));
    // Eight spare bytes of filler: the terminator goes to index CUSTOMIZE_CODE_LEN, and the byte
    // after it must stay '#'.
    std::vector<char> code(CUSTOMIZE_CODE_LEN + 8, '#');
    EXPECT_EQ(CustomizeCodeRead(code.data(), CUSTOMIZE_CODE_LEN), CUSTOMIZE_CODE_LEN);
    EXPECT_EQ(std::string(code.data()), std::string(CUSTOMIZE_CODE_LEN, 'z'));
    EXPECT_EQ(code[CUSTOMIZE_CODE_LEN + 1], '#');  // nothing written past len + 1

    // The explicit length, 3 for "ab" and the NUL plus the marker, is needed because a string
    // built from the literal alone would end at the NUL and lose the marker.
    WriteFile(CUSTOMIZE_FLAG_FILE, std::string("ab\0" CUSTOMER_MARKER_2, 3 + strlen(CUSTOMER_MARKER_2)));
    EXPECT_EQ(CustomizeCodeRead(code.data(), 30), 2);
    EXPECT_STREQ(code.data(), "ab");
    // The marker lies after the NUL, so it is not found although more of the file is within the
    // head length.
    EXPECT_EQ(CustomizeHasVariant(2, CUSTOMIZE_HEAD_LEN), 0);

    // A zero length and a null buffer are reported like a missing file, with -1.
    EXPECT_EQ(CustomizeCodeRead(code.data(), 0), -1);
    EXPECT_EQ(CustomizeCodeRead(nullptr, 5), -1);
}
