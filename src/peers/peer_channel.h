// What the peer channels share: per-process channel state (queue id,
// process index, semaphore handle), one-way sends, and receives that a
// signal does not end.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "camcore/ipc.h"

namespace camcore {
namespace peers {

// One channel's per-process state.  The handle serialises the process's
// threads on the channel; the queue stays open once opened.
struct Channel {
    std::atomic<int> qid{-1};
    std::atomic<int> index{0};
    std::atomic<SemHandle> sem{0};

    bool open() const { return qid.load() >= 0; }
    // Makes the handle when there is none and opens or creates the queue;
    // false after printing why (under `caller`).
    bool Init(int project_id, unsigned process_index, const char* caller);
    void Release();
};

// Holds a channel's handle for one command.
class Hold {
public:
    explicit Hold(const Channel& ch) : h_(ch.sem.load()) {
        if (SemWait(h_) != 0) h_ = 0;
    }
    ~Hold() {
        if (h_) SemRelease(h_);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    bool ok() const { return h_ != 0; }

private:
    SemHandle h_;
};

// Non-waiting send of a whole record; 0, or -1 with errno.
int SendNoWait(int qid, const void* record, unsigned size);
// Send that waits for queue space, retried after a signal; 0, or -1.
int SendWait(int qid, const void* record, unsigned size);
// Waiting receive of a record of the type, retried after a signal; bytes
// of body, or -1 with errno (queue removed, ...).
long RecvWait(int qid, long type, void* record, unsigned size);
// Non-waiting receive; bytes of body, or -1 (nothing there).
long RecvNoWait(int qid, long type, void* record, unsigned size);

// Copies text into a field of cap bytes: at most cap - 1 characters and a
// NUL (nothing but the NUL for null text).  The characters copied.
size_t CopyText(char* field, size_t cap, const char* text);

// Runs "killall <name>" without a shell.
void KillAll(const char* name);

}  // namespace peers
}  // namespace camcore
