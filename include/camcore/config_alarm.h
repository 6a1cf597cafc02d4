/* camcore configuration: the alarm section and its fifteen alarm records.
 *
 * Every record here is copied raw between processes and through the shared
 * configuration segment, so its layout is a wire format: fixed-width fields,
 * natural 32-bit alignment, explicit reserved bytes.  The checks beside the
 * records stop the build, in C and C++, on every ABI that includes this header.
 * Include camcore/config.h rather than this header.
 */
#ifndef CAMCORE_CONFIG_ALARM_H
#define CAMCORE_CONFIG_ALARM_H

#include <stdint.h>

#include "camcore/base.h"
#include "camcore/config_blocks.h"

CAMCORE_BEGIN_DECLS

/* Person detection (element VideoPD). */
typedef struct PdAlarm {
    int32_t           Enable;
    int32_t           arming_flag;
    int32_t           Type;
    int32_t           xPos;
    int32_t           yPos;
    int32_t           width;
    int32_t           height;
    uint8_t           drawrect;
    uint8_t           draw_human;
    uint8_t           track_human;
    uint8_t           rect_twinkle;
    uint8_t           auto_zoom;
    uint8_t           gunball_track_mode;
    uint8_t           reserved[2];
    AlarmOutputAction output_action;
    AudioPlayAction   audio_play;
    ArmingStruct      light_twinkle;
    ArmingStruct      notify_alarmserver;
    ArmingStruct      alarm_led;
    ArmingStruct      alarm_push;
    TimeSpanCfg       time_span;
    int32_t           Threshold;
    int32_t           Sensitivity;
    int16_t           minTargetRate;
    int16_t           nonMotionFilter;
    _Polygon          polygon;
} PdAlarm;

#define VIDEO_GATE_LINES 4

/* One crossing line (elements Line1 to Line4). */
typedef struct VideoGateLine {
    int32_t  Enable;
    int32_t  sensitivity;
    uint32_t type;
    int32_t  fromx;
    int32_t  fromy;
    int32_t  tox;
    int32_t  toy;
    int32_t  direction;
} VideoGateLine;

/* Line crossing (element VideoGate). */
typedef struct VideoGateAlarm {
    int32_t           Enable;
    int32_t           arming_flag;
    VideoGateLine     line[VIDEO_GATE_LINES];
    uint8_t           drawrect;
    uint8_t           draw_target;
    uint8_t           reserved[2];
    ArmingStruct      light_twinkle;
    ArmingStruct      notify_alarmserver;
    ArmingStruct      alarm_led;
    ArmingStruct      alarm_push;
    AlarmOutputAction output_action;
    AudioPlayAction   audio_play;
    TimeSpanCfg       time_span;
} VideoGateAlarm;

#define VIDEO_REGION_AI_RULES 3

/* One region rule (elements Rule1 to Rule3). */
typedef struct VideoRegionAiRule {
    int32_t  enable;
    int32_t  sensitivity;
    uint32_t type_filter;
    int32_t  mode;
    int32_t  stayseconds;
} VideoRegionAiRule;

/* Region rules (element VideoRegionAi). */
typedef struct VideoRegionAiAlarm {
    int32_t           Enable;
    int32_t           arming_flag;
    _Polygon          polygon;
    VideoRegionAiRule rule[VIDEO_REGION_AI_RULES];
    uint8_t           drawrect;
    uint8_t           draw_target;
    uint8_t           reserved[2];
    ArmingStruct      light_twinkle;
    ArmingStruct      notify_alarmserver;
    ArmingStruct      alarm_led;
    ArmingStruct      alarm_push;
    AlarmOutputAction output_action;
    AudioPlayAction   audio_play;
    TimeSpanCfg       time_span;
} VideoRegionAiAlarm;

/* Face detection (element FaceDetect). */
typedef struct FaceDetectAlarm {
    int32_t           Enable;
    int32_t           arming_flag;
    int32_t           xPos;
    int32_t           yPos;
    int32_t           width;
    int32_t           height;
    int32_t           drawrect;
    AlarmOutputAction output_action;
    AudioPlayAction   audio_play;
    TimeSpanCfg       time_span;
    int32_t           Threshold;
    int32_t           Sensitivity;
} FaceDetectAlarm;

