/* camcore configuration: the system section (PTZ head, clock, users, logs,
 * language, maintenance, allowed addresses, alarm clock).
 *
 * Every record here is copied raw between processes and through the shared
 * configuration segment, so its layout is a wire format: fixed-width fields,
 * natural 32-bit alignment, explicit reserved bytes.  The checks beside the
 * records stop the build, in C and C++, on every ABI that includes this header.
 * Include camcore/config.h rather than this header.
 */
#ifndef CAMCORE_CONFIG_SYSTEM_H
#define CAMCORE_CONFIG_SYSTEM_H

#include <stdint.h>

#include "camcore/base.h"
#include "camcore/config_blocks.h"

CAMCORE_BEGIN_DECLS

#define PTZ_ADVANCE_MAX_FUNCTIONS 64
#define USER_MAX_ACCOUNTS         10

/* One function binding of the PTZ head (element FunctionConfig). */
typedef struct PTZFunctionConfig {
    char    FunctionName[32];   /* "ScanOn" and "Orbit" have special rules */
    int32_t PresetNumber;
    char    Function[28];
    int32_t ReserveValue;       /* -1 when not given */
    int32_t PresetNumber2;
    char    Function2[28];
    int32_t interval_sec;
} PTZFunctionConfig;

/* Function bindings (element AdvanceConfig). */
typedef struct PTZAdvanceConfig {
    int32_t           count;    /* entries in use, at most 64 */
    PTZFunctionConfig function_config[PTZ_ADVANCE_MAX_FUNCTIONS];
} PTZAdvanceConfig;

/* Auto-focus settings (element AfConfig). */
typedef struct AfConfig {
    int32_t enable;
    int32_t type;
    int32_t bSendOnStart;
} AfConfig;

/* Digital zoom settings (element DzoomConfig). */
typedef struct DZoomConfig {
    int32_t multiple_max;
    int32_t multiple_set;
} DZoomConfig;

/* Pan/tilt/zoom head and lens (element PTZConfig). */
typedef struct PTZConfig {
    char             Protocol[32];
    int32_t          ComPort;
    int32_t          BaudRate;
    int32_t          DataBits;
    int32_t          StopBits;
    char             Verify[32];
    char             FlowControl[32];
    int32_t          BootAction;
    PTZAdvanceConfig advance_config;
    AfConfig         af_config;
    DZoomConfig      dzoom_config;
} PTZConfig;

/* NTP settings inside TimeConfig (element NTPConfig). */
typedef struct TimeNTPConfig {
    char     ServerIP[64];
    uint16_t ServerPort;
    uint8_t  reserved[2];
    int32_t  RefreshInterval;
} TimeNTPConfig;

/* A summer-time boundary (elements start and end). */
typedef struct SummerTimeRule {
    uint8_t month;
    uint8_t week;
    uint8_t weekday;
    uint8_t hour;
} SummerTimeRule;

/* Summer time (element SummerTime). */
typedef struct SummerTimeConfig {
    uint8_t        enable;
    uint8_t        auto_;   /* attribute auto: rule taken from the zone list */
    int16_t        offset;
    SummerTimeRule start;
    SummerTimeRule end;
} SummerTimeConfig;

/* Clock and time zone (element TimeConfig). */
typedef struct TimeConfig {
    char             TimeMode[32];
    int32_t          TimeZone;      /* zone code: minutes east of UTC + 720 */
    TimeNTPConfig    ntp_config;
    SummerTimeConfig summer_time;
} TimeConfig;

/* One user account (element Account). */
typedef struct UserAccount {
    char Username[40];
    char Password[40];  /* plain text in the record; either form in documents */
    char Group[32];
    char Status[8];
} UserAccount;

/* User accounts (element UserConfig). */
typedef struct UserConfig {
    int32_t     count;  /* accounts in use, at most 10 */
    UserAccount account[USER_MAX_ACCOUNTS];
} UserConfig;

/* System log settings (element SystemLogConfig). */
typedef struct SystemLogConfig {
    char    LogLevel[200];
    int32_t MaxDay;
    char    StoreMedia[32];
    char    StorePolicy[32];
    int32_t AutoBackup;
    char    BackupWay[32];
} SystemLogConfig;

