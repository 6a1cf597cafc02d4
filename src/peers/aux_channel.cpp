// Auxiliary server channel: queue 6, pan/tilt XML commands, fixed records,
// and the three requests that wait for the auxiliary server.
#include <sys/ipc.h>
#include <sys/msg.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "camcore/peers.h"
#include "diag/clock.h"
#include "diag/log.h"
#include "peers/aux_answer.h"
#include "peers/peer_channel.h"

namespace camcore {
namespace peers {
namespace {

// Sends fixed-size records to the auxiliary server over a message queue and, for some requests,
// takes the answer from the same queue. AuxMsgDrvInit has to open g_aux first; until then commands
// return -1. A command starts from a zeroed record made by Fill, and OneWay, Polled or
// AuxMsgPTZCmdWait sends it without blocking under a Hold on g_aux. Waiting requests put this
// process's index in src and receive by that index as the message type. The pan/tilt helpers build
// XML text and go through the same paths.
Channel g_aux;
// Counts the failures passed to ReportFailure; failed sends in Polled are not among them.
std::atomic<int> g_fail_count{0};

}  // namespace

size_t CopyAnswerText(char* out, const uint8_t* area512) {
    // The area may lack a NUL, so the search is bounded; stopping one short leaves room for ours.
    size_t n = strnlen(reinterpret_cast<const char*>(area512), MAX_AUX_MESSAGE - 1);
    memcpy(out, area512, n);
    out[n] = '\0';
    return n;
}

namespace {
// One decimal int as "%d" reads it (leading blanks, a sign); false past int.
bool ReadInt(const char* s, const char** end, int* out) {
    // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
    // spoil a good number.
    errno = 0;
    char* e = nullptr;
    long v = strtol(s, &e, 10);
    if (e == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    *end = e;
    return true;
}
}  // namespace

// "12,-7" reads 12, finds the comma right behind it, then reads -7. Blanks may precede a number
// but not the comma, and text after the second number is not looked at. x and y are written after
// both reads succeed.
bool ParsePosition(const char* text, int* x, int* y) {
    int a = 0, b = 0;
    const char* p = nullptr;
    if (!text || !ReadInt(text, &p, &a) || *p != ',' || !ReadInt(p + 1, &p, &b)) return false;
    *x = a;
    *y = b;
    return true;
}

namespace {

// Zeroing the whole record keeps stack contents out of the queue and leaves unused data bytes at
// 0. src is 0 for one-way commands and our own index when an answer is wanted.
AuxMsgBuf Fill(int cmd, int src) {
    AuxMsgBuf m;
    memset(&m, 0, sizeof m);
    m.type = PROC_AUX;
    m.src = src;
    m.cmd = cmd;
    return m;
}

void ReportFailure(const char* caller, int type) {
    // Saved first, because the logging call may change errno.
    int e = errno;
    // Read before the increment below, so the first failure is logged with count 0.
    int count = g_fail_count.load();
    CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "msgsnd to %d errno=%d, err info=%s, fail cnt=%d\n\n", type, e, strerror(e),
               count);
    ++g_fail_count;
}

// A result of 0 says that the record was queued, not that the server has acted on it.
int OneWay(const char* caller, const AuxMsgBuf& m) {
    if (!g_aux.open()) return -1;
    Hold hold(g_aux);
    if (!hold.ok()) return -1;
    if (SendNoWait(g_aux.qid.load(), &m, sizeof m) != 0) {
        ReportFailure(caller, m.type);
        return -1;
    }
    return 0;
}

// The value goes into the first four data bytes in the machine's own byte order.
int Word(const char* caller, int cmd, uint32_t v) {
    AuxMsgBuf m = Fill(cmd, 0);
    memcpy(m.data, &v, sizeof v);
    return OneWay(caller, m);
}

// n must not exceed the data area, and data must point to at least n bytes; the callers pass fixed
// sizes.
int Bytes(const char* caller, int cmd, const void* data, size_t n) {
    if (!data) return -1;
    AuxMsgBuf m = Fill(cmd, 0);
    memcpy(m.data, data, n);
    return OneWay(caller, m);
}

// There is no XmlFits check here: the limit is the data area's size, passed to CopyText.
int Text(const char* caller, int cmd, const char* text) {
    AuxMsgBuf m = Fill(cmd, 0);
    CopyText(reinterpret_cast<char*>(m.data), sizeof m.data, text);
    return OneWay(caller, m);
}

// The XML checks shared by the XML commands: false (after printing) for a
// null text or one that does not fit the data area.
bool XmlFits(const char* caller, const char* xml) {
    if (!xml) {
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "xml cmd = NULL!\n\n");
        return false;
    }
    // Looking one byte past the limit is enough to tell a full text from one that is too long.
    size_t len = strnlen(xml, MAX_AUX_MESSAGE + 1);
    if (len > MAX_AUX_MESSAGE) {
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "xml cmd len=%d is longer then MAX_AUX_MESSAGE=%d!\n\n",
                   static_cast<int>(strlen(xml)), MAX_AUX_MESSAGE);
        return false;
    }
    return true;
}

// A text of 512 characters fills the data area without its NUL.
AuxMsgBuf XmlRecord(const char* xml, int src) {
    // 120 is also the command number that answers to XML requests must carry.
    AuxMsgBuf m = Fill(120, src);
    memcpy(m.data, xml, strnlen(xml, MAX_AUX_MESSAGE));
    return m;
}

// Answers are taken by our index; 0 or less would take any record.
bool CanWait(const char* caller) {
    if (g_aux.index.load() > 0) return true;
    CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "process index %d cannot take answers\n\n", g_aux.index.load());
    return false;
}

