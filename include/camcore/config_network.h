/* camcore configuration: the network section and the network status records.
 *
 * Every record here is copied raw between processes and through the shared
 * configuration segment, so its layout is a wire format: fixed-width fields,
 * natural 32-bit alignment, explicit reserved bytes.  The checks beside the
 * records stop the build, in C and C++, on every ABI that includes this header.
 * Include camcore/config.h rather than this header.
 */
#ifndef CAMCORE_CONFIG_NETWORK_H
#define CAMCORE_CONFIG_NETWORK_H

#include <stdint.h>

#include "camcore/base.h"
#include "camcore/config_blocks.h"

CAMCORE_BEGIN_DECLS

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

/* The remaining members, so that no field can move unnoticed. */
CAM_CHECK_OFFSET(LANConfig, MacAddress, 0);
CAM_CHECK_OFFSET(WEPEncryptConfig, AuthMode, 0);
CAM_CHECK_OFFSET(WEPEncryptConfig, EncryptType, 64);
CAM_CHECK_OFFSET(WEPEncryptConfig, KeyMode, 128);
CAM_CHECK_OFFSET(WEPEncryptConfig, KeyValue, 192);
CAM_CHECK_OFFSET(WPAEncryptConfig, EncryptType, 0);
CAM_CHECK_OFFSET(WPAEncryptConfig, AuthMode, 64);
CAM_CHECK_OFFSET(WPAEncryptConfig, KeyValue, 128);
CAM_CHECK_OFFSET(WirelessEncrypt, Enable, 0);
CAM_CHECK_OFFSET(PingWatchConfig, Enable, 0);
CAM_CHECK_OFFSET(PingWatchConfig, PingAddress, 4);
CAM_CHECK_OFFSET(PingWatchConfig, MaxFail, 72);
CAM_CHECK_OFFSET(WIFIConfig, Enable, 0);
CAM_CHECK_OFFSET(WIFIApConfig, Enable, 0);
CAM_CHECK_OFFSET(AlarmServerConfig, url, 0);
CAM_CHECK_OFFSET(ADSLConfig, Enable, 0);
CAM_CHECK_OFFSET(ADSLConfig, Username, 4);
CAM_CHECK_OFFSET(DDNSConfig, Enable, 0);
CAM_CHECK_OFFSET(DDNSConfig, Server, 4);
CAM_CHECK_OFFSET(UPNPConfig, Enable, 0);
CAM_CHECK_OFFSET(G3Config, Enable, 0);
CAM_CHECK_OFFSET(G3Config, Type, 4);
CAM_CHECK_OFFSET(PPTPConfig, Enable, 0);
CAM_CHECK_OFFSET(PPTPConfig, Server, 4);
CAM_CHECK_OFFSET(P2PConfig, Enable, 0);
CAM_CHECK_OFFSET(P2PConfig, Type, 4);
CAM_CHECK_OFFSET(NetworkConfigNew, lan_config, 0);
CAM_CHECK_OFFSET(WireNetworkStatus, MacAddress, 0);
CAM_CHECK_OFFSET(WireNetworkStatus, IPType, 256);
CAM_CHECK_OFFSET(WireNetworkStatus, IPAddress, 512);
CAM_CHECK_OFFSET(WireNetworkStatus, Gateway, 768);
CAM_CHECK_OFFSET(WireNetworkStatus, Netmask, 1024);
CAM_CHECK_OFFSET(WireNetworkStatus, Dns1, 1280);
CAM_CHECK_OFFSET(WirelessNetworkStatus, IPAddress, 0);
CAM_CHECK_OFFSET(WirelessNetworkStatus, Gateway, 256);
CAM_CHECK_OFFSET(WirelessNetworkStatus, Netmask, 512);
CAM_CHECK_OFFSET(WirelessNetworkStatus, MacAddress, 768);
CAM_CHECK_OFFSET(WirelessNetworkStatus, ESSID, 1024);
CAM_CHECK_OFFSET(WirelessNetworkStatus, OperationMode, 1280);
CAM_CHECK_OFFSET(WirelessNetworkStatus, Bitrate, 1536);
CAM_CHECK_OFFSET(WirelessNetworkStatus, Frequency, 1792);
CAM_CHECK_OFFSET(WirelessNetworkStatus, AccessPoint, 2048);
CAM_CHECK_OFFSET(WirelessNetworkStatus, EncrptType, 2304);
CAM_CHECK_OFFSET(WirelessNetworkStatus, Noise, 2568);
CAM_CHECK_OFFSET(CloudStatus, LoginStatus, 0);
CAM_CHECK_OFFSET(CloudStatus, ID, 4);
CAM_CHECK_OFFSET(CloudStatus, Type, 136);
CAM_CHECK_OFFSET(Network4GStatus, Manufacturer, 0);
CAM_CHECK_OFFSET(Network4GStatus, Model, 32);
CAM_CHECK_OFFSET(Network4GStatus, ICCID, 64);
CAM_CHECK_OFFSET(Network4GStatus, IMEI, 96);
CAM_CHECK_OFFSET(Network4GStatus, IMSI, 128);
CAM_CHECK_OFFSET(Network4GStatus, MSISDN, 160);
CAM_CHECK_OFFSET(Network4GStatus, WorkMode, 192);
CAM_CHECK_OFFSET(Network4GStatus, nDialStatus, 260);
CAM_CHECK_OFFSET(Network4GStatus, nSimStatus, 264);
CAM_CHECK_OFFSET(LANConfig, reserved, 406);
CAM_CHECK_OFFSET(WIFIConfig, reserved1, 14);
CAM_CHECK_OFFSET(WIFIConfig, reserved2, 446);
CAM_CHECK_OFFSET(WIFIConfig, reserved3, 470);
CAM_CHECK_OFFSET(WIFIApConfig, reserved, 366);
CAM_CHECK_OFFSET(WireNetworkStatus, reserved, 1536);
CAM_CHECK_OFFSET(WirelessNetworkStatus, reserved, 2561);
CAM_CHECK_OFFSET(NetworkStatusInfo, reserved1, 0);
CAM_CHECK_OFFSET(NetworkStatusInfo, reserved2, 1800);

