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

using layouttest::FieldsAre;

// The parts are unsigned bytes, so a negative part wraps: the text "-1:+9:99" is read back with
// hour 255. With no wider member, a time takes three bytes and needs no alignment, which the
// offsets of CfgTimeSpan below rely on.
static_assert(FieldsAre<uint8_t>(&CfgTimeOfDay::hour, &CfgTimeOfDay::minute, &CfgTimeOfDay::second),
    "CfgTimeOfDay");
static_assert(FieldsAre<uint32_t>(&TimeSpanCfg::day0, &TimeSpanCfg::day1, &TimeSpanCfg::day2,
    &TimeSpanCfg::day3, &TimeSpanCfg::day4, &TimeSpanCfg::day5, &TimeSpanCfg::day6), "TimeSpanCfg");
// The entry count is signed and sits ahead of the day array, which is why day[0] starts at offset
// 4 rather than 0.
static_assert(FieldsAre<int32_t>(&TimeSpanList::day_num), "TimeSpanList");
static_assert(FieldsAre<int32_t>(&TimeSpanDay::Day, &TimeSpanDay::span_num), "TimeSpanDay");
static_assert(FieldsAre<CfgTimeOfDay>(&CfgTimeSpan::start, &CfgTimeSpan::end), "CfgTimeSpan");
static_assert(FieldsAre<int32_t>(&ArmingStruct::flag, &ArmingStruct::timespan_num), "ArmingStruct");
static_assert(FieldsAre<int32_t>(&AlarmOutputAction::count), "AlarmOutputAction");
static_assert(FieldsAre<int32_t>(&OutputChannelAction::Enable, &OutputChannelAction::PortIndex),
    "OutputChannelAction");
// Fields are grouped here by type, not by position. The unsigned mark, checked in the next
// assertion, lies between form and Enable in memory, as the overlay test at the end shows.
static_assert(FieldsAre<int32_t>(&AlarmOutputActionMarked::form, &AlarmOutputActionMarked::Enable,
    &AlarmOutputActionMarked::PortIndex, &AlarmOutputActionMarked::TriggerType,
    &AlarmOutputActionMarked::Duration), "AlarmOutputActionMarked");
// The mark needs an unsigned type because its top bit is set; held in an int32_t it reads as a
// negative number.
static_assert(FieldsAre<uint32_t>(&AlarmOutputActionMarked::mark), "AlarmOutputActionMarked");
static_assert(FieldsAre<int32_t>(&PTZAction::Enable, &PTZAction::Interval, &PTZAction::Duration,
    &PTZAction::PositionNum), "PTZAction");
// The array type is spelled out whole, so the count of 20 positions is part of the check and not
// just the element type.
static_assert(FieldsAre<int32_t[20]>(&PTZAction::PositionIndex), "PTZAction");
static_assert(FieldsAre<int32_t>(&AudioPlayAction::Times, &AudioPlayAction::Intervel), "AudioPlayAction");
static_assert(FieldsAre<int32_t>(&_Polygon::PointCnt), "_Polygon");
static_assert(FieldsAre<int32_t>(&_VQ_POINT_S::x, &_VQ_POINT_S::y), "_VQ_POINT_S");
static_assert(FieldsAre<int32_t>(&PdAlarm::Enable, &PdAlarm::arming_flag, &PdAlarm::Type, &PdAlarm::xPos,
    &PdAlarm::yPos, &PdAlarm::width, &PdAlarm::height, &PdAlarm::Threshold, &PdAlarm::Sensitivity),
    "PdAlarm");
// These switches are single bytes while Enable and arming_flag are 32-bit. Code that writes one of
// them through an int32_t would overwrite its neighbours.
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
// Here drawrect is a 32-bit integer, while PdAlarm, VideoGateAlarm, VideoRegionAiAlarm, LprAlarm
// and FlameAndFlumesAlarm keep a field of that name as one byte. Code shared between the alarm
// kinds must not assume one width.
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
// Both night times are three-byte values placed back to back, so the end time starts at an odd
// offset: 460 for the start, 463 for the end.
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
// The alarm selection is a bit mask, so it is unsigned; the same field in AlarmCaptureConfig has
// the same type, and both can hold the same mask constant.
static_assert(FieldsAre<uint32_t>(&AlarmRecordConfig::alarmbits), "AlarmRecordConfig");
// The two 16-bit fields share the first four bytes of the record. Widening either one would shift
// what follows, including alarmbits at offset 32.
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
// Port is unsigned 16-bit here, whereas FTPConfig, SMTPList and GB28181Config keep their ports as
// int32_t. A value copied from one of those is cut to its low 16 bits.
static_assert(FieldsAre<uint16_t>(&PlatformConfig::Port, &PlatformConfig::keyPressTimeLen), "PlatformConfig");
static_assert(FieldsAre<uint8_t>(&PlatformConfig::PlayTone, &PlatformConfig::InRingTimes,
    &PlatformConfig::reserved), "PlatformConfig");
