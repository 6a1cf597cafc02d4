// The library's requests against the reference system server started from
// this build: configuration reads and writes, logins and sessions, device
// commands and an alarm report.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "camcore/sysreq_requests.h"
#include "support/sandbox.h"
#include "sysreq_support.h"

using namespace sysreqtest;

namespace {

// A configuration document with one account; the password is given in the
// clear form the reader also takes.
std::string Document(const char* password) {
    // Zeroing leaves the unused accounts and fields empty. The strings are copied into fixed
    // fields, so a password passed in must fit with its terminator.
    UserConfig u;
    memset(&u, 0, sizeof u);
    u.count = 1;
    strcpy(u.account[0].Username, "admin");
    strcpy(u.account[0].Password, password);
    strcpy(u.account[0].Group, "Administrators");
    char* users = XMLGET_UserConfig(&u, 0);
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IPCConfig><SystemConfig>";
    // Appending a null pointer to a std::string is undefined, so a failed conversion yields a
    // document without accounts instead.
    doc += users ? users : "";
    doc += "</SystemConfig></IPCConfig>\n";
    free(users);
    return doc;
}

// Each case runs its own server process and talks to it as kClient, so it must call Start before
// any request.
class ReferenceRequests : public ::testing::Test {
protected:
    // The configuration file is written before the server is spawned, so the account is there when
    // the server first reads it. The client side is set up last.
    void Start(const char* password) {
        camtest::WriteFile("/mnt/nand/config.xml", Document(password));
        pid_ = camtest::SpawnTool(camtest::ToolPath("system_server"));
        ASSERT_GT(pid_, 0);
        ASSERT_EQ(SystemMsgDrvInit(kClient), 0);
    }
    void TearDown() override {
        // Without a spawned server pid_ is still -1, and kill with -1 would signal every process
        // the test may reach.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = WaitExit(pid_);
        // The server must end by itself with status 0, so a crash during the case or at shutdown
        // fails the case even if the answers were right.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    int pid_ = -1;
};

}  // namespace

TEST_F(ReferenceRequests, LoginSessionAndLogout) {
    Start("right-pass");
    // The session text takes 32 hex digits, 4 bits each, plus the terminator, which fits in 40
    // bytes.
    char group[32], session[40];
    memset(session, 0, sizeof session);
    EXPECT_NE(MsgUserLogin("admin", "wrong-pass", group, session), 0);
    EXPECT_NE(MsgUserLogin("nobody", "right-pass", group, session), 0);
    ASSERT_EQ(MsgUserLogin("admin", "right-pass", group, session), 0);
    EXPECT_STREQ(group, "Administrators");
    EXPECT_EQ(strlen(session), 32u);  // 128 random bits as hex
    EXPECT_EQ(MsgUserCheckSession(session), 0);
    EXPECT_EQ(MsgUserUpdateSession(session), 0);
    EXPECT_EQ(MsgUserLogout(session), 0);
    // The same session text that passed before the logout must now be turned down.
    EXPECT_NE(MsgUserCheckSession(session), 0);
    char other[40];
    ASSERT_EQ(MsgUserLogin("admin", "right-pass", group, other), 0);
    // A new login must not hand out the session that was just closed.
    EXPECT_NE(std::string(other), std::string(session));
}

TEST_F(ReferenceRequests, AnAccountWithoutAPasswordCannotLogIn) {
    Start("");
    char group[32], session[40];
    // The given password equals the stored one, both empty, so the refusal cannot come from a
    // mismatch.
    EXPECT_NE(MsgUserLogin("admin", "", group, session), 0);
}

TEST_F(ReferenceRequests, AccountsAreAddedAndDeletedAndTheFileFollows) {
    Start("right-pass");
    EXPECT_EQ(MsgUserAddUser("viewer", "view-pass", "Users", "on"), 0);
    UserConfig u;
    ASSERT_EQ(MsgGetUserConfig(&u), 0);
    EXPECT_EQ(u.count, 2);
    // The new account is appended: admin keeps index 0 and the viewer gets index 1.
    EXPECT_STREQ(u.account[1].Username, "viewer");
    // The file is read right after the replies, with no waiting, so the save has to be finished by
    // then.
    std::string file = camtest::ReadFile("/mnt/nand/config.xml");
    EXPECT_NE(file.find("viewer"), std::string::npos);
    EXPECT_EQ(file.find("view-pass"), std::string::npos);  // stored enciphered
    char group[32], session[40];
    // The clear password must still be accepted although the file holds only its enciphered form.
    EXPECT_EQ(MsgUserLogin("viewer", "view-pass", group, session), 0);
    EXPECT_EQ(MsgUserDeleteUser("viewer"), 0);
    ASSERT_EQ(MsgGetUserConfig(&u), 0);
    EXPECT_EQ(u.count, 1);
}

TEST_F(ReferenceRequests, ASectionWrittenIsReadBackAndSaved) {
    Start("right-pass");
    TimeConfig t;
    // The write sends the whole record, so it starts from the current one; the fields not changed
    // here keep their values.
    ASSERT_EQ(MsgGetTimeConfig(&t), 0);
    strcpy(t.ntp_config.ServerIP, "ntp.example.org");
    t.ntp_config.RefreshInterval = 77;
    ASSERT_EQ(MsgSetTimeConfig(&t), 0);
    TimeConfig back;
    ASSERT_EQ(MsgGetTimeConfig(&back), 0);
    EXPECT_STREQ(back.ntp_config.ServerIP, "ntp.example.org");
    EXPECT_EQ(back.ntp_config.RefreshInterval, 77);
    EXPECT_NE(camtest::ReadFile("/mnt/nand/config.xml").find("ntp.example.org"), std::string::npos);
    // A text that is not the section changes nothing.
    EXPECT_NE(MsgSetModuleConfig(222, "<Other/>"), 0);
    ASSERT_EQ(MsgGetTimeConfig(&back), 0);
    EXPECT_STREQ(back.ntp_config.ServerIP, "ntp.example.org");
}

TEST_F(ReferenceRequests, DeviceCommandsAndAnAlarmReport) {
    Start("right-pass");
    EXPECT_EQ(MsgRecordStart(), 0);
    EXPECT_EQ(MsgSetRelayStatus(1), 0);
    // This call returns the relay status itself, so the expected 1 is the value set above and not
    // an error code.
    EXPECT_EQ(MsgGetRelayStatus(), 1);
    EXPECT_EQ(MsgSetReplayFilename("rec/a.mp4"), 0);
    char name[SYSREQ_REPLAY_NAME_MAX];
    ASSERT_EQ(MsgGetReplayFilename(name), 0);
    EXPECT_STREQ(name, "rec/a.mp4");
    EXPECT_EQ(MsgNotifyAlarm(1, 2, 3, nullptr), 0);
    // The server is still answering after the one-way report.
    EXPECT_EQ(MsgRecordStop(), 0);
}

TEST_F(ReferenceRequests, AFileReplacedFromOutsideIsReadAgainOnce) {
    Start("right-pass");
    TimeConfig t;
    ASSERT_EQ(MsgGetTimeConfig(&t), 0);
    const int before = t.TimeZone;
    // Another writer replaces the file (new inode): the next read sees it.
    std::string doc = Document("right-pass");
    TimeConfig other;
    memset(&other, 0, sizeof other);
    // Picks a zone that differs from the current one: 480 becomes 540, anything else becomes 480.
    // With an equal value the check would pass even if the file were never read again.
    other.TimeZone = before == 480 ? 540 : 480;
    char* time_text = XMLGET_TimeConfig(&other);
    ASSERT_NE(time_text, nullptr);
    // The time section goes directly behind the opening tag, ahead of the accounts. Those stay in
    // the document, so the replaced file is still a full configuration.
    doc.insert(doc.find("<SystemConfig>") + strlen("<SystemConfig>"), time_text);
    free(time_text);
    camtest::WriteFile("/mnt/nand/config.xml.new", doc);
    // The text is complete before the rename puts it in place in one step, so the server cannot
    // read a half-written file.
    ASSERT_EQ(rename("/mnt/nand/config.xml.new", "/mnt/nand/config.xml"), 0);
    ASSERT_EQ(MsgGetTimeConfig(&t), 0);
    EXPECT_EQ(t.TimeZone, other.TimeZone);
    // The server's own save is not taken for an outside change.
    t.TimeZone = 1200;
    ASSERT_EQ(MsgSetTimeConfig(&t), 0);
    TimeConfig back;
    ASSERT_EQ(MsgGetTimeConfig(&back), 0);
    EXPECT_EQ(back.TimeZone, 1200);
}
