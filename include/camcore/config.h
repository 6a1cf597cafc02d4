/* camcore configuration: the configuration record, the shared configuration
 * segment and the section get/set operations through the configuration file.
 *
 * GlobalConfig and every record inside it are copied raw between processes,
 * so each layout is a wire format: fixed-width fields, natural 32-bit
 * alignment, explicit reserved bytes.  Sizes and table offsets are checked at
 * compile time on every ABI that includes this header.
 *
 * Field names follow the document attributes.  A member holding a whole
 * sub-record carries the snake_case form of its element name, so that no
 * member shares the name of its type.
 */
#ifndef CAMCORE_CONFIG_H
#define CAMCORE_CONFIG_H

#include <stdint.h>

#include "camcore/config_sections.h"

/* ======================================================================== */
/* System section                                                           */
/* ======================================================================== */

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

/* ======================================================================== */
/* Network section                                                          */
/* ======================================================================== */

/* Wired LAN (element LANConfig). */
typedef struct LANConfig {
    char     MacAddress[18];
    uint8_t  DHCP;          /* 1: address from DHCP */
    uint8_t  dhcpOffTime;
    int16_t  ALLNET;
    char     IPAddress[64];
    char     Netmask[64];
    char     Gateway[64];
    char     DNS1[64];
    char     DNS2[64];
    char     hostname[64];
    uint8_t  reserved[2];
    uint32_t MTU;           /* 1 to 8192 */
} LANConfig;

/* WEP settings (element WEPEncrypt). */
typedef struct WEPEncryptConfig {
    char    AuthMode[64];
    char    EncryptType[64];
    char    KeyMode[64];
    char    KeyValue[64];
    int32_t KeyIndex;
} WEPEncryptConfig;

/* WPA settings (element WPAEncrypt). */
typedef struct WPAEncryptConfig {
    char EncryptType[64];
    char AuthMode[64];
    char KeyValue[64];
} WPAEncryptConfig;

/* Wireless encryption, shared by the client and the access point. */
typedef struct WirelessEncrypt {
    int32_t          Enable;
    char             EncryptType[64];
    WEPEncryptConfig wep_encrypt;
    WPAEncryptConfig wpa_encrypt;
} WirelessEncrypt;

/* Link supervision by ping (element PingWatchConfig). */
typedef struct PingWatchConfig {
    int32_t Enable;
    char    PingAddress[64];
    int32_t Interval;
    int32_t MaxFail;
} PingWatchConfig;

/* Wireless client (element WIFIConfig). */
typedef struct WIFIConfig {
    int32_t         Enable;
    char            Version[10];
    uint8_t         reserved1[2];
    int32_t         DHCP;
    char            IPAddress[64];
    char            Netmask[64];
    char            Gateway[64];
    char            OperationMode[32];
    char            MacMode[64];
    char            BitRate[10];
    char            ESSID[64];      /* UTF-8, from ESSID or ESSID_UTF8 */
    char            Region[64];
    uint8_t         reserved2[2];
    int32_t         ChannelNumber;
    char            MacAddress[18];
    uint8_t         reserved3[2];
    WirelessEncrypt wireless_encrypt;
    PingWatchConfig ping_watch_config;
} WIFIConfig;

/* Wireless access point (element WIFIApConfig). */
typedef struct WIFIApConfig {
    int32_t         Enable;
    char            Version[10];
    char            IPAddress[64];
    char            Netmask[64];
    char            MacMode[64];
    char            BitRate[10];
    char            ESSID[64];      /* stored unconverted */
    char            Region[64];
    int32_t         ChannelNumber;
    char            MacAddress[18];
    uint8_t         reserved[2];
    WirelessEncrypt wireless_encrypt;
} WIFIApConfig;

/* Alarm server (element AlarmServerConfig). */
typedef struct AlarmServerConfig {
    char    url[128];
    char    Username[40];
    char    Password[40];
    int32_t withattachment;
} AlarmServerConfig;

/* ADSL dial-up (element ADSLConfig). */
typedef struct ADSLConfig {
    int32_t Enable;
    char    Username[32];
    char    Password[32];
} ADSLConfig;

/* Dynamic DNS (element DDNSConfig). */
typedef struct DDNSConfig {
    int32_t Enable;
    char    Server[256];
    char    Domain[256];
    char    Username[256];
    char    Password[256];
    int32_t FreshInterval;
} DDNSConfig;

/* UPnP (element UPNPConfig). */
typedef struct UPNPConfig {
    int32_t Enable;
} UPNPConfig;

/* 3G/4G modem (element G3Config). */
typedef struct G3Config {
    int32_t Enable;
    int32_t Type;           /* detected modem type, never from the document */
    char    DialNumber[32];
    char    APN[256];
    char    Username[32];
    char    Password[32];
    int32_t DialOption;
    char    CenterNumber[256];
    char    SMSC[256];
} G3Config;

