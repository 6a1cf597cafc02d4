// The conversions of the older forms on arbitrary records: hour masks to the
// weekly list and back, any list (counts out of range included) to masks,
// and the output action conversion over a whole alarm section.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "camcore/config.h"
#include "util/xml_doc.h"

namespace {

uint32_t Day(const TimeSpanCfg& m, int d) {
    const uint32_t days[7] = {m.day0, m.day1, m.day2, m.day3, m.day4, m.day5, m.day6};
    return days[d];
}

// Fills the record from the input, repeating it, so that short inputs still
// reach every field.
void Fill(void* rec, size_t n, const uint8_t* data, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(rec);
    for (size_t k = 0; k < n; ++k) p[k] = size != 0 ? data[k % size] : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TimeSpanCfg masks;
    Fill(&masks, sizeof masks, data, size);
    std::unique_ptr<TimeSpanList> list(new TimeSpanList);
    if (TransTimeSpan2Old(&masks, list.get()) != 0) abort();
    if (list->day_num < 0 || list->day_num > 7) abort();
    bool any = false;
    for (int d = 0; d < 7; ++d) any = any || (Day(masks, d) & TIMESPAN_ALL_HOURS) != 0;
    for (int k = 0; k < list->day_num; ++k)
        if (list->day[k].span_num < 1 || list->day[k].span_num > 12 || list->day[k].Day < 0 || list->day[k].Day > 7)
            abort();
    TimeSpanCfg back;
    if (TransTimeSpan2New(list.get(), &back) != 0) abort();
    for (int d = 0; d < 7; ++d)
        if (Day(back, d) != (any ? Day(masks, d) & TIMESPAN_ALL_HOURS : TIMESPAN_ALL_HOURS)) abort();

    // Any list at all: the counts and days are bounded, the result never empty.
    Fill(list.get(), sizeof *list, data, size);
    if (TransTimeSpan2New(list.get(), &back) != 0) abort();
    uint32_t all = 0;
    for (int d = 0; d < 7; ++d) all |= Day(back, d);
    if (all == 0 || (all & ~TIMESPAN_ALL_HOURS) != 0) abort();

    std::unique_ptr<AlarmConfig> alarm(new AlarmConfig);
    Fill(alarm.get(), sizeof *alarm, data, size);
    // Some areas in the marked form, as older documents leave them.
    if (size > 0 && (data[0] & 1) != 0) {
        AlarmOutputActionMarked* m = reinterpret_cast<AlarmOutputActionMarked*>(&alarm->video_region_ai.output_action);
        m->mark = OUTPUT_ACTION_MARK;
        m = reinterpret_cast<AlarmOutputActionMarked*>(&alarm->motion_detect_alarm.output_action);
        m->mark = OUTPUT_ACTION_MARK;
    }
    translate_old_io_cfg(alarm.get());
    for (const AlarmOutputAction* o :
         {&alarm->input_alarm.channel[0].output_action, &alarm->motion_detect_alarm.output_action,
          &alarm->video_lost_alarm.output_action, &alarm->video_cover_alarm.output_action,
          &alarm->storage_full_alarm.output_action, &alarm->video_gate.output_action, &alarm->video_pd.output_action,
          &alarm->face_detect.output_action, &alarm->video_region_ai.output_action,
          &alarm->flame_and_flumes.output_action}) {
        for (int k = 0; k < OUTPUT_ACTION_MAX_PORTS; ++k)
            if (static_cast<uint32_t>(o->port[k].Enable) > 1u || o->port[k].PortIndex != k + 1) abort();
    }
    for (int k = 0; k < ALARM_MAX_CHANNELS; ++k)
        if (alarm->output_alarm.channel[k].PortIndex != k + 1 || alarm->output_alarm.channel[k].TriggerType[0] == '\0')
            abort();
    char* text = XMLGET_AlarmConfig(alarm.get());
    if (text == nullptr || !camcore::xml::WellFormed(text, strlen(text))) abort();
    free(text);
    return 0;
}
