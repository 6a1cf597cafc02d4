// The stream interface, the reader thread that hands locked frames to a
// callback, and the talk-back sender.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "camcore/diag.h"
#include "camcore/media.h"
#include "camcore/peers.h"
#include "diag/clock.h"
#include "diag/log.h"

extern "C" {
// Gives the process access to the shared stream memory, runs a thread that passes its frames to a
// callback, and sends talk-back audio over local UDP. Stream requests go through GetStreamData,
// which adds this mapped base address to the offset of a locked entry, so frames reach the
// callback without a copy. StreamInterfaceInit must succeed before a reader thread starts, since
// requests fail while the base is null. The talk part is separate and needs just OpenTalk, after
// which audio is split into chunks, each framed twice: by an audio header and by a datagram
// header.
uint8_t* virptr = nullptr;
}

namespace {

// Upper bound for the entries accepted by a read lock; 0 while the interface is closed.
uint32_t g_view_size = 0;
int g_talk_fd = -1;
int g_talk_id = 0;
// Chunks are assembled here, one buffer per format and without a lock, so calls for the same
// format must not overlap.
uint8_t g_pcm_buf[TALK_AUDIO_HEADER + TALK_AUDIO_MAX_DATA];
uint8_t g_mp3_buf[TALK_AUDIO_HEADER + TALK_AUDIO_MAX_DATA];

void SleepMs(unsigned ms) { camcore::PollSleep(ms * 1000u); }

// Acquire load, paired with the release stores of start and stop, which run on another thread.
bool Running(const MediaReadCtx* c) { return __atomic_load_n(&c->running, __ATOMIC_ACQUIRE) != 0; }

bool AudioOnly(int stream) { return stream == 2 || stream == 4; }
// Streams 2, 4 and 8 supply their own audio; the others take it from stream 2, so stream 0 is
// paired with audio stream 2.
int AudioStreamOf(int stream) { return AudioOnly(stream) || stream == 8 ? stream : 2; }

// The callback runs on the reader thread. Audio and video data point into shared memory and are
// unlocked as soon as it returns, so it must copy what it wants to keep.
void Deliver(MediaReadCtx* c, int kind, uint8_t* data, uint32_t len, int32_t type, double ts, uint32_t a1,
             uint32_t a2) {
    if (c->callback) c->callback(kind, data, len, type, ts, a1, a2, c->user);
}

// Registers while running; true once registered.  Without start back a
// granted difference above 1000 ms is not taken.
bool Register(MediaReadCtx* c, int stream, double* d, unsigned fail_ms, unsigned far_ms, const char* what) {
    while (Running(c)) {
        // A fresh copy for each attempt, because the request overwrites it with the granted
        // difference even when that is then turned down.
        double want = *d;
        if (GetStreamData(STREAM_REQ_REGISTER, stream, c->reader, &want) < 0) {
            SleepMs(fail_ms);
            continue;
        }
        if (c->start_back <= 0 && want > 1000) {
            SleepMs(far_ms);
            continue;
        }
        CAM_LOG_AS("thread_media", DEBUG_LEVEL_INFO, "register reader of %s %d ok, result diff_time = %.0f\n\n", what,
                   stream, want);
        *d = static_cast<double>(static_cast<long long>(want));
        return true;
    }
    return false;
}

// Waits for the stream's VOL data, registers for video and audio, then polls both until running is
// cleared or a video lock fails. Early exits clear running as well, so the owner can see that the
// thread has ended.
void* ThreadMedia(void* arg) {
    MediaReadCtx* c = static_cast<MediaReadCtx*>(arg);
    prctl(PR_SET_NAME, "thread_media", 0, 0, 0);
    double d = c->start_back > 0 ? 3000 : 0;
    const int stream = c->stream;
    bool video_reg = false, audio_reg = false;
    const int astream = AudioStreamOf(stream);
    if (stream < 0 || stream > 8) {
        CAM_LOG_AS("thread_media", DEBUG_LEVEL_ERROR, "not support stream_no %u\n\n", static_cast<unsigned>(stream));
        __atomic_store_n(&c->running, 0, __ATOMIC_RELEASE);
        return nullptr;
    }
    // The stream number overrides the caller's choice: 2 and 4 carry audio alone, and stream 6 is
    // read without audio.
    if (AudioOnly(stream)) c->audio = 1;
    if (stream == 6) c->audio = 0;
    const bool wants_video = c->video > 0 && !AudioOnly(stream);
    // Stream 6 skips the wait for VOL data and goes straight to registration.
    if (wants_video && stream != 6) {
        const bool may_lose = stream == 0 || stream == 1 || stream == 3 || stream == 5;
        bool got = false;
        StreamData vol;
        // 30000 tries 10 ms apart make at least five minutes. For the four streams named above,
        // the flag file ends the wait early.
        for (int i = 0; i < 30000 && Running(c); ++i) {
            if (may_lose && access(STREAM_LOST_FLAG, F_OK) == 0) break;
            if (GetStreamData(STREAM_REQ_VOL, stream, 0, &vol) >= 0) {
                got = true;
                break;
            }
            SleepMs(10);
        }
        if (!got) {
            CAM_LOG_AS("thread_media", DEBUG_LEVEL_ERROR, "stream %d: get vol failed!!!!!!\n\n", stream);
            // A null VOL of length 0 tells the callback that no stream will follow; a stop during
            // the wait also ends up here.
            Deliver(c, MEDIA_KIND_VOL, nullptr, 0, 0, 0, 0, 0);
            __atomic_store_n(&c->running, 0, __ATOMIC_RELEASE);
            return nullptr;
        }
        CAM_LOG_AS("thread_media", DEBUG_LEVEL_INFO, "stream %d: got and set vol ok!\n\n", stream);
        Deliver(c, MEDIA_KIND_VOL, vol.vol, vol.length, 0, 0, 0, 0);
    }
    if (wants_video) video_reg = Register(c, stream, &d, 100, 50, "stream");
    // d now holds the difference granted for video, so audio asks to start at the same distance.
    if (c->audio > 0 && c->audio_read > 0) audio_reg = Register(c, astream, &d, 10, 20, "audio");

    bool delivered_video = false;
    while (Running(c)) {
        bool video_frame = false;
        if (c->video > 0 && video_reg) {
            StreamData f;
            int r = GetStreamData(STREAM_REQ_READ_LOCK, stream, c->reader, &f);
            if (r < 0) {
                CAM_LOG_AS("thread_media", DEBUG_LEVEL_ERROR, "read lock stream %d failed!\n\n", stream);
                break;
            }
            if (r > 0) {
                // Delivery begins with the first frame whose type is positive. Earlier ones are
                // unlocked and dropped, and the audio step is skipped for that pass.
                if (!delivered_video && f.frame_type <= 0) {
                    GetStreamData(STREAM_REQ_READ_UNLOCK, stream, c->reader, nullptr);
                    SleepMs(10);
                    continue;
                }
                Deliver(c, MEDIA_KIND_VIDEO, f.addr, f.length, f.frame_type, f.time_stamp, f.attr1, f.attr2);
                GetStreamData(STREAM_REQ_READ_UNLOCK, stream, c->reader, nullptr);
                delivered_video = true;
                video_frame = true;
                // Without audio the pass ends here; otherwise it goes on, so one pass can deliver
                // a video and an audio frame.
                if (!(c->audio > 0 && audio_reg)) {
                    SleepMs(5);
                    continue;
                }
            }
        }
        // The audio step.
        if (!(c->audio > 0 && audio_reg)) {
            SleepMs(10);
            continue;
        }
        bool delivered_audio = false;
        if (c->audio_read) {
            StreamData a;
            int r = GetStreamData(STREAM_REQ_READ_LOCK, astream, c->reader, &a);
            // Unlike a failed video lock, this does not end the thread; the audio lock is tried
            // again on the next pass.
            if (r < 0) {
                CAM_LOG_AS("thread_media", DEBUG_LEVEL_ERROR, "read lock stream %d failed!\n\n", astream);
            } else if (r > 0) {
                // If audio was switched off since the test above, the frame is not delivered but
                // still has to be unlocked.
                if (c->audio > 0) Deliver(c, MEDIA_KIND_AUDIO, a.addr, a.length, 1, a.time_stamp, a.attr1, a.attr2);
                GetStreamData(STREAM_REQ_READ_UNLOCK, astream, c->reader, nullptr);
                delivered_audio = true;
                SleepMs(5);
            }
        }
        // Sleeps 10 ms when the pass delivered nothing and 5 ms after a video frame; a delivered
        // audio frame has already slept.
        if (!delivered_audio) SleepMs(video_frame ? 5 : 10);
    }
    // Unregisters just what was registered, since a stop can arrive between the two registrations.
    if (video_reg) GetStreamData(STREAM_REQ_UNREGISTER, stream, c->reader, nullptr);
    if (audio_reg) GetStreamData(STREAM_REQ_UNREGISTER, astream, c->reader, nullptr);
    CAM_LOG_AS("thread_media", DEBUG_LEVEL_INFO, "exit\n\n");
    __atomic_store_n(&c->running, 0, __ATOMIC_RELEASE);
    return nullptr;
}

// Header fields are written in host byte order.
void Put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
void Put16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }

