// Whole-section reads of the live configuration: one process rewrites a
// section while reader processes copy it, plainly and through the sequence
// word.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "camcore/sysreq_requests.h"
#include "sysreq_support.h"

using namespace sysreqtest;

namespace {

constexpr size_t kSection = sizeof(SystemConfig);
constexpr unsigned kSequenced = 3000;

bool Mixed(const unsigned char* p, size_t n) {
    for (size_t i = 1; i < n; ++i)
        if (p[i] != p[0]) return true;
    return false;
}

struct Counts {
    unsigned plain_mixed;
    unsigned sequenced_mixed;
    unsigned sequenced;
};

// Copies until a plain copy came out mixed (or a bound), and as many again
// through the sequence word.
Counts Read() {
    Counts c = {0, 0, 0};
    std::vector<unsigned char> buf(kSection);
    const unsigned char* live = reinterpret_cast<const unsigned char*>(GetShmConfig());
    for (unsigned i = 0; i < 200000 && c.plain_mixed == 0; ++i) {
        memcpy(buf.data(), live, kSection);
        if (Mixed(buf.data(), kSection)) ++c.plain_mixed;
    }
    for (unsigned i = 0; i < kSequenced; ++i) {
        if (ShmConfigCopy(0, buf.data(), kSection) != 0) break;
        ++c.sequenced;
        if (Mixed(buf.data(), kSection)) ++c.sequenced_mixed;
    }
    return c;
}

}  // namespace

TEST(LiveConfig, CopiesThroughTheSequenceWordAreNeverMixed) {
    ASSERT_NE(CreateShmConfig(), nullptr);
    std::vector<unsigned char> fill(kSection, 0x55);
    ASSERT_EQ(ShmConfigWrite(0, fill.data(), kSection), 0);
    ASSERT_NE(SetShmConfigReady(), nullptr);

    fflush(nullptr);
    int writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        std::vector<unsigned char> a(kSection, 0x55), b(kSection, 0xAA);
        // A pause between writes, as a server has between requests: readers
        // through the sequence word need a quiet moment to finish a copy.
        for (unsigned i = 0;; ++i) {
            ShmConfigWrite(0, (i & 1) ? b.data() : a.data(), kSection);
            usleep(50);
        }
    }
    constexpr int kReaders = 3;
    int fds[kReaders][2];
    int pids[kReaders];
    for (int r = 0; r < kReaders; ++r) {
        ASSERT_EQ(pipe(fds[r]), 0);
        pids[r] = fork();
        ASSERT_GE(pids[r], 0);
        if (pids[r] == 0) {
            Counts c = Read();
            ssize_t n = write(fds[r][1], &c, sizeof c);
            _exit(n == static_cast<ssize_t>(sizeof c) ? 0 : 1);
        }
        close(fds[r][1]);
    }
    unsigned plain = 0, sequenced = 0;
    for (int r = 0; r < kReaders; ++r) {
        Counts c = {0, 0, 0};
        EXPECT_EQ(read(fds[r][0], &c, sizeof c), static_cast<ssize_t>(sizeof c));
        close(fds[r][0]);
        EXPECT_EQ(WaitExit(pids[r], 240), 0);
        EXPECT_EQ(c.sequenced_mixed, 0u);
        EXPECT_EQ(c.sequenced, kSequenced);
        plain += c.plain_mixed;
        sequenced += c.sequenced;
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    // The plain copy does see the writer at work: the check above is not
    // passing for want of overlap.
    EXPECT_GT(plain, 0u);
    EXPECT_EQ(sequenced, kSequenced * kReaders);
}

TEST(LiveConfig, RangesOutsideTheConfigurationAreRefused) {
    ASSERT_NE(CreateShmConfig(), nullptr);
    char buf[8];
    EXPECT_EQ(ShmConfigCopy(sizeof(GlobalConfig) - 4, buf, 8), -1);
    EXPECT_EQ(ShmConfigWrite(sizeof(GlobalConfig), buf, 1), -1);
    EXPECT_EQ(ShmConfigCopy(sizeof(GlobalConfig) - 8, buf, 8), 0);
}