/* Plate recognition (element Lpr). */
typedef struct LprAlarm {
    int32_t      Enable;
    int32_t      arming_flag;
    uint8_t      drawrect;
    uint8_t      draw_target;
    uint8_t      drawosd;
    uint8_t      playvoice;
    ArmingStruct notify_alarmserver;
    ArmingStruct alarm_push;
    TimeSpanCfg  time_span;
    int32_t      Sensitivity;
    _Polygon     polygon;
    int32_t      detectionmode;
    int32_t      actionInterval;
    char         snapQuality[32];
} LprAlarm;

/* Flame and smoke (element FlameAndFlumes). */
typedef struct FlameAndFlumesAlarm {
    int32_t           Enable;
    int32_t           arming_flag;
    TimeSpanCfg       time_span;
    _Polygon          polygon;
    int32_t           Sensitivity;
    int32_t           actionInterval;
    char              snapQuality[32];
    uint8_t           drawrect;
    uint8_t           draw_target;
    uint8_t           reserved[2];
    AlarmOutputAction output_action;
    AudioPlayAction   audio_play;
    ArmingStruct      light_twinkle;
    ArmingStruct      notify_alarmserver;
    ArmingStruct      alarm_led;
    ArmingStruct      alarm_push;
} FlameAndFlumesAlarm;

/* Sound detection (element AudioAlarm). */
typedef struct AudioAlarm {
    int32_t enable_babycry;
    int32_t sensity_babycry;
    int32_t enable_lsd;
    int32_t sensity_lsd;
} AudioAlarm;

#define ALARM_MAX_CHANNELS 4

/* One alarm input (element AlarmChannel). */
typedef struct InputAlarmChannel {
    int32_t           Enable;
    int32_t           PortIndex;    /* the channel's identity */
    char              ChannelType[32];
    char              TriggerType[32];
    TimeSpanCfg       time_span;
    AlarmOutputAction output_action;
    PTZAction         ptz_action;
    AudioPlayAction   audio_play;
    ArmingStruct      light_twinkle;
    ArmingStruct      notify_alarmserver;
    ArmingStruct      notify_sms;
} InputAlarmChannel;

/* Alarm inputs (element InputAlarm). */
typedef struct InputAlarm {
    int32_t           count;        /* channels in use, at most 4 */
    InputAlarmChannel channel[ALARM_MAX_CHANNELS];
} InputAlarm;

/* Motion detection grid limits: columns x rows watched, cells in BlockConfig. */
#define MD_MAX_COLUMNS 22
#define MD_MAX_ROWS    18
#define MD_BLOCK_CONFIG_SIZE 400

/* Motion detection (element MotionDetectAlarm). */
typedef struct MotionDetectAlarm {
    int32_t           Enable;
    int32_t           arming_flag;
    TimeSpanCfg       time_span;
    int32_t           BlockCount;   /* columns in the low 16 bits, rows in the high */
    char              BlockConfig[MD_BLOCK_CONFIG_SIZE]; /* "1" per watched cell */
    int32_t           Sensitivity;
    int32_t           AlarmThreshold;
    int32_t           DayNightSwitch;
    int32_t           NightSensitivity;
    int32_t           NightAlarmThreshold;
    CfgTimeOfDay      NightStartTime;
    CfgTimeOfDay      NightEndTime;
    uint8_t           reserved[2];
    AlarmOutputAction output_action;
    PTZAction         ptz_action;
    AudioPlayAction   audio_play;
    ArmingStruct      light_twinkle;
    ArmingStruct      notify_alarmserver;
    ArmingStruct      alarm_led;
    ArmingStruct      alarm_push;
} MotionDetectAlarm;

/* Video loss (element VideoLostAlarm). */
typedef struct VideoLostAlarm {
    int32_t           Enable;
    TimeSpanCfg       time_span;
    AlarmOutputAction output_action;
} VideoLostAlarm;

/* Camera cover (element VideoCoverAlarm). */
typedef struct VideoCoverAlarm {
    int32_t           Enable;
    int32_t           Sensitivity;
    int32_t           threadhold_second;
    int32_t           backgroundUpdateSecond;
    TimeSpanCfg       time_span;
    AlarmOutputAction output_action;
    AudioPlayAction   audio_play;
} VideoCoverAlarm;

