// A system server stand-in on raw system calls only (msgrcv, msgsnd, shmat),
// so the request functions are checked against the wire as written, not
// against the library's own helpers.
#pragma once

#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/shm.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camcore/sysreq.h"

namespace sysreqtest {

// One request as it arrived: the eight words and the slot bytes it named.
struct Taken {
    int32_t type, src, cmd, flag, result;
    uint32_t reserved;
    int32_t offset, length;
    std::string data;
};

class RawStub {
public:
    enum Mode { kAnswer, kSilent };

    // Answers each request with `result` and `reply` in the slot (kAnswer),
    // or takes it and says nothing (kSilent).
    explicit RawStub(Mode mode, int result = 0, std::string reply = std::string(), int reply_length = -1)
        : mode_(mode), result_(result), reply_(std::move(reply)), reply_length_(reply_length) {
        key_t key = ftok("/opt/ch", 1);
        qid_ = msgget(key, 0);
        int shm = shmget(key, 0, 0);
        base_ = shm >= 0 ? static_cast<char*>(shmat(shm, nullptr, 0)) : nullptr;
        if (base_ == reinterpret_cast<char*>(-1)) base_ = nullptr;
        thread_ = std::thread([this] { Run(); });
    }
    ~RawStub() {
        Kernel stop;
        memset(&stop, 0, sizeof stop);
        stop.mtype = 1;
        int32_t words[7] = {0, kStop, 0, 0, 0, 0, 0};
        memcpy(stop.body, words, sizeof words);
        msgsnd(qid_, &stop, sizeof stop.body, 0);
        thread_.join();
        if (base_) shmdt(base_);
    }
    RawStub(const RawStub&) = delete;
    RawStub& operator=(const RawStub&) = delete;

    bool ok() const { return qid_ >= 0 && base_ != nullptr; }
    std::vector<Taken> Requests() {
        std::lock_guard<std::mutex> g(mu_);
        return taken_;
    }
    // Waits until n requests have been taken (bounded, so a broken run does
    // not hang); the requests taken.
    std::vector<Taken> WaitFor(size_t n) {
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard<std::mutex> g(mu_);
                if (taken_.size() >= n) return taken_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Requests();
    }
    // The slot bytes at an offset as the stub sees them.
    std::string Slot(int offset, int length) const { return std::string(base_ + offset, static_cast<size_t>(length)); }

private:
    static constexpr int kStop = -777;
    struct Kernel {
        long mtype;
        char body[SYSMSG_RECORD_SIZE - 4];
    };

    void Run() {
        for (;;) {
            Kernel k;
            if (msgrcv(qid_, &k, sizeof k.body, 1, 0) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            int32_t w[7];
            memcpy(w, k.body, sizeof w);
            if (w[1] == kStop) return;
            Taken t;
            t.type = static_cast<int32_t>(k.mtype);
            t.src = w[0];
            t.cmd = w[1];
            t.flag = w[2];
            t.result = w[3];
            t.reserved = static_cast<uint32_t>(w[4]);
            t.offset = w[5];
            t.length = w[6];
            if (base_ && t.offset >= 0 && t.length > 0 && t.length <= SYSMSG_SLOT_BYTES)
                t.data.assign(base_ + t.offset, static_cast<size_t>(t.length));
            {
                std::lock_guard<std::mutex> g(mu_);
                taken_.push_back(t);
            }
            if (mode_ == kSilent || t.src <= 0) continue;
            if (!reply_.empty()) memcpy(base_ + t.offset, reply_.data(), reply_.size());
            k.mtype = t.src;
            w[3] = result_;
            w[6] = reply_length_ >= 0 ? reply_length_ : static_cast<int32_t>(reply_.size());
            memcpy(k.body, w, sizeof w);
            msgsnd(qid_, &k, sizeof k.body, 0);
        }
    }

    Mode mode_;
    int result_;
    std::string reply_;
    int reply_length_;
    int qid_ = -1;
    char* base_ = nullptr;
    std::mutex mu_;
    std::vector<Taken> taken_;
    std::thread thread_;
};

// Little-endian words as slot bytes.
inline std::string Words(std::initializer_list<int32_t> words) {
    std::string s;
    for (int32_t w : words) s.append(reinterpret_cast<const char*>(&w), 4);
    return s;
}

// A NUL-padded text field.
inline std::string Field(const std::string& text, size_t size) {
    std::string s = text;
    s.resize(size, '\0');
    return s;
}

// Bytes 0, 1, 2, ... as a recognisable answer.
inline std::string Pattern(size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xff);
    return s;
}

}  // namespace sysreqtest
