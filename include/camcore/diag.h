/* camcore diagnostics: the diagnostic print and the clock readings.
 *
 * Every message goes through DebugPrint(level, way, format, ...).  A message
 * passes when (level & level mask) and, for a positive way, (way & way mask)
 * are non-zero.  Passing messages are cut into chunks of at most 256 bytes and
 * go as 276-byte datagrams to the debug server on UDP 127.0.0.1:9999, or to
 * standard output until DebugMsgDrvInit.  The level mask is replaced from the
 * level file "/tmp/slog<index>" at most every 10 seconds.
 */
#ifndef CAMCORE_DIAG_H
#define CAMCORE_DIAG_H

#include <sys/time.h>
#include <time.h>

#include "camcore/base.h"

CAMCORE_BEGIN_DECLS

/* Levels the library prints with. */
#define DEBUG_LEVEL_INFO  1u
#define DEBUG_LEVEL_ERROR 8u
/* The way every library message uses. */
#define DEBUG_WAY_ALL     7

#define DEBUG_SERVER_PORT   9999
#define DEBUG_MSG_MAGIC     0x77777000u
#define DEBUG_MSG_TIMEZONE  1052u
#define DEBUG_CHUNK_SIZE    256
#define DEBUG_LEVEL_FILE    "/tmp/slog%d"
/* Milliseconds between two reads of the level file. */
#define DEBUG_LEVEL_REREAD_MS 10000u

/* The debug datagram, exactly as the debug server reads it (host order). */
typedef struct DebugDatagram {
    uint32_t magic;     /* DEBUG_MSG_MAGIC or DEBUG_MSG_TIMEZONE */
    uint32_t time;      /* time(NULL) on the first chunk of a message, else 0 */
    int32_t  process;   /* sender's process index */
    uint32_t level;     /* message level; 0 in a time-zone datagram */
    uint32_t way;       /* sender's way mask when sent */
    char     text[DEBUG_CHUNK_SIZE]; /* NUL-terminated chunk or time-zone text */
} DebugDatagram;

CAM_CHECK_SIZE(DebugDatagram, 276);
CAM_CHECK_OFFSET(DebugDatagram, magic, 0);
CAM_CHECK_OFFSET(DebugDatagram, time, 4);
CAM_CHECK_OFFSET(DebugDatagram, process, 8);
CAM_CHECK_OFFSET(DebugDatagram, level, 12);
CAM_CHECK_OFFSET(DebugDatagram, way, 16);
CAM_CHECK_OFFSET(DebugDatagram, text, 20);

/* Registers the process index (chunks then go to the debug server) and the
 * level file "/tmp/slog<index>"; makes the registration handle once.
 * 0, or -1 when the handle cannot be made. */
int DebugMsgDrvInit(int process_index);
/* Destroys the registration handle; 0. */
int DebugMsgDrvRelease(void);
/* Sends one time-zone datagram (text cut to 255 characters) on a socket of
 * its own; 0 when sent, -1 when no socket could be made or bound. */
int DebugMsgNotifyTimeZoneChange(const char* tz_text);

/* The level and way masks (initially 1 and 7). */
unsigned debug_getlevel(void);
void debug_setlevel(unsigned mask);
unsigned debug_getway(void);
void debug_setway(unsigned mask);

/* "YYYY-MM-DD hh:mm:ss" of the local time, in a library buffer that the
 * next call overwrites; all zero bytes if formatting fails. */
char* debug_time(void);

/* The print: format with vsnprintf (cut at 2047 characters), filter on the
 * masks, emit in chunks.  Way 0 emits nothing; a negative way skips the way
 * mask.  Always 0. */
int DebugPrint(unsigned level, int way, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
/* DebugPrint with the process index (and level file) of the first argument
 * instead of the registered one.  Always 0. */
int DebugPrint2(int process_index, unsigned level, int way, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
/* Prints a fixed text at level 1 when bit 0 of the level mask and one of the
 * three low bits of the way mask are set.  Always 0. */
int DebugPrint3(const char* text);

/* mode 0: standard output ("[tag] text\n" or the text and a line feed);
 * mode 1: DebugPrint level 1 way 7; other modes: nothing.  The result of the
 * underlying print (0 for other modes). */
int ShowString(const char* tag, int mode, const char* text);
/* Hex dump through ShowString: a header line, then one line per 16-byte row,
 * skipping rows whose bytes are all 0x00 or all 0xCC.  0, or -1 for a null
 * buffer with a non-zero length (header only). */
int debug_show_data_hex_ex(const void* buffer, unsigned length, int mode);
/* Forwards to debug_show_data_hex_ex. */
int deubug_show_data_hex(const void* buffer, unsigned length, int mode);

/* Clocks. */
/* Monotonic milliseconds, wrapping at 2^32; 0 (and a message) on error. */
uint32_t GetCurrentTimeStamp(void);
/* The same reading as 64 bits. */
uint64_t GetCurrentTimeStamp_u64(void);
/* The monotonic clock as seconds and microseconds; 0, or -1 with a message. */
int SystemGetTimeofRun(struct timeval* out, int unused);
/* Milliseconds from b to a: 1000 * (sec_a - sec_b) + (usec_a - usec_b) / 1000. */
int timeval_differ(long sec_a, long usec_a, long sec_b, long usec_b);
/* One buffer per process, refreshed by SystemLocalTime. */
extern struct tm gLocalTime;
/* &gLocalTime refreshed with the local wall time; the next call overwrites it. */
struct tm* SystemLocalTime(int unused);

CAMCORE_END_DECLS

#endif
