/* camcore peer channels: the control channels to the media server (queue 2
 * and its 6144-byte data area), the record server (queue 5), the auxiliary
 * server (queue 6), and the notifications to the protocol servers (queues
 * 3, 7, 8, 9, 12, 15, 16), with the time-zone change announced on all of
 * them.
 *
 * Results: 0 (or the peer's result field) on success, -1 on failure.  A
 * command whose reply does not come in time returns -1 and leaves the
 * caller's outputs as they were.  Records the caller passes by pointer are
 * copied unchanged; their layouts are agreed between the caller and the peer.
 */
#ifndef CAMCORE_PEERS_H
#define CAMCORE_PEERS_H

#include <stdint.h>

#include "camcore/base.h"

#define MEDIA_SERVER_READY_FLAG  "/tmp/flag.mediaserver.starup"
#define RECORD_TEST_SETUP_FLAG   "/opt/ch/flag.tf.test"
#define P2P_LOGIN_STATUS_FILE    "/tmp/p2pstatus"
#define TIMEZONE_LINK            "/tmp/localtime"
#define TIMEZONE_RUN_FILE        "/tmp/timezone"
#define TIMEZONE_SAVED_FILE      "/mnt/nand/timezone"

#define MEDIA_RECORD_SIZE   264
#define MEDIA_INLINE_BYTES  240
#define MEDIA_SHM_SIZE      6144
#define MEDIA_AUX_DATA_SIZE 512
#define RECORD_RECORD_SIZE  1040
#define RECORD_DATA_BYTES   1024
#define RECORD_TITLE_SIZE   532
#define AUX_RECORD_SIZE     532
#define MAX_AUX_MESSAGE     512
#define NOTIFY_RECORD_SIZE  532
#define WEB_RECORD_SIZE     524
#define ALARM_EVENT_SIZE    352
#define P2P_LOGIN_STATE_SIZE 140

CAMCORE_BEGIN_DECLS

/* ---- records -------------------------------------------------------------- */

/* Media request record on queue 2 (264 bytes). */
typedef struct MediaMsgBuf {
    int32_t type;      /* 2 in a request; the requester's index in a reply */
    int32_t src;
    int32_t cmd;
    int32_t result;
    int32_t shm_flag;  /* 1 when the payload lies in the media data area */
    int32_t length;    /* payload length, for the commands that give one */
    uint8_t data[MEDIA_INLINE_BYTES];
} MediaMsgBuf;

/* Record server record on queue 5 (1040 bytes). */
typedef struct RecordMsgBuf {
    int32_t type;
    int32_t src;
    int32_t cmd;
    int32_t result;
    uint8_t data[RECORD_DATA_BYTES];
} RecordMsgBuf;

/* Title notification to the record server (command 1114, 532 bytes). */
typedef struct RecordTitleMsg {
    int32_t type;
    int32_t src;
    int32_t cmd;
    int32_t word12;
    int32_t word16;
    char title[512];
} RecordTitleMsg;

/* The 20-byte time-lapse request; its words are the record server's. */
typedef struct RecordTimelapse {
    uint32_t words[5];
} RecordTimelapse;

/* Auxiliary server record on queue 6 (532 bytes); also the protocol
 * notification record of queues 7 to 16 (word12 carries the PTZ state of
 * command 1139 there). */
typedef struct AuxMsgBuf {
    int32_t type;
    int32_t src;
    int32_t cmd;
    int32_t word12;
    int32_t result;
    uint8_t data[512];
} AuxMsgBuf;
typedef AuxMsgBuf NotifyMsgBuf;

/* Web server notification record on queue 3 (524 bytes). */
typedef struct WebMsgBuf {
    int32_t type;
    int32_t cmd;
    int32_t length;
    char text[512];
} WebMsgBuf;

/* Report of one alarm (352 bytes), as the protocol and auxiliary servers get it. */
typedef struct AlarmEventRecord {
    int32_t year, month, day, hour, minute, second;
    uint32_t first, second_word, third;
    uint8_t detail[220];
    char text[96];
} AlarmEventRecord;

/* The 28-byte audio capture volume record, passed by value. */
typedef struct MediaAudioVolume {
    uint32_t words[7];
} MediaAudioVolume;

