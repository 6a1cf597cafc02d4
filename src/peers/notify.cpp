// Notifications to the protocol servers (queues 7, 8, 9, 12, 15, 16), the
// peer-to-peer fan-out of alarm reports, the Ac2 login-state request and
// its file, and the web server's queue 3.
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "camcore/capability.h"
#include "camcore/peers.h"
#include "diag/clock.h"
#include "diag/log.h"
#include "peers/peer_channel.h"

namespace camcore {
namespace peers {
namespace {

// Builds fixed-size command records and puts them on the message queues of the protocol servers,
// one Channel per server. P2pMsgDrvInit comes first: it looks which server programs exist, keeps
// that in g_present and opens the matching channels; P2pMsgReportAlarm and P2pMsgDrvRelease later
// follow the same flags. One-way commands to these servers pass from Fill or Alarm through Send,
// which holds the channel's semaphore around a single non-waiting send. Ac2MsgGetP2pLoginState
// keeps its hold until the answer is read, and the web commands open their queue at each call,
// outside any Channel. The login-state file functions use no queue.
Channel g_hik, g_ju, g_p2p, g_ac2, g_gb, g_hb;

// Which protocol servers are installed beside the peer-to-peer server.
struct Presence {
    bool ac2 = false, ju = false, hik = false, gb = false, hb = false;
};
// Stays all false until P2pMsgDrvInit runs, so an alarm reported before that is not passed on to
// the other servers.
Presence g_present;

// Programs whose presence marks a server as installed.
const char* const kAc2Programs[] = {"/opt/ch/ac2_server", "/opt/ch/ac2_adaptor", "/opt/ch/orvo_server"};
constexpr const char* kJuProgram = "/opt/ch/juanvision";
constexpr const char* kHikProgram = "/opt/ch/hik_server";
constexpr const char* kGbProgram = "/opt/ch/gb28181_server";
constexpr const char* kHbProgram = "/opt/ch/hb_server";

// Tests only that the file exists, not that it can be executed or is running.
bool Installed(const char* path) { return access(path, F_OK) == 0; }

// What a failed send does besides returning -1.
enum class OnFail { kRetryOrRestart, kRetry, kOrvo };

// Zeroes the whole record first, because all its bytes go to another process: a field the caller
// leaves unset arrives as 0, not as stack contents.
NotifyMsgBuf Fill(int type, int cmd) {
    NotifyMsgBuf m;
    memset(&m, 0, sizeof m);
    m.type = type;
    m.cmd = cmd;
    return m;
}

// Fails with -1 before touching the queue if the channel was not opened or its semaphore cannot be
// taken. The hold lasts until return, so it also covers the logging and the kill below. Nothing is
// sent a second time here, whatever the log text says; a caller that wants the record delivered
// must call again.
int Send(const char* caller, Channel& ch, const NotifyMsgBuf& m, OnFail how) {
    if (!ch.open()) return -1;
    Hold hold(ch);
    if (!hold.ok()) return -1;
    if (SendNoWait(ch.qid.load(), &m, sizeof m) == 0) return 0;
    // Saved at once, since the logging calls below may change errno.
    int e = errno;
    // EAGAIN from a non-waiting send means the queue is full, which a slow reader can cause, so it
    // does not lead to a kill. With kRetryOrRestart any other error, such as a removed queue,
    // kills stream_caster; kRetry and kOrvo only log.
    if (how == OnFail::kOrvo) {
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "msgsnd to %d errno=%d, err info=%s, try to restart Orvo\n\n", m.type, e,
                   strerror(e));
    } else if (e == EAGAIN) {
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "msgsnd failed, errno=%d, err info=%s, try again\n\n", e, strerror(e));
    } else {
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "msgsnd failed, errno=%d, err info=%s, try to restart stream_caster\n\n",
                   e, strerror(e));
        if (how == OnFail::kRetryOrRestart) KillAll("stream_caster");
    }
    return -1;
}

