// The system shared segment, its slots and the current segment.
#include <gtest/gtest.h>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "support/output.h"
#include "support/sandbox.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using camtest::Captured;

size_t SegmentSize(int id) {
    struct shmid_ds ds;
    return shmctl(id, IPC_STAT, &ds) == 0 ? ds.shm_segsz : 0;
}

}  // namespace

TEST(GetShmOffset, SlotTable) {
    const int slots[][2] = {
        {2, 0},   {3, 1},   {7, 2},   {6, 3},   {5, 4},   {9, 5},   {14, 6},  {15, 7},  {4, 8},  {8, 9},
        {10, 10}, {11, 11}, {12, 12}, {13, 13}, {16, 14}, {17, 15}, {18, 16}, {19, 17}, {20, 18}, {21, 19},
        // Not in the table (the system server among them): the media server's slot.
        {1, 0},   {99, 0},  {0, 0},   {-1, 0},  {22, 0},
    };
    for (const auto& s : slots) EXPECT_EQ(GetShmOffset(s[0]), s[1]) << "index " << s[0];
    int entries = 0;
    while (s_shmoffset_array[entries].process != 0) ++entries;
    EXPECT_EQ(entries, 20);
}

TEST(ShmInit, LessProcessFlagSizesTheSegmentOnce) {
    debug_setlevel(9);
    camtest::WriteFile(LESS_PROCESS_FLAG, "");
    int id = -1;
    std::string out = Captured([&] { id = ShmInit(1); });
    ASSERT_GE(id, 0);
    EXPECT_EQ(SegmentSize(id), 0x40000u);
    EXPECT_EQ(ShmCurrentSize(), 0x40000u);
    // The address in hexadecimal digits closes the output.
    const std::string said = "pid " + std::to_string(getpid()) + " create shared memory id: " + std::to_string(id) +
                             ", shmkey=0x1, shmAddr=0x";
    const size_t at = camtest::SaidBy(out, "ShmInit", said);
    ASSERT_NE(at, std::string::npos) << out;
    const size_t hex = out.find(said, at) + said.size();
    EXPECT_GT(out.size(), hex + 2) << out;
    EXPECT_EQ(out.find_first_not_of("0123456789abcdef", hex), out.size() - 2) << out;
    EXPECT_EQ(out.compare(out.size() - 2, 2, "\n\n"), 0) << out;

    // Without the flag the larger size is asked for; the smaller segment is opened.
    camtest::RemoveFile(LESS_PROCESS_FLAG);
    int again = -1;
    out = Captured([&] { again = ShmInit(1); });
    EXPECT_EQ(again, id);
    EXPECT_EQ(SegmentSize(id), 0x40000u);
    EXPECT_EQ(ShmCurrentSize(), 0x40000u);
    EXPECT_NE(out.find(" get shared memory id: " + std::to_string(id) + ","), std::string::npos) << out;

    // Slots 8 and up lie past this segment: the request channel can refuse them.
    EXPECT_LE((unsigned)(GetShmOffset(4) << SHM_SLOT_SHIFT), ShmCurrentSize());
    EXPECT_EQ(ShmWrite(GetShmOffset(4) << SHM_SLOT_SHIFT, "x", 1), -1);
    EXPECT_EQ(ShmWrite((GetShmOffset(15) << SHM_SLOT_SHIFT) + SHM_SLOT_SIZE - 1, "x", 1), 0);
}

TEST(ShmInit, NormalSizeHoldsSeventeenSlots) {
    int id = ShmInit(1);
    ASSERT_GE(id, 0);
    EXPECT_EQ(SegmentSize(id), 0x88000u);
    EXPECT_EQ(ShmCurrentSize(), 0x88000u);
    struct shmid_ds ds;
    ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0660u);
    EXPECT_EQ(ShmInit(1), id);
    // Slot 16 (index 18) is the last inside; slots 17 to 19 (indices 19 to 21)
    // lie past the end and are refused instead of reaching past the segment.
    EXPECT_EQ(ShmWrite((GetShmOffset(18) << SHM_SLOT_SHIFT) + SHM_SLOT_SIZE - 1, "x", 1), 0);
    for (int index : {19, 20, 21}) EXPECT_EQ(ShmWrite(GetShmOffset(index) << SHM_SLOT_SHIFT, "x", 1), -1) << index;
}

