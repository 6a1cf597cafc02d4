/* camcore configuration: the record and server sections (recording,
 * snapshots, FTP and SMTP servers).
 *
 * Every record here is copied raw between processes and through the shared
 * configuration segment, so its layout is a wire format: fixed-width fields,
 * natural 32-bit alignment, explicit reserved bytes.  The checks beside the
 * records stop the build, in C and C++, on every ABI that includes this header.
 * Include camcore/config.h rather than this header.
 */
#ifndef CAMCORE_CONFIG_RECORD_H
#define CAMCORE_CONFIG_RECORD_H

#include <stdint.h>

#include "camcore/base.h"
#include "camcore/config_blocks.h"

CAMCORE_BEGIN_DECLS

/* General recording settings (element Common). */
typedef struct RecordCommonConfig {
    int32_t LocalEnable;
    int32_t RemoteEnable;
    char    StorageSequence[256];
    char    MountParam[256];
    char    StoragePolicy[32];
    int32_t RecordFileSize;         /* read as a 16-bit signed value */
    int32_t recordFileKeeyDays;     /* read as a 16-bit signed value */
    int32_t timelapseEnable;
    int32_t timelapseSec;           /* 1 to 3600 */
    int32_t timelapseFps;           /* 1 to 60 */
    int32_t timelapseFileSize;      /* 10 to 2048 */
} RecordCommonConfig;

/* Scheduled recording (element ScheduleRecord). */
typedef struct ScheduleRecordConfig {
    int32_t     Stream;
    char        FileFormat[32];
    char        MediaType[32];
    int32_t     LocalStore;
    int32_t     RemoteStore;
    TimeSpanCfg schedule;
    int32_t     JpegInterval;
    int32_t     FtpUpload;
    int32_t     EmailUpload;
} ScheduleRecordConfig;

/* Alarm sources 0 to 19: the alarmbits of an element that carries none. */
#define RECORD_ALARMBITS_ALL 0xFFFFFu

/* Recording on an alarm. */
typedef struct AlarmRecordConfig {
    int32_t  Stream;
    char     FileFormat[32];
    char     MediaType[32];
    int32_t  PreRecordTime;
    int32_t  RecordTime;
    int32_t  LocalStore;
    int32_t  RemoteStore;
    int32_t  FtpUpload;
    int32_t  EmailUpload;
    int32_t  StopNoAlarm;
    uint32_t alarmbits;     /* bit n: alarm source n triggers this action */
} AlarmRecordConfig;

/* Snapshots on an alarm. */
typedef struct AlarmCaptureConfig {
    int16_t  PreTakeTime;
    int16_t  sendoutInterval;
    int32_t  TotalTakeTime;
    int32_t  LocalStore;
    int32_t  RemoteStore;
    int32_t  FtpUpload;
    int32_t  EmailUpload;
    int32_t  StopNoAlarm;
    int32_t  Stream;
    uint32_t alarmbits;
} AlarmCaptureConfig;

/* The record section (element RecordConfig). */
typedef struct RecordConfig {
    RecordCommonConfig   common;
    ScheduleRecordConfig schedule_record;
    AlarmRecordConfig    motion_detect_record;
    AlarmCaptureConfig   motion_detect_capture;
    AlarmRecordConfig    input_alarm_record;
    AlarmCaptureConfig   input_alarm_capture;
} RecordConfig;