/* Language (element MiscConfig). */
typedef struct MiscConfig {
    char Language[32];
} MiscConfig;

/* Scheduled maintenance reboot (element MaintainConfig). */
typedef struct MaintainConfig {
    int32_t      Enable;
    int32_t      Day;       /* 0 to 7 */
    CfgTimeOfDay Time;
    uint8_t      reserved;
} MaintainConfig;

/* Allowed client addresses (element AlowIpConfig); each address is one
 * number in network byte order, written and read in decimal. */
typedef struct AlowIpConfig {
    int32_t  Enable;
    uint32_t ipaddr1;
    uint32_t ipaddr2;
    uint32_t ipaddr3;
    uint32_t ipaddr4;
    uint32_t ipaddr5;
} AlowIpConfig;

/* Hourly chime (element AlarmOnEveryHour). */
typedef struct AlarmOnEveryHour {
    uint8_t enable;
    uint8_t from_hour;
    uint8_t from_minute;
    uint8_t from_second;
    uint8_t to_hour;
    uint8_t to_minute;
    uint8_t to_second;
    uint8_t reserved;
} AlarmOnEveryHour;

/* One alarm clock (element clock). */
typedef struct AlarmClockEntry {
    uint8_t enable;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
} AlarmClockEntry;

#define ALARM_CLOCK_MAX 5

/* Alarm clock (element AlarmClockConfig). */
typedef struct AlarmClockConfig {
    AlarmOnEveryHour alarm_on_every_hour;
    AlarmClockEntry  clock[ALARM_CLOCK_MAX];   /* element alarmclock */
} AlarmClockConfig;

/* The system section (element SystemConfig). */
typedef struct SystemConfig {
    PTZConfig        ptz_config;
    TimeConfig       time_config;
    UserConfig       user_config;
    SystemLogConfig  system_log_config;
    MiscConfig       misc_config;
    MaintainConfig   maintain_config;
    AlowIpConfig     alow_ip_config;
    AlarmClockConfig alarm_clock_config;
} SystemConfig;

/* A preset position read from a preset element of any name. */
typedef struct PresetInfo {
    int32_t PresetNum;
    char    PresetName[256];
    int32_t IsHome;
    int32_t StepX;
    int32_t StepY;
    int32_t Duration;
} PresetInfo;

