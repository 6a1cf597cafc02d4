// Layout of the schedule, alarm, record, server, platform, GB28181 and
// stream-access records: every size and offset as the other processes (and
// the camera ABI, under qemu) see them, plus the byte order of the fields.
#include "camcore/config_sections.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "config/layout_support.h"

namespace {

using layouttest::ExpectLayout;
using layouttest::FieldsAre;

static_assert(FieldsAre<uint8_t>(&CfgTimeOfDay::hour, &CfgTimeOfDay::minute, &CfgTimeOfDay::second),
    "CfgTimeOfDay");
static_assert(FieldsAre<uint32_t>(&TimeSpanCfg::day0, &TimeSpanCfg::day1, &TimeSpanCfg::day2,
    &TimeSpanCfg::day3, &TimeSpanCfg::day4, &TimeSpanCfg::day5, &TimeSpanCfg::day6), "TimeSpanCfg");
static_assert(FieldsAre<int32_t>(&TimeSpanList::day_num), "TimeSpanList");
static_assert(FieldsAre<int32_t>(&TimeSpanDay::Day, &TimeSpanDay::span_num), "TimeSpanDay");
static_assert(FieldsAre<CfgTimeOfDay>(&CfgTimeSpan::start, &CfgTimeSpan::end), "CfgTimeSpan");
static_assert(FieldsAre<int32_t>(&ArmingStruct::flag, &ArmingStruct::timespan_num), "ArmingStruct");
static_assert(FieldsAre<int32_t>(&AlarmOutputAction::count), "AlarmOutputAction");
static_assert(FieldsAre<int32_t>(&OutputChannelAction::Enable, &OutputChannelAction::PortIndex),
    "OutputChannelAction");
static_assert(FieldsAre<int32_t>(&AlarmOutputActionMarked::form, &AlarmOutputActionMarked::Enable,
    &AlarmOutputActionMarked::PortIndex, &AlarmOutputActionMarked::TriggerType,
    &AlarmOutputActionMarked::Duration), "AlarmOutputActionMarked");
static_assert(FieldsAre<uint32_t>(&AlarmOutputActionMarked::mark), "AlarmOutputActionMarked");
static_assert(FieldsAre<int32_t>(&PTZAction::Enable, &PTZAction::Interval, &PTZAction::Duration,
    &PTZAction::PositionNum), "PTZAction");
static_assert(FieldsAre<int32_t[20]>(&PTZAction::PositionIndex), "PTZAction");
static_assert(FieldsAre<int32_t>(&AudioPlayAction::Times, &AudioPlayAction::Intervel), "AudioPlayAction");
static_assert(FieldsAre<int32_t>(&_Polygon::PointCnt), "_Polygon");
static_assert(FieldsAre<int32_t>(&_VQ_POINT_S::x, &_VQ_POINT_S::y), "_VQ_POINT_S");
static_assert(FieldsAre<int32_t>(&PdAlarm::Enable, &PdAlarm::arming_flag, &PdAlarm::Type, &PdAlarm::xPos,
    &PdAlarm::yPos, &PdAlarm::width, &PdAlarm::height, &PdAlarm::Threshold, &PdAlarm::Sensitivity),
    "PdAlarm");
static_assert(FieldsAre<uint8_t>(&PdAlarm::drawrect, &PdAlarm::draw_human, &PdAlarm::track_human,
    &PdAlarm::rect_twinkle, &PdAlarm::auto_zoom, &PdAlarm::gunball_track_mode), "PdAlarm");
static_assert(FieldsAre<int16_t>(&PdAlarm::minTargetRate, &PdAlarm::nonMotionFilter), "PdAlarm");
static_assert(FieldsAre<int32_t>(&VideoGateAlarm::Enable, &VideoGateAlarm::arming_flag), "VideoGateAlarm");
static_assert(FieldsAre<uint8_t>(&VideoGateAlarm::drawrect, &VideoGateAlarm::draw_target), "VideoGateAlarm");
static_assert(FieldsAre<int32_t>(&VideoGateLine::Enable, &VideoGateLine::sensitivity,
    &VideoGateLine::fromx, &VideoGateLine::fromy, &VideoGateLine::tox, &VideoGateLine::toy,
    &VideoGateLine::direction), "VideoGateLine");
static_assert(FieldsAre<uint32_t>(&VideoGateLine::type), "VideoGateLine");
static_assert(FieldsAre<int32_t>(&VideoRegionAiAlarm::Enable, &VideoRegionAiAlarm::arming_flag),
    "VideoRegionAiAlarm");
static_assert(FieldsAre<uint8_t>(&VideoRegionAiAlarm::drawrect, &VideoRegionAiAlarm::draw_target),
    "VideoRegionAiAlarm");
static_assert(FieldsAre<int32_t>(&VideoRegionAiRule::enable, &VideoRegionAiRule::sensitivity,
    &VideoRegionAiRule::mode, &VideoRegionAiRule::stayseconds), "VideoRegionAiRule");
static_assert(FieldsAre<uint32_t>(&VideoRegionAiRule::type_filter), "VideoRegionAiRule");
static_assert(FieldsAre<int32_t>(&FaceDetectAlarm::Enable, &FaceDetectAlarm::arming_flag,
    &FaceDetectAlarm::xPos, &FaceDetectAlarm::yPos, &FaceDetectAlarm::width, &FaceDetectAlarm::height,
    &FaceDetectAlarm::drawrect, &FaceDetectAlarm::Threshold, &FaceDetectAlarm::Sensitivity),
    "FaceDetectAlarm");
static_assert(FieldsAre<int32_t>(&LprAlarm::Enable, &LprAlarm::arming_flag, &LprAlarm::Sensitivity,
    &LprAlarm::detectionmode, &LprAlarm::actionInterval), "LprAlarm");
static_assert(FieldsAre<uint8_t>(&LprAlarm::drawrect, &LprAlarm::draw_target, &LprAlarm::drawosd,
    &LprAlarm::playvoice), "LprAlarm");
static_assert(FieldsAre<int32_t>(&FlameAndFlumesAlarm::Enable, &FlameAndFlumesAlarm::arming_flag,
    &FlameAndFlumesAlarm::Sensitivity, &FlameAndFlumesAlarm::actionInterval), "FlameAndFlumesAlarm");
static_assert(FieldsAre<uint8_t>(&FlameAndFlumesAlarm::drawrect, &FlameAndFlumesAlarm::draw_target),
    "FlameAndFlumesAlarm");
static_assert(FieldsAre<int32_t>(&AudioAlarm::enable_babycry, &AudioAlarm::sensity_babycry,
    &AudioAlarm::enable_lsd, &AudioAlarm::sensity_lsd), "AudioAlarm");
static_assert(FieldsAre<int32_t>(&InputAlarm::count), "InputAlarm");
static_assert(FieldsAre<int32_t>(&InputAlarmChannel::Enable, &InputAlarmChannel::PortIndex),
    "InputAlarmChannel");
static_assert(FieldsAre<int32_t>(&MotionDetectAlarm::Enable, &MotionDetectAlarm::arming_flag,
    &MotionDetectAlarm::BlockCount, &MotionDetectAlarm::Sensitivity, &MotionDetectAlarm::AlarmThreshold,
    &MotionDetectAlarm::DayNightSwitch, &MotionDetectAlarm::NightSensitivity,
    &MotionDetectAlarm::NightAlarmThreshold), "MotionDetectAlarm");
static_assert(FieldsAre<CfgTimeOfDay>(&MotionDetectAlarm::NightStartTime,
    &MotionDetectAlarm::NightEndTime), "MotionDetectAlarm");
static_assert(FieldsAre<int32_t>(&VideoLostAlarm::Enable), "VideoLostAlarm");
static_assert(FieldsAre<int32_t>(&VideoCoverAlarm::Enable, &VideoCoverAlarm::Sensitivity,
    &VideoCoverAlarm::threadhold_second, &VideoCoverAlarm::backgroundUpdateSecond), "VideoCoverAlarm");
static_assert(FieldsAre<int32_t>(&StorageFullAlarm::Enable, &StorageFullAlarm::Threshold),
    "StorageFullAlarm");
static_assert(FieldsAre<int32_t>(&OutPutAlarm::count), "OutPutAlarm");
static_assert(FieldsAre<int32_t>(&OutputAlarmChannel::PortIndex, &OutputAlarmChannel::Duration),
    "OutputAlarmChannel");
static_assert(FieldsAre<int32_t>(&TempHumidityAlarm::temp_enable, &TempHumidityAlarm::temp_upper_limit,
    &TempHumidityAlarm::temp_lower_limit, &TempHumidityAlarm::temp_range_lower,
    &TempHumidityAlarm::temp_range_upper, &TempHumidityAlarm::humidity_enable,
    &TempHumidityAlarm::humidity_upper_limit, &TempHumidityAlarm::humidity_lower_limit,
    &TempHumidityAlarm::humidity_range_lower, &TempHumidityAlarm::humidity_range_upper,
    &TempHumidityAlarm::voc_enable, &TempHumidityAlarm::voc_good, &TempHumidityAlarm::voc_TracePollution,
    &TempHumidityAlarm::voc_LightPollution, &TempHumidityAlarm::voc_ModeratePollution,
    &TempHumidityAlarm::voc_HeavyPollution), "TempHumidityAlarm");
static_assert(FieldsAre<int32_t>(&SMSAlarm::enable, &SMSAlarm::min_interval, &SMSAlarm::playresult),
    "SMSAlarm");
static_assert(FieldsAre<int32_t>(&RecordCommonConfig::LocalEnable, &RecordCommonConfig::RemoteEnable,
    &RecordCommonConfig::RecordFileSize, &RecordCommonConfig::recordFileKeeyDays,
    &RecordCommonConfig::timelapseEnable, &RecordCommonConfig::timelapseSec,
    &RecordCommonConfig::timelapseFps, &RecordCommonConfig::timelapseFileSize), "RecordCommonConfig");
static_assert(FieldsAre<int32_t>(&ScheduleRecordConfig::Stream, &ScheduleRecordConfig::LocalStore,
    &ScheduleRecordConfig::RemoteStore, &ScheduleRecordConfig::JpegInterval,
    &ScheduleRecordConfig::FtpUpload, &ScheduleRecordConfig::EmailUpload), "ScheduleRecordConfig");
static_assert(FieldsAre<int32_t>(&AlarmRecordConfig::Stream, &AlarmRecordConfig::PreRecordTime,
    &AlarmRecordConfig::RecordTime, &AlarmRecordConfig::LocalStore, &AlarmRecordConfig::RemoteStore,
    &AlarmRecordConfig::FtpUpload, &AlarmRecordConfig::EmailUpload, &AlarmRecordConfig::StopNoAlarm),
    "AlarmRecordConfig");
static_assert(FieldsAre<uint32_t>(&AlarmRecordConfig::alarmbits), "AlarmRecordConfig");
static_assert(FieldsAre<int16_t>(&AlarmCaptureConfig::PreTakeTime, &AlarmCaptureConfig::sendoutInterval),
    "AlarmCaptureConfig");
static_assert(FieldsAre<int32_t>(&AlarmCaptureConfig::TotalTakeTime, &AlarmCaptureConfig::LocalStore,
    &AlarmCaptureConfig::RemoteStore, &AlarmCaptureConfig::FtpUpload, &AlarmCaptureConfig::EmailUpload,
    &AlarmCaptureConfig::StopNoAlarm, &AlarmCaptureConfig::Stream), "AlarmCaptureConfig");
static_assert(FieldsAre<uint32_t>(&AlarmCaptureConfig::alarmbits), "AlarmCaptureConfig");
static_assert(FieldsAre<int32_t>(&FTPConfig::Index, &FTPConfig::ServerPort, &FTPConfig::FileSize),
    "FTPConfig");
static_assert(FieldsAre<int32_t>(&SMTPList::ServerPort, &SMTPList::Auth), "SMTPList");
static_assert(FieldsAre<int32_t>(&SMTPConfig::Index), "SMTPConfig");
static_assert(FieldsAre<int32_t>(&PlatformConfig::Enable), "PlatformConfig");
static_assert(FieldsAre<uint16_t>(&PlatformConfig::Port, &PlatformConfig::keyPressTimeLen), "PlatformConfig");
static_assert(FieldsAre<uint8_t>(&PlatformConfig::PlayTone, &PlatformConfig::InRingTimes,
    &PlatformConfig::reserved), "PlatformConfig");
static_assert(FieldsAre<int32_t>(&PlatformRegResult::RegResult), "PlatformRegResult");
static_assert(FieldsAre<int32_t>(&GB28181Config::Enable, &GB28181Config::nstreams,
    &GB28181Config::nChannelNum, &GB28181Config::hcPort, &GB28181Config::lcPort), "GB28181Config");
static_assert(FieldsAre<int32_t>(&MediaStreamConfig::enable_rtsp, &MediaStreamConfig::Auth,
    &MediaStreamConfig::RTPOverRTSP, &MediaStreamConfig::VideoPort, &MediaStreamConfig::enable_comm,
    &MediaStreamConfig::PTZPort, &MediaStreamConfig::enable_onvif, &MediaStreamConfig::enable_web,
    &MediaStreamConfig::OnvifAuth, &MediaStreamConfig::WEBPort, &MediaStreamConfig::httpsPort,
    &MediaStreamConfig::h5Port, &MediaStreamConfig::enable_hik, &MediaStreamConfig::enable_dh,
    &MediaStreamConfig::enable_tst, &MediaStreamConfig::enable_rtmp, &MediaStreamConfig::rtmp_type),
    "MediaStreamConfig");
static_assert(FieldsAre<uint16_t>(&MediaStreamConfig::hik_port, &MediaStreamConfig::dh_port,
    &MediaStreamConfig::rtmp_port, &MediaStreamConfig::Multicast0_port,
    &MediaStreamConfig::Multicast1_port), "MediaStreamConfig");
static_assert(FieldsAre<int16_t>(&MediaStreamConfig::hik_auth, &MediaStreamConfig::dh_auth,
    &MediaStreamConfig::streamno, &MediaStreamConfig::Multicast0_enable,
    &MediaStreamConfig::Multicast1_enable), "MediaStreamConfig");
static_assert(FieldsAre<uint32_t>(&MediaStreamConfig::Multicast0_IP, &MediaStreamConfig::Multicast1_IP),
    "MediaStreamConfig");

TEST(ConfigSectionsLayout, BuildingBlocks) {
    ExpectLayout({
        SIZE_CASE(CfgTimeOfDay, 3),
        SIZE_CASE(CfgTimeSpan, 6),
        OFF_CASE(CfgTimeSpan, end.second, 5),
        SIZE_CASE(TimeSpanCfg, 28),
        OFF_CASE(TimeSpanCfg, day0, 0),
        OFF_CASE(TimeSpanCfg, day3, 12),
        OFF_CASE(TimeSpanCfg, day6, 24),
        SIZE_CASE(TimeSpanList, 1068),
        SIZE_CASE(TimeSpanDay, 152),
        OFF_CASE(TimeSpanList, day[0].Day, 4),
        OFF_CASE(TimeSpanList, day[0].span_num, 8),
        OFF_CASE(TimeSpanList, day[0].span[0], 12),
        OFF_CASE(TimeSpanList, day[0].span[23].end.second, 155),
        OFF_CASE(TimeSpanList, day[6].span[23].end.second, 1067),
        SIZE_CASE(ArmingStruct, 32),
        OFF_CASE(ArmingStruct, flag, 0),
        OFF_CASE(ArmingStruct, timespan_num, 4),
        OFF_CASE(ArmingStruct, timespan[0], 8),
        OFF_CASE(ArmingStruct, timespan[3].end.second, 31),
        SIZE_CASE(AlarmOutputAction, 36),
        OFF_CASE(AlarmOutputAction, port[0].Enable, 4),
        OFF_CASE(AlarmOutputAction, port[0].PortIndex, 8),
        OFF_CASE(AlarmOutputAction, port[1].Enable, 12),
        OFF_CASE(AlarmOutputAction, port[2].PortIndex, 24),
        OFF_CASE(AlarmOutputAction, port[3].Enable, 28),
        OFF_CASE(AlarmOutputAction, port[3].PortIndex, 32),
        SIZE_CASE(AlarmOutputActionMarked, 36),
        OFF_CASE(AlarmOutputActionMarked, mark, 4),
        OFF_CASE(AlarmOutputActionMarked, Enable, 8),
        OFF_CASE(AlarmOutputActionMarked, PortIndex, 12),
        OFF_CASE(AlarmOutputActionMarked, TriggerType, 16),
        OFF_CASE(AlarmOutputActionMarked, Duration, 20),
        SIZE_CASE(PTZAction, 128),
        OFF_CASE(PTZAction, ActionType, 4),
        OFF_CASE(PTZAction, Interval, 36),
        OFF_CASE(PTZAction, Duration, 40),
        OFF_CASE(PTZAction, PositionNum, 44),
        OFF_CASE(PTZAction, PositionIndex[0], 48),
        OFF_CASE(PTZAction, PositionIndex[19], 124),
        SIZE_CASE(AudioPlayAction, 168),
        OFF_CASE(AudioPlayAction, arming, 0),
        OFF_CASE(AudioPlayAction, Times, 32),
        OFF_CASE(AudioPlayAction, Intervel, 36),
        OFF_CASE(AudioPlayAction, FileName, 40),
        SIZE_CASE(_VQ_POINT_S, 8),
        SIZE_CASE(_Polygon, 84),
        OFF_CASE(_Polygon, point[9].y, 76),
        OFF_CASE(_Polygon, PointCnt, 80),
    });
}

TEST(ConfigSectionsLayout, AlarmRecords) {
    ExpectLayout({
        SIZE_CASE(PdAlarm, 492),
        OFF_CASE(PdAlarm, arming_flag, 4),
        OFF_CASE(PdAlarm, Type, 8),
        OFF_CASE(PdAlarm, xPos, 12),
        OFF_CASE(PdAlarm, yPos, 16),
        OFF_CASE(PdAlarm, width, 20),
        OFF_CASE(PdAlarm, height, 24),
        OFF_CASE(PdAlarm, drawrect, 28),
        OFF_CASE(PdAlarm, draw_human, 29),
        OFF_CASE(PdAlarm, track_human, 30),
        OFF_CASE(PdAlarm, rect_twinkle, 31),
        OFF_CASE(PdAlarm, auto_zoom, 32),
        OFF_CASE(PdAlarm, gunball_track_mode, 33),
        OFF_CASE(PdAlarm, output_action, 36),
        OFF_CASE(PdAlarm, audio_play, 72),
        OFF_CASE(PdAlarm, light_twinkle, 240),
        OFF_CASE(PdAlarm, notify_alarmserver, 272),
        OFF_CASE(PdAlarm, alarm_led, 304),
        OFF_CASE(PdAlarm, alarm_push, 336),
        OFF_CASE(PdAlarm, time_span, 368),
        OFF_CASE(PdAlarm, Threshold, 396),
        OFF_CASE(PdAlarm, Sensitivity, 400),
        OFF_CASE(PdAlarm, minTargetRate, 404),
        OFF_CASE(PdAlarm, nonMotionFilter, 406),
        OFF_CASE(PdAlarm, polygon, 408),

        SIZE_CASE(VideoGateAlarm, 500),
        SIZE_CASE(VideoGateLine, 32),
        OFF_CASE(VideoGateAlarm, line[0].Enable, 8),
        OFF_CASE(VideoGateAlarm, line[0].sensitivity, 12),
        OFF_CASE(VideoGateAlarm, line[0].type, 16),
        OFF_CASE(VideoGateAlarm, line[0].fromx, 20),
        OFF_CASE(VideoGateAlarm, line[0].toy, 32),
        OFF_CASE(VideoGateAlarm, line[0].direction, 36),
        OFF_CASE(VideoGateAlarm, line[3].direction, 132),
        OFF_CASE(VideoGateAlarm, drawrect, 136),
        OFF_CASE(VideoGateAlarm, draw_target, 137),
        OFF_CASE(VideoGateAlarm, light_twinkle, 140),
        OFF_CASE(VideoGateAlarm, notify_alarmserver, 172),
        OFF_CASE(VideoGateAlarm, alarm_led, 204),
        OFF_CASE(VideoGateAlarm, alarm_push, 236),
        OFF_CASE(VideoGateAlarm, output_action, 268),
        OFF_CASE(VideoGateAlarm, audio_play, 304),
        OFF_CASE(VideoGateAlarm, time_span, 472),

        SIZE_CASE(VideoRegionAiAlarm, 516),
        SIZE_CASE(VideoRegionAiRule, 20),
        OFF_CASE(VideoRegionAiAlarm, polygon, 8),
        OFF_CASE(VideoRegionAiAlarm, rule[0].enable, 92),
        OFF_CASE(VideoRegionAiAlarm, rule[0].type_filter, 100),
        OFF_CASE(VideoRegionAiAlarm, rule[0].stayseconds, 108),
        OFF_CASE(VideoRegionAiAlarm, rule[2].stayseconds, 148),
        OFF_CASE(VideoRegionAiAlarm, drawrect, 152),
        OFF_CASE(VideoRegionAiAlarm, draw_target, 153),
        OFF_CASE(VideoRegionAiAlarm, light_twinkle, 156),
        OFF_CASE(VideoRegionAiAlarm, notify_alarmserver, 188),
        OFF_CASE(VideoRegionAiAlarm, alarm_led, 220),
        OFF_CASE(VideoRegionAiAlarm, alarm_push, 252),
        OFF_CASE(VideoRegionAiAlarm, output_action, 284),
        OFF_CASE(VideoRegionAiAlarm, audio_play, 320),
        OFF_CASE(VideoRegionAiAlarm, time_span, 488),

        SIZE_CASE(FaceDetectAlarm, 268),
        OFF_CASE(FaceDetectAlarm, xPos, 8),
        OFF_CASE(FaceDetectAlarm, height, 20),
        OFF_CASE(FaceDetectAlarm, drawrect, 24),
        OFF_CASE(FaceDetectAlarm, output_action, 28),
        OFF_CASE(FaceDetectAlarm, audio_play, 64),
        OFF_CASE(FaceDetectAlarm, time_span, 232),
        OFF_CASE(FaceDetectAlarm, Threshold, 260),
        OFF_CASE(FaceDetectAlarm, Sensitivity, 264),

        SIZE_CASE(LprAlarm, 232),
        OFF_CASE(LprAlarm, drawrect, 8),
        OFF_CASE(LprAlarm, draw_target, 9),
        OFF_CASE(LprAlarm, drawosd, 10),
        OFF_CASE(LprAlarm, playvoice, 11),
        OFF_CASE(LprAlarm, notify_alarmserver, 12),
        OFF_CASE(LprAlarm, alarm_push, 44),
        OFF_CASE(LprAlarm, time_span, 76),
        OFF_CASE(LprAlarm, Sensitivity, 104),
        OFF_CASE(LprAlarm, polygon, 108),
        OFF_CASE(LprAlarm, detectionmode, 192),
        OFF_CASE(LprAlarm, actionInterval, 196),
        OFF_CASE(LprAlarm, snapQuality, 200),

        SIZE_CASE(FlameAndFlumesAlarm, 496),
        OFF_CASE(FlameAndFlumesAlarm, time_span, 8),
        OFF_CASE(FlameAndFlumesAlarm, polygon, 36),
        OFF_CASE(FlameAndFlumesAlarm, Sensitivity, 120),
        OFF_CASE(FlameAndFlumesAlarm, actionInterval, 124),
        OFF_CASE(FlameAndFlumesAlarm, snapQuality, 128),
        OFF_CASE(FlameAndFlumesAlarm, drawrect, 160),
        OFF_CASE(FlameAndFlumesAlarm, draw_target, 161),
        OFF_CASE(FlameAndFlumesAlarm, output_action, 164),
        OFF_CASE(FlameAndFlumesAlarm, audio_play, 200),
        OFF_CASE(FlameAndFlumesAlarm, light_twinkle, 368),
        OFF_CASE(FlameAndFlumesAlarm, notify_alarmserver, 400),
        OFF_CASE(FlameAndFlumesAlarm, alarm_led, 432),
        OFF_CASE(FlameAndFlumesAlarm, alarm_push, 464),

        SIZE_CASE(AudioAlarm, 16),
        OFF_CASE(AudioAlarm, sensity_babycry, 4),
        OFF_CASE(AudioAlarm, enable_lsd, 8),
        OFF_CASE(AudioAlarm, sensity_lsd, 12),

        SIZE_CASE(InputAlarm, 2116),
        SIZE_CASE(InputAlarmChannel, 528),
        OFF_CASE(InputAlarm, channel[0].Enable, 4),
        OFF_CASE(InputAlarm, channel[0].PortIndex, 8),
        OFF_CASE(InputAlarmChannel, ChannelType, 8),
        OFF_CASE(InputAlarmChannel, TriggerType, 40),
        OFF_CASE(InputAlarmChannel, time_span, 72),
        OFF_CASE(InputAlarmChannel, output_action, 100),
        OFF_CASE(InputAlarmChannel, ptz_action, 136),
        OFF_CASE(InputAlarmChannel, audio_play, 264),
        OFF_CASE(InputAlarmChannel, light_twinkle, 432),
        OFF_CASE(InputAlarmChannel, notify_alarmserver, 464),
        OFF_CASE(InputAlarmChannel, notify_sms, 496),
        OFF_CASE(InputAlarm, channel[3], 4 + 3 * 528),

        SIZE_CASE(MotionDetectAlarm, 928),
        OFF_CASE(MotionDetectAlarm, arming_flag, 4),
        OFF_CASE(MotionDetectAlarm, time_span, 8),
        OFF_CASE(MotionDetectAlarm, BlockCount, 36),
        OFF_CASE(MotionDetectAlarm, BlockConfig, 40),
        OFF_CASE(MotionDetectAlarm, Sensitivity, 440),
        OFF_CASE(MotionDetectAlarm, AlarmThreshold, 444),
        OFF_CASE(MotionDetectAlarm, DayNightSwitch, 448),
        OFF_CASE(MotionDetectAlarm, NightSensitivity, 452),
        OFF_CASE(MotionDetectAlarm, NightAlarmThreshold, 456),
        OFF_CASE(MotionDetectAlarm, NightStartTime, 460),
        OFF_CASE(MotionDetectAlarm, NightEndTime, 463),
        OFF_CASE(MotionDetectAlarm, output_action, 468),
        OFF_CASE(MotionDetectAlarm, ptz_action, 504),
        OFF_CASE(MotionDetectAlarm, audio_play, 632),
        OFF_CASE(MotionDetectAlarm, light_twinkle, 800),
        OFF_CASE(MotionDetectAlarm, notify_alarmserver, 832),
        OFF_CASE(MotionDetectAlarm, alarm_led, 864),
        OFF_CASE(MotionDetectAlarm, alarm_push, 896),

        SIZE_CASE(VideoLostAlarm, 68),
        OFF_CASE(VideoLostAlarm, time_span, 4),
        OFF_CASE(VideoLostAlarm, output_action, 32),

        SIZE_CASE(VideoCoverAlarm, 248),
        OFF_CASE(VideoCoverAlarm, Sensitivity, 4),
        OFF_CASE(VideoCoverAlarm, threadhold_second, 8),
        OFF_CASE(VideoCoverAlarm, backgroundUpdateSecond, 12),
        OFF_CASE(VideoCoverAlarm, time_span, 16),
        OFF_CASE(VideoCoverAlarm, output_action, 44),
        OFF_CASE(VideoCoverAlarm, audio_play, 80),

        SIZE_CASE(StorageFullAlarm, 44),
        OFF_CASE(StorageFullAlarm, Threshold, 4),
        OFF_CASE(StorageFullAlarm, output_action, 8),

        SIZE_CASE(OutPutAlarm, 420),
        SIZE_CASE(OutputAlarmChannel, 104),
        OFF_CASE(OutPutAlarm, channel[0].PortIndex, 4),
        OFF_CASE(OutputAlarmChannel, arming, 4),
        OFF_CASE(OutputAlarmChannel, Duration, 36),
        OFF_CASE(OutputAlarmChannel, ChannelType, 40),
        OFF_CASE(OutputAlarmChannel, TriggerType, 72),
        OFF_CASE(OutPutAlarm, channel[3].TriggerType, 4 + 3 * 104 + 72),

        SIZE_CASE(TempHumidityAlarm, 100),
        OFF_CASE(TempHumidityAlarm, temp_upper_limit, 4),
        OFF_CASE(TempHumidityAlarm, temp_range_upper, 16),
        OFF_CASE(TempHumidityAlarm, humidity_enable, 20),
        OFF_CASE(TempHumidityAlarm, humidity_range_upper, 36),
        OFF_CASE(TempHumidityAlarm, voc_enable, 40),
        OFF_CASE(TempHumidityAlarm, voc_HeavyPollution, 60),
        OFF_CASE(TempHumidityAlarm, output_action, 64),

        SIZE_CASE(SMSAlarm, 204),
        OFF_CASE(SMSAlarm, min_interval, 4),
        OFF_CASE(SMSAlarm, playresult, 8),
        OFF_CASE(SMSAlarm, dstnumber, 12),
        OFF_CASE(SMSAlarm, content, 76),
    });
}

// The section table, and the output action areas at the section offsets
// that the conversion after reading walks.
TEST(ConfigSectionsLayout, AlarmConfig) {
    ExpectLayout({
        SIZE_CASE(AlarmConfig, 6648),
        OFF_CASE(AlarmConfig, video_pd, 0),
        OFF_CASE(AlarmConfig, video_gate, 492),
        OFF_CASE(AlarmConfig, video_region_ai, 992),
        OFF_CASE(AlarmConfig, face_detect, 1508),
        OFF_CASE(AlarmConfig, lpr, 1776),
        OFF_CASE(AlarmConfig, flame_and_flumes, 2008),
        OFF_CASE(AlarmConfig, audio_alarm, 2504),
        OFF_CASE(AlarmConfig, input_alarm, 2520),
        OFF_CASE(AlarmConfig, motion_detect_alarm, 4636),
        OFF_CASE(AlarmConfig, video_lost_alarm, 5564),
        OFF_CASE(AlarmConfig, video_cover_alarm, 5632),
        OFF_CASE(AlarmConfig, storage_full_alarm, 5880),
        OFF_CASE(AlarmConfig, output_alarm, 5924),
        OFF_CASE(AlarmConfig, temp_humidity, 6344),
        OFF_CASE(AlarmConfig, sms_alarm, 6444),

        OFF_CASE(AlarmConfig, input_alarm.channel[0].output_action, 2624),
        OFF_CASE(AlarmConfig, input_alarm.channel[1].output_action, 3152),
        OFF_CASE(AlarmConfig, input_alarm.channel[2].output_action, 3680),
        OFF_CASE(AlarmConfig, input_alarm.channel[3].output_action, 4208),
        OFF_CASE(AlarmConfig, motion_detect_alarm.output_action, 5104),
        OFF_CASE(AlarmConfig, video_lost_alarm.output_action, 5596),
        OFF_CASE(AlarmConfig, video_cover_alarm.output_action, 5676),
        OFF_CASE(AlarmConfig, storage_full_alarm.output_action, 5888),
        OFF_CASE(AlarmConfig, video_gate.output_action, 760),
        OFF_CASE(AlarmConfig, video_pd.output_action, 36),
        OFF_CASE(AlarmConfig, face_detect.output_action, 1536),
        OFF_CASE(AlarmConfig, sms_alarm.content[127], 6647),
    });
}

TEST(ConfigSectionsLayout, RecordConfig) {
    ExpectLayout({
        SIZE_CASE(RecordConfig, 964),
        OFF_CASE(RecordConfig, common, 0),
        OFF_CASE(RecordConfig, schedule_record, 576),
        OFF_CASE(RecordConfig, motion_detect_record, 692),
        OFF_CASE(RecordConfig, motion_detect_capture, 792),
        OFF_CASE(RecordConfig, input_alarm_record, 828),
        OFF_CASE(RecordConfig, input_alarm_capture, 928),

        SIZE_CASE(RecordCommonConfig, 576),
        OFF_CASE(RecordCommonConfig, RemoteEnable, 4),
        OFF_CASE(RecordCommonConfig, StorageSequence, 8),
        OFF_CASE(RecordCommonConfig, MountParam, 264),
        OFF_CASE(RecordCommonConfig, StoragePolicy, 520),
        OFF_CASE(RecordCommonConfig, RecordFileSize, 552),
        OFF_CASE(RecordCommonConfig, recordFileKeeyDays, 556),
        OFF_CASE(RecordCommonConfig, timelapseEnable, 560),
        OFF_CASE(RecordCommonConfig, timelapseSec, 564),
        OFF_CASE(RecordCommonConfig, timelapseFps, 568),
        OFF_CASE(RecordCommonConfig, timelapseFileSize, 572),

        SIZE_CASE(ScheduleRecordConfig, 116),
        OFF_CASE(ScheduleRecordConfig, FileFormat, 4),
        OFF_CASE(ScheduleRecordConfig, MediaType, 36),
        OFF_CASE(ScheduleRecordConfig, LocalStore, 68),
        OFF_CASE(ScheduleRecordConfig, RemoteStore, 72),
        OFF_CASE(ScheduleRecordConfig, schedule, 76),
        OFF_CASE(ScheduleRecordConfig, JpegInterval, 104),
        OFF_CASE(ScheduleRecordConfig, FtpUpload, 108),
        OFF_CASE(ScheduleRecordConfig, EmailUpload, 112),

        SIZE_CASE(AlarmRecordConfig, 100),
        OFF_CASE(AlarmRecordConfig, FileFormat, 4),
        OFF_CASE(AlarmRecordConfig, MediaType, 36),
        OFF_CASE(AlarmRecordConfig, PreRecordTime, 68),
        OFF_CASE(AlarmRecordConfig, RecordTime, 72),
        OFF_CASE(AlarmRecordConfig, LocalStore, 76),
        OFF_CASE(AlarmRecordConfig, RemoteStore, 80),
        OFF_CASE(AlarmRecordConfig, FtpUpload, 84),
        OFF_CASE(AlarmRecordConfig, EmailUpload, 88),
        OFF_CASE(AlarmRecordConfig, StopNoAlarm, 92),
        OFF_CASE(AlarmRecordConfig, alarmbits, 96),

        SIZE_CASE(AlarmCaptureConfig, 36),
        OFF_CASE(AlarmCaptureConfig, sendoutInterval, 2),
        OFF_CASE(AlarmCaptureConfig, TotalTakeTime, 4),
        OFF_CASE(AlarmCaptureConfig, LocalStore, 8),
        OFF_CASE(AlarmCaptureConfig, RemoteStore, 12),
        OFF_CASE(AlarmCaptureConfig, FtpUpload, 16),
        OFF_CASE(AlarmCaptureConfig, EmailUpload, 20),
        OFF_CASE(AlarmCaptureConfig, StopNoAlarm, 24),
        OFF_CASE(AlarmCaptureConfig, Stream, 28),
        OFF_CASE(AlarmCaptureConfig, alarmbits, 32),
    });
}

TEST(ConfigSectionsLayout, ServerConfig) {
    ExpectLayout({
        SIZE_CASE(ServerConfig, 5252),
        OFF_CASE(ServerConfig, ftp_list[0], 0),
        OFF_CASE(ServerConfig, ftp_list[3].FileSize, 3 * 588 + 584),
        OFF_CASE(ServerConfig, smtp_list, 2352),

        SIZE_CASE(FTPConfig, 588),
        OFF_CASE(FTPConfig, ServerIP, 4),
        OFF_CASE(FTPConfig, ServerPort, 68),
        OFF_CASE(FTPConfig, Username, 72),
        OFF_CASE(FTPConfig, Password, 200),
        OFF_CASE(FTPConfig, FilePath, 328),
        OFF_CASE(FTPConfig, FileSize, 584),

        SIZE_CASE(SMTPList, 2900),
        OFF_CASE(SMTPList, ServerPort, 64),
        OFF_CASE(SMTPList, Auth, 68),
        OFF_CASE(SMTPList, Username, 72),
        OFF_CASE(SMTPList, Password, 200),
        OFF_CASE(SMTPList, FromEmail, 328),
        OFF_CASE(SMTPList, receiver[0], 584),
        OFF_CASE(SMTPList, receiver[2].Subject, 584 + 2 * 772 + 516),

        SIZE_CASE(SMTPConfig, 772),
        OFF_CASE(SMTPConfig, ToEmail, 4),
        OFF_CASE(SMTPConfig, CcEmail, 260),
        OFF_CASE(SMTPConfig, Subject, 516),
    });
}

TEST(ConfigSectionsLayout, PlatformGb28181AndStreamAccess) {
    ExpectLayout({
        SIZE_CASE(PlatformConfig, 288),
        OFF_CASE(PlatformConfig, Server, 4),
        OFF_CASE(PlatformConfig, Port, 68),
        OFF_CASE(PlatformConfig, Username, 70),
        OFF_CASE(PlatformConfig, Password, 110),
        OFF_CASE(PlatformConfig, PlayTone, 152),
        OFF_CASE(PlatformConfig, InRingTimes, 153),
        OFF_CASE(PlatformConfig, reserved, 154),
        OFF_CASE(PlatformConfig, keyPressTimeLen, 156),
        OFF_CASE(PlatformConfig, FileName, 158),

        SIZE_CASE(PlatformRegResult, 164),
        OFF_CASE(PlatformRegResult, PlatDevID, 4),
        OFF_CASE(PlatformRegResult, reservedInfo, 36),

        SIZE_CASE(GB28181Config, 436),
        OFF_CASE(GB28181Config, nstreams, 4),
        OFF_CASE(GB28181Config, nChannelNum, 8),
        OFF_CASE(GB28181Config, hcId, 12),
        OFF_CASE(GB28181Config, hcIp, 44),
        OFF_CASE(GB28181Config, hcName, 76),
        OFF_CASE(GB28181Config, hcPwd, 140),
        OFF_CASE(GB28181Config, hcPort, 172),
        OFF_CASE(GB28181Config, lcId, 176),
        OFF_CASE(GB28181Config, lcName, 208),
        OFF_CASE(GB28181Config, lcPwd, 272),
        OFF_CASE(GB28181Config, lcPort, 304),
        OFF_CASE(GB28181Config, camId, 308),
        OFF_CASE(GB28181Config, alarmId, 340),
        OFF_CASE(GB28181Config, deviceName, 372),

        SIZE_CASE(MediaStreamConfig, 764),
        OFF_CASE(MediaStreamConfig, Auth, 4),
        OFF_CASE(MediaStreamConfig, RTPOverRTSP, 8),
        OFF_CASE(MediaStreamConfig, VideoPort, 12),
        OFF_CASE(MediaStreamConfig, enable_comm, 16),
        OFF_CASE(MediaStreamConfig, PTZPort, 20),
        OFF_CASE(MediaStreamConfig, enable_onvif, 24),
        OFF_CASE(MediaStreamConfig, enable_web, 28),
        OFF_CASE(MediaStreamConfig, OnvifAuth, 32),
        OFF_CASE(MediaStreamConfig, WEBPort, 36),
        OFF_CASE(MediaStreamConfig, httpsPort, 40),
        OFF_CASE(MediaStreamConfig, h5Port, 44),
        OFF_CASE(MediaStreamConfig, httpsCertificate, 48),
        OFF_CASE(MediaStreamConfig, httpsKey, 176),
        OFF_CASE(MediaStreamConfig, enable_hik, 304),
        OFF_CASE(MediaStreamConfig, hik_port, 308),
        OFF_CASE(MediaStreamConfig, hik_auth, 310),
        OFF_CASE(MediaStreamConfig, enable_dh, 312),
        OFF_CASE(MediaStreamConfig, dh_port, 316),
        OFF_CASE(MediaStreamConfig, dh_auth, 318),
        OFF_CASE(MediaStreamConfig, enable_tst, 320),
        OFF_CASE(MediaStreamConfig, enable_rtmp, 324),
        OFF_CASE(MediaStreamConfig, rtmp_server, 328),
        OFF_CASE(MediaStreamConfig, rtmp_port, 392),
        OFF_CASE(MediaStreamConfig, streamno, 394),
        OFF_CASE(MediaStreamConfig, rtmp_appname, 396),
        OFF_CASE(MediaStreamConfig, rtmp_streamid, 460),
        OFF_CASE(MediaStreamConfig, rtmp_type, 716),
        OFF_CASE(MediaStreamConfig, rtmp_schedule, 720),
        OFF_CASE(MediaStreamConfig, Multicast0_enable, 748),
        OFF_CASE(MediaStreamConfig, Multicast0_port, 750),
        OFF_CASE(MediaStreamConfig, Multicast0_IP, 752),
        OFF_CASE(MediaStreamConfig, Multicast1_enable, 756),
        OFF_CASE(MediaStreamConfig, Multicast1_port, 758),
        OFF_CASE(MediaStreamConfig, Multicast1_IP, 760),

        SIZE_CASE(TestWebSiteConfig, 196),
        OFF_CASE(TestWebSiteConfig, website_name2, 32),
        OFF_CASE(TestWebSiteConfig, website_name3, 64),
        OFF_CASE(TestWebSiteConfig, website_name4, 96),
    });
}

// Byte images as a peer on the camera reads them: little-endian, no hidden
// padding, the 16-bit and byte fields where the tables put them.
template <typename T>
std::vector<uint8_t> Bytes(const T& record) {
    std::vector<uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &record, sizeof(T));
    return out;
}