// The alarm event record; the detail either as text (at most 219
// characters, zero-filled) or as 220 bytes.
NotifyMsgBuf Alarm(int type, const int32_t time6[6], unsigned a, unsigned b, unsigned c, const void* detail,
                   bool detail_is_text, const char* text) {
    NotifyMsgBuf m = Fill(type, 131);
    AlarmEventRecord r;
    memset(&r, 0, sizeof r);
    // Without a time the six date and time words stay 0.
    if (time6) {
        r.year = time6[0];
        r.month = time6[1];
        r.day = time6[2];
        r.hour = time6[3];
        r.minute = time6[4];
        r.second = time6[5];
    }
    r.first = a;
    r.second_word = b;
    r.third = c;
    // The flag decides how far detail is read. Text is read up to its NUL, so "abc" gives 3
    // characters and 217 zero bytes. Otherwise the full 220 bytes are copied, and the caller must
    // own that many readable bytes. A null detail leaves the field zero.
    if (detail && detail_is_text)
        CopyText(reinterpret_cast<char*>(r.detail), sizeof r.detail, static_cast<const char*>(detail));
    else if (detail)
        memcpy(r.detail, detail, sizeof r.detail);
    CopyText(r.text, sizeof r.text, text);
    // The record is built in its own struct and then copied as bytes, so the code need not assume
    // that m.data is aligned for it. AlarmEventRecord must not grow beyond m.data.
    memcpy(m.data, &r, sizeof r);
    return m;
}

// For commands that carry no data: the receiver gets the type, the command number and zeros.
int Bare(const char* caller, Channel& ch, int type, int cmd, OnFail how) {
    return Send(caller, ch, Fill(type, cmd), how);
}

int Init(Channel& ch, int queue, unsigned index, const char* caller) {
    return ch.Init(queue, index, caller) ? 0 : -1;
}

// Needs no earlier init call, because the queue is looked up each time, and takes no semaphore. A
// failed send is logged and returned as -1 without killing a process.
int WebSend(const char* caller, int cmd, const char* text) {
    int qid = MsgInit(PROC_WEB);
    if (qid < 0) return -1;
    WebMsgBuf m;
    memset(&m, 0, sizeof m);
    m.type = PROC_WEB;
    m.cmd = cmd;
    // The length counts the characters that fitted, without the NUL, so for a text that was cut it
    // is shorter than the caller's string.
    m.length = static_cast<int32_t>(CopyText(m.text, sizeof m.text, text));
    if (SendNoWait(qid, &m, sizeof m) == 0) return 0;
    int e = errno;
    CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "msgsnd to %d errno=%d, err info=%s\n\n", m.type, e, strerror(e));
    return -1;
}

}  // namespace
}  // namespace peers
}  // namespace camcore

using namespace camcore::peers;

