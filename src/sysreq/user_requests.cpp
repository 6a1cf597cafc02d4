// Users and sessions: logins, session checks and account changes.
#include <cstring>

#include "camcore/sysreq_requests.h"
#include "diag/log.h"
#include "sysreq/channel.h"

namespace camcore {
namespace sysreq {
namespace {

// One request of this family: command, flag, polled time-out, reboot flag.
struct UserCommand {
    int cmd;
    // Goes out in the message; for command 101 it also selects the longer login request.
    int flag;
    unsigned timeout;
    int reboot;
};
// Both logins send command 101, and only the flag tells them apart.
constexpr UserCommand kLogin{101, 0, 3, 0};
constexpr UserCommand kLoginEx{101, 1, 3, 0};
// In this list a time-out of 10 goes together with reboot 1, and 3 with reboot 0.
constexpr UserCommand kUpdateSession{102, 0, 10, 1};
constexpr UserCommand kCheckSession{103, 0, 10, 1};
constexpr UserCommand kLogout{104, 0, 3, 0};
constexpr UserCommand kAddUser{105, 0, 10, 1};
constexpr UserCommand kEditUser{106, 0, 10, 1};
constexpr UserCommand kDeleteUser{107, 0, 10, 1};
constexpr UserCommand kGetPassword{108, 0, 3, 0};
constexpr UserCommand kAddOrEditUser{109, 0, 10, 1};
constexpr UserCommand kGetUsernamePassword{110, 0, 3, 0};

// Copies a text into a NUL-padded field; false when it does not fit (a cut
// name would name another account).
bool PutField(char* field, size_t size, const char* text) {
    if (!text) return false;
    // The scan stops at size, so a result equal to size means no terminator was found in range. A
    // 40-byte field therefore takes at most 39 characters; an empty text is accepted.
    size_t n = strnlen(text, size);
    if (n >= size) return false;
    // The whole field is sent, so the bytes behind the text must be cleared too.
    memset(field, 0, size);
    memcpy(field, text, n);
    return true;
}

// Runs one polled exchange with the request data; on result 0 copies `cap`
// bytes of the answer into reply.  Clears the slot when it held a secret.
int Exchange(const char* fn, const UserCommand& c, const void* data, size_t len, void* reply, size_t cap,
             bool secret) {
    if (!IsOpen()) return -1;
    SystemMsgBuf m = MakeRequest(c.cmd, c.flag, static_cast<int>(len));
    // Held until return: writing the slot, the exchange, reading the answer and clearing all use
    // the same slot and must not mix with another request.
    ChannelLock lock;
    if (!lock.ok()) return -1;
    if (WriteSlot(data, len) != 0) return -1;
    int r = SysMsg_SendRecv(&m, c.timeout, c.reboot);
    // Only adds a log line; the outcome still rests on r.
    if (!LastExchangeAnswered())
        CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "ret = %d: msgbuf.length=%d, msgbuf.flag=%d,msgbuf.src=%d\n\n", r,
                   m.length, m.flag, m.src);
    if (r == 0 && reply && cap > 0) {
        // A short answer reads as empty fields, not as the bytes left behind.
        SystemMsgBuf whole = m;
        // Asks for all cap bytes, while the range check uses the length really received. With cap
        // 40 and an answer of 20 bytes, 40 are copied and bytes 20 to 39 are then zeroed.
        whole.length = static_cast<int>(cap);
        if (!ReplyRangeOk(m) || ReadReply(whole, reply, cap) != static_cast<int>(cap)) r = -1;
        else if (static_cast<size_t>(m.length) < cap)
            memset(static_cast<char*>(reply) + m.length, 0, cap - static_cast<size_t>(m.length));
    }
    if (secret) {
        // Source for the clearing, so a secret exchange must keep len and cap within 128 bytes;
        // the longer login request takes 124.
        static const char zero[128] = {0};
        // Only our own slot: a reply naming another offset is not ours to clear.
        WriteSlot(zero, len > cap ? len : cap);
    }
    return r;
}

// Shared by both logins. group must hold 32 bytes and session 40; they are written only when the
// result is 0.
int Login(const char* fn, const UserCommand& c, const char* user, const char* password, const char* text,
          int value, char* group, char* session) {
    if (!IsOpen()) return -1;
    // Sent as laid out: user and password fill the first 80 bytes, and text and value bring it to
    // 3 * 40 + 4 = 124.
    struct {
        char user[40], password[40], text[40];
        uint32_t value;
    } req;
    memset(&req, 0, sizeof req);
    // The text is checked only in the flagged form, where null is sent as an empty field.
    if (!group || !session || !PutField(req.user, 40, user) || !PutField(req.password, 40, password) ||
        (c.flag && !PutField(req.text, 40, text ? text : ""))) {
        CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "user name or password does not fit its field\n\n");
        return -1;
    }
    req.value = static_cast<uint32_t>(value);
    CAM_LOG_AS(fn, DEBUG_LEVEL_INFO, "user %s\n\n", req.user);
    char reply[72];
    // The plain login sends just the first 80 bytes, so text and value never leave this function.
    int r = Exchange(fn, c, &req, c.flag ? 124 : 80, reply, sizeof reply, true);
    if (r == 0) {
        // The answer holds the group in bytes 0 to 31 and the session in bytes 32 to 71.
        memcpy(group, reply, 32);
        memcpy(session, reply + 32, 40);
    }
    memset(&req, 0, sizeof req);
    return r;
}

// Sends the id as a full 40-byte field and expects no data back; the return value is the whole
// answer.
int Session(const char* fn, const UserCommand& c, const char* session) {
    char field[40];
    if (!PutField(field, sizeof field, session)) {
        CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "session id does not fit its field\n\n");
        return -1;
    }
    return Exchange(fn, c, field, sizeof field, nullptr, 0, true);
}