// Sends the audio data in chunks, each behind its own audio header.
int SendAudio(uint8_t* buf, const void* data, int length, uint16_t format, uint16_t rate, uint16_t channels) {
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // The second condition lets an empty payload through once, as a header without data; the break
    // below ends that case.
    for (int at = 0; at < length || (length == 0 && at == 0); at += TALK_AUDIO_MAX_DATA) {
        const int n = std::min(length - at, TALK_AUDIO_MAX_DATA);
        Put32(buf, TALK_AUDIO_MAGIC);
        Put16(buf + 4, format);
        Put16(buf + 6, rate);
        Put16(buf + 8, channels);
        Put16(buf + 10, 0);
        if (n > 0) memcpy(buf + TALK_AUDIO_HEADER, src + at, static_cast<size_t>(n));
        // Header and chunk together are no longer than one datagram's payload, so talk_playdata
        // does not split them again.
        talk_playdata(buf, TALK_AUDIO_HEADER + std::max(n, 0));
        if (length == 0) break;
    }
    return 0;
}

}  // namespace

extern "C" {

int StreamInterfaceInit(int process_index) {
    // The stream channel is opened only if the media channel came up.
    if (MediaMsgInitWait(static_cast<unsigned>(process_index)) != 0 || StreamMsgInitWait(process_index) != 0) {
        CAM_ERR("MediaMsgInit(%d) failed!\n\n", process_index);
        return -1;
    }
    StreamMemInfo info{};
    GetStreamMemInfo(&info);
    // The result of the request is not tested; info starts zeroed, so a closed channel or a failed
    // send shows up as address 0.
    if (info.address == 0) {
        CAM_ERR("Error: Memory return Invalid\n\n");
        return -1;
    }
    CAM_INFO("stream phyaddr= %08x, size = %08d\n\n", info.address, static_cast<int>(info.size));
    uint8_t* view = static_cast<uint8_t*>(CMEM_MMAP(nullptr, info.size));
    if (view == nullptr) return -1;
    // The service's size cannot exceed what this process has mapped.
    g_view_size = std::min(info.size, CMEM_data_size());
    // Set last, since a non-null base is what makes GetStreamData accept requests.
    virptr = view;
    return 0;
}

// Stop the reader threads first: once virptr is null, GetStreamData refuses requests, and a
// thread's unregister would no longer reach the service.
int StreamInterfaceRelease(void) {
    if (g_view_size == 0) CAM_ERR("Error: Maping size is zero!!\n\n");
    virptr = nullptr;
    g_view_size = 0;
    MediaMsgExit();
    StreamMsgExit();
    return 0;
}

// The type behind record depends on the request: a double for the two registrations, a StreamData
// for VOL, entry info and read lock. Unregister and unlock ignore it.
int GetStreamData(int request, int stream, uint32_t reader, void* record) {
    if (virptr == nullptr) return -1;
    switch (request) {
    case STREAM_REQ_REGISTER:
    case STREAM_REQ_REGISTER_EX:
        return RegisterStreamReader(stream, reader, static_cast<double*>(record), request == STREAM_REQ_REGISTER_EX);
    case STREAM_REQ_UNREGISTER:
        return UnRegisterStreamReader(stream, reader);
    case STREAM_REQ_VOL: {
        StreamVol vol{};
        int r = GetStreamVol(stream, &vol);
        if (r >= 0 && record) {
            StreamData* d = static_cast<StreamData*>(record);
            // Taken as signed, so a length of 0xFFFFFFFF becomes -1 and is clamped to 0; large
            // positive values are cut to the size limit.
            int32_t n = static_cast<int32_t>(vol.length);
            n = std::max<int32_t>(0, std::min<int32_t>(n, STREAM_VOL_MAX_READ));
            d->length = static_cast<uint32_t>(n);
            memcpy(d->vol, vol.data, static_cast<size_t>(n));
        }
        return r;
    }
    case STREAM_REQ_ENTRY_INFO: {
        StreamEntryInfo info;
        int r = StreamGetEntryinfo(stream, reader, &info);
        if (r > 0 && record) {
            StreamData* d = static_cast<StreamData*>(record);
            d->length = info.length;
            d->frame_type = info.frame_type;
            d->time_stamp = info.time_stamp;
        }
        return r;
    }
    case STREAM_REQ_READ_LOCK: {
        StreamEntry e;
        int r = StreamReadLock(stream, reader, &e);
        // With a null record a positive result is still returned and the lock stays held, so the
        // caller must unlock.
        if (r <= 0 || record == nullptr) return r;
        // Added in 64 bits: offset 0xFFFFFFF0 plus length 0x20 gives 0x100000010 and is refused,
        // where a 32-bit sum would wrap to 0x10 and pass.
        if (static_cast<uint64_t>(e.offset) + e.length > g_view_size) {
            CAM_ERR("entry %u+%u outside the stream memory (%u)\n\n", e.offset, e.length, g_view_size);
            // The caller sees -1 and will not unlock, so the entry is given back here.
            StreamReadUnlock(stream, reader);
            return -1;
        }
        StreamData* d = static_cast<StreamData*>(record);
        // Points into the mapping, so it may be used only until the matching read unlock.
        d->addr = virptr + e.offset;
        d->length = e.length;
        d->frame_type = e.frame_type;
        d->time_stamp = e.time_stamp;
        d->attr1 = e.attr1;
        d->attr2 = e.attr2;
        return r;
    }
    case STREAM_REQ_READ_UNLOCK:
        return StreamReadUnlock(stream, reader);
    default:
        return -1;
    }
}

int start_media_read_thread(MediaReadCtx* ctx) {
    if (ctx == nullptr) {
        CAM_ERR("param is NULL. failed!\n");
        return -1;
    }
    // Set before the thread exists: the thread tests it early, and a later store could also
    // overwrite the 0 it writes on leaving. ctx must stay alive until stop has joined.
    __atomic_store_n(&ctx->running, 1, __ATOMIC_RELEASE);
    if (pthread_create(&ctx->thread, nullptr, ThreadMedia, ctx) != 0) {
        CAM_ERR("pthread_create thread_media failed\n\n");
        ctx->thread = 0;
        __atomic_store_n(&ctx->running, 0, __ATOMIC_RELEASE);
        return -1;
    }
    CAM_INFO("thread_media is started, enjoy!\n\n");
    return 0;
}

int stop_media_read_thread(MediaReadCtx* ctx) {
    if (ctx == nullptr) {
        CAM_ERR("param is NULL. failed!\n");
        return -1;
    }
    // Tests the thread handle rather than running, so a thread that ended by itself is still
    // joined. Because of the join, the callback must not call this function.
    if (ctx->thread == 0) return 0;
    __atomic_store_n(&ctx->running, 0, __ATOMIC_RELEASE);
    if (pthread_join(ctx->thread, nullptr) != 0) CAM_ERR("join failed\n");
    ctx->thread = 0;
    return 0;
}

int OpenTalk(int talk_id) {
    // Updated even when the socket is already open, so a repeated call changes the id of later
    // datagrams.
    g_talk_id = talk_id;
    if (g_talk_fd >= 0) return 0;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        printf("Create Udp Send Socket error.\n");
        return -1;
    }
    struct sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // The port is left at 0, so the system picks a free local one.
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        printf("BIND local address error.\n");
        close(fd);
        return -1;
    }
    int sndbuf = TALK_SEND_BUFFER;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf) != 0) {
        printf("set send buffer error\n");
        close(fd);
        return -1;
    }
    g_talk_fd = fd;
    return 0;
}

