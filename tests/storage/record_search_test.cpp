// Record search over real trees on the private device's storage roots,
// checked against a reference filter written here from the naming rules.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/storage.h"
#include "storage/record_search.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// Lays out recordings on the storage roots, runs the record search over them and compares the
// paths found with a set worked out from the same files. Record() both creates a file and notes
// its start in made_, from which Expected() picks those in range, while Paths() flattens a
// returned list for comparison. The search's clock is g_now, so a test ages the cached list by
// moving that number. The fixture clears the cache before and after each test; a test that changes
// files under an unchanged condition has to clear it or move the clock.
long g_now = 1000;
long FakeNow() { return g_now; }

// Calendar numbers as people write them, month 1 to 12 and the full year; Local() and Cond() do
// the shift to struct tm's counting.
struct Day {
    int y, m, d;
};

std::string DateDir(const Day& day) {
    char b[16];
    snprintf(b, sizeof b, "%04d%02d%02d", day.y, day.m, day.d);
    return b;
}

// A recording name of the record server's form: 15 characters.
std::string Rec(int h, int mi, int s, const char* kind = "av", int sub = 1, const char* ext = "avi") {
    char b[32];
    // Rec(1, 0, 0) gives "010000-av_1.avi". The leading six digits are the start time that
    // Record() reads back.
    snprintf(b, sizeof b, "%02d%02d%02d-%s_%d.%s", h, mi, s, kind, sub, ext);
    return b;
}

time_t Local(int y, int mo, int d, int h, int mi, int s) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // -1 leaves it to mktime to work out whether daylight saving applies on that date.
    t.tm_isdst = -1;
    return mktime(&t);
}

// The size is set with ftruncate, so no data is written. An mtime of 0 means the file keeps its
// creation time. A failed ASSERT leaves only this helper, not the calling test.
void MakeFile(const std::string& path, off_t size, time_t mtime = 0) {
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(ftruncate(fileno(f), size), 0);
    fclose(f);
    if (mtime) {
        struct timeval tv[2] = {{mtime, 0}, {mtime, 0}};
        utimes(path.c_str(), tv);
    }
}

// Builds a condition without checking it, so out-of-range values reach the search as given: month
// 13 becomes tm_mon 12, which the bad-time tests rely on. A filter left at -1 does not restrict
// the search.
REPLAY_QUERY_CONDITION Cond(Day a, int h1, int m1, int s1, Day b, int h2, int m2, int s2, int kind = -1,
                            int type = -1, int sub = -1, int min = -1, int max = -1) {
    REPLAY_QUERY_CONDITION c;
    memset(&c, 0, sizeof c);
    c.type = type;
    c.start.tm_year = a.y - 1900;
    c.start.tm_mon = a.m - 1;
    c.start.tm_mday = a.d;
    c.start.tm_hour = h1;
    c.start.tm_min = m1;
    c.start.tm_sec = s1;
    c.end.tm_year = b.y - 1900;
    c.end.tm_mon = b.m - 1;
    c.end.tm_mday = b.d;
    c.end.tm_hour = h2;
    c.end.tm_min = m2;
    c.end.tm_sec = s2;
    c.kind = kind;
    c.substream = sub;
    c.min_size = min;
    c.max_size = max;
    return c;
}

// Order and repeats are lost in the set, so tests about order walk the list themselves. A null
// list gives an empty set.
std::set<std::string> Paths(const TAG_RECORD_FILE_ENTRY* list) {
    std::set<std::string> s;
    for (; list; list = list->next) s.insert(std::string(list->dir) + "/" + list->name);
    return s;
}

