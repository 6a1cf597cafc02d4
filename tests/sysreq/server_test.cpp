// The reference system server, started from this build, answering through
// the library's channel.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../../tools/system_server/commands.h"
#include "support/sandbox.h"
#include "sysreq/channel.h"
#include "sysreq_support.h"

using namespace sysreqtest;

namespace {

std::string Get(int cmd, int flag, int* result) {
    void* data = nullptr;
    int length = -1;
    *result = MsgGetModuleConfig(cmd, &data, &length, flag);
    if (*result != 0) return "<none>";
    std::string s(static_cast<char*>(data), static_cast<size_t>(length));
    if (flag) {
        EXPECT_EQ(static_cast<char*>(data)[length], '\0');
    }
    free(data);
    return s;
}

class ReferenceServer : public ::testing::Test {
protected:
    void SetUp() override {
        pid_ = camtest::SpawnTool(camtest::ToolPath("system_server"));
        ASSERT_GT(pid_, 0);
        ASSERT_EQ(SystemMsgDrvInit(kClient), 0);
    }
    void TearDown() override {
        // kill with -1 would signal every process it can reach, so a server that did not start
        // must end here.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // WaitExit returns -1 when its time bound runs out, which does not count as a normal exit,
        // so a server that ignores SIGTERM fails the check.
        int status = WaitExit(pid_);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    int pid_ = -1;
};

}  // namespace

TEST_F(ReferenceServer, AnswersItsCommands) {
    int r = 1;
    EXPECT_EQ(Get(kRefPing, 0, &r), "");
    EXPECT_EQ(r, 0);

    std::string t = Get(kRefDeviceTime, 1, &r);
    EXPECT_EQ(r, 0);
    EXPECT_THAT(t, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));

    EXPECT_EQ(Get(kRefGetConfig, 1, &r), kRefDefaultConfig);
    EXPECT_EQ(r, 0);
    // The command that succeeded with flag 1 is refused with -1 when the flag is 0.
    Get(kRefGetConfig, 0, &r);
    EXPECT_EQ(r, -1);

    const std::string doc = "<IPCConfig><SystemConfig><DeviceName>x</DeviceName></SystemConfig></IPCConfig>";
    EXPECT_EQ(MsgSetModuleConfig(kRefSetConfig, doc.c_str()), 0);
    EXPECT_EQ(Get(kRefGetConfig, 1, &r), doc);

    // The server's own result, -5, must come through unchanged.
    Get(kRefFail, 0, &r);
    EXPECT_EQ(r, -5);
    Get(12345, 0, &r);
    EXPECT_EQ(r, -1);
}

TEST_F(ReferenceServer, TransformsSlotDataAndEchoesTheSequence) {
    // The lock spans the slot write, the exchange and ReadReply, so no other thread of this
    // process can put its data in between.
    camcore::sysreq::ChannelLock lock;
    const std::string text = "Hello, camera 42";
    for (bool blocking : {false, true}) {
        SystemMsgBuf m = camcore::sysreq::MakeRequest(kRefUpper, 0, static_cast<int>(text.size()));
        ASSERT_EQ(camcore::sysreq::WriteSlot(text.data(), text.size()), 0);
        int r = blocking ? camcore::sysreq::BlockingExchange(&m) : SysMsg_SendRecv(&m, 3, 0);
        ASSERT_EQ(r, 0);
        EXPECT_NE(m.reserved, 0u);
        char out[64];
        ASSERT_EQ(camcore::sysreq::ReadReply(m, out, sizeof out), static_cast<int>(text.size()));
        EXPECT_EQ(std::string(out, text.size()), "HELLO, CAMERA 42");
    }
}

