/* A stand-in for "/dev/watchdog", preloaded into a test's child process.
 *
 * Opening the watchdog never reaches the kernel: the shim hands out a
 * descriptor of /dev/null and answers the watchdog requests on it itself,
 * appending each call, in order, to the file named by CAMCORE_WATCHDOG_LOG
 * (one line per call: "open", "close", "settimeout 60", "gettimeout",
 * "keepalive", "reset", "write <n>", "ioctl <hex>").  The board's forced
 * reset is request 0xF000.
 *
 * CAMCORE_WATCHDOG_FAIL lists calls to refuse (comma separated: open,
 * settimeout, gettimeout, keepalive, reset); CAMCORE_WATCHDOG_MAX caps the
 * time-out the "driver" accepts.  Outside camcore-sandbox every open of the
 * watchdog is refused.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/watchdog.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#define SHIM_FORCE_RESET 0xF000u
#define SHIM_MAX_FDS 16

/* The first g_nfds entries are the descriptors handed out for the watchdog and still open, in no
   fixed order. */
static int g_fds[SHIM_MAX_FDS];
static int g_nfds;
/* Shared by all tracked descriptors; a "gettimeout" before any "settimeout" answers 30. */
static int g_timeout = 30;

static int (*real_open)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static int (*real_close)(int);
static int (*real_ioctl)(int, unsigned long, ...);
static ssize_t (*real_write)(int, const void*, size_t);

/* This library's own open, close, ioctl and write hide the C library's, so the next definitions
   are looked up with RTLD_NEXT and called through pointers. real_open doubles as the "already
   done" mark. Each wrapper calls this first, since the helpers below use the pointers without a
   check. */
static void resolve(void) {
    if (real_open) return;
    real_open = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    real_openat = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
    real_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
}

static int is_watchdog(const char* path) {
    return path && (strcmp(path, "/dev/watchdog") == 0 || strcmp(path, "/dev/watchdog0") == 0);
}

static int tracked(int fd) {
    for (int i = 0; i < g_nfds; ++i)
        if (g_fds[i] == fd) return i;
    return -1;
}

/* Logs through the real_ pointers; the plain names would lead back into the wrappers of this file.
   resolve() must have run before. */
static void record(const char* fmt, ...) {
    const char* path = getenv("CAMCORE_WATCHDOG_LOG");
    if (!path) path = "/tmp/watchdog.log";
    char line[128];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line - 1, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    /* vsnprintf returns the length it wanted, not the length it wrote. For a 200-character text n
       becomes 126, the newline goes to index 126 and 127 bytes are written, without a terminating
       zero. */
    if (n > (int)sizeof line - 2) n = (int)sizeof line - 2;
    line[n++] = '\n';
    int fd = real_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (real_write(fd, line, (size_t)n) < 0) {
        /* nothing to do: the test sees the call missing */
    }
    real_close(fd);
}

/* Matches whole entries only: a hit counts when it starts the list or follows a comma, and ends at
   a comma or the end. With "settimeout,reset" the call "reset" is found at position 11, after the
   comma. A blank after a comma would prevent the match. */
static int refused(const char* call) {
    const char* list = getenv("CAMCORE_WATCHDOG_FAIL");
    if (!list) return 0;
    size_t n = strlen(call);
    for (const char* p = list; (p = strstr(p, call)) != NULL; p += n)
        if ((p == list || p[-1] == ',') && (p[n] == '\0' || p[n] == ',')) return 1;
    return 0;
}

static int open_watchdog(const char* path) {
    /* Tested before anything else, so no descriptor is handed out and no line is logged. */
    if (!getenv("CAMCORE_SANDBOX")) {
        errno = EACCES;
        return -1;
    }
    if (refused("open") || g_nfds >= SHIM_MAX_FDS) {
        record("open refused");
        errno = EBUSY;
        return -1;
    }
    /* A real descriptor keeps the number reserved in the kernel, so no other open file of the
       process can have it while it is tracked. */
    int fd = real_open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    g_fds[g_nfds++] = fd;
    record("open %s", path);
    return fd;
}

int open(const char* path, int flags, ...) {
    resolve();
    if (is_watchdog(path)) return open_watchdog(path);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (mode_t)va_arg(ap, int);
    va_end(ap);
    return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    resolve();
    if (is_watchdog(path)) return open_watchdog(path);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (mode_t)va_arg(ap, int);
    va_end(ap);
    return real_open(path, flags | O_LARGEFILE, mode);
}

/* dirfd plays no part for the watchdog: its path is absolute, and openat ignores dirfd then. */
int openat(int dirfd, const char* path, int flags, ...) {
    resolve();
    if (is_watchdog(path)) return open_watchdog(path);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (mode_t)va_arg(ap, int);
    va_end(ap);
    return real_openat(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    resolve();
    if (is_watchdog(path)) return open_watchdog(path);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (mode_t)va_arg(ap, int);
    va_end(ap);
    return real_openat(dirfd, path, flags | O_LARGEFILE, mode);
}

/* The fortified forms that glibc headers call with _FORTIFY_SOURCE. */
int __open_2(const char* path, int flags) { return open(path, flags); }
int __open64_2(const char* path, int flags) { return open64(path, flags); }

int close(int fd) {
    resolve();
    int i = tracked(fd);
    if (i >= 0) {
        /* The last entry fills the gap: closing 5 in {5, 7, 9} leaves {9, 7}. The entry has to go,
           because the kernel may give the same number to the next file opened, whose writes would
           then be swallowed here. */
        g_fds[i] = g_fds[--g_nfds];
        record("close");
    }
    return real_close(fd);
}

ssize_t write(int fd, const void* buf, size_t n) {
    resolve();
    if (tracked(fd) >= 0) {
        /* A single 'V' is the Linux watchdog's "magic close" byte, so it is logged by name rather
           than by size. */
        if (n == 1 && buf && *(const char*)buf == 'V')
            record("write V");
        else
            record("write %zu", n);
        return (ssize_t)n;
    }
    return real_write(fd, buf, n);
}

int ioctl(int fd, unsigned long request, ...) {
    resolve();
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (tracked(fd) < 0) return real_ioctl(fd, request, arg);
    switch (request) {
    case WDIOC_SETTIMEOUT: {
        int want = arg ? *(int*)arg : -1;
        /* Logged before the refusal is decided, so a test sees the attempt as well; a null
           argument shows as -1. */
        record("settimeout %d", want);
        if (refused("settimeout") || !arg) {
            errno = EINVAL;
            return -1;
        }
        const char* max = getenv("CAMCORE_WATCHDOG_MAX");
        g_timeout = want;
        /* With a cap of 40, a request for 60 logs "settimeout 60", stores 40 and hands 40 back
           through arg. A cap that is unset, zero or not a number changes nothing. */
        if (max && atoi(max) > 0 && want > atoi(max)) g_timeout = atoi(max);
        *(int*)arg = g_timeout;
        return 0;
    }
    case WDIOC_GETTIMEOUT:
        record("gettimeout");
        if (refused("gettimeout") || !arg) {
            errno = EINVAL;
            return -1;
        }
        *(int*)arg = g_timeout;
        return 0;
    case WDIOC_KEEPALIVE:
        record("keepalive");
        if (refused("keepalive")) {
            errno = EINVAL;
            return -1;
        }
        return 0;
    case SHIM_FORCE_RESET:
        record("reset");
        if (refused("reset")) {
            errno = ENOTTY;
            return -1;
        }
        return 0;
    default:
        record("ioctl %#lx", request);
        errno = ENOTTY;
        return -1;
    }
}
