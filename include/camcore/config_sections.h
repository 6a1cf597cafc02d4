/* camcore configuration: arming schedules, alarm, record, server, platform,
 * GB28181 and stream-access section records.
 *
 * These records are copied raw between processes and through the shared
 * configuration segment, so every layout here is a wire format: fixed-width
 * fields only, natural 32-bit alignment, explicit padding.  Sizes and offsets
 * are checked at compile time on every ABI that includes this header.
 *
 * Field names follow the document attributes.  A member that holds a whole
 * sub-record carries the lower-case form of its element name (so that no
 * member shares the name of its type, which C++ rejects).
 */
#ifndef CAMCORE_CONFIG_SECTIONS_H
#define CAMCORE_CONFIG_SECTIONS_H

#include <stdint.h>

#include "camcore/base.h"

/* ---- schedule and action building blocks -------------------------------- */

/* A clock time of day: three consecutive bytes. */
typedef struct CfgTimeOfDay {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
} CfgTimeOfDay;

/* One time span: start and end time of day, 6 bytes. */
typedef struct CfgTimeSpan {
    CfgTimeOfDay start;
    CfgTimeOfDay end;
} CfgTimeSpan;

/* Hour mask of a whole day (hours 0 to 23). */
#define TIMESPAN_ALL_HOURS 0xFFFFFFu

/* Weekly hour masks: bit h of dayN set means armed during hour h. */
typedef struct TimeSpanCfg {
    uint32_t day0;
    uint32_t day1;
    uint32_t day2;
    uint32_t day3;
    uint32_t day4;
    uint32_t day5;
    uint32_t day6;
} TimeSpanCfg;

#define TIMESPAN_LIST_MAX_DAYS  7
#define TIMESPAN_LIST_MAX_SPANS 24
/* Day value of an entry that covers every weekday. */
#define TIMESPAN_LIST_EVERY_DAY 7

/* One day entry of the older weekly list (element Workday). */
typedef struct TimeSpanDay {
    int32_t     Day;        /* 0 to 6 a weekday, 7 every day */
    int32_t     span_num;   /* spans in use, at most 24 */
    CfgTimeSpan span[TIMESPAN_LIST_MAX_SPANS];
} TimeSpanDay;

/* The older weekly list (element EnableTimeList); only converted to and
 * from TimeSpanCfg, never stored in a section. */
typedef struct TimeSpanList {
    int32_t     day_num;    /* day entries in use, at most 7 */
    TimeSpanDay day[TIMESPAN_LIST_MAX_DAYS];
} TimeSpanList;

/* Arming flag values. */
#define ARMING_NEVER     0
#define ARMING_ALWAYS    1
#define ARMING_DAY       2
#define ARMING_NIGHT     3
#define ARMING_TIMESPANS 4
#define ARMING_MAX_SPANS 4

/* The arming of one action: when it may fire. */
typedef struct ArmingStruct {
    int32_t     flag;           /* ARMING_NEVER ... ARMING_TIMESPANS */
    int32_t     timespan_num;   /* spans in use, at most 4 */
    CfgTimeSpan timespan[ARMING_MAX_SPANS];
} ArmingStruct;

#define OUTPUT_ACTION_MAX_PORTS 4
/* Second word of an output action area in the older marked form. */
#define OUTPUT_ACTION_MARK 0xAABBCCDDu

/* One output port of an output action. */
typedef struct OutputChannelAction {
    int32_t Enable;
    int32_t PortIndex;
} OutputChannelAction;

/* Output action area, 36 bytes, in the output-channel form. */
typedef struct AlarmOutputAction {
    int32_t             count;  /* ports in use, at most 4 */
    OutputChannelAction port[OUTPUT_ACTION_MAX_PORTS];
} AlarmOutputAction;

/* The same 36 bytes in the older marked form: recognised by the mark in
 * word 1 and converted to the output-channel form after reading. */
typedef struct AlarmOutputActionMarked {
    int32_t  form;          /* 1 */
    uint32_t mark;          /* OUTPUT_ACTION_MARK */
    int32_t  Enable;
    int32_t  PortIndex;
    int32_t  TriggerType;   /* 1 high, 0 low */
    int32_t  Duration;
    int32_t  unused[3];
} AlarmOutputActionMarked;

#define PTZ_ACTION_MAX_POSITIONS 20

/* PTZ action of an alarm ("PresetPosition", "PositionLoop", "PositionWalk"). */
typedef struct PTZAction {
    int32_t Enable;
    char    ActionType[32];
    int32_t Interval;       /* the preset position index for "PresetPosition" */
    int32_t Duration;       /* WalkCount for "PositionWalk" */
    int32_t PositionNum;    /* positions in use, at most 20 */
    int32_t PositionIndex[PTZ_ACTION_MAX_POSITIONS];
} PTZAction;

/* Audio played when an alarm fires. */
typedef struct AudioPlayAction {
    ArmingStruct arming;    /* spans in element audio_timespan */
    int32_t      Times;
    int32_t      Intervel;
    char         FileName[128];
} AudioPlayAction;

/* A polygon point. */
typedef struct _VQ_POINT_S {
    int32_t x;
    int32_t y;
} _VQ_POINT_S;

#define POLYGON_MAX_POINTS 10

/* Detection area; the default is the rectangle (0,0) (100,0) (100,100) (0,100). */
typedef struct _Polygon {
    _VQ_POINT_S point[POLYGON_MAX_POINTS];
    int32_t     PointCnt;   /* points in use, at most 10 */
} _Polygon;

