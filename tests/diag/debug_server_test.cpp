// The reference debug server of tools/debug_server, fed by the real print and
// by hand-made datagrams.
#include <gtest/gtest.h>

#include "camcore/diag.h"
#include "support/output.h"
#include "support/sandbox.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// True once a socket of this network namespace is bound to 127.0.0.1:9999
// (read from the kernel's table, so the probe never holds the port itself).
bool PortBound() {
    std::ifstream udp("/proc/net/udp");
    std::string line;
    while (std::getline(udp, line)) {
        if (line.find(" 0100007F:270F ") != std::string::npos) return true;
    }
    return false;
}

std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Sends raw bytes to the debug server's address.
void SendRaw(const void* data, size_t size) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(DEBUG_SERVER_PORT);
    EXPECT_EQ(sendto(s, data, size, 0, (struct sockaddr*)&a, sizeof a), (ssize_t)size);
    close(s);
}

DebugDatagram Chunk(uint32_t magic, const std::string& text) {
    DebugDatagram d;
    memset(&d, 0, sizeof d);
    d.magic = magic;
    d.process = 4;
    d.level = 1;
    d.way = 7;
    memcpy(d.text, text.data(), std::min(text.size(), sizeof d.text));
    return d;
}

const char kLog[] = "/tmp/debug_server.log";

class DebugServer : public testing::Test {
protected:
    void SetUp() override {
        m_pid = camtest::SpawnTool(camtest::ToolPath("debug_server"), {"-o", kLog});
        ASSERT_GT(m_pid, 0);
        for (int i = 0; i < 1000 && !PortBound(); ++i) usleep(10 * 1000);
        ASSERT_TRUE(PortBound());
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Stops the server with the signal; its exit status.
    int Stop(int sig) {
        EXPECT_EQ(kill(m_pid, sig), 0);
        int status = 0;
        EXPECT_EQ(waitpid(m_pid, &status, 0), m_pid);
        m_pid = -1;
        return status;
    }
    int m_pid = -1;
};

// Shapes for camtest::Fits: the time stamp and the thread prefix.
const std::string kStamp = "[####-##-## ##:##:##] ";
const std::string kPrefix = "0x@@@@@@@@ ";

}  // namespace

TEST_F(DebugServer, PrintsEveryChunkAndTimeZoneThenStopsOnTerm) {
    ASSERT_EQ(DebugMsgDrvInit(3), 0);
    DebugPrint(1, 7, "[%s:%u]hello\n\n", "main", 12u);
    std::string text(600, 'x');
    DebugPrint(1, 7, "%s", text.c_str());
    DebugPrint2(5, 1, 7, "two\nlines");
    debug_setlevel(9);
    debug_setway(5);
    DebugPrint(8, -1, "[%s:%u]failed\n\n", "f", 7u);
    EXPECT_EQ(DebugMsgNotifyTimeZoneChange("CST-8"), 0);

    int status = Stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::vector<std::string> lines = Lines(camtest::ReadFile(kLog));
    ASSERT_EQ(lines.size(), 7u) << camtest::ReadFile(kLog);
    const std::string proc3 = kStamp + "proc 3 level 1 way 7: ";
    EXPECT_TRUE(camtest::Fits(lines[0], proc3 + kPrefix + "[main:12]hello")) << lines[0];
    // 600 bytes: three chunks, the later two without a time.
    EXPECT_TRUE(camtest::Fits(lines[1], proc3 + kPrefix + text.substr(0, 243))) << lines[1];
    EXPECT_EQ(lines[2], "[+] proc 3 level 1 way 7: " + text.substr(243, 254));
    EXPECT_EQ(lines[3], "[+] proc 3 level 1 way 7: " + text.substr(497));
    EXPECT_TRUE(camtest::Fits(lines[4], kStamp + "proc 5 level 1 way 7: " + kPrefix + "two\\nlines")) << lines[4];
    EXPECT_TRUE(camtest::Fits(lines[5], kStamp + "proc 3 level 8 way 5: " + kPrefix + "[f:7]failed")) << lines[5];
    EXPECT_EQ(lines[6], "time zone from proc 3: CST-8");
}

TEST_F(DebugServer, ShowsForeignDatagramsSafelyAndStopsOnInt) {
    // A text that fills the whole field without a terminating NUL.
    DebugDatagram full = Chunk(DEBUG_MSG_MAGIC, std::string(256, 'A'));
    SendRaw(&full, sizeof full);
    // Control characters must not reach the output as they are.
    DebugDatagram ctl = Chunk(DEBUG_MSG_MAGIC, "\x1b[31mred\r\nnext\\end\ttab\x7f\n\n");
    SendRaw(&ctl, sizeof ctl);
    DebugDatagram tz = Chunk(DEBUG_MSG_TIMEZONE, "GMT\n+8\x07");
    SendRaw(&tz, sizeof tz);
    DebugDatagram odd = Chunk(0x12345678u, "ignored");
    SendRaw(&odd, sizeof odd);
    SendRaw(&full, 10);  // shorter than the header
    SendRaw(&ctl, 24);   // the header and four bytes of text
    char big[400];
    memset(big, 'B', sizeof big);
    memcpy(big, &full, 20);
    SendRaw(big, sizeof big);  // longer than a datagram: the text field only

    int status = Stop(SIGINT);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::vector<std::string> lines = Lines(camtest::ReadFile(kLog));
    ASSERT_EQ(lines.size(), 7u) << camtest::ReadFile(kLog);
    EXPECT_EQ(lines[0], "[+] proc 4 level 1 way 7: " + std::string(256, 'A'));
    EXPECT_EQ(lines[1], "[+] proc 4 level 1 way 7: \\x1b[31mred\\r\\nnext\\\\end\ttab\\x7f");
    EXPECT_EQ(lines[2], "time zone from proc 4: GMT\\n+8\\x07");
    EXPECT_EQ(lines[3], "unknown datagram 0x12345678 from proc 4");
    EXPECT_EQ(lines[4], "short datagram of 10 bytes");
    EXPECT_EQ(lines[5], "[+] proc 4 level 1 way 7: \\x1b[31");
    EXPECT_EQ(lines[6], "[+] proc 4 level 1 way 7: " + std::string(256, 'B'));
}
