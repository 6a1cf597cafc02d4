/* camcore requests to the system server built on the request channel
 * (camcore/sysreq.h): configuration reads and writes, users and sessions,
 * device commands and alarm reports, and the system server's answers to
 * configuration reads.
 *
 * Every request returns -1 at once while the channel is closed (before
 * SystemMsgDrvInit).  Polled requests give up after their time-out, blocking
 * ones wait for the answer; one-way commands only queue the record.
 */
#ifndef CAMCORE_SYSREQ_REQUESTS_H
#define CAMCORE_SYSREQ_REQUESTS_H

#include <stddef.h>

#include "camcore/base.h"
#include "camcore/config.h"
#include "camcore/peers.h"
#include "camcore/storage.h"
#include "camcore/sysreq.h"

CAMCORE_BEGIN_DECLS

/* ======================================================================== */
/* Configuration reads and writes                                           */
/* ======================================================================== */

/* MsgGet...: clears the record, asks for the binary record (flag 0, polled,
 * 3 s) and copies at most the record's size of the answer.  0, or -1 with the
 * record left cleared (closed channel, no answer, or a server error).
 * MsgSet...: writes the record as its document (flag 1, polled, 3 s; 10 s for
 * the video capture) and returns 0 on the server's 0, else -1; -1 without
 * sending when the document cannot be made.  MsgSetPlatformConfig,
 * MsgSetGB28181Config and MsgSetUserOsdToEncode send the binary record and
 * wait for the answer without a time-out. */
int MsgGetSystemConfig(SystemConfig* config);
int MsgSetSystemConfig(const SystemConfig* config);
int MsgGetPtzConfig(PTZConfig* config);
int MsgSetPtzConfig(const PTZConfig* config);
int MsgGetTimeConfig(TimeConfig* config);
int MsgSetTimeConfig(const TimeConfig* config);
int MsgGetUserConfig(UserConfig* config);
int MsgSetUserConfig(const UserConfig* config);  /* passwords enciphered */
int MsgGetSyslogConfig(SystemLogConfig* config);
int MsgSetSyslogConfig(const SystemLogConfig* config);
int MsgGetMiscConfig(MiscConfig* config);
int MsgSetMiscConfig(const MiscConfig* config);
int MsgGetMaintainConfig(MaintainConfig* config);
int MsgSetMaintainConfig(const MaintainConfig* config);
int MsgGetAlarmClockConfig(AlarmClockConfig* config);
int MsgSetAlarmClockConfig(const AlarmClockConfig* config);
int MsgGetPtzDzoomConfig(DZoomConfig* config);
int MsgSetPtzDZoomConfig(const DZoomConfig* config);

int MsgGetNetworkConfig(NetworkConfigNew* config);
int MsgSetNetworkConfig(const NetworkConfigNew* config);
int MsgGetNetworkLANConfig(LANConfig* config);
int MsgSetNetworkLANConfig(const LANConfig* config);
int MsgGetNetworkWIFIConfig(WIFIConfig* config);
int MsgSetNetworkWIFIConfig(const WIFIConfig* config);
int MsgGetNetworkADSLConfig(ADSLConfig* config);
int MsgGetNetworkDDNSConfig(DDNSConfig* config);
int MsgGetNetworkUPNPConfig(UPNPConfig* config);
int MsgGetNetworkP2PConfig(P2PConfig* config);
int MsgSetNetworkP2pConfig(const P2PConfig* config);
int MsgGetNetworkWIFIApConfig(WIFIApConfig* config);
int MsgSetNetworkWIFIApConfig(const WIFIApConfig* config);
int MsgGetNetworkAlarmServerConfig(AlarmServerConfig* config);
int MsgSetNetworkAlarmServerConfig(const AlarmServerConfig* config);
int MsgGetNetworkDefaultLANConfig(LANConfig* config);

