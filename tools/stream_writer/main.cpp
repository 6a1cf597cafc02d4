// stream_writer: feeds an H.264 or H.265 elementary stream (Annex B) to the
// stream service at its frame rate, as the camera's encoder does: each
// access unit (its parameter sets and SEI with the picture) is one entry,
// every NAL with a four-byte start code; the parameter sets are published as
// the stream's VOL.
//
//   stream_writer [-s STREAM] [-r FPS] [-n LOOPS] [-c 264|265] [-i INDEX] FILE
//
// Prints one line per entry written ("frame N key|delta LEN") and ends
// after the file has been sent LOOPS times (default 1).
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "camcore/media.h"

namespace {

struct Nal {
    size_t at, len;   // payload (after the start code)
};

std::vector<Nal> SplitNals(const std::vector<uint8_t>& b) {
    std::vector<Nal> out;
    size_t i = 0, start = std::string::npos;
    while (i + 2 < b.size()) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
            if (start != std::string::npos) {
                size_t end = i;
                while (end > start && b[end - 1] == 0) --end;
                out.push_back({start, end - start});
            }
            start = i + 3;
            i += 3;
        } else {
            ++i;
        }
    }
    if (start != std::string::npos && start < b.size()) out.push_back({start, b.size() - start});
    return out;
}

int Type(int codec, uint8_t h) { return codec == 264 ? (h & 0x1f) : ((h >> 1) & 0x3f); }
bool IsPicture(int codec, int t) { return codec == 264 ? (t >= 1 && t <= 5) : (t <= 31); }
bool IsKey(int codec, int t) { return codec == 264 ? t == 5 : (t >= 16 && t <= 21); }
bool IsParameterSet(int codec, int t) { return codec == 264 ? (t == 7 || t == 8) : (t >= 32 && t <= 34); }

void Append(std::vector<uint8_t>* out, const std::vector<uint8_t>& b, const Nal& n) {
    static const uint8_t sc[4] = {0, 0, 0, 1};
    out->insert(out->end(), sc, sc + 4);
    out->insert(out->end(), b.begin() + static_cast<long>(n.at), b.begin() + static_cast<long>(n.at + n.len));
}

}  // namespace

int main(int argc, char** argv) {
    int stream = 0, fps = 25, loops = 1, codec = 0, index = 4;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-s" && i + 1 < argc) stream = atoi(argv[++i]);
        else if (a == "-r" && i + 1 < argc) fps = atoi(argv[++i]);
        else if (a == "-n" && i + 1 < argc) loops = atoi(argv[++i]);
        else if (a == "-c" && i + 1 < argc) codec = atoi(argv[++i]);
        else if (a == "-i" && i + 1 < argc) index = atoi(argv[++i]);
        else file = argv[i];
    }
    if (file == nullptr || fps < 1) {
        fprintf(stderr, "usage: stream_writer [-s STREAM] [-r FPS] [-n LOOPS] [-c 264|265] [-i INDEX] FILE\n");
        return 2;
    }
    if (codec == 0) codec = strstr(file, "265") || strstr(file, "hevc") ? 265 : 264;
    FILE* f = fopen(file, "rb");
    if (f == nullptr) {
        fprintf(stderr, "stream_writer: cannot read %s\n", file);
        return 1;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    const std::vector<Nal> nals = SplitNals(bytes);

    if (StreamMsgInitWait(index) != 0) {
        fprintf(stderr, "stream_writer: no stream service\n");
        return 1;
    }
    uint8_t* mem = static_cast<uint8_t*>(CMEM_MMAP(nullptr, 0));
    StreamMemInfo info{};
    if (mem == nullptr || GetStreamMemInfo(&info) < 0) {
        fprintf(stderr, "stream_writer: no stream memory\n");
        return 1;
    }
    // The VOL: the first parameter sets of the stream.
    std::vector<uint8_t> vol;
    for (const Nal& nal : nals) {
        int t = Type(codec, bytes[nal.at]);
        if (IsPicture(codec, t)) break;
        if (IsParameterSet(codec, t)) Append(&vol, bytes, nal);
    }
    StreamWriteVOL(stream, vol.data(), static_cast<uint32_t>(vol.size()));

    const long frame_ns = 1000000000L / fps;
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    int frame = 0;
    for (int loop = 0; loop < loops; ++loop) {
        std::vector<uint8_t> au;
        bool key = false;
        for (const Nal& nal : nals) {
            int t = Type(codec, bytes[nal.at]);
            Append(&au, bytes, nal);
            key = key || IsKey(codec, t);
            if (!IsPicture(codec, t)) continue;
            uint32_t room[2] = {0, 0};
            const uint32_t len = static_cast<uint32_t>(au.size());
            if (StreamWriteLock(static_cast<uint32_t>(stream), len, key ? 1u : 0u, room) > 0 &&
                static_cast<uint64_t>(room[0]) + len <= info.size) {
                memcpy(mem + room[0], au.data(), len);
                StreamWriteUnlock(static_cast<uint32_t>(stream), room[1], static_cast<uint32_t>(frame),
                                  static_cast<double>(frame) * 1000.0 / fps);
                printf("frame %d %s %u\n", frame, key ? "key" : "delta", len);
            } else {
                printf("frame %d dropped\n", frame);
            }
            fflush(stdout);
            ++frame;
            au.clear();
            key = false;
            next.tv_nsec += frame_ns;
            while (next.tv_nsec >= 1000000000L) {
                next.tv_nsec -= 1000000000L;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }
    StreamMsgExit();
    return 0;
}