// Removes answers left over from a request that gave up waiting. They could carry the same command
// number and pass for the new answer. It has to run before the send, or it might remove the real
// one.
void DropStale(int qid, long type) {
    AuxMsgBuf junk;
    while (RecvNoWait(qid, type, &junk, sizeof junk) >= 0)
        CAM_ERR("drop stale answer, cmd=%d result=%d\n\n", junk.cmd, junk.result);
}

// Called after a failed send, to show whether the queue is full: messages held, bytes held and the
// byte limit.
void ReportQueue(const char* caller, int qid) {
    struct msqid_ds ds;
    int r = msgctl(qid, IPC_STAT, &ds);
    if (r != 0) {
        int e = errno;
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "msgctl return %d, errno=%d, err=%s\n\n", r, e, strerror(e));
        return;
    }
    CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "aux msg count=%d, size=%d, max=%d\n\n", static_cast<int>(ds.msg_qnum),
               static_cast<int>(ds.__msg_cbytes), static_cast<int>(ds.msg_qbytes));
}

// Sends the request and polls `attempts` times, a second apart, for the
// answer to its command; the answer in *reply and its result (*answered
// set), or -1.
int Polled(const char* caller, AuxMsgBuf m, int attempts, AuxMsgBuf* reply, bool* answered) {
    *answered = false;
    // Both checks come before anything is sent, so no request goes out whose answer could not be
    // received.
    if (!g_aux.open() || !CanWait(caller)) return -1;
    const int qid = g_aux.qid.load();
    const long type = g_aux.index.load();
    Hold hold(g_aux);
    if (!hold.ok()) return -1;
    DropStale(qid, type);
    if (SendNoWait(qid, &m, sizeof m) != 0) {
        ReportQueue(caller, qid);
        return -1;
    }
    // With two attempts it looks at once and again after a second, then sleeps a last second
    // before giving up.
    for (int i = 0; i < attempts; ++i) {
        if (RecvNoWait(qid, type, reply, sizeof *reply) >= 0) {
            // An answer to another command is logged and lost, and uses up one attempt.
            if (reply->cmd == m.cmd) {
                *answered = true;
                // The server's own result may be -1 as well, so callers must test *answered to
                // know whether *reply was filled.
                return reply->result;
            }
            CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "got invalid msg response, cmd=%d\n\n", reply->cmd);
        }
        camcore::PollSleep(1000000);
    }
    CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "got ptz msg response timeout\n\n");
    return -1;
}

// x and y are zeroed first, so they hold 0 after a failure; either may be null. A nonzero result
// is passed on without reading the text. An answer that does not parse is logged and returns 0
// with both at 0.
int Position(const char* caller, const char* xml, int* x, int* y) {
    if (x) *x = 0;
    if (y) *y = 0;
    char reply[MAX_AUX_MESSAGE];
    int r = AuxMsgPTPCmdWaitRsp(xml, reply);
    if (r != 0) return r;
    int a = 0, b = 0;
    if (ParsePosition(reply, &a, &b)) {
        if (x) *x = a;
        if (y) *y = b;
    } else {
        CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "bad position answer\n\n");
    }
    return 0;
}