int MsgGetServerConfig(ServerConfig* config);
int MsgSetServerConfig(const ServerConfig* config);
int MsgGetFtpServerConfig(FTPConfig* list);  /* SERVER_FTP_COUNT entries */
int MsgSetFtpServerConfig(const FTPConfig* list);
int MsgGetSmtpServerConfig(SMTPList* config);
int MsgSetSmtpServerConfig(const SMTPList* config);

int MsgGetMediaConfig(MediaConfig* config);
int MsgSetMediaConfig(const MediaConfig* config);
int MsgGetVideoConfig(VideoConfig* config);
int MsgSetVideoConfig(const VideoConfig* config);
int MsgGetAudioConfig(AudioConfig* config);
int MsgSetAudioConfig(const AudioConfig* config);
int MsgGetVideoEncodeConfig(VideoEncode* config);
int MsgSetVideoEncodeConfig(const VideoEncode* config);
int MsgGetVideoCaptureConfig(VideoCapture* config);
int MsgSetVideoCaptureConfig(const VideoCapture* config);
int MsgGetVideoOverlayConfig(VideoOverlay* config);
int MsgGetVideoOSDConfig(VideoOverlay* config);
int MsgSetVideoOSDConfig(const VideoOverlay* config);
int MsgGetVideoJpegEncodeConfig(VideoJpegConfig* config);
int MsgSetVideoJpegEncodeConfig(const VideoJpegConfig* config);
int MsgGetAudioCaptureConfig(AudioCapture* config);
int MsgSetAudioCapture(const AudioCapture* config);
int MsgGetAudioEncodeConfig(AudioEncode* config);
int MsgSetAudioEncode(const AudioEncode* config);
int MsgGetVideoMaskConfig(VideoMask* config);
int MsgSetVideoMaskConfig(const VideoMask* config);
int MsgGetVideoROIConfig(VideoROI* config);
int MsgSetVideoROIConfig(const VideoROI* config);
int MsgGetVideoUserOSDConfig(VideoUserOverlay* config);
int MsgSetVideoUserOSDConfig(const VideoUserOverlay* config);
int MsgGetVideoYuvConfig(VideoYuv* config);
int MsgSetVideoYuvConfig(const VideoYuv* config);
int MsgSetUserOsdToEncode(const void* item496);

int MsgGetMediaStreamConfig(MediaStreamConfig* config);
int MsgSetMediaStreamConfig(const MediaStreamConfig* config);
int MsgGetPlatformConfig(PlatformConfig* config);
int MsgSetPlatformConfig(const PlatformConfig* config);
int MsgGetGB28181Config(GB28181Config* config);
int MsgSetGB28181Config(const GB28181Config* config);
int MsgGetRecordConfig(RecordConfig* config);
int MsgSetRecordConfig(const RecordConfig* config);

int MsgGetAlarmConfig(AlarmConfig* config);
int MsgSetAlarmConfig(const AlarmConfig* config);
int MsgGetInputAlarm(InputAlarm* config);
int MsgSetInputAlarm(const InputAlarm* config);
int MsgGetMotionDetectAlarm(MotionDetectAlarm* config);
int MsgSetMotionDetectAlarm(const MotionDetectAlarm* config);
int MsgGetVideoCoverAlarm(VideoCoverAlarm* config);
int MsgSetVideoCoverAlarm(const VideoCoverAlarm* config);
int MsgGetVideoLostAlarm(VideoLostAlarm* config);
int MsgSetVideoLostAlarm(const VideoLostAlarm* config);
int MsgGetStorageFullAlarm(StorageFullAlarm* config);
int MsgSetStorageFullAlarm(const StorageFullAlarm* config);
int MsgGetAudioAlarm(AudioAlarm* config);
int MsgSetAudioAlarm(const AudioAlarm* config);
int MsgGetVideoGate(VideoGateAlarm* config);
int MsgSetVideoGateAlarm(const VideoGateAlarm* config);
int MsgGetPdAlarm(PdAlarm* config);
int MsgSetPdAlarm(const PdAlarm* config);
int MsgGetOutputAlarm(OutPutAlarm* config);
int MsgSetOutputAlarm(const OutPutAlarm* config);
int MsgGetFdAlarm(FaceDetectAlarm* config);
int MsgSetFdAlarm(const FaceDetectAlarm* config);
int MsgGetTemp_humidity(TempHumidityAlarm* config);
int MsgSetTempHumidityAlarm(const TempHumidityAlarm* config);
int MsgGetLprAlarm(LprAlarm* config);
int MsgSetLprAlarm(const LprAlarm* config);
int MsgGetRegionAiAlarm(VideoRegionAiAlarm* config);
int MsgSetRegionAiAlarm(const VideoRegionAiAlarm* config);
int MsgGetSMSAlarm(SMSAlarm* config);
int MsgSetSMSAlarm(const SMSAlarm* config);
int MsgGetFlameAndFlumesAlarm(FlameAndFlumesAlarm* config);
int MsgSetFlameAndFlumesAlarm(const FlameAndFlumesAlarm* config);