// Returns 0 in every case: a closed socket or bad arguments send nothing, and a failed send is
// just logged.
int talk_playdata(const void* payload, int length) {
    if (g_talk_fd < 0 || payload == nullptr || length < 0) return 0;
    struct sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(TALK_PORT);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // One datagram carries at most one audio payload's worth; longer
    // payloads go in several.
    constexpr int kMax = TALK_AUDIO_HEADER + TALK_AUDIO_MAX_DATA;
    const uint8_t* src = static_cast<const uint8_t*>(payload);
    uint8_t dgram[TALK_HEADER_SIZE + kMax];
    for (int at = 0; at < length || (length == 0 && at == 0); at += kMax) {
        const int n = std::min(length - at, kMax);
        // Clears the header fields that are not set below, such as bytes 8 to 11, which would
        // otherwise carry stack contents or the previous round's data.
        memset(dgram, 0, TALK_HEADER_SIZE);
        Put32(dgram, TALK_MAGIC);
        Put32(dgram + 4, static_cast<uint32_t>(g_talk_id));
        Put32(dgram + 12, GetCurrentTimeStamp());
        // The length of this datagram's part, not of the whole payload.
        Put32(dgram + 16, static_cast<uint32_t>(n));
        memcpy(dgram + TALK_HEADER_SIZE, src + at, static_cast<size_t>(n));
        const ssize_t want = TALK_HEADER_SIZE + n;
        const ssize_t sent = sendto(g_talk_fd, dgram, static_cast<size_t>(want), 0, reinterpret_cast<sockaddr*>(&to),
                                    sizeof to);
        if (sent != want) CAM_ERR("to send len %d, sent len %d, error.\n", static_cast<int>(want), static_cast<int>(sent));
        if (length == 0) break;
    }
    return 0;
}

int talk_play_pcmdata(const void* data, int length, int rate, int channels) {
    if (data == nullptr || length < 0) return 0;
    // The header holds rate and channels in 16 bits each, so rates up to 65535 can be expressed.
    return SendAudio(g_pcm_buf, data, length, 3, static_cast<uint16_t>(rate), static_cast<uint16_t>(channels));
}

int talk_play_mp3data(const void* data, int length) {
    if (data == nullptr || length < 0) return 0;
    // Rate and channel count are fixed in the header and not read from the MP3 data.
    return SendAudio(g_mp3_buf, data, length, 5, 44100, 2);
}

}  // extern "C"
