// The event log file: appends, bounds, rotation into numbered backups, and
// what several writers and a writer killed at any point leave behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "camcore/system.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// Splits at newlines and drops them. A last piece without a newline still counts as a line, so
// tests that care about a cut end check text.back() themselves.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// "yyyy-mm-dd HH:MM:SS " at the start of a line.
bool Stamped(const std::string& l) {
    // 19 characters of time and the space after them. Only the shape is checked, so a month of 99
    // would pass.
    if (l.size() < 20) return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
        if (l[i] < '0' || l[i] > '9') return false;
    return l[4] == '-' && l[7] == '-' && l[10] == ' ' && l[13] == ':' && l[16] == ':' && l[19] == ' ';
}

// Takes the time from the date command, so the expected value does not come from the code under
// test. Returns an empty string when the command cannot be run.
std::string Date() {
    FILE* p = popen("date '+%F %T'", "r");
    char buf[64] = {0};
    if (p) {
        if (!fgets(buf, sizeof buf, p)) buf[0] = 0;
        pclose(p);
    }
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

class EventLog : public testing::Test {
protected:
    void SetUp() override {
        // Limits of zero and no selected device leave the internal copy as the only one written.
        // Tests that want another copy switch it on themselves.
        MsgLogSetLogFileLen(0, 0);
        MsgLogSetPath(0, 0, 0);
    }
};

TEST_F(EventLog, LineCarriesTheLocalTimeAsDatePrintsIt) {
    const std::string before = Date();
    write_log("camera started");
    const std::string stamped = log_time();
    const std::string after = Date();
    // The second may change between the calls, so a stamp equal to the time before or after is
    // accepted.
    EXPECT_TRUE(stamped == before || stamped == after) << stamped;
    const std::string text = camtest::ReadFile(LOG_NAND_FILE);
    ASSERT_TRUE(text.size() > 20 && text.back() == '\n') << text;
    const std::string stamp = text.substr(0, 19);
    EXPECT_TRUE(stamp == before || stamp == after) << stamp << " vs " << before << " / " << after;
    EXPECT_EQ(text.substr(19), " camera started\n");
    EXPECT_EQ(g_log_file_len, static_cast<int>(text.size()));
}

TEST_F(EventLog, InternalCopyStaysBelow2KiBInWholeLines) {
    std::string last;
    // 34 lines of 60 bytes make 2040 and a 35th would go past 2048, so 40 lines force at least one
    // cut.
    for (int i = 0; i < 40; ++i) {
        char msg[64];
        snprintf(msg, sizeof msg, "line %02d %s", i, std::string(31, 'x').c_str());
        last = msg;
        write_log(msg);   // 20 + 39 + 1 = 60 characters
        const std::string text = camtest::ReadFile(LOG_NAND_FILE);
        ASSERT_LE(text.size(), 2048u);
        for (const std::string& l : Lines(text)) ASSERT_TRUE(Stamped(l)) << "cut line: " << l;
    }
    const auto lines = Lines(camtest::ReadFile(LOG_NAND_FILE));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(20), last);
}

TEST_F(EventLog, MessagesAreFormattedOnOneLine) {
    EXPECT_EQ(MsgLogEvent2(0, "user %s logged in\n", "admin"), 0);
    // An empty message is refused and writes nothing, and MsgLogEvent() adds no line either, which
    // leaves two lines in the file.
    EXPECT_EQ(MsgLogEvent2(0, "%s", ""), -1);
    EXPECT_EQ(MsgLogEvent2(0, "%s", std::string(3000, 'y').c_str()), 0);
    EXPECT_EQ(MsgLogEvent(), 0);
    const auto lines = Lines(camtest::ReadFile(LOG_NAND_FILE));
    ASSERT_EQ(lines.size(), 2u);
    // The newline in the message has become a space, so one event cannot spread over two lines.
    EXPECT_EQ(lines[0].substr(20), "user admin logged in ");
    // The message is cut to 1023 characters. Both lines together take 42 + 1044 = 1086 bytes, so
    // the 2 KiB bound does not remove the first.
    EXPECT_EQ(lines[1].substr(20), std::string(1023, 'y'));
}

