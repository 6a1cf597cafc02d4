// The log server's client and the daily file readers: the queue records
// byte for byte against a raw peer, the reference log server's answers, and
// LogQuery / LogGetFileList over daily files laid out here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "camcore/ipc.h"
#include "camcore/system.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// Exercises the log client over the System V message queue keyed by /opt/ch and 19, then the
// functions that read daily log files from disk. The queue tests call LogMsgDrvInit with a sender
// number, then either compare a request's bytes as RawPeer received them or let a spawned
// log_server act on real files. The fixture releases the client and ends the server after each
// test. The reader tests need no queue: they lay out files under /mnt/nand and compare the
// returned entries, which the test frees.
struct tm Tm(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return t;
}

// Copies the word out in host byte order, so the offset need not be aligned. There is no bounds
// check: off + 4 must not pass the end of b.
uint32_t U32(const std::string& b, size_t off) {
    uint32_t v;
    memcpy(&v, b.data() + off, 4);
    return v;
}

// A peer that takes one request off queue 19 with raw msgrcv, keeps its body
// and answers with `result` at offset 12 of the reply.
struct RawPeer {
    std::string body;   // the request after its type word
    long type = 0;
    std::thread t;
    void Serve(int result) {
        // The thread writes body and type through this, so call Join before reading them and
        // before the peer goes out of scope.
        t = std::thread([this, result] {
            // Flags of 0 only open an existing queue, so LogMsgDrvInit has to run before Serve.
            const int q = msgget(ftok("/opt/ch", 19), 0);
            struct {
                long mtype;
                char b[2008];
            } req{};
            // Type 0 takes the oldest message whatever its type, and the call blocks until the
            // client has sent one. The size leaves out mtype, as msgrcv requires.
            ssize_t n = msgrcv(q, &req, sizeof req.b, 0, 0);
            if (n < 0) return;
            type = req.mtype;
            body.assign(req.b, static_cast<size_t>(n));
            int32_t src;
            memcpy(&src, req.b + 4, 4);
            struct {
                long mtype;
                char b[1012];
            } rsp{};
            // Requests and replies share one queue and differ by type: a request carries
            // 0x77777777, while the reply to sender 3 carries 0x7777777A.
            rsp.mtype = 0x77777777L + src;
            // b starts after the type word, so b + 8 is offset 12 when that word is counted as 4
            // bytes.
            memcpy(rsp.b + 8, &result, 4);
            msgsnd(q, &rsp, sizeof rsp.b, 0);
        });
    }
    void Join() { t.join(); }
};

class LogClient : public testing::Test {
protected:
    // Also runs for tests that started no server. The check on server_ matters because kill with
    // pid -1 would signal every process the test may reach.
    void TearDown() override {
        LogMsgDrvRelease();
        if (server_ > 0) {
            kill(server_, SIGTERM);
            int st;
            waitpid(server_, &st, 0);
        }
    }
    void StartServer() {
        server_ = camtest::SpawnTool(camtest::ToolPath("log_server"), {"-j", "/tmp/journal", "-b", "/mnt/usb/bak"});
        ASSERT_GT(server_, 0);
    }
    pid_t server_ = -1;
};

TEST_F(LogClient, RequestsBeforeInitSendNothing) {
    EXPECT_EQ(MsgLogClearAll(), -1);
    EXPECT_EQ(MsgLogBackup(), -1);
    EXPECT_EQ(MsgLogRemoveFile("/mnt/nand/20240501.log"), -1);
    EXPECT_EQ(MsgLogClear(Tm(2024, 5, 1), Tm(2024, 5, 1)), -1);
    // No queue was made either.
    EXPECT_EQ(msgget(ftok("/opt/ch", 19), 0), -1);
}

