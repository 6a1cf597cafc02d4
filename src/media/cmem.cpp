// The shared memory pool: one segment holding the stream memory of every
// media buffer, with a small header of who created, claimed and uses it.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include "camcore/capability.h"
#include "camcore/ipc.h"
#include "camcore/media.h"
#include "diag/log.h"

extern "C" {

// These layouts are starting values, not constants: get_mem_layout and init_mem_layout_size change
// the selected one in place, and the changes last for the life of the process.
MemLayout mem_layout_list_l1 = {{0x200000, 240}, {0xc0000, 240}, {0, 0}, {0, 0}, {0x9600, 120},
                                {0xa000, 9},     {0, 1},         {0, 0}, {0, 0}};
MemLayout mem_layout_list_l2 = {{0x180000, 120}, {0x60000, 120}, {0, 0}, {0, 0}, {0x9600, 120},
                                {0xa000, 9},     {0, 1},         {0, 0}, {0, 0}};
MemLayout mem_layout_list_l3 = {{0x2ee000, 120}, {0x2ee000, 120}, {0, 0}, {0, 0}, {0x9600, 120},
                                {0x19000, 24},   {0, 1},          {0, 0}, {0, 0}};
MemLayout mem_layout_list_l4 = {{0x180000, 120}, {0x60000, 120}, {0, 0}, {0, 0}, {0x9600, 120},
                                {0x19000, 24},   {0, 1},         {0, 0}, {0, 0}};
MemLayout mem_layout_list_l5 = {{0x400000, 120}, {0x100000, 120}, {0x200000, 120}, {0, 0}, {0x9600, 120},
                                {0x19000, 24},   {0x180000, 1},   {0, 0},          {0, 0}};
// Differs from l5 only in the seventh pair, which starts from 0 instead of 0x180000.
MemLayout mem_layout_list_l6 = {{0x400000, 120}, {0x100000, 120}, {0x200000, 120}, {0, 0}, {0x9600, 120},
                                {0x19000, 24},   {0, 1},          {0, 0},          {0, 0}};
// Holds the same values as l5 but is a separate object, so in-place changes to one do not show in
// the other.
MemLayout mem_layout_list_l7 = {{0x400000, 120}, {0x100000, 120}, {0x200000, 120}, {0, 0}, {0x9600, 120},
                                {0x19000, 24},   {0x180000, 1},   {0, 0},          {0, 0}};

// Points at the start of the attached segment, where the header lies. CMEM_init sets it and Forget
// clears it, so it is null whenever this process has no pool.
CmemHead* g_pCmemHead = nullptr;

}  // extern "C"

namespace {

// Private to this process, unlike the header, which all attached processes share. The three values
// here and g_pCmemHead are set together at the end of CMEM_init and reset together by Forget.
int g_shm_id = -1;
uint8_t* g_shm_addr = nullptr;
// Bytes from the header's nOffset to the end of the segment; the largest size CMEM_alloc accepts.
uint32_t g_data_size = 0;

bool Exists(const char* path) { return access(path, F_OK) == 0; }

// sysconf returns -1 on failure, and 4096 then stands in, so RoundUp never divides by zero.
uint32_t PageSize() {
    long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<uint32_t>(p) : 4096u;
}

// Works for any nonzero step, not just powers of two, as long as v + to - 1 fits in 32 bits.
// RoundUp(1024, 4096) is 5119 / 4096 * 4096 = 4096.
uint32_t RoundUp(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }

// Whole pages are set aside for the header, so the data area behind it starts on a page boundary
// too.
uint32_t HeaderSize() { return RoundUp(1024, PageSize()); }

// The three checks every header operation makes; false (and the message)
// without a joined pool.
bool Joined(const char* func) {
    if (g_shm_id < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "pid %u cmem shm id < 0 \n\n", static_cast<unsigned>(getpid()));
        return false;
    }
    if (g_shm_addr == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "pid %u g_cmem_shm_addr is NULL \n\n", static_cast<unsigned>(getpid()));
        return false;
    }
    if (g_pCmemHead == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "pid %u g_pCmemHead is NULL \n\n", static_cast<unsigned>(getpid()));
        return false;
    }
    return true;
}