TEST(ShmReadWrite, SlotDataLandsAtItsOffset) {
    int id = ShmInit(1);
    ASSERT_GE(id, 0);
    std::vector<unsigned char> data(SHM_SLOT_SIZE);
    for (size_t i = 0; i < data.size(); ++i) data[i] = (unsigned char)(i * 31 + 7);
    const int offset = GetShmOffset(3) << SHM_SLOT_SHIFT;
    ASSERT_EQ(ShmWrite(offset, data.data(), (int)data.size()), 0);
    // Checked through an attachment of our own.
    const unsigned char* seg = static_cast<const unsigned char*>(shmat(id, nullptr, SHM_RDONLY));
    ASSERT_NE(seg, (const void*)-1);
    EXPECT_EQ(memcmp(seg + offset, data.data(), data.size()), 0);
    EXPECT_EQ(seg[offset - 1], 0);
    EXPECT_EQ(seg[offset + SHM_SLOT_SIZE], 0);
    shmdt(seg);
    std::vector<unsigned char> back(SHM_SLOT_SIZE);
    ASSERT_EQ(ShmRead(offset, back.data(), (int)back.size()), 0);
    EXPECT_EQ(back, data);
    // The attachment is not kept between calls.
    struct shmid_ds ds;
    ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_nattch, 0u);
}

TEST(ShmReadWrite, RangesOutsideTheSegmentAreRefused) {
    unsigned char buf[64];
    memset(buf, 0xAB, sizeof buf);
    EXPECT_EQ(ShmCurrentSize(), 0u);
    EXPECT_EQ(ShmRead(0, buf, 1), -1);  // no current segment yet
    int id = ShmInitSize(2, 6144);
    ASSERT_GE(id, 0);
    ASSERT_EQ(ShmCurrentSize(), 6144u);
    struct Case {
        int offset, length, result;
    } cases[] = {
        {0, 64, 0},       {6080, 64, 0},   {6143, 1, 0},         {6144, 0, 0},
        {6081, 64, -1},   {6144, 1, -1},   {-1, 1, -1},          {0, -1, -1},
        {0, 6145, -1},    {INT_MAX, 64, -1}, {64, INT_MAX, -1},  {INT_MAX, INT_MAX, -1},
    };
    for (const Case& c : cases) {
        unsigned char back[64];
        memset(back, 0x11, sizeof back);
        int len = c.length < 0 ? 0 : (c.length > 64 ? 64 : c.length);
        EXPECT_EQ(ShmWrite(c.offset, buf, c.result == 0 ? len : c.length), c.result) << c.offset << "+" << c.length;
        EXPECT_EQ(ShmRead(c.offset, back, c.result == 0 ? len : c.length), c.result) << c.offset << "+" << c.length;
        if (c.result != 0) {
            EXPECT_EQ(back[0], 0x11);  // nothing copied
        }
    }
    // Nothing of the refused writes reached the segment.
    std::vector<unsigned char> all(6144);
    ASSERT_EQ(ShmRead(0, all.data(), 6144), 0);
    for (int i = 64; i < 6080; ++i) ASSERT_EQ(all[i], 0) << i;
}

TEST(ShmInitSize, FailureLeavesNoCurrentSegment) {
    debug_setlevel(8);
    ASSERT_GE(ShmInitSize(2, 6144), 0);
    ASSERT_EQ(ShmWrite(0, "x", 1), 0);
    // No segment with this key and none of size 0 can be made.
    std::string out = Captured([] { EXPECT_EQ(ShmInitSize(5, 0), -1); });
    EXPECT_TRUE(camtest::SaidLast(out, "ShmInitSize", "shared memory id: -1, shmkey=5, PROCESS_KEY_END=22 \n\n")) << out;
    EXPECT_EQ(ShmCurrentSize(), 0u);
    EXPECT_EQ(ShmWrite(0, "x", 1), -1);
    unsigned char c = 0;
    EXPECT_EQ(ShmRead(0, &c, 1), -1);
}

TEST(ShmInitSize, OpensExistingSegmentAndReleases) {
    debug_setlevel(8);
    int id = -1;
    std::string out = Captured([&] { id = ShmInitSize(2, 6144); });
    ASSERT_GE(id, 0);
    EXPECT_TRUE(camtest::SaidLast(out, "ShmInitSize",
                                  "shared memory id: " + std::to_string(id) + ", shmkey=2, PROCESS_KEY_END=22 \n\n"))
        << out;
    // Asking for more than exists opens what exists.
    EXPECT_EQ(ShmInitSize(2, 1 << 20), id);
    EXPECT_EQ(ShmCurrentSize(), 6144u);
    EXPECT_EQ(ShmRelease(id), 0);
    EXPECT_EQ(SegmentSize(id), 0u);
    EXPECT_EQ(ShmWrite(0, "x", 1), -1);
    EXPECT_EQ(ShmRelease(id), -1);
}