/* Storage full (element StorageFullAlarm). */
typedef struct StorageFullAlarm {
    int32_t           Enable;
    int32_t           Threshold;
    AlarmOutputAction output_action;
} StorageFullAlarm;

/* One alarm output (element OutputChannel). */
typedef struct OutputAlarmChannel {
    int32_t      PortIndex;     /* channel number 1 to 4 */
    ArmingStruct arming;        /* flag from enable_flag; spans in element timespan */
    int32_t      Duration;
    char         ChannelType[32];
    char         TriggerType[32];
} OutputAlarmChannel;

/* Alarm outputs (element OutputAlarm). */
typedef struct OutPutAlarm {
    int32_t            count;   /* channels in use, at most 4 */
    OutputAlarmChannel channel[ALARM_MAX_CHANNELS];
} OutPutAlarm;

/* Temperature, humidity and air quality (element Temp_humidity). */
typedef struct TempHumidityAlarm {
    int32_t           temp_enable;
    int32_t           temp_upper_limit;
    int32_t           temp_lower_limit;
    int32_t           temp_range_lower;
    int32_t           temp_range_upper;
    int32_t           humidity_enable;
    int32_t           humidity_upper_limit;
    int32_t           humidity_lower_limit;
    int32_t           humidity_range_lower;
    int32_t           humidity_range_upper;
    int32_t           voc_enable;
    int32_t           voc_good;
    int32_t           voc_TracePollution;
    int32_t           voc_LightPollution;
    int32_t           voc_ModeratePollution;
    int32_t           voc_HeavyPollution;
    AlarmOutputAction output_action;
} TempHumidityAlarm;

/* Text message on alarm (element SMSAlarm). */
typedef struct SMSAlarm {
    int32_t enable;
    int32_t min_interval;
    int32_t playresult;
    char    dstnumber[64];
    char    content[128];
} SMSAlarm;

/* The alarm section (element AlarmConfig). */
typedef struct AlarmConfig {
    PdAlarm             video_pd;
    VideoGateAlarm      video_gate;
    VideoRegionAiAlarm  video_region_ai;
    FaceDetectAlarm     face_detect;
    LprAlarm            lpr;
    FlameAndFlumesAlarm flame_and_flumes;
    AudioAlarm          audio_alarm;
    InputAlarm          input_alarm;
    MotionDetectAlarm   motion_detect_alarm;
    VideoLostAlarm      video_lost_alarm;
    VideoCoverAlarm     video_cover_alarm;
    StorageFullAlarm    storage_full_alarm;
    OutPutAlarm         output_alarm;
    TempHumidityAlarm   temp_humidity;
    SMSAlarm            sms_alarm;
} AlarmConfig;