TEST(ConfigSectionsLayout, FieldBytesLandWhereTheTablesSay) {
    MediaStreamConfig ms;
    std::memset(&ms, 0, sizeof ms);
    ms.hik_port = 8000;
    ms.hik_auth = -2;
    ms.dh_port = 37777;
    ms.streamno = -1;
    ms.Multicast0_IP = 0xEF010203u;
    ms.Multicast1_port = 0xABCD;
    ms.rtmp_schedule.day6 = 0x00FFFFFFu;
    std::vector<uint8_t> b = Bytes(ms);
    EXPECT_EQ(b[308], 0x40);
    EXPECT_EQ(b[309], 0x1F);
    EXPECT_EQ(b[310], 0xFE);
    EXPECT_EQ(b[311], 0xFF);
    EXPECT_EQ(b[316], 0x91);
    EXPECT_EQ(b[317], 0x93);
    EXPECT_EQ(b[394], 0xFF);
    EXPECT_EQ(b[395], 0xFF);
    EXPECT_EQ(b[752], 0x03);
    EXPECT_EQ(b[755], 0xEF);
    EXPECT_EQ(b[758], 0xCD);
    EXPECT_EQ(b[759], 0xAB);
    EXPECT_EQ(b[744], 0xFF);
    EXPECT_EQ(b[747], 0x00);

    PlatformConfig pc;
    std::memset(&pc, 0, sizeof pc);
    pc.Port = 0x1234;
    pc.PlayTone = 7;
    pc.InRingTimes = 1;
    pc.reserved = 1;
    pc.keyPressTimeLen = 500;
    std::memset(pc.Password, 'p', sizeof pc.Password);
    b = Bytes(pc);
    EXPECT_EQ(b[68], 0x34);
    EXPECT_EQ(b[69], 0x12);
    EXPECT_EQ(b[149], 'p');
    EXPECT_EQ(b[150], 0);
    EXPECT_EQ(b[152], 7);
    EXPECT_EQ(b[153], 1);
    EXPECT_EQ(b[154], 1);
    EXPECT_EQ(b[156], 0xF4);
    EXPECT_EQ(b[157], 0x01);

    AlarmCaptureConfig cap;
    std::memset(&cap, 0, sizeof cap);
    cap.PreTakeTime = -3;
    cap.sendoutInterval = 0x0102;
    cap.alarmbits = RECORD_ALARMBITS_ALL;
    b = Bytes(cap);
    EXPECT_EQ(b[0], 0xFD);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(b[2], 0x02);
    EXPECT_EQ(b[3], 0x01);
    EXPECT_EQ(b[32], 0xFF);
    EXPECT_EQ(b[34], 0x0F);
    EXPECT_EQ(b[35], 0x00);

    MotionDetectAlarm md;
    std::memset(&md, 0, sizeof md);
    md.BlockCount = 22 + 18 * 65536;
    md.NightStartTime.hour = 19;
    md.NightStartTime.second = 5;
    md.NightEndTime.hour = 6;
    md.NightEndTime.second = 59;
    b = Bytes(md);
    EXPECT_EQ(b[36], 22);
    EXPECT_EQ(b[38], 18);
    EXPECT_EQ(b[460], 19);
    EXPECT_EQ(b[462], 5);
    EXPECT_EQ(b[463], 6);
    EXPECT_EQ(b[465], 59);

    ArmingStruct arm;
    std::memset(&arm, 0, sizeof arm);
    arm.flag = ARMING_TIMESPANS;
    arm.timespan_num = 1;
    arm.timespan[1].end.hour = 23;
    arm.timespan[1].end.minute = 59;
    arm.timespan[1].end.second = 58;
    b = Bytes(arm);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(b[8 + 6 + 3], 23);
    EXPECT_EQ(b[8 + 6 + 4], 59);
    EXPECT_EQ(b[8 + 6 + 5], 58);
}