// flag is a pointer so that a flag of 0 can be told from no flag element. The two numbers go into
// the panspeed and tiltspeed elements even for commands such as movexy, whose callers pass x and
// y.
int Move(const char* cmd, int pan, int tilt, const int* flag) {
    char xml[MAX_AUX_MESSAGE];
    if (flag)
        snprintf(xml, sizeof xml,
                 "<xml>\n<cmd>%s</cmd>\n<panspeed>%d</panspeed>\n<tiltspeed>%d</tiltspeed>\n<flag>%d</flag>\n</xml>\n",
                 cmd, pan, tilt, *flag);
    else
        snprintf(xml, sizeof xml, "<xml>\n<cmd>%s</cmd>\n<panspeed>%d</panspeed>\n<tiltspeed>%d</tiltspeed>\n</xml>\n",
                 cmd, pan, tilt);
    return AuxMsgPTZCmd(xml);
}

}  // namespace
}  // namespace peers
}  // namespace camcore

using namespace camcore::peers;

extern "C" {

int AuxMsgDrvInit(unsigned process_index) { return g_aux.Init(PROC_AUX, process_index, __FUNCTION__) ? 0 : -1; }

int AuxMsgDrvRelease(void) {
    g_aux.Release();
    return 0;
}

int AuxMsgPTZCmd(const char* xml) {
    if (!g_aux.open()) return -1;
    if (!XmlFits(__FUNCTION__, xml)) return -1;
    return OneWay(__FUNCTION__, XmlRecord(xml, 0));
}

// Blocks until an answer to command 120 comes or the receive fails; there is no time limit, unlike
// AuxMsgPTPCmdWaitRsp.
int AuxMsgPTZCmdWait(const char* xml) {
    if (!g_aux.open() || !CanWait(__FUNCTION__)) return -1;
    if (!XmlFits(__FUNCTION__, xml)) return -1;
    const int qid = g_aux.qid.load();
    const long type = g_aux.index.load();
    AuxMsgBuf m = XmlRecord(xml, static_cast<int>(type));
    Hold hold(g_aux);
    if (!hold.ok()) return -1;
    DropStale(qid, type);
    if (SendNoWait(qid, &m, sizeof m) != 0) {
        ReportFailure(__FUNCTION__, m.type);
        return -1;
    }
    // Answers to other commands are logged and dropped, and the wait goes on.
    for (;;) {
        AuxMsgBuf reply;
        if (RecvWait(qid, type, &reply, sizeof reply) < 0) {
            int e = errno;
            CAM_ERR("msgrcv failed, errno=%d, err info=%s\n\n", e, strerror(e));
            return -1;
        }
        // The answer's result field is not looked at: 0 means that the server answered.
        if (reply.cmd == 120) return 0;
        CAM_ERR("got invalid msg response, cmd=%d\n\n", reply.cmd);
    }
}

// reply may be null; otherwise it needs 512 bytes. It is left untouched when no answer arrives in
// two attempts.
int AuxMsgPTPCmdWaitRsp(const char* xml, char* reply) {
    if (!g_aux.open()) return -1;
    if (!XmlFits(__FUNCTION__, xml)) return -1;
    AuxMsgBuf answer;
    bool answered = false;
    int r = Polled(__FUNCTION__, XmlRecord(xml, g_aux.index.load()), 2, &answer, &answered);
    // answer is uninitialised unless answered is set, so this check must precede any use of it.
    if (!answered) return -1;
    // The answer's text may fill all 512 bytes: keep 511 and a NUL.
    if (reply) CopyAnswerText(reply, answer.data);
    return r;
}

int AuxMsgGetPtzUserConfig(void* buffer, unsigned length) {
    if (!g_aux.open()) return -1;
    AuxMsgBuf answer;
    bool answered = false;
    int r = Polled(__FUNCTION__, Fill(1106, g_aux.index.load()), 3, &answer, &answered);
    if (!answered) return -1;
    // A length beyond the data area is cut to it, and the rest of the caller's buffer keeps its
    // contents.
    if (buffer) memcpy(buffer, answer.data, length > sizeof answer.data ? sizeof answer.data : length);
    return r;
}

// Exactly 68 bytes are read from the pointer; null gives -1.
int AuxMsgPTZCmdTransData(const void* data68) { return Bytes(__FUNCTION__, 121, data68, 68); }
int AuxMsgPTZSpeedReset(void) { return OneWay(__FUNCTION__, Fill(122, 0)); }
int AuxMsgPTZCallPosition(unsigned preset) { return Word(__FUNCTION__, 123, preset); }

// The count takes the first four data bytes and the payload follows: three bytes land at offsets 4
// to 6. Null is accepted with a count of 0, and more than 64 bytes are refused.
int AuxMsgThermalImagerCmd(const void* bytes, unsigned count) {
    if (count > 64 || (!bytes && count)) return -1;
    AuxMsgBuf m = Fill(125, 0);
    uint32_t n = count;
    memcpy(m.data, &n, sizeof n);
    if (n) memcpy(m.data + 4, bytes, n);
    return OneWay(__FUNCTION__, m);
}

int AuxMsgNotifyZoomMultiple(unsigned multiple) { return Word(__FUNCTION__, 126, multiple); }
int AuxMsgPTZCmdAfData(const void* data68) { return Bytes(__FUNCTION__, 127, data68, 68); }

// Stamps the alarm with the local time of the call. Null detail leaves its 220 bytes at zero.
int AuxMsgReportAlarm_ex(unsigned first, unsigned second, unsigned third, const void* detail220, const char* text) {
    AlarmEventRecord r;
    memset(&r, 0, sizeof r);
    time_t now = time(nullptr);
    struct tm t;
    // If the conversion fails, the date and time fields stay 0 and the alarm is still sent.
    if (localtime_r(&now, &t)) {
        r.year = t.tm_year + 1900;
        r.month = t.tm_mon + 1;
        r.day = t.tm_mday;
        r.hour = t.tm_hour;
        r.minute = t.tm_min;
        r.second = t.tm_sec;
    }
    r.first = first;
    r.second_word = second;
    r.third = third;
    if (detail220) memcpy(r.detail, detail220, sizeof r.detail);
    CopyText(r.text, sizeof r.text, text);
    AuxMsgBuf m = Fill(131, 0);
    memcpy(m.data, &r, sizeof r);
    return OneWay(__FUNCTION__, m);
}

int AuxMsgReportAlarm(unsigned first, unsigned second, unsigned third, const void* detail220) {
    return AuxMsgReportAlarm_ex(first, second, third, detail220, nullptr);
}

int AuxMsgNotifySDCardPlugedIn(const char* text) { return Text(__FUNCTION__, 5, text); }
int AuxMsgNotifyTimeZoneChange(const char* tz_text) { return Text(__FUNCTION__, 1052, tz_text); }

// Two 4-byte words, at offsets 0 and 4 of the data area.
int AuxMsgSetPtzDirection(unsigned first, unsigned second) {
    AuxMsgBuf m = Fill(1103, 0);
    memcpy(m.data, &first, 4);
    memcpy(m.data + 4, &second, 4);
    return OneWay(__FUNCTION__, m);
}

int AuxMsgNotifyHVflipChange(const char* text) { return Text(__FUNCTION__, 1113, text); }
int AuxMsgNotifyVideoOsdTitleChange(const char* title) { return Text(__FUNCTION__, 1114, title); }
int AuxMsgSetPrivacyProtection(unsigned value) { return Word(__FUNCTION__, 1118, value); }
// The command takes no argument; its data word is fixed at 1.
int AuxMsgNotifyFakeResolutionChange(void) { return Word(__FUNCTION__, 1131, 1); }
// result500 must point to 500 readable bytes, as all of them are copied.
int AuxMsgReportPingDomainsResult(const void* result500) { return Bytes(__FUNCTION__, 1136, result500, 500); }
int AuxMsgTestPtzLedIRcut(unsigned value) { return Word(__FUNCTION__, 1141, value); }
int AuxMsgPtzFirmwareUpdate(const char* path) { return Text(__FUNCTION__, 1154, path); }

int AuxMsgPTZMove(int pan, int tilt) { return Move("moveto", pan, tilt, nullptr); }
int AuxMsgPTZMoveEx(int pan, int tilt, int flag) { return Move("moveto", pan, tilt, &flag); }
int AuxMsgPTZ3DMovePoint(int pan, int tilt) { return Move("move3DPoint", pan, tilt, nullptr); }
int AuxMsgPTZToXY(int x, int y) { return Move("movexy", x, y, nullptr); }
int AuxMsgPTZToStepXY(int x, int y) { return Move("movestepxy", x, y, nullptr); }

// Waits through Position, so a call can take about two seconds when no answer comes.
int AuxMsgPTZGetXY(int* x, int* y) { return Position(__FUNCTION__, "<xml>\n<cmd>getxy</cmd></xml>\n", x, y); }
int AuxMsgPTZGetStepXY(int* x, int* y) {
    return Position(__FUNCTION__, "<xml>\n<cmd>getstepxy</cmd></xml>\n", x, y);
}

}  // extern "C"