CAM_CHECK_SIZE(CfgTimeOfDay, 3);
CAM_CHECK_SIZE(CfgTimeSpan, 6);
CAM_CHECK_SIZE(TimeSpanCfg, 28);
CAM_CHECK_OFFSET(TimeSpanCfg, day6, 24);
CAM_CHECK_SIZE(TimeSpanDay, 152);
CAM_CHECK_OFFSET(TimeSpanDay, span, 8);
CAM_CHECK_SIZE(TimeSpanList, 1068);
CAM_CHECK_OFFSET(TimeSpanList, day, 4);
CAM_CHECK_SIZE(ArmingStruct, 32);
CAM_CHECK_OFFSET(ArmingStruct, timespan_num, 4);
CAM_CHECK_OFFSET(ArmingStruct, timespan, 8);
CAM_CHECK_SIZE(OutputChannelAction, 8);
CAM_CHECK_SIZE(AlarmOutputAction, 36);
CAM_CHECK_OFFSET(AlarmOutputAction, port, 4);
CAM_CHECK_SIZE(AlarmOutputActionMarked, 36);
CAM_CHECK_OFFSET(AlarmOutputActionMarked, mark, 4);
CAM_CHECK_OFFSET(AlarmOutputActionMarked, Duration, 20);
CAM_CHECK_SIZE(PTZAction, 128);
CAM_CHECK_OFFSET(PTZAction, Interval, 36);
CAM_CHECK_OFFSET(PTZAction, Duration, 40);
CAM_CHECK_OFFSET(PTZAction, PositionNum, 44);
CAM_CHECK_OFFSET(PTZAction, PositionIndex, 48);
CAM_CHECK_SIZE(AudioPlayAction, 168);
CAM_CHECK_OFFSET(AudioPlayAction, Times, 32);
CAM_CHECK_OFFSET(AudioPlayAction, Intervel, 36);
CAM_CHECK_OFFSET(AudioPlayAction, FileName, 40);
CAM_CHECK_SIZE(_VQ_POINT_S, 8);
CAM_CHECK_SIZE(_Polygon, 84);
CAM_CHECK_OFFSET(_Polygon, PointCnt, 80);

/* ---- alarm records -------------------------------------------------------- */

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

/* ---- record section --------------------------------------------------------- */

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

/* ---- platform, GB28181 and stream-access sections --------------------------- */

/* Outside platform service (element PlatformConfig, child KorvexConfig). */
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

/* ---- every remaining member, so that no field can move unnoticed --------- */

CAM_CHECK_OFFSET(CfgTimeOfDay, hour, 0);
CAM_CHECK_OFFSET(CfgTimeOfDay, minute, 1);
CAM_CHECK_OFFSET(CfgTimeOfDay, second, 2);
CAM_CHECK_OFFSET(CfgTimeSpan, start, 0);
CAM_CHECK_OFFSET(CfgTimeSpan, end, 3);
CAM_CHECK_OFFSET(TimeSpanCfg, day0, 0);
CAM_CHECK_OFFSET(TimeSpanCfg, day1, 4);
CAM_CHECK_OFFSET(TimeSpanCfg, day2, 8);
CAM_CHECK_OFFSET(TimeSpanCfg, day3, 12);
CAM_CHECK_OFFSET(TimeSpanCfg, day4, 16);
CAM_CHECK_OFFSET(TimeSpanCfg, day5, 20);
CAM_CHECK_OFFSET(TimeSpanDay, Day, 0);
CAM_CHECK_OFFSET(TimeSpanDay, span_num, 4);
CAM_CHECK_OFFSET(TimeSpanList, day_num, 0);
CAM_CHECK_OFFSET(ArmingStruct, flag, 0);
CAM_CHECK_OFFSET(OutputChannelAction, Enable, 0);
CAM_CHECK_OFFSET(OutputChannelAction, PortIndex, 4);
CAM_CHECK_OFFSET(AlarmOutputAction, count, 0);
CAM_CHECK_OFFSET(AlarmOutputActionMarked, form, 0);
CAM_CHECK_OFFSET(AlarmOutputActionMarked, Enable, 8);
CAM_CHECK_OFFSET(AlarmOutputActionMarked, PortIndex, 12);
CAM_CHECK_OFFSET(AlarmOutputActionMarked, TriggerType, 16);
CAM_CHECK_OFFSET(PTZAction, Enable, 0);
CAM_CHECK_OFFSET(PTZAction, ActionType, 4);
CAM_CHECK_OFFSET(AudioPlayAction, arming, 0);
CAM_CHECK_OFFSET(_VQ_POINT_S, x, 0);
CAM_CHECK_OFFSET(_VQ_POINT_S, y, 4);
CAM_CHECK_OFFSET(_Polygon, point, 0);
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
CAM_CHECK_OFFSET(AlarmOutputActionMarked, unused, 24);
CAM_CHECK_OFFSET(PdAlarm, reserved, 34);
CAM_CHECK_OFFSET(VideoGateAlarm, reserved, 138);
CAM_CHECK_OFFSET(VideoRegionAiAlarm, reserved, 154);
CAM_CHECK_OFFSET(FlameAndFlumesAlarm, reserved, 162);
CAM_CHECK_OFFSET(MotionDetectAlarm, reserved, 466);
CAM_CHECK_OFFSET(PlatformConfig, unused150, 150);
CAM_CHECK_OFFSET(PlatformConfig, unused155, 155);
CAM_CHECK_OFFSET(PlatformConfig, unused286, 286);
CAM_CHECK_OFFSET(GB28181Config, unused404, 404);

#endif /* CAMCORE_CONFIG_SECTIONS_H */
