// streamdemo: a stream client as a protocol server would be one.  Opens the
// stream interface, reads one video stream on a reader thread, counts what
// arrives (frames, key frames, the parameter sets of the VOL) and writes the
// VOL and every frame to a file a player or ffprobe can read.
//
//   streamdemo [-s STREAM] [-n FRAMES] [-i INDEX] [-t SECONDS] -o FILE
//
// Exit 0 once FRAMES frames arrived, 1 when they did not within SECONDS.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "camcore/diag.h"
#include "camcore/media.h"

namespace {

struct Tally {
    std::mutex lock;
    FILE* out = nullptr;
    std::atomic<int> frames{0};
    int keys = 0, sets = 0;
    uint64_t bytes = 0;
};

int CountNals(const uint8_t* p, uint32_t n) {
    int count = 0;
    for (uint32_t i = 0; i + 3 < n; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 1) ++count;
    return count;
}

void OnData(int kind, uint8_t* data, uint32_t length, int32_t type, double, uint32_t, uint32_t, void* user) {
    Tally* t = static_cast<Tally*>(user);
    std::lock_guard<std::mutex> l(t->lock);
    if (data == nullptr) return;
    if (kind == MEDIA_KIND_VOL) {
        t->sets = CountNals(data, length);
        fwrite(data, 1, length, t->out);
    } else if (kind == MEDIA_KIND_VIDEO) {
        fwrite(data, 1, length, t->out);
        t->bytes += length;
        if (type > 0) ++t->keys;
        ++t->frames;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int stream = 0, want = 50, index = 7, seconds = 20;
    const char* file = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string a = argv[i];
        if (a == "-s") stream = atoi(argv[++i]);
        else if (a == "-n") want = atoi(argv[++i]);
        else if (a == "-i") index = atoi(argv[++i]);
        else if (a == "-t") seconds = atoi(argv[++i]);
        else if (a == "-o") file = argv[++i];
    }
    if (file == nullptr) {
        fprintf(stderr, "usage: streamdemo [-s STREAM] [-n FRAMES] [-i INDEX] [-t SECONDS] -o FILE\n");
        return 2;
    }
    debug_setlevel(0);
    if (StreamInterfaceInit(index) != 0) {
        fprintf(stderr, "streamdemo: no stream service\n");
        return 1;
    }
    Tally t;
    t.out = fopen(file, "wb");
    if (t.out == nullptr) {
        fprintf(stderr, "streamdemo: cannot write %s\n", file);
        return 1;
    }
    MediaReadCtx c{};
    c.stream = stream;
    c.reader = static_cast<uint32_t>(getpid());
    c.video = 1;
    c.callback = OnData;
    c.user = &t;
    start_media_read_thread(&c);
    for (int i = 0; i < seconds * 100 && t.frames.load() < want; ++i) usleep(10000);
    stop_media_read_thread(&c);
    StreamInterfaceRelease();
    fclose(t.out);
    printf("   stream %d: %d frames (%d key frames, %llu bytes), %d parameter sets in the VOL, written to %s\n",
           stream, t.frames.load(), t.keys, static_cast<unsigned long long>(t.bytes), t.sets, file);
    return t.frames.load() >= want ? 0 : 1;
}
