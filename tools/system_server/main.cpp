// Reference system server (mainctrl on a test device).
//
//   system_server [-v] [-i idle-seconds] [-c DOCUMENT]
//
// Creates queue 1 and the system shared segment, takes records of type 1 and
// answers the commands of commands.h: the reply is the request record with
// its type set to the source, the command and reserved word unchanged, the
// result and the reply data length set, and the reply data in the requester's
// slot at the request's offset.  It publishes the shared configuration
// segment from "/mnt/nand/config.xml" (or DOCUMENT, which 9006 then answers
// with) before it serves, and answers the library's commands through
// serve.cpp.  Unknown commands are
// answered with -1; records with source 0 are one-way and get no answer.
// Logins check the accounts of the configuration (passwords compared in
// constant time; an account without a password never logs in), sessions are
// 128 random bits from getrandom, forgotten after -i seconds unused (600).
// The first password goes into "/mnt/nand/config.xml" before the server
// starts, as an Account of UserConfig (the clear or the enciphered form).
// Device commands are answered 0 and logged; alarm reports are logged.
// Every request of the library's commands is logged as one line (cmd, src,
// result, length; never a password, session id or document).
// Delayed answers (9005) are kept aside, so one slow request never holds up
// the requests of other processes.  -v prints one line per request.  SIGTERM
// stops it.
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include "camcore/config.h"
#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/sysreq.h"
#include "commands.h"
#include "serve.h"

#include <ixml.h>