/* PPTP tunnel (element PPTPConfig). */
typedef struct PPTPConfig {
    int32_t Enable;
    char    Server[256];
    char    Username[256];
    char    Password[256];
    int32_t MTU;            /* 1000 to 1500 */
} PPTPConfig;

/* Peer-to-peer service (element P2PConfig). */
typedef struct P2PConfig {
    int32_t Enable;
    int32_t Type;
    char    Authcode[16];
} P2PConfig;

/* The network section (element NetworkConfig). */
typedef struct NetworkConfigNew {
    LANConfig         lan_config;
    WIFIConfig        wifi_config;
    ADSLConfig        adsl_config;
    DDNSConfig        ddns_config;
    UPNPConfig        upnp_config;
    G3Config          g3_config;
    PPTPConfig        pptp_config;
    P2PConfig         p2p_config;
    WIFIApConfig      wifi_ap_config;
    AlarmServerConfig alarm_server_config;
} NetworkConfigNew;

/* Wired link status (element WIRE_NETWORK). */
typedef struct WireNetworkStatus {
    char    MacAddress[256];
    char    IPType[256];
    char    IPAddress[256];
    char    Gateway[256];
    char    Netmask[256];
    char    Dns1[256];
    uint8_t reserved[4];
    char    Dns2[256];
} WireNetworkStatus;

/* Wireless link status (element WIRELESS_NETWORK). */
typedef struct WirelessNetworkStatus {
    char    IPAddress[256];
    char    Gateway[256];
    char    Netmask[256];
    char    MacAddress[256];
    char    ESSID[256];
    char    OperationMode[256];
    char    Bitrate[256];
    char    Frequency[256];
    char    AccessPoint[256];
    char    EncrptType[256];
    uint8_t LinkQuality;
    uint8_t reserved[3];
    int32_t SignalLevel;
    int32_t Noise;
} WirelessNetworkStatus;

/* Cloud service status (element CLOUD). */
typedef struct CloudStatus {
    int32_t LoginStatus;
    char    ID[128];
    int32_t Enable;
    int32_t Type;
} CloudStatus;

/* Network status reply of the system server. */
typedef struct NetworkStatusInfo {
    int32_t               reserved1;
    WireNetworkStatus     wire_network;
    uint8_t               reserved2[8];
    WirelessNetworkStatus wireless_network;
    CloudStatus           cloud;
} NetworkStatusInfo;

/* 4G modem status. */
typedef struct Network4GStatus {
    char    Manufacturer[32];
    char    Model[32];
    char    ICCID[32];
    char    IMEI[32];
    char    IMSI[32];
    char    MSISDN[32];
    char    WorkMode[32];
    char    Operator[32];
    int32_t nSvrStatus;
    int32_t nDialStatus;
    int32_t nSimStatus;
    int32_t nSignalLevel;
    char    IccidList[256];
    char    ImsiList[256];
} Network4GStatus;