TEST_F(EventLog, StorageCopyRotatesIntoNumberedBackups) {
    MsgLogSetLogFileLen(1000, 0);
    MsgLogSetPath(1, 0, 0);
    EXPECT_STREQ(g_log_root_path, "/mnt/mmc0");
    EXPECT_STREQ(g_log_file_full_path, "/mnt/mmc0/velcamera.log");
    const std::string msg(79, 'a');   // 100-byte lines
    // Ten lines reach exactly 1000 bytes, which is not yet past the limit. The eleventh makes 1100
    // and triggers the move.
    for (int i = 0; i < 10; ++i) write_log(msg.c_str());
    EXPECT_EQ(camtest::ReadFile("/mnt/mmc0/velcamera.log").size(), 1000u);
    EXPECT_FALSE(fs::exists("/mnt/mmc0/velcamera1.log"));
    // The line that goes past the limit is still written, then moved.
    write_log(msg.c_str());
    EXPECT_FALSE(fs::exists("/mnt/mmc0/velcamera.log"));
    EXPECT_EQ(camtest::ReadFile("/mnt/mmc0/velcamera1.log").size(), 1100u);
    // The index file holds the number of the newest backup, not the next one to use.
    EXPECT_EQ(camtest::ReadFile(LOG_BACKUP_INDEX_FILE), "1");
    write_log("next");
    EXPECT_EQ(Lines(camtest::ReadFile("/mnt/mmc0/velcamera.log")).size(), 1u);
    // With a storage device selected, the internal copy is not written at all.
    EXPECT_FALSE(fs::exists(LOG_NAND_FILE));
    // After number 20 the numbering starts again.
    camtest::WriteFile(LOG_BACKUP_INDEX_FILE, "20");
    // The log already holds the 25-byte "next" line, so the tenth line takes it to 1025 and
    // rotates it into number 1. The eleventh starts a new file. velcamera1.log existed before, so
    // it is the index that proves the wrap.
    for (int i = 0; i < 11; ++i) write_log(msg.c_str());
    EXPECT_TRUE(fs::exists("/mnt/mmc0/velcamera1.log"));
    EXPECT_EQ(camtest::ReadFile(LOG_BACKUP_INDEX_FILE), "1");
}

TEST_F(EventLog, SecondCardAndUsbSelectTheirRoots) {
    MsgLogSetLogFileLen(5000, 0);
    // With both the second card and USB flagged, the second card wins.
    MsgLogSetPath(0, 1, 1);
    EXPECT_STREQ(g_log_file_full_path, "/mnt/mmc1/velcamera.log");
    MsgLogSetPath(0, 0, 1);
    EXPECT_STREQ(g_log_root_path, "/mnt/usb");
    write_log("on usb");
    EXPECT_EQ(Lines(camtest::ReadFile("/mnt/usb/velcamera.log")).size(), 1u);
    MsgLogSetPath(0, 0, 0);   // keeps the paths, but no device writes
    EXPECT_STREQ(g_log_root_path, "/mnt/usb");
    write_log("nowhere");
    EXPECT_EQ(Lines(camtest::ReadFile("/mnt/usb/velcamera.log")).size(), 1u);
    // The limits reset the device to the first card.
    MsgLogSetLogFileLen(5000, 0);
    EXPECT_STREQ(g_log_file_full_path, "/mnt/mmc0/velcamera.log");
}

struct IndexCase {
    const char* content;   // null: no index file
    int next;
};

class BackupIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(BackupIndex, NextNumber) {
    // A null content leaves the file missing, which is a different case from an empty file.
    if (GetParam().content) camtest::WriteFile(LOG_BACKUP_INDEX_FILE, GetParam().content);
    EXPECT_EQ(get_backup_logfile_idx(), GetParam().next);
}