CAM_CHECK_SIZE(MediaMsgBuf, MEDIA_RECORD_SIZE);
CAM_CHECK_OFFSET(MediaMsgBuf, cmd, 8);
CAM_CHECK_OFFSET(MediaMsgBuf, result, 12);
CAM_CHECK_OFFSET(MediaMsgBuf, shm_flag, 16);
CAM_CHECK_OFFSET(MediaMsgBuf, length, 20);
CAM_CHECK_OFFSET(MediaMsgBuf, data, 24);
CAM_CHECK_SIZE(RecordMsgBuf, RECORD_RECORD_SIZE);
CAM_CHECK_OFFSET(RecordMsgBuf, result, 12);
CAM_CHECK_OFFSET(RecordMsgBuf, data, 16);
CAM_CHECK_SIZE(RecordTitleMsg, RECORD_TITLE_SIZE);
CAM_CHECK_OFFSET(RecordTitleMsg, title, 20);
CAM_CHECK_SIZE(RecordTimelapse, 20);
CAM_CHECK_SIZE(AuxMsgBuf, AUX_RECORD_SIZE);
CAM_CHECK_OFFSET(AuxMsgBuf, word12, 12);
CAM_CHECK_OFFSET(AuxMsgBuf, result, 16);
CAM_CHECK_OFFSET(AuxMsgBuf, data, 20);
CAM_CHECK_SIZE(WebMsgBuf, WEB_RECORD_SIZE);
CAM_CHECK_OFFSET(WebMsgBuf, length, 8);
CAM_CHECK_OFFSET(WebMsgBuf, text, 12);
CAM_CHECK_SIZE(AlarmEventRecord, ALARM_EVENT_SIZE);
CAM_CHECK_OFFSET(AlarmEventRecord, first, 24);
CAM_CHECK_OFFSET(AlarmEventRecord, detail, 36);
CAM_CHECK_OFFSET(AlarmEventRecord, text, 256);
CAM_CHECK_SIZE(MediaAudioVolume, 28);

/* ---- media server channel ------------------------------------------------- */

/* Opens or creates queue 2, makes the semaphore handle and opens the media
 * data area; 0, or -1 (the index goes back to 2). */
int MediaMsgInit(unsigned process_index);
/* As MediaMsgInit, but waits up to 10 s for queue 2 instead of creating it. */
int MediaMsgInitWait(unsigned process_index);
/* Sets the index back to 2 and destroys the semaphore handle; the queue
 * stays open. */
void MediaMsgExit(void);
/* Sends the record without waiting for queue space; 0, or -1 (null record,
 * closed channel, media server not started, queue full). */
int MediaMsgSend(MediaMsgBuf* msg);
/* Polls (10 ms apart, timeout seconds, 0: 10 s) for the reply carrying the
 * record's command; the reply's result in *msg, or -1 after the polls with
 * *msg untouched.  Replies to other commands are dropped. */
int MediaMsgRecv(MediaMsgBuf* msg, unsigned timeout);
/* Opens or creates the 6144-byte media data area; its id, or -1. */
int MediaShmInit(void);
/* Copies length bytes at offset 0 of the data area; 0, or -1 for a length
 * outside 0..6144 or an area that cannot be attached. */
int MediaShmRead(void* dst, int length);
int MediaShmWrite(const void* src, int length);
/* Removes the segment; the result of IPC_RMID. */
int MediaShmRelease(int shmid);
/* Clears the record and sets type 2, the source and the command; the record. */
MediaMsgBuf* fill_media_msgbuf(int cmd, MediaMsgBuf* msg);

/* Encoder and picture commands; each waits up to 10 s for its reply and
 * returns the media server's result (-1 when it cannot be sent or no reply
 * comes).  u8 values keep their low byte. */