namespace {

volatile sig_atomic_t g_stop = 0;
int g_qid = -1;

// Queue 1 records in the kernel's form, the 32-bit type widened to a long;
// the public calls block, and the server must not.
struct KernelRecord {
    long mtype;
    char body[SYSMSG_RECORD_SIZE - 4];
};

int SendRecord(const SystemMsgBuf& m, int flags) {
    KernelRecord k;
    k.mtype = m.type;
    memcpy(k.body, reinterpret_cast<const char*>(&m) + 4, sizeof k.body);
    return msgsnd(g_qid, &k, sizeof k.body, flags);
}

ssize_t ReceiveRecord(SystemMsgBuf* m, int flags) {
    KernelRecord k;
    ssize_t n = msgrcv(g_qid, &k, sizeof k.body, PROC_SYSTEM, flags);
    if (n < 0) return n;
    m->type = static_cast<int32_t>(k.mtype);
    memcpy(reinterpret_cast<char*>(m) + 4, k.body, static_cast<size_t>(n));
    return n;
}

// Documents carry GB2312 bytes that ixml would refuse: each byte from 0x80
// goes to it as the Latin-1 character of that value.
bool WellFormed(const std::string& text) {
    std::string wide;
    for (unsigned char c : text) {
        if (c == '\0') break;
        if (c < 0x80) {
            wide.push_back(static_cast<char>(c));
        } else {
            wide.push_back(static_cast<char>(0xC0 | (c >> 6)));
            wide.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    IXML_Document* doc = nullptr;
    if (ixmlParseBufferEx(wide.c_str(), &doc) != IXML_SUCCESS) {
        if (doc) ixmlDocument_free(doc);
        return false;
    }
    ixmlDocument_free(doc);
    return true;
}

void OnTerm(int) {
    g_stop = 1;
    // Wakes the receive should the signal come just before it; command 0 is
    // never answered.
    SystemMsgBuf wake;
    memset(&wake, 0, sizeof wake);
    wake.type = PROC_SYSTEM;
    SendRecord(wake, IPC_NOWAIT);
}

bool RangeOk(const SystemMsgBuf& m, int length) {
    return length >= 0 && length <= SYSMSG_SLOT_BYTES && m.offset >= 0 &&
           static_cast<unsigned long long>(m.offset) + static_cast<unsigned>(length) <= ShmCurrentSize();
}

// Request data of m from the slot; false when its range is not a slot.
bool ReadRequest(const SystemMsgBuf& m, std::string* out) {
    if (!RangeOk(m, m.length)) return false;
    out->assign(static_cast<size_t>(m.length), '\0');
    return m.length == 0 || ShmRead(m.offset, &(*out)[0], m.length) == 0;
}

// Puts reply data into the requester's slot; the result to answer with.
int WriteReply(SystemMsgBuf* m, const std::string& data) {
    m->length = 0;
    if (!RangeOk(*m, static_cast<int>(data.size()))) return -1;
    if (!data.empty() && ShmWrite(m->offset, data.data(), static_cast<int>(data.size())) != 0) return -1;
    m->length = static_cast<int>(data.size());
    return 0;
}

void SleepMs(unsigned ms) {
    struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (!g_stop && nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::string g_config = kRefDefaultConfig;

// Answers due later (9005), in no particular order.
struct Pending {
    uint64_t due_ms;
    SystemMsgBuf reply;
};
std::vector<Pending> g_pending;
bool g_verbose = false;

// Sends the answer, waiting up to a second for queue space: the clients
// drain their replies meanwhile, and a server blocked for good on a full queue
// would never take the requests that fill it.
void SendReply(SystemMsgBuf m) {
    m.type = m.src;
    for (int tries = 0;; ++tries) {
        if (SendRecord(m, IPC_NOWAIT) == 0) return;
        if ((errno != EAGAIN && errno != EINTR) || tries >= 100 || g_stop) break;
        SleepMs(10);
    }
    fprintf(stderr, "system_server: reply to %d dropped: %s\n", m.src, strerror(errno));
}

// Sends the delayed answers that are due; milliseconds to the next one, or
// -1 when none waits.
long SendDue() {
    long next = -1;
    uint64_t now = GetCurrentTimeStamp_u64();
    for (size_t i = 0; i < g_pending.size();) {
        if (g_pending[i].due_ms <= now) {
            if (g_verbose)
                printf("system_server: cmd=%d src=%d seq=%u -> answered late result=%d\n", g_pending[i].reply.cmd,
                       g_pending[i].reply.src, g_pending[i].reply.reserved, g_pending[i].reply.result);
            SendReply(g_pending[i].reply);
            g_pending[i] = g_pending.back();
            g_pending.pop_back();
            continue;
        }
        long left = static_cast<long>(g_pending[i].due_ms - now);
        if (next < 0 || left < next) next = left;
        ++i;
    }
    return next;
}

// Fills result, length and flag of the reply; false when no answer is due.
bool Handle(SystemMsgBuf* m) {
    std::string data;
    switch (m->cmd) {
    case kRefPing:
        m->result = 0;
        m->length = 0;
        return true;
    case kRefDeviceTime: {
        char text[32] = "";
        time_t now = time(nullptr);
        struct tm tm;
        localtime_r(&now, &tm);
        strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
        m->flag = 1;
        m->result = WriteReply(m, text);
        return true;
    }
    case kRefUpper:
        if (!ReadRequest(*m, &data)) {
            m->result = -1;
            m->length = 0;
            return true;
        }
        for (char& c : data) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        m->result = WriteReply(m, data);
        return true;
    case kRefSilent:
        return false;
    case kRefDelayed: {
        int ms = m->flag < 0 ? 0 : m->flag > 10000 ? 10000 : m->flag;
        m->result = 0;
        m->length = 0;
        if (ms == 0 || m->src <= 0) return true;
        g_pending.push_back(Pending{GetCurrentTimeStamp_u64() + static_cast<uint64_t>(ms), *m});
        return false;
    }
    case kRefGetConfig:
        if (m->flag == 0) {
            m->result = -1;
            m->length = 0;
            return true;
        }
        m->flag = 1;
        m->result = WriteReply(m, g_config);
        return true;
    case kRefFail:
        m->result = m->flag < 0 ? m->flag : -5;
        m->length = 0;
        return true;
    case kRefSetConfig:
        m->result = -1;
        if (m->flag == 1 && ReadRequest(*m, &data) && WellFormed(data)) {
            g_config = data;
            m->result = 0;
        }
        m->length = 0;
        return true;
    default:
        if (ServeLibraryCommand(m)) return true;
        m->result = -1;
        m->length = 0;
        return true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* document = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-v") == 0) g_verbose = true;
        else if (strcmp(argv[i], "-i") == 0 && i + 1 < argc) ServeSetIdleSeconds(static_cast<unsigned>(atoi(argv[++i])));
        else if (strcmp(argv[i], "-c") == 0 && i + 1 < argc) document = argv[++i];
    }
    if (document) {
        char* text = GetConfigXml(document);
        if (text == nullptr) {
            fprintf(stderr, "system_server: %s cannot be read\n", document);
            return 1;
        }
        g_config = text;
        free(text);
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnTerm;  // no SA_RESTART: the receive returns EINTR
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    g_qid = MsgInit(PROC_SYSTEM);
    if (g_qid < 0 || ShmInit(PROC_SYSTEM) < 0) {
        fprintf(stderr, "system_server: cannot open queue 1 or the system shared memory\n");
        return 1;
    }
    // Readers of the configuration wait for the ready word.
    if (!ServePublishConfig(document))
        fprintf(stderr, "system_server: cannot publish the shared configuration\n");
    printf("system_server: serving queue %d (pid %d)\n", g_qid, static_cast<int>(getpid()));

    while (!g_stop) {
        long wait_ms = SendDue();
        SystemMsgBuf m;
        memset(&m, 0, sizeof m);
        // With answers pending, look at the queue every millisecond at most.
        int flags = MSG_NOERROR | (wait_ms >= 0 ? IPC_NOWAIT : 0);
        if (ReceiveRecord(&m, flags) < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOMSG) {
                SleepMs(wait_ms > 1 ? 1 : static_cast<unsigned>(wait_ms));
                continue;
            }
            fprintf(stderr, "system_server: receive failed: %s\n", strerror(errno));
            return 1;
        }
        if (m.cmd == 0) continue;
        bool answer = Handle(&m) && m.src > 0;
        if (g_verbose || m.cmd < kRefPing)
            printf("system_server: cmd=%d src=%d seq=%u -> %s result=%d length=%d\n", m.cmd, m.src, m.reserved,
                   answer                  ? "answered"
                   : m.cmd == kRefDelayed ? "answer later"
                                           : "not answered",
                   m.result, m.length);
        if (answer) SendReply(m);
    }
    printf("system_server: stopped\n");
    return 0;
}
