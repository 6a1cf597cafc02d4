// The alarm section reader on arbitrary text, as set-requests and stored
// files hand it over.  Whatever it reads must write well-formed text that
// reads back to a record writing the same text again, and no older output
// action may survive the read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "camcore/config.h"
#include "util/xml_doc.h"

namespace {

std::string Write(const AlarmConfig* a) {
    char* text = XMLGET_AlarmConfig(a);
    if (text == nullptr) abort();
    std::string s(text);
    free(text);
    return s;
}

void Read(AlarmConfig* a, const std::string& text) {
    if (GetAlarmConfigByXml(a, text.c_str()) != 0) abort();
}

bool Marked(const AlarmOutputAction& a) {
    return reinterpret_cast<const AlarmOutputActionMarked*>(&a)->mark == OUTPUT_ACTION_MARK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) return 0;
    std::unique_ptr<AlarmConfig> a(new AlarmConfig);
    memset(a.get(), 0xA5, sizeof *a);
    if (GetAlarmConfigByXml(a.get(), text.c_str()) != 0) return 0;
    for (const AlarmOutputAction* o :
         {&a->input_alarm.channel[0].output_action, &a->motion_detect_alarm.output_action,
          &a->video_lost_alarm.output_action, &a->video_cover_alarm.output_action,
          &a->storage_full_alarm.output_action, &a->video_gate.output_action, &a->video_pd.output_action,
          &a->face_detect.output_action, &a->video_region_ai.output_action, &a->flame_and_flumes.output_action})
        if (Marked(*o)) abort();
    if (a->input_alarm.count < 0 || a->input_alarm.count > ALARM_MAX_CHANNELS) abort();
    if (a->output_alarm.count < 0 || a->output_alarm.count > ALARM_MAX_CHANNELS) abort();
    const std::string first = Write(a.get());
    if (!camcore::xml::WellFormed(first.data(), first.size())) abort();
    Read(a.get(), first);
    const std::string second = Write(a.get());
    Read(a.get(), second);
    if (Write(a.get()) != second) abort();
    return 0;
}