int SetEncBitrate(int stream, int value);
int SetJpgQuality(int value);
int SetEncFramerate(int stream, int value);
int SetEncRateCtrl(int stream, int value);
int SetEncIntraInterval(int stream, int value);
/* Streams 0 to 3; any other stream sends nothing and returns 0. */
int SetStreamEnable(int stream, int value);
int SetAudioCaptureVolume(MediaAudioVolume volume);
int SetEncMotionConfig(const void* motion429);
int SetEncOverlayConfig(const void* overlay236);
int SetBrightness(int value);
int SetContrast(int value);
int SetSaturation(int value);
int SetSharpness(int value);
int SetDayNight(int value);
int SetWhiteBalance(int value);
int SetBackLight(int value);
int SetSwitch2A(int value);
int SetTVSystem(int value);
int SetBinningSkip(int value);
int SetHFlip(int value);
int SetVFlip(int value);
int SetTNF(int value);
int SetSNF(int value);
int SetVSTAB(int value);
int SetLDC(int value);
int SetFD(int value);
int SetIrcut(const void* ircut24);
int SetAudioCaptureAmplify(int value);
int SetHLC(int value);
int SetShutter(const void* shutter8);
int SetEncReloadAvConfig(void);
int SetAudioCaptureRaAnswer(int value);
int SetEncAudioAlarmConfig(const void* audio_alarm16);
int SetEncVideoGateAlarmConfig(const void* gate500);
int SetIspColorMode(int value);
int SetIspNightMode(int value);
int SetEncPdAlarmConfig(const void* pd492);
int SetEncUserOverlayConfig(void);
int SetOutputConfigChanged(void);
int SetEncFdAlarmConfig(const void* fd268);
int SetEnctemphumidityAlarmConfig(const void* th100);
int SetAudioCaptureAec(int value);
int SetEncLprAlarmConfig(const void* lpr232);
/* Copies the whole 496-byte flame and smoke record into the area. */
int SetEncFlameAndFlumesAlarmConfig(const void* flame496);
int SetEncVideoCoverAlarmConfig(const void* cover248);
/* The first 492 bytes of the 516-byte record. */
int SetEncRegionAiAlarmConfig(const void* region516);
int SetStitchDistance(int value);
/* Asks for the PWM value; on a reply its word goes to *out; the result. */
int MediaMsgGetCurrentPwmValue(int* out);

/* One-way commands: 0 once queued, -1 when not. */
int SendGPSInfo(const void* gps44);
/* The 512-byte auxiliary data record into the area. */
int SetAuxData(const void* aux512);
int SetSnapJpegMsg(int stream, int number, const char* dir, const char* file);
int SetSnapCropJpegMsg(int stream, int number, const char* dir, const char* file, int x, int y, int w, int h);
int SetIRCUTControl(int value);
int SetVideoMask(const void* mask128);
int MediaMsgStartVoiceConfig(const void* voice64);
int SetVideogain(int first, int second);
int SetAlarmClock(const void* clock28);
/* -1 for a null path; the path is cut to 127 characters. */
int SetPlayAudioFileStart(const char* path, int count, int second, int last);
int SetPlayAudioFileStop(void);
int SetVideoROI(const void* roi68);
int DrawRects(const void* rects92);
int NotifyPdAlarm(const void* pd92);
int NotifyVgAlarm(int value);
/* -1 for a null text. */
int SetPlayLprNumber(const char* text);
/* The first 240 bytes of the 244-byte plate record. */
int NotifyLprAlarm(const void* plate244);
int NotifyTestMicAndSpeaker(void);
int SetLightBlink(void);
int SetLightManualCtrl(int first, int second);
int NotifyFactoryMode(void);
int SetSensor(int value);
int NotifyFireDetectAlarm(const void* fire92);
int NotifyFireAlarmDisappear(void);
int NotifyPtzTurnStatus(int value);
int NotifyTencentDevStatus(int value);
int NotifyAfFirmwareUpgradeStatus(int value);
int NotifyAlgoReset(void);
/* At most 20 names (each cut to 127 characters); -1 for a null array. */
int SetPlayAudioMultiFileStart(const char (*names)[128], int count, int first, int last);
int PtzCaliBrationStart(void);
int PtzCaliBrationStop(void);
int NotifyPtzOperationStatus(int value);
int NotifyPtzGuardStatus(int value);
/* The zone text, cut to 239 characters. */
int StreamNotifyTimeZoneChange(const char* tz_text);

/* Through SetAuxData: 0 (the zoom functions: SetAuxData's result). */
int SetLightBrightness(int first, int second);
/* Overlay item at (x, y), white on black. */
int SetUsrOsd(int number, int second, int x, int y, const char* text);
/* Position mode 0 places the item in the corner named by (a, b) (1, 0
 * top right; 0, 1 bottom left; 1, 1 bottom right); else at x = a, y = b. */
int SetUsrOsdToEncode(int number, int second, int position_mode, int a, int b, int last, const char* text);
int SetForceIdr(int stream);
int SetZoomTele(float speed);
int SetZoomWide(float speed);
int SetZoomStop(void);
int NotifyRebootStatus(int status);

/* Voice prompt files by language: each output points at a constant path
 * (Chinese for "zh_cn", else the English file where it exists).  With
 * VOICE_NO_TIPS_FLAG all twelve are the silent file and the result is 0;
 * otherwise 1 when the last English file exists (not for "zh_cn"), else 0. */