CAM_CHECK_SIZE(LANConfig, 412);
CAM_CHECK_OFFSET(LANConfig, DHCP, 18);
CAM_CHECK_OFFSET(LANConfig, dhcpOffTime, 19);
CAM_CHECK_OFFSET(LANConfig, ALLNET, 20);
CAM_CHECK_OFFSET(LANConfig, IPAddress, 22);
CAM_CHECK_OFFSET(LANConfig, Netmask, 86);
CAM_CHECK_OFFSET(LANConfig, Gateway, 150);
CAM_CHECK_OFFSET(LANConfig, DNS1, 214);
CAM_CHECK_OFFSET(LANConfig, DNS2, 278);
CAM_CHECK_OFFSET(LANConfig, hostname, 342);
CAM_CHECK_OFFSET(LANConfig, MTU, 408);
CAM_CHECK_SIZE(WEPEncryptConfig, 260);
CAM_CHECK_OFFSET(WEPEncryptConfig, KeyIndex, 256);
CAM_CHECK_SIZE(WPAEncryptConfig, 192);
CAM_CHECK_SIZE(WirelessEncrypt, 520);
CAM_CHECK_OFFSET(WirelessEncrypt, EncryptType, 4);
CAM_CHECK_OFFSET(WirelessEncrypt, wep_encrypt, 68);
CAM_CHECK_OFFSET(WirelessEncrypt, wpa_encrypt, 328);
CAM_CHECK_SIZE(PingWatchConfig, 76);
CAM_CHECK_OFFSET(PingWatchConfig, Interval, 68);
CAM_CHECK_SIZE(WIFIConfig, 1068);
CAM_CHECK_OFFSET(WIFIConfig, Version, 4);
CAM_CHECK_OFFSET(WIFIConfig, DHCP, 16);
CAM_CHECK_OFFSET(WIFIConfig, IPAddress, 20);
CAM_CHECK_OFFSET(WIFIConfig, Netmask, 84);
CAM_CHECK_OFFSET(WIFIConfig, Gateway, 148);
CAM_CHECK_OFFSET(WIFIConfig, OperationMode, 212);
CAM_CHECK_OFFSET(WIFIConfig, MacMode, 244);
CAM_CHECK_OFFSET(WIFIConfig, BitRate, 308);
CAM_CHECK_OFFSET(WIFIConfig, ESSID, 318);
CAM_CHECK_OFFSET(WIFIConfig, Region, 382);
CAM_CHECK_OFFSET(WIFIConfig, ChannelNumber, 448);
CAM_CHECK_OFFSET(WIFIConfig, MacAddress, 452);
CAM_CHECK_OFFSET(WIFIConfig, wireless_encrypt, 472);
CAM_CHECK_OFFSET(WIFIConfig, ping_watch_config, 992);
CAM_CHECK_SIZE(WIFIApConfig, 888);
CAM_CHECK_OFFSET(WIFIApConfig, Version, 4);
CAM_CHECK_OFFSET(WIFIApConfig, IPAddress, 14);
CAM_CHECK_OFFSET(WIFIApConfig, Netmask, 78);
CAM_CHECK_OFFSET(WIFIApConfig, MacMode, 142);
CAM_CHECK_OFFSET(WIFIApConfig, BitRate, 206);
CAM_CHECK_OFFSET(WIFIApConfig, ESSID, 216);
CAM_CHECK_OFFSET(WIFIApConfig, Region, 280);
CAM_CHECK_OFFSET(WIFIApConfig, ChannelNumber, 344);
CAM_CHECK_OFFSET(WIFIApConfig, MacAddress, 348);
CAM_CHECK_OFFSET(WIFIApConfig, wireless_encrypt, 368);
CAM_CHECK_SIZE(AlarmServerConfig, 212);
CAM_CHECK_OFFSET(AlarmServerConfig, Username, 128);
CAM_CHECK_OFFSET(AlarmServerConfig, Password, 168);
CAM_CHECK_OFFSET(AlarmServerConfig, withattachment, 208);
CAM_CHECK_SIZE(ADSLConfig, 68);
CAM_CHECK_OFFSET(ADSLConfig, Password, 36);
CAM_CHECK_SIZE(DDNSConfig, 1032);
CAM_CHECK_OFFSET(DDNSConfig, Domain, 260);
CAM_CHECK_OFFSET(DDNSConfig, Username, 516);
CAM_CHECK_OFFSET(DDNSConfig, Password, 772);
CAM_CHECK_OFFSET(DDNSConfig, FreshInterval, 1028);
CAM_CHECK_SIZE(UPNPConfig, 4);
CAM_CHECK_SIZE(G3Config, 876);
CAM_CHECK_OFFSET(G3Config, DialNumber, 8);
CAM_CHECK_OFFSET(G3Config, APN, 40);
CAM_CHECK_OFFSET(G3Config, Username, 296);
CAM_CHECK_OFFSET(G3Config, Password, 328);
CAM_CHECK_OFFSET(G3Config, DialOption, 360);
CAM_CHECK_OFFSET(G3Config, CenterNumber, 364);
CAM_CHECK_OFFSET(G3Config, SMSC, 620);
CAM_CHECK_SIZE(PPTPConfig, 776);
CAM_CHECK_OFFSET(PPTPConfig, Username, 260);
CAM_CHECK_OFFSET(PPTPConfig, Password, 516);
CAM_CHECK_OFFSET(PPTPConfig, MTU, 772);
CAM_CHECK_SIZE(P2PConfig, 24);
CAM_CHECK_OFFSET(P2PConfig, Authcode, 8);
CAM_CHECK_SIZE(NetworkConfigNew, 5360);
CAM_CHECK_OFFSET(NetworkConfigNew, wifi_config, 412);
CAM_CHECK_OFFSET(NetworkConfigNew, adsl_config, 1480);
CAM_CHECK_OFFSET(NetworkConfigNew, ddns_config, 1548);
CAM_CHECK_OFFSET(NetworkConfigNew, upnp_config, 2580);
CAM_CHECK_OFFSET(NetworkConfigNew, g3_config, 2584);
CAM_CHECK_OFFSET(NetworkConfigNew, pptp_config, 3460);
CAM_CHECK_OFFSET(NetworkConfigNew, p2p_config, 4236);
CAM_CHECK_OFFSET(NetworkConfigNew, wifi_ap_config, 4260);
CAM_CHECK_OFFSET(NetworkConfigNew, alarm_server_config, 5148);
CAM_CHECK_SIZE(WireNetworkStatus, 1796);
CAM_CHECK_OFFSET(WireNetworkStatus, Dns2, 1540);
CAM_CHECK_SIZE(WirelessNetworkStatus, 2572);
CAM_CHECK_OFFSET(WirelessNetworkStatus, LinkQuality, 2560);
CAM_CHECK_OFFSET(WirelessNetworkStatus, SignalLevel, 2564);
CAM_CHECK_SIZE(CloudStatus, 140);
CAM_CHECK_OFFSET(CloudStatus, Enable, 132);
CAM_CHECK_SIZE(NetworkStatusInfo, 4520);
CAM_CHECK_OFFSET(NetworkStatusInfo, wire_network, 4);
CAM_CHECK_OFFSET(NetworkStatusInfo, wireless_network, 1808);
CAM_CHECK_OFFSET(NetworkStatusInfo, cloud, 4380);
CAM_CHECK_SIZE(Network4GStatus, 784);
CAM_CHECK_OFFSET(Network4GStatus, Operator, 224);
CAM_CHECK_OFFSET(Network4GStatus, nSvrStatus, 256);
CAM_CHECK_OFFSET(Network4GStatus, nSignalLevel, 268);
CAM_CHECK_OFFSET(Network4GStatus, IccidList, 272);
CAM_CHECK_OFFSET(Network4GStatus, ImsiList, 528);

