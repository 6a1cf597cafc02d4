// The alarm section as a whole, the channel lookups and the plate
// recognition actions of the OEM file.
#include <unistd.h>

#include <cstring>
#include <string>

#include "camcore/config.h"
#include "config/alarm_blocks.h"
#include "config/document.h"
#include "diag/log.h"
#include "util/xml_doc.h"

namespace camcore {
namespace cfg {
namespace {

// The older output actions are converted once the whole section is read.
void SectionAfterRead(uint8_t* rec, ReadCtx&) { translate_old_io_cfg(reinterpret_cast<AlarmConfig*>(rec)); }

}  // namespace

// Written in this order; read by name, whatever the order.
CFG_ELEMENT(kAlarmSectionElement, AlarmConfig, "AlarmConfig",
    CFG_PRESET(video_pd.arming_flag, 1), CFG_PRESET(video_pd.Type, 16),
    CFG_PRESET(video_pd.width, 100), CFG_PRESET(video_pd.height, 100),
    CFG_PRESET(video_pd.drawrect, 1), CFG_PRESET(video_pd.draw_human, 1),
    CFG_PRESET(video_pd.Threshold, 75), CFG_PRESET(video_pd.Sensitivity, 6),
    CFG_PRESET(video_pd.nonMotionFilter, 1),
    CFG_PRESET(face_detect.arming_flag, 1),
    CFG_PRESET(face_detect.width, 100), CFG_PRESET(face_detect.height, 100),
    CFG_PRESET(audio_alarm.sensity_babycry, 50), CFG_PRESET(audio_alarm.sensity_lsd, 50),
    CFG_PRESET(temp_humidity.temp_upper_limit, 70), CFG_PRESET(temp_humidity.temp_range_lower, -50),
    CFG_PRESET(temp_humidity.temp_range_upper, 100), CFG_PRESET(temp_humidity.humidity_upper_limit, 90),
    CFG_PRESET(temp_humidity.humidity_lower_limit, 15), CFG_PRESET(temp_humidity.humidity_range_upper, 100),
    CFG_PRESET(temp_humidity.voc_good, 500), CFG_PRESET(temp_humidity.voc_TracePollution, 1000),
    CFG_PRESET(temp_humidity.voc_LightPollution, 2000), CFG_PRESET(temp_humidity.voc_ModeratePollution, 3000),
    CFG_PRESET(temp_humidity.voc_HeavyPollution, 5),
    CFG_PRESET(temp_humidity.output_action.count, 1), CFG_PRESET(temp_humidity.output_action.port[0].PortIndex, 1),
    CFG_CHILD(input_alarm, kInputAlarmElement),
    CFG_CHILD(motion_detect_alarm, kMotionDetectAlarmElement),
    CFG_CHILD(video_lost_alarm, kVideoLostAlarmElement),
    CFG_CHILD(video_cover_alarm, kVideoCoverAlarmElement),
    CFG_CHILD(storage_full_alarm, kStorageFullAlarmElement),
    CFG_CHILD(audio_alarm, kAudioAlarmElement),
    CFG_CHILD(video_gate, kVideoGateElement),
    CFG_CHILD(video_region_ai, kVideoRegionAiElement),
    CFG_CHILD(video_pd, kVideoPDElement),
    CFG_CHILD(lpr, kLprElement),
    CFG_CHILD(flame_and_flumes, kFlameAndFlumesElement),
    CFG_CHILD(face_detect, kFaceDetectElement),
    CFG_CHILD(temp_humidity, kTempHumidityElement),
    CFG_CHILD(output_alarm, kOutputAlarmElement),
    CFG_CHILD(sms_alarm, kSMSAlarmElement))
    .Clear().AfterRead(SectionAfterRead);

}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

CFG_EXPORT_PAIR(XMLGET_AlarmConfig, GetAlarmConfigByXml, AlarmConfig, kAlarmSectionElement)

namespace {
// Bounds a count taken from the configuration record before it is used as a loop limit: a negative
// count becomes 0, so the loop does not run, and one above ALARM_MAX_CHANNELS is cut to it. The
// lookups below rely on this to stay off entries past that limit.
int32_t Channels(int32_t count) { return count < 0 ? 0 : count > ALARM_MAX_CHANNELS ? ALARM_MAX_CHANNELS : count; }
}  // namespace

// The id is compared with PortIndex, not with the position in the array, and the first match wins
// when two channels carry the same number. The result points into the caller's record: writing
// through it changes that record, and it must not outlive it.
extern "C" InputAlarmChannel* GetAlarmChannelByID(InputAlarm* inputAlarm, int id) {
    if (inputAlarm == nullptr) return nullptr;
    CAM_INFO("channel count=%d, id=%d\n\n", inputAlarm->count, id);
    for (int32_t k = 0; k < Channels(inputAlarm->count); ++k)
        if (inputAlarm->channel[k].PortIndex == id) return &inputAlarm->channel[k];
    // Reached for an unknown id and also when the count is zero or negative. A null record
    // returned earlier without a message.
    CAM_ERR("can not find alarmchannle(id :%d)\n", id);
    return nullptr;
}

// Works as GetAlarmChannelByID does, on the output channels, and the pointer returned is likewise
// into the caller's record.
extern "C" OutputAlarmChannel* GetOutputChannelByID(OutPutAlarm* outputAlarm, int id) {
    if (outputAlarm == nullptr) return nullptr;
    CAM_INFO("channel count=%d, id=%d\n\n", outputAlarm->count, id);
    for (int32_t k = 0; k < Channels(outputAlarm->count); ++k)
        if (outputAlarm->channel[k].PortIndex == id) return &outputAlarm->channel[k];
    CAM_ERR("can not find outputchannle(id :%d)\n", id);
    return nullptr;
}

// Fills in built-in actions first and then lets the OEM file override them. With no file the
// result is 0 and the built-in actions stand; with a file that cannot be read, parsed or matched
// it is -1, but both records still hold the built-in actions. Null arguments give -1 with nothing
// written.
extern "C" int read_lpr_config(AlarmOutputAction* output, AudioPlayAction* audio) {
    if (output == nullptr || audio == nullptr) return -1;
    memset(output, 0, sizeof *output);
    // The count has to agree with the number of port entries set below it; the memset has left the
    // remaining ports zero.
    output->count = 2;
    output->port[0] = {1, 1};
    output->port[1] = {1, 2};
    memset(audio, 0, sizeof *audio);
    audio->Times = 1;
    static const char kPath[] = "/tmp/oem/app/lpr.action.xml";
    // A missing file is an ordinary case, so it ends here as success and without a message.
    if (access(kPath, F_OK) != 0) return 0;
    std::string text;
    // Parsing is tried only after a read result of 0. An unreadable file, an oversized one and
    // malformed text therefore all arrive at the same null check.
    IXML_Document* doc = ReadDocumentFile(kPath, &text) == 0 ? camcore::xml::Parse(text) : nullptr;
    if (doc == nullptr) {
        CAM_ERR("ixmlParseBuffer error\r\n\n");
        return -1;
    }
    IXML_Element* lpr = FindFirst(doc, "LPRAlarm");
    if (lpr == nullptr) {
        CAM_ERR("xmlDocument_getElementsByTagName(OEM_CONFIG) return NULL!\n\n");
        // The document is owned here once parsed, so each return after this point has to free it
        // first.
        ixmlDocument_free(doc);
        return -1;
    }
    // Looks at direct children only. Several AlarmAction elements are all taken, in document
    // order, and fill the same two records.
    for (IXML_Node* a = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node*>(lpr)); a != nullptr;
         a = ixmlNode_getNextSibling(a)) {
        // The node type is tested before the name because line breaks and comments between
        // elements are nodes as well.
        if (ixmlNode_getNodeType(a) != eELEMENT_NODE || strcmp(ixmlNode_getNodeName(a), "AlarmAction") != 0) continue;
        for (IXML_Node* c = ixmlNode_getFirstChild(a); c != nullptr; c = ixmlNode_getNextSibling(c)) {
            if (ixmlNode_getNodeType(c) != eELEMENT_NODE) continue;
            const char* name = ixmlNode_getNodeName(c);
            IXML_Element* e = reinterpret_cast<IXML_Element*>(c);
            // Two element names lead to the same output record, each through its own descriptor.
            // Elements with other names are passed over without a message.
            if (strcmp(name, "IOOutputAction") == 0) {
                Read(kIOOutputActionElement, e, output);
            } else if (strcmp(name, "AlarmOutputAction") == 0) {
                Read(kMarkedOutputActionElement, e, output);
            } else if (strcmp(name, "AudioPlayAction") == 0) {
                Read(kAudioPlayElement, e, audio);
            }
        }
    }
    // The nodes walked above belong to the document, so it can be freed only after the loop.
    ixmlDocument_free(doc);
    return 0;
}
