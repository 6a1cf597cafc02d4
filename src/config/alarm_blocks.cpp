// Building blocks of the alarm elements and their exported helpers.
#include <cctype>
#include <cstring>
#include <string>

#include "camcore/config.h"
#include "config/alarm_blocks.h"
#include "diag/log.h"
#include "util/xml_doc.h"

namespace camcore {
namespace cfg {
namespace {

// ---- hour masks and the older weekly list --------------------------------

void MasksAfterRead(uint8_t* rec, ReadCtx&) { CheckTimeSpanValid(reinterpret_cast<TimeSpanCfg*>(rec)); }

// The list is written from the masks, never kept: convert on a scratch list.
void WriteWorkdays(std::string* out, const Field&, const uint8_t* rec, WriteCtx& ctx);

// Read into a scratch list, then into the masks.
void ListAfterRead(uint8_t* rec, ReadCtx& ctx) {
    // The element's only row is a writing hook, so the reading happens here: the same node is read
    // a second time with the list description, and the masks are made from the result.
    TimeSpanList list;
    memset(&list, 0, sizeof list);
    Read(kTimeSpanListElement, ctx.node, &list, ctx.mode);
    if (list.day_num == 0) {
        // A list without a day means every hour of every day.
        list.day_num = 1;
        list.day[0].Day = TIMESPAN_LIST_EVERY_DAY;
        list.day[0].span_num = 1;
        list.day[0].span[0].end = {23, 59, 59};
    }
    TransTimeSpan2New(&list, reinterpret_cast<TimeSpanCfg*>(rec));
}

// A time no clock can show is written as 00:00:00 (from the writable copy;
// the caller's record is const).
bool SpanShown(uint8_t* copy, WriteCtx&) {
    // Hour 24 passes only with minute 0, as the end of a day: 24:00:00 stays, 24:30:00 becomes
    // 00:00:00. Start and end are judged separately.
    CfgTimeSpan* s = reinterpret_cast<CfgTimeSpan*>(copy);
    for (CfgTimeOfDay* t : {&s->start, &s->end})
        if (t->hour > 24 || t->minute > 59 || t->second > 59 || (t->hour == 24 && t->minute != 0)) *t = {0, 0, 0};
    return true;
}

// ---- output action -------------------------------------------------------

// The count is the number of channels read; the ports are numbered by
// position whatever the document said.
void IOActionAfterRead(uint8_t* rec, ReadCtx& ctx) {
    AlarmOutputAction* a = reinterpret_cast<AlarmOutputAction*>(rec);
    // The count comes from rows[0], so the port row must stay first in kIOOutputActionElement.
    a->count = ctx.CountOf(*ctx.element->rows[0].element);
    for (int k = 0; k < OUTPUT_ACTION_MAX_PORTS; ++k) a->port[k].PortIndex = k + 1;
}

// Only the exact text HIGH gives 1; any other text, "high" included, gives 0. The field is an
// integer here, unlike the TriggerType text of an output channel.
void ReadTrigger(const Field& f, uint8_t* rec, const std::string& value, ReadCtx&) {
    const int32_t high = value == "HIGH" ? 1 : 0;
    memcpy(rec + f.offset, &high, sizeof high);
}

// ---- PTZ action ----------------------------------------------------------

bool PtzKnownType(uint8_t* copy, WriteCtx&) {
    // The three texts must match the conditions in kPtzActionElement; a new action type has to be
    // added in both places.
    const PTZAction* a = reinterpret_cast<const PTZAction*>(copy);
    const char* type = a->ActionType;
    if (strcmp(type, "PresetPosition") == 0 || strcmp(type, "PositionLoop") == 0 || strcmp(type, "PositionWalk") == 0)
        return true;
    CAM_LOG_AS("MakePtzActionXml", DEBUG_LEVEL_ERROR, "unknown pzt action type %.*s\n\n",
               static_cast<int>(strnlen(type, sizeof a->ActionType)), type);
    return false;
}

// A single int seen as a record, so that one description fits both the slots of PTZAction's
// PositionIndex and, for a preset, its Interval.
struct PtzPosition {
    int32_t PositionIndex;
};

// ---- audio play action ---------------------------------------------------

void AudioAfterRead(uint8_t* rec, ReadCtx& ctx) {
    AudioPlayAction* a = reinterpret_cast<AudioPlayAction*>(rec);
    // An element without attributes means that the action is off, which differs from one that has
    // attributes but lacks the switches.
    if (!HasAnyAttr(ctx)) {
        a->arming.flag = ARMING_NEVER;
        return;
    }
    // A missing Enable counts as 0 and a missing EnableNight follows Enable, so Enable="1" alone
    // arms day and night.
    ArmingFromSwitches(&a->arming, ctx, "Enable", "EnableNight", 0, true, true);
}

// ---- output channel ------------------------------------------------------

void OutputChannelAfterRead(uint8_t* rec, ReadCtx& ctx) {
    // Both switches count as on when missing, so a channel with neither ends up armed at all
    // times. DayEnable="0" alone leaves it armed at night.
    ArmingFromSwitches(&reinterpret_cast<OutputAlarmChannel*>(rec)->arming, ctx, "DayEnable", "NightEnable", 1, false,
                       false);
}

void OutputAlarmAfterRead(uint8_t* rec, ReadCtx& ctx) {
    OutPutAlarm* o = reinterpret_cast<OutPutAlarm*>(rec);
    o->count = ctx.CountOf(kOutputChannelElement);
    // Runs over all channels and not just the count, because all of them are written back later
    // and need a port number and usable values.
    for (int k = 0; k < ALARM_MAX_CHANNELS; ++k) {
        OutputAlarmChannel& c = o->channel[k];
        c.PortIndex = k + 1;
        // An empty TriggerType is taken as a channel the document did not fill, and the whole set
        // of defaults is put in.
        if (c.TriggerType[0] == '\0') {
            strcpy(c.TriggerType, "HIGH");
            c.Duration = 10;
            c.arming.flag = ARMING_ALWAYS;
            // Clears the whole field first, so nothing of a longer earlier text stays behind
            // "output".
            memset(c.ChannelType, 0, sizeof c.ChannelType);
            strcpy(c.ChannelType, "output");
        }
    }
}

}  // namespace

// ---- shared hooks ----------------------------------------------------------

bool HasAnyAttr(const ReadCtx& ctx) {
    // ixml allocates the map for the caller, so it must be freed on each path; freeing it leaves
    // the document's attributes alone.
    IXML_NamedNodeMap* map = ixmlNode_getAttributes(reinterpret_cast<IXML_Node*>(ctx.node));
    const bool any = map != nullptr && ixmlNamedNodeMap_getLength(map) > 0;
    if (map != nullptr) ixmlNamedNodeMap_free(map);
    return any;
}

// Tests presence, not value: an attribute set to 0 counts.
bool HasAttr(const ReadCtx& ctx, const char* name) { return ixmlElement_getAttribute(ctx.node, name) != nullptr; }

// The default stands in for a missing attribute only; one that is present goes through ParseInt
// whatever its text.
int32_t AttrInt(const ReadCtx& ctx, const char* name, int32_t def) {
    const char* v = ixmlElement_getAttribute(ctx.node, name);
    return v != nullptr ? ParseInt(xml::Bytes(v).c_str()) : def;
}

namespace {
// The row of that child element in the element being read, or -1.
int ChildRow(const ReadCtx& ctx, const Element& child) {
    for (uint16_t k = 0; k < ctx.element->nrows; ++k)
        if (ctx.element->rows[k].kind == Kind::kChild && ctx.element->rows[k].element == &child) return k;
    return -1;
}
}  // namespace

// Covers a record whose arming asks for time spans while the document brought none. The row's own
// write condition tells whether spans belong to the record; if they do and the child was not read,
// the whole day is filled in.
void ArmingAllDayWhereMissing(uint8_t* rec, ReadCtx& ctx) {
    for (uint16_t k = 0; k < ctx.element->nrows; ++k) {
        const Field& f = ctx.element->rows[k];
        if (f.kind != Kind::kChild || f.element != &kArmingSpansElement) continue;
        if (f.write_if.Holds(rec) && !ctx.present[k]) SetAllDayTimeSpan(reinterpret_cast<ArmingStruct*>(rec + f.offset));
    }
}

// Settles the arming from either of two forms. enable_flag wins when present; otherwise the flag
// is worked out from the day and night switches. It must run after the attributes and children are
// read, since it depends on what the context marks as present.
void ArmingFromSwitches(ArmingStruct* a, ReadCtx& ctx, const char* day, const char* night, int day_default,
                        bool night_follows_day, bool low16) {
    if (ctx.Present("enable_flag")) {
        const int row = ChildRow(ctx, kArmingSpansElement);
        const bool spans = row >= 0 && ctx.present[static_cast<size_t>(row)];
        // The flag itself has already been read. Spans from the document are kept only if the flag
        // asks for them and they were there; in other cases the whole day replaces them, so
        // switching to time spans later starts from a usable value.
        if (!(a->flag == ARMING_TIMESPANS && spans)) SetAllDayTimeSpan(a);
        return;
    }
    int32_t d = AttrInt(ctx, day, day_default);
    int32_t n = AttrInt(ctx, night, night_follows_day ? d : 1);
    // Only the low 16 bits count: 65536 becomes 0 and so off, 65537 becomes 1. A missing night
    // switch then takes the shortened day value.
    if (low16) {
        d = static_cast<int16_t>(d);
        n = HasAttr(ctx, night) ? static_cast<int16_t>(n) : d;
    }
    // Any nonzero value is on. Day 1 with night 0 gives ARMING_DAY, 0 with 1 gives ARMING_NIGHT.
    a->flag = d != 0 && n != 0 ? ARMING_ALWAYS : d != 0 ? ARMING_DAY : n != 0 ? ARMING_NIGHT : ARMING_NEVER;
}

// Keeps a polygon that has at least two points which are not all equal, and replaces anything else
// with the full area.
void CheckPolygon(_Polygon* p) {
    int32_t n = p->PointCnt;
    bool same = true;
    // The count comes from outside and may exceed the array, so the comparison stops at the
    // array's end.
    const int32_t last = n < POLYGON_MAX_POINTS ? n : POLYGON_MAX_POINTS;
    for (int32_t k = 1; k < last; ++k)
        if (p->point[k].x != p->point[0].x || p->point[k].y != p->point[0].y) same = false;
    // Three points at (5,5) fail and are replaced; (5,5), (5,5), (9,5) pass. A count of 1 skips
    // the loop, and a negative or zero count fails as well.
    if (n >= 2 && !same) return;
    // Also sets point[0] to (0,0), the first corner of the 100 by 100 square completed below.
    memset(p, 0, sizeof *p);
    p->point[1] = {100, 0};
    p->point[2] = {100, 100};
    p->point[3] = {0, 100};
    p->PointCnt = 4;
}

// ---- descriptions --------------------------------------------------------------

CFG_ELEMENT(kTimeSpanCfgElement, TimeSpanCfg, "TimeSpanCfg",
    CFG_INT(day0).Pre(" ").Post(" "), CFG_INT(day1).Pre(" ").Post(" "), CFG_INT(day2).Pre(" ").Post(" "),
    CFG_INT(day3).Pre(" ").Post(" "), CFG_INT(day4).Pre(" ").Post(" "), CFG_INT(day5).Pre(" ").Post(" "),
    CFG_INT(day6).Pre(" ").Post(" "))
    .Open(" ").AfterAttrs(" />\r\n").AfterRead(MasksAfterRead);

CFG_ELEMENT(kListSpanElement, CfgTimeSpan, "TimeSpan",
    CFG_TIME(start).Named("StartTime"),
    CFG_TIME(end).Named("EndTime"))
    .OnWrite(SpanShown);

CFG_ELEMENT(kWorkdayElement, TimeSpanDay, "Workday",
    CFG_INT(Day),
    CFG_CHILD(span, kListSpanElement).Count(CFG_COUNT(span_num)));

// Shares its XML name with kEnableTimeListElement. This one describes the scratch list that
// ListAfterRead fills, the other the masks that callers hold.
CFG_ELEMENT(kTimeSpanListElement, TimeSpanList, "EnableTimeList",
    CFG_CHILD(day, kWorkdayElement).Count(CFG_COUNT(day_num)));

CFG_ELEMENT(kEnableTimeListElement, TimeSpanCfg, "EnableTimeList",
    CFG_HOOK(WriteWorkdays))
    .Open(">\r\n").AfterAttrs("").Close("\r\n").AfterRead(ListAfterRead);

namespace {
// Turns the masks into day entries and writes each as a Workday. The list is not cleared here, so
// TransTimeSpan2Old has to set day_num and the days it counts.
void WriteWorkdays(std::string* out, const Field&, const uint8_t* rec, WriteCtx& ctx) {
    TimeSpanList list;
    TransTimeSpan2Old(reinterpret_cast<const TimeSpanCfg*>(rec), &list);
    for (int32_t k = 0; k < list.day_num && k < TIMESPAN_LIST_MAX_DAYS; ++k)
        Write(kWorkdayElement, &list.day[k], ctx.password_mode, out);
}
}  // namespace

// Same fields as kListSpanElement with other spacing; both pass through SpanShown.
CFG_ELEMENT(kArmingSpanElement, CfgTimeSpan, "TimeSpan",
    CFG_TIME(start).Named("StartTime"),
    CFG_TIME(end).Named("EndTime"))
    .Open(" ").Sep(" ").OnWrite(SpanShown);

// ChildRow and ArmingAllDayWhereMissing recognise this object by its address, so a parent's arming
// row must refer to it and not to a copy.
CFG_ELEMENT(kArmingSpansElement, ArmingStruct, "timespan",
    CFG_CHILD(timespan, kArmingSpanElement).Count(CFG_COUNT(timespan_num)));

CFG_ELEMENT(kOutputChannelActionElement, OutputChannelAction, "OutputChannelAction",
    CFG_INT(Enable).Fix(INT32_MIN, 1, 0),  // above 1: off
    CFG_INT(PortIndex))
    .Open(" ").Sep(" ").AfterAttrs("/> \r\n");

// All four ports are written whatever the count; the count is what was read.
CFG_ELEMENT(kIOOutputActionElement, AlarmOutputAction, "IOOutputAction",
    CFG_CHILD(port, kOutputChannelActionElement),
    CFG_CUSTOM(count, nullptr, nullptr))
    .Open(">\r\n").AfterAttrs("").Clear().AfterRead(IOActionAfterRead);

// The first default is typed int64_t because Default also takes text, and a plain 0 could be read
// as a null pointer.
CFG_ELEMENT(kMarkedOutputActionElement, AlarmOutputActionMarked, "AlarmOutputAction",
    CFG_PRESET(form, 1),
    CFG_PRESET(mark, OUTPUT_ACTION_MARK),
    CFG_INT(Enable).Default(int64_t{0}),
    CFG_INT(PortIndex).Default(1),
    CFG_CUSTOM(TriggerType, nullptr, ReadTrigger).Default(1),
    CFG_INT(Duration).Default(10),
    CFG_RESERVED(unused));

CFG_ELEMENT(kPositionElement, PtzPosition, "PTZPosition",
    CFG_INT(PositionIndex));

CFG_ELEMENT(kPositionLoopElement, PTZAction, "PositionLoop",
    CFG_INT(Interval), CFG_INT(Duration),
    CFG_CHILD(PositionIndex, kPositionElement).Count(CFG_COUNT(PositionNum)));

// WalkCount is stored in Duration, so the meaning of that field depends on ActionType.
CFG_ELEMENT(kPositionWalkElement, PTZAction, "PositionWalk",
    CFG_INT(Interval), CFG_INT(Duration).Named("WalkCount"),
    CFG_CHILD(PositionIndex, kPositionElement).Count(CFG_COUNT(PositionNum)));

// The preset's number is kept in Interval, the field that loops and walks use for their own
// Interval attribute.
CFG_ELEMENT(kPresetPositionElement, PTZAction, "PresetPosition",
    CFG_CHILD(Interval, kPositionElement));  // the last PTZPosition wins

// The three nested descriptions work on the same PTZAction, and ActionType can match only one of
// them.
CFG_ELEMENT(kPtzActionElement, PTZAction, "PTZAction",
    CFG_INT(Enable), CFG_TEXT(ActionType),
    CFG_SAME(kPositionLoopElement).When(CFG_IF_TEXT(ActionType, "PositionLoop")),
    CFG_SAME(kPositionWalkElement).When(CFG_IF_TEXT(ActionType, "PositionWalk")),
    CFG_SAME(kPresetPositionElement).When(CFG_IF_TEXT(ActionType, "PresetPosition")))
    .OnWrite(PtzKnownType);

// Enable, EnableNight and enable_flag all describe arming.flag; on reading, ArmingFromSwitches
// lets enable_flag win. The text after FileName carries the end of the start tag, so FileName must
// stay the last attribute.
CFG_ELEMENT(kAudioPlayElement, AudioPlayAction, "AudioPlayAction",
    CFG_FLAG_IN("Enable", arming.flag, kDayFlags),
    CFG_FLAG_IN("EnableNight", arming.flag, kNightFlags),
    CFG_INT(arming.flag).Named("enable_flag"),
    CFG_INT(Times).Default(1),
    CFG_INT(Intervel),
    CFG_TEXT(FileName).Post(" >"),
    CFG_CHILD(arming, kArmingSpansElement).Named("audio_timespan").When(CFG_IF(arming.flag, kEq, ARMING_TIMESPANS)))
    .Open(" ").Sep(" ").AfterAttrs("\r\n").Clear().AfterRead(AudioAfterRead);

CFG_ELEMENT(kPointElement, _VQ_POINT_S, "Point",
    CFG_INT(x).Post("  "),
    CFG_INT(y).Post(""))
    .Open(" ").AfterAttrs("/>\r\n");

CFG_ELEMENT(kPolygonElement, _Polygon, "Polygon",
    CFG_INT(PointCnt).Post(""),
    CFG_CHILD(point, kPointElement).Count(CFG_COUNT(PointCnt)))
    .Open(" ").AfterAttrs(">\r\n");

// The switches are listed under two pairs of names, while OutputChannelAfterRead looks up
// DayEnable and NightEnable.
CFG_ELEMENT(kOutputChannelElement, OutputAlarmChannel, "OutputChannel",
    CFG_INT(PortIndex),
    CFG_TEXT(ChannelType).Default("output"),
    CFG_TEXT(TriggerType).Default("HIGH"),
    CFG_INT(Duration).Default(10),
    CFG_INT(arming.flag).Named("enable_flag").Post(" ").Default(ARMING_ALWAYS),
    CFG_FLAG_IN("DayEnable", arming.flag, kDayFlags), CFG_FLAG_IN("NightEnable", arming.flag, kNightFlags),
    CFG_FLAG_IN("EnableDay", arming.flag, kDayFlags), CFG_FLAG_IN("EnableNight", arming.flag, kNightFlags),
    CFG_CHILD(arming, kArmingSpansElement).When(CFG_IF(arming.flag, kEq, ARMING_TIMESPANS)))
    .EmptyClose("/>\r\n").Clear().AfterRead(OutputChannelAfterRead);

// All four channels are written whatever the count.
CFG_ELEMENT(kOutputAlarmElement, OutPutAlarm, "OutputAlarm",
    CFG_CHILD(channel, kOutputChannelElement),
    CFG_CUSTOM(count, nullptr, nullptr))
    .Open(">\r\n").AfterAttrs("").Clear().AfterRead(OutputAlarmAfterRead);

}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

extern "C" int SetAllTimeSpan(TimeSpanCfg* masks) {
    if (masks == nullptr) return -1;
    masks->day0 = masks->day1 = masks->day2 = masks->day3 = masks->day4 = masks->day5 = masks->day6 =
        TIMESPAN_ALL_HOURS;
    return 0;
}

// Returns 1 if the masks were replaced, 0 if they were kept and -1 for null. A week without a
// single hour is taken as not set and becomes the full week; one bit in any day is enough to keep
// it.
extern "C" int CheckTimeSpanValid(TimeSpanCfg* masks) {
    if (masks == nullptr) return -1;
    if ((masks->day0 | masks->day1 | masks->day2 | masks->day3 | masks->day4 | masks->day5 | masks->day6) != 0)
        return 0;
    SetAllTimeSpan(masks);
    return 1;
}

// Leaves one span from 00:00:00 to 23:59:59 and zeroes the rest. The flag is not touched, so this
// alone does not arm anything.
extern "C" int SetAllDayTimeSpan(ArmingStruct* arming) {
    if (arming == nullptr) return -1;
    arming->timespan_num = 1;
    memset(arming->timespan, 0, sizeof arming->timespan);
    arming->timespan[0].end = {23, 59, 59};
    return 0;
}

extern "C" char* MakeArmingDayTimeSpanXml(const char* name, const ArmingStruct* arming) {
    if (name == nullptr || arming == nullptr || *name == '\0') return nullptr;
    // The name becomes markup: anything but a plain element name would break the text.
    for (const char* p = name; *p != '\0'; ++p)
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-' && *p != '.') return nullptr;
    // The first character is held to a stricter rule: "audio_timespan" passes, while "1st" and
    // "-x" are refused.
    if (!isalpha(static_cast<unsigned char>(*name)) && *name != '_') return nullptr;
    // The name is changed in a local copy, so the shared description keeps its own. The caller's
    // text is borrowed and must stay valid during the call.
    Element e = kArmingSpansElement;
    e.name = name;
    return WriteToHeap(e, arming, 1);
}

extern "C" char* MakePolygonXml(const _Polygon* polygon) { return WriteToHeap(kPolygonElement, polygon, 1); }

// CheckPolygon is not called here, so a caller that needs a usable area has to call it afterwards.
// The result 0 says only that both arguments were given.
extern "C" int ParsePolygonXml(IXML_Element* element, _Polygon* polygon) {
    if (element == nullptr || polygon == nullptr) return -1;
    Read(kPolygonElement, element, polygon);
    return 0;
}

extern "C" int ParsePointXml(IXML_Element* element, _VQ_POINT_S* point) {
    if (element == nullptr || point == nullptr) return -1;
    Read(kPointElement, element, point);
    return 0;
}

CFG_EXPORT_READER(getTimeSpanByXml, TimeSpanCfg, kTimeSpanCfgElement)
CFG_EXPORT_PAIR(XMLGET_OutputAlarmConfig, Alarm_getOutputByXml, OutPutAlarm, kOutputAlarmElement)
CFG_EXPORT_READER(OutputAlarm_getOutputChannelCfgByXml, OutputAlarmChannel, kOutputChannelElement)