CAM_CHECK_SIZE(PTZFunctionConfig, 104);
CAM_CHECK_OFFSET(PTZFunctionConfig, PresetNumber, 32);
CAM_CHECK_OFFSET(PTZFunctionConfig, Function, 36);
CAM_CHECK_OFFSET(PTZFunctionConfig, ReserveValue, 64);
CAM_CHECK_OFFSET(PTZFunctionConfig, PresetNumber2, 68);
CAM_CHECK_OFFSET(PTZFunctionConfig, Function2, 72);
CAM_CHECK_OFFSET(PTZFunctionConfig, interval_sec, 100);
CAM_CHECK_SIZE(PTZAdvanceConfig, 6660);
CAM_CHECK_OFFSET(PTZAdvanceConfig, function_config, 4);
CAM_CHECK_SIZE(AfConfig, 12);
CAM_CHECK_SIZE(DZoomConfig, 8);
CAM_CHECK_SIZE(PTZConfig, 6796);
CAM_CHECK_OFFSET(PTZConfig, ComPort, 32);
CAM_CHECK_OFFSET(PTZConfig, StopBits, 44);
CAM_CHECK_OFFSET(PTZConfig, Verify, 48);
CAM_CHECK_OFFSET(PTZConfig, FlowControl, 80);
CAM_CHECK_OFFSET(PTZConfig, BootAction, 112);
CAM_CHECK_OFFSET(PTZConfig, advance_config, 116);
CAM_CHECK_OFFSET(PTZConfig, af_config, 6776);
CAM_CHECK_OFFSET(PTZConfig, dzoom_config, 6788);
CAM_CHECK_SIZE(TimeNTPConfig, 72);
CAM_CHECK_OFFSET(TimeNTPConfig, ServerPort, 64);
CAM_CHECK_OFFSET(TimeNTPConfig, RefreshInterval, 68);
CAM_CHECK_SIZE(SummerTimeRule, 4);
CAM_CHECK_SIZE(SummerTimeConfig, 12);
CAM_CHECK_OFFSET(SummerTimeConfig, offset, 2);
CAM_CHECK_OFFSET(SummerTimeConfig, start, 4);
CAM_CHECK_OFFSET(SummerTimeConfig, end, 8);
CAM_CHECK_SIZE(TimeConfig, 120);
CAM_CHECK_OFFSET(TimeConfig, TimeZone, 32);
CAM_CHECK_OFFSET(TimeConfig, ntp_config, 36);
CAM_CHECK_OFFSET(TimeConfig, summer_time, 108);
CAM_CHECK_SIZE(UserAccount, 120);
CAM_CHECK_OFFSET(UserAccount, Password, 40);
CAM_CHECK_OFFSET(UserAccount, Group, 80);
CAM_CHECK_OFFSET(UserAccount, Status, 112);
CAM_CHECK_SIZE(UserConfig, 1204);
CAM_CHECK_OFFSET(UserConfig, account, 4);
CAM_CHECK_SIZE(SystemLogConfig, 304);
CAM_CHECK_OFFSET(SystemLogConfig, MaxDay, 200);
CAM_CHECK_OFFSET(SystemLogConfig, StoreMedia, 204);
CAM_CHECK_OFFSET(SystemLogConfig, StorePolicy, 236);
CAM_CHECK_OFFSET(SystemLogConfig, AutoBackup, 268);
CAM_CHECK_OFFSET(SystemLogConfig, BackupWay, 272);
CAM_CHECK_SIZE(MiscConfig, 32);
CAM_CHECK_SIZE(MaintainConfig, 12);
CAM_CHECK_OFFSET(MaintainConfig, Day, 4);
CAM_CHECK_OFFSET(MaintainConfig, Time, 8);
CAM_CHECK_SIZE(AlowIpConfig, 24);
CAM_CHECK_OFFSET(AlowIpConfig, ipaddr1, 4);
CAM_CHECK_OFFSET(AlowIpConfig, ipaddr5, 20);
CAM_CHECK_SIZE(AlarmOnEveryHour, 8);
CAM_CHECK_SIZE(AlarmClockEntry, 4);
CAM_CHECK_SIZE(AlarmClockConfig, 28);
CAM_CHECK_OFFSET(AlarmClockConfig, clock, 8);
CAM_CHECK_SIZE(SystemConfig, 8520);
CAM_CHECK_OFFSET(SystemConfig, time_config, 6796);
CAM_CHECK_OFFSET(SystemConfig, user_config, 6916);
CAM_CHECK_OFFSET(SystemConfig, system_log_config, 8120);
CAM_CHECK_OFFSET(SystemConfig, misc_config, 8424);
CAM_CHECK_OFFSET(SystemConfig, maintain_config, 8456);
CAM_CHECK_OFFSET(SystemConfig, alow_ip_config, 8468);
CAM_CHECK_OFFSET(SystemConfig, alarm_clock_config, 8492);
CAM_CHECK_SIZE(PresetInfo, 276);
CAM_CHECK_OFFSET(PresetInfo, IsHome, 260);
CAM_CHECK_OFFSET(PresetInfo, Duration, 272);

