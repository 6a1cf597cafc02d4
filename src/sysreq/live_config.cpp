// Reads of the live configuration that never see a half-written section:
// a sequence word in the segment header, odd while the system server writes.
#include <sched.h>

#include <cstring>

#include "camcore/config.h"
#include "camcore/sysreq_requests.h"

namespace {

uint32_t* SequenceWord(void* base) {
    return reinterpret_cast<uint32_t*>(static_cast<char*>(base) + SHM_CONFIG_SEQUENCE_OFFSET);
}

bool InRange(size_t offset, size_t size) { return offset <= sizeof(GlobalConfig) && size <= sizeof(GlobalConfig) - offset; }

}  // namespace

extern "C" int ShmConfigWrite(size_t offset, const void* data, size_t size) {
    void* base = GetShmConfigPtr();
    if (!base || (!data && size) || !InRange(offset, size)) return -1;
    uint32_t* seq = SequenceWord(base);
    uint32_t s = __atomic_load_n(seq, __ATOMIC_RELAXED);
    // Odd before any byte changes: the release fence keeps the stores of the
    // section after the store of the odd word on ARM too.
    __atomic_store_n(seq, s | 1u, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_RELEASE);
    if (size) memmove(static_cast<char*>(base) + SHM_CONFIG_DATA_OFFSET + offset, data, size);
    __atomic_store_n(seq, (s | 1u) + 1u, __ATOMIC_RELEASE);
    return 0;
}

extern "C" int ShmConfigCopy(size_t offset, void* out, size_t size) {
    void* base = GetShmConfigPtr();
    if (!base || (!out && size) || !InRange(offset, size)) return -1;
    const uint32_t* seq = SequenceWord(base);
    const char* src = static_cast<const char*>(base) + SHM_CONFIG_DATA_OFFSET + offset;
    for (unsigned tries = 0;; ++tries) {
        uint32_t before = __atomic_load_n(seq, __ATOMIC_ACQUIRE);
        if ((before & 1u) == 0) {
            memcpy(out, src, size);
            // The copy's loads complete before the word is read again.
            __atomic_thread_fence(__ATOMIC_ACQUIRE);
            if (__atomic_load_n(seq, __ATOMIC_RELAXED) == before) return 0;
        }
        if (tries % 64 == 63) sched_yield();
    }
}