static_assert(FieldsAre<int32_t>(&PlatformRegResult::RegResult), "PlatformRegResult");
static_assert(FieldsAre<int32_t>(&GB28181Config::Enable, &GB28181Config::nstreams,
    &GB28181Config::nChannelNum, &GB28181Config::hcPort, &GB28181Config::lcPort), "GB28181Config");
// Port fields in this record come in two widths: VideoPort, PTZPort, WEBPort, httpsPort and h5Port
// are 32-bit, while hik_port, dh_port, rtmp_port and the multicast ports in the next assertion are
// 16-bit.
static_assert(FieldsAre<int32_t>(&MediaStreamConfig::enable_rtsp, &MediaStreamConfig::Auth,
    &MediaStreamConfig::RTPOverRTSP, &MediaStreamConfig::VideoPort, &MediaStreamConfig::enable_comm,
    &MediaStreamConfig::PTZPort, &MediaStreamConfig::enable_onvif, &MediaStreamConfig::enable_web,
    &MediaStreamConfig::OnvifAuth, &MediaStreamConfig::WEBPort, &MediaStreamConfig::httpsPort,
    &MediaStreamConfig::h5Port, &MediaStreamConfig::enable_hik, &MediaStreamConfig::enable_dh,
    &MediaStreamConfig::enable_tst, &MediaStreamConfig::enable_rtmp, &MediaStreamConfig::rtmp_type),
    "MediaStreamConfig");
// Unsigned matters for these ports: 37777, used for dh_port in the byte test, is above the int16_t
// maximum of 32767 and would turn negative.
static_assert(FieldsAre<uint16_t>(&MediaStreamConfig::hik_port, &MediaStreamConfig::dh_port,
    &MediaStreamConfig::rtmp_port, &MediaStreamConfig::Multicast0_port,
    &MediaStreamConfig::Multicast1_port), "MediaStreamConfig");
// These stay signed so that they can carry negative values; the byte test stores -2 in hik_auth
// and -1 in streamno.
static_assert(FieldsAre<int16_t>(&MediaStreamConfig::hik_auth, &MediaStreamConfig::dh_auth,
    &MediaStreamConfig::streamno, &MediaStreamConfig::Multicast0_enable,
    &MediaStreamConfig::Multicast1_enable), "MediaStreamConfig");
static_assert(FieldsAre<uint32_t>(&MediaStreamConfig::Multicast0_IP, &MediaStreamConfig::Multicast1_IP),
    "MediaStreamConfig");

// The end time starts at 3 and its second is two bytes further, giving 5. A span is therefore six
// bytes with no gap between its two times.
LAYOUT_AT(CfgTimeSpan, end.second, 5);
LAYOUT_AT(TimeSpanList, day[0].Day, 4);
LAYOUT_AT(TimeSpanList, day[0].span_num, 8);
LAYOUT_AT(TimeSpanList, day[0].span[0], 12);
// The last of 24 spans: 12 + 23 * 6 + 5 = 155. A day thus takes 8 bytes of header and 144 of
// spans, 152 in all.
LAYOUT_AT(TimeSpanList, day[0].span[23].end.second, 155);
// Six days further on, 155 + 6 * 152 = 1067. Checking the last byte of the last element catches a
// change in either array length or element size that the first offsets would miss.
LAYOUT_AT(TimeSpanList, day[6].span[23].end.second, 1067);
LAYOUT_AT(ArmingStruct, timespan[0], 8);
// Four spans fit after the two integers: 8 + 3 * 6 + 5 = 31.
LAYOUT_AT(ArmingStruct, timespan[3].end.second, 31);
LAYOUT_AT(AlarmOutputAction, port[0].Enable, 4);
LAYOUT_AT(AlarmOutputAction, port[0].PortIndex, 8);
LAYOUT_AT(AlarmOutputAction, port[1].Enable, 12);
// Each port entry is an Enable and PortIndex pair of 8 bytes after the count, so port 2 has its
// index at 4 + 2 * 8 + 4 = 24.
LAYOUT_AT(AlarmOutputAction, port[2].PortIndex, 24);
LAYOUT_AT(AlarmOutputAction, port[3].Enable, 28);
LAYOUT_AT(AlarmOutputAction, port[3].PortIndex, 32);
LAYOUT_AT(PTZAction, PositionIndex[0], 48);
// The last position is 19 four-byte steps after the first: 48 + 76 = 124.
LAYOUT_AT(PTZAction, PositionIndex[19], 124);
// With y four bytes into an 8-byte point, 9 * 8 + 4 = 76 puts the points at the very start of the
// record, leaving no room for PointCnt ahead of them.
LAYOUT_AT(_Polygon, point[9].y, 76);