/* The remaining members, so that no field can move unnoticed. */
CAM_CHECK_OFFSET(PTZFunctionConfig, FunctionName, 0);
CAM_CHECK_OFFSET(PTZAdvanceConfig, count, 0);
CAM_CHECK_OFFSET(AfConfig, enable, 0);
CAM_CHECK_OFFSET(AfConfig, type, 4);
CAM_CHECK_OFFSET(AfConfig, bSendOnStart, 8);
CAM_CHECK_OFFSET(DZoomConfig, multiple_max, 0);
CAM_CHECK_OFFSET(DZoomConfig, multiple_set, 4);
CAM_CHECK_OFFSET(PTZConfig, Protocol, 0);
CAM_CHECK_OFFSET(PTZConfig, BaudRate, 36);
CAM_CHECK_OFFSET(PTZConfig, DataBits, 40);
CAM_CHECK_OFFSET(TimeNTPConfig, ServerIP, 0);
CAM_CHECK_OFFSET(SummerTimeRule, month, 0);
CAM_CHECK_OFFSET(SummerTimeRule, week, 1);
CAM_CHECK_OFFSET(SummerTimeRule, weekday, 2);
CAM_CHECK_OFFSET(SummerTimeRule, hour, 3);
CAM_CHECK_OFFSET(SummerTimeConfig, enable, 0);
CAM_CHECK_OFFSET(SummerTimeConfig, auto_, 1);
CAM_CHECK_OFFSET(TimeConfig, TimeMode, 0);
CAM_CHECK_OFFSET(UserAccount, Username, 0);
CAM_CHECK_OFFSET(UserConfig, count, 0);
CAM_CHECK_OFFSET(SystemLogConfig, LogLevel, 0);
CAM_CHECK_OFFSET(MiscConfig, Language, 0);
CAM_CHECK_OFFSET(MaintainConfig, Enable, 0);
CAM_CHECK_OFFSET(AlowIpConfig, Enable, 0);
CAM_CHECK_OFFSET(AlowIpConfig, ipaddr2, 8);
CAM_CHECK_OFFSET(AlowIpConfig, ipaddr3, 12);
CAM_CHECK_OFFSET(AlowIpConfig, ipaddr4, 16);
CAM_CHECK_OFFSET(AlarmOnEveryHour, enable, 0);
CAM_CHECK_OFFSET(AlarmOnEveryHour, from_hour, 1);
CAM_CHECK_OFFSET(AlarmOnEveryHour, from_minute, 2);
CAM_CHECK_OFFSET(AlarmOnEveryHour, from_second, 3);
CAM_CHECK_OFFSET(AlarmOnEveryHour, to_hour, 4);
CAM_CHECK_OFFSET(AlarmOnEveryHour, to_minute, 5);
CAM_CHECK_OFFSET(AlarmOnEveryHour, to_second, 6);
CAM_CHECK_OFFSET(AlarmClockEntry, enable, 0);
CAM_CHECK_OFFSET(AlarmClockEntry, hour, 1);
CAM_CHECK_OFFSET(AlarmClockEntry, minute, 2);
CAM_CHECK_OFFSET(AlarmClockEntry, second, 3);
CAM_CHECK_OFFSET(AlarmClockConfig, alarm_on_every_hour, 0);
CAM_CHECK_OFFSET(SystemConfig, ptz_config, 0);
CAM_CHECK_OFFSET(PresetInfo, PresetNum, 0);
CAM_CHECK_OFFSET(PresetInfo, PresetName, 4);
CAM_CHECK_OFFSET(PresetInfo, StepX, 264);
CAM_CHECK_OFFSET(PresetInfo, StepY, 268);
CAM_CHECK_OFFSET(TimeNTPConfig, reserved, 66);
CAM_CHECK_OFFSET(MaintainConfig, reserved, 11);
CAM_CHECK_OFFSET(AlarmOnEveryHour, reserved, 7);

/* Element writers: malloc'd text the caller frees, or null for a null
 * record.  The section's text carries passwords enciphered (mode 1);
 * XMLGET_UserConfig takes the mode: 1 enciphered, any other the clear form
 * (for replies).  A password that cannot be enciphered in mode 1 gives null,
 * never the clear text.  Names in pairs are the same writer. */
char* XMLGET_SystemConfig(const SystemConfig* config);
char* XMLGET_PTZConfig(const PTZConfig* config);
char* System_makePtzCfgXml(const PTZConfig* config);
char* XMLGET_PTZAFConfig(const AfConfig* config);
char* MakePTZAFConfig(const AfConfig* config);
char* XMLGET_PTZDzoomConfig(const DZoomConfig* config);
char* MakePTZDzoomConfig(const DZoomConfig* config);
char* XMLGET_PTZAdvanceConfig(const PTZAdvanceConfig* config);
char* MakePTZAdvanceConfig(const PTZAdvanceConfig* config);
char* XMLGET_TimeConfig(const TimeConfig* config);
char* XMLGET_UserConfig(const UserConfig* config, int mode);
char* XMLGET_SyslogConfig(const SystemLogConfig* config);
char* XMLGET_SysMiscConfig(const MiscConfig* config);
char* XMLGET_SysMaintainConfig(const MaintainConfig* config);
char* XMLGET_SysAlowIpConfig(const AlowIpConfig* config);
char* XMLGET_SysAlarmClockConfig(const AlarmClockConfig* config);

