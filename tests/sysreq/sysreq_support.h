// Helpers for the system request channel tests: a forked responder in the
// system server's place, queue inspection and captured diagnostics.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/sysreq.h"
#include "ipc/msgwire.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace sysreqtest {

// Process index the tests open the channel with: the web server, slot 1.
constexpr int kClient = PROC_WEB;

inline int QueueCount(int qid) {
    struct msqid_ds ds;
    if (msgctl(qid, IPC_STAT, &ds) != 0) return -1;
    return static_cast<int>(ds.msg_qnum);
}

// Whether a stand-in recorded exactly this command line ("reboot -f").
inline bool Recorded(const std::string& line) {
    for (const auto& l : camtest::RecordedCommandLines())
        if (l == line) return true;
    return false;
}

inline SystemMsgBuf Record(int type, int src, int cmd, int result = 0) {
    SystemMsgBuf m;
    memset(&m, 0, sizeof m);
    m.type = type;
    m.src = src;
    m.cmd = cmd;
    m.result = result;
    return m;
}

inline std::string SlotText(int offset, int length) {
    std::string s(static_cast<size_t>(length), '\0');
    if (length > 0 && ShmRead(offset, &s[0], length) != 0) return "<unreadable>";
    return s;
}

// Waits for a child within a generous bound (a broken run must not hang the
// suite); its wait status, or -1 after killing it.
inline int WaitExit(int pid, int seconds = 60) {
    for (int i = 0; i < seconds * 100; ++i) {
        int status = 0;
        int r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0) return -1;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

using camtest::Captured;

// Takes records of type 1 off queue 1 in a forked child (the system server's
// place) and hands each to the script, which answers (or not) through
// Reply/Send.  The child tells the test every request it took.
class Responder {
public:
    using Script = std::function<void(const SystemMsgBuf& request, Responder& self)>;

    explicit Responder(Script script) : qid_(MsgInit(PROC_SYSTEM)) {
        int fds[2];
        if (pipe(fds) != 0) return;
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            report_ = fds[1];
            Run(script);
            _exit(0);
        }
        close(fds[1]);
        report_ = fds[0];
        fcntl(report_, F_SETFL, O_NONBLOCK);
    }
    ~Responder() {
        if (pid_ > 0) {
            SystemMsgBuf stop = Record(PROC_SYSTEM, 0, kStop);
            camcore::QueueSend(qid_, &stop, SYSMSG_RECORD_SIZE, IPC_NOWAIT);
            for (int i = 0; i < 3000 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(10000);
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (report_ >= 0) close(report_);
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // The request sent back: type = source, result set, data into the slot.
    void Reply(SystemMsgBuf m, int result, const std::string& data = std::string(), int flag = -1) {
        if (!data.empty()) ShmWrite(m.offset, data.data(), static_cast<int>(data.size()));
        m.type = m.src;
        m.result = result;
        m.length = static_cast<int>(data.size());
        if (flag >= 0) m.flag = flag;
        Send(m);
    }
    void Send(const SystemMsgBuf& m) { camcore::QueueSend(qid_, &m, SYSMSG_RECORD_SIZE, 0); }

    // Requests the child has taken so far (each reported before its answer).
    std::vector<SystemMsgBuf> Requests() {
        SystemMsgBuf m;
        while (read(report_, &m, sizeof m) == static_cast<ssize_t>(sizeof m)) requests_.push_back(m);
        return requests_;
    }

private:
    static constexpr int kStop = -424242;
    void Run(const Script& script) {
        for (;;) {
            SystemMsgBuf m;
            memset(&m, 0, sizeof m);
            if (camcore::QueueRecv(qid_, PROC_SYSTEM, &m, SYSMSG_RECORD_SIZE, 0) < 0) {
                if (errno == EINTR) continue;
                return;  // queue removed
            }
            if (m.cmd == kStop) return;
            if (write(report_, &m, sizeof m) != static_cast<ssize_t>(sizeof m)) return;
            script(m, *this);
        }
    }

    int qid_;
    int pid_ = -1;
    int report_ = -1;
    std::vector<SystemMsgBuf> requests_;
};

// Channel open as kClient on a device whose queue 1 exists.
class OpenChannel : public ::testing::Test {
protected:
    void SetUp() override {
        debug_setlevel(DEBUG_LEVEL_INFO | DEBUG_LEVEL_ERROR);
        qid_ = MsgInit(PROC_SYSTEM);
        ASSERT_GE(qid_, 0);
        ASSERT_EQ(SystemMsgDrvInit(kClient), 0);
    }
    int qid_ = -1;
};

}  // namespace sysreqtest
