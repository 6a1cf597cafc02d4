// The system shared segment, its per-process slots, and the current segment
// used by ShmRead/ShmWrite.
#include "camcore/diag.h"
#include "camcore/ipc.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Set by ShmInit/ShmInitSize; read by any thread.
std::atomic<int> g_currentShm{-1};
std::atomic<unsigned> g_currentShmSize{0};

key_t ShmKey(int project_id) {
    key_t key = ftok(MSG_KEY_PATH, project_id);
    if (key == (key_t)-1) CAM_ERR("ftok get shm key failed, err=%s\n\n", strerror(errno));
    return key;
}

// Creates a segment of the size, or opens whatever segment has the key (an
// existing one may be smaller).  created tells which of the two happened.
int OpenSegment(key_t key, int project_id, size_t size, bool* created) {
    int id = shmget(key, size, IPC_CREAT | 0660);
    *created = id >= 0;
    if (id < 0) id = shmget(key, 0, 0);
    if (id < 0) CAM_ERR("shmget failed, shmkey=%d, size=%zu, err=%s\n\n", project_id, size, strerror(errno));
    return id;
}

void SetCurrent(int id) {
    unsigned size = 0;
    struct shmid_ds ds;
    if (id >= 0 && shmctl(id, IPC_STAT, &ds) == 0) size = (unsigned)ds.shm_segsz;
    g_currentShmSize.store(size, std::memory_order_relaxed);
    g_currentShm.store(id, std::memory_order_relaxed);
}

// Attaches the current segment after checking that [offset, offset+length)
// lies inside it; nullptr when it does not or the attach fails.
void* AttachRange(int offset, int length) {
    if (offset < 0 || length < 0) return nullptr;
    unsigned size = g_currentShmSize.load(std::memory_order_relaxed);
    if ((unsigned long long)offset + (unsigned)length > size) return nullptr;
    void* addr = shmat(g_currentShm.load(std::memory_order_relaxed), nullptr, 0);
    return addr == (void*)-1 ? nullptr : addr;
}

}  // namespace

extern "C" {

const ShmOffsetEntry s_shmoffset_array[] = {
    {2, 0},   {3, 1},   {7, 2},   {6, 3},   {5, 4},   {9, 5},   {14, 6},  {15, 7},
    {4, 8},   {8, 9},   {10, 10}, {11, 11}, {12, 12}, {13, 13}, {16, 14}, {17, 15},
    {18, 16}, {19, 17}, {20, 18}, {21, 19}, {0, 0},
};

int ShmInit(int project_id) {
    key_t key = ShmKey(project_id);
    if (key == (key_t)-1) return -1;
    size_t size = access(LESS_PROCESS_FLAG, F_OK) == 0 ? SHM_SYSTEM_SIZE_LESS : SHM_SYSTEM_SIZE;
    bool created = false;
    int id = OpenSegment(key, project_id, size, &created);
    if (id < 0) return -1;
    SetCurrent(id);
    void* addr = shmat(id, nullptr, 0);
    CAM_ERR("pid %u %s shared memory id: %d, shmkey=%#x, shmAddr=%#x\n\n", (unsigned)getpid(),
            created ? "create" : "get", id, (unsigned)project_id, (unsigned)(uintptr_t)addr);
    if (addr != (void*)-1) shmdt(addr);
    return id;
}

int ShmInitSize(int project_id, unsigned size) {
    key_t key = ShmKey(project_id);
    if (key == (key_t)-1) return -1;
    bool created = false;
    int id = OpenSegment(key, project_id, size, &created);
    SetCurrent(id);
    CAM_ERR("shared memory id: %d, shmkey=%d, PROCESS_KEY_END=%d \n\n", id, project_id, PROCESS_KEY_END);
    return id < 0 ? -1 : id;
}

int ShmRead(int offset, void* dst, int length) {
    void* addr = AttachRange(offset, length);
    if (addr == nullptr) return -1;
    if (length > 0) memcpy(dst, static_cast<const char*>(addr) + offset, (size_t)length);
    return shmdt(addr);
}

int ShmWrite(int offset, const void* src, int length) {
    void* addr = AttachRange(offset, length);
    if (addr == nullptr) return -1;
    if (length > 0) memcpy(static_cast<char*>(addr) + offset, src, (size_t)length);
    return shmdt(addr);
}

int ShmRelease(int shmid) { return shmctl(shmid, IPC_RMID, nullptr); }

int GetShmOffset(int process_index) {
    for (const ShmOffsetEntry* e = s_shmoffset_array; e->process != 0; ++e) {
        if (e->process == process_index) return e->slot;
    }
    return 0;
}

unsigned ShmCurrentSize(void) { return g_currentShmSize.load(std::memory_order_relaxed); }

}  // extern "C"
