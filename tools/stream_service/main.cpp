// stream_service: the reference stream service.  Owns the stream memory (the
// data area of the shared memory pool) and its index, and answers the stream
// channel's requests on queue 21.
//
// Streams 0..8 each get one buffer of the product's memory layout, in this
// order: video 1, video 2, audio, video 3, audio 2, MJPEG, YUV, PCM, PCM 2;
// a buffer of size 0 is a stream that takes no frames.  Within a buffer the
// frames follow each other and wrap at its end; the index keeps at most the
// buffer's count of entries.
//
// A writer asks for room with a write lock (stream, length, frame type) and
// gets {offset of the room from the start of the stream memory, entry handle};
// it fills the room and publishes it with a write unlock (stream, handle,
// first attribute word, time stamp).  The writer never waits: room that would
// overlap an entry a reader has locked is skipped; when no room is left the
// write lock answers 0 and the frame is dropped.  An entry stays unchanged
// while it is read-locked.
//
// A reader registers with a time difference D (ms): it starts at the oldest
// key frame at most D behind the newest (the newest key frame for D = 0) and
// is told the difference it got.  Registering again moves the same reader.
// A read lock hands out the reader's next entry; a reader the writer has
// lapped starts again at the newest key frame.
//
//   stream_service [-p PRODUCT]      stops on SIGTERM or SIGINT
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/media.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

constexpr int kStreams = 9;
constexpr uint32_t kPhysBase = 0x80000000u;   // the address the service reports

struct Entry {
    uint64_t seq;
    uint32_t offset;   // from the start of the stream memory
    uint32_t length;
    int32_t type;
    double ts;
    uint32_t attr1;
    bool published;
    int locks;
};

struct Reader {
    uint64_t next = 0;      // sequence number of the next entry to hand out
    bool locked = false;
    uint64_t locked_seq = 0;
};

struct Stream {
    uint32_t base = 0, size = 0, max_entries = 0;
    uint32_t write_at = 0;  // next byte of room, relative to base
    uint64_t next_seq = 1;
    std::deque<Entry> entries;   // oldest first
    std::map<uint32_t, Reader> readers;
    std::vector<uint8_t> vol;
};

Stream g_streams[kStreams];
uint32_t g_mem_size = 0;

bool Overlaps(uint32_t a, uint32_t alen, uint32_t b, uint32_t blen) { return a < b + blen && b < a + alen; }

Entry* Find(Stream& s, uint64_t seq) {
    for (Entry& e : s.entries)
        if (e.seq == seq) return &e;
    return nullptr;
}

// Room of len bytes at or after write_at (wrapping once), not overlapping a
// locked entry; the entries it overwrites leave the index.  False when none.
bool Room(Stream& s, uint32_t len, uint32_t* at) {
    if (len == 0 || len > s.size) return false;
    uint32_t start = s.write_at + len <= s.size ? s.write_at : 0;
    for (int tries = 0; tries < 2 * static_cast<int>(s.entries.size()) + 2; ++tries) {
        const Entry* blocker = nullptr;
        for (const Entry& e : s.entries)
            if (e.locks > 0 && Overlaps(start, len, e.offset - s.base, e.length)) blocker = &e;
        if (blocker == nullptr) {
            for (auto it = s.entries.begin(); it != s.entries.end();) {
                if (Overlaps(start, len, it->offset - s.base, it->length)) it = s.entries.erase(it);
                else ++it;
            }
            *at = start;
            return true;
        }
        start = blocker->offset - s.base + blocker->length;
        if (start + len > s.size) start = 0;
    }
    return false;
}

const Entry* NewestKey(const Stream& s) {
    for (auto it = s.entries.rbegin(); it != s.entries.rend(); ++it)
        if (it->published && it->type > 0) return &*it;
    return nullptr;
}

// The reader's entry, moving a lapped reader to the newest key frame.
Entry* Current(Stream& s, Reader& r) {
    Entry* e = Find(s, r.next);
    if (e == nullptr && r.next < s.next_seq) {
        // Its entry was overwritten: lapped.
        const Entry* k = NewestKey(s);
        r.next = k ? k->seq : s.next_seq;
        e = Find(s, r.next);
    }
    return e && e->published ? e : nullptr;
}