// A missing file gives 1 but an empty one gives 2, as if 1 had been recorded. Number 20 wraps to
// 1, a trailing newline does no harm, and zero, negative or non-numeric text starts again at 1.
INSTANTIATE_TEST_SUITE_P(Index, BackupIndex,
                         testing::Values(IndexCase{nullptr, 1}, IndexCase{"", 2}, IndexCase{"1", 2},
                                         IndexCase{"7\n", 8}, IndexCase{"19", 20}, IndexCase{"20", 1},
                                         IndexCase{"0", 1}, IndexCase{"-3", 1}, IndexCase{"junk", 1}));

TEST_F(EventLog, TemporaryCopyKeepsItsNewerHalf) {
    // The second limit is the one for the temporary copy. Twelve 50-byte lines make 600 bytes, so
    // the limit of 500 is passed once.
    MsgLogSetLogFileLen(0, 500);
    std::string said = camtest::Captured([] {
        for (int i = 0; i < 12; ++i) write_log(std::string(29, 'b').c_str());   // 50-byte lines
    });
    EXPECT_NE(said.find("/tmp/velcamera.log g_tmp_log_file_len=50\n"), std::string::npos) << said;
    const std::string text = camtest::ReadFile(LOG_TMP_FILE);
    EXPECT_LE(text.size(), 500u);
    for (const std::string& l : Lines(text)) EXPECT_TRUE(Stamped(l)) << l;
    EXPECT_GT(text.size(), 0u);
}

TEST_F(EventLog, SpiNandDevicesKeepTheTemporaryCopyUnderOem) {
    camtest::WriteFile("/opt/ch/flag.spi.nand", "");
    MsgLogSetLogFileLen(0, 500);
    std::string said = camtest::Captured([] { write_log("x"); });
    // The logger does not create the directory: the first write reports the failed open and its
    // line is missing from this copy. Once the directory exists the next write succeeds, so the
    // file holds one line.
    EXPECT_NE(said.find("open /tmp/oem/app/velcamera.log failed\n"), std::string::npos) << said;
    fs::create_directories("/tmp/oem/app");
    write_log("y");
    EXPECT_EQ(Lines(camtest::ReadFile(LOG_TMP_FILE_SPI_NAND)).size(), 1u);
    EXPECT_FALSE(fs::exists(LOG_TMP_FILE));
}

struct Cut {
    const char* name;
    const char* before;
    int offset;
    const char* after;
};

class TruncateFile : public testing::TestWithParam<Cut> {};

TEST_P(TruncateFile, KeepsWholeLines) {
    const Cut& c = GetParam();
    camtest::WriteFile("/tmp/t.log", c.before);
    EXPECT_EQ(truncate_file("/tmp/t.log", c.offset), 0);
    EXPECT_EQ(camtest::ReadFile("/tmp/t.log"), c.after);
}

// The kept text starts at the first line start at or after the offset. In the three-line text,
// offset 4 is the start of "bbb" and keeps it, while 5 lies inside it and moves on to "ccc". When
// no later line start exists, as with 9 or in the single long line, the last line stays whole
// instead of leaving an empty file.
INSTANTIATE_TEST_SUITE_P(
    Offsets, TruncateFile,
    testing::Values(Cut{"AtALineStart", "aaa\nbbb\nccc\n", 4, "bbb\nccc\n"},
                    Cut{"InsideALine", "aaa\nbbb\nccc\n", 5, "ccc\n"},
                    Cut{"InTheLastLine", "aaa\nbbb\nccc\n", 9, "ccc\n"},
                    Cut{"PastTheEnd", "aaa\nbbb\n", 8, "aaa\nbbb\n"},
                    Cut{"Zero", "aaa\n", 0, "aaa\n"},
                    Cut{"OneLongLine", "aaaaaaaa\n", 3, "aaaaaaaa\n"}),
    [](const testing::TestParamInfo<Cut>& i) { return std::string(i.param.name); });

TEST(TruncateFileMissing, Fails) { EXPECT_EQ(truncate_file("/tmp/none.log", 3), -1); }

// ---- several writers, and writers killed at any point ----------------------------

