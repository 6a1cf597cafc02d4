// The older forms of the alarm section: the weekly list against the hour
// masks, and the marked output action against the output-channel form.
#include <cstddef>
#include <cstring>

#include "camcore/config.h"
#include "diag/log.h"

namespace {

// Hour h of a day is bit h. A day counts as whole only when it has every bit of this mask, and
// other bits are dropped before the hours are scanned.
constexpr uint32_t kHours = TIMESPAN_ALL_HOURS;

// Lets the seven separate fields be used by index. There is no range check, so d must be 0 to 6.
uint32_t* Day(TimeSpanCfg* m, int d) {
    uint32_t* days[7] = {&m->day0, &m->day1, &m->day2, &m->day3, &m->day4, &m->day5, &m->day6};
    return days[d];
}

uint32_t DayOf(const TimeSpanCfg* m, int d) { return *Day(const_cast<TimeSpanCfg*>(m), d); }

// Sets only the first span, so the entry must already be zeroed. The end of 23:59 reads back as a
// whole day, because TransTimeSpan2New rounds a nonzero end minute up to hour 24.
void WholeDay(TimeSpanDay* e) {
    e->span_num = 1;
    e->span[0].start = {0, 0, 0};
    e->span[0].end = {23, 59, 0};
}

// A second view of the same storage, not a copy. The mark has to be tested before the other fields
// mean anything.
AlarmOutputActionMarked* Marked(AlarmOutputAction* a) { return reinterpret_cast<AlarmOutputActionMarked*>(a); }

}  // namespace

// Writes one every-day entry when all seven days are whole, otherwise one entry for each day that
// has hours. Returns -1 on a null argument, else 0; masks with no hours at all give an empty list.
extern "C" int TransTimeSpan2Old(const TimeSpanCfg* masks, TimeSpanList* list) {
    if (masks == nullptr || list == nullptr) return -1;
    memset(list, 0, sizeof *list);
    int first_partial = -1;
    for (int d = 0; d < 7 && first_partial < 0; ++d)
        if ((DayOf(masks, d) & kHours) != kHours) first_partial = d;
    if (first_partial < 0) {
        list->day_num = 1;
        list->day[0].Day = TIMESPAN_LIST_EVERY_DAY;
        WholeDay(&list->day[0]);
        return 0;
    }
    CAM_INFO("workday %d: %#x, bAllSet=0\n", first_partial, DayOf(masks, first_partial));
    for (int d = 0; d < 7; ++d) {
        // The entry is the next free slot, and day_num moves on only once it holds a span. Days
        // without hours therefore leave no gap.
        TimeSpanDay* e = &list->day[list->day_num];
        const uint32_t m = DayOf(masks, d) & kHours;
        e->Day = d;
        if (m == kHours) {
            WholeDay(e);
        } else {
            for (int h = 0; h < 24;) {
                if (((m >> h) & 1u) == 0) {
                    ++h;
                    continue;
                }
                // Extends the run to its last set hour. With bits 8, 9 and 10 set, h is 8 and end
                // becomes 10, so the span is 8:00 to 10:59 and the scan goes on at 11.
                int end = h;
                while (end + 1 < 24 && ((m >> (end + 1)) & 1u) != 0) ++end;
                CfgTimeSpan& s = e->span[e->span_num++];
                s.start = {static_cast<uint8_t>(h), 0, 0};
                s.end = {static_cast<uint8_t>(end), 59, 0};
                h = end + 1;
            }
        }
        if (e->span_num > 0) {
            ++list->day_num;
        } else {
            memset(e, 0, sizeof *e);
        }
    }
    return 0;
}

// Rebuilds the masks from nothing, joining overlapping spans by OR. Day 7 stands for all days;
// other values outside 0 to 6 are skipped.
extern "C" int TransTimeSpan2New(const TimeSpanList* list, TimeSpanCfg* masks) {
    if (list == nullptr || masks == nullptr) return -1;
    memset(masks, 0, sizeof *masks);
    // The unsigned compare also catches a negative count, so the index stays within seven entries.
    const uint32_t entries = static_cast<uint32_t>(list->day_num) < 7u ? static_cast<uint32_t>(list->day_num) : 7u;
    for (uint32_t k = 0; k < entries; ++k) {
        const TimeSpanDay& e = list->day[k];
        const uint32_t day = static_cast<uint32_t>(e.Day);
        if (day > 7) continue;
        const uint32_t spans = static_cast<uint32_t>(e.span_num) < 24u ? static_cast<uint32_t>(e.span_num) : 24u;
        for (uint32_t n = 0; n < spans; ++n) {
            const CfgTimeSpan& s = e.span[n];
            if (s.start.hour > 24 || s.end.hour > 24) continue;
            // Partial hours count as whole ones: 8:30 to 17:30 gives start 8 and end 18, so hours
            // 8 to 17 are set. An end of 17:00 stops at hour 16.
            const int start = s.start.hour + (s.start.minute > 59 ? 1 : 0);
            const int end = s.end.hour + (s.end.minute != 0 ? 1 : 0);
            // Empty and reversed spans set nothing, so 22:00 to 6:00 is dropped rather than
            // wrapped past midnight.
            if (start > 23 || start >= end) continue;
            const int last = (end < 24 ? end : 24) - 1;
            uint32_t bits = 0;
            for (int h = start; h <= last; ++h) bits |= 1u << h;
            for (int d = 0; d < 7; ++d)
                if (day == 7 || static_cast<int>(day) == d) *Day(masks, d) |= bits;
        }
    }
    CheckTimeSpanValid(masks);
    return 0;
}

