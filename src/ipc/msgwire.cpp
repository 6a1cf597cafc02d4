// Module-queue records to and from the kernel's {long mtype; body} form.
#include "ipc/msgwire.h"

#include <sys/ipc.h>
#include <sys/msg.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace camcore {

namespace {

constexpr size_t kTypeSize = 4;

#if !defined(__SIZEOF_LONG__) || __SIZEOF_LONG__ != 4
// Every record of the library (the largest is the 2012-byte log record) fits;
// larger ones take a heap buffer.
constexpr size_t kStackBody = 2048;

// The kernel's message form, built on the stack for small records.
class KernelMsg {
public:
    explicit KernelMsg(size_t body)
        : m_buf(body <= kStackBody ? m_stack : static_cast<unsigned char*>(malloc(sizeof(long) + body))) {}
    ~KernelMsg() {
        if (m_buf != m_stack) free(m_buf);
    }
    KernelMsg(const KernelMsg&) = delete;
    KernelMsg& operator=(const KernelMsg&) = delete;
    bool ok() const { return m_buf != nullptr; }
    void* raw() { return m_buf; }
    unsigned char* body() { return m_buf + sizeof(long); }
    void set_type(long t) { memcpy(m_buf, &t, sizeof t); }
    long type() const {
        long t;
        memcpy(&t, m_buf, sizeof t);
        return t;
    }

private:
    alignas(long) unsigned char m_stack[sizeof(long) + kStackBody];
    unsigned char* m_buf;
};
#endif

}  // namespace

int QueueSend(int qid, const void* record, unsigned record_size, int msgflg) {
    if (record == nullptr || record_size < kTypeSize) {
        errno = EINVAL;
        return -1;
    }
    size_t body = record_size - kTypeSize;
#if defined(__SIZEOF_LONG__) && __SIZEOF_LONG__ == 4
    return msgsnd(qid, record, body, msgflg);
#else
    int32_t type;
    memcpy(&type, record, kTypeSize);
    KernelMsg msg(body);
    if (!msg.ok()) {
        errno = ENOMEM;
        return -1;
    }
    msg.set_type(type);  // sign-extended, as a 32-bit long would read it
    memcpy(msg.body(), static_cast<const unsigned char*>(record) + kTypeSize, body);
    return msgsnd(qid, msg.raw(), body, msgflg);
#endif
}

ssize_t QueueRecv(int qid, long type, void* record, unsigned record_size, int msgflg) {
    if (record == nullptr || record_size < kTypeSize) {
        errno = EINVAL;
        return -1;
    }
    size_t body = record_size - kTypeSize;
#if defined(__SIZEOF_LONG__) && __SIZEOF_LONG__ == 4
    return msgrcv(qid, record, body, type, msgflg);
#else
    KernelMsg msg(body);
    if (!msg.ok()) {
        errno = ENOMEM;
        return -1;
    }
    ssize_t n = msgrcv(qid, msg.raw(), body, type, msgflg);
    if (n < 0) return n;
    int32_t type32 = static_cast<int32_t>(msg.type());
    memcpy(record, &type32, kTypeSize);
    memcpy(static_cast<unsigned char*>(record) + kTypeSize, msg.body(), static_cast<size_t>(n));
    return n;
#endif
}

}  // namespace camcore
