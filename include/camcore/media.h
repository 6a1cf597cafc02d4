/* camcore media streams: process-local frame containers.
 *
 * The slice ring keeps frames in a fixed area cut into equal slices; a frame
 * takes consecutive slices (wrapping at the end) and the oldest frames are
 * overwritten when space or descriptors run out.  The frame queue is a
 * bounded FIFO of heap frames that drops its oldest frame when full.  Each
 * has its own mutex, so one producer and one consumer thread may share it.
 */
#ifndef CAMCORE_MEDIA_H
#define CAMCORE_MEDIA_H

#include <pthread.h>

#include "camcore/base.h"

/* Frame descriptors of one ring, and the info bytes each may carry. */
#define OSAL_RING_DESCRIPTORS 1200
#define OSAL_RING_INFO_MAX    24
/* The read buffer's first size; it grows for larger frames. */
#define OSAL_RING_READ_BUFFER 204800

CAMCORE_BEGIN_DECLS

/* ---- slice ring ----------------------------------------------------------- */

typedef struct OsalRing OsalRing;

/* Makes a ring for frames of at most max_size bytes cut into slices of
 * slice_size; 0 and the ring in *ring (released with OsalRingRelease), or
 * -1 for a slice size below 1, a max size below 1, or no memory. */
int OsalRingInit(OsalRing** ring, int max_size, int slice_size);
/* Frees the ring and everything in it; 0. */
int OsalRingRelease(OsalRing* ring);
/* Copies a frame of len bytes (1..max size) and ilen info bytes (0..24) in
 * as the newest, dropping the old frames it overwrites; 0, or -1 for bad
 * arguments or an empty length. */
int OsalRingWrite(OsalRing* ring, const void* data, int len, const void* info, int ilen);
/* Takes the oldest frame out: its bytes in the ring's read buffer (valid
 * until the next read), its length in *len and its info in info/ *ilen
 * (info must hold 24 bytes); null when the ring is empty. */
uint8_t* OsalRingRead(OsalRing* ring, int* len, void* info, int* ilen);
/* The oldest frame's info (24 bytes of room) without taking it; 0, or -1
 * when empty. */
int OsalRingGetFrameInfo(OsalRing* ring, void* info, int* ilen);
/* Drops, oldest first, the frames that start inside slices first..last
 * (wrapping when last < first); 0. */
int OsalRingRemove(OsalRing* ring, int first, int last);

/* ---- frame queue ---------------------------------------------------------- */

typedef struct frame_node {
    uint8_t* data;
    int length;
    int user;
    struct frame_node* next;
    struct frame_node* prev;
} frame_node;

/* The queue record; the caller owns it, the queue owns the frames in it. */
typedef struct frame_mgr {
    frame_node* head;
    frame_node* tail;
    int count;
    int capacity;
    pthread_mutex_t mutex;
} frame_mgr;

/* One frame handed out. */
typedef struct frame_info {
    uint8_t* data;
    int length;
    int user;
} frame_info;

/* Empties the record and sets its capacity; 0, or -1 for a null queue. */
int frame_mgr_init(frame_mgr* q, int capacity);
/* Appends a heap buffer (malloc'd; the queue owns it from now on) as the
 * newest frame, freeing the oldest when over capacity; len, or -1 (the
 * caller keeps the buffer) for null arguments, a length of 0 or no memory. */
int frame_mgr_push(frame_mgr* q, uint8_t* data, int len, int user);
/* Takes the oldest frame (the caller owns its data now); its length, or 0
 * when empty (out untouched). */
int frame_mgr_pop(frame_mgr* q, frame_info* out);
/* The oldest frame without taking it (the queue keeps its data); its
 * length, or 0 when empty. */
int frame_mgr_head(frame_mgr* q, frame_info* out);
/* Frames in the queue. */
int frame_mgr_count(frame_mgr* q);
/* Frees every frame; 0. */
int frame_mgr_clear(frame_mgr* q);
/* Frees every frame and the mutex; 0. */
int frame_mgr_release(frame_mgr* q);

CAMCORE_END_DECLS

#endif /* CAMCORE_MEDIA_H */
