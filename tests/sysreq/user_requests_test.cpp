// Users and sessions against a raw stub: one row per request with its
// command, flag, slot data, time-out and reboot.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "camcore/sysreq_requests.h"
#include "raw_stub.h"
#include "support/fake_time.h"
#include "support/sandbox.h"
#include "sysreq_support.h"

using namespace sysreqtest;

namespace {

// Output buffers for the calls in the table, whose lambdas capture nothing. The table tests do not
// look at their contents.
char g_group[32];
char g_session[40];
char g_user[40];
char g_password[40];

// One request as it must appear on the channel: command, flag and the exact slot bytes. timeout is
// in seconds, and reboot tells whether an unanswered request must end in "reboot -f".
struct UserRow {
    const char* name;
    std::function<int()> call;
    int cmd;
    int flag;
    std::string slot;
    unsigned timeout;
    bool reboot;
};

// Slot layout shared by the add, edit and add-or-edit requests: 40 + 40 + 32 + 8 = 120 bytes.
std::string Account(const char* u, const char* p, const char* g, const char* s) {
    return Field(u, 40) + Field(p, 40) + Field(g, 32) + Field(s, 8);
}

const std::vector<UserRow>& Rows() {
    // Every 10 s row expects a reboot and no 3 s row does. MsgUserDeleteUser sends its name in a
    // 32-byte field, while MsgUserGetPassword uses 40 bytes, so the widths cannot be unified.
    // MsgUserLoginEx shares command 101 with the plain login and differs by flag 1 and the data
    // appended to the slot.
    static const std::vector<UserRow> rows = {
        {"MsgUserLogin", [] { return MsgUserLogin("admin", "pw1", g_group, g_session); }, 101, 0,
         Field("admin", 40) + Field("pw1", 40), 3, false},
        {"MsgUserLoginEx", [] { return MsgUserLoginEx(77, "web", "admin", "pw1", g_group, g_session); }, 101, 1,
         Field("admin", 40) + Field("pw1", 40) + Field("web", 40) + Words({77}), 3, false},
        {"MsgUserUpdateSession", [] { return MsgUserUpdateSession("sess-1"); }, 102, 0, Field("sess-1", 40), 10,
         true},
        {"MsgUserCheckSession", [] { return MsgUserCheckSession("sess-1"); }, 103, 0, Field("sess-1", 40), 10, true},
        {"MsgUserLogout", [] { return MsgUserLogout("sess-1"); }, 104, 0, Field("sess-1", 40), 3, false},
        {"MsgUserAddUser", [] { return MsgUserAddUser("bob", "pw2", "Users", "on"); }, 105, 0,
         Account("bob", "pw2", "Users", "on"), 10, true},
        {"MsgUserEditUser", [] { return MsgUserEditUser("bob", "pw2", "Users", "on"); }, 106, 0,
         Account("bob", "pw2", "Users", "on"), 10, true},
        {"MsgUserDeleteUser", [] { return MsgUserDeleteUser("bob"); }, 107, 0, Field("bob", 32), 10, true},
        {"MsgUserGetPassword", [] { return MsgUserGetPassword("bob", g_password); }, 108, 0, Field("bob", 40), 3,
         false},
        {"MsgUserAddOrEditUser", [] { return MsgUserAddOrEditUser("bob", "pw2", "Users", "on"); }, 109, 0,
         Account("bob", "pw2", "Users", "on"), 10, true},
        {"MsgGetUsernamePassword", [] { return MsgGetUsernamePassword(g_user, g_password); }, 110, 0,
         Field("getUsernamePassword", 40), 3, false},
    };
    return rows;
}

}  // namespace

class UserRequests : public OpenChannel {};

TEST_F(UserRequests, EachRequestCarriesItsCommandAndSlotData) {
    for (const UserRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        // A fresh stub for each row keeps the request count at one. The result 4 is neither
        // success nor the usual -1, so it shows that the server's result is returned as it is.
        RawStub stub(RawStub::kAnswer, 4);
        EXPECT_EQ(row.call(), 4);
        auto taken = stub.Requests();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].cmd, row.cmd);
        EXPECT_EQ(taken[0].src, kClient);
        EXPECT_EQ(taken[0].flag, row.flag);
        EXPECT_EQ(taken[0].length, static_cast<int>(row.slot.size()));
        EXPECT_EQ(taken[0].data, row.slot);
    }
}

TEST_F(UserRequests, EachRequestGivesUpAfterItsTimeOutAndRebootsOnlyWhereItShould) {
    for (const UserRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        // Without this, the reboot recorded for an earlier row would count for a later one that
        // must not reboot.
        camtest::ClearRecordedCommands();
        RawStub stub(RawStub::kSilent);
        camtest::FakeTime clock;
        EXPECT_EQ(row.call(), -1);
        EXPECT_EQ(stub.WaitFor(1).size(), 1u);
        // Each second of time-out takes 100 pauses: a 3 s row gives 300, a 10 s row with its
        // reboot 1001.
        EXPECT_EQ(clock.Pauses(), 100u * row.timeout + (row.reboot ? 1u : 0u));  // the reboot waits a second
        EXPECT_EQ(Recorded("reboot -f"), row.reboot);
    }
}