TEST_F(ReferenceServer, SilentCommandTimesOutAndTheNextRequestIsAnswered) {
    camcore::sysreq::ChannelLock lock;
    SystemMsgBuf m = camcore::sysreq::MakeRequest(kRefSilent, 0, 0);
    EXPECT_EQ(SysMsg_SendRecv(&m, 1, 0), -1);
    // A slow answer comes after its exchange gave up and must not answer the
    // next request of the same command.
    SystemMsgBuf slow = camcore::sysreq::MakeRequest(kRefDelayed, 1500, 0);
    EXPECT_EQ(SysMsg_SendRecv(&slow, 1, 0), -1);
    // The 1500 ms answer is due about half a second after its 1 s exchange gave up, while this
    // request is waiting. Both carry the same command, so the command alone cannot tell the two
    // answers apart.
    SystemMsgBuf next = camcore::sysreq::MakeRequest(kRefDelayed, 0, 0);
    EXPECT_EQ(SysMsg_SendRecv(&next, 3, 0), 0);
    SystemMsgBuf ping = camcore::sysreq::MakeRequest(kRefPing, 0, 0);
    EXPECT_EQ(SysMsg_SendRecv(&ping, 3, 0), 0);
}

// Another process's slow request is still in the server when ours comes.
TEST_F(ReferenceServer, SlowAnswerHoldsUpOnlyItsOwnProcess) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(nullptr);
    int slow = fork();
    ASSERT_GE(slow, 0);
    if (slow == 0) {
        if (SystemMsgDrvInit(PROC_RECORD) != 0) _exit(10);
        camcore::sysreq::ChannelLock lock;
        SystemMsgBuf m = camcore::sysreq::MakeRequest(kRefDelayed, 5000, 0);
        // SendRecord and QueueRecv are used directly here, so the child picks its own sequence
        // value and checks that the reply brings it back.
        m.reserved = 77;
        if (camcore::sysreq::SendRecord(&m, 0) != 0) _exit(11);
        char c = 's';
        // Written only after the request is queued, so the parent's ping is certain to come
        // second.
        if (write(fds[1], &c, 1) != 1) _exit(12);
        SystemMsgBuf reply;
        if (camcore::QueueRecv(camcore::sysreq::QueueId(), PROC_RECORD, &reply, SYSMSG_RECORD_SIZE, 0) < 0)
            _exit(13);
        _exit(reply.cmd == kRefDelayed && reply.flag == 5000 && reply.reserved == 77 && reply.result == 0 ? 0 : 14);
    }
    // With the parent's write end closed, a child that exits early makes the read below return 0
    // instead of blocking.
    close(fds[1]);
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    close(fds[0]);

    // The ping has 3 s and the slow request takes 5 s, so a server that handled requests strictly
    // one after another would fail here.
    SystemMsgBuf ping = camcore::sysreq::MakeRequest(kRefPing, 0, 0);
    EXPECT_EQ(SysMsg_SendRecv(&ping, 3, 0), 0);
    EXPECT_EQ(waitpid(slow, nullptr, WNOHANG), 0) << "the slow request was answered before ours";
    int status = WaitExit(slow);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ReferenceServerName, FullQueueStopsItWhenRunningAsMainctrl) {
    if (std::string(CAMCORE_EMULATOR) != "") GTEST_SKIP() << "the emulator carries the process name";
    // Started through the link, the process runs under the name that killall is given.
    ASSERT_EQ(symlink(camtest::ToolPath("system_server").c_str(), "/tmp/mainctrl"), 0);
    int pid = camtest::SpawnTool("/tmp/mainctrl");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(SystemMsgDrvInit(kClient), 0);
    SystemMsgBuf ping = camcore::sysreq::MakeRequest(kRefPing, 0, 0);
    ASSERT_EQ(SysMsg_SendRecv(&ping, 3, 0), 0);  // serving

    // Stopped, it leaves the queue to fill up.
    kill(pid, SIGSTOP);
    int qid = MsgInit(PROC_SYSTEM);
    SystemMsgBuf filler = Record(PROC_SYSTEM, 0, kRefPing);
    // IPC_NOWAIT makes the send fail on a full queue instead of blocking, which ends the loop.
    while (camcore::QueueSend(qid, &filler, SYSMSG_RECORD_SIZE, IPC_NOWAIT) == 0) {
    }
    SystemMsgBuf m = camcore::sysreq::MakeRequest(kRefPing, 0, 0);
    EXPECT_EQ(SysMsg_SendRecv(&m, 1, 0), -1);
    kill(pid, SIGCONT);  // the pending SIGTERM of killall ends it
    int status = WaitExit(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(Recorded("killall mainctrl"));
}