/* ======================================================================== */
/* Users and sessions                                                       */
/* ======================================================================== */

#define SYSREQ_USER_NAME_BYTES 40
#define SYSREQ_PASSWORD_BYTES  40
#define SYSREQ_GROUP_BYTES     32
#define SYSREQ_SESSION_BYTES   40
#define SYSREQ_STATUS_BYTES    8

/* Login (polled, 3 s): on the server's 0, group (32 bytes) and session (40)
 * get the answer; any other result leaves them untouched.  Texts that do not
 * fit their field (name and password 39 characters) are refused with -1. */
int MsgUserLogin(const char* user, const char* password, char* group, char* session);
/* Login with flag 1 and the further text (39 characters) and value; as
 * MsgUserLogin otherwise. */
int MsgUserLoginEx(int value, const char* text, const char* user, const char* password, char* group,
                   char* session);
/* Session requests on a session id of at most 39 characters: update and check
 * (polled, 10 s, reboot when unanswered), logout (polled, 3 s).  The server's
 * result, or -1. */
int MsgUserUpdateSession(const char* session);
int MsgUserCheckSession(const char* session);
int MsgUserLogout(const char* session);
/* Account changes with one account entry (polled, 10 s, reboot when
 * unanswered); texts longer than their field are refused.  The server's
 * result, or -1. */
int MsgUserAddUser(const char* user, const char* password, const char* group, const char* status);
int MsgUserEditUser(const char* user, const char* password, const char* group, const char* status);
int MsgUserAddOrEditUser(const char* user, const char* password, const char* group, const char* status);
/* Deletes the account of a name of at most 31 characters (polled, 10 s,
 * reboot when unanswered).  The server's result, or -1. */
int MsgUserDeleteUser(const char* user);
/* The password of an account into password (40 bytes) on the server's 0
 * (polled, 3 s); the slot is cleared after.  The server's result, or -1. */
int MsgUserGetPassword(const char* user, char* password);
/* The "user:password" answer split at its first colon into user (40) and
 * password (40) on the server's 0 (polled, 3 s); without a colon both get the
 * whole text.  The slot is cleared after.  The server's result, or -1. */
int MsgGetUsernamePassword(char* user, char* password);

/* ======================================================================== */
/* Device commands                                                          */
/* ======================================================================== */

#define SYSREQ_SERIAL_MAX       64   /* bytes MsgGetDeviceSerialNumber may write */
#define SYSREQ_REPLAY_NAME_MAX  128  /* MsgGetReplayFilename's buffer, NUL included */
#define SYSREQ_PING_REQUEST     500
#define SYSREQ_AUX_DATA_BYTES   512

/* The 512-byte auxiliary data record and the 32-byte pan/tilt speed record,
 * passed by value. */
typedef struct SysAuxData {
    uint8_t bytes[SYSREQ_AUX_DATA_BYTES];
} SysAuxData;
typedef struct SysPtzSpeed {
    int32_t words[8];
} SysPtzSpeed;

/* Commands that wait for the system server's answer without a time-out and
 * return its result, or -1 when the channel is closed, an argument does not
 * fit its field, or the send or receive fails.  Values go in the record's flag
 * word or, as 32-bit words, in the slot; texts are sent without their NUL. */
