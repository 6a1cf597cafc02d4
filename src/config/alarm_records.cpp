// The alarm elements of the alarm section, one description each, and
// their exported writers and readers.
#include <cstdio>
#include <cstring>

#include "camcore/config.h"
#include "config/alarm_blocks.h"

namespace camcore {
namespace cfg {
namespace {

// ---- hooks of one alarm each ----------------------------------------------

// The grid is watched whole when no cell is given.
void MotionAfterRead(uint8_t* rec, ReadCtx& ctx) {
    MotionDetectAlarm* m = reinterpret_cast<MotionDetectAlarm*>(rec);
    // Without the attribute the flag follows Enable, 1 when it is 1 and else 0. This replaces the
    // element's default of ARMING_ALWAYS, so Enable has to be read and normalised before the hook
    // runs.
    if (!ctx.Present("arming_flag")) m->arming_flag = m->Enable == 1 ? 1 : 0;
    // The element is not cleared before reading, so cells already in the record survive a document
    // that has no BlockConfig, and the fill below is skipped.
    if (m->BlockConfig[0] != '\0') return;
    // BlockCount packs the columns in its low 16 bits and the rows in its high 16 bits. For
    // example 0x00120016 is 22 columns and 18 rows, or 396 cells before the cap below.
    const uint32_t columns = static_cast<uint32_t>(m->BlockCount) & 0xFFFFu;
    const uint32_t rows = static_cast<uint32_t>(m->BlockCount) >> 16;
    // Two 16-bit factors can give a product beyond 32 bits, so it is formed in 64 bits and then
    // cut to the largest grid. The fill length therefore does not depend on what the document
    // claims.
    uint64_t cells = static_cast<uint64_t>(columns) * rows;
    if (cells > MD_MAX_COLUMNS * MD_MAX_ROWS) cells = MD_MAX_COLUMNS * MD_MAX_ROWS;
    // Clearing the field first leaves zeros after the last '1', so no old characters follow the
    // filled cells.
    memset(m->BlockConfig, 0, sizeof m->BlockConfig);
    memset(m->BlockConfig, '1', static_cast<size_t>(cells));
}

// EnableDay and EnableNight of a line are the alarm's arming flag.
void GateDayNight(std::string* out, const Field&, const uint8_t*, WriteCtx& ctx) {
    // The flag belongs to the enclosing alarm and is reached through ctx.parent, so each line of
    // one gate writes the same pair. The line element must therefore stay a direct child of a
    // VideoGateAlarm record, or this cast reads the wrong type.
    const int32_t flag = reinterpret_cast<const VideoGateAlarm*>(ctx.parent)->arming_flag;
    char buf[64];
    // Flag 2 writes day 1 and night 0, flag 3 writes day 0 and night 1, and flags 1 and 4 write 1
    // for both. The trailing blank separates the pair from the Enable attribute that follows.
    snprintf(buf, sizeof buf, "EnableDay=\"%d\" EnableNight=\"%d\" ", flag == 1 || flag == 2 || flag == 4,
             flag == 1 || flag == 3 || flag == 4);
    out->append(buf);
}

// A line with attributes but no Enable is enabled by either switch.
void GateLineAfterRead(uint8_t* rec, ReadCtx& ctx) {
    if (!HasAnyAttr(ctx) || ctx.Present("Enable")) return;
    // An absent switch reads as 0 and a negative one does not count. A line with only
    // EnableDay="0" thus ends up disabled, while one with EnableNight="1" is enabled.
    reinterpret_cast<VideoGateLine*>(rec)->Enable = AttrInt(ctx, "EnableDay", 0) > 0 || AttrInt(ctx, "EnableNight", 0) > 0;
}

// For documents without arming_flag, one enabled line is enough to turn the whole gate on. It
// depends on the lines having been read and on GateLineAfterRead having settled their Enable. It
// does not turn the gate off: with no enabled line, Enable stays as read.
void GateAfterRead(uint8_t* rec, ReadCtx& ctx) {
    VideoGateAlarm* g = reinterpret_cast<VideoGateAlarm*>(rec);
    if (ctx.Present("arming_flag")) return;
    for (const VideoGateLine& l : g->line)
        if (l.Enable != 0) g->Enable = 1;
}

void RegionAfterRead(uint8_t* rec, ReadCtx& ctx) {
    VideoRegionAiAlarm* r = reinterpret_cast<VideoRegionAiAlarm*>(rec);
    // A document without arming_flag switches the alarm on whatever its Enable attribute said. The
    // flag itself then comes from the element's default, ARMING_ALWAYS.
    if (!ctx.Present("arming_flag")) r->Enable = 1;
    CheckPolygon(&r->polygon);
}

// Without arming_flag the older day and night switches arm the alarm.
void DayNightArming(int32_t* enable, int32_t* flag, ReadCtx& ctx) {
    // A present arming_flag wins, and the switches are then ignored. Otherwise the flag is rebuilt
    // from the pair: day 1 and night 0 give ARMING_DAY, both give ARMING_ALWAYS, and neither gives
    // ARMING_NEVER. Enable is only ever raised here, so with both switches off it keeps the value
    // that was read.
    if (ctx.Present("arming_flag")) return;
    const bool day = AttrInt(ctx, "EnableDay", 0) != 0;
    const bool night = AttrInt(ctx, "EnableNight", 0) != 0;
    if (day || night) *enable = 1;
    *flag = day && night ? ARMING_ALWAYS : day ? ARMING_DAY : night ? ARMING_NIGHT : ARMING_NEVER;
}

// Settles the arming first, then the polygon, then the type. The element's default covers a
// missing Type; the test here also turns an explicit 0 into 16.
void PdAfterRead(uint8_t* rec, ReadCtx& ctx) {
    PdAlarm* p = reinterpret_cast<PdAlarm*>(rec);
    DayNightArming(&p->Enable, &p->arming_flag, ctx);
    CheckPolygon(&p->polygon);
    if (p->Type == 0) p->Type = 16;
}

// Shares the day and night rule with person detection. There is no polygon step because this
// element describes no polygon.
void FdAfterRead(uint8_t* rec, ReadCtx& ctx) {
    FaceDetectAlarm* f = reinterpret_cast<FaceDetectAlarm*>(rec);
    DayNightArming(&f->Enable, &f->arming_flag, ctx);
}

// Only the polygon is repaired. A missing arming_flag keeps the element's default and Enable stays
// as read, unlike in the region and person alarms.
void LprAfterRead(uint8_t* rec, ReadCtx&) { CheckPolygon(&reinterpret_cast<LprAlarm*>(rec)->polygon); }
void FlameAfterRead(uint8_t* rec, ReadCtx&) { CheckPolygon(&reinterpret_cast<FlameAndFlumesAlarm*>(rec)->polygon); }

}  // namespace

// Rows shared by the alarms: the schedule in both forms (the list first, so
// the masks win when a reader meets both), and the output action in both forms.
#define ALARM_SCHEDULE(m) CFG_CHILD(m, kEnableTimeListElement), CFG_CHILD(m, kTimeSpanCfgElement)
// Two rows over one member. The second is read only, so writing produces just the output-channel
// form. Reading the marked form leaves the member in the AlarmOutputActionMarked layout, and
// translate_old_io_cfg has to convert it before its ports are used.
#define ALARM_OUTPUT(m) \
    CFG_CHILD(m, kIOOutputActionElement), CFG_CHILD_AS(m, kMarkedOutputActionElement, AlarmOutputActionMarked).ReadOnly()
// One port with index 1, the same count and port number that translate_old_output_action gives a
// converted action.
#define ALARM_PRESET_OUTPUT(m) CFG_PRESET(m.count, 1), CFG_PRESET(m.port[0].PortIndex, 1)
// Gives every day the full hour mask, for alarms that are to be active at all hours when the
// document has no schedule of its own.
#define ALARM_PRESET_ALL_HOURS(m)                                                              \
    CFG_PRESET(m.day0, TIMESPAN_ALL_HOURS), CFG_PRESET(m.day1, TIMESPAN_ALL_HOURS),            \
        CFG_PRESET(m.day2, TIMESPAN_ALL_HOURS), CFG_PRESET(m.day3, TIMESPAN_ALL_HOURS),        \
        CFG_PRESET(m.day4, TIMESPAN_ALL_HOURS), CFG_PRESET(m.day5, TIMESPAN_ALL_HOURS),        \
        CFG_PRESET(m.day6, TIMESPAN_ALL_HOURS)

// ---- alarm inputs ------------------------------------------------------------

CFG_ELEMENT(kInputActionElement, InputAlarmChannel, "AlarmAction",
    ALARM_ARMING_FLAG(light_twinkle), ALARM_ARMING_FLAG(notify_alarmserver), ALARM_ARMING_FLAG(notify_sms),
    ALARM_ARMING_SPANS(light_twinkle), ALARM_ARMING_SPANS(notify_alarmserver), ALARM_ARMING_SPANS(notify_sms),
    ALARM_OUTPUT(output_action),
    CFG_CHILD(ptz_action, kPtzActionElement),
    CFG_CHILD(audio_play, kAudioPlayElement))
    .Open(" ").Sep(" ").AfterRead(ArmingAllDayWhereMissing);

// The action is a nested element in the text but works on the same InputAlarmChannel record,
// through CFG_SAME. Its flags, spans and output action are thus fields of the channel itself, and
// clearing the channel clears them too.
CFG_ELEMENT(kAlarmChannelElement, InputAlarmChannel, "AlarmChannel",
    CFG_INT(PortIndex), CFG_TEXT(ChannelType), CFG_TEXT(TriggerType), CFG_INT(Enable),
    ALARM_SCHEDULE(time_span),
    CFG_SAME(kInputActionElement))
    .Clear();

// The count member says how many channel entries are in use, so it has to agree with the filled
// part of the array before writing.
CFG_ELEMENT(kInputAlarmElement, InputAlarm, "InputAlarm",
    CFG_CHILD(channel, kAlarmChannelElement).Count(CFG_COUNT(count)));

// ---- motion detection --------------------------------------------------------

CFG_ELEMENT(kMotionActionElement, MotionDetectAlarm, "AlarmAction",
    ALARM_ARMING_FLAG(light_twinkle), ALARM_ARMING_FLAG(notify_alarmserver).Post("  "),
    ALARM_ARMING_FLAG(alarm_led).Post("  "), ALARM_ARMING_FLAG(alarm_push),
    ALARM_ARMING_SPANS(light_twinkle), ALARM_ARMING_SPANS(notify_alarmserver), ALARM_ARMING_SPANS(alarm_led),
    ALARM_ARMING_SPANS(alarm_push),
    ALARM_OUTPUT(output_action),
    CFG_CHILD(ptz_action, kPtzActionElement),
    CFG_CHILD(audio_play, kAudioPlayElement))
    .Open(" ").Sep(" ").AfterRead(ArmingAllDayWhereMissing);

// Not cleared: a document without some attribute keeps the record's value.
CFG_ELEMENT(kMotionDetectAlarmElement, MotionDetectAlarm, "MotionDetectAlarm",
    CFG_INT(Enable).Fix(1, 1, 0, 1),  // above 0: on
    CFG_INT(arming_flag).Default(ARMING_ALWAYS),
    CFG_INT(BlockCount),
    CFG_TEXT(BlockConfig),
    CFG_INT(Sensitivity), CFG_INT(AlarmThreshold), CFG_INT(DayNightSwitch),
    CFG_INT(NightSensitivity), CFG_INT(NightAlarmThreshold),
    CFG_TIME(NightStartTime), CFG_TIME(NightEndTime),
    CFG_RESERVED(reserved),
    CFG_PRESET(light_twinkle.flag, 0), CFG_PRESET(notify_alarmserver.flag, 0), CFG_PRESET(alarm_led.flag, 0),
    CFG_PRESET(alarm_push.flag, 1),
    ALARM_SCHEDULE(time_span),
    CFG_SAME(kMotionActionElement))
    .AfterRead(MotionAfterRead);

// ---- video loss, camera cover, storage full --------------------------------------

CFG_ELEMENT(kLostActionElement, VideoLostAlarm, "AlarmAction",
    ALARM_OUTPUT(output_action));

// Not cleared and without defaults, so an attribute missing from the document leaves the record's
// value in place. A caller that wants a clean start has to zero the record itself.
CFG_ELEMENT(kVideoLostAlarmElement, VideoLostAlarm, "VideoLostAlarm",
    CFG_INT(Enable),
    ALARM_SCHEDULE(time_span),
    CFG_SAME(kLostActionElement));

// Has no arming flags of its own, so it needs no ArmingAllDayWhereMissing hook, unlike the motion
// action.
CFG_ELEMENT(kCoverActionElement, VideoCoverAlarm, "AlarmAction",
    ALARM_OUTPUT(output_action),
    CFG_CHILD(audio_play, kAudioPlayElement));

// The record is cleared, so the defaults and the preset hours decide what a sparse document means:
// Sensitivity 20, threadhold_second 5, backgroundUpdateSecond 40 and every hour of the week.
// Enable has no default and stays 0 when absent.
CFG_ELEMENT(kVideoCoverAlarmElement, VideoCoverAlarm, "VideoCoverAlarm",
    CFG_INT(Enable),
    CFG_INT(Sensitivity).Default(20),
    CFG_INT(threadhold_second).Default(5),
    CFG_INT(backgroundUpdateSecond).Default(40),
    ALARM_PRESET_ALL_HOURS(time_span),
    ALARM_SCHEDULE(time_span),
    CFG_SAME(kCoverActionElement))
    .Clear();

CFG_ELEMENT(kStorageActionElement, StorageFullAlarm, "AlarmAction",
    ALARM_OUTPUT(output_action));

// Carries no schedule in either form, only the switch, the threshold and the output action. Like
// the video loss element it is not cleared, so missing attributes keep earlier values.
CFG_ELEMENT(kStorageFullAlarmElement, StorageFullAlarm, "StorageFullAlarm",
    CFG_INT(Enable),
    CFG_INT(Threshold),
    CFG_SAME(kStorageActionElement));

// ---- sound detection ---------------------------------------------------------------

CFG_ELEMENT(kAudioAlarmElement, AudioAlarm, "AudioAlarm",
    CFG_INT(enable_babycry),
    CFG_INT(sensity_babycry).Default(50),
    CFG_INT(enable_lsd),
    CFG_INT(sensity_lsd).Default(50))
    .Clear();

// ---- line crossing -------------------------------------------------------------------

CFG_ELEMENT(kGateLineElement, VideoGateLine, "Line",
    CFG_INT(fromx), CFG_INT(fromy), CFG_INT(tox), CFG_INT(toy),
    CFG_HOOK(GateDayNight),
    CFG_INT(Enable), CFG_INT(sensitivity), CFG_INT(type), CFG_INT(direction))
    .Open(" ").Sep(" ").AfterRead(GateLineAfterRead);

// Each span row is tied to its flag: the spans belong in the text only while that flag is
// ARMING_TIMESPANS. A new arming member needs both its flag row and its span row. If a document
// has flag 4 but no span element, the hook arms that member all day.
CFG_ELEMENT(kGateActionElement, VideoGateAlarm, "AlarmAction",
    CFG_INT(drawrect), CFG_INT(draw_target),
    ALARM_ARMING_FLAG(light_twinkle), ALARM_ARMING_FLAG(notify_alarmserver).Post("  "),
    ALARM_ARMING_FLAG(alarm_led).Post("  "), ALARM_ARMING_FLAG(alarm_push),
    ALARM_ARMING_SPANS(light_twinkle), ALARM_ARMING_SPANS(notify_alarmserver), ALARM_ARMING_SPANS(alarm_led),
    ALARM_ARMING_SPANS(alarm_push),
    ALARM_OUTPUT(output_action),
    CFG_CHILD(audio_play, kAudioPlayElement))
    .Open(" ").Sep(" ").AfterRead(ArmingAllDayWhereMissing);

// The four lines are one array, but each entry has its own element name, so a missing Line2 does
// not shift Line3. Their hooks use this record as parent. alarm_push is preset to 1, so push stays
// on for a document that does not mention it.
CFG_ELEMENT(kVideoGateElement, VideoGateAlarm, "VideoGate",
    CFG_INT(Enable),
    CFG_INT(arming_flag).Default(ARMING_ALWAYS),
    CFG_RESERVED(reserved),
    CFG_PRESET(alarm_push.flag, 1),
    CFG_CHILD(line[0], kGateLineElement).Named("Line1"),
    CFG_CHILD(line[1], kGateLineElement).Named("Line2"),
    CFG_CHILD(line[2], kGateLineElement).Named("Line3"),
    CFG_CHILD(line[3], kGateLineElement).Named("Line4"),
    ALARM_SCHEDULE(time_span),
    CFG_SAME(kGateActionElement))
    .Open(" ").Sep(" ").Clear().AfterRead(GateAfterRead);

// ---- region rules ----------------------------------------------------------------------

CFG_ELEMENT(kRegionRuleElement, VideoRegionAiRule, "Rule",
    CFG_INT(enable).Fix(1, 1, 0, 1),  // above 0: on
    CFG_INT(sensitivity), CFG_INT(type_filter), CFG_INT(mode), CFG_INT(stayseconds))
    .Open(" ").Sep(" ");

// Same pairing of flag and span rows as in the gate action, with the same hook for flag 4 without
// spans. The drawing switches are plain integers and take no part in arming.
CFG_ELEMENT(kRegionActionElement, VideoRegionAiAlarm, "AlarmAction",
    CFG_INT(drawrect), CFG_INT(draw_target),
    ALARM_ARMING_FLAG(light_twinkle), ALARM_ARMING_FLAG(notify_alarmserver),
    ALARM_ARMING_FLAG(alarm_led).Post("  "), ALARM_ARMING_FLAG(alarm_push),
    ALARM_ARMING_SPANS(light_twinkle), ALARM_ARMING_SPANS(notify_alarmserver), ALARM_ARMING_SPANS(alarm_led),
    ALARM_ARMING_SPANS(alarm_push),
    ALARM_OUTPUT(output_action),
    CFG_CHILD(audio_play, kAudioPlayElement))
    .Open(" ").Sep(" ").AfterRead(ArmingAllDayWhereMissing);

// Rules sit in fixed slots, Rule1 to Rule3 for rule[0] to rule[2], so a gap in the document leaves
// the later rules in place. The polygon is read as a child and checked in RegionAfterRead, which
// replaces a missing or degenerate one with the default rectangle.
CFG_ELEMENT(kVideoRegionAiElement, VideoRegionAiAlarm, "VideoRegionAi",
    CFG_INT(Enable),
    CFG_INT(arming_flag).Default(ARMING_ALWAYS),
    CFG_RESERVED(reserved),
    CFG_PRESET(alarm_push.flag, 1),
    ALARM_PRESET_OUTPUT(output_action),
    CFG_CHILD(polygon, kPolygonElement),
    CFG_CHILD(rule[0], kRegionRuleElement).Named("Rule1"),
    CFG_CHILD(rule[1], kRegionRuleElement).Named("Rule2"),
    CFG_CHILD(rule[2], kRegionRuleElement).Named("Rule3"),
    ALARM_SCHEDULE(time_span),
    CFG_SAME(kRegionActionElement))
    .Open(" ").Sep(" ").Clear().AfterRead(RegionAfterRead);

// ---- person detection ----------------------------------------------------------------------

CFG_ELEMENT(kPdActionElement, PdAlarm, "AlarmAction",
    CFG_INT(drawrect), CFG_INT(draw_human), CFG_INT(track_human), CFG_INT(auto_zoom),
    CFG_INT(gunball_track_mode), CFG_INT(rect_twinkle).Post("  "),
    ALARM_ARMING_FLAG(light_twinkle), ALARM_ARMING_FLAG(notify_alarmserver),
    ALARM_ARMING_FLAG(alarm_led).Post("  "), ALARM_ARMING_FLAG(alarm_push),
    ALARM_ARMING_SPANS(light_twinkle), ALARM_ARMING_SPANS(notify_alarmserver), ALARM_ARMING_SPANS(alarm_led),
    ALARM_ARMING_SPANS(alarm_push),
    ALARM_OUTPUT(output_action),
    CFG_CHILD(audio_play, kAudioPlayElement))
    .Open(" ").Sep(" ").AfterRead(ArmingAllDayWhereMissing);

// EnableDay and EnableNight have no field of their own; they are bits looked up by the flag's
// value. For flag 3, bit 3 of 0x16 is 0 and bit 3 of 0x1A is 1, so day is 0 and night is 1. On
// reading without arming_flag, PdAfterRead works the flag out from the two switches, so the
// ARMING_ALWAYS default does not last.
CFG_ELEMENT(kVideoPDElement, PdAlarm, "VideoPD",
    CFG_INT(Enable),
    CFG_INT(arming_flag).Default(ARMING_ALWAYS),
    CFG_FLAG_IN("EnableDay", arming_flag, kDayFlags),
    CFG_FLAG_IN("EnableNight", arming_flag, kNightFlags),
    CFG_INT(Type).Default(16),
    CFG_INT(Threshold).Default(75),
    CFG_INT(Sensitivity).Default(6),
    CFG_INT(minTargetRate),
    CFG_INT(nonMotionFilter).Default(1),
    CFG_INT(xPos), CFG_INT(yPos),
    CFG_INT(width).Default(100),
    CFG_INT(height).Default(100).Post(""),
    CFG_RESERVED(reserved),
    CFG_PRESET(drawrect, 1), CFG_PRESET(draw_human, 1), CFG_PRESET(gunball_track_mode, 255),
    CFG_PRESET(alarm_led.flag, 1), CFG_PRESET(alarm_push.flag, 1),
    ALARM_PRESET_OUTPUT(output_action),
    CFG_CHILD(polygon, kPolygonElement),
    ALARM_SCHEDULE(time_span),
    CFG_SAME(kPdActionElement))
    .Open(" ").Sep(" ").Clear().AfterRead(PdAfterRead);

// ---- plate recognition -----------------------------------------------------------------------

CFG_ELEMENT(kLprActionElement, LprAlarm, "AlarmAction",
    CFG_INT(drawosd), CFG_INT(playvoice),
    ALARM_ARMING_FLAG(notify_alarmserver), ALARM_ARMING_FLAG(alarm_push).Post("  "),
    CFG_INT(drawrect).Post("  "), CFG_INT(draw_target),
    ALARM_ARMING_SPANS(notify_alarmserver), ALARM_ARMING_SPANS(alarm_push))
    .Open(" ").Sep(" ").AfterRead(ArmingAllDayWhereMissing);

// Uses only the hour masks, not the older weekly list, and all hours are preset for a document
// without a schedule. It has no output action either, so translate_old_io_cfg does not list this
// alarm.
CFG_ELEMENT(kLprElement, LprAlarm, "Lpr",
    CFG_INT(Enable),
    CFG_INT(arming_flag).Default(ARMING_ALWAYS),
    CFG_INT(Sensitivity).Default(60),
    CFG_INT(detectionmode), CFG_INT(actionInterval),
    CFG_TEXT(snapQuality),
    ALARM_PRESET_ALL_HOURS(time_span),
    CFG_CHILD(polygon, kPolygonElement),
    CFG_CHILD(time_span, kTimeSpanCfgElement),
    CFG_SAME(kLprActionElement))
    .Open(" ").Sep(" ").AfterAttrs(" >\r\n").Clear().AfterRead(LprAfterRead);

// ---- flame and smoke -------------------------------------------------------------------------

CFG_ELEMENT(kFlameActionElement, FlameAndFlumesAlarm, "AlarmAction",
    CFG_INT(drawrect), CFG_INT(draw_target).Post("  "),
    ALARM_ARMING_FLAG(light_twinkle), ALARM_ARMING_FLAG(notify_alarmserver),
    ALARM_ARMING_FLAG(alarm_led).Post("  "), ALARM_ARMING_FLAG(alarm_push),
    ALARM_ARMING_SPANS(light_twinkle), ALARM_ARMING_SPANS(notify_alarmserver), ALARM_ARMING_SPANS(alarm_led),
    ALARM_ARMING_SPANS(alarm_push),
    ALARM_OUTPUT(output_action),
    CFG_CHILD(audio_play, kAudioPlayElement))
    .Open(" ").Sep(" ").AfterRead(ArmingAllDayWhereMissing);

// Like the plate element it takes the schedule as hour masks only, with all hours preset. It does
// have an output action, which can arrive in the marked form and is among the areas
// translate_old_io_cfg converts.
CFG_ELEMENT(kFlameAndFlumesElement, FlameAndFlumesAlarm, "FlameAndFlumes",
    CFG_INT(Enable),
    CFG_INT(arming_flag).Default(ARMING_ALWAYS),
    CFG_INT(Sensitivity).Default(60),
    CFG_INT(actionInterval),
    CFG_TEXT(snapQuality),
    CFG_RESERVED(reserved),
    ALARM_PRESET_ALL_HOURS(time_span),
    CFG_CHILD(polygon, kPolygonElement),
    CFG_CHILD(time_span, kTimeSpanCfgElement),
    CFG_SAME(kFlameActionElement))
    .Open(" ").Sep(" ").AfterAttrs(" >\r\n").Clear().AfterRead(FlameAfterRead);

// ---- face detection --------------------------------------------------------------------------

CFG_ELEMENT(kFdActionElement, FaceDetectAlarm, "AlarmAction",
    CFG_INT(drawrect),
    ALARM_OUTPUT(output_action),
    CFG_CHILD(audio_play, kAudioPlayElement))
    .Open(" ").Sep(" ");

// Repeats the day and night attributes of person detection, with the same lookup on writing and
// the same rebuilding in FdAfterRead. Its action has no arming flags, so nothing there needs the
// all-day hook.
CFG_ELEMENT(kFaceDetectElement, FaceDetectAlarm, "FaceDetect",
    CFG_INT(Enable),
    CFG_INT(arming_flag).Default(ARMING_ALWAYS),
    CFG_FLAG_IN("EnableDay", arming_flag, kDayFlags),
    CFG_FLAG_IN("EnableNight", arming_flag, kNightFlags),
    CFG_INT(Threshold).Default(75),
    CFG_INT(Sensitivity).Default(6),
    CFG_INT(xPos), CFG_INT(yPos),
    CFG_INT(width).Default(100),
    CFG_INT(height).Default(100).Post(""),
    CFG_PRESET(drawrect, 1),
    ALARM_PRESET_OUTPUT(output_action),
    ALARM_SCHEDULE(time_span),
    CFG_SAME(kFdActionElement))
    .Open(" ").Sep(" ").Clear().AfterRead(FdAfterRead);

// ---- temperature and humidity ----------------------------------------------------------------

// Both child names carry the output-channel form here.
CFG_ELEMENT(kTempActionElement, TempHumidityAlarm, "AlarmAction",
    CFG_CHILD(output_action, kIOOutputActionElement),
    CFG_CHILD(output_action, kIOOutputActionElement).Named("AlarmOutputAction").ReadOnly());

// Cleared first, so limits without a default, such as temp_lower_limit, become 0 when absent. The
// older child name AlarmOutputAction is read here in the output-channel form, never the marked
// one, which fits with translate_old_io_cfg leaving this alarm out.
CFG_ELEMENT(kTempHumidityElement, TempHumidityAlarm, "Temp_humidity",
    CFG_INT(temp_enable),
    CFG_INT(temp_upper_limit).Default(70),
    CFG_INT(temp_lower_limit),
    CFG_INT(temp_range_lower).Default(-50),
    CFG_INT(temp_range_upper).Default(100),
    CFG_INT(humidity_enable),
    CFG_INT(humidity_upper_limit).Default(90),
    CFG_INT(humidity_lower_limit).Default(15),
    CFG_INT(humidity_range_lower),
    CFG_INT(humidity_range_upper).Default(100),
    CFG_INT(voc_enable),
    CFG_INT(voc_good).Default(500),
    CFG_INT(voc_TracePollution).Default(1000),
    CFG_INT(voc_LightPollution).Default(2000),
    CFG_INT(voc_ModeratePollution).Default(3000),
    CFG_INT(voc_HeavyPollution).Default(5),
    ALARM_PRESET_OUTPUT(output_action),
    CFG_SAME(kTempActionElement))
    .Clear();

// ---- text message ------------------------------------------------------------------------------

CFG_ELEMENT(kSMSAlarmElement, SMSAlarm, "SMSAlarm",
    CFG_INT(enable), CFG_INT(min_interval), CFG_INT(playresult),
    CFG_TEXT(dstnumber).Max(63),
    CFG_TEXT(content).Max(63))
    .Open(" ").Sep(" ").AfterAttrs("/>").Clear();

#undef ALARM_SCHEDULE
#undef ALARM_OUTPUT
#undef ALARM_PRESET_OUTPUT
#undef ALARM_PRESET_ALL_HOURS

}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

// A pair names the writer, the reader, the record type and its element. The type must be the one
// the element is described over, because the hooks cast the raw record pointer to it without a
// check. A single input channel has a reader only; it is written as part of InputAlarm.
CFG_EXPORT_PAIR(XMLGET_InputAlarmConfig, Alarm_getInputByXml, InputAlarm, kInputAlarmElement)
CFG_EXPORT_READER(InputAlarm_getAlarmChannelCfgByXml, InputAlarmChannel, kAlarmChannelElement)
CFG_EXPORT_PAIR(XMLGET_MDAlarmConfig, Alarm_getMotionDetectByXml, MotionDetectAlarm, kMotionDetectAlarmElement)
CFG_EXPORT_PAIR(XMLGET_VlAlarmConfig, Alarm_getVideoLostByXml, VideoLostAlarm, kVideoLostAlarmElement)
CFG_EXPORT_PAIR(XMLGET_VCAlarmConfig, Alarm_getVideoCoverByXml, VideoCoverAlarm, kVideoCoverAlarmElement)
CFG_EXPORT_PAIR(XMLGET_SFAlarmConfig, Alarm_getStorageFullByXml, StorageFullAlarm, kStorageFullAlarmElement)
CFG_EXPORT_PAIR(XMLGET_AudioAlarmConfig, Alarm_getAudioByXml, AudioAlarm, kAudioAlarmElement)
CFG_EXPORT_PAIR(XMLGET_VideoGateAlarmConfig, Alarm_getVideoGateByXml, VideoGateAlarm, kVideoGateElement)
CFG_EXPORT_PAIR(XMLGET_RegionAiAlarmConfig, Alarm_getRegionAiByXml, VideoRegionAiAlarm, kVideoRegionAiElement)
CFG_EXPORT_PAIR(XMLGET_PdAlarmConfig, Alarm_getPdByXml, PdAlarm, kVideoPDElement)
CFG_EXPORT_PAIR(XMLGET_LprAlarmConfig, Alarm_getLprByXml, LprAlarm, kLprElement)
CFG_EXPORT_PAIR(XMLGET_FlameAndFlumesAlarmConfig, Alarm_getFlameAndFlumesByXml, FlameAndFlumesAlarm,
                kFlameAndFlumesElement)
CFG_EXPORT_PAIR(XMLGET_FdAlarmConfig, Alarm_getFdByXml, FaceDetectAlarm, kFaceDetectElement)
CFG_EXPORT_PAIR(XMLGET_temp_humidityAlarmConfig, Alarm_getTempHumidityByXml, TempHumidityAlarm, kTempHumidityElement)
CFG_EXPORT_PAIR(XMLGET_SMSAlarmConfig, Alarm_getSMSByXml, SMSAlarm, kSMSAlarmElement)
