// The shared memory pool: layouts per product, sizes, joining, claiming,
// and ipcs as the second opinion on the segment.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "camcore/capability.h"
#include "camcore/ipc.h"
#include "camcore/media.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace {

// Runs cmd through the shell and gathers what it prints on standard output. A failed popen gives
// an empty string and the exit status from pclose is dropped, so callers notice a failing command
// only by the text they then cannot find.
std::string Output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[1024];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Runs f in a child process; its exit status (0 when f returned true).
template <typename F>
int InChild(F f) {
    // The child gets a copy of the parent's memory, so nothing it sets in its globals comes back.
    // What the parent can see afterwards is the exit status and whatever the child left in the
    // kernel, such as a shared segment.
    pid_t pid = fork();
    // _exit skips the exit handlers and does not flush stdio buffers copied from the parent, which
    // would otherwise print pending test output twice.
    if (pid == 0) _exit(f() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status; 99 stands for it, so a crash cannot pass for
    // the 0 of success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// Runs f with its output captured and thrown away, and hands back its result, so the messages of
// the CMEM calls stay out of the test log.
int Quiet(const std::function<int()>& f) {
    int r = 0;
    camtest::Captured([&] { r = f(); });
    return r;
}

TEST(MemLayout, ProductsPickTheirLayout) {
    // The flag files written below change which layout is picked, so the test stops here unless it
    // runs in the sandbox.
    ASSERT_TRUE(camtest::InSandbox());
    struct {
        int product;
        MemLayout* layout;
    } cases[] = {{769, &mem_layout_list_l6},  {1159, &mem_layout_list_l6}, {851, &mem_layout_list_l7},
                 {1283, &mem_layout_list_l7}, {1025, &mem_layout_list_l4}, {1028, &mem_layout_list_l1},
                 {1160, &mem_layout_list_l3}, {1, &mem_layout_list_l2},    {-1, &mem_layout_list_l2}};
    for (const auto& c : cases) EXPECT_EQ(get_mem_layout(c.product), c.layout) << c.product;
    camtest::WriteFile(CUSTOMIZE_FLAG_FILE, CUSTOMER_MARKER_11 "\n");
    EXPECT_EQ(get_mem_layout(1026)->video1.size, 0x400000u);
    EXPECT_EQ(mem_layout_list_l4.video2.size, 0x100000u);
    // The YUV flag outranks the product: 769 gave mem_layout_list_l6 in the table above and gives
    // mem_layout_list_l5 once the file exists.
    camtest::WriteFile(CMEM_YUV_FLAG, "");
    EXPECT_EQ(get_mem_layout(769), &mem_layout_list_l5);
    EXPECT_GE(mem_layout_list_l2.yuv.count, 1u);
    EXPECT_GT(get_mem_layout(1)->yuv.size, 0u);
}

TEST(MemLayout, TotalsAndTheSecondAudioBuffers) {
    // 0x1F3600 is 2045440, the same total that the captured text must show in decimal.
    std::string said = camtest::Captured([] { EXPECT_EQ(init_mem_layout_size(1, "1080P", 1), 0x1F3600); });
    EXPECT_NE(said.find("video1 buffer size= 1572864"), std::string::npos) << said;
    EXPECT_NE(said.find("TOTAL_MEM_SIZE=2045440"), std::string::npos) << said;
    camtest::WriteFile(CMEM_AUDIO2_FLAG, "");
    camtest::WriteFile(CMEM_PCM2_FLAG, "");
    // Each flag adds one buffer to the total: 0x9600 (38400) and 40960 bytes, so 2045440 becomes
    // 2124800.
    EXPECT_EQ(init_mem_layout_size(1, nullptr, 0), 0x1F3600 + 0x9600 + 40960);
    camtest::RemoveFile(CMEM_AUDIO2_FLAG);
    camtest::RemoveFile(CMEM_PCM2_FLAG);
    // With both flags gone the first total must return, so extra sizes may not pile up in the
    // layout from one call to the next.
    EXPECT_EQ(init_mem_layout_size(1, nullptr, 0), 0x1F3600);
}

TEST(Cmem, CreatorSizesThePoolAsIpcsSees) {
    // The expected sizes depend on rounding up to whole pages, so they hold for this page size
    // only.
    if (sysconf(_SC_PAGESIZE) != 4096) GTEST_SKIP() << "sizes are for 4 KiB pages";
    ASSERT_EQ(Quiet(CMEM_init), 0);
    ASSERT_NE(g_pCmemHead, nullptr);
    EXPECT_EQ(std::string(g_pCmemHead->magic, 4), "vqcm");
    EXPECT_EQ(g_pCmemHead->nOffset, 0x1000);
    EXPECT_EQ(g_pCmemHead->nCreatePID, getpid());
    EXPECT_EQ(g_pCmemHead->nUsers, 1);
    // The layout's 0x1F3600 bytes are rounded up to a 4 KiB boundary, 0x1F4000. With the 0x1000
    // bytes in front of the data, the segment comes to 2052096 bytes, the figure ipcs must report.
    EXPECT_EQ(CMEM_data_size(), 0x1F4000u);
    // Size 0 without IPC_CREAT only looks the key up, so this cannot make a segment by accident.
    const int id = shmget(ftok(MSG_KEY_PATH, CMEM_PROJECT_ID), 0, 0);
    ASSERT_GE(id, 0);
    const std::string ipcs = Output("ipcs -m -i " + std::to_string(id));
    EXPECT_NE(ipcs.find("mode=0660"), std::string::npos) << ipcs;
    EXPECT_NE(ipcs.find("bytes=2052096"), std::string::npos) << ipcs;
    EXPECT_NE(ipcs.find("cpid=" + std::to_string(getpid())), std::string::npos) << ipcs;

    void* data = CMEM_alloc(0x1000);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(CMEM_MMAP(nullptr, 0), data);
    EXPECT_EQ(static_cast<uint8_t*>(data) - reinterpret_cast<uint8_t*>(g_pCmemHead), 0x1000);
    EXPECT_EQ(g_pCmemHead->bAlloced, 1);
    // One byte more than CMEM_data_size() reports.
    EXPECT_EQ(CMEM_alloc(0x1F4001), nullptr);
    EXPECT_EQ(CMEM_getPhys(data), data);
    EXPECT_EQ(Quiet(CMEM_free), 0);
    EXPECT_EQ(g_pCmemHead->bAlloced, 0);
    // The -1 is the value expected here. That the segment went is shown by the two checks after
    // it: the head pointer is null and the key no longer finds anything.
    EXPECT_EQ(Quiet(CMEM_delete_shm), -1);
    EXPECT_EQ(g_pCmemHead, nullptr);
    EXPECT_LT(shmget(ftok(MSG_KEY_PATH, CMEM_PROJECT_ID), 0, 0), 0);
}

TEST(Cmem, JoinersTakeFreeSlotsAndTheExistingSize) {
    // The creator's layout has the second PCM buffer; the joiner's would not.
    camtest::WriteFile(CMEM_PCM2_FLAG, "");
    // The creator runs in a child that has already exited when the parent joins. A System V
    // segment outlives the process that made it, and the child's entry in users stays because it
    // never calls CMEM_exit.
    ASSERT_EQ(InChild([] { return Quiet(CMEM_init) == 0; }), 0);
    camtest::RemoveFile(CMEM_PCM2_FLAG);
    ASSERT_EQ(Quiet(CMEM_init), 0);
    const int id = shmget(ftok(MSG_KEY_PATH, CMEM_PROJECT_ID), 0, 0);
    struct shmid_ds ds;
    ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
    // The joiner must take its data size from the segment the kernel holds. Its own layout, now
    // without the PCM flag, would come out 40960 bytes smaller.
    EXPECT_EQ(CMEM_data_size(), ds.shm_segsz - static_cast<uint32_t>(g_pCmemHead->nOffset));
    EXPECT_EQ(g_pCmemHead->nUsers, 2);
    EXPECT_EQ(g_pCmemHead->users[1], getpid());
    ASSERT_EQ(Quiet(CMEM_init), 0);   // again: nothing changes
    EXPECT_EQ(g_pCmemHead->nUsers, 2);
    // The other process claims, this one frees: reported, and released.
    EXPECT_EQ(InChild([] { return Quiet(CMEM_init) == 0 && CMEM_alloc(16) != nullptr; }), 0);
    // The claim was made in a child that has since exited, so bAlloced lives in the shared header
    // and is not undone by the end of the process.
    EXPECT_EQ(g_pCmemHead->bAlloced, 1);
    std::string said = camtest::Said([] { CMEM_free(); });
    EXPECT_NE(camtest::SaidBy(said, "CMEM_free", "pid " + std::to_string(getpid()) + ": error, cmem alloced by pid"),
              std::string::npos)
        << said;
    ASSERT_EQ(CMEM_exit(), 0);
    // The head is still read after CMEM_exit, so leaving the pool clears this process's slot but
    // must keep the mapping in place.
    EXPECT_EQ(g_pCmemHead->users[1], 0);
}

TEST(Cmem, ForeignSegmentIsNotJoined) {
    // The kernel fills a new segment with zeros, so this one has the pool's key but not the "vqcm"
    // magic at its start.
    const int id = shmget(ftok(MSG_KEY_PATH, CMEM_PROJECT_ID), 8192, IPC_CREAT | 0660);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Quiet(CMEM_init), -1);
    // A refused join must leave the head null; the calls below rely on that to answer with null
    // instead of touching the foreign memory.
    EXPECT_EQ(g_pCmemHead, nullptr);
    EXPECT_EQ(CMEM_alloc(1), nullptr);
    EXPECT_EQ(CMEM_MMAP(nullptr, 0), nullptr);
    // Removed by hand, since the segment would otherwise outlive the test and be found under the
    // same key by the next CMEM_init.
    shmctl(id, IPC_RMID, nullptr);
}

}  // namespace