#define VOICE_NO_TIPS_FLAG "/opt/ch/flag.no.config.tips"
int InitAudioFilebyLan(const char* language, const char** p1, const char** p2, const char** p3, const char** p4,
                       const char** p5, const char** p6, const char** p7, const char** p8, const char** p9,
                       const char** p10, const char** p11, const char** p12);
/* The same choice for the two extra prompts (without the no-tips flag). */
int InitAudioFileExtrabyLan(const char* language, const char** p1, const char** p2);

/* ---- record server channel ------------------------------------------------ */

/* Opens or creates queue 5 and makes the semaphore handle; 0, or -1. */
int RecordMsgDrvInit(unsigned process_index);
/* Destroys the semaphore handle; 0. */
int RecordMsgDrvRelease(void);
/* One-way commands: 0 once queued, -1 when the channel is closed or the
 * send fails. */
int RecordMsgStartRecord(void);
int RecordMsgStopRecord(void);
/* Bytes are sent only for a length of 1 to 512; the text is cut to 95. */
int RecordMsgNotifyEvent_ex(unsigned first, unsigned second, unsigned third, const void* bytes, int length,
                            const char* text);
int RecordMsgNotifyEvent(unsigned first, unsigned second, unsigned third, const void* bytes, int length);
int RecordMsgStopTaskOnStorage(const char* path);
int RecordMsgCreateTimelapse(RecordTimelapse timelapse);
int RecordMsgNotifyTimeZoneChange(const char* tz_text);
int RecordMsgNotifyVideoOsdTitleChange(const char* title);
/* Storage requests: the record server's answer to this command, or -1.
 * Format waits up to 6,000,000 ms; unmount and remount without time-out. */
int RecordMsgFormatStorage(const char* path);
int RecordMsgUmountStorage(const char* path);
int RecordMsgReMountStorage(const char* path);

/* ---- auxiliary server channel --------------------------------------------- */

/* Opens or creates queue 6 and makes the semaphore handle; 0, or -1. */
int AuxMsgDrvInit(unsigned process_index);
/* Destroys the semaphore handle; 0. */
int AuxMsgDrvRelease(void);
/* One-way XML command (120); -1 for a null text or one longer than
 * MAX_AUX_MESSAGE, or when it cannot be queued. */
int AuxMsgPTZCmd(const char* xml);
/* Sends command 120 and waits, without time-out, for its answer; 0, or -1. */
int AuxMsgPTZCmdWait(const char* xml);
/* Sends command 120 and copies the answer's text into reply, which must
 * hold MAX_AUX_MESSAGE bytes (at most 511 characters and a NUL); the
 * answer's result, or -1 after 2 s with reply untouched. */
int AuxMsgPTPCmdWaitRsp(const char* xml, char* reply);
int AuxMsgPTZCmdTransData(const void* data68);
int AuxMsgPTZSpeedReset(void);
int AuxMsgPTZCallPosition(unsigned preset);
/* -1 without sending for more than 64 bytes. */
int AuxMsgThermalImagerCmd(const void* bytes, unsigned count);
int AuxMsgNotifyZoomMultiple(unsigned multiple);
int AuxMsgPTZCmdAfData(const void* data68);
/* Alarm report stamped with the local time; the text cut to 95. */
int AuxMsgReportAlarm_ex(unsigned first, unsigned second, unsigned third, const void* detail220, const char* text);
int AuxMsgReportAlarm(unsigned first, unsigned second, unsigned third, const void* detail220);
int AuxMsgNotifySDCardPlugedIn(const char* text);
int AuxMsgNotifyTimeZoneChange(const char* tz_text);
int AuxMsgSetPtzDirection(unsigned first, unsigned second);
/* Copies at most min(length, 512) answer bytes; the answer's result, or -1
 * after 3 s. */
int AuxMsgGetPtzUserConfig(void* buffer, unsigned length);
int AuxMsgNotifyHVflipChange(const char* text);
int AuxMsgNotifyVideoOsdTitleChange(const char* title);
int AuxMsgSetPrivacyProtection(unsigned value);
int AuxMsgNotifyFakeResolutionChange(void);
int AuxMsgReportPingDomainsResult(const void* result500);
int AuxMsgTestPtzLedIRcut(unsigned value);
int AuxMsgPtzFirmwareUpdate(const char* path);
/* The pan/tilt XML texts through AuxMsgPTZCmd; its result. */
int AuxMsgPTZMove(int pan, int tilt);
int AuxMsgPTZMoveEx(int pan, int tilt, int flag);
int AuxMsgPTZ3DMovePoint(int pan, int tilt);
int AuxMsgPTZToXY(int x, int y);
int AuxMsgPTZToStepXY(int x, int y);
/* Position queries: 0 with *x, *y from the answer "x,y"; else the failed
 * query's result with both 0. */