class RecordSearch : public testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        camcore::SetRecordSearchClock(FakeNow);
        // Without this, a list cached by an earlier test could answer an equal condition, because
        // g_now starts at 1000 each time.
        ReplayQueryCacheClear();
    }
    void TearDown() override {
        ReplayQueryCacheClear();
        camcore::SetRecordSearchClock(nullptr);
    }

    struct Made {
        std::string root, type, date, name;
        // Start taken from the date and the name, in local time, not from the file's modification
        // time.
        time_t start;
    };
    std::vector<Made> made_;

    // One recording a second into the hour given, sized 1000 bytes.
    void Record(const char* root, const char* type, Day day, const std::string& name, off_t size = 1000) {
        const std::string path = std::string(root) + "/" + type + "/" + DateDir(day) + "/" + name;
        MakeFile(path, size);
        int h = 0, mi = 0, s = 0;
        // The widths split the digits in pairs: "131415-vv_2.mp4" gives 13, 14 and 15.
        sscanf(name.c_str(), "%2d%2d%2d", &h, &mi, &s);
        made_.push_back({root, type, DateDir(day), name, Local(day.y, day.m, day.d, h, mi, s)});
    }

    // The reference: every made recording whose start lies in [t1, t2].
    std::set<std::string> Expected(time_t t1, time_t t2) const {
        std::set<std::string> s;
        for (const Made& m : made_) {
            if (m.name.find(".jpg") != std::string::npos || m.name.find(".info") != std::string::npos) continue;
            // Both ends count as inside the range.
            if (m.start < t1 || m.start > t2) continue;
            s.insert(m.root + "/" + m.type + "/" + m.date + "/" + m.name);
        }
        return s;
    }
};

// Every calendar date of the range is visited, also across month and year
// ends; the times then bound the files on the first and last day.
struct Span {
    const char* name;
    Day from;
    // Hours only: the test sets minutes and seconds of both bounds to zero.
    int h1;
    Day to;
    int h2;
};

class RecordSearchSpan : public RecordSearch, public testing::WithParamInterface<Span> {};