CAM_CHECK_SIZE(PdAlarm, 492);
CAM_CHECK_OFFSET(PdAlarm, drawrect, 28);
CAM_CHECK_OFFSET(PdAlarm, gunball_track_mode, 33);
CAM_CHECK_OFFSET(PdAlarm, output_action, 36);
CAM_CHECK_OFFSET(PdAlarm, audio_play, 72);
CAM_CHECK_OFFSET(PdAlarm, light_twinkle, 240);
CAM_CHECK_OFFSET(PdAlarm, alarm_push, 336);
CAM_CHECK_OFFSET(PdAlarm, time_span, 368);
CAM_CHECK_OFFSET(PdAlarm, Threshold, 396);
CAM_CHECK_OFFSET(PdAlarm, minTargetRate, 404);
CAM_CHECK_OFFSET(PdAlarm, nonMotionFilter, 406);
CAM_CHECK_OFFSET(PdAlarm, polygon, 408);
CAM_CHECK_SIZE(VideoGateLine, 32);
CAM_CHECK_SIZE(VideoGateAlarm, 500);
CAM_CHECK_OFFSET(VideoGateAlarm, line, 8);
CAM_CHECK_OFFSET(VideoGateAlarm, drawrect, 136);
CAM_CHECK_OFFSET(VideoGateAlarm, light_twinkle, 140);
CAM_CHECK_OFFSET(VideoGateAlarm, alarm_push, 236);
CAM_CHECK_OFFSET(VideoGateAlarm, output_action, 268);
CAM_CHECK_OFFSET(VideoGateAlarm, audio_play, 304);
CAM_CHECK_OFFSET(VideoGateAlarm, time_span, 472);
CAM_CHECK_SIZE(VideoRegionAiRule, 20);
CAM_CHECK_SIZE(VideoRegionAiAlarm, 516);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, polygon, 8);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, rule, 92);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, drawrect, 152);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, light_twinkle, 156);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, alarm_push, 252);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, output_action, 284);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, audio_play, 320);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, time_span, 488);
CAM_CHECK_SIZE(FaceDetectAlarm, 268);
CAM_CHECK_OFFSET(FaceDetectAlarm, drawrect, 24);
CAM_CHECK_OFFSET(FaceDetectAlarm, output_action, 28);
CAM_CHECK_OFFSET(FaceDetectAlarm, audio_play, 64);
CAM_CHECK_OFFSET(FaceDetectAlarm, time_span, 232);
CAM_CHECK_OFFSET(FaceDetectAlarm, Threshold, 260);
CAM_CHECK_OFFSET(FaceDetectAlarm, Sensitivity, 264);
CAM_CHECK_SIZE(LprAlarm, 232);
CAM_CHECK_OFFSET(LprAlarm, drawrect, 8);
CAM_CHECK_OFFSET(LprAlarm, playvoice, 11);
CAM_CHECK_OFFSET(LprAlarm, notify_alarmserver, 12);
CAM_CHECK_OFFSET(LprAlarm, alarm_push, 44);
CAM_CHECK_OFFSET(LprAlarm, time_span, 76);
CAM_CHECK_OFFSET(LprAlarm, Sensitivity, 104);
CAM_CHECK_OFFSET(LprAlarm, polygon, 108);
CAM_CHECK_OFFSET(LprAlarm, detectionmode, 192);
CAM_CHECK_OFFSET(LprAlarm, actionInterval, 196);
CAM_CHECK_OFFSET(LprAlarm, snapQuality, 200);
CAM_CHECK_SIZE(FlameAndFlumesAlarm, 496);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, time_span, 8);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, polygon, 36);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, Sensitivity, 120);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, snapQuality, 128);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, drawrect, 160);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, output_action, 164);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, audio_play, 200);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, light_twinkle, 368);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, alarm_push, 464);
CAM_CHECK_SIZE(AudioAlarm, 16);
CAM_CHECK_SIZE(InputAlarmChannel, 528);
CAM_CHECK_OFFSET(InputAlarmChannel, ChannelType, 8);
CAM_CHECK_OFFSET(InputAlarmChannel, TriggerType, 40);
CAM_CHECK_OFFSET(InputAlarmChannel, time_span, 72);
CAM_CHECK_OFFSET(InputAlarmChannel, output_action, 100);
CAM_CHECK_OFFSET(InputAlarmChannel, ptz_action, 136);
CAM_CHECK_OFFSET(InputAlarmChannel, audio_play, 264);
CAM_CHECK_OFFSET(InputAlarmChannel, light_twinkle, 432);
CAM_CHECK_OFFSET(InputAlarmChannel, notify_alarmserver, 464);
CAM_CHECK_OFFSET(InputAlarmChannel, notify_sms, 496);
CAM_CHECK_SIZE(InputAlarm, 2116);
CAM_CHECK_OFFSET(InputAlarm, channel, 4);
CAM_CHECK_SIZE(MotionDetectAlarm, 928);
CAM_CHECK_OFFSET(MotionDetectAlarm, time_span, 8);
CAM_CHECK_OFFSET(MotionDetectAlarm, BlockCount, 36);
CAM_CHECK_OFFSET(MotionDetectAlarm, BlockConfig, 40);
CAM_CHECK_OFFSET(MotionDetectAlarm, Sensitivity, 440);
CAM_CHECK_OFFSET(MotionDetectAlarm, NightAlarmThreshold, 456);
CAM_CHECK_OFFSET(MotionDetectAlarm, NightStartTime, 460);
CAM_CHECK_OFFSET(MotionDetectAlarm, NightEndTime, 463);
CAM_CHECK_OFFSET(MotionDetectAlarm, output_action, 468);
CAM_CHECK_OFFSET(MotionDetectAlarm, ptz_action, 504);
CAM_CHECK_OFFSET(MotionDetectAlarm, audio_play, 632);
CAM_CHECK_OFFSET(MotionDetectAlarm, light_twinkle, 800);
CAM_CHECK_OFFSET(MotionDetectAlarm, alarm_push, 896);
CAM_CHECK_SIZE(VideoLostAlarm, 68);
CAM_CHECK_OFFSET(VideoLostAlarm, time_span, 4);
CAM_CHECK_OFFSET(VideoLostAlarm, output_action, 32);
CAM_CHECK_SIZE(VideoCoverAlarm, 248);
CAM_CHECK_OFFSET(VideoCoverAlarm, time_span, 16);
CAM_CHECK_OFFSET(VideoCoverAlarm, output_action, 44);
CAM_CHECK_OFFSET(VideoCoverAlarm, audio_play, 80);
CAM_CHECK_SIZE(StorageFullAlarm, 44);
CAM_CHECK_OFFSET(StorageFullAlarm, output_action, 8);
CAM_CHECK_SIZE(OutputAlarmChannel, 104);
CAM_CHECK_OFFSET(OutputAlarmChannel, arming, 4);
CAM_CHECK_OFFSET(OutputAlarmChannel, Duration, 36);
CAM_CHECK_OFFSET(OutputAlarmChannel, ChannelType, 40);
CAM_CHECK_OFFSET(OutputAlarmChannel, TriggerType, 72);
CAM_CHECK_SIZE(OutPutAlarm, 420);
CAM_CHECK_OFFSET(OutPutAlarm, channel, 4);
CAM_CHECK_SIZE(TempHumidityAlarm, 100);
CAM_CHECK_OFFSET(TempHumidityAlarm, voc_HeavyPollution, 60);
CAM_CHECK_OFFSET(TempHumidityAlarm, output_action, 64);
CAM_CHECK_SIZE(SMSAlarm, 204);
CAM_CHECK_OFFSET(SMSAlarm, dstnumber, 12);
CAM_CHECK_OFFSET(SMSAlarm, content, 76);
CAM_CHECK_SIZE(AlarmConfig, 6648);
CAM_CHECK_OFFSET(AlarmConfig, video_gate, 492);
CAM_CHECK_OFFSET(AlarmConfig, video_region_ai, 992);
CAM_CHECK_OFFSET(AlarmConfig, face_detect, 1508);
CAM_CHECK_OFFSET(AlarmConfig, lpr, 1776);
CAM_CHECK_OFFSET(AlarmConfig, flame_and_flumes, 2008);
CAM_CHECK_OFFSET(AlarmConfig, audio_alarm, 2504);
CAM_CHECK_OFFSET(AlarmConfig, input_alarm, 2520);
CAM_CHECK_OFFSET(AlarmConfig, motion_detect_alarm, 4636);
CAM_CHECK_OFFSET(AlarmConfig, video_lost_alarm, 5564);
CAM_CHECK_OFFSET(AlarmConfig, video_cover_alarm, 5632);
CAM_CHECK_OFFSET(AlarmConfig, storage_full_alarm, 5880);
CAM_CHECK_OFFSET(AlarmConfig, output_alarm, 5924);
CAM_CHECK_OFFSET(AlarmConfig, temp_humidity, 6344);
CAM_CHECK_OFFSET(AlarmConfig, sms_alarm, 6444);