extern "C" {

int HikMsgDrvInit(unsigned i) { return Init(g_hik, PROC_HIK, i, __FUNCTION__); }
int HikMsgDrvRelease(void) { g_hik.Release(); return 0; }
int JuMsgDrvInit(unsigned i) { return Init(g_ju, PROC_JUAN, i, __FUNCTION__); }
int JuMsgDrvRelease(void) { g_ju.Release(); return 0; }
int Ac2MsgDrvInit(unsigned i) { return Init(g_ac2, PROC_AC2, i, __FUNCTION__); }
int Ac2MsgDrvRelease(void) { g_ac2.Release(); return 0; }
int GbMsgDrvInit(unsigned i) { return Init(g_gb, PROC_GB28181, i, __FUNCTION__); }
int GbMsgDrvRelease(void) { g_gb.Release(); return 0; }
int HbMsgDrvInit(unsigned i) { return Init(g_hb, PROC_HB, i, __FUNCTION__); }
int HbMsgDrvRelease(void) { g_hb.Release(); return 0; }

// Only a failure of the peer-to-peer channel makes this return -1, and then the other channels are
// not opened. A failure in one of the others is logged by its Init and otherwise ignored; on a
// first start that channel's qid stays -1, so its later sends return -1.
int P2pMsgDrvInit(unsigned index) {
    Presence p;
    // One of the three programs is enough to mark the ac2 server as installed.
    for (const char* prog : kAc2Programs) p.ac2 = p.ac2 || Installed(prog);
    p.ju = Installed(kJuProgram);
    p.hik = Installed(kHikProgram);
    p.gb = Installed(kGbProgram);
    p.hb = Installed(kHbProgram);
    g_present = p;
    if (Init(g_p2p, PROC_P2P, index, __FUNCTION__) != 0) return -1;
    CAM_INFO("product type %d\n\n", product_type_read());
    if (p.ac2) Ac2MsgDrvInit(index);
    if (p.ju) JuMsgDrvInit(index);
    if (p.hik) HikMsgDrvInit(index);
    if (p.hb) HbMsgDrvInit(index);
    if (p.gb) GbMsgDrvInit(index);
    return 0;
}

// Goes by the flags of the last P2pMsgDrvInit. A channel that never got a semaphore may be
// released too, as Channel::Release skips a zero handle.
int P2pMsgDrvRelease(void) {
    g_p2p.Release();
    if (g_present.ac2) Ac2MsgDrvRelease();
    if (g_present.ju) JuMsgDrvRelease();
    if (g_present.hik) HikMsgDrvRelease();
    if (g_present.hb) HbMsgDrvRelease();
    if (g_present.gb) GbMsgDrvRelease();
    return 0;
}

int HikMsgReportAlarm(const int32_t t[6], unsigned a, unsigned b, unsigned c, const char* detail, const char* text) {
    return Send(__FUNCTION__, g_hik, Alarm(PROC_HIK, t, a, b, c, detail, true, text), OnFail::kRetryOrRestart);
}
int JuMsgReportAlarm(const int32_t t[6], unsigned a, unsigned b, unsigned c, const char* detail, const char* text) {
    return Send(__FUNCTION__, g_ju, Alarm(PROC_JUAN, t, a, b, c, detail, true, text), OnFail::kRetryOrRestart);
}
// Here detail is raw bytes: pass null or a buffer of at least 220 bytes, since Alarm copies the
// full field. The same holds for the gb and hb variants below, while the hik, ju and peer-to-peer
// ones take text.
int Ac2MsgReportAlarm(const int32_t t[6], unsigned a, unsigned b, unsigned c, const void* detail, const char* text) {
    return Send(__FUNCTION__, g_ac2, Alarm(PROC_AC2, t, a, b, c, detail, false, text), OnFail::kOrvo);
}
int GbMsgReportAlarm(const int32_t t[6], unsigned a, unsigned b, unsigned c, const void* detail, const char* text) {
    return Send(__FUNCTION__, g_gb, Alarm(PROC_GB28181, t, a, b, c, detail, false, text), OnFail::kOrvo);
}
int HbMsgReportAlarm(const int32_t t[6], unsigned a, unsigned b, unsigned c, const void* detail, const char* text) {
    return Send(__FUNCTION__, g_hb, Alarm(PROC_HB, t, a, b, c, detail, false, text), OnFail::kOrvo);
}

// The other servers are told even when the peer-to-peer send fails, and only the result of that
// first send is returned. The five calls below report their own failures in the log.
int P2pMsgReportAlarm(const int32_t t[6], unsigned a, unsigned b, unsigned c, const char* detail, const char* text) {
    int r = Send(__FUNCTION__, g_p2p, Alarm(PROC_P2P, t, a, b, c, detail, true, text), OnFail::kRetryOrRestart);
    // The byte-detail servers get the text as a zero-filled 220-byte field,
    // never bytes read past the caller's text.
    char field[220];
    memset(field, 0, sizeof field);
    CopyText(field, sizeof field, detail);
    const Presence p = g_present;
    if (p.ju) JuMsgReportAlarm(t, a, b, c, detail, text);
    if (p.ac2) Ac2MsgReportAlarm(t, a, b, c, detail ? field : nullptr, text);
    if (p.hik) HikMsgReportAlarm(t, a, b, c, detail, text);
    if (p.hb) HbMsgReportAlarm(t, a, b, c, detail ? field : nullptr, text);
    if (p.gb) GbMsgReportAlarm(t, a, b, c, detail ? field : nullptr, text);
    return r;
}

int HikMsgChangeVideoFormat(void) { return Bare(__FUNCTION__, g_hik, PROC_HIK, 523, OnFail::kRetryOrRestart); }
int Ac2MsgChangeVideoFormat(void) { return Bare(__FUNCTION__, g_ac2, PROC_AC2, 523, OnFail::kRetryOrRestart); }
int GbMsgChangeVideoFormat(void) { return Bare(__FUNCTION__, g_gb, PROC_GB28181, 523, OnFail::kRetryOrRestart); }
int HbMsgChangeVideoFormat(void) { return Bare(__FUNCTION__, g_hb, PROC_HB, 523, OnFail::kRetryOrRestart); }

// Layout of data: up to 128 bytes from offset 0, then the 32-bit count at offset 128. A longer
// input is cut without an error, so count 200 sends the first 128 bytes and the count 128. Null
// data sends the count 0.
int HbMsgSendTransData(const void* data, unsigned count) {
    NotifyMsgBuf m = Fill(PROC_HB, 1096);
    uint32_t n = count > 128 ? 128 : count;
    if (!data) n = 0;
    if (n) memcpy(m.data, data, n);
    memcpy(m.data + 128, &n, sizeof n);
    return Send(__FUNCTION__, g_hb, m, OnFail::kOrvo);
}

// Asks the ac2 server for the state and polls for the answer. The caller's buffer must have room
// for P2P_LOGIN_STATE_SIZE bytes; it is written only when a matching answer arrives, and then
// whatever result that answer carries. The return value is the server's result, or -1 when the
// exchange fails.
int Ac2MsgGetP2pLoginState(void* state140) {
    if (!g_ac2.open()) return -1;
    const int qid = g_ac2.qid.load();
    const long type = g_ac2.index.load();
    // Answers are taken by our index; 0 or less would take any record.
    if (type <= 0 || !state140) return -1;
    NotifyMsgBuf m = Fill(PROC_AC2, 1073);
    // Our index travels as the source and is also the message type received below, so the answer
    // has to be sent under that type.
    m.src = static_cast<int32_t>(type);
    // Kept until return: another thread using this channel for the same request would wait for the
    // same type and could take this answer.
    Hold hold(g_ac2);
    if (!hold.ok()) return -1;
    if (SendNoWait(qid, &m, sizeof m) != 0) {
        // The queue's own figures are logged to show whether it was full: a byte count close to
        // the maximum means the records are not being read.
        struct msqid_ds ds;
        int r = msgctl(qid, IPC_STAT, &ds);
        if (r != 0)
            CAM_ERR("msgctl return %d, errno=%d, err=%s\n\n", r, errno, strerror(errno));
        else
            CAM_ERR("t[s msg count=%d, size=%d, max=%d\n\n", static_cast<int>(ds.msg_qnum),
                    static_cast<int>(ds.__msg_cbytes), static_cast<int>(ds.msg_qbytes));
        return -1;
    }
    // The first look comes right after the send, the second after one sleep. A record with another
    // command is removed from the queue and uses up an attempt, and the sleep follows the last
    // miss too, before the timeout is logged.
    for (int attempt = 0; attempt < 2; ++attempt) {
        NotifyMsgBuf reply;
        if (RecvNoWait(qid, type, &reply, sizeof reply) >= 0) {
            if (reply.cmd == 1073) {
                memcpy(state140, reply.data, P2P_LOGIN_STATE_SIZE);
                return reply.result;
            }
            CAM_ERR("got invalid msg response, cmd=%d\n\n", reply.cmd);
        }
        camcore::PollSleep(1000000);
    }
    CAM_ERR("got tps msg response timeout\n\n");
    return -1;
}

int P2pMsgVideoCaptureChange(void) { return Bare(__FUNCTION__, g_p2p, PROC_P2P, 524, OnFail::kRetry); }

// The text is cut to what fits in m.data with its NUL; null text is sent as an empty field.
int P2pMsgNotifyTimeZoneChange(const char* tz_text) {
    NotifyMsgBuf m = Fill(PROC_P2P, 1052);
    CopyText(reinterpret_cast<char*>(m.data), sizeof m.data, tz_text);
    return Send(__FUNCTION__, g_p2p, m, OnFail::kRetryOrRestart);
}

int P2pMsgTestMcu(void) { return Bare(__FUNCTION__, g_p2p, PROC_P2P, 1130, OnFail::kRetry); }

int P2pMsgAdvancePtzState(int state) {
    NotifyMsgBuf m = Fill(PROC_P2P, 1139);
    m.word12 = state;
    return Send(__FUNCTION__, g_p2p, m, OnFail::kRetry);
}

int P2pMsgNotifiyPresetListChange(void) { return Bare(__FUNCTION__, g_p2p, PROC_P2P, 1144, OnFail::kRetry); }
int P2pMsgNotifyPtzStatusChange(void) { return Bare(__FUNCTION__, g_p2p, PROC_P2P, 1146, OnFail::kRetry); }
int P2pMsgNotifyHumanTrackStatusChange(void) { return Bare(__FUNCTION__, g_p2p, PROC_P2P, 1152, OnFail::kRetry); }
int P2pMsgNotifyHumanTrackModeChange(void) { return Bare(__FUNCTION__, g_p2p, PROC_P2P, 1153, OnFail::kRetry); }
int P2pMsgGetLsaAccountInfo(void) { return -1; }
int P2pMsgRegisterLsaAccount(void) { return -1; }

// Stores exactly P2P_LOGIN_STATE_SIZE bytes, so the caller's buffer must hold that many. The old
// content is truncated at open; if the write then fails, the short file left behind is refused by
// P2pReadLoginStatus.
int P2pWriteLoginStatus(const void* state140) {
    if (!state140) return -1;
    // Not through a link someone placed there, and readable by us only.
    int fd = open(P2P_LOGIN_STATUS_FILE, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        CAM_ERR("open %s failed.\n\n", P2P_LOGIN_STATUS_FILE);
        return -1;
    }
    // The mode given to open counts only when the file is created, so fchmod sets it on an
    // existing file before any state is written. A partial write counts as a failure.
    int r = fchmod(fd, 0600) == 0 && write(fd, state140, P2P_LOGIN_STATE_SIZE) == P2P_LOGIN_STATE_SIZE ? 0 : -1;
    // A delayed write error may first show up at close, so its result counts as well.
    if (close(fd) != 0) r = -1;
    return r;
}

int P2pReadLoginStatus(void* state140) {
    if (!state140) return -1;
    // Cleared before the open, so a caller that ignores the -1 finds zeros and not its old buffer
    // contents.
    memset(state140, 0, P2P_LOGIN_STATE_SIZE);
    int fd = open(P2P_LOGIN_STATUS_FILE, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        CAM_ERR("open %s failed.\n\n", P2P_LOGIN_STATUS_FILE);
        return -1;
    }
    ssize_t n = read(fd, state140, P2P_LOGIN_STATE_SIZE);
    close(fd);
    // A short file and a read error, where n is -1, both end here. Extra bytes in a longer file
    // are not noticed.
    if (n != P2P_LOGIN_STATE_SIZE) {
        memset(state140, 0, P2P_LOGIN_STATE_SIZE);  // no half state
        CAM_ERR("read failed.\n\n");
        return -1;
    }
    return 0;
}

// Only sends the request: 0 means that it was queued, and no answer is read here.
int WebMsgGetRelayStatus(const char* text) { return WebSend(__FUNCTION__, 1116, text); }

int WebMsgNotifyTimeZoneChange(const char* tz_text) {
    printf("WebMsgNotifyTimeZoneChange tzName=%s\n", tz_text ? tz_text : "");
    // Stdout is buffered when it is not a terminal, so the line is pushed out before the send.
    fflush(stdout);
    return WebSend(__FUNCTION__, 1052, tz_text);
}

}  // extern "C"
