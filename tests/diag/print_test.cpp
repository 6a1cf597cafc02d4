// The diagnostic print: filtering, chunking, standard output before
// registration, datagrams to the debug server, the level file.
#include <gtest/gtest.h>

#include "camcore/diag.h"
#include "debug_listener.h"
#include "support/fake_time.h"
#include "support/output.h"
#include "support/sandbox.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

// Text of n bytes: letters, ending with a line feed when asked.
std::string Text(size_t n, bool final_lf = false) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (char)('a' + i % 26);
    if (final_lf && n > 0) s.back() = '\n';
    return s;
}

using camtest::Captured;

}  // namespace

TEST(DebugPrint, BeforeRegistrationGoesToStdoutWithThreadPrefix) {
    std::string out = Captured([] { DebugPrint(1, 7, "hello %d", 42); });
    EXPECT_EQ(out, ThreadPrefix() + "hello 42\n");
    EXPECT_TRUE(camtest::Fits(out.substr(0, 11), "0x@@@@@@@@ ")) << out;

    // A long message on standard output is the same text, cut nowhere visible.
    std::string text = Text(600);
    out = Captured([&] { DebugPrint(1, 7, "%s", text.c_str()); });
    EXPECT_EQ(out, ThreadPrefix() + text + "\n");
}

TEST(DebugPrint, PrefixIsElevenCharactersOnEveryThread) {
    for (int i = 0; i < 4; ++i) {
        std::string out;
        std::thread t([&] { out = Captured([] { DebugPrint(1, 7, "x\n"); }); });
        t.join();
        ASSERT_EQ(out.size(), 13u) << out;
        EXPECT_TRUE(camtest::Fits(out, "0x@@@@@@@@ x\n")) << out;
    }
}

TEST(DebugPrint, LevelAndWayMasks) {
    struct Case {
        unsigned levelMask, wayMask, level;
        int way;
        bool printed;
    } cases[] = {
        {1, 7, 1, 7, true},     // the initial masks let progress through
        {1, 7, 8, 7, false},    // ... but not errors
        {9, 7, 8, 7, true},
        {9, 7, 6, 7, false},
        {1, 7, 1, 0, false},    // way 0: formatted, never emitted
        {1, 7, 1, 8, false},    // way outside the way mask
        {1, 2, 1, 1, false},
        {1, 2, 1, 3, true},
        {1, 0, 1, -1, true},    // a negative way skips the way mask
        {1, 0, 1, -8, false},   // ... but still needs one of the three low bits
        {1, 7, 1, 4, true},
        {0, 7, 1, 7, false},
    };
    for (const Case& c : cases) {
        debug_setlevel(c.levelMask);
        debug_setway(c.wayMask);
        EXPECT_EQ(debug_getlevel(), c.levelMask);
        EXPECT_EQ(debug_getway(), c.wayMask);
        std::string out = Captured([&] { EXPECT_EQ(DebugPrint(c.level, c.way, "m%u", c.level), 0); });
        EXPECT_EQ(!out.empty(), c.printed) << "level mask " << c.levelMask << " way mask " << c.wayMask
                                           << " level " << c.level << " way " << c.way << ": " << out;
    }
}

TEST(DebugPrint, EmptyTextPrintsNothing) {
    EXPECT_EQ(Captured([] { DebugPrint(1, 7, "%s", ""); }), "");
    EXPECT_EQ(Captured([] { DebugPrint3(""); }), "");
    // A NUL formatted into the text ends it: nothing, or the text before it
    // with its line feed.
    EXPECT_EQ(Captured([] { DebugPrint(1, 7, "%c", 0); }), "");
    EXPECT_EQ(Captured([] { DebugPrint(1, 7, "ab%cde", 0); }), ThreadPrefix() + "ab\n");
}

TEST(DebugPrint, SixHundredBytesGiveThreeDatagrams) {
    DebugListener server;
    ASSERT_TRUE(server.bound());
    ASSERT_EQ(DebugMsgDrvInit(3), 0);
    std::string text = Text(600);
    uint32_t before = (uint32_t)time(nullptr);
    DebugPrint(1, 7, "%s", text.c_str());
    uint32_t after = (uint32_t)time(nullptr);

    DebugDatagram d[3];
    for (int i = 0; i < 3; ++i) {
        ssize_t size = 0;
        ASSERT_TRUE(server.Next(&d[i], &size)) << "datagram " << i;
        EXPECT_EQ(size, 276);
        EXPECT_EQ(d[i].magic, 0x77777000u);
        EXPECT_EQ(d[i].process, 3);
        EXPECT_EQ(d[i].level, 1u);
        EXPECT_EQ(d[i].way, 7u);
    }
    EXPECT_GE(d[0].time, before);
    EXPECT_LE(d[0].time, after);
    EXPECT_EQ(d[1].time, 0u);
    EXPECT_EQ(d[2].time, 0u);
    EXPECT_EQ(std::string(d[0].text), ThreadPrefix() + text.substr(0, 243));
    EXPECT_EQ(std::string(d[1].text), text.substr(243, 254));
    EXPECT_EQ(std::string(d[2].text), text.substr(497) + "\n");
    EXPECT_EQ(strlen(d[2].text), 104u);
}