/* The remaining members, so that no field can move unnoticed. */
CAM_CHECK_OFFSET(PdAlarm, Enable, 0);
CAM_CHECK_OFFSET(PdAlarm, arming_flag, 4);
CAM_CHECK_OFFSET(PdAlarm, Type, 8);
CAM_CHECK_OFFSET(PdAlarm, xPos, 12);
CAM_CHECK_OFFSET(PdAlarm, yPos, 16);
CAM_CHECK_OFFSET(PdAlarm, width, 20);
CAM_CHECK_OFFSET(PdAlarm, height, 24);
CAM_CHECK_OFFSET(PdAlarm, draw_human, 29);
CAM_CHECK_OFFSET(PdAlarm, track_human, 30);
CAM_CHECK_OFFSET(PdAlarm, rect_twinkle, 31);
CAM_CHECK_OFFSET(PdAlarm, auto_zoom, 32);
CAM_CHECK_OFFSET(PdAlarm, notify_alarmserver, 272);
CAM_CHECK_OFFSET(PdAlarm, alarm_led, 304);
CAM_CHECK_OFFSET(PdAlarm, Sensitivity, 400);
CAM_CHECK_OFFSET(VideoGateLine, Enable, 0);
CAM_CHECK_OFFSET(VideoGateLine, sensitivity, 4);
CAM_CHECK_OFFSET(VideoGateLine, type, 8);
CAM_CHECK_OFFSET(VideoGateLine, fromx, 12);
CAM_CHECK_OFFSET(VideoGateLine, fromy, 16);
CAM_CHECK_OFFSET(VideoGateLine, tox, 20);
CAM_CHECK_OFFSET(VideoGateLine, toy, 24);
CAM_CHECK_OFFSET(VideoGateLine, direction, 28);
CAM_CHECK_OFFSET(VideoGateAlarm, Enable, 0);
CAM_CHECK_OFFSET(VideoGateAlarm, arming_flag, 4);
CAM_CHECK_OFFSET(VideoGateAlarm, draw_target, 137);
CAM_CHECK_OFFSET(VideoGateAlarm, notify_alarmserver, 172);
CAM_CHECK_OFFSET(VideoGateAlarm, alarm_led, 204);
CAM_CHECK_OFFSET(VideoRegionAiRule, enable, 0);
CAM_CHECK_OFFSET(VideoRegionAiRule, sensitivity, 4);
CAM_CHECK_OFFSET(VideoRegionAiRule, type_filter, 8);
CAM_CHECK_OFFSET(VideoRegionAiRule, mode, 12);
CAM_CHECK_OFFSET(VideoRegionAiRule, stayseconds, 16);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, Enable, 0);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, arming_flag, 4);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, draw_target, 153);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, notify_alarmserver, 188);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, alarm_led, 220);
CAM_CHECK_OFFSET(FaceDetectAlarm, Enable, 0);
CAM_CHECK_OFFSET(FaceDetectAlarm, arming_flag, 4);
CAM_CHECK_OFFSET(FaceDetectAlarm, xPos, 8);
CAM_CHECK_OFFSET(FaceDetectAlarm, yPos, 12);
CAM_CHECK_OFFSET(FaceDetectAlarm, width, 16);
CAM_CHECK_OFFSET(FaceDetectAlarm, height, 20);
CAM_CHECK_OFFSET(LprAlarm, Enable, 0);
CAM_CHECK_OFFSET(LprAlarm, arming_flag, 4);
CAM_CHECK_OFFSET(LprAlarm, draw_target, 9);
CAM_CHECK_OFFSET(LprAlarm, drawosd, 10);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, Enable, 0);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, arming_flag, 4);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, actionInterval, 124);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, draw_target, 161);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, notify_alarmserver, 400);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, alarm_led, 432);
CAM_CHECK_OFFSET(AudioAlarm, enable_babycry, 0);
CAM_CHECK_OFFSET(AudioAlarm, sensity_babycry, 4);
CAM_CHECK_OFFSET(AudioAlarm, enable_lsd, 8);
CAM_CHECK_OFFSET(AudioAlarm, sensity_lsd, 12);
CAM_CHECK_OFFSET(InputAlarmChannel, Enable, 0);
CAM_CHECK_OFFSET(InputAlarmChannel, PortIndex, 4);
CAM_CHECK_OFFSET(InputAlarm, count, 0);
CAM_CHECK_OFFSET(MotionDetectAlarm, Enable, 0);
CAM_CHECK_OFFSET(MotionDetectAlarm, arming_flag, 4);
CAM_CHECK_OFFSET(MotionDetectAlarm, AlarmThreshold, 444);
CAM_CHECK_OFFSET(MotionDetectAlarm, DayNightSwitch, 448);
CAM_CHECK_OFFSET(MotionDetectAlarm, NightSensitivity, 452);
CAM_CHECK_OFFSET(MotionDetectAlarm, notify_alarmserver, 832);
CAM_CHECK_OFFSET(MotionDetectAlarm, alarm_led, 864);
CAM_CHECK_OFFSET(VideoLostAlarm, Enable, 0);
CAM_CHECK_OFFSET(VideoCoverAlarm, Enable, 0);
CAM_CHECK_OFFSET(VideoCoverAlarm, Sensitivity, 4);
CAM_CHECK_OFFSET(VideoCoverAlarm, threadhold_second, 8);
CAM_CHECK_OFFSET(VideoCoverAlarm, backgroundUpdateSecond, 12);
CAM_CHECK_OFFSET(StorageFullAlarm, Enable, 0);
CAM_CHECK_OFFSET(StorageFullAlarm, Threshold, 4);
CAM_CHECK_OFFSET(OutputAlarmChannel, PortIndex, 0);
CAM_CHECK_OFFSET(OutPutAlarm, count, 0);
CAM_CHECK_OFFSET(TempHumidityAlarm, temp_enable, 0);
CAM_CHECK_OFFSET(TempHumidityAlarm, temp_upper_limit, 4);
CAM_CHECK_OFFSET(TempHumidityAlarm, temp_lower_limit, 8);
CAM_CHECK_OFFSET(TempHumidityAlarm, temp_range_lower, 12);
CAM_CHECK_OFFSET(TempHumidityAlarm, temp_range_upper, 16);
CAM_CHECK_OFFSET(TempHumidityAlarm, humidity_enable, 20);
CAM_CHECK_OFFSET(TempHumidityAlarm, humidity_upper_limit, 24);
CAM_CHECK_OFFSET(TempHumidityAlarm, humidity_lower_limit, 28);
CAM_CHECK_OFFSET(TempHumidityAlarm, humidity_range_lower, 32);
CAM_CHECK_OFFSET(TempHumidityAlarm, humidity_range_upper, 36);
CAM_CHECK_OFFSET(TempHumidityAlarm, voc_enable, 40);
CAM_CHECK_OFFSET(TempHumidityAlarm, voc_good, 44);
CAM_CHECK_OFFSET(TempHumidityAlarm, voc_TracePollution, 48);
CAM_CHECK_OFFSET(TempHumidityAlarm, voc_LightPollution, 52);
CAM_CHECK_OFFSET(TempHumidityAlarm, voc_ModeratePollution, 56);
CAM_CHECK_OFFSET(SMSAlarm, enable, 0);
CAM_CHECK_OFFSET(SMSAlarm, min_interval, 4);
CAM_CHECK_OFFSET(SMSAlarm, playresult, 8);
CAM_CHECK_OFFSET(AlarmConfig, video_pd, 0);
CAM_CHECK_OFFSET(PdAlarm, reserved, 34);
CAM_CHECK_OFFSET(VideoGateAlarm, reserved, 138);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, reserved, 154);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, reserved, 162);
CAM_CHECK_OFFSET(MotionDetectAlarm, reserved, 466);

