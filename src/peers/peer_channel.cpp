// Shared pieces of the peer channels.
#include "peers/peer_channel.h"

#include <sys/ipc.h>
#include <sys/msg.h>

#include <cerrno>
#include <cstring>

#include "diag/log.h"
#include "ipc/msgwire.h"
#include "util/spawn.h"

namespace camcore {
namespace peers {

// Opens a channel's queue with its semaphore and supplies the sends, receives and text copying
// that the channels build on. Init runs before any send and may run again, as it reuses an
// existing semaphore. It stores qid last, so after a first failed Init open() still answers false,
// and it destroys the semaphore when the queue cannot be opened. The send and receive functions
// take no semaphore themselves; callers that need one use Hold.
bool Channel::Init(int project_id, unsigned process_index, const char* caller) {
    index = static_cast<int>(process_index);
    if (sem.load() == 0) {
        SemHandle h = SemCreate();
        if (h == 0) {
            CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "Create semaphore failed!\n\n");
            return false;
        }
        sem = h;
    }
    int q = MsgInit(project_id);
    if (q < 0) {
        SemHandle h = sem.exchange(0);
        if (h) SemDestroy(h);
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "Msg_Init fail\n\n");
        return false;
    }
    qid = q;
    return true;
}

void Channel::Release() {
    // The exchange hands the handle to one caller only, so two releases cannot destroy it twice.
    SemHandle h = sem.exchange(0);
    if (h) SemDestroy(h);
}

int SendNoWait(int qid, const void* record, unsigned size) {
    return QueueSend(qid, record, size, IPC_NOWAIT) == 0 ? 0 : -1;
}

int SendWait(int qid, const void* record, unsigned size) {
    int r;
    do {
        r = QueueSend(qid, record, size, 0);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : -1;
}

long RecvWait(int qid, long type, void* record, unsigned size) {
    ssize_t n;
    do {
        // Cleared again for each try, so a short record is followed by zeros.
        memset(record, 0, size);
        n = QueueRecv(qid, type, record, size, MSG_NOERROR);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long RecvNoWait(int qid, long type, void* record, unsigned size) {
    // A short record from a peer must not leave the previous one's bytes.
    memset(record, 0, size);
    return static_cast<long>(QueueRecv(qid, type, record, size, IPC_NOWAIT | MSG_NOERROR));
}

size_t CopyText(char* field, size_t cap, const char* text) {
    if (cap == 0) return 0;
    // One byte is kept for the NUL: with cap 220, a text of 300 characters gives 219. The search
    // stops there, so an unterminated text is not read further.
    size_t n = text ? strnlen(text, cap - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
    return n;
}

void KillAll(const char* name) {
    const char* argv[] = {"killall", name, nullptr};
    int exec_errno = 0;
    if (SpawnWait(argv[0], argv, nullptr, &exec_errno) < 0 || exec_errno != 0)
        CAM_ERR("cannot start killall %s\n\n", name);
}

}  // namespace peers
}  // namespace camcore
