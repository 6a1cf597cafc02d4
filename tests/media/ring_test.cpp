// The slice ring and the frame queue, each against a plain model of what
// it must hold.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "camcore/media.h"

namespace {

// Copies the bytes out, so the result can be compared after the ring reuses its buffer.
std::string Bytes(uint8_t* p, int len) { return std::string(reinterpret_cast<char*>(p), static_cast<size_t>(len)); }

// What a ring must hold: frames in write order, each on the slices it
// covers; a new frame removes every older frame sharing a slice with it.
struct RingModel {
    struct Frame {
        std::string data, info;
        std::set<int> slices;
    };
    // The number of slices, rounded up: 100 bytes in slices of 30 give 4.
    int total, slice;
    std::deque<Frame> frames;
    // The slice after the last one written. It may equal total; the wrap to 0 is made by the next
    // Write.
    int next = 0;

    RingModel(int max, int slice_size) : total((max + slice_size - 1) / slice_size), slice(slice_size) {}

    void Write(const std::string& data, const std::string& info) {
        // A full descriptor table drops the oldest frame even when its slices would not be
        // touched. This comes before the start is chosen, since the choice depends on whether any
        // frame is left.
        if (frames.size() == OSAL_RING_DESCRIPTORS) frames.pop_front();
        int n = (static_cast<int>(data.size()) + slice - 1) / slice;
        // An empty ring starts again at slice 0, wherever the last frame ended.
        int start = frames.empty() ? 0 : next;
        if (start >= total) start = 0;
        Frame f{data, info, {}};
        // A frame that reaches the end goes on at slice 0, so it can be split in two.
        for (int i = 0; i < n; ++i) f.slices.insert((start + i) % total);
        // Gives 1 to total, never 0. With 4 slices, a frame of 3 from slice 2 ends on slice 0 and
        // next is 1. A frame of 2 from slice 2 ends on slice 3 and next is 4, which the following
        // Write turns into 0.
        next = (start + n - 1) % total + 1;
        std::deque<Frame> kept;
        for (const Frame& old : frames) {
            bool shared = false;
            // One shared slice is enough to lose the whole older frame, even if the rest of its
            // data is untouched.
            for (int s : old.slices) shared = shared || f.slices.count(s);
            if (!shared) kept.push_back(old);
        }
        frames = kept;
        frames.push_back(f);
    }
};

TEST(SliceRing, FramesTakeSlicesAndOverwriteTheOldest) {
    OsalRing* ring = nullptr;
    ASSERT_EQ(OsalRingInit(&ring, 100, 30), 0);   // 4 slices
    const char info[] = "i";
    std::string a(60, 'a'), b(60, 'b'), c(40, 'c'), d(70, 'd');
    ASSERT_EQ(OsalRingWrite(ring, a.data(), 60, info, 1), 0);   // slices 0-1
    ASSERT_EQ(OsalRingWrite(ring, b.data(), 60, info, 1), 0);   // slices 2-3
    ASSERT_EQ(OsalRingWrite(ring, c.data(), 40, info, 1), 0);   // past the end: 0-1, drops a
    int len = 0, ilen = 0;
    char got_info[OSAL_RING_INFO_MAX];
    // Frame a lost its slices to c, so the oldest one left is b. Reading also removes b.
    uint8_t* p = OsalRingRead(ring, &len, got_info, &ilen);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, len), b);
    // 70 bytes take 3 slices: 2-3 and, split, slice 0.  It drops c.
    ASSERT_EQ(OsalRingWrite(ring, d.data(), 70, info, 1), 0);
    p = OsalRingRead(ring, &len, got_info, &ilen);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, len), d);
    // Only d was left after c was overwritten, so the ring is now empty and says so with null; the
    // info call uses -1 for the same state.
    EXPECT_EQ(OsalRingRead(ring, &len, got_info, &ilen), nullptr);
    EXPECT_EQ(OsalRingGetFrameInfo(ring, got_info, &ilen), -1);

    // Refused writes.
    EXPECT_EQ(OsalRingWrite(ring, d.data(), 0, info, 1), -1);
    // The limit is the 100 bytes asked for, not the 120 that four slices could hold.
    EXPECT_EQ(OsalRingWrite(ring, d.data(), 101, info, 1), -1);
    // The info of 25 bytes is longer than OSAL_RING_INFO_MAX allows.
    EXPECT_EQ(OsalRingWrite(ring, d.data(), 10, info, 25), -1);
    EXPECT_EQ(OsalRingWrite(ring, nullptr, 10, info, 1), -1);
    EXPECT_EQ(OsalRingWrite(ring, d.data(), 10, nullptr, 1), -1);
    EXPECT_EQ(OsalRingRelease(ring), 0);
    // A slice size of 0 is refused, as the number of slices could not be worked out by division.
    EXPECT_EQ(OsalRingInit(&ring, 100, 0), -1);

    // A frame larger than the first read buffer grows it.
    ASSERT_EQ(OsalRingInit(&ring, 300000, 4096), 0);
    std::string big(250000, 'x');
    // The last byte differs from the rest, so a copy that stops short is noticed.
    big[249999] = 'y';
    ASSERT_EQ(OsalRingWrite(ring, big.data(), 250000, info, 0), 0);
    p = OsalRingRead(ring, &len, got_info, &ilen);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, len), big);
    EXPECT_EQ(ilen, 0);
    OsalRingRelease(ring);
}

