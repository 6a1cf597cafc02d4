// The shared configuration segment: a SysV segment with the ready word at its
// start and the live GlobalConfig 1024 bytes in.  Only the system server
// writes it; it publishes by setting the ready word after the record is
// complete, so the word is stored with release and read with acquire order.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "camcore/config.h"
#include "camcore/diag.h"
#include "diag/log.h"

namespace {

constexpr const char* kKeyPath = "/opt/ch";

// GlobalConfig must fit behind the header inside the segment.
static_assert(SHM_CONFIG_DATA_OFFSET + sizeof(GlobalConfig) <= SHM_CONFIG_SIZE,
              "configuration segment too small for GlobalConfig");
static_assert(SHM_CONFIG_SIZE % 1024 == 0, "segment size is whole kilobytes");

void* g_shm_config_base = nullptr;  // read and written with __atomic builtins
std::mutex g_attach_lock;           // serialises first attaches of the threads

void* LoadBase() {
    return __atomic_load_n(&g_shm_config_base, __ATOMIC_ACQUIRE);
}

uint32_t* ReadyWord(void* base) {
    return static_cast<uint32_t*>(base);
}

// Messages carry the public call's name (func), as the attach is its work.

// Finds or creates the segment and attaches it; null (and nothing
// remembered) on any failure.
void* AttachSegment(const char* func) {
    const key_t key = ftok(kKeyPath, SHM_CONFIG_PROJECT_ID);
    if (key == static_cast<key_t>(-1)) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "ftok get shm key failed, err=%s\n\n", strerror(errno));
        return nullptr;
    }
    bool created = false;
    int id = shmget(key, 0, 0);
    if (id < 0) {
        id = shmget(key, SHM_CONFIG_SIZE, IPC_CREAT | 0660);
        created = true;
    }
    if (id < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "shmget get shm key %#x failed, err=%s\n\n", static_cast<unsigned>(key),
                strerror(errno));
        return nullptr;
    }
    // A segment left under this key by something else may be smaller than
    // the configuration; reading or writing it would run past its end.
    struct shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) != 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "shmctl stat shm id %d failed, err=%s\n\n", id, strerror(errno));
        return nullptr;
    }
    if (ds.shm_segsz < static_cast<size_t>(SHM_CONFIG_SIZE)) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "shm key %#x id %d has %u bytes, need %u, refused\n\n", static_cast<unsigned>(key),
                id, static_cast<unsigned>(ds.shm_segsz), static_cast<unsigned>(SHM_CONFIG_SIZE));
        return nullptr;
    }
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "shmat shm id %d failed, err=%s\n\n", id, strerror(errno));
        return nullptr;
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "pid %u %s shared memory id: %d, shmAddr=%#x, key=%#x\n\n",
            static_cast<unsigned>(getpid()), created ? "create" : "get", id,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(addr)), static_cast<unsigned>(key));
    return addr;
}

#undef SHM_LOG

GlobalConfig* ConfigArea(void* base) {
    return reinterpret_cast<GlobalConfig*>(static_cast<char*>(base) + SHM_CONFIG_DATA_OFFSET);
}

}  // namespace

extern "C" void* GetShmConfigPtr(void) {
    void* base = LoadBase();
    if (base != nullptr) return base;
    std::lock_guard<std::mutex> hold(g_attach_lock);
    base = LoadBase();
    if (base == nullptr) {
        base = AttachSegment(__FUNCTION__);
        if (base != nullptr) __atomic_store_n(&g_shm_config_base, base, __ATOMIC_RELEASE);
    }
    return base;
}

extern "C" GlobalConfig* GetShmConfig(void) {
    void* base = GetShmConfigPtr();
    if (base == nullptr) return nullptr;
    // No time limit: a reader is of no use until the configuration is there.
    while (__atomic_load_n(ReadyWord(base), __ATOMIC_ACQUIRE) != SHM_CONFIG_READY) usleep(100);
    return ConfigArea(base);
}

extern "C" GlobalConfig* CreateShmConfig(void) {
    void* base = GetShmConfigPtr();
    return base == nullptr ? nullptr : ConfigArea(base);
}

extern "C" void* SetShmConfigReady(void) {
    void* base = GetShmConfigPtr();
    if (base == nullptr) return nullptr;
    __atomic_store_n(ReadyWord(base), SHM_CONFIG_READY, __ATOMIC_RELEASE);
    return base;
}
