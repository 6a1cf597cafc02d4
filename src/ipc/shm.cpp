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
#include "diag/log.h"

namespace {

// The current segment: its id in the low word and its size in the high word,
// set together so that a reader never pairs one segment's id with another's
// size.  Set by ShmInit/ShmInitSize; read by any thread.
std::atomic<uint64_t> g_current{(uint64_t)(uint32_t)-1};

uint64_t PackCurrent(int id, unsigned size) { return ((uint64_t)size << 32) | (uint32_t)id; }
int CurrentId(uint64_t c) { return (int)(uint32_t)c; }
unsigned CurrentSize(uint64_t c) { return (unsigned)(c >> 32); }

// ftok of the key path; -1 on failure, reported under the caller's name.
key_t ShmKey(int project_id, const char* caller, unsigned line) {
    key_t key = ftok(MSG_KEY_PATH, project_id);
    if (key == (key_t)-1)
        CAM_LOG_AT(caller, line, DEBUG_LEVEL_ERROR, "ftok get shm key failed, err=%s\n\n", strerror(errno));
    return key;
}

// Creates a segment of the size, or opens whatever segment has the key (an
// existing one may be smaller).  created tells which of the two happened.
int OpenSegment(key_t key, size_t size, bool* created) {
    int id = shmget(key, size, IPC_CREAT | 0660);
    *created = id >= 0;
    if (id < 0) id = shmget(key, 0, 0);
    return id;
}

// Records the segment and its size (0 for none) as the current one.
void SetCurrent(int id) {
    unsigned size = 0;
    struct shmid_ds ds;
    if (id >= 0 && shmctl(id, IPC_STAT, &ds) == 0) size = (unsigned)ds.shm_segsz;
    g_current.store(PackCurrent(id < 0 ? -1 : id, size), std::memory_order_release);
}

// Attaches the current segment after checking that [offset, offset+length)
// lies inside it; nullptr when it does not or the attach fails.
void* AttachRange(int offset, int length) {
    if (offset < 0 || length < 0) return nullptr;
    uint64_t cur = g_current.load(std::memory_order_acquire);
    if ((uint64_t)(unsigned)offset + (unsigned)length > CurrentSize(cur)) return nullptr;
    void* addr = shmat(CurrentId(cur), nullptr, 0);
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
    key_t key = ShmKey(project_id, __FUNCTION__, __LINE__);
    if (key == (key_t)-1) return -1;
    size_t size = access(LESS_PROCESS_FLAG, F_OK) == 0 ? SHM_SYSTEM_SIZE_LESS : SHM_SYSTEM_SIZE;
    bool created = false;
    int id = OpenSegment(key, size, &created);
    if (id < 0) {
        CAM_ERR("shmget failed, shmkey=%d, size=%#zx, err=%s\n\n", project_id, size, strerror(errno));
        return -1;
    }
    SetCurrent(id);
    void* addr = shmat(id, nullptr, 0);
    CAM_ERR("pid %u %s shared memory id: %d, shmkey=%#x, shmAddr=%#x\n\n", (unsigned)getpid(),
            created ? "create" : "get", id, (unsigned)project_id, (unsigned)(uintptr_t)addr);
    if (addr != (void*)-1) shmdt(addr);
    return id;
}

int ShmInitSize(int project_id, unsigned size) {
    key_t key = ShmKey(project_id, __FUNCTION__, __LINE__);
    if (key == (key_t)-1) return -1;
    bool created = false;
    int id = OpenSegment(key, size, &created);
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

unsigned ShmCurrentSize(void) { return CurrentSize(g_current.load(std::memory_order_acquire)); }

}  // extern "C"