TEST(SliceRing, MatchesTheModelOverRandomTraffic) {
    struct Shape {
        int max, slice, biggest;
    };
    // The shapes differ in what they strain: a slice size that does not divide the ring, one that
    // does, long frames over many small slices, and tiny frames on 2000 one-byte slices, where at
    // least 666 fit and the descriptor limit can act before space runs out.
    const Shape shapes[] = {{100, 30, 100}, {4096, 512, 4096}, {30000, 64, 9000}, {2000, 1, 3}};
    // A fixed seed gives the same traffic on each run, so the step printed on failure can be
    // reached again.
    std::mt19937 rng(11);
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.max);
        OsalRing* ring = nullptr;
        ASSERT_EQ(OsalRingInit(&ring, s.max, s.slice), 0);
        RingModel model(s.max, s.slice);
        for (int step = 0; step < 4000; ++step) {
            // About two writes to each read, so the ring fills up and overwriting happens often.
            if (rng() % 3 != 0) {
                int len = 1 + static_cast<int>(rng() % static_cast<unsigned>(s.biggest));
                std::string data(static_cast<size_t>(len), '\0');
                for (char& ch : data) ch = static_cast<char>(rng());
                // The length runs from 0 to OSAL_RING_INFO_MAX inclusive, so both ends of the
                // allowed range occur.
                std::string info(rng() % (OSAL_RING_INFO_MAX + 1), static_cast<char>('A' + step % 26));
                ASSERT_EQ(OsalRingWrite(ring, data.data(), len, info.data(), static_cast<int>(info.size())), 0);
                model.Write(data, info);
            } else {
                int len = -1, ilen = -1;
                char info[OSAL_RING_INFO_MAX];
                uint8_t* p = OsalRingRead(ring, &len, info, &ilen);
                if (model.frames.empty()) {
                    ASSERT_EQ(p, nullptr) << step;
                    continue;
                }
                ASSERT_NE(p, nullptr) << step;
                ASSERT_EQ(Bytes(p, len), model.frames.front().data) << step;
                // The info is compared by its length, since nothing ends it with a zero.
                ASSERT_EQ(std::string(info, static_cast<size_t>(ilen)), model.frames.front().info);
                model.frames.pop_front();
            }
        }
        OsalRingRelease(ring);
    }
}

TEST(FrameQueue, BoundedFifoThatOwnsItsFrames) {
    frame_mgr q;
    ASSERT_EQ(frame_mgr_init(&q, 2), 0);
    EXPECT_EQ(frame_mgr_init(nullptr, 2), -1);
    // Frames are allocated with malloc because a successful push hands them to the queue, and a
    // pop hands them to the caller, who frees them.
    auto frame = [](char c, int len) {
        uint8_t* p = static_cast<uint8_t*>(malloc(static_cast<size_t>(len)));
        memset(p, c, static_cast<size_t>(len));
        return p;
    };
    EXPECT_EQ(frame_mgr_push(&q, frame('1', 10), 10, 1), 10);
    EXPECT_EQ(frame_mgr_push(&q, frame('2', 20), 20, 2), 20);
    EXPECT_EQ(frame_mgr_push(&q, frame('3', 30), 30, 3), 30);   // frees frame 1 (ASan checks)
    EXPECT_EQ(frame_mgr_count(&q), 2);
    frame_info out{};
    // Head shows the oldest frame without removing it, so the pop after it returns the same 20
    // bytes. The data still belongs to the queue and is not freed here.
    EXPECT_EQ(frame_mgr_head(&q, &out), 20);
    EXPECT_EQ(out.user, 2);
    EXPECT_EQ(frame_mgr_pop(&q, &out), 20);
    EXPECT_EQ(out.data[0], '2');
    free(out.data);
    EXPECT_EQ(frame_mgr_pop(&q, &out), 30);
    free(out.data);
    // Filled with values that a pop would overwrite: on an empty queue the call returns 0 and must
    // leave the structure as it was.
    frame_info untouched{reinterpret_cast<uint8_t*>(&q), 77, 5};
    EXPECT_EQ(frame_mgr_pop(&q, &untouched), 0);
    EXPECT_EQ(untouched.length, 77);

    uint8_t* kept = frame('x', 4);
    EXPECT_EQ(frame_mgr_push(&q, kept, 0, 0), -1);   // refused: the caller keeps it
    EXPECT_EQ(frame_mgr_push(&q, nullptr, 4, 0), -1);
    free(kept);

    // Against a deque over random traffic; clear and release free the rest.
    std::deque<std::pair<int, int>> model;
    std::mt19937 rng(3);
    // The queue is empty at this point, so starting it anew with room for 5 loses no frames.
    ASSERT_EQ(frame_mgr_init(&q, 5), 0);
    for (int i = 0; i < 2000; ++i) {
        if (rng() % 2) {
            int len = 1 + static_cast<int>(rng() % 64);
            ASSERT_EQ(frame_mgr_push(&q, frame('f', len), len, i), len);
            model.emplace_back(len, i);
            // A push to a full queue succeeds by dropping the oldest frame, so the model trims its
            // front after adding.
            if (model.size() > 5) model.pop_front();
        } else {
            int got = frame_mgr_pop(&q, &out);
            if (model.empty()) {
                ASSERT_EQ(got, 0);
                continue;
            }
            ASSERT_EQ(got, model.front().first);
            // The user value is the loop index, different for each push, so two frames of equal
            // length cannot be mistaken for each other.
            ASSERT_EQ(out.user, model.front().second);
            free(out.data);
            model.pop_front();
        }
        ASSERT_EQ(frame_mgr_count(&q), static_cast<int>(model.size()));
    }
    EXPECT_EQ(frame_mgr_clear(&q), 0);
    EXPECT_EQ(frame_mgr_count(&q), 0);
    // The queue must still work after a clear. This frame is left inside so that the release has
    // something to free.
    EXPECT_EQ(frame_mgr_push(&q, frame('z', 8), 8, 0), 8);
    EXPECT_EQ(frame_mgr_release(&q), 0);
}

}  // namespace
