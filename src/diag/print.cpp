// The diagnostic print: level/way filtering, the level file, chunking and the
// datagrams to the debug server.
#include "camcore/diag.h"
#include "camcore/ipc.h"
#include "diag/clock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr size_t kFormatSize = 2048;
constexpr size_t kPrefixLen = 11;        // "0x%08x "
constexpr size_t kChunkText = DEBUG_CHUNK_SIZE - 2;  // room for a line feed and the NUL

// Masks, index and re-read time are plain words read without a lock.
std::atomic<uint32_t> g_levelMask{1};
std::atomic<uint32_t> g_wayMask{7};
std::atomic<int> g_processIndex{0};
std::atomic<uint32_t> g_lastReread{0};

// The level file paths change only at registration and at a re-read.
pthread_mutex_t g_pathLock = PTHREAD_MUTEX_INITIALIZER;
char g_levelPath[64];
char g_levelPath2[64];

// Guards the lazy creation of the send socket and every send on it.
pthread_mutex_t g_sendLock = PTHREAD_MUTEX_INITIALIZER;
int g_sendSocket = -1;

SemHandle g_registration = 0;
char g_timeText[32];

uint32_t NowMs() {
    uint64_t ms = 0;
    camcore::MonotonicMs(&ms);
    return (uint32_t)ms;
}

// Reads up to four bytes of the file over the low bytes of the mask.  The
// file lies in /tmp where anyone may put something else under its name: a
// FIFO or a device must not stop every print of the process, so only a
// regular file is read, and opening never waits.
void ReadLevelFile(const char* path) {
    if (path[0] == '\0') return;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    unsigned char bytes[4];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = read(fd, bytes + got, sizeof bytes - got);
        if (n <= 0) break;
        got += (size_t)n;
    }
    close(fd);
    if (got == 0) return;
    uint32_t mask = g_levelMask.load(std::memory_order_relaxed);
    memcpy(&mask, bytes, got);
    g_levelMask.store(mask, std::memory_order_relaxed);
}

// The re-read step shared by the three prints.  own_path selects the second
// level file, formatted from own_index (DebugPrint2).
void MaybeReread(bool own_path, int own_index) {
    uint32_t now = NowMs();
    uint32_t last = g_lastReread.load(std::memory_order_relaxed);
    if ((uint32_t)(now - last) <= DEBUG_LEVEL_REREAD_MS) return;
    // One thread reads; the others go on with the mask they have.
    if (!g_lastReread.compare_exchange_strong(last, now, std::memory_order_relaxed)) return;
    pthread_mutex_lock(&g_pathLock);
    if (own_path) {
        snprintf(g_levelPath2, sizeof g_levelPath2, DEBUG_LEVEL_FILE, own_index);
        ReadLevelFile(g_levelPath2);
    } else {
        ReadLevelFile(g_levelPath);
    }
    pthread_mutex_unlock(&g_pathLock);
}