// The record body is command, sender, two times of 44 bytes each, then zeros up to 2008 bytes.
TEST_F(LogClient, ClearRecordIsLaidOutByteForByte) {
    ASSERT_EQ(LogMsgDrvInit(3), 0);
    RawPeer peer;
    peer.Serve(42);
    EXPECT_EQ(MsgLogClear(Tm(2024, 5, 1, 8, 30, 15), Tm(2024, 5, 2, 9, 45, 59)), 42);
    peer.Join();
    ASSERT_EQ(peer.body.size(), 2008u);
    EXPECT_EQ(peer.type, 0x77777777L);
    EXPECT_EQ(U32(peer.body, 0), 2u);    // command, at offset 4 of the record
    EXPECT_EQ(U32(peer.body, 4), 3u);    // sender
    // Start time at record offset 12, end time 44 bytes later.
    const uint32_t start[9] = {15, 30, 8, 1, 4, 124, 0, 0, 0}, end[9] = {59, 45, 9, 2, 4, 124, 0, 0, 0};
    // Nine 4-byte fields fill 36 of the 44 bytes of each time; the last 8 are not compared. Years
    // count from 1900 and months from 0, so May 2024 arrives as 4 and 124.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(U32(peer.body, 8 + 4 * i), start[i]) << i;
        EXPECT_EQ(U32(peer.body, 52 + 4 * i), end[i]) << i;
    }
    // 96 is 8 + 2 * 44, the first byte after the end time.
    EXPECT_EQ(peer.body.find_first_not_of('\0', 96), std::string::npos);
}

TEST_F(LogClient, RemovePathIsPaddedAndLongPathsRefused) {
    ASSERT_EQ(LogMsgDrvInit(5), 0);
    RawPeer peer;
    peer.Serve(0);
    std::string said = camtest::Said([] { EXPECT_EQ(MsgLogRemoveFile("/mnt/nand/20240501.log"), 0); });
    peer.Join();
    EXPECT_NE(camtest::SaidBy(said, "MsgLogRemoveFile", "rsp_buf.ret = 0\n\n"), std::string::npos) << said;
    EXPECT_EQ(U32(peer.body, 0), 5u);
    EXPECT_EQ(std::string(peer.body.c_str() + 8), "/mnt/nand/20240501.log");
    // The path is 22 characters long and starts at body offset 8, so everything from byte 30 on
    // must be zero.
    EXPECT_EQ(peer.body.find_first_not_of('\0', 8 + 22), std::string::npos);
    // This path has 260 characters. The peer has already finished, so the -1 cannot come from a
    // reply.
    EXPECT_EQ(MsgLogRemoveFile(("/mnt/nand/" + std::string(250, 'x')).c_str()), -1);
}

