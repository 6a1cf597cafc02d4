/* camcore system request channel: requests from any process to the system
 * server (mainctrl) on module queue 1.
 *
 * A request is one 32-byte record; bulk data travels through the requesting
 * process's 32 KB slot in the system shared segment.  Each process calls
 * SystemMsgDrvInit once with its process index before any request.
 */
#ifndef CAMCORE_SYSREQ_H
#define CAMCORE_SYSREQ_H

#include "camcore/base.h"

CAMCORE_BEGIN_DECLS

#define SYSMSG_RECORD_SIZE 32      /* whole record; msgsnd/msgrcv are given 28 */
#define SYSMSG_SLOT_BYTES  32768   /* request and reply data must fit one slot */

/* The system request record, exchanged raw with the system server. */
typedef struct SystemMsgBuf {
    int32_t  type;     /* 1 in a request; the requester's process index in a reply */
    int32_t  src;      /* the requester's process index */
    int32_t  cmd;      /* command number, copied into the reply */
    int32_t  flag;     /* per command: 1 = XML text, 0 = binary record, or an argument */
    int32_t  result;   /* 0 in a request; the server's result in the reply */
    uint32_t reserved; /* request sequence number; the server echoes it (0 = none) */
    int32_t  offset;   /* byte offset of the data in the system shared segment */
    int32_t  length;   /* bytes of request data, then bytes of reply data */
} SystemMsgBuf;

/* This process's index and the byte offset of its slot. */
extern int g_our_process_id;
extern int g_our_offset;

/* Opens the channel: the system shared segment, the channel handle, and
 * queue 1 (waited for up to 10 s, never created).  0, or -1 when any of them
 * fails, or when the index is not positive or its slot lies outside the
 * segment. */
int SystemMsgDrvInit(int process_index);
/* Destroys the channel handle; requests that need it fail afterwards.  0. */
int SystemMsgDrvRelease(void);

/* Polled exchange of one record (the caller holds the channel handle and has
 * written any request data into its slot).  timeout in seconds, 0 meaning 10;
 * reboot non-zero reboots the device when no answer comes and no firmware
 * update runs.  Returns the reply's result with the reply in *msg, or -1 with
 * flag, result and length of *msg cleared (-1 before SystemMsgDrvInit, *msg
 * untouched). */
int SysMsg_SendRecv(SystemMsgBuf* msg, unsigned timeout, int reboot);

/* Configuration read: on result 0 *data gets a malloc'ed copy of the reply
 * data (one extra NUL byte when the reply's flag is set) that the caller frees,
 * and *length its length.  Any other result leaves both untouched.  Returns
 * the reply's result, or -1. */
int MsgGetModuleConfig(int cmd, void** data, int* length, int flag);

/* Configuration write of a well-formed XML document (flag 1).  Returns the
 * reply's result, or -1 (nothing sent when the text is not well-formed or
 * does not fit the slot). */
int MsgSetModuleConfig(int cmd, const char* xml);

CAMCORE_END_DECLS

CAM_CHECK_SIZE(SystemMsgBuf, SYSMSG_RECORD_SIZE);
CAM_CHECK_OFFSET(SystemMsgBuf, type, 0);
CAM_CHECK_OFFSET(SystemMsgBuf, src, 4);
CAM_CHECK_OFFSET(SystemMsgBuf, cmd, 8);
CAM_CHECK_OFFSET(SystemMsgBuf, flag, 12);
CAM_CHECK_OFFSET(SystemMsgBuf, result, 16);
CAM_CHECK_OFFSET(SystemMsgBuf, reserved, 20);
CAM_CHECK_OFFSET(SystemMsgBuf, offset, 24);
CAM_CHECK_OFFSET(SystemMsgBuf, length, 28);

#endif