/* ---- motion grid cells and groups ------------------------------------- */

/* One watched cell of the motion grid in pixels. */
typedef struct MdBlockPosition {
    int32_t valid;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} MdBlockPosition;

/* A rectangle of watched cells, in columns and rows. */
typedef struct MdGroup {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} MdGroup;

CAM_CHECK_SIZE(MdBlockPosition, 20);
CAM_CHECK_SIZE(MdGroup, 16);

/* Element writers: malloc'd text the caller frees, or null for a null
 * record.  Counts are clamped to the arrays. */
char* XMLGET_AlarmConfig(const AlarmConfig* config);
char* XMLGET_InputAlarmConfig(const InputAlarm* config);
char* XMLGET_MDAlarmConfig(const MotionDetectAlarm* config);
char* XMLGET_VlAlarmConfig(const VideoLostAlarm* config);
char* XMLGET_VCAlarmConfig(const VideoCoverAlarm* config);
char* XMLGET_SFAlarmConfig(const StorageFullAlarm* config);
char* XMLGET_AudioAlarmConfig(const AudioAlarm* config);
char* XMLGET_VideoGateAlarmConfig(const VideoGateAlarm* config);
char* XMLGET_RegionAiAlarmConfig(const VideoRegionAiAlarm* config);
char* XMLGET_PdAlarmConfig(const PdAlarm* config);
char* XMLGET_LprAlarmConfig(const LprAlarm* config);
char* XMLGET_FlameAndFlumesAlarmConfig(const FlameAndFlumesAlarm* config);
char* XMLGET_FdAlarmConfig(const FaceDetectAlarm* config);
char* XMLGET_temp_humidityAlarmConfig(const TempHumidityAlarm* config);
char* XMLGET_OutputAlarmConfig(const OutPutAlarm* config);
char* XMLGET_SMSAlarmConfig(const SMSAlarm* config);