/* Element readers from document text: the first element of the name
 * anywhere fills the record; 0, or -1 when the text is not XML ("xml error"
 * logged) or the element is missing (silently), the record then untouched.
 * GetSystemConfigByXml, System_getAlowIpByXml and System_getAlarmClockByXml
 * clear their record first; the PTZ, time, log, language and maintenance
 * readers keep fields whose attributes are absent; the function bindings and
 * the accounts are rebuilt from the entries present. */
int GetSystemConfigByXml(SystemConfig* config, const char* xml);
int System_getPTZCfgByXml(PTZConfig* config, const char* xml);
int System_getPTZCommonCfgByXml(PTZConfig* config, const char* xml);
int System_getPTZAfCfgByXml(AfConfig* config, const char* xml);
int System_getPTZDzoomCfgByXml(DZoomConfig* config, const char* xml);
int System_getPTZAdvanceCfgByXml(PTZAdvanceConfig* config, const char* xml);
int System_getTimeCfgByXml(TimeConfig* config, const char* xml);
int System_getUserCfgByXml(UserConfig* config, const char* xml);
int System_getLogCfgByXml(SystemLogConfig* config, const char* xml);
int System_getMiscCfgByXml(MiscConfig* config, const char* xml);
int System_getMaintainCfgByXml(MaintainConfig* config, const char* xml);
int System_getAlowIpByXml(AlowIpConfig* config, const char* xml);
int System_getAlarmClockByXml(AlarmClockConfig* config, const char* xml);

/* Fills the 276-byte PresetInfo from the attributes of a preset element of
 * any name (an ixml element node); cleared first.  0, or -1 for a null info. */
struct _IXML_Element;
int get_preset_info_by_xml(struct _IXML_Element* element, PresetInfo* info);

/* The address in text form as inet_aton stores it (network byte order); 0 for
 * a null text, and 0 with "IP is not valid" for text that is no address. */
uint32_t IPStr2Num(const char* text);
/* The dotted text of an address number, in inet_ntoa's buffer, which the
 * next call overwrites. */
char* Num2IPStr(uint32_t number);
/* Stores the record raw in "/tmp/limit.config" (mode 0644), or removes the
 * file when Enable is below 1; 0, or -1 (null record, file not written). */
int SaveLimitIp(const AlowIpConfig* config);
/* ---- daylight-saving list ---------------------------------------------------- */

/* The time-zone list of the device: "<tz><item value=RULE>NAME</item>...". */
#define SUMMER_TIME_LIST_FILE "/opt/ch/tz_list.xml"

/* One entry of the daylight-saving list (process-local; the link is native). */
typedef struct SummerTimeListEntry {
    char name[64];         /* display name, e.g. "GMT+08:00 (Beijing)" */
    char rule[64];         /* POSIX TZ rule text */
    int32_t zone;          /* zone code, -1 when the name gives none */
    SummerTimeRule start;  /* from the rule's first ",M" part */
    SummerTimeRule end;
    struct SummerTimeListEntry* next;
} SummerTimeListEntry;

/* A new list of SUMMER_TIME_LIST_FILE in file order (free it with
 * FreeSummerTimeList), or null when the file is missing, not XML, holds no
 * "tz" element or no usable item. */
SummerTimeListEntry* ReadSummerTimeListFromXML(void);
/* Frees every entry of the list. */
void FreeSummerTimeList(SummerTimeListEntry* list);

/* The device's setting of the one client address IsLimitIp never refuses:
 * a dotted address, or "none"; without the file, 188.188.188.188. */
#define LIMIT_IP_EXEMPT_FILE "/etc/camcore/limitip.exempt"
/* 1 when the client address is refused by "/tmp/limit.config", else 0: no
 * file, a short one, Enable 0, the exempt address (LIMIT_IP_EXEMPT_FILE), or
 * one of its non-zero addresses allow it.  The last two arguments are not
 * used. */
int IsLimitIp(uint32_t address, int unused1, int unused2);

CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_SYSTEM_H */
