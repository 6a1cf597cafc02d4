// The reference debug server of tools/debug_server, fed by the real print.
#include <gtest/gtest.h>

#include "camcore/diag.h"
#include "support/sandbox.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>

namespace {

// True once something holds 127.0.0.1:9999.
bool PortTaken() {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(DEBUG_SERVER_PORT);
    bool taken = bind(s, (struct sockaddr*)&a, sizeof a) != 0 && errno == EADDRINUSE;
    close(s);
    return taken;
}

std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class DebugServer : public testing::TestWithParam<int> {};

}  // namespace

TEST_P(DebugServer, PrintsMessagesAndTimeZoneThenStopsOnSignal) {
    const std::string log = "/tmp/debug_server.log";
    int pid = camtest::SpawnTool(camtest::ToolPath("debug_server"), {"-o", log});
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 1000 && !PortTaken(); ++i) usleep(10 * 1000);
    ASSERT_TRUE(PortTaken());

    ASSERT_EQ(DebugMsgDrvInit(3), 0);
    DebugPrint(1, 7, "[%s:%u]hello\n\n", "main", 12u);
    std::string text(600, 'x');
    DebugPrint(1, 7, "%s", text.c_str());
    DebugPrint2(5, 1, 7, "two\nlines");
    EXPECT_EQ(DebugMsgNotifyTimeZoneChange("CST-8"), 0);

    ASSERT_EQ(kill(pid, GetParam()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::vector<std::string> lines = Lines(camtest::ReadFile(log));
    ASSERT_EQ(lines.size(), 5u) << camtest::ReadFile(log);
    const std::string stamp = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )";
    const std::string prefix = R"(0x[0-9a-f]{8} )";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + "proc 3 level 1: " + prefix + R"(\[main:12\]hello)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + "proc 3 level 1: " + prefix + text))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + "proc 5 level 1: " + prefix + "two"))) << lines[2];
    EXPECT_EQ(lines[3], "lines");
    EXPECT_EQ(lines[4], "time zone from proc 3: CST-8");
}

INSTANTIATE_TEST_SUITE_P(Signals, DebugServer, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(i.param == SIGTERM ? "Term" : "Int");
                         });
