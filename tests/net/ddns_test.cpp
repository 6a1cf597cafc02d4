// The dynamic DNS clients end to end: a stand-in VODUZ client that acts on
// the machine status table, a recording Oray client.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "camcore/capability.h"
#include "camcore/ipc_msgq.h"
#include "camcore/net.h"
#include "net_support.h"
#include "support/fake_time.h"
#include "support/output.h"
#include "support/sandbox.h"

using nettest::Exists;

namespace {

const std::string kSrc = CAMCORE_SOURCE_DIR "/tests/net/";
// Holds shell syntax on purpose: if a shell ever expanded it, /tmp/pwned would appear, and several
// tests check that it does not.
const char kPass[] = "pw;$(touch /tmp/pwned)";

void UseClient(const char* mode) {
    nettest::Install(kSrc + "ddns_standin.py", DDNS_VODUZ_CLIENT);
    camtest::WriteFile("/tmp/ddns.mode", mode);
    // The last four bytes, read big-endian, form the device number: 0x01020304 is 16909060, the
    // DVRID expected in the client's ini file.
    const uint8_t serial[8] = {0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04};
    sn_set_serial(serial);
    ASSERT_EQ(InitSemaphore(MSTAT_SEM_KEY, 0), 0);
    ASSERT_EQ(setupMStatustb(0), 0);
}

// off is a byte offset into the shared table, which setupMStatustb must have attached beforehand;
// memcpy avoids any alignment demand on it.
int32_t Table(int off) {
    int32_t v;
    memcpy(&v, shmstatustb + off, 4);
    return v;
}

void PutTable(int off, int32_t v) { memcpy(shmstatustb + off, &v, 4); }

// Returns 0 for a file that can't be examined, so a missing file fails a comparison with 0600
// instead of passing unnoticed.
mode_t Mode(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Polls for up to about 5 s. In /proc stat the state letter follows the name in parentheses, so ")
// Z" marks a zombie: it has ended but not been reaped, which counts as gone here.
bool WaitGone(int pid) {
    for (int i = 0; i < 500; ++i) {
        std::string stat = camtest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
        if (stat.empty() || stat.find(") Z") != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

}  // namespace

TEST(NetPure, DomainCheck) {
    const struct {
        const char* d;
        int ok;
    } cases[] = {
        {"abcdefghij", 0},                         // 10
        {"abcdefghijk", 1},                        // 11
        {"a234567890123456789012345678901b", 1},   // 32
        {"a2345678901234567890123456789012c", 0},  // 33
        {"cam-01.vdns_x.net", 1},
        {"cam/01.vdns.net", 0},
        {"cam:01.vdns.net", 0},
        {"cam;reboot.vdns", 0},
        {"$(reboot).vdns.net", 0},
        {"`reboot`.vdns.net", 0},
        {"cam\n01.vdns.net", 0},
        {"\xe6\x91\x84\xe5\x83\x8f.vdns.net", 1},  // bytes of 128 and more
    };
    // The accepted lengths run from 11 to 32. The names refused for a character are 15 to 18 long,
    // so their length can't be what fails them.
    for (const auto& c : cases) EXPECT_EQ(CheckDomain(c.d), c.ok) << c.d;
    EXPECT_EQ(CheckDomain(nullptr), 0);
}

TEST(NetPure, ProviderOfASetting) {
    char type[256], server[256];
    // Starts at a value no case expects, so the first check of 0 shows that the call wrote the
    // flag.
    int flag = -5;
    EXPECT_EQ(GetDdnsInfo("DYNDNS:anything", type, server, &flag), 0);
    EXPECT_STREQ(type, "DYNDNS");
    // For this type the text after the colon is replaced by the provider's own domain, whereas
    // VODUZ below keeps the server it was given.
    EXPECT_STREQ(server, "dyndns.org");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(GetDdnsInfo("VODUZ:vdns.example.net", type, server, &flag), 0);
    EXPECT_STREQ(type, "VODUZ");
    EXPECT_STREQ(server, "vdns.example.net");
    EXPECT_EQ(flag, 0);   // not in the provider list
    // The flag is the provider list's, by type name.
    std::string listed = std::string(gDdnsTypeList[0].name) + ":" + gDdnsTypeList[0].server;
    EXPECT_EQ(GetDdnsInfo(listed.c_str(), type, server, &flag), 0);
    // Compared with the list entry itself, so the check still holds when the list's first provider
    // changes.
    EXPECT_EQ(flag, gDdnsTypeList[0].flag);
    // The optional customer providers, by their word, with their domains.
    EXPECT_EQ(GetDdnsInfo("my.cust1.name", type, server, &flag), 0);
    EXPECT_STREQ(type, "CUSTDDNS1");
    EXPECT_STREQ(server, "ddns.cust1.example");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(GetDdnsInfo("OTHER:f3322.org", type, server, &flag), 0);
    EXPECT_STREQ(type, "3322");
    EXPECT_EQ(GetDdnsInfo("X:dyndns.org", type, server, &flag), 0);
    EXPECT_STREQ(type, "DYNDNS");
    // A setting without a colon is matched by the domain it contains, and the server becomes that
    // bare domain: members.3322.org gives 3322.org.
    EXPECT_EQ(GetDdnsInfo("members.3322.org", type, server, &flag), 0);
    EXPECT_STREQ(type, "3322");
    EXPECT_STREQ(server, "3322.org");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(GetDdnsInfo("www.dyndns.org", type, server, &flag), 0);
    EXPECT_STREQ(type, "DYNDNS");
    EXPECT_EQ(GetDdnsInfo("nothing known", type, server, &flag), -1);
}

TEST(NetPure, DeviceIdentifier) {
    char out[16];
    // Holds only while nothing in this process has called sn_set_serial yet.
    EXPECT_EQ(DdnsReadSerialNumber(out), -1);  // no identity yet
    const uint8_t serial[8] = {0xAA, 0xBB, 0xCC, 0xDD, 0xFF, 0xFF, 0xFF, 0xFE};
    sn_set_serial(serial);
    EXPECT_EQ(DdnsReadSerialNumber(out), 0);
    // Only the last four bytes count, and as an unsigned number: FF FF FF FE is 4294967294, where
    // a signed reading would give -2.
    EXPECT_STREQ(out, "4294967294");
    EXPECT_EQ(DdnsReadSerialNumber(nullptr), -1);
}

TEST(NetDdns, LoginUpdateAndStop) {
    UseClient("login");
    std::string said = camtest::Said([&] {
        EXPECT_EQ(LoginDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", "user1", kPass), 0);
    });
    const int pid = Table(MSTAT_DDNS_PID);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Table(MSTAT_DDNS_STATE), 1);
    EXPECT_EQ(camtest::ReadFile(DDNS_CLIENT_INI),
              std::string("[DVRInfo]\r\nDVRID=16909060\r\n[LoginInfo]\r\nDomain=mycamera01.vdns.example.net\r\n"
                          "UserID=user1\r\nUserPwd=") + kPass + "\r\n");
    EXPECT_EQ(Mode(DDNS_CLIENT_INI), 0600u);
    EXPECT_EQ(camtest::ReadFile("/tmp/ddns.args"),
              std::string("mycamera01.vdns.example.net\x1fuser1\x1f") + kPass + "\x1f\n");
    EXPECT_EQ(said.find(kPass), std::string::npos) << said;
    EXPECT_FALSE(Exists("/tmp/pwned"));

    char ip[16] = "";
    int state = 0;
    EXPECT_EQ(UpdateDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", "user1", kPass, ip, &state), 0);
    EXPECT_STREQ(ip, "203.0.113.7");
    EXPECT_EQ(state, 1);
    // An unchanged pid shows that the update used the running client.
    EXPECT_EQ(Table(MSTAT_DDNS_PID), pid);  // nothing new started

    // A second login stops the running client first.
    EXPECT_EQ(LoginDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", "user1", kPass), 0);
    EXPECT_EQ(camtest::ReadFile("/tmp/ddns.stopped"), std::to_string(pid) + "\n");
    const int pid2 = Table(MSTAT_DDNS_PID);
    ASSERT_GT(pid2, 0);
    EXPECT_NE(pid2, pid);
    EXPECT_EQ(StopDdns("VODUZ"), 0);
    EXPECT_TRUE(WaitGone(pid2));
    EXPECT_EQ(Table(MSTAT_DDNS_PID), 0);
}

TEST(NetDdns, UpdateStartsTheClientWhenNoneRuns) {
    UseClient("login");
    char ip[16] = "";
    int state = 0;
    EXPECT_EQ(UpdateDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", "u", "p", ip, &state), 0);
    EXPECT_STREQ(ip, "203.0.113.7");
    EXPECT_EQ(state, 1);
    EXPECT_EQ(StopDdns("VODUZ"), 0);
    EXPECT_EQ(UpdateDdnsDomain("ORAY", "s", "n", "u", "p", ip, &state), -1);
}

TEST(NetDdns, ClientsThatEndAtOnce) {
    UseClient("nodomain");
    std::string said = camtest::Said([&] {
        // Login reports 0 even though the client ends without logging in; the reason shows only in
        // the log text.
        EXPECT_EQ(LoginDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", "u", kPass), 0);
    });
    EXPECT_NE(said.find("no registered domain"), std::string::npos) << said;
    camtest::WriteFile("/tmp/ddns.mode", "badpass");
    said = camtest::Said([&] {
        EXPECT_EQ(LoginDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", "u", kPass), 0);
    });
    EXPECT_NE(said.find("password error"), std::string::npos) << said;
    EXPECT_EQ(said.find(kPass), std::string::npos);
}

TEST(NetDdns, OfflineClientAfterTwentySeconds) {
    UseClient("nodomain");
    // On the fake clock the client's part is played here: a pid, no state.
    camtest::FakeTime fake([](unsigned n) {
        // A pid without a state keeps the login waiting until it gives up. The fake clock adds up
        // the pauses, so 20 s pass without a real wait.
        if (n == 1) PutTable(MSTAT_DDNS_PID, 99999);
    });
    std::string said = camtest::Said([&] {
        EXPECT_EQ(LoginDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", "u", "p"), 0);
    });
    EXPECT_NE(said.find("offline"), std::string::npos) << said;
    EXPECT_GE(fake.PausedUs(), 20000000u);
}

TEST(NetDdns, AForgedPidIsNotSignalled) {
    UseClient("login");
    pid_t victim = fork();
    if (victim == 0) {
        execl("/bin/sleep", "sleep", "30", nullptr);
        _exit(127);
    }
    // Gives the child time to reach execl, so that the pid belongs to /bin/sleep and not to a copy
    // of this test.
    usleep(50000);
    PutTable(MSTAT_DDNS_PID, victim);
    EXPECT_EQ(StopDdns("VODUZ"), 0);
    char ip[16] = "";
    int state = 0;
    // Not the client: a new one is started and the victim lives on.
    EXPECT_EQ(UpdateDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", "u", "p", ip, &state), 0);
    usleep(100000);
    int status = 0;
    // With WNOHANG, 0 means the child is still running; had it been killed, its pid would come
    // back. The pause before this leaves time for a signal to take effect.
    EXPECT_EQ(waitpid(victim, &status, WNOHANG), 0);
    kill(victim, SIGKILL);
    waitpid(victim, nullptr, 0);
    EXPECT_EQ(StopDdns("VODUZ"), 0);
}

TEST(NetDdns, Registration) {
    UseClient("login");
    char user[32] = "untouched", pass[20] = "untouched";
    camtest::WriteFile("/tmp/ddns.code", "213");
    EXPECT_EQ(RegisterDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", user, pass), -3);
    EXPECT_STREQ(user, "untouched");
    EXPECT_STREQ(pass, "untouched");
    EXPECT_EQ(camtest::ReadFile(DDNS_CLIENT_INI), "[DVRInfo]\r\nDVRID=16909060\r\n");
    EXPECT_EQ(Mode(DDNS_CLIENT_INI), 0600u);
    camtest::WriteFile("/tmp/ddns.code", "214");
    EXPECT_EQ(RegisterDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", user, pass), -2);
    camtest::WriteFile("/tmp/ddns.code", "212");
    EXPECT_EQ(RegisterDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", user, pass), 0);
    EXPECT_STREQ(user, "u-assigned");
    EXPECT_STREQ(pass, "p-assigned");
    // One line per run, appended, each with the domain as its only argument, since there is no
    // account to pass before registration.
    EXPECT_EQ(camtest::ReadFile("/tmp/ddns.args"),
              "mycamera01.vdns.example.net\x1f\nmycamera01.vdns.example.net\x1f\nmycamera01.vdns.example.net\x1f\n");
    EXPECT_EQ(RegisterDdnsDomain("ORAY", "vdns.example.net", "mycamera01", user, pass), -4);
    // Joined, the name is short.v.n, 9 characters and so below the minimum of 11.
    EXPECT_EQ(RegisterDdnsDomain("VODUZ", "v.n", "short", user, pass), -2);
}

TEST(NetDdns, RegistrationWithoutAnswer) {
    UseClient("login");
    camtest::WriteFile("/tmp/ddns.code", "0");
    camtest::FakeTime fake;
    char user[32], pass[20];
    // Code 0 counts as no answer, so the call gives up with -1 after at least 20 s on the fake
    // clock.
    EXPECT_EQ(RegisterDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", user, pass), -1);
    EXPECT_GE(fake.PausedUs(), 20000000u);
}

TEST(NetDdns, OrayClientAndStopping) {
    camtest::WriteFile(DDNS_ORAY_CLIENT, "#!/bin/sh\nprintf '%s\\037' \"$@\" > /tmp/oray.args\n");
    chmod(DDNS_ORAY_CLIENT, 0755);
    EXPECT_EQ(LoginDdnsDomain("ORAY", "oray.example", "hostname", "user-unused", kPass), 0);
    // The host name goes into szUserID, and the user argument appears nowhere in the file.
    EXPECT_EQ(camtest::ReadFile(DDNS_ORAY_CFG),
              std::string("[settings]\r\nszHost = oray.example\r\nszUserID = hostname\r\nszUserPWD = ") + kPass +
                  "\r\nnicName = eth0\r\nszLog = /tmp/oray_log.txt\r\n");
    EXPECT_EQ(Mode(DDNS_ORAY_CFG), 0600u);
    EXPECT_EQ(camtest::ReadFile("/tmp/oray.args"), "-c\x1f/tmp/oray_ddns.cfg\x1f-d\x1f");
    // Drops what the login may have recorded, so that the single line expected below can only come
    // from StopDdns.
    camtest::ClearRecordedCommands();
    EXPECT_EQ(StopDdns("ORAY"), 0);
    auto lines = camtest::RecordedCommandLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "killall -9 /opt/ch/phddns");
    EXPECT_EQ(StopDdns("NOSUCH"), -1);
    EXPECT_EQ(StopDdns(nullptr), -1);
    EXPECT_EQ(LoginDdnsDomain("NOSUCH", "a", "b", "c", "d"), -4);
    EXPECT_FALSE(Exists("/tmp/pwned"));
}

TEST(NetDdns, LineBreaksAndShellTextRefused) {
    UseClient("login");
    // Both client files hold one setting per line, so a line break inside a value would add a
    // setting, such as a second UserPwd.
    const char* const hostile[] = {"a\r\nUserPwd=x", "x\ny"};
    for (const char* bad : hostile) {
        EXPECT_EQ(LoginDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", bad, "p"), -4) << bad;
        EXPECT_EQ(LoginDdnsDomain("VODUZ", "vdns.example.net", "mycamera01", "u", bad), -4) << bad;
        EXPECT_EQ(LoginDdnsDomain("ORAY", bad, "n", "u", "p"), -4) << bad;
        EXPECT_EQ(LoginDdnsDomain("ORAY", "s", "n", "u", bad), -4) << bad;
    }
    // Neither file may exist: the values have to be refused before anything is written.
    EXPECT_FALSE(Exists(DDNS_CLIENT_INI));
    EXPECT_FALSE(Exists(DDNS_ORAY_CFG));
    for (const char* bad : {"cam;touch /tmp/pwned", "$(touch /tmp/pwned)", "`touch /tmp/pwned`", "../../tmp/pwned"}) {
        EXPECT_EQ(LoginDdnsDomain("VODUZ", "vdns.example.net", bad, "u", "p"), -2) << bad;
        char u[32], p[20];
        // As the server after mycamera01, the longest of these gives 31 characters, within the
        // limit of 32, so length can't explain the refusal. In the login above, the first one
        // joins to 37.
        EXPECT_EQ(RegisterDdnsDomain("VODUZ", bad, "mycamera01", u, p), -2) << bad;
    }
    EXPECT_FALSE(Exists("/tmp/pwned"));
    EXPECT_FALSE(Exists("/tmp/ddns.args"));
}
