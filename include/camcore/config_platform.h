/* camcore configuration: the platform, GB28181 and stream-access sections.
 *
 * Every record here is copied raw between processes and through the shared
 * configuration segment, so its layout is a wire format: fixed-width fields,
 * natural 32-bit alignment, explicit reserved bytes.  The checks beside the
 * records stop the build, in C and C++, on every ABI that includes this header.
 * Include camcore/config.h rather than this header.
 */
#ifndef CAMCORE_CONFIG_PLATFORM_H
#define CAMCORE_CONFIG_PLATFORM_H

#include <stdint.h>

#include "camcore/base.h"
#include "camcore/config_blocks.h"

CAMCORE_BEGIN_DECLS

typedef struct PlatformConfig {
    int32_t  Enable;
    char     Server[64];
    uint16_t Port;
    char     Username[40];
    char     Password[40];      /* plain text; enciphered only in the document */
    uint8_t  unused150[2];
    uint8_t  PlayTone;
    uint8_t  InRingTimes;       /* default 1 */
    uint8_t  reserved;          /* default 1 */
    uint8_t  unused155;
    uint16_t keyPressTimeLen;   /* default 500 */
    char     FileName[128];
    uint8_t  unused286[2];
} PlatformConfig;

/* Registration status the platform client leaves in a file for the writer. */
typedef struct PlatformRegResult {
    int32_t RegResult;
    char    PlatDevID[32];
    char    reservedInfo[128];
} PlatformRegResult;

/* GB28181 registration (element GB28181Config, child GB28181).  hc fields
 * describe the platform, lc fields the camera. */
typedef struct GB28181Config {
    int32_t Enable;
    int32_t nstreams;
    int32_t nChannelNum;
    char    hcId[32];
    char    hcIp[32];
    char    hcName[64];
    char    hcPwd[32];          /* held XML-escaped */
    int32_t hcPort;
    char    lcId[32];
    char    lcName[64];
    char    lcPwd[32];          /* held XML-escaped */
    int32_t lcPort;
    char    camId[32];
    char    alarmId[32];
    char    deviceName[32];
    uint8_t unused404[32];
} GB28181Config;

/* Access protocols and ports (element MediaStreamConfig, child StreamAccess). */
typedef struct MediaStreamConfig {
    int32_t     enable_rtsp;
    int32_t     Auth;
    int32_t     RTPOverRTSP;
    int32_t     VideoPort;
    int32_t     enable_comm;
    int32_t     PTZPort;
    int32_t     enable_onvif;
    int32_t     enable_web;
    int32_t     OnvifAuth;
    int32_t     WEBPort;
    int32_t     httpsPort;
    int32_t     h5Port;
    char        httpsCertificate[128];
    char        httpsKey[128];
    int32_t     enable_hik;
    uint16_t    hik_port;
    int16_t     hik_auth;
    int32_t     enable_dh;
    uint16_t    dh_port;
    int16_t     dh_auth;
    int32_t     enable_tst;
    int32_t     enable_rtmp;
    char        rtmp_server[64];
    uint16_t    rtmp_port;
    int16_t     streamno;
    char        rtmp_appname[64];
    char        rtmp_streamid[256];
    int32_t     rtmp_type;
    TimeSpanCfg rtmp_schedule;      /* element RtmpCfg */
    int16_t     Multicast0_enable;
    uint16_t    Multicast0_port;
    uint32_t    Multicast0_IP;
    int16_t     Multicast1_enable;
    uint16_t    Multicast1_port;
    uint32_t    Multicast1_IP;
} MediaStreamConfig;

/* Test web sites (element WEBSITE); filled from the OEM file, whose fourth
 * name is the longer one. */
typedef struct TestWebSiteConfig {
    char website_name1[32];
    char website_name2[32];
    char website_name3[32];
    char website_name4[100];
} TestWebSiteConfig;

CAM_CHECK_SIZE(PlatformConfig, 288);
CAM_CHECK_OFFSET(PlatformConfig, Port, 68);
CAM_CHECK_OFFSET(PlatformConfig, Username, 70);
CAM_CHECK_OFFSET(PlatformConfig, Password, 110);
CAM_CHECK_OFFSET(PlatformConfig, PlayTone, 152);
CAM_CHECK_OFFSET(PlatformConfig, InRingTimes, 153);
CAM_CHECK_OFFSET(PlatformConfig, reserved, 154);
CAM_CHECK_OFFSET(PlatformConfig, keyPressTimeLen, 156);
CAM_CHECK_OFFSET(PlatformConfig, FileName, 158);
CAM_CHECK_SIZE(PlatformRegResult, 164);
CAM_CHECK_OFFSET(PlatformRegResult, reservedInfo, 36);
CAM_CHECK_SIZE(GB28181Config, 436);
CAM_CHECK_OFFSET(GB28181Config, hcId, 12);
CAM_CHECK_OFFSET(GB28181Config, hcPwd, 140);
CAM_CHECK_OFFSET(GB28181Config, hcPort, 172);
CAM_CHECK_OFFSET(GB28181Config, lcPwd, 272);
CAM_CHECK_OFFSET(GB28181Config, lcPort, 304);
CAM_CHECK_OFFSET(GB28181Config, deviceName, 372);
CAM_CHECK_SIZE(MediaStreamConfig, 764);
CAM_CHECK_OFFSET(MediaStreamConfig, h5Port, 44);
CAM_CHECK_OFFSET(MediaStreamConfig, httpsCertificate, 48);
CAM_CHECK_OFFSET(MediaStreamConfig, httpsKey, 176);
CAM_CHECK_OFFSET(MediaStreamConfig, enable_hik, 304);
CAM_CHECK_OFFSET(MediaStreamConfig, hik_auth, 310);
CAM_CHECK_OFFSET(MediaStreamConfig, dh_port, 316);
CAM_CHECK_OFFSET(MediaStreamConfig, rtmp_server, 328);
CAM_CHECK_OFFSET(MediaStreamConfig, rtmp_port, 392);
CAM_CHECK_OFFSET(MediaStreamConfig, streamno, 394);
CAM_CHECK_OFFSET(MediaStreamConfig, rtmp_appname, 396);
CAM_CHECK_OFFSET(MediaStreamConfig, rtmp_streamid, 460);
CAM_CHECK_OFFSET(MediaStreamConfig, rtmp_type, 716);
CAM_CHECK_OFFSET(MediaStreamConfig, rtmp_schedule, 720);
CAM_CHECK_OFFSET(MediaStreamConfig, Multicast0_enable, 748);
CAM_CHECK_OFFSET(MediaStreamConfig, Multicast0_IP, 752);
CAM_CHECK_OFFSET(MediaStreamConfig, Multicast1_port, 758);
CAM_CHECK_OFFSET(MediaStreamConfig, Multicast1_IP, 760);
CAM_CHECK_SIZE(TestWebSiteConfig, 196);
CAM_CHECK_OFFSET(TestWebSiteConfig, website_name4, 96);