/* ======================================================================== */
/* Media section                                                            */
/* ======================================================================== */

#define VIDEO_ENCODE_STREAMS  3
#define VIDEO_AREAS           4
#define VIDEO_USER_OSD_MAX    5

/* Fisheye lens settings (element FishEyeCfg). */
typedef struct FishEyeCfg {
    int32_t Enable;
    int32_t autocrop;
    int32_t diameter_ppm;
    int32_t center_ppm_x;
    int32_t center_ppm_y;
} FishEyeCfg;

/* Image settings of the sensor (element Capture in Video). */
typedef struct VideoCapture {
    int32_t      Brightness;
    int32_t      Contrast;
    int32_t      Saturation;
    int32_t      Sharpness;
    uint8_t      TVSystem;
    uint8_t      forct_antiflicker;
    uint8_t      reserved1[2];
    uint16_t     cropxpix;
    uint16_t     cropypix;
    int32_t      HFlip;
    int32_t      VFlip;
    int32_t      rotate;
    int32_t      WB_RGB;
    int32_t      BackLight;
    int32_t      HLC;
    int32_t      TNF;
    int32_t      SNF;
    int32_t      bManualGain;
    int32_t      gainValue;
    int32_t      WDRMode;
    CfgTimeOfDay WDRStartTime;
    CfgTimeOfDay WDREndTime;
    uint8_t      reserved2[2];
    int32_t      WDRValue;          /* 0 to 255 */
    int32_t      DfrogFlag;         /* 0 or 1 */
    int32_t      DfrogValue;        /* 0 to 255 */
    uint16_t     shutter_mode;      /* 0 or 1 */
    uint16_t     shutter_mode_night;
    int16_t      shutter_speed_day; /* at least 10 */
    int16_t      shutter_speed_night;
    int32_t      isp_mode_color;
    int32_t      isp_mode_night;
    int32_t      videoEncodeMode;
    int32_t      IrcutMode;
    uint8_t      IrcutSensitivity;
    uint8_t      IrcutOpenLedDelay;
    uint8_t      led_brightness_mode;
    uint8_t      led_brightness_value;
    uint8_t      led_brightness_alarm;
    CfgTimeOfDay IrcutNightStartTime;
    CfgTimeOfDay IrcutNightEndTime;
    uint8_t      reserved3;
    int32_t      IrcutKeepColor;
    int32_t      led_mode;
    int32_t      ispadvmode;
    uint8_t      light_off_sensitivity;
    uint8_t      face_exposure_sensitivity;
    uint8_t      reserved4[2];
    FishEyeCfg   fish_eye_cfg;
} VideoCapture;

/* One encoder stream (element EncodeConfig). */
typedef struct VideoEncodeStream {
    int32_t Enable;
    int32_t Stream;             /* stream number */
    char    Resolution[32];
    char    EncodeFormat[32];   /* "H264", "H265", ... */
    char    BitRateControl[32];
    int32_t Initquant;
    int32_t BitRate;
    int32_t FrameRate;          /* set from FrameRate; the one shown */
    int32_t FrameRate2;         /* set from FrameRate; the one written */
    int32_t BitRateQuality;
    int32_t qp_enable;
    int32_t qp_min;
    int32_t qp_max;
} VideoEncodeStream;

/* Encoder settings common to all streams (element AdvanceEncodeConfig). */
typedef struct VideoAdvanceEncode {
    int32_t EncodeProfile;
    int32_t DisablePrivateData;
    int32_t TwoLensWorkMode;
    int32_t OptimumDistance;
} VideoAdvanceEncode;

/* The three encoder streams (element Encode in Video). */
typedef struct VideoEncode {
    VideoEncodeStream  encode_config[VIDEO_ENCODE_STREAMS];
    VideoAdvanceEncode advance_encode_config;
} VideoEncode;