TEST_F(UserRequests, NoRebootWhileTheFirmwareIsUpdated) {
    camtest::WriteFile("/tmp/updating_firmware", "");
    RawStub stub(RawStub::kSilent);
    camtest::FakeTime clock;
    EXPECT_EQ(MsgUserCheckSession("sess-1"), -1);
    // The full 10 s are still waited, but the extra pause that goes with a reboot is absent.
    EXPECT_EQ(clock.Pauses(), 1000u);
    EXPECT_FALSE(Recorded("reboot -f"));
}

TEST_F(UserRequests, LoginHandsBackGroupAndSessionAndClearsThePasswordFromTheSlot) {
    // The login answer is the group in 32 bytes followed by the session in 40.
    std::string reply = Field("Administrators", 32) + Field("0123456789abcdef0123456789abcdef", 40);
    RawStub stub(RawStub::kAnswer, 0, reply);
    char group[32], session[40];
    std::string out;
    int r = -9;
    out = Captured([&] { r = MsgUserLogin("admin", "topsecret", group, session); });
    ASSERT_EQ(r, 0);
    EXPECT_STREQ(group, "Administrators");
    EXPECT_STREQ(session, "0123456789abcdef0123456789abcdef");
    // 128 bytes cover both the 80 bytes of the request and the 72 of the reply, so neither the
    // password nor the session may stay behind.
    EXPECT_EQ(stub.Slot(g_our_offset, 128), std::string(128, '\0'));
    EXPECT_EQ(out.find("topsecret"), std::string::npos);
    EXPECT_EQ(out.find("0123456789abcdef"), std::string::npos);
}

TEST_F(UserRequests, AWrongPasswordLeavesTheBuffersAsTheyWere) {
    // The refusal comes with 72 bytes of data, so a login that copied before checking the result
    // would overwrite the fill letters.
    RawStub stub(RawStub::kAnswer, -2, Field("x", 72));
    char group[32], session[40];
    memset(group, 'g', sizeof group);
    memset(session, 's', sizeof session);
    EXPECT_EQ(MsgUserLogin("admin", "wrong", group, session), -2);
    EXPECT_EQ(std::string(group, 32), std::string(32, 'g'));
    EXPECT_EQ(std::string(session, 40), std::string(40, 's'));
}

TEST_F(UserRequests, NamesLongerThanTheirFieldAreRefusedUnsent) {
    RawStub stub(RawStub::kAnswer, 0);
    char group[32], session[40];
    // 40 characters fill a 40-byte field and leave no room for the terminator, so 39 is the
    // longest name that fits. For the 32-byte field of MsgUserDeleteUser the limit is 31.
    std::string long_name(40, 'a');
    EXPECT_EQ(MsgUserLogin(long_name.c_str(), "pw", group, session), -1);
    EXPECT_EQ(MsgUserAddUser(long_name.c_str(), "pw", "Users", "on"), -1);
    EXPECT_EQ(MsgUserDeleteUser(std::string(32, 'b').c_str()), -1);
    EXPECT_EQ(MsgUserCheckSession(std::string(40, 'c').c_str()), -1);
    EXPECT_EQ(MsgUserLogin("admin", "pw", nullptr, session), -1);
    // Checked before the last call, which is the one that does send.
    EXPECT_TRUE(stub.Requests().empty());
    EXPECT_EQ(MsgUserDeleteUser(std::string(31, 'b').c_str()), 0);
}

struct SplitCase {
    const char* reply;
    const char* user;
    const char* password;
};

TEST_F(UserRequests, UserAndPasswordSplitAtTheFirstColon) {
    // Later colons belong to the password. Without a colon the whole text goes into both buffers,
    // and either side may be empty.
    const SplitCase cases[] = {
        {"admin:pw", "admin", "pw"},
        {"admin:p:w:x", "admin", "p:w:x"},
        {"nocolon", "nocolon", "nocolon"},
        {":pw", "", "pw"},
        {"admin:", "admin", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.reply);
        RawStub stub(RawStub::kAnswer, 0, Field(c.reply, 40));
        char user[40], password[40];
        // The fill letters make a missing terminator show up in the comparisons.
        memset(user, 'u', sizeof user);
        memset(password, 'p', sizeof password);
        ASSERT_EQ(MsgGetUsernamePassword(user, password), 0);
        EXPECT_STREQ(user, c.user);
        EXPECT_STREQ(password, c.password);
        EXPECT_EQ(stub.Slot(g_our_offset, 40), std::string(40, '\0'));
    }
}

TEST_F(UserRequests, GetPasswordCopiesTheAnswerOnlyOnSuccess) {
    {
        // Each stub lives in its own block, so the first is gone before the second starts.
        RawStub stub(RawStub::kAnswer, 0, Field("pw-of-bob", 40));
        char pw[40] = "";
        ASSERT_EQ(MsgUserGetPassword("bob", pw), 0);
        EXPECT_STREQ(pw, "pw-of-bob");
    }
    {
        RawStub stub(RawStub::kAnswer, -1, Field("junk", 40));
        char pw[40] = "kept";
        EXPECT_EQ(MsgUserGetPassword("bob", pw), -1);
        EXPECT_STREQ(pw, "kept");
    }
}

// A plain TEST, because the fixture would open the channel. No stub answers and no fake clock
// runs, so a call that waited would take real time.
TEST(UserRequestsClosed, EveryRequestFailsAtOnce) {
    for (const UserRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), -1);
    }
}
