// Every registered element against its record: the description covers every
// byte that is not reserved, and random records make the round trip
// write -> read -> write reach a fixed point with well-formed text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/document_support.h"
#include "config/sections.h"

namespace {

using namespace camcore::cfg;

// Elements whose records are not described whole yet, the one place that
// says so.  The check fails both ways: a listed element that becomes whole
// must leave the list, so that it is held to it from then on.
const std::set<std::string> kKnownIncomplete = {
};

// Undescribed spans of an element's record, as "offset+length" items.
std::string Undescribed(const Element& e) {
    std::vector<uint8_t> marks(e.size, kUndescribed);
    if (!Cover(e, marks.data())) return "unsound description (a child's record differs from its member)";
    std::string out;
    for (size_t k = 0; k < marks.size();) {
        if (marks[k] != kUndescribed) {
            ++k;
            continue;
        }
        size_t end = k;
        while (end < marks.size() && marks[end] == kUndescribed) ++end;
        out += " " + std::to_string(k) + "+" + std::to_string(end - k);
        k = end;
    }
    return out;
}

TEST(EngineCoverage, EveryRegisteredRecordIsDescribedByteForByte) {
    std::set<std::string> labels;
    for (size_t k = 0; k < kRegistryCount; ++k) {
        const Registered& r = kRegistry[k];
        EXPECT_TRUE(labels.insert(r.label).second) << "registered twice: " << r.label;
        const std::string gaps = Undescribed(*r.element);
        if (kKnownIncomplete.count(r.label) != 0) {
            EXPECT_FALSE(gaps.empty()) << r.label << " is whole now: take it off the known-incomplete list";
        } else {
            EXPECT_EQ(gaps, "") << r.label << ": bytes neither described nor reserved";
        }
    }
    for (const std::string& name : kKnownIncomplete) EXPECT_EQ(labels.count(name), 1u) << name;
}

// The set operations refuse a section exactly when the walk finds it partial.
TEST(EngineCoverage, SectionsAreWholeExactlyWhenTheWalkSaysSo) {
    for (size_t k = 0; k < kSectionCount; ++k) {
        const Section& s = kSections[k];
        EXPECT_EQ(s.element->size, s.size) << s.name;
        EXPECT_EQ(SectionComplete(s), Complete(*s.element)) << s.name;
        EXPECT_EQ(SectionComplete(s), kKnownIncomplete.count(s.name) == 0) << s.name;
    }
}

// A record of random bytes, printable text more often than not, so that the
// entities, white space and control bytes all occur.
void Randomise(std::mt19937& rng, std::vector<uint8_t>* rec) {
    static const char kAlphabet[] = "\"&'<>\t\r\n\x01 abcXYZ019=/;#%\xb0\xa1";
    for (uint8_t& b : *rec) {
        const uint32_t r = rng();
        b = (r & 3) == 0 ? static_cast<uint8_t>(r >> 8)
                         : static_cast<uint8_t>(kAlphabet[(r >> 8) % (sizeof kAlphabet - 1)]);
    }
}

std::string WriteOf(const Element& e, const std::vector<uint8_t>& rec) {
    std::string out;
    EXPECT_TRUE(Write(e, rec.data(), 0, &out)) << e.name;
    return out;
}

std::vector<uint8_t> ReadOf(const Element& e, const std::string& text, uint8_t fill) {
    std::vector<uint8_t> rec(e.size, fill);
    EXPECT_EQ(ReadFromText(e, text.c_str(), rec.data(), 0, "test"), 0) << text;
    return rec;
}

// What a described field holds after a read must not depend on what the
// record held before: the reader clears or fills every byte it describes.
TEST(EngineCoverage, RandomRecordsOfEveryElementRoundTrip) {
    std::mt19937 rng(20261225);
    for (size_t k = 0; k < kRegistryCount; ++k) {
        const Element& e = *kRegistry[k].element;
        std::string all;
        for (int n = 0; n < 40; ++n) {
            std::vector<uint8_t> rec(e.size);
            Randomise(rng, &rec);
            const std::string first = WriteOf(e, rec);
            all += first;
            const std::string second = WriteOf(e, ReadOf(e, first, 0x00));
            const std::vector<uint8_t> back = ReadOf(e, second, 0x00);
            EXPECT_EQ(WriteOf(e, back), second) << kRegistry[k].label << " from\n" << first;
            if (!Complete(e) || e.reset != Reset::kAlways) continue;
            // A whole description that starts afresh reads the same bytes
            // whatever was there.
            const std::vector<uint8_t> over = ReadOf(e, second, 0xA5);
            std::vector<uint8_t> marks(e.size, kUndescribed);
            ASSERT_TRUE(Cover(e, marks.data()));
            for (size_t b = 0; b < e.size; ++b) {
                if (marks[b] != kDescribed) continue;
                ASSERT_EQ(over[b], back[b]) << kRegistry[k].label << " byte " << b;
            }
        }
        // Bytes above 0x7F stand for themselves, as the reader takes them.
        EXPECT_TRUE(doctest::XmllintAccepts("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<all>\r\n" + all +
                                            "</all>\r\n"))
            << kRegistry[k].label;
    }
}

}  // namespace