/* JPEG snapshot (element JpegConfig). */
typedef struct VideoJpegConfig {
    int32_t Enable;
    int32_t Quality;
} VideoJpegConfig;

/* Time overlay (element TimeOverlay). */
typedef struct TimeOverlayConfig {
    int32_t PosX;
    int32_t PosY;
    char    Format[32];         /* date and time format name */
    int32_t PosType;
} TimeOverlayConfig;

/* Title overlay (element TitleOverlay). */
typedef struct TitleOverlayConfig {
    int32_t PosX;
    int32_t PosY;
    char    Title[200];         /* UTF-8, from TitleUtf8 or Title */
    int32_t PosType;
    int32_t TitleType;          /* 0: carried as hexadecimal; other: plain */
} TitleOverlayConfig;

/* Time and title overlay (element Overlay). */
typedef struct VideoOverlay {
    int32_t            Enable;
    int32_t            Transparency;
    TimeOverlayConfig  time_overlay;
    TitleOverlayConfig title_overlay;
    int16_t            Style;   /* 0 to 6 */
    int16_t            Week;
    int16_t            ovlayfps;
    int16_t            Fontsize;
    int16_t            RealTransparency;
    int16_t            time24or12;
} VideoOverlay;

/* One rectangle of the mask or the region of interest (AreaNPosX ...). */
typedef struct VideoArea {
    int32_t PosX;
    int32_t PosY;
    int32_t Width;
    int32_t Height;
} VideoArea;

/* Privacy mask (element Mask). */
typedef struct VideoMask {
    VideoArea main_stream[VIDEO_AREAS];
    VideoArea sub_stream[VIDEO_AREAS];
} VideoMask;

/* Region of interest (element ROI). */
typedef struct VideoROI {
    int32_t   Enable;
    VideoArea area[VIDEO_AREAS];
} VideoROI;

/* One user overlay (element UserOSD). */
typedef struct UserOSDConfig {
    int32_t enable;
    int32_t PosType;
    int32_t pos_xscale;
    int32_t pos_yscale;
    int32_t color_front;
    int32_t color_back;
    int16_t transparency;
    uint8_t Fontsize;
    uint8_t linegap;
    char    Title[200];         /* from TitleUtf8 */
    int32_t titleType;          /* 0: hexadecimal form; other: plain */
} UserOSDConfig;

/* User overlays (element UserOverlay). */
typedef struct VideoUserOverlay {
    UserOSDConfig user_osd[VIDEO_USER_OSD_MAX];
} VideoUserOverlay;

/* Raw YUV output (element YUV). */
typedef struct VideoYuv {
    int32_t Enable;
    char    Resolution[32];
    int32_t FrameRate;
    int32_t Format;
} VideoYuv;

/* The video part (element Video). */
typedef struct VideoConfig {
    VideoCapture     capture;
    VideoEncode      encode;
    VideoJpegConfig  jpeg_config;
    VideoOverlay     overlay;
    VideoMask        mask;
    VideoROI         roi;
    VideoUserOverlay user_overlay;
    VideoYuv         yuv;
} VideoConfig;

/* Audio capture (element Capture in Audio). */
typedef struct AudioCapture {
    int32_t Channels;
    int32_t BitsPerSample;
    int32_t SampleRate;
    int16_t Volume;
    int16_t VolumePlay;
    int32_t amplify;
    int16_t ra_answer;
    int16_t aec_enable;
    int16_t mute_ptz_turn;
    uint8_t reserved[2];
} AudioCapture;

/* Audio encoding (element Encode in Audio). */
typedef struct AudioEncode {
    int32_t Enable;
    int32_t SampleRate;
    char    EncodeType[32];
    int32_t BitRate;
} AudioEncode;

/* The audio part (element Audio). */
typedef struct AudioConfig {
    AudioCapture capture;
    AudioEncode  encode;
} AudioConfig;

/* The media section (element MediaConfig). */
typedef struct MediaConfig {
    VideoConfig video;
    AudioConfig audio;
} MediaConfig;