int AuxMsgPTZGetXY(int* x, int* y);
int AuxMsgPTZGetStepXY(int* x, int* y);

/* ---- protocol server notifications ---------------------------------------- */

/* Each init makes the server's handle and opens or creates its queue; 0 or
 * -1.  Release destroys the handle; 0. */
int HikMsgDrvInit(unsigned process_index);
int HikMsgDrvRelease(void);
int JuMsgDrvInit(unsigned process_index);
int JuMsgDrvRelease(void);
int Ac2MsgDrvInit(unsigned process_index);
int Ac2MsgDrvRelease(void);
int GbMsgDrvInit(unsigned process_index);
int GbMsgDrvRelease(void);
int HbMsgDrvInit(unsigned process_index);
int HbMsgDrvRelease(void);
/* Sets the presence flags from the programs under /opt/ch, opens queue 9
 * and the channels of the present servers; 0 or -1. */
int P2pMsgDrvInit(unsigned process_index);
int P2pMsgDrvRelease(void);

/* Alarm reports (command 131); time6 is year, month, day, hour, minute,
 * second.  0 once queued, -1 when not.  The P2P report also goes to every
 * present protocol server, the detail then read as text. */
int HikMsgReportAlarm(const int32_t time6[6], unsigned first, unsigned second, unsigned third,
                      const char* detail, const char* text);
int JuMsgReportAlarm(const int32_t time6[6], unsigned first, unsigned second, unsigned third,
                     const char* detail, const char* text);
int P2pMsgReportAlarm(const int32_t time6[6], unsigned first, unsigned second, unsigned third,
                      const char* detail, const char* text);
int Ac2MsgReportAlarm(const int32_t time6[6], unsigned first, unsigned second, unsigned third,
                      const void* detail220, const char* text);
int GbMsgReportAlarm(const int32_t time6[6], unsigned first, unsigned second, unsigned third,
                     const void* detail220, const char* text);
int HbMsgReportAlarm(const int32_t time6[6], unsigned first, unsigned second, unsigned third,
                     const void* detail220, const char* text);
/* Video format changed (523); 0 once queued, -1 when not. */
int HikMsgChangeVideoFormat(void);
int Ac2MsgChangeVideoFormat(void);
int GbMsgChangeVideoFormat(void);
int HbMsgChangeVideoFormat(void);
/* Up to 128 bytes and their count; 0 once queued, -1 when not. */
int HbMsgSendTransData(const void* data, unsigned count);
/* Asks the Ac2 adaptor for the 140-byte login state; its result, or -1
 * after 2 s with the buffer untouched. */
int Ac2MsgGetP2pLoginState(void* state140);
/* P2P notifications; 0 once queued, -1 when not. */
int P2pMsgVideoCaptureChange(void);
int P2pMsgNotifyTimeZoneChange(const char* tz_text);
int P2pMsgTestMcu(void);
int P2pMsgAdvancePtzState(int state);
int P2pMsgNotifiyPresetListChange(void);
int P2pMsgNotifyPtzStatusChange(void);
int P2pMsgNotifyHumanTrackStatusChange(void);
int P2pMsgNotifyHumanTrackModeChange(void);
/* Not offered by this device: -1. */
int P2pMsgGetLsaAccountInfo(void);
int P2pMsgRegisterLsaAccount(void);
/* Writes the 140-byte login state to P2P_LOGIN_STATUS_FILE (mode 0600, not
 * through a symbolic link); 0, or -1. */
int P2pWriteLoginStatus(const void* state140);
/* Reads it back (the buffer cleared first); 0, or -1. */
int P2pReadLoginStatus(void* state140);
/* Web server notifications on queue 3 (opened at each call); 0 once
 * queued, -1 when not. */
int WebMsgGetRelayStatus(const char* text);
int WebMsgNotifyTimeZoneChange(const char* tz_text);

/* ---- time zone -------------------------------------------------------------- */

/* Links /tmp/localtime to the zone file of the code (unknown codes: UTC+8,
 * code 1200), tells every peer, and saves the code; 0.  The code set last
 * by this process does nothing. */
int SetTimeZone(int zone_code);
/* Kept for callers; does nothing, 0. */
int LoadTimezoneFromFile(void);

CAMCORE_END_DECLS

#endif /* CAMCORE_PEERS_H */
