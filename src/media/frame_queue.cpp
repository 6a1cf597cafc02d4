// The frame queue: a bounded FIFO of heap frames that drops its oldest
// frame when full.
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "camcore/media.h"
#include "diag/log.h"

namespace {

// Keeps frames in a doubly linked list from head (oldest) to tail (newest), guarded by one mutex
// that a scoped lock holds until its block ends. Push takes over a heap data buffer and pop hands
// it on to the caller; in between the queue owns it and releases it with free(). Clear empties the
// list and leaves it usable, while release also destroys the mutex, so the queue then needs init
// again.
class Locked {
public:
    explicit Locked(frame_mgr* q) : q_(q) { pthread_mutex_lock(&q_->mutex); }
    ~Locked() { pthread_mutex_unlock(&q_->mutex); }
private:
    frame_mgr* q_;
};

// The caller must hold the mutex, and owns the returned node and its data from here on.
frame_node* Unlink(frame_mgr* q) {
    frame_node* n = q->head;
    if (n == nullptr) return nullptr;
    q->head = n->next;
    if (q->head) q->head->prev = nullptr;
    else q->tail = nullptr;
    --q->count;
    return n;
}

// Frees every node and its data; the counts of data buffers and nodes freed.
void FreeAll(frame_mgr* q, int* data_freed, int* nodes_freed) {
    int d = 0, n = 0;
    while (frame_node* node = Unlink(q)) {
        if (node->data != nullptr && node->length != 0) {
            free(node->data);
            ++d;
        }
        free(node);
        ++n;
    }
    q->count = 0;
    *data_freed = d;
    *nodes_freed = n;
}

}  // namespace

extern "C" {

int frame_mgr_init(frame_mgr* q, int capacity) {
    if (q == nullptr) return -1;
    q->head = q->tail = nullptr;
    q->count = 0;
    q->capacity = capacity;
    pthread_mutex_init(&q->mutex, nullptr);
    return 0;
}

// Returns len on success. On -1 the data buffer still belongs to the caller.
int frame_mgr_push(frame_mgr* q, uint8_t* data, int len, int user) {
    if (q == nullptr || data == nullptr || len <= 0) return -1;
    frame_node* n = static_cast<frame_node*>(calloc(1, sizeof(frame_node)));
    if (n == nullptr) return -1;
    n->data = data;
    n->length = len;
    n->user = user;
    Locked lock(q);
    if (q->head != nullptr && q->tail == nullptr) {
        CAM_ERR("head not NULL but tail is NULL!\n\n");
        free(n);
        return -1;
    }
    n->prev = q->tail;
    if (q->tail) q->tail->next = n;
    else q->head = n;
    q->tail = n;
    ++q->count;
    // The new node is linked before this check: with capacity 3, the fourth push makes count 4,
    // the oldest node goes and count is 3 again.
    if (q->count > q->capacity) {
        CAM_ERR("buffer full %d, overwrite!!!\n\n", q->count);
        frame_node* old = Unlink(q);
        if (old) {
            free(old->data);
            free(old);
        }
    }
    return len;
}

int frame_mgr_pop(frame_mgr* q, frame_info* out) {
    if (q == nullptr || out == nullptr) return 0;
    Locked lock(q);
    frame_node* n = Unlink(q);
    if (n == nullptr) return 0;
    out->data = n->data;
    out->length = n->length;
    out->user = n->user;
    free(n);
    return out->length;
}

// Peeks without unlinking: out->data still belongs to the queue and is valid until that node is
// popped, cleared or dropped by a push.
int frame_mgr_head(frame_mgr* q, frame_info* out) {
    if (q == nullptr || out == nullptr) return 0;
    Locked lock(q);
    if (q->head == nullptr) return 0;
    out->data = q->head->data;
    out->length = q->head->length;
    out->user = q->head->user;
    return out->length;
}

int frame_mgr_count(frame_mgr* q) {
    if (q == nullptr) return 0;
    Locked lock(q);
    return q->count;
}

int frame_mgr_clear(frame_mgr* q) {
    if (q == nullptr) return 0;
    int d, n;
    {
        Locked lock(q);
        FreeAll(q, &d, &n);
    }
    CAM_INFO("frame_mgr_clear(): freecount = %d, delcount = %d\n\n", d, n);
    return 0;
}

int frame_mgr_release(frame_mgr* q) {
    if (q == nullptr) return 0;
    int d, n;
    {
        Locked lock(q);
        FreeAll(q, &d, &n);
    }
    // The block above has already unlocked the mutex; destroying a locked one is undefined.
    pthread_mutex_destroy(&q->mutex);
    return 0;
}

}  // extern "C"
