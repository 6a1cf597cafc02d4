// Several client processes with several threads each against the reference
// system server: every reply answers its own request with its own data, late
// answers are dropped, and a process whose request is never answered holds up
// no one else.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../../tools/system_server/commands.h"
#include "support/sandbox.h"
#include "sysreq/channel.h"
#include "sysreq_support.h"

namespace {

constexpr int kRequestsPerProcess = 300;

// Whether this process can start threads: the qemu-arm of some hosts cannot
// (a dynamically linked program crashes in pthread_create).  Such a run
// keeps the processes and uses one thread each.
bool ThreadsWork() {
    fflush(nullptr);
    int pid = fork();
    if (pid == 0) {
        std::thread t([] {});
        t.join();
        _exit(0);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Payload(int index, int thread, int i) {
    std::string s = "p" + std::to_string(index) + "-t" + std::to_string(thread) + "-r" + std::to_string(i) + "-";
    size_t filler = static_cast<size_t>((i * 37 + thread * 101) % 1500);
    for (size_t k = 0; k < filler; ++k) s += static_cast<char>('a' + (k + static_cast<size_t>(i)) % 26);
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// One client process; its exit status is 0 when every request came back right.
int Client(int index, int nthreads) {
    if (SystemMsgDrvInit(index) != 0) return 10;
    const int per_thread = kRequestsPerProcess / nthreads;
    std::atomic<int> good{0}, bad{0};
    auto work = [&](int t) {
        if (t == 0) {
            // A request that is never answered holds up only this process.
            camcore::sysreq::ChannelLock lock;
            SystemMsgBuf m = camcore::sysreq::MakeRequest(kRefSilent, 0, 0);
            if (SysMsg_SendRecv(&m, 1, 0) != -1) ++bad;
        }
        if (t == nthreads - 1) {
            // Answered after its exchange gave up: the late answer must not
            // be taken by a later request, of this command or another.
            camcore::sysreq::ChannelLock lock;
            SystemMsgBuf late = camcore::sysreq::MakeRequest(kRefDelayed, 1500, 0);
            if (SysMsg_SendRecv(&late, 1, 0) != -1) ++bad;
            SystemMsgBuf now = camcore::sysreq::MakeRequest(kRefDelayed, 0, 0);
            if (SysMsg_SendRecv(&now, 10, 0) != 0 || now.flag != 0) {
                fprintf(stderr, "process %d: the answer to a 1500 ms request came for a new one\n", index);
                ++bad;
            }
        }
        for (int i = 0; i < per_thread; ++i) {
            const std::string p = Payload(index, t, i);
            camcore::sysreq::ChannelLock lock;
            SystemMsgBuf m = camcore::sysreq::MakeRequest(kRefUpper, i, static_cast<int>(p.size()));
            if (camcore::sysreq::WriteSlot(p.data(), p.size()) != 0) {
                ++bad;
                continue;
            }
            int r = (i + t) % 2 ? camcore::sysreq::BlockingExchange(&m) : SysMsg_SendRecv(&m, 10, 0);
            std::string reply(p.size(), '\0');
            int n = r == 0 ? camcore::sysreq::ReadReply(m, &reply[0], reply.size()) : -1;
            if (r == 0 && m.type == index && m.src == index && m.cmd == kRefUpper && m.flag == i &&
                m.length == static_cast<int>(p.size()) && n == m.length && reply == Upper(p)) {
                ++good;
            } else {
                fprintf(stderr, "process %d thread %d request %d: result %d, cmd %d, length %d\n", index, t, i,
                        r, m.cmd, m.length);
                ++bad;
            }
        }
    };
    if (nthreads == 1) {
        work(0);
    } else {
        std::vector<std::thread> threads;
        for (int t = 0; t < nthreads; ++t) threads.emplace_back(work, t);
        for (auto& th : threads) th.join();
    }
    if (bad != 0) return 1;
    return good == nthreads * per_thread ? 0 : 2;
}


// Blocks for good on a request the server never answers (the blocking
// exchange has no time-out), after telling the test through fd.
int StuckClient(int fd) {
    if (SystemMsgDrvInit(PROC_P2P) != 0) return 10;
    camcore::sysreq::ChannelLock lock;
    SystemMsgBuf m = camcore::sysreq::MakeRequest(kRefSilent, 0, 0);
    char c = 's';
    if (write(fd, &c, 1) != 1) return 11;
    camcore::sysreq::BlockingExchange(&m);
    return 12;
}

bool ReadByte(int fd, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        char c;
        if (read(fd, &c, 1) == 1) return true;
        usleep(10000);
    }
    return false;
}

}  // namespace

TEST(SysReqStress, ProcessesAndThreadsGetTheirOwnReplies) {
    const int nthreads = ThreadsWork() ? 3 : 1;
    if (nthreads == 1) fprintf(stderr, "threads do not start here: one thread per client process\n");
    int server = camtest::SpawnTool(camtest::ToolPath("system_server"));
    ASSERT_GT(server, 0);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fflush(nullptr);
    int stuck = fork();
    ASSERT_GE(stuck, 0);
    if (stuck == 0) _exit(StuckClient(fds[1]));
    close(fds[1]);
    ASSERT_TRUE(ReadByte(fds[0], 60)) << "the stuck client did not get to its request";
    close(fds[0]);

    std::vector<int> clients;
    for (int index : {PROC_WEB, PROC_RECORD, PROC_AUX, PROC_HIK}) {
        fflush(nullptr);
        int pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(Client(index, nthreads));
        clients.push_back(pid);
    }
    for (int pid : clients) {
        int status = sysreqtest::WaitExit(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client " << pid << " status " << status;
    }
    // All of them were served while it waited.
    EXPECT_EQ(waitpid(stuck, nullptr, WNOHANG), 0) << "the stuck client did not wait for its answer";
    kill(stuck, SIGKILL);
    waitpid(stuck, nullptr, 0);

    kill(server, SIGTERM);
    int status = sysreqtest::WaitExit(server);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
