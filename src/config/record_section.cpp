// The record section: local and remote recording, scheduled recording, and
// recording and snapshots on motion and on the alarm inputs.
#include "config/record_schedule.h"
#include "config/sections.h"

namespace camcore {
namespace cfg {
namespace {

CFG_ELEMENT(kRecordCommonElement, RecordCommonConfig, "Common",
    CFG_INT(LocalEnable),
    CFG_TEXT(StorageSequence),
    CFG_INT(RemoteEnable),
    CFG_TEXT(MountParam),
    CFG_TEXT(StoragePolicy),
    CFG_INT(RecordFileSize).ReadWidth(2),
    CFG_INT(recordFileKeeyDays).ReadWidth(2),
    CFG_INT(timelapseEnable),
    CFG_INT(timelapseSec).Fix(1, 3600, 4, 3600).Always(),  // none or below 1: every 4 s
    CFG_INT(timelapseFps).Fix(1, 60, 25, 60).Always(),
    CFG_INT(timelapseFileSize).Clamp(10, 2048).Always())
    .Clear();

// The older day list first, then the masks; whichever comes later wins.
CFG_ELEMENT(kScheduleRecordElement, ScheduleRecordConfig, "ScheduleRecord",
    CFG_INT(Stream),
    CFG_TEXT(FileFormat),
    CFG_TEXT(MediaType),
    CFG_INT(LocalStore),
    CFG_INT(RemoteStore),
    CFG_INT(JpegInterval),
    CFG_INT(FtpUpload),
    CFG_INT(EmailUpload),
    CFG_CHILD(schedule, kScheduleListElement),
    CFG_CHILD(schedule, kScheduleMasksElement))
    .Clear();

CFG_ELEMENT(kAlarmRecordElement, AlarmRecordConfig, "MotionDetectRecord",
    CFG_INT(Stream).Default(1),
    CFG_TEXT(FileFormat),
    CFG_TEXT(MediaType),
    CFG_INT(PreRecordTime),
    CFG_INT(RecordTime),
    CFG_INT(LocalStore),
    CFG_INT(RemoteStore),
    CFG_INT(FtpUpload),
    CFG_INT(EmailUpload),
    CFG_INT(StopNoAlarm),
    CFG_INT(alarmbits).Default(RECORD_ALARMBITS_ALL))
    .Clear();

CFG_ELEMENT(kAlarmCaptureElement, AlarmCaptureConfig, "MotionDetectCapture",
    CFG_INT(PreTakeTime),
    CFG_INT(sendoutInterval),
    CFG_INT(TotalTakeTime),
    CFG_INT(LocalStore),
    CFG_INT(RemoteStore),
    CFG_INT(FtpUpload),
    CFG_INT(EmailUpload),
    CFG_INT(StopNoAlarm),
    CFG_INT(Stream).Default(1),
    CFG_INT(alarmbits).Default(RECORD_ALARMBITS_ALL))
    .Clear();

}  // namespace

// An alarm element that is absent leaves its record all zero: Stream and
// alarmbits get their defaults only from an element that is there.
CFG_ELEMENT(kRecordSectionElement, RecordConfig, "RecordConfig",
    CFG_CHILD(common, kRecordCommonElement),
    CFG_CHILD(schedule_record, kScheduleRecordElement),
    CFG_CHILD(motion_detect_record, kAlarmRecordElement),
    CFG_CHILD(motion_detect_capture, kAlarmCaptureElement),
    CFG_CHILD(input_alarm_record, kAlarmRecordElement).Named("InputAlarmRecord"),
    CFG_CHILD(input_alarm_capture, kAlarmCaptureElement).Named("InputAlarmCapture"))
    .Clear();

}  // namespace cfg
}  // namespace camcore

CFG_EXPORT_PAIR(XMLGET_RecordConfig, GetRecordCfgByXml, RecordConfig, camcore::cfg::kRecordSectionElement)