// Drops only this process's record of the pool. It neither detaches the segment nor touches the
// shared header, so a caller that is still attached must call shmdt first.
void Forget() {
    g_shm_id = -1;
    g_shm_addr = nullptr;
    g_pCmemHead = nullptr;
    g_data_size = 0;
}

}  // namespace

extern "C" {

// Returns a pointer to one of the global layouts, not a copy. A later call for the same product
// gets the same object, with earlier adjustments still in it.
MemLayout* get_mem_layout(int product) {
    MemLayout* l;
    switch (product) {
    case 769: case 770: case 771: case 772: case 773: case 849: case 850: case 1159:
        l = Exists(CMEM_YUV_FLAG) ? &mem_layout_list_l5 : &mem_layout_list_l6;
        break;
    case 851: case 1281: case 1282: case 1283:
        l = &mem_layout_list_l7;
        break;
    case 1025: case 1026: case 1027: case 1030: case 1031: case 1154: case 1155: case 1156: case 1158:
        l = &mem_layout_list_l4;
        if (CustomizeHasVariant(11, 64)) {
            // Written into the shared l4 table itself, so the larger sizes stay for later calls.
            l->video1.size = 0x400000;
            l->video2.size = 0x100000;
        }
        break;
    case 1028:
        l = &mem_layout_list_l1;
        break;
    case 1160:
        l = &mem_layout_list_l3;
        break;
    default:
        l = &mem_layout_list_l2;
        break;
    }
    if (Exists(CMEM_YUV_FLAG)) {
        int w = 0, h = 0;
        GetYuvResMaxSize(&w, &h);
        // Both sides are rounded up to a multiple of 32, so 1920x1080 becomes 1920x1088.
        w = (w + 31) / 32 * 32;
        h = (h + 31) / 32 * 32;
        // One and a half bytes per pixel, as in YUV 4:2:0: 1920 * 1088 * 1.5 = 3133440.
        // Multiplying as double keeps large dimensions from overflowing int.
        const uint32_t need = static_cast<uint32_t>(static_cast<double>(w) * h * 1.5);
        // The entry only ever grows here; a smaller resolution keeps the size already in the
        // table.
        if (need > l->yuv.size) l->yuv.size = need;
        // Reached with 0 when neither the table nor the resolution gives a size. The fallback
        // 0x2FD000 is 3133440, exactly one 1920x1088 frame.
        if (l->yuv.size < 1) l->yuv.size = 0x2FD000;
        if (static_cast<int32_t>(l->yuv.count) <= 0) l->yuv.count = 3;
    }
    return l;
}

// Returns the sum of the buffer sizes; the counts are not multiplied in, so each size stands for a
// whole buffer. Product 1028 with none of the flag files present gives 0x200000 + 0xc0000 + 0x9600
// + 0xa000 = 2962944.
int init_mem_layout_size(int product, const char* name, int verbose) {
    (void)name;
    MemLayout* l = get_mem_layout(product);
    // Cleared first because the layout persists between calls: without this, a buffer would stay
    // in the total after its flag file had gone.
    l->audio2 = {0, 0};
    l->pcm2 = {0, 0};
    if (Exists(CMEM_AUDIO2_FLAG)) l->audio2 = l->audio;
    if (Exists(CMEM_PCM2_FLAG)) l->pcm2 = {40960, 9};
    const uint32_t total = l->video1.size + l->video2.size + l->video3.size + l->mjpeg.size + l->audio.size +
                           l->pcm.size + l->yuv.size + l->audio2.size + l->pcm2.size;
    if (verbose > 0) {
        printf("[%s:%d] video1 buffer size= %d\n", __FUNCTION__, __LINE__, static_cast<int>(l->video1.size));
        printf("[%s:%d] video2 buffer size= %d\n", __FUNCTION__, __LINE__, static_cast<int>(l->video2.size));
        printf("[%s:%d] video3 buffer size= %d\n", __FUNCTION__, __LINE__, static_cast<int>(l->video3.size));
        printf("[%s:%d] audio buffer size= %d\n", __FUNCTION__, __LINE__, static_cast<int>(l->audio.size));
        printf("[%s:%d] PCM buffer size= %d\n", __FUNCTION__, __LINE__, static_cast<int>(l->pcm.size));
        printf("[%s:%d] MJPEG buffer size= %d\n", __FUNCTION__, __LINE__, static_cast<int>(l->mjpeg.size));
        printf("[%s:%d] YUV buffer size= %d\n", __FUNCTION__, __LINE__, static_cast<int>(l->yuv.size));
        printf("[%s:%d] audio2 buffer size= %d\n", __FUNCTION__, __LINE__, static_cast<int>(l->audio2.size));
        printf("[%s:%d] PCM buffer size= %d\n", __FUNCTION__, __LINE__, static_cast<int>(l->pcm2.size));
        printf("[%s:%d] TOTAL_MEM_SIZE=%d\n", __FUNCTION__, __LINE__, static_cast<int>(total));
    }
    return static_cast<int>(total);
}

// Opens the existing segment or creates it, attaches it, then either writes a new header or checks
// the one found and enters this process in its user table. Returns 0 on success, also when the
// pool is already attached, and -1 on failure.
int CMEM_init(void) {
    if (g_shm_id >= 0 && g_shm_addr != nullptr) return 0;
    // The same path and project id give each process the same key. ftok needs the path to exist.
    const key_t key = ftok(MSG_KEY_PATH, CMEM_PROJECT_ID);
    if (key == static_cast<key_t>(-1)) {
        CAM_ERR("ftok get shm key failed\n");
        return -1;
    }
    const uint32_t header = HeaderSize();
    const pid_t pid = getpid();
    bool created = false;
    // Size 0 without IPC_CREAT opens an existing segment whatever its size, and fails if there is
    // none.
    int id = shmget(key, 0, 0);
    uint32_t size = 0;
    if (id < 0) {
        // Only the creator sizes the pool; joiners take the size it made.
        const uint32_t total = static_cast<uint32_t>(init_mem_layout_size(product_type_detect(), "1080P", 1));
        // Rounded up to whole pages: a total of 2962944 plus a 4096-byte header is 2967040, which
        // becomes 2969600.
        size = header + total == 0 ? CMEM_DEFAULT_SIZE : RoundUp(header + total, PageSize());
        CAM_INFO("share memory size = %u\n", size);
        // IPC_EXCL lets just one process be the creator. One that loses the race gets EEXIST and
        // opens the winner's segment, with created still false, so it does not overwrite the
        // header.
        id = shmget(key, size, IPC_CREAT | IPC_EXCL | 0660);
        created = id >= 0;
        if (id < 0 && errno == EEXIST) id = shmget(key, 0, 0);
    }
    struct shmid_ds ds;
    if (id < 0 || shmctl(id, IPC_STAT, &ds) != 0) {
        CAM_ERR("pid %u failed to init shmkey=%#x, shmSize=%#x \n\n", static_cast<unsigned>(pid),
                static_cast<unsigned>(key), size);
        return -1;
    }
    // The kernel's figure replaces the local one, which is still 0 in a process that found the
    // segment at once.
    size = static_cast<uint32_t>(ds.shm_segsz);
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        CAM_ERR("pid %u shmAddr=NULL, ERROR!!!!!!!\n", static_cast<unsigned>(pid));
        Forget();
        return -1;
    }
    CmemHead* head = static_cast<CmemHead*>(addr);
    if (created) {
        memset(addr, 0, header < size ? header : size);
        memcpy(head->magic, CMEM_MAGIC, 4);
        head->nCreatePID = pid;
        // Stored in the header so that joiners take the data offset from the creator instead of
        // working it out.
        head->nOffset = static_cast<int32_t>(header);
        head->nUsers = 1;
        head->users[0] = pid;
    } else {
        // A header that is not a pool's, or whose data area lies outside the
        // segment, is not trusted.
        const uint32_t off = static_cast<uint32_t>(head->nOffset);
        // The unsigned copy of nOffset turns a negative value into a huge one, which off > size
        // rejects. The same test keeps the later subtraction for g_data_size from wrapping below
        // zero.
        if (size < header || memcmp(head->magic, CMEM_MAGIC, 4) != 0 || off < sizeof(CmemHead) || off > size) {
            CAM_ERR("pid %u failed to init shmkey=%#x, shmSize=%#x \n\n", static_cast<unsigned>(pid),
                    static_cast<unsigned>(key), size);
            shmdt(addr);
            return -1;
        }
        bool present = false;
        // The whole table is searched before a slot is taken, because CMEM_exit can leave a free
        // slot ahead of this process's own entry.
        for (int32_t u : head->users) present = present || u == pid;
        if (!present) {
            // With no free slot the process still joins, but unlisted and not counted in nUsers.
            for (int32_t& u : head->users) {
                if (u == 0) {
                    u = pid;
                    ++head->nUsers;
                    break;
                }
            }
        }
    }
    // Set only after every check has passed, so a failed call leaves the process without a pool.
    // CMEM_show below needs them.
    g_shm_id = id;
    g_shm_addr = static_cast<uint8_t*>(addr);
    g_pCmemHead = head;
    g_data_size = size - static_cast<uint32_t>(head->nOffset);
    CAM_INFO("pid %u shared memory id: %d, shmkey=%#x, shmSize=%u(%#x), shmAddr=%#x\n\n", static_cast<unsigned>(pid),
             id, static_cast<unsigned>(key), size, size,
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(addr)));
    CMEM_show();
    return 0;
}