TEST_F(LogClient, ReferenceServerKeepsToTheDailyFiles) {
    StartServer();
    ASSERT_EQ(LogMsgDrvInit(3), 0);
    // 11 characters of time and level, 63 of text and a line feed make the 75-byte line that
    // DailyLine also builds.
    const std::string line = "10:00:00 3 " + std::string(63, 'o') + "\n";
    for (const char* n : {"20240501.log", "20240502.log"}) camtest::WriteFile(std::string("/mnt/nand/") + n, line + line);
    camtest::WriteFile("/mnt/nand/config.xml", "<IPCConfig/>");
    fs::create_directories("/mnt/nand/sub");
    camtest::WriteFile("/mnt/nand/sub/20240503.log", line);
    EXPECT_EQ(MsgLogRemoveFile("/mnt/nand/20240501.log"), 0);
    EXPECT_FALSE(fs::exists("/mnt/nand/20240501.log"));
    // In turn: a name that is no daily file, a detour through "..", a subdirectory, a file outside
    // the log directory, and a day that has no file.
    for (const char* bad : {"/mnt/nand/config.xml", "/mnt/nand/../nand/20240502.log", "/mnt/nand/sub/20240503.log",
                            "/etc/passwd", "/mnt/nand/20240509.log"})
        EXPECT_EQ(MsgLogRemoveFile(bad), -1) << bad;
    EXPECT_TRUE(fs::exists("/mnt/nand/config.xml"));
    EXPECT_TRUE(fs::exists("/mnt/nand/sub/20240503.log"));
    // One file is copied: 20240501.log was removed above and the one in sub does not count.
    EXPECT_EQ(MsgLogBackup(), 1);
    EXPECT_EQ(camtest::ReadFile("/mnt/usb/bak/20240502.log"), line + line);
    // The result counts lines, not files. Both lines are stamped 10:00:00, exactly the end time,
    // so the end is inclusive; the file stays behind, empty.
    EXPECT_EQ(MsgLogClear(Tm(2024, 5, 2, 9, 0, 0), Tm(2024, 5, 2, 10, 0, 0)), 2);
    EXPECT_EQ(camtest::ReadFile("/mnt/nand/20240502.log"), "");
    // The emptied 20240502.log still counts as one file and is now deleted.
    EXPECT_EQ(MsgLogClearAll(), 1);
    EXPECT_FALSE(fs::exists("/mnt/nand/20240502.log"));
    EXPECT_TRUE(fs::exists("/mnt/nand/config.xml"));
    // The journal kept every request as its 2012 bytes.
    const std::string journal = camtest::ReadFile("/tmp/journal");
    // Nine requests: one good removal, five refused ones, the backup, the clear and the clear-all.
    // The refused paths are included, so it was the server that turned them down.
    ASSERT_EQ(journal.size(), 2012u * 9);
    EXPECT_EQ(U32(journal, 0), 0x77777777u);
    EXPECT_EQ(U32(journal, 8), 3u);
}

// ---- daily file readers ----------------------------------------------------------

std::string DailyLine(int h, int m, int s, int level, const std::string& text) {
    char head[16];
    snprintf(head, sizeof head, "%02d:%02d:%02d %d ", h, m, s, level);
    std::string t = text;
    // Pads short text with blanks and cuts long text, which keeps each line at 11 + 63 + 1 = 75
    // bytes.
    t.resize(63, ' ');
    return head + t + "\n";
}

TEST(LogQuery, BoundsAreInclusiveAndLevelsNamed) {
    camtest::WriteFile("/mnt/nand/20240501.log",
                       DailyLine(8, 59, 59, 3, "early") + DailyLine(10, 0, 0, 3, "user login"));
    int count = -1;
    // The 08:59:59 line falls before the start. The days from 2 to 9 May have no file, which does
    // not spoil the match from 1 May.
    LOG_QUERY_ENTRY* e = LogQuery(Tm(2024, 5, 1, 9, 0, 0), Tm(2024, 5, 9, 10, 0, 0), "OPERATION", &count);
    ASSERT_EQ(count, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[0].time.tm_hour, 10);
    EXPECT_EQ(e[0].time.tm_min, 0);
    EXPECT_EQ(e[0].time.tm_mday, 1);
    EXPECT_EQ(e[0].time.tm_mon, 4);
    EXPECT_EQ(e[0].time.tm_year, 124);
    EXPECT_EQ(e[0].level, 3);
    // substr(11) drops "10:00:00 3 ", leaving 63 characters and the line feed. The explicit length
    // of 64 avoids relying on a terminator in text.
    EXPECT_EQ(std::string(e[0].text, 64), DailyLine(10, 0, 0, 3, "user login").substr(11));
    free(e);
    EXPECT_EQ(LogQuery(Tm(2024, 5, 1, 0, 0, 0), Tm(2024, 5, 1, 23, 0, 0), "", &count), nullptr);
    EXPECT_EQ(count, 0);
}

// One file content and level list with the number of matches expected; found also decides whether
// the result must be null.
struct QueryCase {
    const char* name;
    std::string file;
    const char* levels;
    int found;
};

class LogQueryLines : public testing::TestWithParam<QueryCase> {};