CAM_CHECK_SIZE(RecordCommonConfig, 576);
CAM_CHECK_OFFSET(RecordCommonConfig, StorageSequence, 8);
CAM_CHECK_OFFSET(RecordCommonConfig, MountParam, 264);
CAM_CHECK_OFFSET(RecordCommonConfig, StoragePolicy, 520);
CAM_CHECK_OFFSET(RecordCommonConfig, RecordFileSize, 552);
CAM_CHECK_OFFSET(RecordCommonConfig, timelapseFileSize, 572);
CAM_CHECK_SIZE(ScheduleRecordConfig, 116);
CAM_CHECK_OFFSET(ScheduleRecordConfig, MediaType, 36);
CAM_CHECK_OFFSET(ScheduleRecordConfig, schedule, 76);
CAM_CHECK_OFFSET(ScheduleRecordConfig, JpegInterval, 104);
CAM_CHECK_OFFSET(ScheduleRecordConfig, EmailUpload, 112);
CAM_CHECK_SIZE(AlarmRecordConfig, 100);
CAM_CHECK_OFFSET(AlarmRecordConfig, PreRecordTime, 68);
CAM_CHECK_OFFSET(AlarmRecordConfig, StopNoAlarm, 92);
CAM_CHECK_OFFSET(AlarmRecordConfig, alarmbits, 96);
CAM_CHECK_SIZE(AlarmCaptureConfig, 36);
CAM_CHECK_OFFSET(AlarmCaptureConfig, sendoutInterval, 2);
CAM_CHECK_OFFSET(AlarmCaptureConfig, TotalTakeTime, 4);
CAM_CHECK_OFFSET(AlarmCaptureConfig, Stream, 28);
CAM_CHECK_OFFSET(AlarmCaptureConfig, alarmbits, 32);
CAM_CHECK_SIZE(RecordConfig, 964);
CAM_CHECK_OFFSET(RecordConfig, schedule_record, 576);
CAM_CHECK_OFFSET(RecordConfig, motion_detect_record, 692);
CAM_CHECK_OFFSET(RecordConfig, motion_detect_capture, 792);
CAM_CHECK_OFFSET(RecordConfig, input_alarm_record, 828);
CAM_CHECK_OFFSET(RecordConfig, input_alarm_capture, 928);

/* ---- server section --------------------------------------------------------- */

#define SERVER_FTP_COUNT  4
#define SERVER_SMTP_COUNT 3

/* One FTP server (element FTPConfig). */
typedef struct FTPConfig {
    int32_t Index;          /* identifier used to look the server up */
    char    ServerIP[64];
    int32_t ServerPort;
    char    Username[128];
    char    Password[128];  /* plain text; enciphered only in the document */
    char    FilePath[256];
    int32_t FileSize;
} FTPConfig;

/* One receiver group (element SMTPConfig). */
typedef struct SMTPConfig {
    int32_t Index;          /* identifier used to look the group up */
    char    ToEmail[256];
    char    CcEmail[256];
    char    Subject[256];
} SMTPConfig;

/* SMTP server with its receiver groups (element SMTPList). */
typedef struct SMTPList {
    char       ServerIP[64];
    int32_t    ServerPort;
    int32_t    Auth;
    char       Username[128];
    char       Password[128];   /* plain text; enciphered only in the document */
    char       FromEmail[256];
    SMTPConfig receiver[SERVER_SMTP_COUNT];
} SMTPList;

/* The server section (element ServerConfig). */
typedef struct ServerConfig {
    FTPConfig ftp_list[SERVER_FTP_COUNT];
    SMTPList  smtp_list;
} ServerConfig;

CAM_CHECK_SIZE(FTPConfig, 588);
CAM_CHECK_OFFSET(FTPConfig, ServerPort, 68);
CAM_CHECK_OFFSET(FTPConfig, Username, 72);
CAM_CHECK_OFFSET(FTPConfig, Password, 200);
CAM_CHECK_OFFSET(FTPConfig, FilePath, 328);
CAM_CHECK_OFFSET(FTPConfig, FileSize, 584);
CAM_CHECK_SIZE(SMTPConfig, 772);
CAM_CHECK_OFFSET(SMTPConfig, CcEmail, 260);
CAM_CHECK_OFFSET(SMTPConfig, Subject, 516);
CAM_CHECK_SIZE(SMTPList, 2900);
CAM_CHECK_OFFSET(SMTPList, ServerPort, 64);
CAM_CHECK_OFFSET(SMTPList, Auth, 68);
CAM_CHECK_OFFSET(SMTPList, Username, 72);
CAM_CHECK_OFFSET(SMTPList, Password, 200);
CAM_CHECK_OFFSET(SMTPList, FromEmail, 328);
CAM_CHECK_OFFSET(SMTPList, receiver, 584);
CAM_CHECK_SIZE(ServerConfig, 5252);
CAM_CHECK_OFFSET(ServerConfig, smtp_list, 2352);

