// The client of the log server's queue (project id 19).
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "camcore/ipc.h"
#include "camcore/system.h"
#include "diag/log.h"
#include "ipc/msgwire.h"
#include "system/camtm.h"

namespace {

// Sends clear, backup and remove requests to the log server over a message queue and returns the
// server's result. LogMsgDrvInit has to succeed first, since it creates the semaphore and opens
// the queue that Exchange needs; without them a request returns -1. Exchange takes the semaphore
// before the send and releases it after the reply, so callers in this process take turns.
int g_log_process = 0;
int g_log_qid = -1;
SemHandle g_log_sem = 0;

// The copy into req.data is not bounded here, so len must fit that field. func is the caller's
// name, which the log lines then carry.
int Exchange(int command, const void* data, size_t len, const char* func, bool with_error_text) {
    if (g_log_qid < 0 || g_log_sem == 0) return -1;
    LOG_MSG_REQUEST req;
    memset(&req, 0, sizeof req);
    req.type = LOG_QUEUE_TYPE;
    req.command = command;
    req.source = g_log_process;
    if (data && len) memcpy(req.data, data, len);
    SemWait(g_log_sem);
    if (camcore::QueueSend(g_log_qid, &req, sizeof req, 0) != 0) {
        // Saved at once, because releasing the semaphore may change errno.
        const int err = errno;
        SemRelease(g_log_sem);
        if (with_error_text)
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "client (pid:%d) msgsnd error (%s)\n\n", getpid(), strerror(err));
        else
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "client (pid:%d) msgsnd error\n\r\n", getpid());
        return -1;
    }
    LOG_MSG_REPLY rsp;
    memset(&rsp, 0, sizeof rsp);
    ssize_t n;
    // A signal only restarts the wait. Giving up would leave the reply queued, and the next
    // request would take it as its own.
    do {
        // Replies are picked by message type: with process index 3 this takes type LOG_QUEUE_TYPE
        // + 3, so processes sharing the queue need different indexes.
        n = camcore::QueueRecv(g_log_qid, static_cast<long>(LOG_QUEUE_TYPE) + g_log_process, &rsp, sizeof rsp, 0);
    } while (n < 0 && errno == EINTR);
    const int err = errno;
    SemRelease(g_log_sem);
    if (n < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "client (pid:%d) msgrcv  error(%s)\n\n", getpid(), strerror(err));
        return -1;
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "rsp_buf.ret = %d\n\n", rsp.result);
    return rsp.result;
}

}  // namespace

extern "C" {

int LogMsgDrvInit(int process_index) {
    g_log_process = process_index;
    if (g_log_sem == 0) {
        g_log_sem = SemCreate();
        if (g_log_sem == 0) {
            CAM_ERR("Create semaphore failed!\n\n");
            return -1;
        }
    }
    g_log_qid = MsgInit(PROC_LOG);
    if (g_log_qid < 0) {
        // Undone so that a later call starts again with a new semaphore.
        SemDestroy(g_log_sem);
        g_log_sem = 0;
        CAM_ERR("Msg_Init fail\n\n");
        return -1;
    }
    return 0;
}

int LogMsgDrvRelease(void) {
    if (g_log_sem) SemDestroy(g_log_sem);
    g_log_sem = 0;
    return 0;
}

int MsgLogClear(struct tm start, struct tm end) {
    LOG_CLEAR_RANGE r;
    memset(&r, 0, sizeof r);
    r.start = camcore::ToCamTm(start);
    r.end = camcore::ToCamTm(end);
    return Exchange(LOG_CMD_CLEAR, &r, sizeof r, __FUNCTION__, false);
}

int MsgLogClearAll(void) { return Exchange(LOG_CMD_CLEAR_ALL, nullptr, 0, __FUNCTION__, false); }

int MsgLogBackup(void) { return Exchange(LOG_CMD_BACKUP, nullptr, 0, __FUNCTION__, false); }

int MsgLogRemoveFile(const char* path) {
    // The whole zero-filled field is sent; a path has at most 255 characters, so a terminator
    // remains.
    char field[256] = {0};
    // A path cut to fit could name another file: refuse it instead.
    if (!path || strlen(path) >= sizeof field) {
        CAM_ERR("path too long or missing\n\n");
        return -1;
    }
    memcpy(field, path, strlen(path));
    return Exchange(LOG_CMD_REMOVE_FILE, field, sizeof field, __FUNCTION__, true);
}

}  // extern "C"
