// The reference stream service with the library's stream channel: a real
// encoder's stream through the service to a reader, and the service's rules
// for locked entries, lapped readers and registrations.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "camcore/media.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace {

constexpr int kMe = 9;

class StreamService : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(camtest::InSandbox());
        service_ = camtest::SpawnTool(camtest::ToolPath("stream_service"));
        ASSERT_GT(service_, 0);
        int r = -1;
        camtest::Captured([&] {
            for (int i = 0; i < 500 && r != 0; ++i) {
                r = StreamMsgInitWait(kMe);
                StreamMemInfo info{};
                if (r == 0 && (GetStreamMemInfo(&info) < 0 || info.size == 0)) r = -1;
                if (r != 0) {
                    StreamMsgExit();
                    usleep(10000);
                }
            }
        });
        ASSERT_EQ(r, 0);
        mem_ = static_cast<uint8_t*>(CMEM_MMAP(nullptr, 0));
        ASSERT_NE(mem_, nullptr);
    }
    void TearDown() override {
        StreamMsgExit();
        if (service_ > 0) {
            kill(service_, SIGTERM);
            waitpid(service_, nullptr, 0);
        }
    }
    // Writes one entry of `len` bytes filled with `fill` as the writer does.
    bool Write(int stream, uint32_t len, bool key, uint32_t attr, uint8_t fill) {
        uint32_t room[2];
        if (StreamWriteLock(static_cast<uint32_t>(stream), len, key ? 1 : 0, room) <= 0) return false;
        memset(mem_ + room[0], fill, len);
        return StreamWriteUnlock(static_cast<uint32_t>(stream), room[1], attr, attr * 40.0) == 0;
    }
    pid_t service_ = -1;
    uint8_t* mem_ = nullptr;
};

std::vector<std::string> FrameHashes(const std::string& cmd) {
    std::vector<std::string> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        std::string l(line);
        if (!l.empty() && l[0] != '#') out.push_back(l.substr(l.rfind(',') + 1));
    }
    pclose(p);
    return out;
}

TEST_F(StreamService, EncoderStreamReachesTheReaderWhole) {
    if (system("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx264") != 0) GTEST_SKIP() << "no ffmpeg";
    ASSERT_EQ(system("ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25 -frames:v 20 -pix_fmt yuv420p "
                     "-c:v libx264 -bf 0 -g 10 -f h264 /tmp/src.h264"),
              0);
    double diff = 0;
    ASSERT_EQ(RegisterStreamReader(0, 7, &diff, 0), 0);
    pid_t writer = camtest::SpawnTool(camtest::ToolPath("stream_writer"), {"-s", "0", "-r", "100", "/tmp/src.h264"});
    ASSERT_GT(writer, 0);
    std::string got;
    int frames = 0, first_type = -1;
    for (int spins = 0; frames < 20 && spins < 4000; ++spins) {
        StreamEntry e;
        int r = StreamReadLock(0, 7, &e);
        ASSERT_GE(r, 0);
        if (r == 0) {
            usleep(2000);
            continue;
        }
        if (first_type < 0) first_type = e.frame_type;
        got.append(reinterpret_cast<char*>(mem_ + e.offset), e.length);
        ASSERT_EQ(StreamReadUnlock(0, 7), 0);
        ++frames;
    }
    waitpid(writer, nullptr, 0);
    ASSERT_EQ(frames, 20);
    EXPECT_GT(first_type, 0);   // the delivery starts at a key frame
    StreamVol vol{};
    ASSERT_EQ(GetStreamVol(0, &vol), 0);
    EXPECT_GT(vol.length, 8u);
    camtest::WriteFile("/tmp/got.h264", got);
    auto want = FrameHashes("ffmpeg -v error -f h264 -i /tmp/src.h264 -f framemd5 -");
    ASSERT_EQ(want.size(), 20u);
    EXPECT_EQ(FrameHashes("ffmpeg -v error -f h264 -i /tmp/got.h264 -f framemd5 -"), want);
}

TEST_F(StreamService, LockedEntryStaysWhileTheWriterGoesOn) {
    double diff = 0;
    ASSERT_EQ(RegisterStreamReader(1, 1, &diff, 0), 0);
    ASSERT_TRUE(Write(1, 100000, true, 0, 0xA5));
    StreamEntry locked;
    ASSERT_EQ(StreamReadLock(1, 1, &locked), 1);
    // Many times the buffer's size goes by; the writer is never refused for long.
    int written = 0;
    for (uint32_t i = 1; i <= 200; ++i) written += Write(1, 100000, i % 10 == 0, i, static_cast<uint8_t>(i));
    EXPECT_GE(written, 190);
    for (uint32_t k = 0; k < locked.length; ++k) ASSERT_EQ(mem_[locked.offset + k], 0xA5) << k;
    ASSERT_EQ(StreamReadUnlock(1, 1), 0);
    // Lapped: the next lock starts at the newest key frame.
    StreamEntry next;
    ASSERT_EQ(StreamReadLock(1, 1, &next), 1);
    EXPECT_GT(next.frame_type, 0);
    EXPECT_EQ(next.attr1, 200u);
    ASSERT_EQ(StreamReadUnlock(1, 1), 0);
}

TEST_F(StreamService, RegistrationIsIdempotentAndHonoursTheDifference) {
    for (uint32_t i = 0; i < 30; ++i) ASSERT_TRUE(Write(0, 1000, i % 5 == 0, i, 1));   // 40 ms apart
    double diff = 3000;
    ASSERT_EQ(RegisterStreamReader(0, 5, &diff, 0), 0);
    EXPECT_EQ(diff, 1000.0);   // the oldest key frame within 3 s: frame 0
    diff = 0;
    ASSERT_EQ(RegisterStreamReader(0, 5, &diff, 1), 0);   // again: the same reader moves
    EXPECT_EQ(diff, 0.0);
    StreamEntry e;
    ASSERT_EQ(StreamReadLock(0, 5, &e), 1);
    EXPECT_EQ(e.attr1, 25u);   // the newest key frame
    EXPECT_EQ(StreamReadLock(0, 5, &e), -1);   // one lock at a time
    ASSERT_EQ(StreamReadUnlock(0, 5), 0);
    ASSERT_EQ(UnRegisterStreamReader(0, 5), 0);
    EXPECT_EQ(UnRegisterStreamReader(0, 5), -1);
    EXPECT_EQ(StreamReadLock(9, 5, &e), -1);   // no such stream
}

}  // namespace