TEST(DebugPrint, ChunkBoundariesAndFinalLineFeed) {
    DebugListener server;
    ASSERT_TRUE(server.bound());
    ASSERT_EQ(DebugMsgDrvInit(5), 0);
    struct Case {
        size_t length;
        bool endsWithLf;
        std::vector<size_t> chunks;  // lengths of the chunk texts, prefix included
    } cases[] = {
        {1, false, {13}},
        {4, true, {15}},          // a final line feed is not doubled
        {243, false, {255}},      // the added line feed fits the first chunk
        {243, true, {254}},
        {244, false, {254, 2}},
        {497, false, {254, 255}},
        {497, true, {254, 254}},
        {498, true, {254, 254, 1}},
        {600, true, {254, 254, 103}},
        // Formatting stops at 2047 characters: 243 + 7 * 254 + 26.
        {3000, false, {254, 254, 254, 254, 254, 254, 254, 254, 27}},
    };
    for (const Case& c : cases) {
        std::string text = Text(c.length, c.endsWithLf);
        DebugPrint(1, 7, "%s", text.c_str());
        std::string joined;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            DebugDatagram d;
            ASSERT_TRUE(server.Next(&d)) << c.length;
            EXPECT_EQ(strlen(d.text), c.chunks[i]) << "length " << c.length << " chunk " << i;
            EXPECT_EQ(d.time != 0, i == 0);
            joined += d.text;
        }
        std::string expect = ThreadPrefix() + text.substr(0, 2047);
        if (expect.back() != '\n') expect += '\n';
        EXPECT_EQ(joined, expect) << c.length;
    }
    // Nothing more than the table's chunks was sent.
    DebugPrint(1, 7, "end");
    EXPECT_EQ(server.NextText(), ThreadPrefix() + "end\n");
}

TEST(DebugPrint, WayZeroAndWayMaskInDatagram) {
    DebugListener server;
    ASSERT_TRUE(server.bound());
    ASSERT_EQ(DebugMsgDrvInit(6), 0);
    DebugPrint(1, 0, "never");
    debug_setway(0x15);
    DebugPrint(1, 2, "not with way 2");
    DebugPrint(1, -1, "bypass");
    DebugDatagram d;
    ASSERT_TRUE(server.Next(&d));
    EXPECT_EQ(std::string(d.text), ThreadPrefix() + "bypass\n");
    EXPECT_EQ(d.way, 0x15u);
}

TEST(DebugPrint, PrintTwoUsesItsOwnIndex) {
    DebugListener server;
    ASSERT_TRUE(server.bound());
    ASSERT_EQ(DebugMsgDrvInit(6), 0);
    DebugPrint2(9, 1, 7, "from %s", "nine");
    DebugDatagram d;
    ASSERT_TRUE(server.Next(&d));
    EXPECT_EQ(d.process, 9);
    EXPECT_EQ(std::string(d.text), ThreadPrefix() + "from nine\n");
    // Index 0 prints to standard output even when the process is registered.
    EXPECT_EQ(Captured([] { DebugPrint2(0, 1, 7, "local"); }), ThreadPrefix() + "local\n");
}

TEST(DebugPrint, PrintTwoReadsItsOwnLevelFile) {
    camtest::WriteFile("/tmp/slog9", std::string("\x08\x00\x00\x00", 4));
    camtest::WriteFile("/tmp/slog3", std::string("\x01\x00\x00\x00", 4));
    ASSERT_EQ(DebugMsgDrvInit(3), 0);
    DebugListener server;
    ASSERT_TRUE(server.bound());
    // The first print of the process reads the level file: /tmp/slog9, not slog3.
    DebugPrint2(9, 8, 7, "error");
    EXPECT_EQ(debug_getlevel(), 8u);
    EXPECT_EQ(server.NextText(), ThreadPrefix() + "error\n");
}

