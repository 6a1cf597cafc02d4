// The slice ring: frames in consecutive slices of one area, oldest dropped
// when the space or the descriptors run out.
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <new>

#include "camcore/diag.h"
#include "camcore/media.h"
#include "camcore/util.h"

namespace {

// Stores variable-length frames in one circular area of fixed-size slices, with a fixed set of
// descriptors that move between an idle and a used list. A write takes an idle descriptor, copies
// the data behind the newest frame, drops the old frames it has overwritten and appends itself to
// the used list. A read copies the oldest frame into a buffer owned by the ring and puts its
// descriptor back. One mutex covers these steps, but init and release do not take it, so no other
// call may overlap them.
struct Frame {
    OsalListNode node;   // first: the list hands back this address
    int first;
    int last;
    int len;
    uint8_t info[OSAL_RING_INFO_MAX];
    int ilen;
};

// Valid because node is the first member of Frame, so both share one address.
Frame* AsFrame(OsalListNode* n) { return reinterpret_cast<Frame*>(n); }

void Say(unsigned level, const char* fmt, int a = 0, int b = 0, int c = 0) {
    DebugPrint(level, DEBUG_WAY_ALL, fmt, a, b, c);
}

}  // namespace

// The descriptors are embedded, so the list nodes live exactly as long as the ring and are not
// freed singly.
struct OsalRing {
    uint8_t* area = nullptr;
    Frame frames[OSAL_RING_DESCRIPTORS];
    OsalList idle;
    OsalList used;   // oldest at the head
    std::mutex mutex;
    int slice = 0;
    int total = 0;
    int max = 0;
    uint8_t* read_buf = nullptr;
    size_t read_size = 0;
};

namespace {

// The oldest frame back to the idle list.
bool DropOldest(OsalRing* r) {
    // Moves just the descriptor; the frame's bytes stay in the area until a later write covers
    // them. The caller holds the mutex.
    OsalListNode* n = OsalListPop(&r->used);
    if (n == nullptr) return false;
    OsalListPush(&r->idle, n);
    return true;
}

// Whether a frame starting at `first` lies inside the slice range.
bool StartsInside(int first, int from, int to) {
    if (from <= to) return first >= from && first <= to;
    // The range wraps past the end: from 8 to 1 covers 8 and up as well as 0 and 1, and leaves out
    // 2 to 7.
    return !(first > to && first < from);
}

void RemoveLocked(OsalRing* r, int from, int to) {
    // Goes from the oldest frame on and stops at the first one that starts outside, so a frame
    // inside the range but behind such a frame stays.
    for (OsalListNode* n = OsalListGetHead(&r->used); n != nullptr; n = OsalListGetHead(&r->used)) {
        if (!StartsInside(AsFrame(n)->first, from, to)) break;
        DropOldest(r);
    }
}

}  // namespace