LAYOUT_AT(VideoGateAlarm, line[0].Enable, 8);
LAYOUT_AT(VideoGateAlarm, line[0].sensitivity, 12);
LAYOUT_AT(VideoGateAlarm, line[0].type, 16);
LAYOUT_AT(VideoGateAlarm, line[0].fromx, 20);
LAYOUT_AT(VideoGateAlarm, line[0].toy, 32);
LAYOUT_AT(VideoGateAlarm, line[0].direction, 36);
// Lines are 32 bytes apart, the size of their eight 4-byte fields, so 36 + 3 * 32 = 132.
LAYOUT_AT(VideoGateAlarm, line[3].direction, 132);

LAYOUT_AT(VideoRegionAiAlarm, rule[0].enable, 92);
LAYOUT_AT(VideoRegionAiAlarm, rule[0].type_filter, 100);
LAYOUT_AT(VideoRegionAiAlarm, rule[0].stayseconds, 108);
// Rules are 20 bytes apart, five 4-byte fields each: 108 + 2 * 20 = 148.
LAYOUT_AT(VideoRegionAiAlarm, rule[2].stayseconds, 148);

LAYOUT_AT(InputAlarm, channel[0].Enable, 4);
LAYOUT_AT(InputAlarm, channel[0].PortIndex, 8);
// The channel size of 528 is also the step between the output_action offsets of the four input
// channels in AlarmConfig below, so the two sets must change together.
LAYOUT_AT(InputAlarm, channel[3], 4 + 3 * 528);

LAYOUT_AT(OutPutAlarm, channel[0].PortIndex, 4);
LAYOUT_AT(OutPutAlarm, channel[3].TriggerType, 4 + 3 * 104 + 72);

// The section table, and the output action areas at the section offsets
// that the conversion after reading walks.

LAYOUT_AT(AlarmConfig, input_alarm.channel[0].output_action, 2624);
// One input channel after the previous area: 2624 + 528 = 3152, and the next two follow at the
// same step.
LAYOUT_AT(AlarmConfig, input_alarm.channel[1].output_action, 3152);
LAYOUT_AT(AlarmConfig, input_alarm.channel[2].output_action, 3680);
LAYOUT_AT(AlarmConfig, input_alarm.channel[3].output_action, 4208);
LAYOUT_AT(AlarmConfig, motion_detect_alarm.output_action, 5104);
LAYOUT_AT(AlarmConfig, video_lost_alarm.output_action, 5596);
LAYOUT_AT(AlarmConfig, video_cover_alarm.output_action, 5676);
LAYOUT_AT(AlarmConfig, storage_full_alarm.output_action, 5888);
// The list is not in memory order: the areas of video_pd, video_gate and face_detect all lie
// before those of the input channels.
LAYOUT_AT(AlarmConfig, video_gate.output_action, 760);
LAYOUT_AT(AlarmConfig, video_pd.output_action, 36);
LAYOUT_AT(AlarmConfig, face_detect.output_action, 1536);
// This is no output action area. It pins the last byte of the message text, and with it whatever
// would shift the sections in front.
LAYOUT_AT(AlarmConfig, sms_alarm.content[127], 6647);


LAYOUT_AT(ServerConfig, ftp_list[0], 0);
// FileSize fills the last four bytes of each 588-byte server entry, since 584 + 4 = 588.
LAYOUT_AT(ServerConfig, ftp_list[3].FileSize, 3 * 588 + 584);