/* Element readers from document text: the first element of the name
 * anywhere fills the record with the alarm's defaults and corrections; 0, or
 * -1 when the text is not XML ("xml error" logged) or the element is missing
 * (silently).  Only GetAlarmConfigByXml converts the older output actions. */
int GetAlarmConfigByXml(AlarmConfig* config, const char* xml);
int Alarm_getInputByXml(InputAlarm* config, const char* xml);
int InputAlarm_getAlarmChannelCfgByXml(InputAlarmChannel* config, const char* xml);
int Alarm_getMotionDetectByXml(MotionDetectAlarm* config, const char* xml);
int Alarm_getVideoLostByXml(VideoLostAlarm* config, const char* xml);
int Alarm_getVideoCoverByXml(VideoCoverAlarm* config, const char* xml);
int Alarm_getStorageFullByXml(StorageFullAlarm* config, const char* xml);
int Alarm_getAudioByXml(AudioAlarm* config, const char* xml);
int Alarm_getVideoGateByXml(VideoGateAlarm* config, const char* xml);
int Alarm_getRegionAiByXml(VideoRegionAiAlarm* config, const char* xml);
int Alarm_getPdByXml(PdAlarm* config, const char* xml);
int Alarm_getLprByXml(LprAlarm* config, const char* xml);
int Alarm_getFlameAndFlumesByXml(FlameAndFlumesAlarm* config, const char* xml);
int Alarm_getFdByXml(FaceDetectAlarm* config, const char* xml);
int Alarm_getTempHumidityByXml(TempHumidityAlarm* config, const char* xml);
int Alarm_getOutputByXml(OutPutAlarm* config, const char* xml);
int OutputAlarm_getOutputChannelCfgByXml(OutputAlarmChannel* config, const char* xml);
int Alarm_getSMSByXml(SMSAlarm* config, const char* xml);

