/* camcore logs and process status: running commands, finding and stopping
 * processes, memory and CPU figures, daemon set-up.
 *
 * Process queries read /proc; names are never given to a shell.  Memory
 * figures are in kB as /proc/meminfo reports them.
 */
#ifndef CAMCORE_SYSTEM_H
#define CAMCORE_SYSTEM_H

#include "camcore/base.h"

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

CAMCORE_END_DECLS

#endif