TEST(DebugPrint, PrintThreeNeedsLevelBitZero) {
    DebugListener server;
    ASSERT_TRUE(server.bound());
    ASSERT_EQ(DebugMsgDrvInit(7), 0);
    debug_setlevel(8);
    DebugPrint3("hidden");
    debug_setlevel(9);
    debug_setway(8);
    DebugPrint3("hidden too");
    debug_setway(4);
    std::string text = Text(300, true);
    DebugPrint3(text.c_str());
    DebugDatagram d;
    ASSERT_TRUE(server.Next(&d));
    EXPECT_EQ(d.level, 1u);
    EXPECT_EQ(d.way, 4u);
    EXPECT_EQ(std::string(d.text), ThreadPrefix() + text.substr(0, 243));
    ASSERT_TRUE(server.Next(&d));
    EXPECT_EQ(std::string(d.text), text.substr(243));
    EXPECT_EQ(d.time, 0u);
}

TEST(DebugPrint, ConcurrentMessagesArriveWholeAndInOrderPerThread) {
    DebugListener server;
    ASSERT_TRUE(server.bound());
    ASSERT_EQ(DebugMsgDrvInit(2), 0);
    constexpr int kThreads = 4, kMessages = 10;
    std::vector<std::string> prefixes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &prefixes] {
            prefixes[t] = ThreadPrefix();
            for (int m = 0; m < kMessages; ++m) DebugPrint(1, 7, "%d:%d:%s", t, m, Text(580).c_str());
        });
    }
    for (auto& th : threads) th.join();
    // Chunks of different threads may interleave, but every datagram is whole
    // and each thread's messages start in order.
    std::vector<int> next(kThreads, 0);
    int firsts = 0;
    for (int i = 0; i < kThreads * kMessages * 3; ++i) {
        DebugDatagram d;
        ssize_t size = 0;
        ASSERT_TRUE(server.Next(&d, &size)) << i;
        ASSERT_EQ(size, 276);
        ASSERT_LT(strnlen(d.text, sizeof d.text), sizeof d.text);
        if (d.time == 0) continue;
        ++firsts;
        std::string text = d.text;
        for (int t = 0; t < kThreads; ++t) {
            if (text.compare(0, 11, prefixes[t]) != 0) continue;
            std::string head = prefixes[t] + std::to_string(t) + ":" + std::to_string(next[t]) + ":";
            EXPECT_EQ(text.compare(0, head.size(), head), 0) << text.substr(0, 20);
            ++next[t];
        }
    }
    EXPECT_EQ(firsts, kThreads * kMessages);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kMessages);
}

// Without a socket a chunk is dropped with a note on standard output; the next
// message makes the socket and goes out.
TEST(DebugPrint, NoSocketDropsTheChunkAndIsRetried) {
    DebugListener server;
    ASSERT_TRUE(server.bound());
    ASSERT_EQ(DebugMsgDrvInit(3), 0);
    testing::internal::CaptureStdout();
    // No descriptor left for a socket.
    int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit tight = old;
    tight.rlim_cur = (rlim_t)lowest;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    DebugPrint(1, 7, "lost");
    int tz = DebugMsgNotifyTimeZoneChange("CST-8");
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Create Udp Send Socket error.\nCreate Udp Send Socket error.\n");
    EXPECT_EQ(tz, -1);

    DebugPrint(1, 7, "after");
    EXPECT_EQ(server.NextText(), ThreadPrefix() + "after\n");
}

TEST(DebugMsgNotifyTimeZoneChange, SendsTimeZoneDatagram) {
    DebugListener server;
    ASSERT_TRUE(server.bound());
    ASSERT_EQ(DebugMsgDrvInit(3), 0);
    debug_setway(5);
    EXPECT_EQ(DebugMsgNotifyTimeZoneChange("CST-8"), 0);
    DebugDatagram d;
    ssize_t size = 0;
    ASSERT_TRUE(server.Next(&d, &size));
    EXPECT_EQ(size, 276);
    EXPECT_EQ(d.magic, 1052u);
    EXPECT_EQ(d.time, 0u);
    EXPECT_EQ(d.process, 3);
    EXPECT_EQ(d.level, 0u);
    EXPECT_EQ(d.way, 5u);
    EXPECT_STREQ(d.text, "CST-8");

    std::string longText = Text(300);
    EXPECT_EQ(DebugMsgNotifyTimeZoneChange(longText.c_str()), 0);
    ASSERT_TRUE(server.Next(&d));
    EXPECT_EQ(std::string(d.text, strnlen(d.text, sizeof d.text)), longText.substr(0, 255));
}