/* Converts one output action area from the older marked form into the
 * output-channel form and puts its trigger level and duration in channel 0
 * of outputs.  1 when it converted, 0 when the area was not marked (or null). */
int translate_old_output_action(AlarmOutputAction* action, OutPutAlarm* outputs);
/* Converts and checks every output action area of the section and gives
 * the output channels their numbers and defaults; 1 when an area was
 * converted, else 0. */
int translate_old_io_cfg(AlarmConfig* alarm);

/* The first of the (at most 4) channels whose PortIndex is id, pointing
 * into the record; null when none is or the record is null. */
InputAlarmChannel* GetAlarmChannelByID(InputAlarm* inputAlarm, int id);
OutputAlarmChannel* GetOutputChannelByID(OutPutAlarm* outputAlarm, int id);

/* Output and audio actions for plate recognition: two enabled ports and a
 * cleared audio action, then what "/tmp/oem/app/lpr.action.xml" says when it
 * exists.  0, or -1 when the file is not XML or has no LPRAlarm element. */
int read_lpr_config(AlarmOutputAction* output, AudioPlayAction* audio);

/* The watched cells of the grid (at most 22 x 18) as pixel rectangles in
 * cells (length entries, cleared first; a cell goes at its grid index when
 * it fits); the number of watched cells found, 0 for null or no rows. */
int get_md_blocks_position(int width, int height, int columns, int rows, const char* blocks,
                           MdBlockPosition* cells, int length);
/* The watched cells grouped into rectangles, at most max_groups; a single
 * group is split in up to four parts when they fit.  The number of groups,
 * 0 for null, no rows or no room. */
int get_md_goups(int columns, int rows, const char* blocks, MdGroup* groups, int max_groups);
/* 1 when the two rectangles (corners in any order) overlap, edges
 * included, else 0. */
int IsRectsCross(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3);
/* 1 when the horizontal segment from a to b at height y meets the
 * rectangle with corners (x0, y0) and (x1, y1), edges included, else 0. */
int IsHorizontalLineCrossRect(int x0, int y0, int x1, int y1, int a, int b, int y);
/* Orders the two integers so that *a <= *b; nothing for null. */
void get_order_value(int* a, int* b);

CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_ALARM_H */