LAYOUT_AT(SMTPList, receiver[0], 584);
// Receivers are 772 bytes apart and start at 584, with the subject 516 bytes into each one.
LAYOUT_AT(SMTPList, receiver[2].Subject, 584 + 2 * 772 + 516);


// Byte images as a peer on the camera reads them: little-endian, no hidden
// padding, the 16-bit and byte fields where the tables put them.
template <typename T>
std::vector<uint8_t> Bytes(const T& record) {
    // The buffer spans the whole record, padding included. Callers clear the record with memset
    // first, so that bytes they do not set have a known value.
    std::vector<uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &record, sizeof(T));
    return out;
}

TEST(ConfigSectionsLayout, FieldBytesLandWhereTheTablesSay) {
    MediaStreamConfig ms;
    // Clearing comes before the fields are set; otherwise bytes of the local that nobody assigns
    // would be indeterminate.
    std::memset(&ms, 0, sizeof ms);
    ms.hik_port = 8000;
    ms.hik_auth = -2;
    ms.dh_port = 37777;
    ms.streamno = -1;
    ms.Multicast0_IP = 0xEF010203u;
    ms.Multicast1_port = 0xABCD;
    // The low three bytes are set and the top one is clear, so checking 0xFF at 744 and 0x00 at
    // 747 shows both the place and the byte order.
    ms.rtmp_schedule.day6 = 0x00FFFFFFu;
    std::vector<uint8_t> b = Bytes(ms);
    // 8000 is 0x1F40, so the low byte 0x40 comes first and 0x1F second.
    EXPECT_EQ(b[308], 0x40);
    EXPECT_EQ(b[309], 0x1F);
    // -2 in 16 bits is 0xFFFE, stored as FE FF directly after the port.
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
    // Every byte is filled, with no terminator, so that the end of the array becomes visible: 149
    // still holds 'p' and 150 is zero.
    std::memset(pc.Password, 'p', sizeof pc.Password);
    b = Bytes(pc);
    EXPECT_EQ(b[68], 0x34);
    EXPECT_EQ(b[69], 0x12);
    EXPECT_EQ(b[149], 'p');
    EXPECT_EQ(b[150], 0);
    EXPECT_EQ(b[152], 7);
    EXPECT_EQ(b[153], 1);
    EXPECT_EQ(b[154], 1);
    // 500 is 0x01F4; it begins at 156, leaving byte 155 between it and the last of the three byte
    // fields.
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
    // The third byte of the mask is 0x0F and the fourth is 0, so the constant has no bit above bit
    // 19.
    EXPECT_EQ(b[34], 0x0F);
    EXPECT_EQ(b[35], 0x00);

    MotionDetectAlarm md;
    std::memset(&md, 0, sizeof md);
    // Two numbers are packed into one integer, 22 in the low half and 18 in the high half, so they
    // show up at bytes 36 and 38.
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
    // Slot 1 is filled although timespan_num is 1: the slots have fixed places whatever the count,
    // and the second one proves the six-byte step. Its end time begins at 8 + 6 + 3 = 17.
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
    // The copy length is that of the destination, so it relies on the marked form being no smaller
    // than the channel form.
    std::memcpy(&area, &marked, sizeof area);
    // The form value lands on the port count and looks like an ordinary count of one, so this
    // field alone cannot tell the two forms apart; the mark does.
    EXPECT_EQ(area.count, 1);
    // The cast undoes the signed view: the same bits read through the int32_t Enable are negative.
    EXPECT_EQ(static_cast<uint32_t>(area.port[0].Enable), OUTPUT_ACTION_MARK);
    EXPECT_EQ(area.port[0].PortIndex, 1);  // marked Enable
    EXPECT_EQ(area.port[1].Enable, 3);     // marked PortIndex
    EXPECT_EQ(area.port[1].PortIndex, 0);  // marked trigger type
    // Duration is the sixth integer, at offset 20, which is 4 + 2 * 8 in the channel form.
    EXPECT_EQ(area.port[2].Enable, 20);    // marked Duration

    std::vector<uint8_t> b = Bytes(area);
    // The mark is 0xAABBCCDD, so in little-endian order its lowest byte, 0xDD, comes first, right
    // after the four bytes of the count.
    EXPECT_EQ(b[4], 0xDD);
    EXPECT_EQ(b[5], 0xCC);
    EXPECT_EQ(b[6], 0xBB);
    EXPECT_EQ(b[7], 0xAA);
}

}  // namespace