TEST(DebugMsgDrvInit, ReRegistrationReplacesIndex) {
    DebugListener server;
    ASSERT_TRUE(server.bound());
    ASSERT_EQ(DebugMsgDrvInit(3), 0);
    ASSERT_EQ(DebugMsgDrvInit(12), 0);
    DebugPrint(1, 7, "x");
    DebugDatagram d;
    ASSERT_TRUE(server.Next(&d));
    EXPECT_EQ(d.process, 12);
    EXPECT_EQ(DebugMsgDrvRelease(), 0);
    EXPECT_EQ(DebugMsgDrvRelease(), 0);
}

TEST(LevelFile, FirstPrintReadsTheFileOfTheRegisteredIndex) {
    enum Kind { kNone, kFile, kFifo, kDir };
    struct Case {
        Kind kind;
        std::string file;
        unsigned before, after;
    } cases[] = {
        {kFile, std::string("\x09\x00\x00\x00", 4), 1, 9},
        {kNone, "", 0x55, 0x55},                               // a missing file keeps the mask
        {kFile, std::string("\x02", 1), 0x0A0B0C09, 0x0A0B0C02},  // a short file replaces its bytes only
        {kFile, std::string("\x01\x02\x03\x04\x05", 5), 0, 0x04030201},
        {kFile, "", 0x33, 0x33},                               // an empty file changes nothing
        // Something other than a file under the name is not read and never
        // holds up the print.
        {kFifo, "", 0x44, 0x44},
        {kDir, "", 0x66, 0x66},
    };
    // One process reads the file once per 10 s: each case in a child of its own.
    for (const Case& c : cases) {
        pid_t pid = fork();
        if (pid == 0) {
            alarm(5);  // a print stuck on the file ends the child
            camtest::RemoveFile("/tmp/slog4");
            if (c.kind == kFile) camtest::WriteFile("/tmp/slog4", c.file);
            if (c.kind == kFifo && mkfifo("/tmp/slog4", 0666) != 0) _exit(3);
            if (c.kind == kDir && mkdir("/tmp/slog4", 0755) != 0) _exit(3);
            debug_setlevel(c.before);
            DebugMsgDrvInit(4);
            DebugPrint(1, 7, "x");
            _exit(debug_getlevel() == c.after ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "kind " << c.kind << " " << std::hex << c.after
                                                                    << " status " << status;
        rmdir("/tmp/slog4");
    }
}

// On the stand-in clock, at the edge: 10 s after a read the file is not read
// again, a millisecond later it is.
TEST(LevelFile, ReReadOnlyPastTenSeconds) {
    camtest::FakeTime clock;
    camtest::WriteFile("/tmp/slog3", std::string("\x09\x00\x00\x00", 4));
    ASSERT_EQ(DebugMsgDrvInit(3), 0);
    DebugPrint(8, 7, "read");
    EXPECT_EQ(debug_getlevel(), 9u);
    camtest::WriteFile("/tmp/slog3", std::string("\x01\x00\x00\x00", 4));
    clock.Advance(DEBUG_LEVEL_REREAD_MS);
    DebugPrint(8, 7, "not yet");
    EXPECT_EQ(debug_getlevel(), 9u);
    clock.Advance(1);
    DebugPrint(8, 7, "read again");
    EXPECT_EQ(debug_getlevel(), 1u);
}

// The one slow case, on the real clock: the level file is read again once
// more than 10 s of the monotonic clock have passed, and not before.
TEST(LevelFile, ReReadAfterTenSeconds) {
    camtest::WriteFile("/tmp/slog3", std::string("\x09\x00\x00\x00", 4));
    ASSERT_EQ(DebugMsgDrvInit(3), 0);
    DebugListener server;
    ASSERT_TRUE(server.bound());
    DebugPrint(8, 7, "error passes");
    uint32_t readAt = GetCurrentTimeStamp();
    EXPECT_EQ(debug_getlevel(), 9u);
    EXPECT_EQ(server.NextText(), ThreadPrefix() + "error passes\n");

    camtest::WriteFile("/tmp/slog3", std::string("\x01\x00\x00\x00", 4));
    DebugPrint(8, 7, "still passes");
    EXPECT_EQ(debug_getlevel(), 9u);
    EXPECT_EQ(server.NextText(), ThreadPrefix() + "still passes\n");

    while ((uint32_t)(GetCurrentTimeStamp() - readAt) <= 10000u) usleep(50 * 1000);
    DebugPrint(8, 7, "filtered");
    EXPECT_EQ(debug_getlevel(), 1u);
    DebugPrint(1, 7, "marker");
    EXPECT_EQ(server.NextText(), ThreadPrefix() + "marker\n");
}

TEST(ShowString, Modes) {
    struct Case {
        const char* tag;
        int mode;
        std::string out;
    } cases[] = {
        {nullptr, 0, "text\n"},
        {"", 0, "text\n"},
        {"tag", 0, "[tag] text\n"},
        {nullptr, 1, "@text\n"},  // @: the thread prefix (not registered: stdout)
        {"tag", 1, "@[tag] text\n"},
        {"tag", 2, ""},
        {"tag", -1, ""},
    };
    for (const Case& c : cases) {
        std::string expect = c.out;
        if (!expect.empty() && expect[0] == '@') expect = ThreadPrefix() + expect.substr(1);
        EXPECT_EQ(Captured([&] { ShowString(c.tag, c.mode, "text"); }), expect) << c.mode;
    }
}

TEST(HexDump, TwentyByteRows) {
    unsigned char buf[20];
    for (int i = 0; i < 16; ++i) buf[i] = (unsigned char)(0x41 + i);
    buf[3] = 0x00;
    buf[5] = 0x7f;
    char header[128];
    snprintf(header, sizeof header, "[debug_show_data_hex_ex] buffer address: %#x, length 20:\n\n",
             (unsigned)(uintptr_t)buf);
    const std::string row0 =
        "[debug_show_data_hex_ex]     0: 41 42 43 00 45 7F 47 48 49 4A 4B 4C 4D 4E 4F 50 \tABC.E.GHIJKLMNOP\n";
    const std::string blanks(12 * 3, ' ');
    struct Case {
        unsigned char tail[4];
        std::string row1;
    } cases[] = {
        {{0, 0, 0, 0}, ""},
        {{0xCC, 0xCC, 0xCC, 0xCC}, ""},
        {{0x01, 0x20, 0x7A, 0xCC}, "[debug_show_data_hex_ex]  0x10: 01 20 7A CC " + blanks + "\t. z.\n"},
        {{0, 0, 0, 0x31}, "[debug_show_data_hex_ex]  0x10: 00 00 00 31 " + blanks + "\t...1\n"},
    };
    for (const Case& c : cases) {
        memcpy(buf + 16, c.tail, 4);
        EXPECT_EQ(Captured([&] { debug_show_data_hex_ex(buf, 20, 0); }), header + row0 + c.row1);
    }
    // A row of zeros or of 0xCC inside the dump is skipped as well.
    memset(buf, 0xCC, 16);
    EXPECT_EQ(Captured([&] { deubug_show_data_hex(buf, 20, 0); }), header + cases[3].row1);
    // Mode 1 goes through the print (standard output before registration).
    std::string viaPrint = Captured([&] { debug_show_data_hex_ex(buf, 20, 1); });
    EXPECT_EQ(viaPrint, ThreadPrefix() + header + ThreadPrefix() + cases[3].row1);
    // Other modes show nothing; zero length shows the header only.
    EXPECT_EQ(Captured([&] { debug_show_data_hex_ex(buf, 20, 3); }), "");
    std::string empty = Captured([&] { debug_show_data_hex_ex(buf, 0, 0); });
    EXPECT_NE(empty.find("length 0:"), std::string::npos);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 2);
}

TEST(HexDump, RowsPastSixteenBitsAreShown) {
    // 65537 rows: a 16-bit row counter would stop after the first one.
    std::vector<unsigned char> buf(65537 * 16, 0);
    buf[65536 * 16] = 0x41;
    std::string out = Captured([&] { debug_show_data_hex_ex(buf.data(), (unsigned)buf.size(), 0); });
    EXPECT_NE(out.find("[debug_show_data_hex_ex] 0x100000: 41 00 00 "), std::string::npos) << out.substr(0, 300);
}

TEST(DebugTime, LocalTimeText) {
    // A zone far from UTC, so that a UTC text cannot pass for local time.
    setenv("TZ", "CST-8", 1);
    tzset();
    auto format = [](time_t t) {
        struct tm tm;
        localtime_r(&t, &tm);
        char s[32];
        strftime(s, sizeof s, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(s);
    };
    time_t before = time(nullptr);
    std::string text = debug_time();
    time_t after = time(nullptr);
    EXPECT_TRUE(camtest::Fits(text, "####-##-## ##:##:##")) << text;
    std::set<std::string> possible;
    for (time_t t = before; t <= after; ++t) possible.insert(format(t));
    EXPECT_TRUE(possible.count(text)) << text;
    EXPECT_EQ(debug_time(), debug_time());  // one buffer, overwritten
    time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    char utcText[32];
    strftime(utcText, sizeof utcText, "%Y-%m-%d %H:%M:%S", &utc);
    EXPECT_NE(std::string(debug_time()), utcText);
}
