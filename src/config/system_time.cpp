// The clock element of the system section: time mode and zone, NTP and
// summer time.
#include "config/sections.h"
#include "diag/log.h"

namespace camcore {
namespace cfg {
namespace {

// Only logs the values; the record is not changed.
void SummerTimeAfterRead(uint8_t* rec, ReadCtx&) {
    const SummerTimeConfig* s = reinterpret_cast<const SummerTimeConfig*>(rec);
    CAM_INFO("enable %d, offset %d, from %u month %u week %u weekday %u hour to %u month %u week %u weekday %u hour\n",
             s->enable, s->offset, s->start.month, s->start.week, s->start.weekday, s->start.hour, s->end.month,
             s->end.week, s->end.weekday, s->end.hour);
}

// The hours are not examined, so a rule that differs from the unset forms only in its hour still
// counts as unset.
bool RuleUnset(const SummerTimeConfig& s) {
    const bool zero = s.start.month == 0 && s.start.week == 0 && s.start.weekday == 0 && s.end.month == 0 &&
                      s.end.week == 0 && s.end.weekday == 0;
    // Start and end both name weekday 0 of week 1 in January, so they mark no period. Start and
    // end must carry the same form: a zero start with a placeholder end counts as set.
    const bool placeholder = s.start.month == 1 && s.start.week == 1 && s.start.weekday == 0 && s.end.month == 1 &&
                             s.end.week == 1 && s.end.weekday == 0;
    return zero || placeholder;
}

// An unset rule is taken from the zone's entry of the daylight-saving list.
void TimeConfigAfterRead(uint8_t* rec, ReadCtx&) {
    TimeConfig* t = reinterpret_cast<TimeConfig*>(rec);
    // Leaving here keeps a rule that was given and avoids reading and parsing the list file.
    if (!RuleUnset(t->summer_time)) return;
    SummerTimeListEntry* list = ReadSummerTimeListFromXML();
    for (const SummerTimeListEntry* e = list; e != nullptr; e = e->next) {
        // Entries whose name gave no zone carry -1 and are passed over. The first entry with the
        // same code wins, even if its own rules are zero. Only start and end are replaced; enable
        // and offset keep what was read.
        if (e->zone >= 0 && e->zone == t->TimeZone) {
            t->summer_time.start = e->start;
            t->summer_time.end = e->end;
            break;
        }
    }
    // The rules were copied by value, so the list can be released here, whether or not an entry
    // matched.
    FreeSummerTimeList(list);
}

}  // namespace

CFG_ELEMENT(kNTPConfigElement, TimeNTPConfig, "NTPConfig",
    CFG_TEXT(ServerIP),
    CFG_INT(ServerPort),
    CFG_RESERVED(reserved),
    CFG_INT(RefreshInterval))
    .Open(" ").Sep(" ");

// One table serves both ends of the period: it is named "start", and the end row below renames it.
CFG_ELEMENT(kSummerTimeRuleElement, SummerTimeRule, "start",
    CFG_INT(month), CFG_INT(week), CFG_INT(weekday), CFG_INT(hour))
    .Open(" ").Sep(" ");

// The field is auto_ because auto is a C++ keyword; Named restores the attribute name.
CFG_ELEMENT(kSummerTimeElement, SummerTimeConfig, "SummerTime",
    CFG_INT(enable),
    CFG_INT(auto_).Named("auto"),
    CFG_INT(offset),
    CFG_CHILD(start, kSummerTimeRuleElement),
    CFG_CHILD(end, kSummerTimeRuleElement).Named("end"))
    .Open(" ").Sep(" ").Clear().AfterRead(SummerTimeAfterRead);

// In the coding of ZoneOf, the fallback 1200 is GMT+08:00. TimeConfigAfterRead compares TimeZone
// with those same codes, so the two must keep one scale.
CFG_ELEMENT(kTimeConfigElement, TimeConfig, "TimeConfig",
    CFG_TEXT(TimeMode),
    CFG_INT(TimeZone).Fix(0, INT32_MAX, 1200).Always(),  // a negative zone code means 1200
    CFG_CHILD(ntp_config, kNTPConfigElement),
    CFG_CHILD(summer_time, kSummerTimeElement))
    .Open(" ").Sep(" ").AfterRead(TimeConfigAfterRead);

}  // namespace cfg
}  // namespace camcore

CFG_EXPORT_PAIR(XMLGET_TimeConfig, System_getTimeCfgByXml, TimeConfig, camcore::cfg::kTimeConfigElement)