CAM_CHECK_SIZE(FishEyeCfg, 20);
CAM_CHECK_SIZE(VideoCapture, 160);
CAM_CHECK_OFFSET(VideoCapture, TVSystem, 16);
CAM_CHECK_OFFSET(VideoCapture, forct_antiflicker, 17);
CAM_CHECK_OFFSET(VideoCapture, cropxpix, 20);
CAM_CHECK_OFFSET(VideoCapture, cropypix, 22);
CAM_CHECK_OFFSET(VideoCapture, HFlip, 24);
CAM_CHECK_OFFSET(VideoCapture, WB_RGB, 36);
CAM_CHECK_OFFSET(VideoCapture, TNF, 48);
CAM_CHECK_OFFSET(VideoCapture, WDRMode, 64);
CAM_CHECK_OFFSET(VideoCapture, WDRStartTime, 68);
CAM_CHECK_OFFSET(VideoCapture, WDREndTime, 71);
CAM_CHECK_OFFSET(VideoCapture, WDRValue, 76);
CAM_CHECK_OFFSET(VideoCapture, DfrogFlag, 80);
CAM_CHECK_OFFSET(VideoCapture, DfrogValue, 84);
CAM_CHECK_OFFSET(VideoCapture, shutter_mode, 88);
CAM_CHECK_OFFSET(VideoCapture, shutter_mode_night, 90);
CAM_CHECK_OFFSET(VideoCapture, shutter_speed_day, 92);
CAM_CHECK_OFFSET(VideoCapture, shutter_speed_night, 94);
CAM_CHECK_OFFSET(VideoCapture, isp_mode_color, 96);
CAM_CHECK_OFFSET(VideoCapture, videoEncodeMode, 104);
CAM_CHECK_OFFSET(VideoCapture, IrcutMode, 108);
CAM_CHECK_OFFSET(VideoCapture, IrcutSensitivity, 112);
CAM_CHECK_OFFSET(VideoCapture, led_brightness_alarm, 116);
CAM_CHECK_OFFSET(VideoCapture, IrcutNightStartTime, 117);
CAM_CHECK_OFFSET(VideoCapture, IrcutNightEndTime, 120);
CAM_CHECK_OFFSET(VideoCapture, IrcutKeepColor, 124);
CAM_CHECK_OFFSET(VideoCapture, led_mode, 128);
CAM_CHECK_OFFSET(VideoCapture, ispadvmode, 132);
CAM_CHECK_OFFSET(VideoCapture, light_off_sensitivity, 136);
CAM_CHECK_OFFSET(VideoCapture, face_exposure_sensitivity, 137);
CAM_CHECK_OFFSET(VideoCapture, fish_eye_cfg, 140);
CAM_CHECK_SIZE(VideoEncodeStream, 136);
CAM_CHECK_OFFSET(VideoEncodeStream, Resolution, 8);
CAM_CHECK_OFFSET(VideoEncodeStream, EncodeFormat, 40);
CAM_CHECK_OFFSET(VideoEncodeStream, BitRateControl, 72);
CAM_CHECK_OFFSET(VideoEncodeStream, Initquant, 104);
CAM_CHECK_OFFSET(VideoEncodeStream, BitRate, 108);
CAM_CHECK_OFFSET(VideoEncodeStream, FrameRate, 112);
CAM_CHECK_OFFSET(VideoEncodeStream, FrameRate2, 116);
CAM_CHECK_OFFSET(VideoEncodeStream, BitRateQuality, 120);
CAM_CHECK_OFFSET(VideoEncodeStream, qp_max, 132);
CAM_CHECK_SIZE(VideoAdvanceEncode, 16);
CAM_CHECK_SIZE(VideoEncode, 424);
CAM_CHECK_OFFSET(VideoEncode, advance_encode_config, 408);
CAM_CHECK_SIZE(VideoJpegConfig, 8);
CAM_CHECK_SIZE(TimeOverlayConfig, 44);
CAM_CHECK_SIZE(TitleOverlayConfig, 216);
CAM_CHECK_OFFSET(TitleOverlayConfig, Title, 8);
CAM_CHECK_OFFSET(TitleOverlayConfig, PosType, 208);
CAM_CHECK_SIZE(VideoOverlay, 280);
CAM_CHECK_OFFSET(VideoOverlay, time_overlay, 8);
CAM_CHECK_OFFSET(VideoOverlay, title_overlay, 52);
CAM_CHECK_OFFSET(VideoOverlay, Style, 268);
CAM_CHECK_OFFSET(VideoOverlay, Week, 270);
CAM_CHECK_OFFSET(VideoOverlay, ovlayfps, 272);
CAM_CHECK_OFFSET(VideoOverlay, Fontsize, 274);
CAM_CHECK_OFFSET(VideoOverlay, RealTransparency, 276);
CAM_CHECK_OFFSET(VideoOverlay, time24or12, 278);
CAM_CHECK_SIZE(VideoArea, 16);
CAM_CHECK_SIZE(VideoMask, 128);
CAM_CHECK_OFFSET(VideoMask, sub_stream, 64);
CAM_CHECK_SIZE(VideoROI, 68);
CAM_CHECK_OFFSET(VideoROI, area, 4);
CAM_CHECK_SIZE(UserOSDConfig, 232);
CAM_CHECK_OFFSET(UserOSDConfig, transparency, 24);
CAM_CHECK_OFFSET(UserOSDConfig, Fontsize, 26);
CAM_CHECK_OFFSET(UserOSDConfig, linegap, 27);
CAM_CHECK_OFFSET(UserOSDConfig, Title, 28);
CAM_CHECK_OFFSET(UserOSDConfig, titleType, 228);
CAM_CHECK_SIZE(VideoUserOverlay, 1160);
CAM_CHECK_SIZE(VideoYuv, 44);
CAM_CHECK_OFFSET(VideoYuv, FrameRate, 36);
CAM_CHECK_OFFSET(VideoYuv, Format, 40);
CAM_CHECK_SIZE(VideoConfig, 2272);
CAM_CHECK_OFFSET(VideoConfig, encode, 160);
CAM_CHECK_OFFSET(VideoConfig, jpeg_config, 584);
CAM_CHECK_OFFSET(VideoConfig, overlay, 592);
CAM_CHECK_OFFSET(VideoConfig, mask, 872);
CAM_CHECK_OFFSET(VideoConfig, roi, 1000);
CAM_CHECK_OFFSET(VideoConfig, user_overlay, 1068);
CAM_CHECK_OFFSET(VideoConfig, yuv, 2228);
CAM_CHECK_SIZE(AudioCapture, 28);
CAM_CHECK_OFFSET(AudioCapture, Volume, 12);
CAM_CHECK_OFFSET(AudioCapture, VolumePlay, 14);
CAM_CHECK_OFFSET(AudioCapture, amplify, 16);
CAM_CHECK_OFFSET(AudioCapture, ra_answer, 20);
CAM_CHECK_OFFSET(AudioCapture, aec_enable, 22);
CAM_CHECK_OFFSET(AudioCapture, mute_ptz_turn, 24);
CAM_CHECK_SIZE(AudioEncode, 44);
CAM_CHECK_OFFSET(AudioEncode, EncodeType, 8);
CAM_CHECK_OFFSET(AudioEncode, BitRate, 40);
CAM_CHECK_SIZE(AudioConfig, 72);
CAM_CHECK_OFFSET(AudioConfig, encode, 28);
CAM_CHECK_SIZE(MediaConfig, 2344);
CAM_CHECK_OFFSET(MediaConfig, audio, 2272);