void Writer(int id, int lines, int sd_max) {
    // The limits come first because setting them puts the device back to the first card. With
    // sd_max 0 no device is selected and the internal copy is written.
    MsgLogSetLogFileLen(sd_max, 0);
    if (sd_max > 0) MsgLogSetPath(1, 0, 0);
    for (int i = 0; i < lines; ++i) {
        char msg[64];
        // The writer id and line number make each message unique, so a lost or doubled line can be
        // found by counting.
        snprintf(msg, sizeof msg, "writer %d line %05d %s", id, i, "padding-padding");
        write_log(msg);
    }
}

std::vector<std::string> LogFiles(const char* dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename();
        // Matches the live log and its numbered backups. The minimum of 13 characters (9 + 4)
        // keeps the prefix and the suffix from overlapping.
        if (n.rfind("velcamera", 0) == 0 && n.size() >= 13 && n.substr(n.size() - 4) == ".log") out.push_back(e.path());
    }
    return out;
}

TEST(EventLogWriters, ConcurrentProcessesLoseAndMixNothing) {
    constexpr int kWriters = 4, kLines = 150;
    std::vector<pid_t> kids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            Writer(w, kLines, 4000);
            // _exit keeps the child from returning into the test loop and running the remaining
            // tests itself.
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t p : kids) {
        int st = 0;
        waitpid(p, &st, 0);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    // Counts each message without its stamp. A file rotates at its 72nd line (4032 bytes), so 600
    // lines give 8 backups and 24 lines in the live log, well below the wrap after number 20.
    std::map<std::string, int> seen;
    for (const std::string& f : LogFiles("/mnt/mmc0")) {
        const std::string text = camtest::ReadFile(f);
        ASSERT_FALSE(text.empty()) << f;
        ASSERT_EQ(text.back(), '\n') << f;
        for (const std::string& l : Lines(text)) {
            ASSERT_TRUE(Stamped(l)) << f << ": " << l;
            seen[l.substr(20)]++;
        }
    }
    // 600 lines of 56 bytes over 4000-byte files: 8 backups, none reused.
    ASSERT_EQ(seen.size(), static_cast<size_t>(kWriters * kLines));
    for (const auto& [line, n] : seen) EXPECT_EQ(n, 1) << line;
}

// The writer is killed at random points of its appends, truncations and
// rotations; after every kill each log file is whole and the backup index
// names a backup that exists.
TEST(EventLogWriters, KilledWriterLeavesEveryFileWhole) {
    // The fixed seed repeats the same delays in each run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 rng(20241225);
    for (int round = 0; round < 40; ++round) {
        // Odd rounds rotate on the card with a small 600-byte limit, even rounds truncate the
        // internal copy. The files are not removed between rounds, so each writer starts from what
        // a killed one left.
        const bool storage = round % 2;
        pid_t pid = fork();
        if (pid == 0) {
            // Far more lines than fit into 20 ms, so the kill always meets a writer at work.
            Writer(round, 1 << 30, storage ? 600 : 0);
            _exit(0);
        }
        usleep(std::uniform_int_distribution<int>(200, 20000)(rng));
        kill(pid, SIGKILL);
        int st = 0;
        // Only after the child is reaped is it certain that nothing writes to the files being
        // checked.
        waitpid(pid, &st, 0);
        for (const char* dir : {"/mnt/nand", "/mnt/mmc0"}) {
            for (const std::string& f : LogFiles(dir)) {
                const std::string text = camtest::ReadFile(f);
                ASSERT_FALSE(text.empty()) << "round " << round << ": " << f;
                ASSERT_EQ(text.back(), '\n') << "round " << round << ": " << f;
                for (const std::string& l : Lines(text)) ASSERT_TRUE(Stamped(l)) << f << ": " << l;
            }
        }
        if (fs::exists(LOG_BACKUP_INDEX_FILE)) {
            const std::string idx = camtest::ReadFile(LOG_BACKUP_INDEX_FILE);
            ASSERT_FALSE(idx.empty()) << "round " << round;
            // The index text goes into the name as it is, so a stray newline would fail here too.
            // A kill between the two steps of a rotation passes only if the backup is in place
            // before the index names it.
            EXPECT_TRUE(fs::exists("/mnt/mmc0/velcamera" + idx + ".log")) << "round " << round << ": " << idx;
        }
    }
}

}  // namespace
