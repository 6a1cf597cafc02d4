/* camcore diagnostics: the diagnostic print and the clock readings.
 *
 * Every message goes through DebugPrint(level, way, format, ...).  A message
 * passes when (level & level mask) and, for a positive way, (way & way mask)
 * are non-zero.  Passing messages go as 276-byte datagrams to the debug server
 * on UDP 127.0.0.1:9999, or to standard output until DebugMsgDrvInit.
 */
#ifndef CAMCORE_DIAG_H
#define CAMCORE_DIAG_H

#include <stdint.h>
#include <sys/time.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Levels the library prints with. */
#define DEBUG_LEVEL_INFO  1u
#define DEBUG_LEVEL_ERROR 8u
/* The way every library message uses. */
#define DEBUG_WAY_ALL     7

#define DEBUG_SERVER_PORT   9999
#define DEBUG_MSG_MAGIC     0x77777000u
#define DEBUG_MSG_TIMEZONE  1052u
#define DEBUG_CHUNK_SIZE    256

/* The debug datagram, exactly as the debug server reads it. */
typedef struct DebugDatagram {
    uint32_t magic;     /* DEBUG_MSG_MAGIC or DEBUG_MSG_TIMEZONE */
    uint32_t time;      /* time(NULL) on the first chunk of a message, else 0 */
    int32_t  process;   /* sender's process index */
    uint32_t level;
    uint32_t way;       /* sender's way mask when sent */
    char     text[DEBUG_CHUNK_SIZE];
} DebugDatagram;

/* Registers the process index; 0, or -1 when the handle cannot be made. */
int DebugMsgDrvInit(int process_index);
/* Destroys the registration handle; 0. */
int DebugMsgDrvRelease(void);
/* Sends one time-zone datagram on a socket of its own; 0, or -1. */
int DebugMsgNotifyTimeZoneChange(const char* tz_text);

unsigned debug_getlevel(void);
void debug_setlevel(unsigned mask);
unsigned debug_getway(void);
void debug_setway(unsigned mask);

/* "YYYY-MM-DD hh:mm:ss" of the local time, in a library buffer that the
 * next call overwrites. */
char* debug_time(void);

/* The print.  All return 0. */
int DebugPrint(unsigned level, int way, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int DebugPrint2(int process_index, unsigned level, int way, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int DebugPrint3(const char* text);

/* mode 0: standard output; mode 1: DebugPrint; other modes: nothing. */
int ShowString(const char* tag, int mode, const char* text);
/* Hex dump through ShowString, skipping rows of only 0x00 or only 0xCC. */
int debug_show_data_hex_ex(const void* buffer, unsigned length, int mode);
int deubug_show_data_hex(const void* buffer, unsigned length, int mode);

/* Clocks. */
uint32_t GetCurrentTimeStamp(void);     /* monotonic ms, wraps at 2^32; 0 on error */
uint64_t GetCurrentTimeStamp_u64(void); /* the same reading, 64 bits */
int SystemGetTimeofRun(struct timeval* out, int unused); /* monotonic; 0 or -1 */
int timeval_differ(long sec_a, long usec_a, long sec_b, long usec_b); /* ms from b to a */
extern struct tm gLocalTime;
struct tm* SystemLocalTime(int unused); /* &gLocalTime refreshed with local time */

#ifdef __cplusplus
}
#endif

/* Library messages: "[%s:%u]" with the function and line, then the text. */
#define CAM_LOG(level, fmt, ...) \
    DebugPrint((level), DEBUG_WAY_ALL, "[%s:%u]" fmt, __FUNCTION__, (unsigned)__LINE__, ##__VA_ARGS__)
#define CAM_ERR(fmt, ...)  CAM_LOG(DEBUG_LEVEL_ERROR, fmt, ##__VA_ARGS__)
#define CAM_INFO(fmt, ...) CAM_LOG(DEBUG_LEVEL_INFO, fmt, ##__VA_ARGS__)

#endif
