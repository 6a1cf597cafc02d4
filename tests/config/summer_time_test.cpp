// The daylight-saving list and the rule it gives a time setting left unset.
#include <gtest/gtest.h>

#include <string>

#include "camcore/config.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace {

// Each item exercises a different form of entry. Zones count minutes from GMT-12:00, so +08:00
// gives 480 + 720 = 1200, -03:30 gives -210 + 720 = 510 and a bare -05 gives 420. Universal names
// no offset, so -1 is expected for it although its rule is UTC0.
const char kList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tz>\n"
    "<item value=\"CST-8\">GMT+08:00 (Beijing)</item>\n"
    "<item value=\"NST3:30NDT,M3.2.0,M11.1.0\">GMT-03:30 (Newfoundland)</item>\n"
    "<item value=\"EST5EDT,M3.2.0/2,M11.1.0/2\">GMT-05 (Eastern)</item>\n"
    "<item></item>\n"
    "<item value=\"UTC0\">Universal</item>\n"
    "</tz>\n";

TEST(SummerTimeList, EntriesInFileOrder) {
    ASSERT_TRUE(camtest::InSandbox());
    camtest::WriteFile(SUMMER_TIME_LIST_FILE, kList);
    SummerTimeListEntry* list = ReadSummerTimeListFromXML();
    ASSERT_NE(list, nullptr);
    const SummerTimeListEntry* e = list;
    EXPECT_STREQ(e->name, "GMT+08:00 (Beijing)");
    EXPECT_EQ(e->zone, 1200);
    EXPECT_EQ(e->start.month, 0);
    e = e->next;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->zone, 510);
    EXPECT_EQ(e->start.month, 3);
    EXPECT_EQ(e->start.week, 2);
    EXPECT_EQ(e->end.month, 11);
    // M11.1.0 carries no hour part, and 0 is expected for it; the Eastern entry's /2 gives 2
    // further down.
    EXPECT_EQ(e->end.hour, 0);
    e = e->next;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->zone, 420);
    EXPECT_EQ(e->start.hour, 2);
    EXPECT_EQ(e->end.hour, 2);
    e = e->next;   // the empty item is skipped
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->rule, "UTC0");
    EXPECT_EQ(e->zone, -1);
    EXPECT_EQ(e->next, nullptr);
    FreeSummerTimeList(list);

    // A null text stands for a missing file; the other two are malformed XML and well-formed XML
    // without a tz element. The result starts as a non-null pointer, so only a call that really
    // returns null passes.
    struct {
        const char* text;
        const char* said;
    } bad[] = {{nullptr, "open file failed."}, {"<tz><item>", "parse file failed."},
               {"<zones/>", "xmlDocument_getElementsByTagName(tz) return NULL!"}};
    for (const auto& b : bad) {
        if (b.text) camtest::WriteFile(SUMMER_TIME_LIST_FILE, b.text);
        else camtest::RemoveFile(SUMMER_TIME_LIST_FILE);
        SummerTimeListEntry* none = reinterpret_cast<SummerTimeListEntry*>(1);
        std::string said = camtest::Said([&] { none = ReadSummerTimeListFromXML(); });
        EXPECT_EQ(none, nullptr);
        EXPECT_NE(camtest::SaidBy(said, "ReadSummerTimeListFromXML", b.said), std::string::npos) << said;
    }
}

TEST(SummerTimeList, UnsetRuleComesFromTheZonesEntry) {
    camtest::WriteFile(SUMMER_TIME_LIST_FILE, kList);
    // Start and end name the same moment, and this form is treated as unset. Zone 420 is the
    // Eastern entry of kList, so that entry's March and November dates replace both, while the
    // offset of 60 is kept.
    const char* unset =
        "<TimeConfig TimeMode=\"NTP\" TimeZone=\"420\" >\r\n"
        "<SummerTime enable=\"1\" auto=\"1\" offset=\"60\" >\r\n"
        "<start month=\"1\" week=\"1\" weekday=\"0\" hour=\"5\" />\r\n"
        "<end month=\"1\" week=\"1\" weekday=\"0\" hour=\"5\" />\r\n</SummerTime>\r\n</TimeConfig>\r\n";
    TimeConfig t{};
    camtest::Captured([&] { EXPECT_EQ(System_getTimeCfgByXml(&t, unset), 0); });
    EXPECT_EQ(t.summer_time.start.month, 3);
    EXPECT_EQ(t.summer_time.start.hour, 2);
    EXPECT_EQ(t.summer_time.end.month, 11);
    EXPECT_EQ(t.summer_time.offset, 60);
    // A rule that is set stays; a zone not in the list leaves the rule.
    std::string set(unset);
    // find stops at the first month, the one in start, so start and end now differ and the rule
    // counts as set.
    set.replace(set.find("month=\"1\""), 9, "month=\"4\"");
    TimeConfig u{};
    camtest::Captured([&] { System_getTimeCfgByXml(&u, set.c_str()); });
    EXPECT_EQ(u.summer_time.start.month, 4);
    std::string other(unset);
    other.replace(other.find("TimeZone=\"420\""), 14, "TimeZone=\"100\"");
    TimeConfig v{};
    camtest::Captured([&] { System_getTimeCfgByXml(&v, other.c_str()); });
    EXPECT_EQ(v.summer_time.start.month, 1);
}

}  // namespace