// Returns 1 when a marked action was converted and 0 when it was left alone. The three values are
// copied out first because the memset wipes the storage they share with the new form.
extern "C" int translate_old_output_action(AlarmOutputAction* action, OutPutAlarm* outputs) {
    if (action == nullptr || Marked(action)->mark != OUTPUT_ACTION_MARK) return 0;
    const int32_t enable = Marked(action)->Enable;
    const int32_t trigger = Marked(action)->TriggerType;
    const int32_t duration = Marked(action)->Duration;
    memset(action, 0, sizeof *action);
    action->count = 1;
    action->port[0].Enable = enable;
    action->port[0].PortIndex = 1;
    if (outputs != nullptr) {
        outputs->count = 1;
        OutputAlarmChannel& c = outputs->channel[0];
        c.PortIndex = 1;
        c.arming.flag = ARMING_ALWAYS;
        c.Duration = duration;
        memset(c.TriggerType, 0, sizeof c.TriggerType);
        strcpy(c.TriggerType, trigger != 0 ? "HIGH" : "LOW");
    }
    return 1;
}

// Port numbers come from position, starting at 1, whatever was stored. An Enable other than 0 or
// 1, negative included, becomes 0.
extern "C" int output_action_valid(AlarmOutputAction* action) {
    if (action == nullptr) return -1;
    for (int k = 0; k < OUTPUT_ACTION_MAX_PORTS; ++k) {
        if (static_cast<uint32_t>(action->port[k].Enable) > 1u) action->port[k].Enable = 0;
        action->port[k].PortIndex = k + 1;
    }
    return 0;
}

extern "C" int translate_old_io_cfg(AlarmConfig* alarm) {
    if (alarm == nullptr) return 0;
    OutPutAlarm* out = &alarm->output_alarm;
    // The marked form may be met in these areas, converted in this order.
    AlarmOutputAction* const converted[] = {
        &alarm->input_alarm.channel[0].output_action, &alarm->motion_detect_alarm.output_action,
        &alarm->video_lost_alarm.output_action,       &alarm->video_cover_alarm.output_action,
        &alarm->storage_full_alarm.output_action,     &alarm->video_gate.output_action,
        &alarm->video_pd.output_action,               &alarm->face_detect.output_action,
        // The region rule and flame areas are read the same way: an old
        // mark there must not be written out as a port count.
        &alarm->video_region_ai.output_action,        &alarm->flame_and_flumes.output_action,
    };
    int any = 0;
    // Every area is tried, since |= does not stop early. All share output channel 0, so the last
    // marked one decides its trigger and duration.
    for (AlarmOutputAction* a : converted) any |= translate_old_output_action(a, out);
    AlarmOutputAction* const checked[] = {
        &alarm->motion_detect_alarm.output_action,    &alarm->input_alarm.channel[0].output_action,
        &alarm->input_alarm.channel[1].output_action, &alarm->input_alarm.channel[2].output_action,
        &alarm->input_alarm.channel[3].output_action, &alarm->video_lost_alarm.output_action,
        &alarm->video_cover_alarm.output_action,      &alarm->storage_full_alarm.output_action,
        &alarm->video_pd.output_action,               &alarm->face_detect.output_action,
        &alarm->video_gate.output_action,             &alarm->video_region_ai.output_action,
        &alarm->flame_and_flumes.output_action,
    };
    // Must follow the conversion: it rewrites port fields that overlay the marked form.
    for (AlarmOutputAction* a : checked) output_action_valid(a);
    for (int k = 0; k < ALARM_MAX_CHANNELS; ++k) {
        OutputAlarmChannel& c = out->channel[k];
        c.PortIndex = k + 1;
        if (c.TriggerType[0] == '\0') {
            strcpy(c.TriggerType, "HIGH");
            c.Duration = 10;
            c.arming.flag = ARMING_ALWAYS;
            memset(c.ChannelType, 0, sizeof c.ChannelType);
            strcpy(c.ChannelType, "output");
        }
    }
    return any;
}