int MsgConfigUpdate(const char* text);          /* 255 characters */
int MsgConfigRestore(int value);
int MsgConfigBackup(const char* text);
int MsgSetSystemTimeAndZone(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9,
                            int v10, int v11, int v12, int v13);
int MsgSetSystemTime(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10,
                     int v11, int v12, int v13);
int MsgAppBinLocalUpdate(const char* path, int second, int third);  /* path: 255 characters */
int MsgAppBinFtpUpdate(void);
int MsgRecordStart(void);
int MsgRecordStop(void);
int MsgStorageDevFormat(const char* device);
int MsgStorageDevUnmount(const char* device);
int MsgSetReplayFilename(const char* name);     /* SYSREQ_REPLAY_NAME_MAX - 1 characters */
int MsgSet4gNetworkOverlay(int value);
int MsgSetSnapJpegFile(int stream, int quality, const char* directory, const char* file);
int MsgSetSnapCropJpegFile(int stream, int quality, const char* directory, const char* file, int crop1,
                           int crop2, int crop3, int crop4);
int MsgNetworkDial(void);
int MsgSetIRCUTControl(int value);
int MsgSetAuxData(SysAuxData data);
int MsgSetGateWay(const char* address);         /* refused unless an IPv4 address */
int MsgSetIp(const char* address, const char* netmask, const char* gateway);  /* IPv4 addresses */
int MsgSetDns(const char* address);             /* refused unless an IPv4 address */
int MsgEnableDhcp(void);
int MsgSetStitchMode(int first, int second);
int MsgCustomBombCtrl(void);
int MsgStartFlickerIO(int a, int b, int c, int d);
int MsgStopFlickerIO(int a, int b, int c);
int MsgModeFactory(int value);
int MsgSendTransData(const void* data, int length);  /* at most 128 bytes go */
int MsgStartDoubleFlickerIO(int a, int b, int c, int d);
int MsgLightCtrl(int a, int b, int c);
int MsgTestMicAndSpeaker(void);
int MsgPtzDirectionCtrl(int a, int b);
int MsgPtzSpeedCtrl(int a, int b, int c, int d);
int MsgPtzSpeedCtrlEX(SysPtzSpeed speed);
int MsgSetImageFlip(int value);
int MsgScareOff(int a, int b, int c);
int MsgManualTriggerIoInputAlarm(int value);
int MsgGetRelayStatus(void);                    /* the relay state */
int MsgSetRelayStatus(int value);
int MsgSetSensor(int value);
int MsgReinitConfig(int value);
int MsgNotifyMediaPtzTurn(int value);
int MsgSetSendAlarmToLoopBack(int value);       /* 0 whatever the answer */
int MsgTestSMS(SMSAlarm sms);
int MsgPingDomains(const void* request500);     /* -1 unsent: null, or byte 4 is 0 */
int MsgSetTencentDevStatus(int value);
int MsgAdvancePtzState(int value);
int MsgNotifyAfFirmwareUpgradeStatus(int value);
int MsgShowOsd(int unused, int second, int third, int fourth, const char* text);  /* 255 characters */
int MsgNotifyPtzOperationStatus(int value);
int MsgNotifyPtzGuardStatus(int value);

/* Commands that read answer data (blocking): the buffer is cleared to its
 * size, then gets at most that many bytes of the answer on the server's 0.
 * The server's result, or -1. */
int MsgGetSystemVersionInfo(void* buffer512);
int MsgGetStorageInfo(void* buffer92);
int MsgGetNetworkStatus(void* buffer4520);
int MsgGet4gNetworkStatus(void* buffer784);
int MsgGetWifiApInfos(void* buffer10804);
int MsgGetRealyVersionInfo(void* buffer512);
/* At most SYSREQ_SERIAL_MAX answer bytes, not cleared, no NUL added. */
int MsgGetDeviceSerialNumber(char* buffer);
/* The answer text with a NUL in a buffer of SYSREQ_REPLAY_NAME_MAX bytes;
 * the first byte is cleared first. */