// Claims the pool as a whole: the size is checked against the limit but not recorded, and the
// result is always the start of the data area. An existing claim is logged and then replaced by
// this process's.
void* CMEM_alloc(uint32_t size) {
    if (!Joined(__FUNCTION__)) return nullptr;
    const unsigned pid = static_cast<unsigned>(getpid());
    if (size > g_data_size) {
        CAM_ERR("pid %u: error, %u > cmem size %d \n\n", pid, size, static_cast<int>(g_data_size));
        return nullptr;
    }
    if (g_pCmemHead->bAlloced)
        CAM_ERR("pid %u: error, cmem already alloced by pid %u \n\n", pid,
                static_cast<unsigned>(g_pCmemHead->nAllocPID));
    g_pCmemHead->nAllocPID = static_cast<int32_t>(pid);
    g_pCmemHead->bAlloced = 1;
    return g_shm_addr + g_pCmemHead->nOffset;
}

// Clears the claim whichever process holds it; a missing or foreign claim is only logged.
int CMEM_free(void) {
    if (!Joined(__FUNCTION__)) return 0;
    const unsigned pid = static_cast<unsigned>(getpid());
    if (!g_pCmemHead->bAlloced) CAM_ERR("pid %u: error, cmem already free\n\n", pid);
    else if (static_cast<unsigned>(g_pCmemHead->nAllocPID) != pid)
        CAM_ERR("pid %u: error, cmem alloced by pid %u \n\n", pid, static_cast<unsigned>(g_pCmemHead->nAllocPID));
    g_pCmemHead->nAllocPID = 0;
    g_pCmemHead->bAlloced = 0;
    return 0;
}

