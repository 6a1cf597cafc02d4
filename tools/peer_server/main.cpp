// peer_server: the reference peer at the far end of a library channel.
//
//   peer_server media|record|aux|proto [-q QUEUE] [-l LOG] [-o CMD:ACTION[:ARG]]...
//
//   media   queue 2, 264-byte records; creates the media data area and, once
//           ready, "/tmp/flag.mediaserver.starup"; answers the commands
//           that wait for a reply (340 with the PWM value 77 at offset 24)
//   record  queue 5, 1040- and 532-byte records; answers 5, 6 and 9
//   aux     queue 6, 532-byte records; answers 120 from a non-zero source
//           (text "12,-7") and 1106 (bytes 0, 1, 2, ...)
//   proto   one protocol queue (-q 3, 7, 8, 9, 12, 15 or 16; default 9);
//           on 12 answers 1073 with a 140-byte login state (bytes 0x40+i)
//
// Every record taken is logged as one line:
//   <role> cmd=<n> src=<n> len=<bytes> raw=<hex of the record> [area=<hex>]
// area is the media data area's payload (offset 16 set, its length at 20).
// The peer only records what it is given: paths and values are never used.
//
// Scripted answers (-o), per command number or '*' for all:
//   delay:MS   answer after MS milliseconds      silent      never answer
//   wrong      answer with the command plus 1000 result:N    answer N
//   stale      first a reply to another command, then the real one
//
// Stops on SIGTERM or SIGINT.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "camcore/peers.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

enum class Role { kMedia, kRecord, kAux, kProto };

struct Action {
    enum Kind { kAnswer, kDelay, kSilent, kWrong, kResult, kStale } kind = kAnswer;
    int arg = 0;
};

struct Options {
    Role role = Role::kMedia;
    const char* role_name = "media";
    int queue = -1;
    FILE* log = stdout;
    std::map<int, Action> actions;  // key -1: every command
    bool any = false;
    Action all;
};

Options g_opt;

// Commands of the media server that callers wait on.
bool MediaAnswers(int cmd) {
    static const int kWithReply[] = {257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271,
                                     272, 273, 274, 275, 276, 277, 279, 280, 281, 282, 283, 284, 285, 286, 287,
                                     288, 289, 290, 291, 292, 298, 302, 303, 304, 307, 308, 309, 310, 311, 313,
                                     314, 319, 320, 321, 325, 326, 327, 328, 330, 336, 340};
    for (int c : kWithReply)
        if (c == cmd) return true;
    return false;
}

std::string Hex(const void* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n);
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        s.push_back(kDigits[b[i] >> 4]);
        s.push_back(kDigits[b[i] & 15]);
    }
    return s;
}

int32_t Word(const unsigned char* r, size_t off) {
    int32_t v;
    memcpy(&v, r + off, 4);
    return v;
}
void SetWord(unsigned char* r, size_t off, int32_t v) { memcpy(r + off, &v, 4); }

bool ParseAction(const char* action) {
    std::string s(action);
    size_t c1 = s.find(':');
    if (c1 == std::string::npos) return false;
    std::string cmd = s.substr(0, c1), rest = s.substr(c1 + 1), arg;
    size_t c2 = rest.find(':');
    if (c2 != std::string::npos) {
        arg = rest.substr(c2 + 1);
        rest = rest.substr(0, c2);
    }
    Action a;
    if (rest == "delay") a.kind = Action::kDelay;
    else if (rest == "silent") a.kind = Action::kSilent;
    else if (rest == "wrong") a.kind = Action::kWrong;
    else if (rest == "result") a.kind = Action::kResult;
    else if (rest == "stale") a.kind = Action::kStale;
    else return false;
    a.arg = atoi(arg.c_str());
    if (cmd == "*") {
        g_opt.any = true;
        g_opt.all = a;
    } else {
        g_opt.actions[atoi(cmd.c_str())] = a;
    }
    return true;
}

Action ActionFor(int cmd) {
    auto it = g_opt.actions.find(cmd);
    if (it != g_opt.actions.end()) return it->second;
    return g_opt.any ? g_opt.all : Action();
}

// The offset of the result word on this queue.
size_t ResultOffset() { return g_opt.role == Role::kMedia || g_opt.role == Role::kRecord ? 12 : 16; }

// Fills the reply data of an answer (the request's bytes otherwise).
void FillAnswer(unsigned char* r, int cmd) {
    if (g_opt.role == Role::kMedia && cmd == 340) SetWord(r, 24, 77);
    if (g_opt.role == Role::kAux && cmd == 120) {
        memset(r + 20, 0, 512);
        strcpy(reinterpret_cast<char*>(r + 20), "12,-7");
    }
    if (g_opt.role == Role::kAux && cmd == 1106)
        for (int i = 0; i < 512; ++i) r[20 + i] = static_cast<unsigned char>(i);
    if (g_opt.role == Role::kProto && cmd == 1073)
        for (int i = 0; i < P2P_LOGIN_STATE_SIZE; ++i) r[20 + i] = static_cast<unsigned char>(0x40 + i);
}