// Both forms of an output action area share one 36-byte area: the mark sits
// where the output-channel form keeps the enable of port 1.
TEST(ConfigSectionsLayout, MarkedOutputActionOverlaysChannelForm) {
    AlarmOutputActionMarked marked;
    std::memset(&marked, 0, sizeof marked);
    marked.form = 1;
    marked.mark = OUTPUT_ACTION_MARK;
    marked.Enable = 1;
    marked.PortIndex = 3;
    marked.TriggerType = 0;
    marked.Duration = 20;

    AlarmOutputAction area;
    std::memcpy(&area, &marked, sizeof area);
    EXPECT_EQ(area.count, 1);
    EXPECT_EQ(static_cast<uint32_t>(area.port[0].Enable), OUTPUT_ACTION_MARK);
    EXPECT_EQ(area.port[0].PortIndex, 1);  // marked Enable
    EXPECT_EQ(area.port[1].Enable, 3);     // marked PortIndex
    EXPECT_EQ(area.port[1].PortIndex, 0);  // marked trigger type
    EXPECT_EQ(area.port[2].Enable, 20);    // marked Duration

    std::vector<uint8_t> b = Bytes(area);
    EXPECT_EQ(b[4], 0xDD);
    EXPECT_EQ(b[5], 0xCC);
    EXPECT_EQ(b[6], 0xBB);
    EXPECT_EQ(b[7], 0xAA);
}

}  // namespace