int MsgGetReplayFilename(char* buffer);
/* The 4-byte state of an I/O channel into *status, cleared first. */
int MsgGetIOInputStatus(int channel, int* status);
int MsgGetIOOutputStatus(int channel, int* status);
/* Registers with the dynamic DNS service (texts of 31, 127, 63 and 63
 * characters, the last two may be null); on the server's 0 the answer text
 * goes into text (128 bytes) and its number into *number. */
int MsgRegisterDdns(const char* first, const char* second, const char* third, const char* fourth, char* text,
                    int* number);

/* One-way commands: queue the record (waiting for queue space) and return 0,
 * or -1 when the channel is closed or the send fails.  Source 0 but for
 * MsgPlayAudioFileStart and MsgPlayAudioFileStop. */
int MsgSystemReboot(void);
int MsgConfigNetwork(void);
int MsgStopConfigWireless(void);
int MsgConfigNetworkAlways(void);
int MsgPlayAudioFileStart(const char* path, int count, int first, int second);  /* path: 127 characters */
int MsgPlayAudioFileStop(void);
int MsgEraseallMP3(void);
int MsgEnableAudioAlarm(int value);
int MsgAudioAlarmSwitch(void);
int MsgPtzCalibrationStart(void);
int MsgPtzCalibrationStop(void);
int MsgPtzCalibrationRestore(void);

/* Forwards to MsgGetSyslogConfig. */
int MsgGetLogConfig(SystemLogConfig* config);
/* Record search in this process (ReplayQueryEx from match `count` on, a
 * whole page); its result.  Does not talk to the system server. */
int MsgRecordQuery(const REPLAY_QUERY_CONDITION* condition, REPLAY_QUERY_RESULT* result, int count);

/* ======================================================================== */
/* Alarm reports                                                            */
/* ======================================================================== */

#define SYSREQ_ALARM_RING 8  /* reports a sender may have unread at once */

/* Reports an alarm one-way (command 130, source 0): the local time, the three
 * words, 220 detail bytes (zero when null) and the text cut to 95 characters,
 * in the next entry of a ring at the end of the slot.  0 once queued, -1 when
 * the channel is closed or the send fails (the queue status is printed). */
int MsgNotifyAlarm_ex(unsigned first, unsigned second, unsigned third, const void* detail220, const char* text);
/* The same with an empty text. */
int MsgNotifyAlarm(unsigned first, unsigned second, unsigned third, const void* detail220);

/* ======================================================================== */
/* The system server's answers to configuration reads                      */
/* ======================================================================== */

/* Dispatch of one section: the handler of the record's command answers it,
 * or -1 with the record untouched for a command the section does not have.
 * The caller (the system server) has opened the system segment (ShmInit(1))
 * and sends the record back afterwards. */
int ProcGetSystemConfig(SystemMsgBuf* msg);
int ProcGetNetworkConfig(SystemMsgBuf* msg);
int ProcGetServerConfig(SystemMsgBuf* msg);
int ProcGetMediaConfig(SystemMsgBuf* msg);
int ProcGetStreamConfig(SystemMsgBuf* msg);
int ProcGetPlatformConfig(SystemMsgBuf* msg);
int ProcGetGB28181Config(SystemMsgBuf* msg);
int ProcGetRecordConfig(SystemMsgBuf* msg);
int ProcGetAlarmConfig(SystemMsgBuf* msg);
/* Any configuration read (200 to 816): the section's dispatch, or -1 with
 * the record untouched for a command no section has. */
int SysReqDispatch(SystemMsgBuf* msg);

/* The handlers, one per configuration read.  Each writes its record of the
 * live configuration (flag 0) or its document text (flag non-zero, no NUL)
 * into the requester's slot at msg->offset and sets length and result 0; it
 * answers -1 with length 0 when the configuration is not published, the
 * reply does not fit the slot, or the document cannot be made (the server,
 * stream, platform, GB28181, record and alarm sections have no document form
 * yet). */