// No translation takes place: the caller gets back the pointer it passed.
void* CMEM_getPhys(void* addr) { return addr; }

// The segment is already mapped by CMEM_init, so both arguments are ignored. The result is the
// address CMEM_alloc gives, but without making a claim.
void* CMEM_MMAP(void* addr, uint32_t size) {
    (void)addr;
    (void)size;
    if (g_shm_addr == nullptr || g_pCmemHead == nullptr) return nullptr;
    return g_shm_addr + g_pCmemHead->nOffset;
}

// Withdraws this process from the shared header, releasing the claim only if it is its own. The
// segment stays attached and the globals stay set; CMEM_delete_shm is what detaches.
int CMEM_exit(void) {
    if (!Joined(__FUNCTION__)) return 0;
    const int32_t pid = getpid();
    if (g_pCmemHead->bAlloced && g_pCmemHead->nAllocPID == pid) {
        g_pCmemHead->nAllocPID = 0;
        g_pCmemHead->bAlloced = 0;
    }
    for (int32_t& u : g_pCmemHead->users) {
        if (u == pid) {
            u = 0;
            if (g_pCmemHead->nUsers > 0) --g_pCmemHead->nUsers;
            break;
        }
    }
    return 0;
}

int CMEM_show(void) {
    const unsigned pid = static_cast<unsigned>(getpid());
    if (g_shm_id < 0) {
        DebugPrint(DEBUG_LEVEL_INFO, DEBUG_WAY_ALL, "pid %u cmem shm id < 0 \n", pid);
        return 0;
    }
    if (g_shm_addr == nullptr) {
        DebugPrint(DEBUG_LEVEL_INFO, DEBUG_WAY_ALL, "pid %u g_cmem_shm_addr is NULL \n", pid);
        return 0;
    }
    if (g_pCmemHead == nullptr) {
        DebugPrint(DEBUG_LEVEL_INFO, DEBUG_WAY_ALL, "pid %u g_pCmemHead is NULL \n", pid);
        return 0;
    }
    const CmemHead* h = g_pCmemHead;
    CAM_INFO("|%-20s|%-20d|\n\n", "pid", static_cast<int>(pid));
    CAM_INFO("|%-20s|%-20d|\n\n", "nCreatePID", h->nCreatePID);
    CAM_INFO("|%-20s|%-20d|\n\n", "nAllocPID", h->nAllocPID);
    CAM_INFO("|%-20s|%-20d|\n\n", "bAlloced", h->bAlloced);
    CAM_INFO("|%-20s|%-20d|\n\n", "nOffset", h->nOffset);
    CAM_INFO("|%-20s|%-20d|\n\n", "nUsers", h->nUsers);
    uint32_t magic;
    // Copied as raw bytes, so the hexadecimal value printed depends on the byte order of the
    // machine.
    memcpy(&magic, h->magic, 4);
    CAM_INFO("|%-20s|%-#20x|\n\n", "magic", magic);
    for (int i = 0; i < CMEM_MAX_USERS; ++i)
        if (h->users[i] != 0) DebugPrint(DEBUG_LEVEL_INFO, DEBUG_WAY_ALL, "|%20s|%-20d|%-20d|\n", "", i, h->users[i]);
    return 0;
}

// Detaches, then marks the segment for removal. The kernel destroys it once the last process has
// detached, so others keep their mapping until then. The results of both steps go to the log.
int CMEM_delete_shm(void) {
    CAM_INFO("ready to remove %d\n", g_shm_id);
    int r = g_shm_addr ? shmdt(g_shm_addr) : -1;
    CAM_INFO("shmdt return %d\n", r);
    r = g_shm_id >= 0 ? shmctl(g_shm_id, IPC_RMID, nullptr) : -1;
    CAM_INFO("shmctl IPC_RMID return %d\n", r);
    Forget();
    return -1;
}

// 0 before CMEM_init succeeds and after CMEM_delete_shm.
uint32_t CMEM_data_size(void) { return g_data_size; }

}  // extern "C"
