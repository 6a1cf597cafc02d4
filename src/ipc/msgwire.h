// The one pair through which every module-queue record is sent and received.
//
// A camera record starts with a 32-bit message type and is record_size bytes in
// all; the kernel wants {long mtype; body}.  On the 32-bit camera the two are the
// same memory; on a 64-bit host the record is copied through the kernel's form.
#pragma once

#include <sys/types.h>

namespace camcore {

// msgsnd of the record's body (record_size - 4 bytes); the kernel's result.
int QueueSend(int qid, const void* record, unsigned record_size, int msgflg);

// msgrcv of up to record_size - 4 body bytes into the record, its type
// written at offset 0; bytes of body received, or -1 with errno.
ssize_t QueueRecv(int qid, long type, void* record, unsigned record_size, int msgflg);

}  // namespace camcore