extern "C" {

int OsalRingInit(OsalRing** ring, int max_size, int slice_size) {
    if (ring == nullptr || slice_size <= 0 || max_size <= 0) return -1;
    // Rounds up: 1000 bytes in slices of 300 give 1299 / 300 = 4 slices. The 64-bit sum keeps a
    // large max_size from overflowing.
    const int total = static_cast<int>((static_cast<int64_t>(max_size) + slice_size - 1) / slice_size);
    Say(DEBUG_LEVEL_INFO, "maxSize = %d, sliceSize = %d, totalSliceNum = %d\n", max_size, slice_size, total);
    OsalRing* r = new (std::nothrow) OsalRing;
    if (r == nullptr) return -1;
    const size_t area = static_cast<size_t>(total) * static_cast<size_t>(slice_size);
    r->area = static_cast<uint8_t*>(malloc(area));
    r->read_buf = static_cast<uint8_t*>(malloc(OSAL_RING_READ_BUFFER));
    // One test covers both allocations, since free() accepts null. *ring is not written on
    // failure.
    if (r->area == nullptr || r->read_buf == nullptr) {
        Say(DEBUG_LEVEL_ERROR, "malloc fail(size = %d)\n", static_cast<int>(r->area ? OSAL_RING_READ_BUFFER : area));
        free(r->area);
        free(r->read_buf);
        delete r;
        return -1;
    }
    r->read_size = OSAL_RING_READ_BUFFER;
    r->slice = slice_size;
    r->total = total;
    r->max = max_size;
    OsalListInit(&r->idle);
    OsalListInit(&r->used);
    for (Frame& f : r->frames) {
        memset(&f, 0, sizeof f);
        OsalListPush(&r->idle, &f.node);
    }
    *ring = r;
    return 0;
}

int OsalRingRelease(OsalRing* ring) {
    if (ring == nullptr) return 0;
    free(ring->area);
    free(ring->read_buf);
    delete ring;
    return 0;
}

int OsalRingWrite(OsalRing* ring, const void* data, int len, const void* info, int ilen) {
    if (ring == nullptr || ring->area == nullptr) {
        Say(DEBUG_LEVEL_ERROR, "ring buffer not inited");
        return -1;
    }
    if (info == nullptr || data == nullptr || ilen < 0 || ilen > OSAL_RING_INFO_MAX || len <= 0 || len > ring->max) {
        Say(DEBUG_LEVEL_ERROR, "invalid param");
        return -1;
    }
    std::lock_guard<std::mutex> lock(ring->mutex);
    // Frames take whole slices: 700 bytes in slices of 300 occupy 3. As len is at most max, n does
    // not exceed total.
    const int n = (len + ring->slice - 1) / ring->slice;
    OsalListNode* node = OsalListPop(&ring->idle);
    // With no idle descriptor, the oldest frame gives up its own even if the area still has room.
    if (node == nullptr) {
        if (!DropOldest(ring)) {
            Say(DEBUG_LEVEL_ERROR, "no used node, something wrong");
            return -1;
        }
        node = OsalListPop(&ring->idle);
        if (node == nullptr) {
            Say(DEBUG_LEVEL_ERROR, "no idle node, something wrong");
            return -1;
        }
    }
    Frame* f = AsFrame(node);
    OsalListNode* newest = OsalListGetTail(&ring->used);
    // The frame goes right behind the newest one, or to slice 0 when the ring is empty or the
    // newest ends in the last slice.
    int start = newest ? AsFrame(newest)->last + 1 : 0;
    if (start >= ring->total) start = 0;
    const size_t slice = static_cast<size_t>(ring->slice);
    const uint8_t* src = static_cast<const uint8_t*>(data);
    int last;
    // With 10 slices, a start of 8 and n = 5, the frame splits: two slices go to 8 and 9, and last
    // becomes 5 - 1 - 2 = 2.
    if (start + n <= ring->total) {
        last = start + n - 1;
        memcpy(ring->area + start * slice, src, static_cast<size_t>(len));
    } else {
        // Split: up to the end of the area, the rest from slice 0.
        last = n - 1 - (ring->total - start);
        const size_t head = static_cast<size_t>(ring->total - start) * slice;
        memcpy(ring->area + start * slice, src, head);
        memcpy(ring->area, src + head, static_cast<size_t>(len) - head);
    }
    f->first = start;
    f->last = last;
    f->len = len;
    f->ilen = ilen;
    memcpy(f->info, info, static_cast<size_t>(ilen));
    // Must come before the push: the new frame starts inside its own range and would be removed
    // too once it reached the head. The bytes are already overwritten by now, but the mutex keeps
    // readers out until the stale descriptors are gone.
    RemoveLocked(ring, start, last);
    OsalListPush(&ring->used, node);
    return 0;
}

// The returned pointer belongs to the ring and is valid until the next read or the release; the
// mutex does not cover the caller's use of it. info needs room for OSAL_RING_INFO_MAX bytes, as
// ilen is output only.
uint8_t* OsalRingRead(OsalRing* ring, int* len, void* info, int* ilen) {
    if (ring == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(ring->mutex);
    OsalListNode* node = OsalListGetHead(&ring->used);
    if (node == nullptr) return nullptr;
    Frame* f = AsFrame(node);
    if (static_cast<size_t>(f->len) > ring->read_size) {
        uint8_t* grown = static_cast<uint8_t*>(realloc(ring->read_buf, static_cast<size_t>(f->len)));
        if (grown == nullptr) {
            // The frame is given up so that the next read can move on; a failed realloc leaves the
            // old buffer intact.
            DropOldest(ring);
            return nullptr;
        }
        ring->read_buf = grown;
        ring->read_size = static_cast<size_t>(f->len);
    }
    const size_t slice = static_cast<size_t>(ring->slice);
    // Bytes from the frame's first slice to the end of the area. A longer frame was split by the
    // write and is joined again here.
    const size_t to_end = static_cast<size_t>(ring->total - f->first) * slice;
    if (static_cast<size_t>(f->len) <= to_end) {
        memcpy(ring->read_buf, ring->area + f->first * slice, static_cast<size_t>(f->len));
    } else {
        memcpy(ring->read_buf, ring->area + f->first * slice, to_end);
        memcpy(ring->read_buf + to_end, ring->area, static_cast<size_t>(f->len) - to_end);
    }
    if (len) *len = f->len;
    if (info) memcpy(info, f->info, static_cast<size_t>(f->ilen));
    if (ilen) *ilen = f->ilen;
    DropOldest(ring);
    return ring->read_buf;
}

// Shows the oldest frame's info without removing it, so a read can follow; -1 means the ring is
// empty.
int OsalRingGetFrameInfo(OsalRing* ring, void* info, int* ilen) {
    if (ring == nullptr) return -1;
    std::lock_guard<std::mutex> lock(ring->mutex);
    OsalListNode* node = OsalListGetHead(&ring->used);
    if (node == nullptr) return -1;
    if (info) memcpy(info, AsFrame(node)->info, static_cast<size_t>(AsFrame(node)->ilen));
    if (ilen) *ilen = AsFrame(node)->ilen;
    return 0;
}

int OsalRingRemove(OsalRing* ring, int first, int last) {
    if (ring == nullptr) return 0;
    std::lock_guard<std::mutex> lock(ring->mutex);
    RemoveLocked(ring, first, last);
    return 0;
}

}  // extern "C"