/* ======================================================================== */
/* The whole configuration                                                  */
/* ======================================================================== */

#define CONFIG_VERSION_LEN 64

/* The ten sections back to back, as kept in the shared segment. */
typedef struct GlobalConfig {
    SystemConfig      system_config;
    ServerConfig      server_config;
    MediaStreamConfig media_stream_config;
    PlatformConfig    platform_config;
    RecordConfig      record_config;
    NetworkConfigNew  network_config;
    GB28181Config     gb28181_config;
    char              ConfigVersion[CONFIG_VERSION_LEN];
    MediaConfig       media_config;
    AlarmConfig       alarm_config;
} GlobalConfig;

CAM_CHECK_SIZE(GlobalConfig, 30640);
CAM_CHECK_OFFSET(GlobalConfig, system_config, 0);
CAM_CHECK_OFFSET(GlobalConfig, server_config, 8520);
CAM_CHECK_OFFSET(GlobalConfig, media_stream_config, 13772);
CAM_CHECK_OFFSET(GlobalConfig, platform_config, 14536);
CAM_CHECK_OFFSET(GlobalConfig, record_config, 14824);
CAM_CHECK_OFFSET(GlobalConfig, network_config, 15788);
CAM_CHECK_OFFSET(GlobalConfig, gb28181_config, 21148);
CAM_CHECK_OFFSET(GlobalConfig, ConfigVersion, 21584);
CAM_CHECK_OFFSET(GlobalConfig, media_config, 21648);
CAM_CHECK_OFFSET(GlobalConfig, alarm_config, 23992);

/* ======================================================================== */
/* Shared configuration segment and configuration file                      */
/* ======================================================================== */

/* Ready word value once the system server has placed the configuration. */
#define SHM_CONFIG_READY        0xAABBCCDDu
/* Byte offset of GlobalConfig inside the segment. */
#define SHM_CONFIG_DATA_OFFSET  1024
/* Segment size: header plus GlobalConfig rounded up to whole kilobytes. */
#define SHM_CONFIG_SIZE         31744
/* Project id of the segment key, ftok("/opt/ch", 22). */
#define SHM_CONFIG_PROJECT_ID   22

CAMCORE_BEGIN_DECLS

/* Base address of the segment in this process, attached (and created with
 * 0660 when missing) on the first successful call and remembered for the
 * life of the process; null when it cannot be had.  An existing segment
 * smaller than SHM_CONFIG_SIZE is refused. */
void* GetShmConfigPtr(void);
/* The live configuration (base + 1024); waits without limit until the ready
 * word is set.  Null only when the segment cannot be had. */
GlobalConfig* GetShmConfig(void);
/* The configuration area (base + 1024) without looking at the ready word,
 * for the system server to fill before publishing; null on failure. */
GlobalConfig* CreateShmConfig(void);
/* Publishes the configuration: sets the ready word; returns the base
 * address, or null when the segment cannot be had. */