TEST_P(LogQueryLines, Count) {
    camtest::WriteFile("/mnt/nand/20240601.log", GetParam().file);
    int count = -1;
    LOG_QUERY_ENTRY* e = LogQuery(Tm(2024, 6, 1, 0, 0, 0), Tm(2024, 6, 1, 23, 59, 59), GetParam().levels, &count);
    EXPECT_EQ(count, GetParam().found);
    EXPECT_EQ(e != nullptr, GetParam().found > 0);
    // e is null in the cases without a match, which free accepts.
    free(e);
}

// A bad line stops the scan instead of being skipped: level 7, hour 25 or a missing line feed
// hides the good lines after it, while earlier matches are kept. So in EarlierMatchesStay the
// 01:00 line counts and the 03:00 line does not. The cases pair ERROR with level 2, ALARM with 4
// and COMMON with 6.
INSTANTIATE_TEST_SUITE_P(
    Files, LogQueryLines,
    testing::Values(QueryCase{"LevelSevenEndsTheScan", DailyLine(1, 0, 0, 7, "x") + DailyLine(2, 0, 0, 2, "y"), "ERROR", 0},
                    QueryCase{"EarlierMatchesStay", DailyLine(1, 0, 0, 2, "x") + DailyLine(25, 0, 0, 2, "y") +
                                                         DailyLine(3, 0, 0, 2, "z"),
                              "ERROR", 1},
                    QueryCase{"TwoLevelsAnySeparator", DailyLine(1, 0, 0, 2, "x") + DailyLine(2, 0, 0, 4, "y") +
                                                           DailyLine(3, 0, 0, 1, "z"),
                              "ALARM|ERROR", 2},
                    QueryCase{"PartialLastLineIgnored", DailyLine(1, 0, 0, 6, "x") + "01:00:00 6 cut", "COMMON", 1},
                    QueryCase{"NoLineFeedEndsTheScan", DailyLine(1, 0, 0, 6, "x").substr(0, 74) + "!", "COMMON", 0},
                    QueryCase{"Empty", "", "COMMON", 0}),
    [](const testing::TestParamInfo<QueryCase>& i) { return std::string(i.param.name); });

TEST(LogQuery, MissingFileIsReported) {
    int count = -1;
    std::string said = camtest::Said([&] { EXPECT_EQ(LogQuery(Tm(2024, 7, 1), Tm(2024, 7, 1), "RUN", &count), nullptr); });
    EXPECT_EQ(count, 0);
    EXPECT_NE(camtest::SaidBy(said, "LogQuery", "log file /mnt/nand/20240701.log not found.\n\n"), std::string::npos);
}

// 30 April and 4 May lie just outside the range, the .logx name has the wrong ending, and 2 May is
// a directory, so two files remain.
TEST(LogFileList, ListsTheDaysOfTheRange) {
    for (const char* n : {"20240430.log", "20240501.log", "20240503.log", "20240504.log", "20240502.logx"})
        camtest::WriteFile(std::string("/mnt/nand/") + n, "abc");
    fs::create_directories("/mnt/nand/20240502.log");
    // Replaces the 3-byte content, so that the two listed files differ in size.
    camtest::WriteFile("/mnt/nand/20240501.log", std::string(150, 'l'));
    int count = -1;
    LOG_FILE_ENTRY* e = LogGetFileList(Tm(2024, 5, 1), Tm(2024, 5, 3), &count);
    ASSERT_EQ(count, 2);
    // A set, so the test does not depend on the order in which the files are listed.
    std::set<std::string> got;
    for (int i = 0; i < count; ++i) {
        got.insert(e[i].path);
        EXPECT_EQ(e[i].size, std::string(e[i].path) == "/mnt/nand/20240501.log" ? 150u : 3u);
    }
    free(e);
    EXPECT_EQ(got, (std::set<std::string>{"/mnt/nand/20240501.log", "/mnt/nand/20240503.log"}));
    EXPECT_EQ(LogGetFileList(Tm(2023, 1, 1), Tm(2023, 1, 2), &count), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
