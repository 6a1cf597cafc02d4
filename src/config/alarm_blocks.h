// Building blocks of the alarm elements: hour masks and the older weekly
// list, arming spans, output, PTZ and audio actions, polygons; and the
// hooks that several alarm elements share.
#pragma once

#include "config/sections.h"

namespace camcore {
namespace cfg {

extern const Element kTimeSpanListElement;    // EnableTimeList into a TimeSpanList
extern const Element kEnableTimeListElement;  // EnableTimeList over a TimeSpanCfg
extern const Element kArmingSpansElement;     // "timespan": the spans of an ArmingStruct
extern const Element kIOOutputActionElement;  // the output-channel form
extern const Element kMarkedOutputActionElement;  // AlarmOutputAction, read only
extern const Element kPtzActionElement;
extern const Element kAudioPlayElement;
extern const Element kPointElement;

// After an AlarmAction: each arming with flag 4 whose span element is
// missing is armed all day.
void ArmingAllDayWhereMissing(uint8_t* rec, ReadCtx& ctx);
// The arming of an element that carries enable_flag, or the older day and
// night switches (day, night; absent: day_default, and for night the day's
// value when night_follows_day).
void ArmingFromSwitches(ArmingStruct* a, ReadCtx& ctx, const char* day, const char* night, int day_default,
                        bool night_follows_day, bool low16);
// A polygon of fewer than two points, or of equal points, is the default
// rectangle.
void CheckPolygon(_Polygon* p);
// The integer value of an attribute of the node being read, or def.
int32_t AttrInt(const ReadCtx& ctx, const char* name, int32_t def);
bool HasAttr(const ReadCtx& ctx, const char* name);
// The node being read carries some attribute, described or not.
bool HasAnyAttr(const ReadCtx& ctx);

// Day and night switches of an arming flag: 1, 2 or 4 by day; 1, 3 or 4 by night.
constexpr int64_t kDayFlags = 0x16;
constexpr int64_t kNightFlags = 0x1A;

}  // namespace cfg
}  // namespace camcore

// Rows of an arming flag written as attribute `name` with its spans in
// element "timespan_<name>" under flag 4 (CfgRec is the alarm record).
#define ALARM_ARMING_FLAG(m) CFG_INT(m.flag).Named(#m)
#define ALARM_ARMING_SPANS(m)                                         \
    CFG_CHILD(m, ::camcore::cfg::kArmingSpansElement)                 \
        .Named("timespan_" #m)                                        \
        .When(CFG_IF(m.flag, kEq, ARMING_TIMESPANS))