// All four texts are required: a null one fails even for an edit, so a caller cannot leave a field
// out to keep its old value.
int Account(const char* fn, const UserCommand& c, const char* user, const char* password, const char* group,
            const char* status) {
    UserAccount a;
    // Zeroes any padding as well, since the struct is sent byte for byte.
    memset(&a, 0, sizeof a);
    if (!PutField(a.Username, sizeof a.Username, user) || !PutField(a.Password, sizeof a.Password, password) ||
        !PutField(a.Group, sizeof a.Group, group) || !PutField(a.Status, sizeof a.Status, status)) {
        CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "account text does not fit its field\n\n");
        return -1;
    }
    int r = Exchange(fn, c, &a, sizeof a, nullptr, 0, true);
    memset(&a, 0, sizeof a);
    return r;
}

}  // namespace
}  // namespace sysreq
}  // namespace camcore

using namespace camcore::sysreq;

extern "C" int MsgUserLogin(const char* user, const char* password, char* group, char* session) {
    return Login(__FUNCTION__, kLogin, user, password, nullptr, 0, group, session);
}
extern "C" int MsgUserLoginEx(int value, const char* text, const char* user, const char* password, char* group,
                              char* session) {
    return Login(__FUNCTION__, kLoginEx, user, password, text, value, group, session);
}
extern "C" int MsgUserUpdateSession(const char* session) { return Session(__FUNCTION__, kUpdateSession, session); }
extern "C" int MsgUserCheckSession(const char* session) { return Session(__FUNCTION__, kCheckSession, session); }
extern "C" int MsgUserLogout(const char* session) { return Session(__FUNCTION__, kLogout, session); }
// The arguments are user name, password, group and status, in that order; the two functions below
// take them the same way.
extern "C" int MsgUserAddUser(const char* u, const char* p, const char* g, const char* s) {
    return Account(__FUNCTION__, kAddUser, u, p, g, s);
}
extern "C" int MsgUserEditUser(const char* u, const char* p, const char* g, const char* s) {
    return Account(__FUNCTION__, kEditUser, u, p, g, s);
}
extern "C" int MsgUserAddOrEditUser(const char* u, const char* p, const char* g, const char* s) {
    return Account(__FUNCTION__, kAddOrEditUser, u, p, g, s);
}
extern "C" int MsgUserDeleteUser(const char* user) {
    // Shorter than the 40-byte name fields above: names over 31 characters are refused here before
    // anything is sent.
    char field[32];
    if (!PutField(field, sizeof field, user)) return -1;
    return Exchange(__FUNCTION__, kDeleteUser, field, sizeof field, nullptr, 0, false);
}
// password must have room for 40 bytes, all of which are written on success; on failure it is left
// alone.
extern "C" int MsgUserGetPassword(const char* user, char* password) {
    char field[40];
    if (!password || !PutField(field, sizeof field, user)) return -1;
    char reply[40];
    int r = Exchange(__FUNCTION__, kGetPassword, field, sizeof field, reply, sizeof reply, true);
    if (r == 0) memcpy(password, reply, sizeof reply);
    memset(reply, 0, sizeof reply);
    return r;
}
extern "C" int MsgGetUsernamePassword(char* user, char* password) {
    if (!user || !password) return -1;
    char field[40] = "getUsernamePassword";
    // One byte more than the answer, so that the text ends even if all 40 bytes are used.
    char reply[41];
    CAM_INFO("MsgGetUsernamePassword.......\n\n");
    int r = Exchange(__FUNCTION__, kGetUsernamePassword, field, sizeof field, reply, 40, true);
    if (r != 0) return r;
    reply[40] = '\0';
    // Split at the first colon only: a password may hold colons.
    const char* colon = strchr(reply, ':');
    // Without a colon the whole answer serves as both user and password.
    if (!colon) {
        memcpy(user, reply, 40);
        memcpy(password, reply, 40);
    } else {
        // For "bob:a:b" the colon is at 3, so the user becomes "bob" and the password "a:b". Each
        // part is at most 39 characters, which leaves a zero at the end of both fields.
        size_t n = static_cast<size_t>(colon - reply);
        memset(user, 0, 40);
        memcpy(user, reply, n);
        memset(password, 0, 40);
        memcpy(password, colon + 1, strlen(colon + 1));
    }
    memset(reply, 0, sizeof reply);
    return 0;
}
