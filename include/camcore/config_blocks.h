/* camcore configuration: schedule and action building blocks shared by the
 * sections: times of day, hour masks, the older weekly list, arming, output,
 * PTZ and audio actions, polygons.
 *
 * Every record here is copied raw between processes and through the shared
 * configuration segment, so its layout is a wire format: fixed-width fields,
 * natural 32-bit alignment, explicit reserved bytes.  The checks beside the
 * records stop the build, in C and C++, on every ABI that includes this header.
 * Include camcore/config.h rather than this header.
 */
#ifndef CAMCORE_CONFIG_BLOCKS_H
#define CAMCORE_CONFIG_BLOCKS_H

#include <stdint.h>

#include "camcore/base.h"

CAMCORE_BEGIN_DECLS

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

/* The remaining members, so that no field can move unnoticed. */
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
CAM_CHECK_OFFSET(AlarmOutputActionMarked, unused, 24);

/* ---- functions on the building blocks ---------------------------------- */

struct _IXML_Element;

/* Sets all seven hour masks to every hour (0xFFFFFF); 0, or -1 for null. */
int SetAllTimeSpan(TimeSpanCfg* masks);
/* All seven masks 0 means every hour: they are then set to 0xFFFFFF.
 * 1 when it set them, 0 when they were kept, -1 for null. */
int CheckTimeSpanValid(TimeSpanCfg* masks);
/* Arms all day: one span 00:00:00 to 23:59:59, the others cleared, the flag
 * kept; 0, or -1 for null. */
int SetAllDayTimeSpan(ArmingStruct* arming);
/* The first TimeSpanCfg element anywhere in the text read into masks (then
 * the all-zero rule); 0, -1 ("xml error") for text that is not XML, -1 when
 * the element is missing. */
int getTimeSpanByXml(TimeSpanCfg* masks, const char* xml);
/* Element <name> with the arming's first spans (at most 4), a time no clock
 * shows written as 00:00:00; malloc'd text the caller frees, null for null
 * arguments or a name that is not a plain element name.  The record is not
 * changed. */
char* MakeArmingDayTimeSpanXml(const char* name, const ArmingStruct* arming);
/* Element Polygon with the first PointCnt points (at most 10); malloc'd
 * text the caller frees, null for a null polygon. */
char* MakePolygonXml(const _Polygon* polygon);
/* Read a Polygon (PointCnt, then the count of Point children read, at most
 * 10) or one Point element (x, y) of a parsed document; 0, -1 for null. */
int ParsePolygonXml(struct _IXML_Element* element, _Polygon* polygon);
int ParsePointXml(struct _IXML_Element* element, _VQ_POINT_S* point);

/* The older weekly list from the hour masks: one every-day entry when all
 * are full, else one entry per day with a run of hours per span; the list is
 * cleared first.  Returns 0, or -1 for null. */
int TransTimeSpan2Old(const TimeSpanCfg* masks, TimeSpanList* list);
/* The hour masks from the older list (entries, spans and hours bounded by
 * the arrays; then the all-zero rule).  Returns 0, or -1 for null. */
int TransTimeSpan2New(const TimeSpanList* list, TimeSpanCfg* masks);
/* Checks an output action in the output-channel form: enables above 1
 * (negative too) become 0, port indexes become 1 to 4.  Returns 0 (-1 for null). */
int output_action_valid(AlarmOutputAction* action);

CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_BLOCKS_H */