bool Answers(const unsigned char* r) {
    int cmd = Word(r, 8), src = Word(r, 4);
    switch (g_opt.role) {
    case Role::kMedia: return MediaAnswers(cmd);
    case Role::kRecord: return cmd == 5 || cmd == 6 || cmd == 9;
    case Role::kAux: return (cmd == 120 && src != 0) || cmd == 1106;
    case Role::kProto: return g_opt.queue == PROC_AC2 && cmd == 1073;
    }
    return false;
}

void Answer(int qid, unsigned char* r, unsigned size) {
    int cmd = Word(r, 8), src = Word(r, 4);
    Action a = ActionFor(cmd);
    if (a.kind == Action::kSilent) return;
    if (a.kind == Action::kDelay) usleep(static_cast<useconds_t>(a.arg) * 1000);
    SetWord(r, 0, src);
    SetWord(r, ResultOffset(), a.kind == Action::kResult ? a.arg : 0);
    FillAnswer(r, cmd);
    if (a.kind == Action::kStale) {
        SetWord(r, 8, cmd - 1);
        MsgSend(qid, r, size);
        SetWord(r, 8, cmd);
    }
    if (a.kind == Action::kWrong) SetWord(r, 8, cmd + 1000);
    MsgSend(qid, r, size);
}

bool IsWeb() { return g_opt.role == Role::kProto && g_opt.queue == PROC_WEB; }

void Log(const unsigned char* r, size_t n) {
    // The web record has no source word: its command is at offset 4.
    const int cmd = IsWeb() ? Word(r, 4) : Word(r, 8), src = IsWeb() ? 0 : Word(r, 4);
    std::string line = std::string(g_opt.role_name) + " cmd=" + std::to_string(cmd) + " src=" + std::to_string(src) +
                       " len=" + std::to_string(n) + " raw=" + Hex(r, n);
    if (g_opt.role == Role::kMedia && Word(r, 16) == 1) {
        int len = Word(r, 20);
        if (Word(r, 8) == 327) len = 496;  // the whole flame and smoke record
        if (len > 0 && len <= MEDIA_SHM_SIZE) {
            std::string area(static_cast<size_t>(len), '\0');
            if (MediaShmRead(&area[0], len) == 0) line += " area=" + Hex(area.data(), area.size());
        }
    }
    fprintf(g_opt.log, "%s\n", line.c_str());
    fflush(g_opt.log);
}

int Usage() {
    fprintf(stderr, "usage: peer_server media|record|aux|proto [-q QUEUE] [-l LOG] [-o CMD:ACTION[:ARG]]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string role = argv[1];
    unsigned size = 0;
    if (role == "media") {
        g_opt.role = Role::kMedia;
        g_opt.queue = PROC_MEDIA;
        size = MEDIA_RECORD_SIZE;
    } else if (role == "record") {
        g_opt.role = Role::kRecord;
        g_opt.queue = PROC_RECORD;
        size = RECORD_RECORD_SIZE;
    } else if (role == "aux") {
        g_opt.role = Role::kAux;
        g_opt.queue = PROC_AUX;
        size = AUX_RECORD_SIZE;
    } else if (role == "proto") {
        g_opt.role = Role::kProto;
        g_opt.queue = PROC_P2P;
        size = NOTIFY_RECORD_SIZE;
    } else {
        return Usage();
    }
    static std::string name = role;
    g_opt.role_name = name.c_str();
    int opt;
    optind = 2;
    while ((opt = getopt(argc, argv, "q:l:o:")) != -1) {
        switch (opt) {
        case 'q': g_opt.queue = atoi(optarg); break;
        case 'l': {
            // The log is ours: a fresh regular file, never a link someone left.
            int fd = open(optarg, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 || !(g_opt.log = fdopen(fd, "a"))) {
                perror(optarg);
                return 1;
            }
            break;
        }
        case 'o':
            if (!ParseAction(optarg)) return Usage();
            break;
        default: return Usage();
        }
    }
    if (IsWeb()) {
        g_opt.role_name = "web";
        size = WEB_RECORD_SIZE;
    }
    debug_setlevel(0);

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    int qid = MsgInit(g_opt.queue);
    if (qid < 0) {
        fprintf(stderr, "peer_server: queue %d cannot be opened\n", g_opt.queue);
        return 1;
    }
    if (g_opt.role == Role::kMedia) {
        if (MediaShmInit() < 0) {
            fprintf(stderr, "peer_server: no media data area\n");
            return 1;
        }
        int fd = open(MEDIA_SERVER_READY_FLAG, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    fprintf(g_opt.log, "%s ready queue=%d\n", g_opt.role_name, g_opt.queue);
    fflush(g_opt.log);

    unsigned char* r = static_cast<unsigned char*>(calloc(1, size));
    if (!r) return 1;
    while (!g_stop) {
        memset(r, 0, size);
        int n = MsgRecv(qid, g_opt.queue, r, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == E2BIG) {
                fprintf(g_opt.log, "%s oversized record dropped\n", g_opt.role_name);
                usleep(10000);
                continue;
            }
            break;  // queue removed
        }
        Log(r, static_cast<size_t>(n) + 4);
        if (Answers(r)) Answer(qid, r, size);
    }
    free(r);
    if (g_opt.role == Role::kMedia) unlink(MEDIA_SERVER_READY_FLAG);
    return 0;
}