void* SetShmConfigReady(void);

/* "/mnt/nand/config.xml": a static string. */
const char* CONFIG_FILE_PATH(void);
/* The whole file at path, NUL-terminated, in a malloc'd buffer the caller
 * frees; null when the file cannot be opened or read. */
char* GetConfigXml(const char* path);

/* Section access through the configuration file.  Each parses the file
 * anew and never touches the shared segment.  Get operations fill the record
 * from the first element of the section's name and return 0, or -1 when the
 * file cannot be read, is not well-formed or lacks the element (the record
 * is then unchanged or partly cleared).  Set operations write the section's
 * document text (passwords enciphered) in place of the old section in the
 * file through the guarded save and return its result: 0, or -1.  A section
 * whose record cannot yet be written whole is refused with -1 and the file
 * is left unchanged. */
int GetConfigFromXml(GlobalConfig* config);
int GetSystemConfig(SystemConfig* config);
int GetNetworkConfig(NetworkConfigNew* config);
int GetServerConfig(ServerConfig* config);
int GetMediaConfig(MediaConfig* config);
int GetMediaStreamConfig(MediaStreamConfig* config);
int GetPlatformConfig(PlatformConfig* config);
int GetGB28181Config(GB28181Config* config);
int GetRecordConfig(RecordConfig* config);
int GetAlarmConfig(AlarmConfig* config);
/* Clears the 64-byte buffer and copies the Version attribute of element
 * ConfigVersion (at most 63 characters); 0, or -1 as above. */
int GetConfigVersion(char* version);

int SetSystemConfig(const SystemConfig* config);
int SetNetworkConfig(const NetworkConfigNew* config);
int SetServerConfig(const ServerConfig* config);
int SetMediaConfig(const MediaConfig* config);
int SetMediaStreamConfig(const MediaStreamConfig* config);
int SetPlatformConfig(const PlatformConfig* config);
int SetGB28181Config(const GB28181Config* config);
int SetRecordConfig(const RecordConfig* config);
int SetAlarmConfig(const AlarmConfig* config);
/* Replaces element ConfigVersion with the given text (at most 255
 * characters, escaped like every value); 0, or -1. */
int SetConfigVersion(const char* version);

/* Size report of the configuration records through ShowString (way 0:
 * standard output, 1: the diagnostic print).  Both return 0. */
int ShowSize(int way);
int ShowAlarmSize(int way);

CAMCORE_END_DECLS

/* document */
/* The configuration document: whole-document load and save, validation, the
 * guarded save and the section splice, and the small system elements. */
CAMCORE_BEGIN_DECLS

/* Reads the document at path into config (cleared once the root element is
 * found); 0, or -1 when path is null, the file cannot be read, the text is not
 * well-formed or has no IPCConfig/KORVEXConfig root (config then unchanged). */
int ParseConfigXML(const char* path, GlobalConfig* config);
int GetConfigFromXmlByPath(GlobalConfig* config, const char* path);
/* *valid = 1 when the file is a readable document, else 0.  0 when the file
 * could be read at all, -1 when it cannot.  Files larger than 4 MiB are not
 * documents. */
int CheckUserConfigFileValidity(const char* path, int* valid);
/* Writes the whole document (passwords enciphered) through the guarded save,
 * to the configuration file or to path; 0, or -1.  A record whose sections
 * cannot all be written whole is refused with -1. */
int SetConfigToXML(const GlobalConfig* config);
int SetConfigToXML_Ex(const GlobalConfig* config, const char* path);
/* The guarded save: validates text through "/tmp/config.xml.tmp", then
 * replaces path atomically (a new file in its directory, synced, renamed over
 * it, mode 0600).  0 (also when a flag file holds saving back), or -1 with
 * path unchanged; only when the last step, syncing the directory, fails is
 * the new file in place with -1, as it may not outlast a power cut. */
int SaveConfigXml(const char* text, const char* path);
/* Replaces the span from start_tag to end_tag (and the line break after it)
 * in the configuration file with text, or inserts text before the root's end
 * tag, and saves through the guarded save; its result, or -1. */
int SaveConfigNode(const char* text, const char* start_tag, const char* end_tag);

/* Element writers: malloc'd text the caller frees, or null. */
char* XMLGET_SysMiscConfig(const MiscConfig* config);
char* XMLGET_SysMaintainConfig(const MaintainConfig* config);
char* XMLGET_SysAlowIpConfig(const AlowIpConfig* config);
/* Element readers from document text: the first element of the name anywhere;
 * 0, or -1 (text not XML, element missing).  AlowIpConfig is cleared first;
 * the others keep fields whose attributes are absent. */
int System_getMiscCfgByXml(MiscConfig* config, const char* xml);
int System_getMaintainCfgByXml(MaintainConfig* config, const char* xml);
int System_getAlowIpByXml(AlowIpConfig* config, const char* xml);

CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_H */
