/* camcore logs and process status: the event log files and the log server's
 * client, running commands, finding and stopping processes, memory and CPU
 * figures, daemon set-up, the reboot and shutdown sequences.
 *
 * Process queries read /proc; names are never given to a shell.  Memory
 * figures are in kB as /proc/meminfo reports them.
 */
#ifndef CAMCORE_SYSTEM_H
#define CAMCORE_SYSTEM_H

#include "camcore/base.h"

#include <time.h>

CAMCORE_BEGIN_DECLS

/* ---- running commands ---------------------------------------------------- */

/* Runs "/bin/sh -c cmd" in a child that has only descriptors 0 to 2 and
 * waits for it: the wait status; 1 for a null cmd; -1 when no child can be
 * created or waiting fails.  A shell that cannot be started gives the status
 * of exit code 127. */
int mysystem(const char* cmd);
/* mysystem of the formatted text; -1 (nothing run) when the text does not
 * fit in 256 bytes with its terminator.  Only fixed text and trusted numbers
 * belong in the format: the text goes to a shell. */
int mysystem_with_param(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define MYSYSTEM_CMD_SIZE 256

/* ---- process facts --------------------------------------------------------- */

/* Lowest pid of a live process of that name (as pidof matches it), or 0. */
int get_process_pid(const char* name);
/* Parent pid of the process, or 0. */
int get_process_ppid(int pid);
/* "Threads:" of the process found by get_process_pid; 0 when missing. */
int get_thread_count(const char* name);
/* Open descriptors of the process (entries of /proc/<pid>/fd); 0 when the
 * directory cannot be read. */
int get_pid_fd_count(int pid);
/* The 16-bit port stored in the first two bytes (native order) of the file;
 * 0 when missing or short. */
int get_listen_port(const char* path);
/* Receive queue of the TCP socket listening on 0.0.0.0:port; 0 for port 0,
 * -1 when there is none. */
int get_tcp_recvq(int port);
/* out holding the directory of the running program with its trailing '/'
 * (empty when it does not fit); null on bad arguments or when the link
 * cannot be read. */
char* get_run_path(char* out, int size);
/* 1 when no live process has the name in its command line or name, else 0. */
int check_process_finish(const char* name);

/* ---- stopping processes ---------------------------------------------------- */

/* Stops the processes of that name with "killall name" (escalating to
 * "killall -9 name" after 100 tries); 1 when they have ended, else 0.
 * Running means a live process whose name or command line holds `name`
 * (as check_process_finish); a name beginning with '-' is never handed to
 * killall. */
int killprocess(const char* name);
/* The same with "killall -9 name" from the start, without escalation. */
int killprocess_force(const char* name);

/* ---- process set-up -------------------------------------------------------- */

/* Turns the caller into a daemon: returns only in the grandchild, in a new
 * session, descriptors 0 to 255 closed, in "/tmp", file-creation mask 0.
 * Parents exit with 0 (1 when a fork fails). */
void init_daemon(void);
/* Writes the value to /proc/<pid>/oom_adj; 0 or -1. */
int set_oom_adj(int value, int pid);
/* Takes the identity and login environment of the account "root"; 0 or -1. */
int autologin(void);

/* ---- resources --------------------------------------------------------------- */

int get_system_totalmem(void);     /* "MemTotal:", 0 when unavailable */
int get_system_freemem(void);      /* "MemFree:" */
int get_system_avaiablemem(void);  /* "MemAvailable:" */
/* The number on the first line of /proc/meminfo (also shown on stderr). */
int get_total_mem(void);
/* "VmRSS" of the process, 0 when missing. */
int get_phy_mem(int pid);
int get_rmem(int pid);
/* Resident size over total memory. */
float get_pid_mem(int pid);
/* user + nice + system + idle ticks of the first line of /proc/stat. */
unsigned int get_cpu_total_occupy(void);
/* utime + stime + cutime + cstime ticks of the process; 0 when unreadable. */
unsigned int get_cpu_process_occupy(int pid);
/* The position after the (ie - 1)th blank of the line, or null. */
const char* get_items(const char* buffer, int ie);
/* CPU share of the process in percent over ms milliseconds (0.0 when no
 * tick passed). */
float get_pid_cpu(int pid, int ms);

/* ---- event log files -------------------------------------------------------- */
#define LOG_NAND_FILE          "/mnt/nand/velcamera.log"
#define LOG_NAND_FILE_MAX      2048     /* above this the oldest 1024 bytes go */
#define LOG_TMP_FILE           "/tmp/velcamera.log"
#define LOG_TMP_FILE_SPI_NAND  "/tmp/oem/app/velcamera.log"
#define LOG_BACKUP_INDEX_FILE  "/tmp/sdcard_backup_log_file.idx"
#define LOG_BACKUP_MAX         20
#define LOG_DAILY_DIR          "/mnt/nand"
#define LOG_DAILY_LINE         75
#define LOG_QUEUE_TYPE         0x77777777u
#define LOG_REQUEST_SIZE       2012
#define LOG_REPLY_SIZE         1016

/* Log queue commands. */
#define LOG_CMD_CLEAR          2
#define LOG_CMD_CLEAR_ALL      3
#define LOG_CMD_BACKUP         4
#define LOG_CMD_REMOVE_FILE    5

extern int g_log_on_sdcard1;
extern int g_log_on_sdcard2;
extern int g_log_on_usb;
extern int g_sdcard_log_file_max_len;
extern int g_tmp_log_file_max_len;
extern int g_log_file_len;
extern int g_sdcard_log_file_len;
extern int g_tmp_log_file_len;
extern char g_log_root_path[256];
extern char g_log_file_full_path[256];

/* Request on the log queue (project id 19). */
typedef struct LOG_MSG_REQUEST {
    uint32_t type;        /* LOG_QUEUE_TYPE */
    int32_t command;
    int32_t source;       /* the sender's process index */
    uint8_t data[2000];   /* command data, zero where unused */
} LOG_MSG_REQUEST;
CAM_CHECK_SIZE(LOG_MSG_REQUEST, LOG_REQUEST_SIZE);
CAM_CHECK_OFFSET(LOG_MSG_REQUEST, command, 4);
CAM_CHECK_OFFSET(LOG_MSG_REQUEST, data, 12);

/* Command 2's data: the time range to clear. */
typedef struct LOG_CLEAR_RANGE {
    CamTm start;
    CamTm end;
} LOG_CLEAR_RANGE;
CAM_CHECK_SIZE(LOG_CLEAR_RANGE, 88);

/* Reply: type LOG_QUEUE_TYPE + the sender's process index. */
typedef struct LOG_MSG_REPLY {
    uint32_t type;
    int32_t command;      /* not read by the client */
    int32_t source;       /* not read by the client */
    int32_t result;
    uint8_t reserved[1000];
} LOG_MSG_REPLY;
CAM_CHECK_SIZE(LOG_MSG_REPLY, LOG_REPLY_SIZE);
CAM_CHECK_OFFSET(LOG_MSG_REPLY, result, 12);

/* One matching daily line. */
typedef struct LOG_QUERY_ENTRY {
    CamTm time;           /* time from the line, date from the query's start */
    int32_t level;
    char text[64];        /* the line's bytes 11 to 74 (text and line feed) */
} LOG_QUERY_ENTRY;
CAM_CHECK_SIZE(LOG_QUERY_ENTRY, 112);
CAM_CHECK_OFFSET(LOG_QUERY_ENTRY, level, 44);
CAM_CHECK_OFFSET(LOG_QUERY_ENTRY, text, 48);

/* One daily log file. */
typedef struct LOG_FILE_ENTRY {
    char path[256];
    uint32_t size;        /* low 32 bits */
} LOG_FILE_ENTRY;
CAM_CHECK_SIZE(LOG_FILE_ENTRY, 260);
CAM_CHECK_OFFSET(LOG_FILE_ENTRY, size, 256);

/* Selects the storage copy's device (first non-zero of sdcard1, sdcard2,
 * usb); all zero keeps the paths.  0. */
int MsgLogSetPath(int sdcard1, int sdcard2, int usb);
/* Sets the storage and temporary copy limits (0 or less: internal flash
 * copy, no temporary copy) and resets the storage paths to "/mnt/mmc0"; 0. */
int MsgLogSetLogFileLen(int sdcard_max, int tmp_max);
/* Appends the formatted message (cut at 1023 characters, a final line feed
 * made a space) as one time-stamped line; -1 for an empty text, else 0. */
int MsgLogEvent2(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
/* Does nothing; 0. */
int MsgLogEvent(void);
/* Appends "<time> <text>\n" to the log copies, rotating and truncating
 * them whole lines at a time under one lock shared by all processes; 0. */
int write_log(const char* text);
/* The local time as "yyyy-mm-dd HH:MM:SS" in a per-process buffer that the
 * next call overwrites. */
const char* log_time(void);
/* Moves the file to the next numbered backup in g_log_root_path and notes
 * the number; 0, or -1 when the move fails. */
int backup_file(const char* path);
/* The next backup number, 1 to 20. */
int get_backup_logfile_idx(void);
/* Notes n as the last backup number; 0, or -1. */
int save_backup_file_idx(int n);
/* Keeps the file's whole lines from the first one starting at or after
 * offset (replaced in one step); 0, or -1 when it cannot be read or
 * written. */
int truncate_file(const char* path, int offset);

/* Opens the log queue for the process index; 0, or -1. */
int LogMsgDrvInit(int process_index);
/* Forgets the request lock; the queue stays.  0. */
int LogMsgDrvRelease(void);
/* Requests to the log server: its result, or -1 when the queue is not open
 * or the exchange fails.  MsgLogRemoveFile refuses a path of 256 or more
 * characters. */
int MsgLogClear(struct tm start, struct tm end);
int MsgLogClearAll(void);
int MsgLogBackup(void);
int MsgLogRemoveFile(const char* path);
/* Lines of the start date's daily file between the two times whose level
 * name occurs in levels: a heap array the caller frees, or null; *count
 * gets the number of entries. */
LOG_QUERY_ENTRY* LogQuery(struct tm start, struct tm end, const char* levels, int* count);
/* The daily files from the start date to the end date, in directory
 * order: a heap array the caller frees, or null; *count gets its length. */
LOG_FILE_ENTRY* LogGetFileList(struct tm start, struct tm end, int* count);

/* ---- reboot and shutdown ----------------------------------------------------- */
#define SOFT_REBOOT_FLAG "/mnt/nand/soft_reboot.flag"

/* Stops the camera's servers, unmounts the storage and resets the board
 * through the watchdog, with delayed reboots as safety nets. */
void SystemReboot(void);
/* Starts a detached thread that reboots after `seconds` (over 30: 10). */
void delay_reboot(int seconds);
/* Re-creates the data partition empty and refills it without the audio
 * files, then reboots; -1 (nothing erased) when the copy fails. */
int System_Eraseall_MP3(void);
/* Stops the readers of the encoder's streams; 0. */
int KillProcessForEncodeRestart(void);
/* Stops them for a stream format change; the status of the last command. */
int KillProcessForEncodeFormatChanged(void);
/* Stops what an upgrade of kind `mode` does not need; 0. */
int KillProcessForFirmware(int unused, int mode);

CAMCORE_END_DECLS

#endif /* CAMCORE_SYSTEM_H */