/* The remaining members, so that no field can move unnoticed. */
CAM_CHECK_OFFSET(PlatformConfig, Enable, 0);
CAM_CHECK_OFFSET(PlatformConfig, Server, 4);
CAM_CHECK_OFFSET(PlatformRegResult, RegResult, 0);
CAM_CHECK_OFFSET(PlatformRegResult, PlatDevID, 4);
CAM_CHECK_OFFSET(GB28181Config, Enable, 0);
CAM_CHECK_OFFSET(GB28181Config, nstreams, 4);
CAM_CHECK_OFFSET(GB28181Config, nChannelNum, 8);
CAM_CHECK_OFFSET(GB28181Config, hcIp, 44);
CAM_CHECK_OFFSET(GB28181Config, hcName, 76);
CAM_CHECK_OFFSET(GB28181Config, lcId, 176);
CAM_CHECK_OFFSET(GB28181Config, lcName, 208);
CAM_CHECK_OFFSET(GB28181Config, camId, 308);
CAM_CHECK_OFFSET(GB28181Config, alarmId, 340);
CAM_CHECK_OFFSET(MediaStreamConfig, enable_rtsp, 0);
CAM_CHECK_OFFSET(MediaStreamConfig, Auth, 4);
CAM_CHECK_OFFSET(MediaStreamConfig, RTPOverRTSP, 8);
CAM_CHECK_OFFSET(MediaStreamConfig, VideoPort, 12);
CAM_CHECK_OFFSET(MediaStreamConfig, enable_comm, 16);
CAM_CHECK_OFFSET(MediaStreamConfig, PTZPort, 20);
CAM_CHECK_OFFSET(MediaStreamConfig, enable_onvif, 24);
CAM_CHECK_OFFSET(MediaStreamConfig, enable_web, 28);
CAM_CHECK_OFFSET(MediaStreamConfig, OnvifAuth, 32);
CAM_CHECK_OFFSET(MediaStreamConfig, WEBPort, 36);
CAM_CHECK_OFFSET(MediaStreamConfig, httpsPort, 40);
CAM_CHECK_OFFSET(MediaStreamConfig, hik_port, 308);
CAM_CHECK_OFFSET(MediaStreamConfig, enable_dh, 312);
CAM_CHECK_OFFSET(MediaStreamConfig, dh_auth, 318);
CAM_CHECK_OFFSET(MediaStreamConfig, enable_tst, 320);
CAM_CHECK_OFFSET(MediaStreamConfig, enable_rtmp, 324);
CAM_CHECK_OFFSET(MediaStreamConfig, Multicast0_port, 750);
CAM_CHECK_OFFSET(MediaStreamConfig, Multicast1_enable, 756);
CAM_CHECK_OFFSET(TestWebSiteConfig, website_name1, 0);
CAM_CHECK_OFFSET(TestWebSiteConfig, website_name2, 32);
CAM_CHECK_OFFSET(TestWebSiteConfig, website_name3, 64);
CAM_CHECK_OFFSET(PlatformConfig, unused150, 150);
CAM_CHECK_OFFSET(PlatformConfig, unused155, 155);
CAM_CHECK_OFFSET(PlatformConfig, unused286, 286);
CAM_CHECK_OFFSET(GB28181Config, unused404, 404);

/* Section writers: malloc'd text the caller frees, or null for a null
 * record.  XMLGET_PlatformConfig carries the password in the clear (a reply)
 * and adds the registration status of "/tmp/flag_plat_reg_result" when the
 * platform client left one whole.  The _ForSearch text holds only the RTSP,
 * web and PTZ port settings. */
char* XMLGET_PlatformConfig(const PlatformConfig* config);
char* XMLGET_GB28181Config(const GB28181Config* config);
char* XMLGET_MediaStreamConfig(const MediaStreamConfig* config);
char* XMLGET_MediaStreamConfig_ForSearch(const MediaStreamConfig* config);
char* XMLGET_TestWebSiteConfig(const TestWebSiteConfig* config);

/* Readers from document text: the first element of the name anywhere fills
 * the record; 0, or -1 when the text is not XML ("xml error") or the element
 * is missing, the record then untouched.  GetMediaStreamCfgByXml starts from
 * the defaults when mode is 0 and keeps the record otherwise. */
int GetPlatformCfgByXml(PlatformConfig* config, const char* xml);
int GetGB28181CfgByXml(GB28181Config* config, const char* xml);
int GetMediaStreamCfgByXml(MediaStreamConfig* config, const char* xml, int mode);

CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_PLATFORM_H */
