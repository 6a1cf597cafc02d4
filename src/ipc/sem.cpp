// Semaphore handles: heap-allocated process-private mutexes.
#include "camcore/diag.h"
#include "camcore/ipc.h"

#include <pthread.h>

#include <cstdlib>
#include "diag/log.h"

namespace {

// The mutex of a handle; nullptr (reported for the caller) for handle 0.
pthread_mutex_t* FromHandle(SemHandle h, const char* caller, unsigned line) {
    // For handle 0 this only reports; the function goes on and the cast yields nullptr, which the
    // callers turn into -1.
    if (h == 0) CAM_LOG_AT(caller, line, DEBUG_LEVEL_ERROR, "Invalid Semaphore handler\n\n");
    return reinterpret_cast<pthread_mutex_t*>(h);
}

}  // namespace

extern "C" {

// The handle is the address of the mutex as an integer, so 0 is free to mean failure. The memory
// belongs to the handle until SemDestroy frees it.
SemHandle SemCreate(void) {
    pthread_mutex_t* m = static_cast<pthread_mutex_t*>(malloc(sizeof(pthread_mutex_t)));
    if (m == nullptr) {
        CAM_ERR("Not enough memory!!\n\n");
        return 0;
    }
    if (pthread_mutex_init(m, nullptr) != 0) {
        CAM_ERR("Sem_Creat init faill!!\n\n");
        free(m);
        return 0;
    }
    return reinterpret_cast<SemHandle>(m);
}

// The mutex has default attributes, which promise no recursive locking, so a thread must not wait
// again on a handle it already holds.
int SemWait(SemHandle h) {
    pthread_mutex_t* m = FromHandle(h, __FUNCTION__, __LINE__);
    if (m == nullptr) return -1;
    pthread_mutex_lock(m);
    return 0;
}

int SemRelease(SemHandle h) {
    pthread_mutex_t* m = FromHandle(h, __FUNCTION__, __LINE__);
    if (m == nullptr) return -1;
    pthread_mutex_unlock(m);
    return 0;
}

// The memory is freed even when the destroy call reports an error, so the handle is dead
// afterwards in either case.
int SemDestroy(SemHandle h) {
    pthread_mutex_t* m = FromHandle(h, __FUNCTION__, __LINE__);
    if (m == nullptr) return -1;
    if (pthread_mutex_destroy(m) != 0) CAM_ERR("Sem_kill faill!!\n\n");
    free(m);
    return 0;
}

}  // extern "C"