TEST_P(RecordSearchSpan, FindsWhatTheReferenceFinds) {
    const Span& sp = GetParam();
    // Two recordings a day, at 00:30 and 23:30, from 25 Dec 2023 to 5 Mar 2024
    // on two roots and two event types.
    for (time_t t = Local(2023, 12, 25, 12, 0, 0); t <= Local(2024, 3, 5, 12, 0, 0); t += 86400) {
        // Stepping 86400 seconds from noon lands on the next date even where a clock change shifts
        // the hour; from midnight it could repeat or skip a date.
        struct tm tm {};
        localtime_r(&t, &tm);
        Day day{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
        Record("/mnt/mmc0", "schedule", day, Rec(0, 30, 0));
        Record("/mnt/mmc1", "motion", day, Rec(23, 30, 0, "vv", 2));
    }
    REPLAY_QUERY_CONDITION c = Cond(sp.from, sp.h1, 0, 0, sp.to, sp.h2, 0, 0);
    const auto expected =
        Expected(Local(sp.from.y, sp.from.m, sp.from.d, sp.h1, 0, 0), Local(sp.to.y, sp.to.m, sp.to.d, sp.h2, 0, 0));
    // Two empty sets would compare equal and prove nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Paths(QueryRecordFile(&c)), expected);
}

// OneDay ends at 23:00, so it finds the 00:30 file but not the 23:30 one. MonthEnd finds 12 files:
// 23:30 on 28 January, both files on each of the five days between, and 00:30 on 3 February.
// LeapDay finds three, two of them on 29 February.
INSTANTIATE_TEST_SUITE_P(Ranges, RecordSearchSpan,
                         testing::Values(Span{"OneDay", {2024, 1, 10}, 0, {2024, 1, 10}, 23},
                                         Span{"MonthEnd", {2024, 1, 28}, 12, {2024, 2, 3}, 12},
                                         Span{"YearEnd", {2023, 12, 30}, 1, {2024, 1, 2}, 1},
                                         Span{"TwoMonths", {2024, 1, 3}, 0, {2024, 2, 28}, 0},
                                         Span{"LeapDay", {2024, 2, 29}, 0, {2024, 3, 1}, 23}),
                         [](const testing::TestParamInfo<Span>& i) { return std::string(i.param.name); });

TEST_F(RecordSearch, SameConditionWithinTwoMinutesReusesTheList) {
    const Day day{2024, 5, 1};
    Record("/mnt/mmc0", "manual", day, Rec(10, 0, 0));
    REPLAY_QUERY_CONDITION c = Cond(day, 0, 0, 0, day, 23, 59, 59);
    TAG_RECORD_FILE_ENTRY* first = QueryRecordFile(&c);
    ASSERT_EQ(CountSearchResult(first), 1);
    // Added after the first search, so the count tells a reused list (1) from a new search (2).
    Record("/mnt/mmc0", "manual", day, Rec(11, 0, 0));
    // At 1120 the list is exactly 120 seconds old and still reused, shown by the same pointer
    // coming back. One second more makes it too old.
    g_now += 120;
    std::string said = camtest::Said([&] { EXPECT_EQ(QueryRecordFile(&c), first); });
    EXPECT_NE(said.find("]don't need search, use last search result."), std::string::npos);
    g_now += 1;
    said = camtest::Said([&] { EXPECT_EQ(CountSearchResult(QueryRecordFile(&c)), 2); });
    EXPECT_NE(said.find("]last search time too old, now.sec=1121, last.sec=1000"), std::string::npos) << said;
    // Another condition searches again at once.
    REPLAY_QUERY_CONDITION other = c;
    // The end moves from 23:59:59 to 10:59:59, which leaves out the 11:00 file. The clock stands
    // still here, so only the changed condition can cause the new search.
    other.end.tm_hour = 10;
    said = camtest::Said([&] { EXPECT_EQ(CountSearchResult(QueryRecordFile(&other)), 1); });
    EXPECT_NE(said.find("]condition change."), std::string::npos);
}

// The hours 9, 7, 8 are out of order by creation and also by type name in either direction, so the
// expected order can only come from sorting.
TEST_F(RecordSearch, SortedSearchRunsOldestFirst) {
    const Day day{2024, 5, 1};
    Record("/mnt/mmc0", "alarm", day, Rec(9, 0, 0));
    Record("/mnt/mmc0", "manual", day, Rec(7, 0, 0));
    Record("/mnt/mmc1", "schedule", day, Rec(8, 0, 0));
    REPLAY_QUERY_CONDITION c = Cond(day, 0, 0, 0, day, 23, 0, 0);
    std::vector<int32_t> times;
    for (auto* e = QueryAndSortRecordFile(&c); e; e = e->next) times.push_back(e->time);
    EXPECT_EQ(times, (std::vector<int32_t>{static_cast<int32_t>(Local(2024, 5, 1, 7, 0, 0)),
                                            static_cast<int32_t>(Local(2024, 5, 1, 8, 0, 0)),
                                            static_cast<int32_t>(Local(2024, 5, 1, 9, 0, 0))}));
}

// The kind filter of the paged query, against one recording of each kind.
struct KindCase {
    int kind;
    std::set<std::string> found;   // kinds of the names found
};

// GoogleTest finds this by argument-dependent lookup to print the parameter, so it has to stay in
// the namespace of KindCase.
void PrintTo(const KindCase& k, std::ostream* os) { *os << k.kind; }

class RecordKinds : public RecordSearch, public testing::WithParamInterface<KindCase> {};

TEST_P(RecordKinds, FilterMatchesTheKinds) {
    const Day day{2024, 6, 1};
    Record("/mnt/mmc0", "schedule", day, Rec(1, 0, 0, "av"));
    Record("/mnt/mmc0", "schedule", day, Rec(2, 0, 0, "vv"));
    Record("/mnt/mmc0", "schedule", day, Rec(3, 0, 0, "aa"));
    // Made with an explicit modification time because the search dates pictures by that and not by
    // their name.
    MakeFile("/mnt/mmc0/schedule/20240601/040000-pic.jpg", 500, Local(2024, 6, 1, 4, 0, 0));
    REPLAY_QUERY_CONDITION c = Cond(day, 0, 0, 0, day, 23, 0, 0, GetParam().kind);
    REPLAY_QUERY_RESULT r;
    // Starts at -1 so that a total left unwritten cannot pass, not even in the case that expects
    // 0.
    int total = -1;
    ASSERT_EQ(ReplayQueryEx(&c, &r, 0, 0, &total), 0);
    std::set<std::string> kinds;
    for (int i = 0; i < r.count; ++i) {
        std::string p = r.entry[i].path;
        // The last eight characters of "010000-av_1.avi" are "av_1.avi", and the first two of
        // those are the kind. This holds only for a one-digit substream and a three-letter
        // extension.
        kinds.insert(p.find(".jpg") != std::string::npos ? "jpg" : p.substr(p.size() - 8, 2));
    }
    EXPECT_EQ(kinds, GetParam().found);
    // There is one file of each kind, so the number of files equals the number of kinds.
    EXPECT_EQ(total, static_cast<int>(GetParam().found.size()));
}

// The positive filters act as bits that must overlap the file's kind: av is 3, vv 2, aa 1 and a
// picture 4. Filter 1 therefore finds av and aa, and 0 finds nothing. -1 takes every recording
// kind but leaves pictures out.
INSTANTIATE_TEST_SUITE_P(Kinds, RecordKinds,
                         testing::Values(KindCase{-1, {"av", "vv", "aa"}}, KindCase{1, {"av", "aa"}},
                                         KindCase{2, {"av", "vv"}}, KindCase{3, {"av", "vv", "aa"}},
                                         KindCase{4, {"jpg"}}, KindCase{0, {}}),
                         [](const testing::TestParamInfo<KindCase>& i) {
                             // Test names may not contain a minus sign, so -1 needs a word of its
                             // own.
                             return i.param.kind < 0 ? std::string("Any") : "Kind" + std::to_string(i.param.kind);
                         });

TEST_F(RecordSearch, PageEntriesCarryTheFileFacts) {
    const Day day{2024, 6, 2};
    Record("/mnt/mmc1", "motion", day, Rec(13, 14, 15, "vv", 2, "mp4"), 4321);
    Record("/mnt/mmc1", "motion", day, Rec(13, 0, 0, "vv", 1, "mp4"), 10);
    Record("/mnt/mmc1", "alarm", day, Rec(13, 0, 1, "vv", 2, "mp4"), 4321);
    // Only the first file passes every filter: the second has substream 1 and 10 bytes, below the
    // minimum of 100, and the third lies under alarm instead of motion.
    REPLAY_QUERY_CONDITION c = Cond(day, 0, 0, 0, day, 23, 0, 0, 2, RECORD_EVENT_MOTION, 2, 100, 5000);
    REPLAY_QUERY_RESULT r;
    int total = 0;
    ReplayQueryEx(&c, &r, 0, 0, &total);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(total, 1);
    const REPLAY_QUERY_ENTRY& e = r.entry[0];
    EXPECT_STREQ(e.path, "/mnt/mmc1/motion/20240602/131415-vv_2.mp4");
    EXPECT_EQ(e.size, 4321u);
    EXPECT_EQ(e.type, 4u);
    EXPECT_EQ(e.kind, 2u);
    EXPECT_EQ(e.substream, 2u);
    // struct tm counts years from 1900 and months from 0, so June 2024 reads 124 and 5.
    EXPECT_EQ(e.time.tm_year, 124);
    EXPECT_EQ(e.time.tm_mon, 5);
    EXPECT_EQ(e.time.tm_mday, 2);
    EXPECT_EQ(e.time.tm_hour, 13);
    EXPECT_EQ(e.time.tm_min, 14);
    EXPECT_EQ(e.time.tm_sec, 15);
    // 2 June 2024 was a Sunday. The weekday is not in the path, so it has to be derived from the
    // date.
    EXPECT_EQ(e.time.tm_wday, 0);
}

TEST_F(RecordSearch, SkipAndPageSizeSelectAWindow) {
    const Day day{2024, 7, 1};
    for (int i = 0; i < 40; ++i) Record("/mnt/mmc0", "schedule", day, Rec(1, i, 0));
    REPLAY_QUERY_CONDITION c = Cond(day, 0, 0, 0, day, 23, 0, 0);
    std::vector<std::string> order;
    // The expected order is taken from the unpaged list, so this checks that paging follows the
    // list and not which order the list has.
    for (auto* e = QueryRecordFile(&c); e; e = e->next) order.push_back(std::string(e->dir) + "/" + e->name);
    ASSERT_EQ(order.size(), 40u);
    REPLAY_QUERY_RESULT r;
    int total = 0;
    // Skips 25 and takes 10, which are entries 25 to 34; the total still counts all 40 matches.
    ReplayQueryEx(&c, &r, 25, 10, &total);
    EXPECT_EQ(total, 40);
    ASSERT_EQ(r.count, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r.entry[i].path, order[25 + i]);
    // A page size of 0 or above 20 gives at most 20.
    ReplayQueryEx(&c, &r, 0, 0, &total);
    EXPECT_EQ(r.count, 20);
    ReplayQueryEx(&c, &r, 0, 50, &total);
    EXPECT_EQ(r.count, 20);
}

TEST_F(RecordSearch, FilesBeingWrittenAreSkippedUntilTheMarkerGoes) {
    const Day day{2024, 8, 1};
    Record("/mnt/mmc0", "manual", day, Rec(5, 0, 0, "av", 1, "avi"));
    Record("/mnt/mmc0", "manual", day, Rec(6, 0, 0, "av", 1, "mp4"));
    Record("/mnt/mmc0", "manual", day, Rec(7, 0, 0, "av", 1, "vqr"));
    // A marker is an empty file in /tmp named by the date followed directly by the recording's
    // name, as in "20240801050000-av_1.avi". All three files get one, but only the avi is held
    // back by it.
    for (const char* n : {"050000-av_1.avi", "060000-av_1.mp4", "070000-av_1.vqr"})
        camtest::WriteFile(std::string("/tmp/20240801") + n, "");
    REPLAY_QUERY_CONDITION c = Cond(day, 0, 0, 0, day, 23, 0, 0);
    EXPECT_EQ(Paths(QueryRecordFile(&c)), (std::set<std::string>{"/mnt/mmc0/manual/20240801/060000-av_1.mp4",
                                                                  "/mnt/mmc0/manual/20240801/070000-av_1.vqr"}));
    unlink("/tmp/20240801050000-av_1.avi");
    // The condition and the clock are unchanged, so the search would otherwise return the list
    // made while the marker was there.
    ReplayQueryCacheClear();
    EXPECT_EQ(CountSearchResult(QueryRecordFile(&c)), 3);
}

TEST_F(RecordSearch, IndexFileNamesOnlyBareExistingFiles) {
    const Day day{2024, 9, 1};
    const std::string dir = "/mnt/mmc0/schedule/20240901";
    Record("/mnt/mmc0", "schedule", day, Rec(1, 0, 0));
    Record("/mnt/mmc0", "schedule", day, Rec(2, 0, 0));   // not in the index
    // This file really exists, so its absence from the result cannot be put down to a missing
    // file.
    MakeFile("/mnt/mmc0/schedule/20240902/030000-av_1.avi", 100);
    MakeFile("/mnt/mmc0/030000-av_1.avi", 100);
    // When this file is present, it decides which recordings of the directory are listed. Blanks
    // and the carriage return around a name are dropped, as the first entry shows.
    camtest::WriteFile(dir + "/recordfiles.txt",
                       "  010000-av_1.avi \r\n"
                       "040000-av_1.avi\n"                 // deleted since
                       "../20240902/030000-av_1.avi\n"     // another directory
                       "../../../030000-av_1.avi\n"
                       "..\n\n");
    REPLAY_QUERY_CONDITION c = Cond(day, 0, 0, 0, day, 23, 0, 0);
    EXPECT_EQ(Paths(QueryRecordFile(&c)), (std::set<std::string>{dir + "/010000-av_1.avi"}));
}

// An entry's name includes the date directory and its slash, nine characters ahead of the file
// name. A name that does not fit is left out, not cut short, and the other files are still found.
TEST_F(RecordSearch, NamesTooLongForTheEntryAreLeftOut) {
    const Day day{2024, 9, 3};
    Record("/mnt/mmc0", "manual", day, Rec(1, 0, 0));
    // 9 + 39 characters: one more than the 48-byte name field holds.
    MakeFile("/mnt/mmc0/manual/20240903/020000-av_1-" + std::string(24, 'x') + ".avi", 100);
    REPLAY_QUERY_CONDITION c = Cond(day, 0, 0, 0, day, 23, 0, 0);
    EXPECT_EQ(Paths(QueryRecordFile(&c)), (std::set<std::string>{"/mnt/mmc0/manual/20240903/010000-av_1.avi"}));
}

TEST_F(RecordSearch, UnmountedRootsAreNotSearched) {
    const Day day{2024, 10, 1};
    Record("/mnt/mmc0", "manual", day, Rec(1, 0, 0));
    ASSERT_EQ(umount("/mnt/mmc1"), 0);
    // With the mount gone, this lands in the plain directory beneath it. The path exists and the
    // file matches, so only the mount state can keep it out.
    MakeFile("/mnt/mmc1/manual/20241001/020000-av_1.avi", 100);
    REPLAY_QUERY_CONDITION c = Cond(day, 0, 0, 0, day, 23, 0, 0);
    EXPECT_EQ(Paths(QueryRecordFile(&c)), (std::set<std::string>{"/mnt/mmc0/manual/20241001/010000-av_1.avi"}));
}

// The network share is searched in the folder named by the serial number.
TEST_F(RecordSearch, NetworkShareUsesTheSerialNumberFolder) {
    // The folder name is these bytes in upper-case hexadecimal with leading zeros kept:
    // 01020304A5B6C7D8.
    const uint8_t serial[8] = {0x01, 0x02, 0x03, 0x04, 0xA5, 0xB6, 0xC7, 0xD8};
    ASSERT_EQ(sn_set_serial(serial), 0);
    const Day day{2024, 10, 2};
    MakeFile("/tmp/network/manual/20241002/010000-av_1.avi", 100);   // before the share is mounted
    fs::create_directories("/tmp/network");
    REPLAY_QUERY_CONDITION c = Cond(day, 0, 0, 0, day, 23, 0, 0);
    // The directory and a matching file exist, yet nothing is found while no file system is
    // mounted there.
    EXPECT_EQ(QueryRecordFile(&c), nullptr);
    ASSERT_EQ(mount("camcore-share", "/tmp/network", "tmpfs", 0, nullptr), 0);
    Record("/tmp/network/01020304A5B6C7D8", "manual", day, Rec(2, 0, 0));
    // On the mounted share but outside the serial number's folder, so it must not be found.
    MakeFile("/tmp/network/manual/20241002/030000-av_1.avi", 100);
    ReplayQueryCacheClear();
    EXPECT_EQ(Paths(QueryRecordFile(&c)),
              (std::set<std::string>{"/tmp/network/01020304A5B6C7D8/manual/20241002/020000-av_1.avi"}));
}

// Each case has one field outside what the search accepts. 31 December 1999 is a real date and is
// refused for its year.
struct BadTime {
    const char* name;
    int y, mo, d, h, mi, s;
};

class RecordSearchBadTime : public RecordSearch, public testing::WithParamInterface<BadTime> {};

TEST_P(RecordSearchBadTime, GivesNothing) {
    Record("/mnt/mmc0", "manual", {2024, 1, 1}, Rec(1, 0, 0));
    const BadTime& b = GetParam();
    // The bad time is tried as the start, then as the end. The recording at 01:00 matters for the
    // start: mktime would turn day 0 into 31 December 2023, and a search from there would find it.
    EXPECT_EQ(query_record_file_fast(0, b.y, b.mo, b.d, b.h, b.mi, b.s, 2024, 1, 1, 23, 0, 0), nullptr);
    EXPECT_EQ(query_record_file_fast(0, 2024, 1, 1, 0, 0, 0, b.y, b.mo, b.d, b.h, b.mi, b.s), nullptr);
    REPLAY_QUERY_CONDITION c = Cond({b.y, b.mo, b.d}, b.h, b.mi, b.s, {2024, 1, 1}, 23, 0, 0);
    REPLAY_QUERY_RESULT r;
    // Starts above zero to show that a refused query still writes the total.
    int total = 5;
    ReplayQueryEx(&c, &r, 0, 0, &total);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(r.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Times, RecordSearchBadTime,
                         testing::Values(BadTime{"Year1999", 1999, 12, 31, 0, 0, 0},
                                         BadTime{"Month13", 2024, 13, 1, 0, 0, 0}, BadTime{"Day0", 2024, 1, 0, 0, 0, 0},
                                         BadTime{"Hour25", 2024, 1, 1, 25, 0, 0},
                                         BadTime{"Minute61", 2024, 1, 1, 0, 61, 0}),
                         [](const testing::TestParamInfo<BadTime>& i) { return std::string(i.param.name); });

TEST_F(RecordSearch, PicturesUseTheirModificationTime) {
    const Day day{2024, 11, 1};
    const time_t at = Local(2024, 11, 1, 12, 0, 0);
    MakeFile("/mnt/mmc0/alarm/20241101/120000-1.jpg", 777, at);
    // This and the .info file carry a time inside the range, so only their names can exclude them.
    MakeFile("/mnt/mmc0/alarm/20241101/120000-1.jpg.ok", 1, at);
    MakeFile("/mnt/mmc0/alarm/20241101/120000-1.info", 1, at);
    // Directory and name both say 1 November, but the modification time is noon on 2 November,
    // past the end of the search.
    MakeFile("/mnt/mmc0/alarm/20241101/130000-2.jpg", 777, at + 86400);   // written the next day
    Record("/mnt/mmc0", "alarm", day, Rec(12, 0, 0));
    // The leading 1 asks for pictures, so the recording made above is not counted. The list
    // belongs to the caller, who frees it below.
    TAG_RECORD_FILE_ENTRY* l = query_record_file_fast(1, 2024, 11, 1, 0, 0, 0, 2024, 11, 1, 23, 59, 59);
    ASSERT_EQ(CountSearchResult(l), 1);
    EXPECT_STREQ(l->name, "20241101/120000-1.jpg");
    EXPECT_EQ(l->size, 777u);
    EXPECT_EQ(l->time, static_cast<int32_t>(at));
    FreeSearchResult(l);
}

TEST_F(RecordSearch, LatestRecordingIsTheNewestFileOfTheNewestDate) {
    struct tm out {};
    EXPECT_EQ(query_latest_record_file(&out), -1);
    const time_t newest = Local(2024, 12, 31, 22, 10, 5);
    // Has a later modification time than the expected file but lies in an older date directory,
    // and the date is compared first.
    MakeFile("/mnt/mmc0/manual/20241230/100000-av_1.avi", 1, newest + 100);
    MakeFile("/mnt/mmc1/motion/20241231/221005-av_1.avi", 1, newest);
    // This and the next file are newer by modification time, but one is a picture and the other
    // has no time at the start of its name.
    MakeFile("/mnt/mmc1/motion/20241231/221006-av_1.jpg", 1, newest + 50);
    MakeFile("/mnt/mmc1/motion/20241231/notatime-xx.avi", 1, newest + 60);
    // Month 13, day 99: as a plain number it would beat 20241231.
    fs::create_directories("/mnt/mmc0/schedule/20241399");   // not a date
    ASSERT_EQ(query_latest_record_file(&out), 0);
    EXPECT_EQ(mktime(&out), newest);
    // A date directory without recordings gives its midnight.
    fs::create_directories("/mnt/usb/alarm/20250101");
    ASSERT_EQ(query_latest_record_file(&out), 0);
    EXPECT_EQ(out.tm_year, 125);
    EXPECT_EQ(out.tm_mon, 0);
    EXPECT_EQ(out.tm_mday, 1);
    EXPECT_EQ(out.tm_hour, 0);
}

// Inserting keeps names in descending order whatever the order of the calls. The times 3, 1, 1
// belong to 10:00, 12:00 and 11:00, so sorting by time yields 12:00, 11:00, 10:00 again, the two
// equal times staying as they were.
TEST(RecordListInsert, NewestNameFirstAndStableSort) {
    TAG_RECORD_FILE_ENTRY* head = nullptr;
    ASSERT_EQ(put_file_in_result(&head, "/d", "20240101/100000-a", 0, 3), 0);
    ASSERT_EQ(put_file_in_result(&head, "/d", "20240101/120000-a", 0, 1), 0);
    ASSERT_EQ(put_file_in_result(&head, "/d", "20240101/110000-a", 0, 1), 0);
    // 48 characters leave no room for the terminating null in the 48-byte field, so the call fails
    // and the list stays as it was.
    ASSERT_EQ(put_file_in_result(&head, "/d", std::string(48, 'x').c_str(), 0, 1), -1);
    std::vector<std::string> names;
    for (auto* e = head; e; e = e->next) names.push_back(e->name);
    EXPECT_EQ(names, (std::vector<std::string>{"20240101/120000-a", "20240101/110000-a", "20240101/100000-a"}));
    head = SortSearchResult(head);
    names.clear();
    const TAG_RECORD_FILE_ENTRY* last = nullptr;
    // Also checks that sorting rebuilt the back links, beginning with a null one at the head.
    for (auto* e = head; e; last = e, e = e->next) {
        EXPECT_EQ(e->prev, last);
        names.push_back(e->name);
    }
    // Equal times keep their order.
    EXPECT_EQ(names, (std::vector<std::string>{"20240101/120000-a", "20240101/110000-a", "20240101/100000-a"}));
    EXPECT_EQ(CountSearchResult(head), 3);
    FreeSearchResult(head);
}

TEST_F(RecordSearch, DirectoryListingByTimeAndName) {
    const std::string dir = "/mnt/mmc0/snap";
    const time_t t = Local(2024, 4, 1, 12, 0, 0);
    MakeFile(dir + "/a-keep.jpg", 10, t);
    MakeFile(dir + "/b-keep.jpg", 20, t + 3600);
    MakeFile(dir + "/c-late.jpg", 30, t + 7200);
    MakeFile(dir + "/d-other.txt", 40, t);
    fs::create_directories(dir + "/e-keep.dir");
    fs::create_symlink("a-keep.jpg", dir + "/f-keep.lnk");
    struct timeval tv[2] = {{t, 0}, {t, 0}};
    // lutimes sets the time of the link itself, where utimes would follow it to a-keep.jpg.
    ASSERT_EQ(lutimes((dir + "/f-keep.lnk").c_str(), tv), 0);
    // The bounds include both ends: b-keep.jpg at exactly 13:00 is listed. The name text may stand
    // anywhere in the file name.
    TAG_RECORD_FILE_ENTRY* l = query_file_in_path("20240401/110000", "20240401/130000", "keep", dir.c_str());
    std::set<std::string> names;
    for (auto* e = l; e; e = e->next) names.insert(e->name);
    EXPECT_EQ(names, (std::set<std::string>{"a-keep.jpg", "b-keep.jpg", "f-keep.lnk"}));
    // Texts of another length are no bound; the listing replaced the cache.
    REPLAY_QUERY_RESULT r;
    int total = 0;
    ASSERT_EQ(QueryNormalFiles(&r, 1, 2, &total, "2024", "", "", dir.c_str()), 0);
    // Without bounds the four files and the link count; the directory e-keep.dir does not,
    // although its name would match.
    EXPECT_EQ(total, 5);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(std::string(r.entry[0].path).rfind(dir + "/", 0), 0u);
    EXPECT_EQ(r.entry[0].kind, 0u);
    std::string said = camtest::Said([&] { EXPECT_EQ(query_file_in_path("", "", "", "/mnt/mmc0/none"), nullptr); });
    EXPECT_NE(camtest::SaidBy(said, "query_file_in_path", "/mnt/mmc0/none open failed.\n\n"), std::string::npos);
}

// Checks the parser without any files. The picture marker has to end the name, the time needs six
// digits, and the event type comes from the last directory, with 0 for an unknown one.
TEST(RecordNames, ClassifiedByTheirMarkers) {
    using camcore::ParseRecordName;
    EXPECT_EQ(ParseRecordName("120000-av_1.avi").kind, 3);
    EXPECT_EQ(ParseRecordName("120000-vv_2.mp4").substream, 2);
    EXPECT_TRUE(ParseRecordName("120000-vv_2.mp4").written_whole);
    EXPECT_FALSE(ParseRecordName("120000-vv_2.avi").written_whole);
    EXPECT_TRUE(ParseRecordName("x.jpg").picture);
    EXPECT_FALSE(ParseRecordName("x.jpg.ok").picture);
    EXPECT_FALSE(ParseRecordName("12000x-av.avi").has_time);
    EXPECT_EQ(camcore::RecordEventType("/mnt/usb/alarm"), 8);
    EXPECT_EQ(camcore::RecordEventType("/mnt/usb/other"), 0);
}

}  // namespace
