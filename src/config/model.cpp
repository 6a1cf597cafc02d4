// Size report of the configuration records and whole-file reading of the
// configuration documents.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "camcore/config.h"
#include "camcore/diag.h"
#include "diag/log.h"
#include "util/file_io.h"

namespace {

// One "|label:|size|" row; the report is read by people comparing layouts.
void ShowSizeLine(int way, const char* label, size_t size) {
    // A row takes 44 characters while the label fits its 30 columns; a longer label pushes the
    // size to the right, and snprintf cuts at the buffer's end.
    char line[80];
    snprintf(line, sizeof line, "|%30s:|%10u|", label, static_cast<unsigned>(size));
    ShowString(nullptr, way, line);
}

void ShowDashLine(int way) {
    ShowString(nullptr, way, "|-" "------------------------------" "-|");
}

// The label is made from the type argument itself, so it cannot drift from the type measured.
#define CAM_SHOW_SIZE(way, type) ShowSizeLine((way), "sizeof(" #type ")", sizeof(type))

}  // namespace

// Also called by ShowSize for the last part of its report, so a row added here appears in both.
extern "C" int ShowAlarmSize(int way) {
    CAM_SHOW_SIZE(way, InputAlarm);
    CAM_SHOW_SIZE(way, MotionDetectAlarm);
    CAM_SHOW_SIZE(way, VideoLostAlarm);
    CAM_SHOW_SIZE(way, VideoCoverAlarm);
    CAM_SHOW_SIZE(way, StorageFullAlarm);
    CAM_SHOW_SIZE(way, AudioAlarm);
    CAM_SHOW_SIZE(way, VideoGateAlarm);
    CAM_SHOW_SIZE(way, VideoRegionAiAlarm);
    CAM_SHOW_SIZE(way, PdAlarm);
    CAM_SHOW_SIZE(way, LprAlarm);
    CAM_SHOW_SIZE(way, FaceDetectAlarm);
    CAM_SHOW_SIZE(way, OutPutAlarm);
    CAM_SHOW_SIZE(way, TempHumidityAlarm);
    CAM_SHOW_SIZE(way, SMSAlarm);
    ShowDashLine(way);
    return 0;
}

extern "C" int ShowSize(int way) {
    CAM_SHOW_SIZE(way, GlobalConfig);
    ShowDashLine(way);
    CAM_SHOW_SIZE(way, SystemConfig);
    CAM_SHOW_SIZE(way, ServerConfig);
    CAM_SHOW_SIZE(way, MediaStreamConfig);
    CAM_SHOW_SIZE(way, PlatformConfig);
    CAM_SHOW_SIZE(way, RecordConfig);
    CAM_SHOW_SIZE(way, GB28181Config);
    // The member is measured through a null pointer; sizeof does not evaluate its operand, so
    // nothing is dereferenced.
    ShowSizeLine(way, "sizeof(ConfigVersion)", sizeof(static_cast<GlobalConfig*>(nullptr)->ConfigVersion));
    CAM_SHOW_SIZE(way, AlarmConfig);
    CAM_SHOW_SIZE(way, MediaConfig);
    CAM_SHOW_SIZE(way, NetworkConfigNew);
    ShowDashLine(way);
    CAM_SHOW_SIZE(way, TimeSpanCfg);
    CAM_SHOW_SIZE(way, TimeSpanList);
    ShowDashLine(way);
    return ShowAlarmSize(way);
}

// The result is a string literal: callers must neither change nor free it.
extern "C" const char* CONFIG_FILE_PATH(void) {
    return "/mnt/nand/config.xml";
}

// Returns a zero-terminated copy that the caller must release with free, or null on failure.
extern "C" char* GetConfigXml(const char* path) {
    if (path == nullptr) return nullptr;
    // Read to the end rather than trusting the size: files under /proc and
    // files being rewritten report a size that is not what can be read.
    std::string text;
    // Tells a file that could not be opened, which returns null quietly, from one that failed
    // while being read, which is logged.
    bool opened = false;
    // The function has C linkage, so running out of memory is turned into a null result here
    // instead of an exception reaching a C caller.
    try {
        // The cast gives the largest size_t, so in practice no size limit applies.
        if (!camcore::ReadWholeFile(path, &text, static_cast<size_t>(-1), &opened)) {
            if (opened) CAM_ERR("read %s failed\n\n", path);
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        CAM_ERR("no memory for %s\n\n", path);
        return nullptr;
    }
    // The extra byte holds the terminator. An empty file thus yields an empty string, not null.
    char* buf = static_cast<char*>(malloc(text.size() + 1));
    if (buf == nullptr) {
        CAM_ERR("no memory for %s\n\n", path);
        return nullptr;
    }
    // The length is not returned, so a caller using string functions sees the text only up to the
    // first zero byte in the file.
    memcpy(buf, text.data(), text.size());
    buf[text.size()] = '\0';
    return buf;
}
