// The hour masks of scheduled recording and of the RTMP push, and the older
// day list that the record section still writes before them.
#include "config/record_schedule.h"

#include <cstring>

#include "diag/log.h"

namespace camcore {
namespace cfg {
namespace {

constexpr uint32_t kFullDay = TIMESPAN_ALL_HOURS;

// Treats day0 to day6 as an array of seven, so the members must stay adjacent and in this order.
uint32_t* Days(TimeSpanCfg* m) { return &m->day0; }

void AllZeroMeansAllHours(uint8_t* rec, ReadCtx&) {
    TimeSpanCfg* m = reinterpret_cast<TimeSpanCfg*>(rec);
    const uint32_t* d = Days(m);
    // One nonzero day is enough to keep the masks as read; a zero beside it then means no hours on
    // that day.
    for (int k = 0; k < 7; ++k)
        if (d[k] != 0) return;
    ScheduleAllHours(m);
}

CFG_ELEMENT(kListSpanElement, CfgTimeSpan, "TimeSpan",
    CFG_TIME(start).Named("StartTime"),
    CFG_TIME(end).Named("EndTime"))
    .Clear();

// The count is tied to span_num: a read stores how many spans were taken, and a write emits that
// many, bounded by the array.
CFG_ELEMENT(kWorkdayElement, TimeSpanDay, "Workday",
    CFG_INT(Day),
    CFG_CHILD(span, kListSpanElement).Count(CFG_COUNT(span_num)))
    .Clear();

// A list without day entries covers the whole week.
void ListAfterRead(uint8_t* rec, ReadCtx&) {
    TimeSpanList* l = reinterpret_cast<TimeSpanList*>(rec);
    // ReadChildren has stored day_num by now, so 0 means that no Workday was found.
    if (l->day_num != 0) return;
    l->day_num = 1;
    l->day[0].Day = TIMESPAN_LIST_EVERY_DAY;
    l->day[0].span_num = 1;
    l->day[0].span[0] = {{0, 0, 0}, {23, 59, 59}};
}

CFG_ELEMENT(kWeekListElement, TimeSpanList, "EnableTimeList",
    CFG_CHILD(day, kWorkdayElement).Count(CFG_COUNT(day_num)))
    .Clear().AfterRead(ListAfterRead);

void WriteListFromMasks(std::string* out, const Field&, const uint8_t* rec, WriteCtx&) {
    TimeSpanList list;
    ScheduleMasksToList(reinterpret_cast<const TimeSpanCfg*>(rec), &list);
    // The second bound keeps the loop inside the array whatever day_num says.
    for (int32_t k = 0; k < list.day_num && k < TIMESPAN_LIST_MAX_DAYS; ++k) Write(kWorkdayElement, &list.day[k], 0, out);
}

void ReadListIntoMasks(uint8_t* rec, ReadCtx& ctx) {
    TimeSpanList list;
    // Reads the same node again under the list's own description, whose Clear initialises the
    // local list.
    Read(kWeekListElement, ctx.node, &list, 0);
    ScheduleListToMasks(&list, reinterpret_cast<TimeSpanCfg*>(rec));
}

}  // namespace

// Clear also wipes masks that an EnableTimeList stored earlier in the same record.
CFG_ELEMENT(kScheduleMasksElement, TimeSpanCfg, "TimeSpanCfg",
    CFG_INT(day0).Pre(" "), CFG_INT(day1).Pre(" "), CFG_INT(day2).Pre(" "), CFG_INT(day3).Pre(" "),
    CFG_INT(day4).Pre(" "), CFG_INT(day5).Pre(" "), CFG_INT(day6).Pre(" "))
    .Open(" ").Sep(" ").AfterAttrs(" />\r\n").Clear().AfterRead(AllZeroMeansAllHours);

// The hook writes child elements, not attributes, so the start tag is closed before it runs.
CFG_ELEMENT(kScheduleListElement, TimeSpanCfg, "EnableTimeList",
    CFG_HOOK(WriteListFromMasks))
    .Open(">\r\n").AfterAttrs("").Close("\r\n").AfterRead(ReadListIntoMasks);

void ScheduleAllHours(TimeSpanCfg* masks) {
    uint32_t* d = Days(masks);
    for (int k = 0; k < 7; ++k) d[k] = kFullDay;
}

// The record section's day list is the alarm schedules' older form.
void ScheduleMasksToList(const TimeSpanCfg* masks, TimeSpanList* list) { TransTimeSpan2Old(masks, list); }

void ScheduleListToMasks(const TimeSpanList* list, TimeSpanCfg* masks) { TransTimeSpan2New(list, masks); }

}  // namespace cfg
}  // namespace camcore