#define SYSREQ_READ_HANDLERS(X)                                                                             \
    X(SystemGetSystemConfig) X(SystemGetPTZConfig) X(SystemGetTimeConfig) X(SystemGetUserConfig)            \
    X(SystemGetLogConfig) X(SystemGetMiscConfig) X(SystemGetMaintainConfig) X(SystemGetAlowIpConfig)        \
    X(SystemGetAlarmClockConfig) X(SystemGetPTZDzoomConfig)                                                 \
    X(NetworkGetNetworkConfig) X(NetworkGetLANConfig) X(NetworkGetWIFIConfig) X(NetworkGetADSLConfig)       \
    X(NetworkGetDDNSConfig) X(NetworkGetUPNPConfig) X(NetworkGetG3Config) X(NetworkGetPPTPConfig)           \
    X(NetworkGetP2PConfig) X(NetworkGetWIFIApConfig) X(NetworkGetAlarmServerConfig)                         \
    X(NetworkGetDefaultLANConfig)                                                                           \
    X(ServerGetServerConfig) X(ServerGetFTPConfig) X(ServerGetSMTPConfig)                                   \
    X(MediaGetMediaConfig) X(MediaGetVideoConfig) X(MediaGetAudioConfig) X(MediaGetVideoEncode)             \
    X(MediaGetVideoCapture) X(MediaGetVideoOverlayConfig) X(MediaGetVideoJpegEncode)                        \
    X(MediaGetAudioCapture) X(MediaGetAudioEncode) X(MediaGetVideoMaskConfig) X(MediaGetVideoROIConfig)     \
    X(MediaGetVideoUserOverlayConfig) X(MediaGetVideoYuvConfig)                                             \
    X(StreamGetStreamConfig) X(PlatformGetConfig) X(GB28181GetConfig) X(RecordGetRecordConfig)              \
    X(AlarmGetAlarmConfig) X(AlarmGetInputConfig) X(AlarmGetMotionDetectConfig) X(AlarmGetVideoCoverConfig) \
    X(AlarmGetVideoLostConfig) X(AlarmGetSFConfig) X(AlarmGetAudioConfig) X(AlarmGetVideoGate)              \
    X(AlarmGetPd) X(AlarmGetOutputConfig) X(AlarmGetFd) X(AlarmGettemp_humidity) X(AlarmGetLpr)             \
    X(AlarmGetRegionAi) X(AlarmGetSMS) X(AlarmGetFlameAndFlumes)
#define SYSREQ_DECLARE_HANDLER(fn) int fn(SystemMsgBuf* msg);
SYSREQ_READ_HANDLERS(SYSREQ_DECLARE_HANDLER)

/* Fills dzoom[0..1] (maximum and current multiple) from
 * "/tmp/flag.dzoom.setting" ("%d:%d"), 1 and 1 where missing; the number of
 * values read, 0 when the file is absent. */
int ReadDzoomCfg(int* dzoom);

/* ======================================================================== */
/* Whole reads of the live configuration                                   */
/* ======================================================================== */

/* Byte offset of the sequence word in the shared configuration segment's
 * header: odd while the system server writes, even otherwise. */
#define SHM_CONFIG_SEQUENCE_OFFSET 4

/* The system server's one write into the live configuration: size bytes at
 * offset of GlobalConfig, the sequence word odd meanwhile.  0, or -1 for a
 * range outside GlobalConfig or a segment that cannot be had. */
int ShmConfigWrite(size_t offset, const void* data, size_t size);
/* Copies size bytes at offset of the live GlobalConfig into out, retrying
 * until no write overlapped the copy.  0, or -1 as ShmConfigWrite. */
int ShmConfigCopy(size_t offset, void* out, size_t size);

CAMCORE_END_DECLS

CAM_CHECK_SIZE(SysAuxData, SYSREQ_AUX_DATA_BYTES);
CAM_CHECK_SIZE(SysPtzSpeed, 32);

#endif