/* The remaining members, so that no field can move unnoticed. */
CAM_CHECK_OFFSET(RecordCommonConfig, LocalEnable, 0);
CAM_CHECK_OFFSET(RecordCommonConfig, RemoteEnable, 4);
CAM_CHECK_OFFSET(RecordCommonConfig, recordFileKeeyDays, 556);
CAM_CHECK_OFFSET(RecordCommonConfig, timelapseEnable, 560);
CAM_CHECK_OFFSET(RecordCommonConfig, timelapseSec, 564);
CAM_CHECK_OFFSET(RecordCommonConfig, timelapseFps, 568);
CAM_CHECK_OFFSET(ScheduleRecordConfig, Stream, 0);
CAM_CHECK_OFFSET(ScheduleRecordConfig, FileFormat, 4);
CAM_CHECK_OFFSET(ScheduleRecordConfig, LocalStore, 68);
CAM_CHECK_OFFSET(ScheduleRecordConfig, RemoteStore, 72);
CAM_CHECK_OFFSET(ScheduleRecordConfig, FtpUpload, 108);
CAM_CHECK_OFFSET(AlarmRecordConfig, Stream, 0);
CAM_CHECK_OFFSET(AlarmRecordConfig, FileFormat, 4);
CAM_CHECK_OFFSET(AlarmRecordConfig, MediaType, 36);
CAM_CHECK_OFFSET(AlarmRecordConfig, RecordTime, 72);
CAM_CHECK_OFFSET(AlarmRecordConfig, LocalStore, 76);
CAM_CHECK_OFFSET(AlarmRecordConfig, RemoteStore, 80);
CAM_CHECK_OFFSET(AlarmRecordConfig, FtpUpload, 84);
CAM_CHECK_OFFSET(AlarmRecordConfig, EmailUpload, 88);
CAM_CHECK_OFFSET(AlarmCaptureConfig, PreTakeTime, 0);
CAM_CHECK_OFFSET(AlarmCaptureConfig, LocalStore, 8);
CAM_CHECK_OFFSET(AlarmCaptureConfig, RemoteStore, 12);
CAM_CHECK_OFFSET(AlarmCaptureConfig, FtpUpload, 16);
CAM_CHECK_OFFSET(AlarmCaptureConfig, EmailUpload, 20);
CAM_CHECK_OFFSET(AlarmCaptureConfig, StopNoAlarm, 24);
CAM_CHECK_OFFSET(RecordConfig, common, 0);
CAM_CHECK_OFFSET(FTPConfig, Index, 0);
CAM_CHECK_OFFSET(FTPConfig, ServerIP, 4);
CAM_CHECK_OFFSET(SMTPConfig, Index, 0);
CAM_CHECK_OFFSET(SMTPConfig, ToEmail, 4);
CAM_CHECK_OFFSET(SMTPList, ServerIP, 0);
CAM_CHECK_OFFSET(ServerConfig, ftp_list, 0);

/* Section writers: malloc'd text the caller frees, or null for a null record
 * (or, in the enciphered form, a password the cipher refuses).
 * XMLGET_ServerConfig enciphers the passwords (files); the FTP and SMTP list
 * writers carry them in the clear (replies).  XMLGET_FtpConfig takes the
 * first of the four FTP entries. */
char* XMLGET_RecordConfig(const RecordConfig* config);
char* XMLGET_ServerConfig(const ServerConfig* config);
char* XMLGET_FtpConfig(const FTPConfig* ftp);
char* XMLGET_SmtpConfig(const SMTPList* smtp);

/* Readers from document text: the first element of the name anywhere fills
 * the record (cleared first, except the SMTP server's own fields, which keep
 * what an absent attribute leaves); 0, or -1 when the text is not XML ("xml
 * error") or the element is missing, the record then untouched. */
int GetRecordCfgByXml(RecordConfig* config, const char* xml);
int GetServerCfgByXml(ServerConfig* config, const char* xml);
/* FTPList into the four FTP entries of config; the _test form stores user
 * names and clear passwords with a backslash before > & < \ and |, in whole
 * pairs within 127 characters. */
int Server_getFtpsByXml(ServerConfig* config, const char* xml);
int Server_getFtpsByXml_test(ServerConfig* config, const char* xml);
/* SMTPList into config->smtp_list, or into smtp. */
int Server_getSmtpsByXml(ServerConfig* config, const char* xml);
int GetSmtpCfgByXml(SMTPList* smtp, const char* xml);

/* The first FTP entry or receiver group of server whose Index is id, inside
 * server; null (logged) when none has it. */
FTPConfig* GetFtpServerByID(ServerConfig* server, int id);
SMTPConfig* GetSmtpServerByID(ServerConfig* server, int id);

CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_RECORD_H */