// Creates the send socket if there is none; called with the send lock held.
bool EnsureSendSocket() {
    if (g_sendSocket >= 0) return true;
    g_sendSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (g_sendSocket < 0) {
        puts("Create Udp Send Socket error.");
        return false;
    }
    struct sockaddr_in local;
    memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (bind(g_sendSocket, (struct sockaddr*)&local, sizeof local) != 0) {
        puts("BIND local address error.");
        return false;
    }
    int size = 20480;
    if (setsockopt(g_sendSocket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0) {
        puts("set send buffer error");
        return false;
    }
    return true;
}

struct sockaddr_in DebugServerAddress() {
    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(DEBUG_SERVER_PORT);
    return to;
}

void FillDatagram(DebugDatagram* d, uint32_t magic, uint32_t time, int process,
                  uint32_t level, const char* text) {
    memset(d, 0, sizeof *d);
    d->magic = magic;
    d->time = time;
    d->process = process;
    d->level = level;
    d->way = g_wayMask.load(std::memory_order_relaxed);
    strncpy(d->text, text, sizeof d->text - 1);
}

void EmitChunk(int process, unsigned level, const char* chunk, bool first) {
    if (process == 0) {
        printf("%s", chunk);
        return;
    }
    DebugDatagram d;
    FillDatagram(&d, DEBUG_MSG_MAGIC, first ? (uint32_t)time(nullptr) : 0u, process, level, chunk);
    struct sockaddr_in to = DebugServerAddress();
    pthread_mutex_lock(&g_sendLock);
    if (EnsureSendSocket()) {
        sendto(g_sendSocket, &d, sizeof d, MSG_DONTWAIT | MSG_NOSIGNAL,
               (struct sockaddr*)&to, sizeof to);
    }
    pthread_mutex_unlock(&g_sendLock);
}

// Cuts text into chunks: the thread prefix and up to 243 bytes, then up to
// 254 bytes each; the last chunk always ends with a line feed.
void EmitText(int process, unsigned level, const char* text, size_t len, char* chunk) {
    char prefix[kPrefixLen + 1];
    // "0x" spelled out so a thread id whose low word is 0 still gives 11 characters.
    snprintf(prefix, sizeof prefix, "0x%08x ", (unsigned)(uintptr_t)pthread_self());
    size_t pos = 0;
    bool first = true;
    while (pos < len) {
        size_t n = 0;
        if (first) {
            memcpy(chunk, prefix, kPrefixLen);
            n = kPrefixLen;
        }
        size_t take = kChunkText - n;
        if (take > len - pos) take = len - pos;
        memcpy(chunk + n, text + pos, take);
        n += take;
        pos += take;
        if (pos == len && text[len - 1] != '\n') chunk[n++] = '\n';
        chunk[n] = '\0';
        EmitChunk(process, level, chunk, first);
        first = false;
    }
}

// Steps after the re-read, common to DebugPrint and DebugPrint2.
int VPrint(int process, unsigned level, int way, const char* format, va_list ap) {
    if ((level & g_levelMask.load(std::memory_order_relaxed)) == 0) return 0;
    if (way > 0 && ((unsigned)way & g_wayMask.load(std::memory_order_relaxed)) == 0) return 0;
    char* text = (char*)malloc(kFormatSize);
    char* chunk = (char*)malloc(DEBUG_CHUNK_SIZE);
    if (text && chunk && format) {
        // The text is the string in the buffer: a NUL formatted into it (%c of
        // 0) ends it, so the last chunk still gets its line feed.
        size_t len = vsnprintf(text, kFormatSize, format, ap) < 0 ? 0 : strnlen(text, kFormatSize);
        // Way 0 has none of the three low bits: it emits nothing.
        if (len > 0 && ((unsigned)way & 7u) != 0) EmitText(process, level, text, len, chunk);
    }
    free(chunk);
    free(text);
    return 0;
}

}  // namespace

extern "C" {

int DebugMsgDrvInit(int process_index) {
    g_processIndex.store(process_index, std::memory_order_relaxed);
    if (g_registration == 0) {
        g_registration = SemCreate();
        if (g_registration == 0) {
            puts("Create semaphore failed!");
            return -1;
        }
    }
    pthread_mutex_lock(&g_pathLock);
    snprintf(g_levelPath, sizeof g_levelPath, DEBUG_LEVEL_FILE, process_index);
    pthread_mutex_unlock(&g_pathLock);
    return 0;
}

int DebugMsgDrvRelease(void) {
    if (g_registration != 0) {
        SemDestroy(g_registration);
        g_registration = 0;
    }
    return 0;
}

int DebugMsgNotifyTimeZoneChange(const char* tz_text) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        puts("Create Udp Send Socket error.");
        return -1;
    }
    struct sockaddr_in local;
    memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, (struct sockaddr*)&local, sizeof local) != 0) {
        puts("BIND local address error.");
        close(s);
        return -1;
    }
    DebugDatagram d;
    FillDatagram(&d, DEBUG_MSG_TIMEZONE, 0, g_processIndex.load(std::memory_order_relaxed), 0,
                 tz_text ? tz_text : "");
    struct sockaddr_in to = DebugServerAddress();
    sendto(s, &d, sizeof d, MSG_DONTWAIT | MSG_NOSIGNAL, (struct sockaddr*)&to, sizeof to);
    close(s);
    return 0;
}

unsigned debug_getlevel(void) { return g_levelMask.load(std::memory_order_relaxed); }
void debug_setlevel(unsigned mask) { g_levelMask.store(mask, std::memory_order_relaxed); }
unsigned debug_getway(void) { return g_wayMask.load(std::memory_order_relaxed); }
void debug_setway(unsigned mask) { g_wayMask.store(mask, std::memory_order_relaxed); }