void Put32(StreamMsgBuf& m, int at, uint32_t v) { memcpy(reinterpret_cast<uint8_t*>(&m) + at, &v, 4); }
uint32_t Get32(const StreamMsgBuf& m, int at) {
    uint32_t v;
    memcpy(&v, reinterpret_cast<const uint8_t*>(&m) + at, 4);
    return v;
}
double GetF64(const StreamMsgBuf& m, int at) {
    double v;
    memcpy(&v, reinterpret_cast<const uint8_t*>(&m) + at, 8);
    return v;
}
void PutF64(StreamMsgBuf& m, int at, double v) { memcpy(reinterpret_cast<uint8_t*>(&m) + at, &v, 8); }

Stream* StreamOf(uint32_t n) { return n < kStreams && g_streams[n].size > 0 ? &g_streams[n] : nullptr; }

int32_t Serve(StreamMsgBuf& m) {
    const uint32_t n = Get32(m, 24), id = Get32(m, 28);
    switch (m.cmd) {
    case STREAM_CMD_MEMINFO:
        Put32(m, 24, kPhysBase);
        Put32(m, 28, g_mem_size);
        return 0;
    case STREAM_CMD_REGISTER:
    case STREAM_CMD_REGISTER_EX: {
        Stream* s = StreamOf(n);
        if (s == nullptr) return -1;
        const double want = GetF64(m, 32);
        Reader& r = s->readers[id];
        if (r.locked) {
            if (Entry* e = Find(*s, r.locked_seq)) --e->locks;
            r.locked = false;
        }
        const Entry* newest = NewestKey(*s);
        double got = 0;
        r.next = s->next_seq;
        if (newest != nullptr) {
            const Entry* pick = newest;
            for (const Entry& e : s->entries)
                if (e.published && e.type > 0 && newest->ts - e.ts <= want) {
                    pick = &e;
                    break;
                }
            r.next = pick->seq;
            got = newest->ts - pick->ts;
        }
        PutF64(m, 32, got);
        return 0;
    }
    case STREAM_CMD_UNREGISTER: {
        Stream* s = StreamOf(n);
        if (s == nullptr) return -1;
        auto it = s->readers.find(id);
        if (it == s->readers.end()) return -1;
        if (it->second.locked)
            if (Entry* e = Find(*s, it->second.locked_seq)) --e->locks;
        s->readers.erase(it);
        return 0;
    }
    case STREAM_CMD_GET_VOL: {
        Stream* s = StreamOf(n);
        if (s == nullptr || s->vol.empty()) return -1;
        Put32(m, 24, static_cast<uint32_t>(s->vol.size()));
        memcpy(m.data + 4, s->vol.data(), std::min<size_t>(s->vol.size(), STREAM_VOL_MAX_READ));
        return 0;
    }
    case STREAM_CMD_ENTRY_INFO:
    case STREAM_CMD_READ_LOCK: {
        Stream* s = StreamOf(n);
        if (s == nullptr) return -1;
        auto it = s->readers.find(id);
        if (it == s->readers.end()) return -1;
        Reader& r = it->second;
        if (r.locked) return -1;   // one lock at a time
        Entry* e = Current(*s, r);
        if (e == nullptr) return 0;
        if (m.cmd == STREAM_CMD_ENTRY_INFO) {
            StreamEntryInfo info = {e->length, e->type, e->ts};
            memcpy(m.data, &info, sizeof info);
            return 1;
        }
        StreamEntry out = {e->offset, e->length, e->type, 0, e->ts, e->attr1, 0};
        memcpy(m.data, &out, sizeof out);
        ++e->locks;
        r.locked = true;
        r.locked_seq = e->seq;
        return 1;
    }
    case STREAM_CMD_READ_UNLOCK: {
        Stream* s = StreamOf(n);
        if (s == nullptr) return -1;
        auto it = s->readers.find(id);
        if (it == s->readers.end() || !it->second.locked) return -1;
        if (Entry* e = Find(*s, it->second.locked_seq)) --e->locks;
        it->second.locked = false;
        it->second.next = it->second.locked_seq + 1;
        return 0;
    }
    case STREAM_CMD_WRITE_LOCK: {
        Stream* s = StreamOf(n);
        const uint32_t len = id, type = Get32(m, 32);
        uint32_t at = 0;
        if (s == nullptr || !Room(*s, len, &at)) return 0;
        while (s->entries.size() >= s->max_entries && !s->entries.empty() && s->entries.front().locks == 0)
            s->entries.pop_front();
        if (s->entries.size() >= s->max_entries) return 0;
        Entry e = {s->next_seq++, s->base + at, len, static_cast<int32_t>(type), 0, 0, false, 0};
        s->entries.push_back(e);
        s->write_at = at + len;
        Put32(m, 24, e.offset);
        Put32(m, 28, static_cast<uint32_t>(e.seq));
        return 1;
    }
    case STREAM_CMD_WRITE_UNLOCK: {
        Stream* s = StreamOf(n);
        if (s == nullptr) return -1;
        for (Entry& e : s->entries) {
            if (static_cast<uint32_t>(e.seq) == id && !e.published) {
                e.attr1 = Get32(m, 32);
                e.ts = GetF64(m, 40);
                e.published = true;
                return 0;
            }
        }
        return -1;   // overwritten before it was published
    }
    case STREAM_CMD_WRITE_VOL: {
        Stream* s = StreamOf(n);
        if (s == nullptr) return -1;
        const uint32_t len = std::min<uint32_t>(id, STREAM_VOL_MAX_WRITE);
        s->vol.assign(reinterpret_cast<uint8_t*>(&m) + 32, reinterpret_cast<uint8_t*>(&m) + 32 + len);
        return 0;
    }
    case STREAM_CMD_RESET:
        for (Stream& s : g_streams) {
            s.entries.clear();
            s.readers.clear();
            s.vol.clear();
            s.write_at = 0;
        }
        return 0;
    default:
        return -1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int product = -1;
    for (int i = 1; i + 1 < argc; ++i)
        if (strcmp(argv[i], "-p") == 0) product = atoi(argv[++i]);
    signal(SIGTERM, OnStop);
    signal(SIGINT, OnStop);
    if (CMEM_init() != 0) {
        fprintf(stderr, "stream_service: cannot join the shared memory pool\n");
        return 1;
    }
    g_mem_size = CMEM_data_size();
    uint8_t* mem = static_cast<uint8_t*>(CMEM_alloc(g_mem_size));
    if (mem == nullptr) {
        fprintf(stderr, "stream_service: cannot claim the stream memory\n");
        return 1;
    }
    (void)mem;
    // The layout the pool was sized with (flag files included).
    if (product < 0) product = product_type_detect();
    init_mem_layout_size(product, "1080P", 0);
    const MemLayout* l = get_mem_layout(product);
    const MemLayoutBuffer order[kStreams] = {l->video1, l->video2, l->audio, l->video3, l->audio2,
                                             l->mjpeg,  l->yuv,    l->pcm,   l->pcm2};
    uint32_t at = 0;
    for (int i = 0; i < kStreams; ++i) {
        uint32_t size = order[i].size;
        if (at + size > g_mem_size) size = at < g_mem_size ? g_mem_size - at : 0;
        g_streams[i].base = at;
        g_streams[i].size = size;
        g_streams[i].max_entries = order[i].count > 0 ? order[i].count : 1;
        at += size;
    }
    const int qid = MsgInit(STREAM_SERVICE_INDEX);
    if (qid < 0) {
        fprintf(stderr, "stream_service: cannot open queue %d\n", STREAM_SERVICE_INDEX);
        return 1;
    }
    printf("stream_service: %u bytes of stream memory, queue %d\n", g_mem_size, qid);
    fflush(stdout);
    while (!g_stop) {
        StreamMsgBuf m;
        if (MsgRecv(qid, STREAM_SERVICE_INDEX, &m, sizeof m) < 0) continue;
        const int32_t src = m.src;
        m.result = Serve(m);
        m.type = static_cast<uint32_t>(src);
        MsgSend(qid, &m, sizeof m);
    }
    CMEM_free();
    CMEM_exit();
    return 0;
}
