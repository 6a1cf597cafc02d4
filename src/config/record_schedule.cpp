// The hour masks of scheduled recording and of the RTMP push, and the older
// day list that the record section still writes before them.
#include "config/record_schedule.h"

#include <cstring>

#include "diag/log.h"

namespace camcore {
namespace cfg {
namespace {

constexpr uint32_t kFullDay = TIMESPAN_ALL_HOURS;

uint32_t* Days(TimeSpanCfg* m) { return &m->day0; }
const uint32_t* Days(const TimeSpanCfg* m) { return &m->day0; }

void AllZeroMeansAllHours(uint8_t* rec, ReadCtx&) {
    TimeSpanCfg* m = reinterpret_cast<TimeSpanCfg*>(rec);
    const uint32_t* d = Days(m);
    for (int k = 0; k < 7; ++k)
        if (d[k] != 0) return;
    ScheduleAllHours(m);
}

CFG_ELEMENT(kListSpanElement, CfgTimeSpan, "TimeSpan",
    CFG_TIME(start).Named("StartTime"),
    CFG_TIME(end).Named("EndTime"))
    .Clear();

CFG_ELEMENT(kWorkdayElement, TimeSpanDay, "Workday",
    CFG_INT(Day),
    CFG_CHILD(span, kListSpanElement).Count(CFG_COUNT(span_num)))
    .Clear();

// A list without day entries covers the whole week.
void ListAfterRead(uint8_t* rec, ReadCtx&) {
    TimeSpanList* l = reinterpret_cast<TimeSpanList*>(rec);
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
    for (int32_t k = 0; k < list.day_num && k < TIMESPAN_LIST_MAX_DAYS; ++k) Write(kWorkdayElement, &list.day[k], 0, out);
}

void ReadListIntoMasks(uint8_t* rec, ReadCtx& ctx) {
    TimeSpanList list;
    Read(kWeekListElement, ctx.node, &list, 0);
    ScheduleListToMasks(&list, reinterpret_cast<TimeSpanCfg*>(rec));
}

}  // namespace

CFG_ELEMENT(kScheduleMasksElement, TimeSpanCfg, "TimeSpanCfg",
    CFG_INT(day0).Pre(" "), CFG_INT(day1).Pre(" "), CFG_INT(day2).Pre(" "), CFG_INT(day3).Pre(" "),
    CFG_INT(day4).Pre(" "), CFG_INT(day5).Pre(" "), CFG_INT(day6).Pre(" "))
    .Open(" ").Sep(" ").AfterAttrs(" />\r\n").Clear().AfterRead(AllZeroMeansAllHours);

CFG_ELEMENT(kScheduleListElement, TimeSpanCfg, "EnableTimeList",
    CFG_HOOK(WriteListFromMasks))
    .Open(">\r\n").AfterAttrs("").Close("\r\n").AfterRead(ReadListIntoMasks);

void ScheduleAllHours(TimeSpanCfg* masks) {
    uint32_t* d = Days(masks);
    for (int k = 0; k < 7; ++k) d[k] = kFullDay;
}

void ScheduleMasksToList(const TimeSpanCfg* masks, TimeSpanList* list) {
    memset(list, 0, sizeof *list);
    const uint32_t* d = Days(masks);
    int first_partial = -1;
    for (int k = 0; k < 7 && first_partial < 0; ++k)
        if ((d[k] & kFullDay) != kFullDay) first_partial = k;
    if (first_partial < 0) {
        list->day_num = 1;
        list->day[0].Day = TIMESPAN_LIST_EVERY_DAY;
        list->day[0].span_num = 1;
        list->day[0].span[0] = {{0, 0, 0}, {23, 59, 0}};
        return;
    }
    CAM_LOG_AS("TransTimeSpan2Old", DEBUG_LEVEL_INFO, "workday %d: %#x, bAllSet=0\n", first_partial,
               d[first_partial]);
    for (int k = 0; k < 7; ++k) {
        TimeSpanDay& day = list->day[list->day_num];
        day.Day = k;
        const uint32_t m = d[k] & kFullDay;
        for (int h = 0; h < 24;) {
            if ((m >> h & 1u) == 0) {
                ++h;
                continue;
            }
            int end = h;
            while (end + 1 < 24 && (m >> (end + 1) & 1u) != 0) ++end;
            day.span[day.span_num++] = {{static_cast<uint8_t>(h), 0, 0}, {static_cast<uint8_t>(end), 59, 0}};
            h = end + 1;
        }
        if (day.span_num > 0) ++list->day_num;
    }
}

void ScheduleListToMasks(const TimeSpanList* list, TimeSpanCfg* masks) {
    memset(masks, 0, sizeof *masks);
    uint32_t* d = Days(masks);
    const int32_t days = list->day_num < 0 ? 0 : list->day_num > 7 ? 7 : list->day_num;
    for (int32_t k = 0; k < days; ++k) {
        const TimeSpanDay& day = list->day[k];
        if (static_cast<uint32_t>(day.Day) > 7) continue;
        const int32_t spans = day.span_num < 0 ? 0 : day.span_num > 24 ? 24 : day.span_num;
        for (int32_t s = 0; s < spans; ++s) {
            const CfgTimeSpan& sp = day.span[s];
            if (sp.start.hour > 24 || sp.end.hour > 24) continue;
            const int start = sp.start.hour + (sp.start.minute > 59 ? 1 : 0);
            const int end = sp.end.hour + (sp.end.minute != 0 ? 1 : 0);
            if (start > 23 || start >= end) continue;
            uint32_t bits = 0;
            for (int h = start; h < (end < 24 ? end : 24); ++h) bits |= 1u << h;
            if (day.Day == TIMESPAN_LIST_EVERY_DAY) {
                for (int w = 0; w < 7; ++w) d[w] |= bits;
            } else {
                d[day.Day] |= bits;
            }
        }
    }
    for (int k = 0; k < 7; ++k)
        if (d[k] != 0) return;
    ScheduleAllHours(masks);
}

}  // namespace cfg
}  // namespace camcore
