// Stress: one writer on two video streams and audio, eight reader threads in
// four processes.  No frame is torn or out of order, none is delivered after
// its entry was overwritten, and a reader that falls behind recovers at a
// key frame.  CAMCORE_STRESS_SECONDS sets the length (default 3 s).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "camcore/ipc.h"
#include "camcore/media.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace {

// A frame: stream, sequence, length, then bytes that follow from them.
void Fill(uint8_t* p, uint32_t stream, uint32_t seq, uint32_t len) {
    memcpy(p, &stream, 4);
    memcpy(p + 4, &seq, 4);
    memcpy(p + 8, &len, 4);
    for (uint32_t i = 12; i < len; ++i) p[i] = static_cast<uint8_t>(seq * 7 + i + stream);
}

struct Check {
    uint32_t last[9];
    bool seen[9];
    std::atomic<int> frames{0}, faults{0}, jumps{0};
    int slow_us = 0;
};

void OnFrame(int kind, uint8_t* data, uint32_t length, int32_t type, double, uint32_t attr1, uint32_t, void* user) {
    Check* c = static_cast<Check*>(user);
    if (kind == MEDIA_KIND_VOL || data == nullptr) return;
    uint32_t stream, seq, len;
    memcpy(&stream, data, 4);
    memcpy(&seq, data + 4, 4);
    memcpy(&len, data + 8, 4);
    bool whole = len == length && stream < 9 && seq == attr1;
    for (uint32_t i = 12; whole && i < length; ++i) whole = data[i] == static_cast<uint8_t>(seq * 7 + i + stream);
    if (!whole) ++c->faults;
    if (whole && c->seen[stream]) {
        if (seq <= c->last[stream]) ++c->faults;        // reordered or repeated
        if (seq != c->last[stream] + 1) {
            ++c->jumps;
            if (kind == MEDIA_KIND_VIDEO && type <= 0) ++c->faults;   // recovery lands on a key frame
        }
    }
    if (whole) {
        c->last[stream] = seq;
        c->seen[stream] = true;
    }
    ++c->frames;
    if (c->slow_us) usleep(static_cast<useconds_t>(c->slow_us));
}

int Seconds() {
    const char* s = getenv("CAMCORE_STRESS_SECONDS");
    return s && atoi(s) > 0 ? atoi(s) : 3;
}

// One reader process: two threads (streams 0 and 1, audio with the first).
int ReaderProcess(int index, bool slow) {
    int r = -1;
    for (int i = 0; i < 500 && r != 0; ++i) {
        r = StreamInterfaceInit(index);
        if (r != 0) {
            StreamInterfaceRelease();
            usleep(10000);
        }
    }
    if (r != 0) return 10;
    Check a{}, b{};
    a.slow_us = slow ? 30000 : 0;
    MediaReadCtx ca{}, cb{};
    ca.stream = 0;
    ca.reader = 100 + static_cast<uint32_t>(index);
    ca.video = 1;
    ca.audio_read = 1;
    ca.callback = OnFrame;
    ca.user = &a;
    cb.stream = 1;
    cb.reader = 200 + static_cast<uint32_t>(index);
    cb.video = 1;
    cb.callback = OnFrame;
    cb.user = &b;
    if (start_media_read_thread(&ca) != 0 || start_media_read_thread(&cb) != 0) return 11;
    sleep(static_cast<unsigned>(Seconds()));
    stop_media_read_thread(&ca);
    stop_media_read_thread(&cb);
    StreamInterfaceRelease();
    if (a.faults || b.faults) return 12;
    if (a.frames < 5 || b.frames < 5) return 13;
    if (slow && a.jumps == 0) return 14;   // it fell behind and came back
    return 0;
}

TEST(StreamStress, WriterAndEightReaders) {
    ASSERT_TRUE(camtest::InSandbox());
    ASSERT_GE(msgget(ftok(MSG_KEY_PATH, 2), IPC_CREAT | 0660), 0);
    pid_t service = camtest::SpawnTool(camtest::ToolPath("stream_service"));
    ASSERT_GT(service, 0);
    int r = -1;
    for (int i = 0; i < 500 && r != 0; ++i) {
        camtest::Captured([&] { r = StreamMsgInitWait(8); });
        StreamMemInfo info{};
        if (r == 0 && GetStreamMemInfo(&info) < 0) r = -1;
        if (r != 0) {
            StreamMsgExit();
            usleep(10000);
        }
    }
    ASSERT_EQ(r, 0);
    uint8_t* mem = static_cast<uint8_t*>(CMEM_MMAP(nullptr, 0));
    ASSERT_NE(mem, nullptr);
    const char vol[] = "\0\0\0\1gvol";
    ASSERT_EQ(StreamWriteVOL(0, vol, sizeof vol), 0);
    ASSERT_EQ(StreamWriteVOL(1, vol, sizeof vol), 0);

    pid_t kids[4];
    for (int k = 0; k < 4; ++k) {
        kids[k] = fork();
        if (kids[k] == 0) {
            debug_setlevel(0);
            _exit(ReaderProcess(30 + k, k == 3));
        }
    }
    // The writer: 50 frames a second on each video stream, audio between.
    const time_t end = time(nullptr) + Seconds() + 1;
    uint32_t seq[3] = {0, 0, 0};
    std::string said = camtest::Captured([&] {
        while (time(nullptr) < end) {
            const int streams[3] = {0, 1, 2};
            for (int s : streams) {
                const uint32_t len = s == 2 ? 640 : 20000 + (seq[s] % 7) * 3000;
                uint32_t room[2];
                if (StreamWriteLock(static_cast<uint32_t>(s), len, s == 2 || seq[s] % 10 == 0, room) <= 0) continue;
                Fill(mem + room[0], static_cast<uint32_t>(s), seq[s], len);
                StreamWriteUnlock(static_cast<uint32_t>(s), room[1], seq[s], seq[s] * 20.0);
                ++seq[s];
            }
            usleep(20000);
        }
    });
    for (pid_t p : kids) {
        int status = 0;
        waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << p;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "reader process " << p;
    }
    StreamMsgExit();
    kill(service, SIGTERM);
    waitpid(service, nullptr, 0);
}

}  // namespace
