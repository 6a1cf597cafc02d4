// The reader thread against the reference stream service, and the talk-back
// datagrams as a UDP listener on the loopback sees them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "camcore/ipc.h"
#include "camcore/media.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace {

// Runs the media reader thread against a separately spawned stream service, and the talk-back
// sender against a plain UDP socket. The fixture brings the service up and opens the stream
// interface. Tests then put entries into shared memory with lock, copy and unlock, and the thread
// started on a MediaReadCtx hands each delivery to a callback that records it under a mutex. The
// test side polls the number of records, stops the thread, and only then compares contents. The
// talk-back test needs no service and checks datagram sizes and header fields at fixed byte
// offsets.
constexpr int kMe = 9;

// The three vectors grow together, one element per callback, so index i describes the same
// delivery in each. The callback fills them while the test polls, hence the mutex.
struct Got {
    std::mutex lock;
    std::vector<int> kinds;
    std::vector<int> types;
    std::vector<std::string> data;
};

// A null data pointer is stored as an empty string so that the vectors keep equal lengths. The
// bytes are copied, so later checks don't depend on the stream buffer.
void Collect(int kind, uint8_t* data, uint32_t length, int32_t type, double, uint32_t, uint32_t, void* user) {
    Got* g = static_cast<Got*>(user);
    std::lock_guard<std::mutex> l(g->lock);
    g->kinds.push_back(kind);
    g->types.push_back(type);
    g->data.push_back(data ? std::string(reinterpret_cast<char*>(data), length) : std::string());
}

size_t Count(Got& g) {
    std::lock_guard<std::mutex> l(g.lock);
    return g.kinds.size();
}

class Reader : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(camtest::InSandbox());
        camtest::WriteFile(CMEM_AUDIO2_FLAG, "");   // gives stream 4 its buffer
        ASSERT_GE(msgget(ftok(MSG_KEY_PATH, 2), IPC_CREAT | 0660), 0);   // the media server's queue
        service_ = camtest::SpawnTool(camtest::ToolPath("stream_service"));
        ASSERT_GT(service_, 0);
        int r = -1;
        // The service starts in its own process and may not answer yet. Up to 500 tries with 10 ms
        // pauses allow about 5 s, and each failed try is released before the next.
        camtest::Captured([&] {
            for (int i = 0; i < 500 && r != 0; ++i) {
                r = StreamInterfaceInit(kMe);
                if (r != 0) {
                    StreamInterfaceRelease();
                    usleep(10000);
                }
            }
        });
        ASSERT_EQ(r, 0);
        ASSERT_NE(virptr, nullptr);
    }
    void TearDown() override {
        camtest::Captured([] { StreamInterfaceRelease(); });
        // gtest runs TearDown even after a failed SetUp. Without this guard, kill would get the
        // initial -1, which signals every process the caller may signal.
        if (service_ > 0) {
            kill(service_, SIGTERM);
            waitpid(service_, nullptr, 0);
        }
    }
    // The lock fills room[0] with the offset from virptr to write at, and room[1] with the value
    // the unlock needs. The timestamp follows from attr: 3 gives 60.0. A failed ASSERT leaves only
    // this helper, not the calling test.
    void Write(int stream, const std::string& bytes, bool key, uint32_t attr) {
        uint32_t room[2];
        ASSERT_GT(StreamWriteLock(static_cast<uint32_t>(stream), static_cast<uint32_t>(bytes.size()), key, room), 0);
        memcpy(virptr + room[0], bytes.data(), bytes.size());
        ASSERT_EQ(StreamWriteUnlock(static_cast<uint32_t>(stream), room[1], attr, attr * 20.0), 0);
    }
    pid_t service_ = -1;
};

TEST_F(Reader, UnknownStreamEndsTheThread) {
    Got g;
    MediaReadCtx c{};
    c.stream = 9;
    c.video = 1;
    c.callback = Collect;
    c.user = &g;
    std::string said = camtest::Said([&] {
        // Starting succeeds even for stream 9; the thread itself finds the number unsupported,
        // logs it and clears running, which the loop below waits for.
        ASSERT_EQ(start_media_read_thread(&c), 0);
        while (__atomic_load_n(&c.running, __ATOMIC_ACQUIRE)) usleep(1000);
        stop_media_read_thread(&c);
    });
    EXPECT_NE(camtest::SaidBy(said, "thread_media", "not support stream_no 9"), std::string::npos) << said;
    EXPECT_EQ(Count(g), 0u);
    EXPECT_EQ(stop_media_read_thread(nullptr), -1);
}

