// Module queues: one SysV message queue per serving process.
#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "diag/clock.h"
#include "ipc/msgwire.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include "diag/log.h"

namespace {

// Readable and writable by the camera's processes only: any local user could
// otherwise inject requests or forge replies.
constexpr int kQueueMode = 0660;

// ftok of the queue key path; -1 on failure, reported under the caller's name.
key_t QueueKey(int project_id, const char* caller, unsigned line) {
    key_t key = ftok(MSG_KEY_PATH, project_id);
    if (key == (key_t)-1)
        CAM_LOG_AT(caller, line, DEBUG_LEVEL_ERROR, "ftok %s get msg key failed, err=%s\n\n", MSG_KEY_PATH,
                   strerror(errno));
    return key;
}

}  // namespace

extern "C" {

int MsgInit(int project_id) {
    key_t key = QueueKey(project_id, __FUNCTION__, __LINE__);
    if (key == (key_t)-1) return -1;
    int qid = msgget(key, 0);
    if (qid >= 0) {
        CAM_ERR("open existed queue, qid=%d, msgkey=%d, key=%#x\n\n", qid, project_id, (unsigned)key);
        return qid;
    }
    qid = msgget(key, IPC_CREAT | kQueueMode);
    CAM_ERR("create msg queue, qid=%d, msgkey=%d, key=%#x\n\n", qid, project_id, (unsigned)key);
    return qid;
}

int MsgInitWait(int project_id) {
    key_t key = QueueKey(project_id, __FUNCTION__, __LINE__);
    if (key == (key_t)-1) return -1;
    int qid = -1;
    for (int tries = 0; tries < 1000; ++tries) {
        qid = msgget(key, 0);
        if (qid >= 0) break;
        camcore::PollSleep(10 * 1000);
    }
    CAM_ERR("qid=%d, msgkey=%d, key=%#x\n\n", qid, project_id, (unsigned)key);
    return qid;
}

int MsgSend(int qid, void* record, unsigned record_size) {
    return camcore::QueueSend(qid, record, record_size, 0);
}

int MsgRecv(int qid, long type, void* record, unsigned record_size) {
    return (int)camcore::QueueRecv(qid, type, record, record_size, 0);
}

int MsgSendRecv(int qid, long type, void* record, unsigned record_size) {
    int ret = MsgSend(qid, record, record_size);
    if (ret < 0) return ret;
    return MsgRecv(qid, type, record, record_size);
}

int MsgKill(int qid) {
    msgctl(qid, IPC_RMID, nullptr);
    CAM_INFO("Kill queue id:%d\n\n", qid);
    return 0;
}

int IdCompareID(const int* a, const int* b) {
    // Wraps like the camera's 32-bit subtraction instead of overflowing.
    return (int)((unsigned)*a - (unsigned)*b);
}

}  // extern "C"