/* Element writers: malloc'd text the caller frees, or null for a null record.
 * Every text value is escaped.  XMLGET_NetworkConfig carries the passwords
 * enciphered (mode 1) and gives null when one cannot be enciphered; the
 * alarm-server, ADSL, DDNS, 3G and PPTP writers carry them in the clear
 * form (mode 0), for replies.  Wireless keys are always in the clear. */
char* XMLGET_NetworkConfig(const NetworkConfigNew* config);
char* XMLGET_NetworkLANConfig(const LANConfig* config);
char* XMLGET_NetworkWIFIConfig(const WIFIConfig* config);
char* XMLGET_NetworkWIFIApConfig(const WIFIApConfig* config);
char* XMLGET_NetworkAlarmServerConfig(const AlarmServerConfig* config);
char* XMLGET_NetworkADSLConfig(const ADSLConfig* config);
char* XMLGET_NetworkDDNSConfig(const DDNSConfig* config);
char* XMLGET_NetworkUPNPConfig(const UPNPConfig* config);
/* Stores the detected data card type in config->Type first (0 when no card
 * is found, logged), then writes the element; the record stays changed. */
char* XMLGET_NetworkG3Config(G3Config* config);
char* XMLGET_NetworkPPTPConfig(const PPTPConfig* config);
char* XMLGET_NetworkP2PConfig(const P2PConfig* config);
char* XMLGET_4GNetworkStatus(const Network4GStatus* status);

/* Element readers from document text: the first element of the name
 * anywhere fills the record; 0, or -1 when the text is not XML ("xml error"
 * logged) or the element is missing (silently).  mode 0 (reset) rebuilds the
 * section or the LAN record from defaults; any other mode merges, keeping
 * what the text does not carry.  WIFI, access point, alarm server and the
 * P2P readers start afresh; ADSL, DDNS, UPnP, 3G and PPTP keep absent
 * fields; the 3G type always comes from the data card detection. */
int GetNetworkCfgByXml(NetworkConfigNew* config, const char* xml, int mode);
int Network_getLANCfgByXml(LANConfig* config, const char* xml, int mode);
int Network_getWIFICfgByXml(WIFIConfig* config, const char* xml);
int Network_getWIFIApCfgByXml(WIFIApConfig* config, const char* xml);
int Network_getAlarmServerCfgByXml(AlarmServerConfig* config, const char* xml);
int Network_getADSLCfgByXml(ADSLConfig* config, const char* xml);
int Network_getG3CfgByXml(G3Config* config, const char* xml);
int Network_getPPTPCfgByXml(PPTPConfig* config, const char* xml);
int Network_getDDNSCfgByXml(DDNSConfig* config, const char* xml);
int Network_getUPNPCfgByXml(UPNPConfig* config, const char* xml);
int Network_getP2PCfgByXml(P2PConfig* config, const char* xml);
/* Clears the status, then takes the first WIRE_NETWORK, CLOUD and
 * WIRELESS_NETWORK elements anywhere in the text, each optional; 0 whenever
 * the text is XML, -1 (logged) when it is not or status is null. */
int GetNetworkStatusByXml(NetworkStatusInfo* status, const char* xml);

/* Clears config, then reads the first NetworkConfig element of the file at
 * path in the given mode; 0, or -1 for a null or empty path, a null config,
 * a file that cannot be read or parsed, or a missing element (logged). */
int GetNetworkCfgFromXML(const char* path, NetworkConfigNew* config, int mode);
/* Sets Enable and Type to 0; Authcode is left alone.  A null record is
 * ignored. */
void SetDefaultP2pCfg(P2PConfig* p2p);

/* Wireless setting names as numbers, -1 for any other text (null too):
 * "A" 4, "B" 3, "G" 2, "MIXED" 1; "USA" 1, "TAIWAN" 2, "FRANCE" 3,
 * "ISRAEL" 5; "open system" 0, "shared key" 1. */
int WirelessMacModeNameToInt(const char* name);
int WirelessRegionNameToInt(const char* name);
int WepEncryptAuthModeNameToInt(const char* name);

CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_NETWORK_H */