TEST_F(Reader, VideoStartsAtAKeyFrameAfterItsVol) {
    std::string vol(200, 'v');   // reported whole, delivered as 128 bytes
    ASSERT_EQ(StreamWriteVOL(0, vol.data(), 200), 0);
    Got g;
    MediaReadCtx c{};
    c.stream = 0;
    c.reader = 77;
    c.video = 1;
    c.callback = Collect;
    c.user = &g;
    camtest::Captured([&] { ASSERT_EQ(start_media_read_thread(&c), 0); });
    // Delta frames first: nothing is delivered until a key frame.
    for (uint32_t i = 0; i < 12; ++i) {
        while (Count(g) < 1) usleep(1000);   // the thread is registered once the VOL went out
        usleep(2000);
        Write(0, "frame" + std::to_string(i), i == 4 || i == 8, i);
    }
    for (int spin = 0; spin < 2000 && Count(g) < 9; ++spin) usleep(1000);
    camtest::Captured([&] { stop_media_read_thread(&c); });
    std::lock_guard<std::mutex> l(g.lock);
    // Nine records are the VOL plus frames 4 to 11. Frame n therefore sits at index n - 3: frame4
    // at 1, frame11 at 8.
    ASSERT_GE(g.kinds.size(), 9u);
    EXPECT_EQ(g.kinds[0], MEDIA_KIND_VOL);
    EXPECT_EQ(g.data[0], std::string(128, 'v'));
    EXPECT_EQ(g.kinds[1], MEDIA_KIND_VIDEO);
    EXPECT_EQ(g.data[1], "frame4");
    EXPECT_EQ(g.data[8], "frame11");
    EXPECT_EQ(c.running, 0);
}

TEST_F(Reader, AudioOnlyStreamDeliversAudioOnly) {
    Got g;
    MediaReadCtx c{};
    c.stream = 4;
    c.reader = 5;
    c.video = 1;
    c.audio_read = 1;
    c.callback = Collect;
    c.user = &g;
    camtest::Captured([&] { ASSERT_EQ(start_media_read_thread(&c), 0); });
    // No VOL is delivered here that could show the thread has registered, so a fixed pause stands
    // in for that wait.
    usleep(50000);
    for (uint32_t i = 0; i < 5; ++i) {
        Write(4, "pcm" + std::to_string(i), true, i);
        usleep(20000);
    }
    for (int spin = 0; spin < 2000 && Count(g) < 5; ++spin) usleep(1000);
    camtest::Captured([&] { stop_media_read_thread(&c); });
    std::lock_guard<std::mutex> l(g.lock);
    ASSERT_GE(g.kinds.size(), 1u);
    for (size_t i = 0; i < g.kinds.size(); ++i) {
        EXPECT_EQ(g.kinds[i], MEDIA_KIND_AUDIO);
        EXPECT_EQ(g.types[i], 1);
    }
    // The test set only audio_read; audio was set by the library.
    EXPECT_EQ(c.audio, 1);
}

TEST(TalkBack, DatagramsAsThePlayerReadsThem) {
    int rx = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(TALK_PORT);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    uint8_t nothing[4] = {0};
    // The receiver is already bound, so a datagram sent here would be queued and would break the
    // 144-byte check on the first recv.
    talk_playdata(nothing, 4);   // no socket yet: nothing sent
    ASSERT_EQ(OpenTalk(42), 0);
    std::string mp3(100, 'm');
    talk_play_mp3data(mp3.data(), 100);
    uint8_t buf[8192];
    ssize_t n = recv(rx, buf, sizeof buf, 0);
    // 32 bytes of header, 12 of audio header and 100 of data. The length field at offset 16 counts
    // what follows the first header: 12 + 100 = 112.
    ASSERT_EQ(n, 144);
    uint32_t w;
    memcpy(&w, buf, 4);
    EXPECT_EQ(w, TALK_MAGIC);
    memcpy(&w, buf + 4, 4);
    EXPECT_EQ(w, 42u);
    memcpy(&w, buf + 16, 4);
    EXPECT_EQ(w, 112u);
    memcpy(&w, buf + 32, 4);
    EXPECT_EQ(w, TALK_AUDIO_MAGIC);
    uint16_t h;
    memcpy(&h, buf + 36, 2);
    EXPECT_EQ(h, 5);
    memcpy(&h, buf + 38, 2);
    // 44100 exceeds 32767, so the field has to be read as unsigned.
    EXPECT_EQ(h, 44100);
    // PCM longer than one datagram goes in two.
    std::string pcm(5000, 'p');
    talk_play_pcmdata(pcm.data(), 5000, 8000, 1);
    n = recv(rx, buf, sizeof buf, 0);
    // Each recv returns one whole datagram. Both parts carry both headers, and the second holds
    // the remaining 5000 - TALK_AUDIO_MAX_DATA bytes.
    EXPECT_EQ(n, TALK_HEADER_SIZE + TALK_AUDIO_HEADER + TALK_AUDIO_MAX_DATA);
    n = recv(rx, buf, sizeof buf, 0);
    EXPECT_EQ(n, TALK_HEADER_SIZE + TALK_AUDIO_HEADER + 5000 - TALK_AUDIO_MAX_DATA);
    memcpy(&h, buf + 38, 2);
    EXPECT_EQ(h, 8000);
    close(rx);
}

}  // namespace