char* debug_time(void) {
    time_t now = time(nullptr);
    struct tm t;
    memset(g_timeText, 0, sizeof g_timeText);
    if (localtime_r(&now, &t) == nullptr) return g_timeText;
    int n = snprintf(g_timeText, sizeof g_timeText, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
                     t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    if (n < 0 || (size_t)n >= sizeof g_timeText) memset(g_timeText, 0, sizeof g_timeText);
    return g_timeText;
}

int DebugPrint(unsigned level, int way, const char* format, ...) {
    MaybeReread(false, 0);
    va_list ap;
    va_start(ap, format);
    VPrint(g_processIndex.load(std::memory_order_relaxed), level, way, format, ap);
    va_end(ap);
    return 0;
}

int DebugPrint2(int process_index, unsigned level, int way, const char* format, ...) {
    MaybeReread(true, process_index);
    va_list ap;
    va_start(ap, format);
    VPrint(process_index, level, way, format, ap);
    va_end(ap);
    return 0;
}

int DebugPrint3(const char* text) {
    MaybeReread(false, 0);
    if ((g_levelMask.load(std::memory_order_relaxed) & 1u) == 0) return 0;
    if ((g_wayMask.load(std::memory_order_relaxed) & 7u) == 0) return 0;
    if (text == nullptr || text[0] == '\0') return 0;
    char* chunk = (char*)malloc(DEBUG_CHUNK_SIZE);
    if (chunk == nullptr) return 0;
    EmitText(g_processIndex.load(std::memory_order_relaxed), 1, text, strlen(text), chunk);
    free(chunk);
    return 0;
}

int ShowString(const char* tag, int mode, const char* text) {
    if (text == nullptr) text = "";
    bool tagged = tag != nullptr && tag[0] != '\0';
    switch (mode) {
    case 0:
        return tagged ? printf("[%s] %s\n", tag, text) : puts(text);
    case 1:
        return tagged ? DebugPrint(1, 7, "[%s] %s\n", tag, text) : DebugPrint(1, 7, "%s\n", text);
    default:
        return 0;
    }
}

int debug_show_data_hex_ex(const void* buffer, unsigned length, int mode) {
    static const char kTag[] = "debug_show_data_hex_ex";
    char line[256];
    snprintf(line, sizeof line, "buffer address: %#x, length %d:\n", (unsigned)(uintptr_t)buffer, (int)length);
    ShowString(kTag, mode, line);
    if (buffer == nullptr) return length == 0 ? 0 : -1;
    const unsigned char* bytes = (const unsigned char*)buffer;
    // A full 32-bit row count: a dump longer than 1 MB must not stop early.
    uint32_t rows = length / 16 + (length % 16 != 0 ? 1 : 0);
    for (uint32_t row = 0; row < rows; ++row) {
        uint32_t base = row * 16;
        uint32_t inside = length - base < 16 ? length - base : 16;
        bool allZero = true, allCC = true;
        for (uint32_t i = 0; i < inside; ++i) {
            allZero = allZero && bytes[base + i] == 0x00;
            allCC = allCC && bytes[base + i] == 0xCC;
        }
        if (allZero || allCC) continue;
        size_t pos = 0;
        // The line stops growing at 255 characters.
        auto put = [&](const char* piece) {
            while (*piece && pos < sizeof line - 1) line[pos++] = *piece++;
        };
        char cell[16];
        snprintf(cell, sizeof cell, "%#5x: ", base);
        put(cell);
        for (uint32_t i = 0; i < 16; ++i) {
            if (i < inside) {
                snprintf(cell, sizeof cell, "%02X ", bytes[base + i]);
                put(cell);
            } else {
                put("   ");
            }
        }
        put("\t");
        for (uint32_t i = 0; i < inside; ++i) {
            unsigned char c = bytes[base + i];
            if (pos < sizeof line - 1) line[pos++] = isprint(c) ? (char)c : '.';
        }
        line[pos] = '\0';
        ShowString(kTag, mode, line);
    }
    return 0;
}

int deubug_show_data_hex(const void* buffer, unsigned length, int mode) {
    return debug_show_data_hex_ex(buffer, length, mode);
}

}  // extern "C"
