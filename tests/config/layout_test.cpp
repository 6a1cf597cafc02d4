// Layout of the whole configuration record and of the system, network and
// media sections as the other processes (and the camera ABI, under qemu) see
// them; the size report; whole-file reading of configuration documents.
#include "camcore/config.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/layout_support.h"
#include "support/sandbox.h"

namespace {

using layouttest::ExpectLayout;
using layouttest::FieldsAre;

static_assert(FieldsAre<int32_t>(&PTZConfig::ComPort, &PTZConfig::BaudRate, &PTZConfig::DataBits,
    &PTZConfig::StopBits, &PTZConfig::BootAction), "PTZConfig");
static_assert(FieldsAre<int32_t>(&PTZAdvanceConfig::count), "PTZAdvanceConfig");
static_assert(FieldsAre<int32_t>(&PTZFunctionConfig::PresetNumber, &PTZFunctionConfig::ReserveValue,
    &PTZFunctionConfig::PresetNumber2, &PTZFunctionConfig::interval_sec), "PTZFunctionConfig");
static_assert(FieldsAre<int32_t>(&AfConfig::enable, &AfConfig::type, &AfConfig::bSendOnStart), "AfConfig");
static_assert(FieldsAre<int32_t>(&DZoomConfig::multiple_max, &DZoomConfig::multiple_set), "DZoomConfig");
static_assert(FieldsAre<int32_t>(&TimeConfig::TimeZone), "TimeConfig");
static_assert(FieldsAre<uint16_t>(&TimeNTPConfig::ServerPort), "TimeNTPConfig");
static_assert(FieldsAre<int32_t>(&TimeNTPConfig::RefreshInterval), "TimeNTPConfig");
static_assert(FieldsAre<uint8_t>(&SummerTimeConfig::enable, &SummerTimeConfig::auto_), "SummerTimeConfig");
static_assert(FieldsAre<int16_t>(&SummerTimeConfig::offset), "SummerTimeConfig");
static_assert(FieldsAre<uint8_t>(&SummerTimeRule::month, &SummerTimeRule::week, &SummerTimeRule::weekday,
    &SummerTimeRule::hour), "SummerTimeRule");
static_assert(FieldsAre<int32_t>(&UserConfig::count), "UserConfig");
static_assert(FieldsAre<int32_t>(&SystemLogConfig::MaxDay, &SystemLogConfig::AutoBackup), "SystemLogConfig");
static_assert(FieldsAre<int32_t>(&MaintainConfig::Enable, &MaintainConfig::Day), "MaintainConfig");
static_assert(FieldsAre<CfgTimeOfDay>(&MaintainConfig::Time), "MaintainConfig");
static_assert(FieldsAre<int32_t>(&AlowIpConfig::Enable), "AlowIpConfig");
static_assert(FieldsAre<uint32_t>(&AlowIpConfig::ipaddr1, &AlowIpConfig::ipaddr2, &AlowIpConfig::ipaddr3,
    &AlowIpConfig::ipaddr4, &AlowIpConfig::ipaddr5), "AlowIpConfig");
static_assert(FieldsAre<uint8_t>(&AlarmOnEveryHour::enable, &AlarmOnEveryHour::from_hour,
    &AlarmOnEveryHour::from_minute, &AlarmOnEveryHour::from_second, &AlarmOnEveryHour::to_hour,
    &AlarmOnEveryHour::to_minute, &AlarmOnEveryHour::to_second), "AlarmOnEveryHour");
static_assert(FieldsAre<int32_t>(&PresetInfo::PresetNum, &PresetInfo::IsHome, &PresetInfo::StepX,
    &PresetInfo::StepY, &PresetInfo::Duration), "PresetInfo");
static_assert(FieldsAre<uint8_t>(&LANConfig::DHCP, &LANConfig::dhcpOffTime), "LANConfig");
static_assert(FieldsAre<int16_t>(&LANConfig::ALLNET), "LANConfig");
static_assert(FieldsAre<uint32_t>(&LANConfig::MTU), "LANConfig");
static_assert(FieldsAre<int32_t>(&WIFIConfig::Enable, &WIFIConfig::DHCP, &WIFIConfig::ChannelNumber),
    "WIFIConfig");
static_assert(FieldsAre<int32_t>(&PingWatchConfig::Enable, &PingWatchConfig::Interval,
    &PingWatchConfig::MaxFail), "PingWatchConfig");
static_assert(FieldsAre<int32_t>(&WirelessEncrypt::Enable), "WirelessEncrypt");
static_assert(FieldsAre<int32_t>(&WEPEncryptConfig::KeyIndex), "WEPEncryptConfig");
static_assert(FieldsAre<int32_t>(&WIFIApConfig::Enable, &WIFIApConfig::ChannelNumber), "WIFIApConfig");
static_assert(FieldsAre<int32_t>(&AlarmServerConfig::withattachment), "AlarmServerConfig");
static_assert(FieldsAre<int32_t>(&ADSLConfig::Enable), "ADSLConfig");
static_assert(FieldsAre<int32_t>(&DDNSConfig::Enable, &DDNSConfig::FreshInterval), "DDNSConfig");
static_assert(FieldsAre<int32_t>(&UPNPConfig::Enable), "UPNPConfig");
static_assert(FieldsAre<int32_t>(&G3Config::Enable, &G3Config::Type, &G3Config::DialOption), "G3Config");
static_assert(FieldsAre<int32_t>(&PPTPConfig::Enable, &PPTPConfig::MTU), "PPTPConfig");
static_assert(FieldsAre<int32_t>(&P2PConfig::Enable, &P2PConfig::Type), "P2PConfig");
static_assert(FieldsAre<uint8_t>(&WirelessNetworkStatus::LinkQuality), "WirelessNetworkStatus");
static_assert(FieldsAre<int32_t>(&WirelessNetworkStatus::SignalLevel, &WirelessNetworkStatus::Noise),
    "WirelessNetworkStatus");
static_assert(FieldsAre<int32_t>(&CloudStatus::LoginStatus, &CloudStatus::Enable, &CloudStatus::Type),
    "CloudStatus");
static_assert(FieldsAre<int32_t>(&Network4GStatus::nSvrStatus, &Network4GStatus::nDialStatus,
    &Network4GStatus::nSimStatus, &Network4GStatus::nSignalLevel), "Network4GStatus");
static_assert(FieldsAre<int32_t>(&VideoJpegConfig::Enable, &VideoJpegConfig::Quality), "VideoJpegConfig");
static_assert(FieldsAre<int32_t>(&VideoCapture::Brightness, &VideoCapture::Contrast,
    &VideoCapture::Saturation, &VideoCapture::Sharpness, &VideoCapture::HFlip, &VideoCapture::VFlip,
    &VideoCapture::rotate, &VideoCapture::WB_RGB, &VideoCapture::BackLight, &VideoCapture::HLC,
    &VideoCapture::TNF, &VideoCapture::SNF, &VideoCapture::bManualGain, &VideoCapture::gainValue,
    &VideoCapture::WDRMode, &VideoCapture::WDRValue, &VideoCapture::DfrogFlag, &VideoCapture::DfrogValue,
    &VideoCapture::isp_mode_color, &VideoCapture::isp_mode_night, &VideoCapture::videoEncodeMode,
    &VideoCapture::IrcutMode, &VideoCapture::IrcutKeepColor, &VideoCapture::led_mode,
    &VideoCapture::ispadvmode), "VideoCapture");
static_assert(FieldsAre<uint8_t>(&VideoCapture::TVSystem, &VideoCapture::forct_antiflicker,
    &VideoCapture::IrcutSensitivity, &VideoCapture::IrcutOpenLedDelay, &VideoCapture::led_brightness_mode,
    &VideoCapture::led_brightness_value, &VideoCapture::led_brightness_alarm,
    &VideoCapture::light_off_sensitivity, &VideoCapture::face_exposure_sensitivity), "VideoCapture");
static_assert(FieldsAre<uint16_t>(&VideoCapture::cropxpix, &VideoCapture::cropypix,
    &VideoCapture::shutter_mode, &VideoCapture::shutter_mode_night), "VideoCapture");
static_assert(FieldsAre<CfgTimeOfDay>(&VideoCapture::WDRStartTime, &VideoCapture::WDREndTime,
    &VideoCapture::IrcutNightStartTime, &VideoCapture::IrcutNightEndTime), "VideoCapture");
static_assert(FieldsAre<int16_t>(&VideoCapture::shutter_speed_day, &VideoCapture::shutter_speed_night),
    "VideoCapture");
static_assert(FieldsAre<int32_t>(&FishEyeCfg::Enable, &FishEyeCfg::autocrop, &FishEyeCfg::diameter_ppm,
    &FishEyeCfg::center_ppm_x, &FishEyeCfg::center_ppm_y), "FishEyeCfg");
static_assert(FieldsAre<int32_t>(&VideoAdvanceEncode::EncodeProfile,
    &VideoAdvanceEncode::DisablePrivateData, &VideoAdvanceEncode::TwoLensWorkMode,
    &VideoAdvanceEncode::OptimumDistance), "VideoAdvanceEncode");
static_assert(FieldsAre<int32_t>(&VideoEncodeStream::Enable, &VideoEncodeStream::Stream,
    &VideoEncodeStream::Initquant, &VideoEncodeStream::BitRate, &VideoEncodeStream::FrameRate,
    &VideoEncodeStream::FrameRate2, &VideoEncodeStream::BitRateQuality, &VideoEncodeStream::qp_enable,
    &VideoEncodeStream::qp_min, &VideoEncodeStream::qp_max), "VideoEncodeStream");
static_assert(FieldsAre<int32_t>(&VideoOverlay::Enable, &VideoOverlay::Transparency), "VideoOverlay");
static_assert(FieldsAre<int32_t>(&TimeOverlayConfig::PosX, &TimeOverlayConfig::PosY,
    &TimeOverlayConfig::PosType), "TimeOverlayConfig");
static_assert(FieldsAre<int32_t>(&TitleOverlayConfig::PosX, &TitleOverlayConfig::PosY,
    &TitleOverlayConfig::PosType, &TitleOverlayConfig::TitleType), "TitleOverlayConfig");
static_assert(FieldsAre<int16_t>(&VideoOverlay::Style, &VideoOverlay::Week, &VideoOverlay::ovlayfps,
    &VideoOverlay::Fontsize, &VideoOverlay::RealTransparency, &VideoOverlay::time24or12), "VideoOverlay");
static_assert(FieldsAre<int32_t>(&VideoROI::Enable), "VideoROI");
static_assert(FieldsAre<int32_t>(&UserOSDConfig::enable, &UserOSDConfig::PosType,
    &UserOSDConfig::pos_xscale, &UserOSDConfig::pos_yscale, &UserOSDConfig::color_front,
    &UserOSDConfig::color_back, &UserOSDConfig::titleType), "UserOSDConfig");
static_assert(FieldsAre<int16_t>(&UserOSDConfig::transparency), "UserOSDConfig");
static_assert(FieldsAre<uint8_t>(&UserOSDConfig::Fontsize, &UserOSDConfig::linegap), "UserOSDConfig");
static_assert(FieldsAre<int32_t>(&VideoYuv::Enable, &VideoYuv::FrameRate, &VideoYuv::Format), "VideoYuv");
static_assert(FieldsAre<int32_t>(&AudioCapture::Channels, &AudioCapture::BitsPerSample,
    &AudioCapture::SampleRate, &AudioCapture::amplify), "AudioCapture");
static_assert(FieldsAre<int16_t>(&AudioCapture::Volume, &AudioCapture::VolumePlay,
    &AudioCapture::ra_answer, &AudioCapture::aec_enable, &AudioCapture::mute_ptz_turn), "AudioCapture");
static_assert(FieldsAre<int32_t>(&AudioEncode::Enable, &AudioEncode::SampleRate, &AudioEncode::BitRate),
    "AudioEncode");
static_assert(FieldsAre<int32_t>(&VideoArea::PosX, &VideoArea::PosY, &VideoArea::Width,
    &VideoArea::Height), "VideoArea");
static_assert(FieldsAre<uint8_t>(&AlarmClockEntry::enable, &AlarmClockEntry::hour,
    &AlarmClockEntry::minute, &AlarmClockEntry::second), "AlarmClockEntry");

#define G_CASE(member, off) OFF_CASE(GlobalConfig, member, off)

// Top level and second level, as absolute offsets into GlobalConfig.
TEST(ConfigLayout, GlobalConfigTopAndSecondLevel) {
    ExpectLayout({
        SIZE_CASE(GlobalConfig, 30640),
        G_CASE(system_config, 0),
        G_CASE(server_config, 8520),
        G_CASE(media_stream_config, 13772),
        G_CASE(platform_config, 14536),
        G_CASE(record_config, 14824),
        G_CASE(network_config, 15788),
        G_CASE(gb28181_config, 21148),
        G_CASE(ConfigVersion, 21584),
        G_CASE(media_config, 21648),
        G_CASE(alarm_config, 23992),
        {"sizeof(ConfigVersion)", sizeof(static_cast<GlobalConfig*>(nullptr)->ConfigVersion), 64},
        SIZE_CASE(SystemConfig, 8520),
        SIZE_CASE(NetworkConfigNew, 5360),
        SIZE_CASE(MediaConfig, 2344),

        G_CASE(system_config.ptz_config, 0),
        G_CASE(system_config.time_config, 6796),
        G_CASE(system_config.user_config, 6916),
        G_CASE(system_config.system_log_config, 8120),
        G_CASE(system_config.misc_config, 8424),
        G_CASE(system_config.maintain_config, 8456),
        G_CASE(system_config.alow_ip_config, 8468),
        G_CASE(system_config.alarm_clock_config, 8492),

        G_CASE(network_config.lan_config, 15788 + 0),
        G_CASE(network_config.wifi_config, 15788 + 412),
        G_CASE(network_config.adsl_config, 15788 + 1480),
        G_CASE(network_config.ddns_config, 15788 + 1548),
        G_CASE(network_config.upnp_config, 15788 + 2580),
        G_CASE(network_config.g3_config, 15788 + 2584),
        G_CASE(network_config.pptp_config, 15788 + 3460),
        G_CASE(network_config.p2p_config, 15788 + 4236),
        G_CASE(network_config.wifi_ap_config, 15788 + 4260),
        G_CASE(network_config.alarm_server_config, 15788 + 5148),

        G_CASE(media_config.video, 21648 + 0),
        G_CASE(media_config.video.capture, 21648 + 0),
        G_CASE(media_config.video.encode, 21648 + 160),
        G_CASE(media_config.video.encode.encode_config[1], 21648 + 160 + 136),
        G_CASE(media_config.video.encode.encode_config[2], 21648 + 160 + 272),
        G_CASE(media_config.video.encode.advance_encode_config, 21648 + 160 + 408),
        G_CASE(media_config.video.jpeg_config, 21648 + 584),
        G_CASE(media_config.video.overlay, 21648 + 592),
        G_CASE(media_config.video.mask, 21648 + 872),
        G_CASE(media_config.video.roi, 21648 + 1000),
        G_CASE(media_config.video.user_overlay, 21648 + 1068),
        G_CASE(media_config.video.yuv, 21648 + 2228),
        G_CASE(media_config.audio, 21648 + 2272),
        G_CASE(media_config.audio.capture, 21648 + 2272),
        G_CASE(media_config.audio.encode, 21648 + 2300),

        G_CASE(server_config.smtp_list, 8520 + 2352),
        G_CASE(alarm_config.video_gate, 23992 + 492),
        G_CASE(alarm_config.video_region_ai, 23992 + 992),
        G_CASE(alarm_config.face_detect, 23992 + 1508),
        G_CASE(alarm_config.lpr, 23992 + 1776),
        G_CASE(alarm_config.flame_and_flumes, 23992 + 2008),
        G_CASE(alarm_config.audio_alarm, 23992 + 2504),
        G_CASE(alarm_config.input_alarm, 23992 + 2520),
        G_CASE(alarm_config.motion_detect_alarm, 23992 + 4636),
        G_CASE(alarm_config.video_lost_alarm, 23992 + 5564),
        G_CASE(alarm_config.video_cover_alarm, 23992 + 5632),
        G_CASE(alarm_config.storage_full_alarm, 23992 + 5880),
        G_CASE(alarm_config.output_alarm, 23992 + 5924),
        G_CASE(alarm_config.temp_humidity, 23992 + 6344),
        G_CASE(alarm_config.sms_alarm, 23992 + 6444),
    });
}

TEST(ConfigLayout, SystemSection) {
    ExpectLayout({
        SIZE_CASE(PTZConfig, 6796),
        OFF_CASE(PTZConfig, Protocol, 0),
        OFF_CASE(PTZConfig, ComPort, 32),
        OFF_CASE(PTZConfig, BaudRate, 36),
        OFF_CASE(PTZConfig, DataBits, 40),
        OFF_CASE(PTZConfig, StopBits, 44),
        OFF_CASE(PTZConfig, Verify, 48),
        OFF_CASE(PTZConfig, FlowControl, 80),
        OFF_CASE(PTZConfig, BootAction, 112),
        OFF_CASE(PTZConfig, advance_config, 116),
        OFF_CASE(PTZConfig, advance_config.count, 116),
        OFF_CASE(PTZConfig, advance_config.function_config[0], 120),
        OFF_CASE(PTZConfig, advance_config.function_config[63].interval_sec, 116 + 4 + 63 * 104 + 100),
        OFF_CASE(PTZConfig, af_config, 6776),
        OFF_CASE(PTZConfig, af_config.type, 6780),
        OFF_CASE(PTZConfig, af_config.bSendOnStart, 6784),
        OFF_CASE(PTZConfig, dzoom_config, 6788),
        OFF_CASE(PTZConfig, dzoom_config.multiple_set, 6792),

        SIZE_CASE(PTZAdvanceConfig, 6660),
        SIZE_CASE(PTZFunctionConfig, 104),
        OFF_CASE(PTZFunctionConfig, FunctionName, 0),
        OFF_CASE(PTZFunctionConfig, PresetNumber, 32),
        OFF_CASE(PTZFunctionConfig, Function, 36),
        OFF_CASE(PTZFunctionConfig, ReserveValue, 64),
        OFF_CASE(PTZFunctionConfig, PresetNumber2, 68),
        OFF_CASE(PTZFunctionConfig, Function2, 72),
        OFF_CASE(PTZFunctionConfig, interval_sec, 100),
        SIZE_CASE(AfConfig, 12),
        SIZE_CASE(DZoomConfig, 8),

        SIZE_CASE(TimeConfig, 120),
        OFF_CASE(TimeConfig, TimeMode, 0),
        OFF_CASE(TimeConfig, TimeZone, 32),
        OFF_CASE(TimeConfig, ntp_config.ServerIP, 36),
        OFF_CASE(TimeConfig, ntp_config.ServerPort, 100),
        OFF_CASE(TimeConfig, ntp_config.reserved, 102),
        OFF_CASE(TimeConfig, ntp_config.RefreshInterval, 104),
        OFF_CASE(TimeConfig, summer_time.enable, 108),
        OFF_CASE(TimeConfig, summer_time.auto_, 109),
        OFF_CASE(TimeConfig, summer_time.offset, 110),
        OFF_CASE(TimeConfig, summer_time.start.month, 112),
        OFF_CASE(TimeConfig, summer_time.start.week, 113),
        OFF_CASE(TimeConfig, summer_time.start.weekday, 114),
        OFF_CASE(TimeConfig, summer_time.start.hour, 115),
        OFF_CASE(TimeConfig, summer_time.end.month, 116),
        OFF_CASE(TimeConfig, summer_time.end.hour, 119),

        SIZE_CASE(UserConfig, 1204),
        OFF_CASE(UserConfig, count, 0),
        OFF_CASE(UserConfig, account[0], 4),
        OFF_CASE(UserConfig, account[9].Status, 4 + 9 * 120 + 112),
        SIZE_CASE(UserAccount, 120),
        OFF_CASE(UserAccount, Username, 0),
        OFF_CASE(UserAccount, Password, 40),
        OFF_CASE(UserAccount, Group, 80),
        OFF_CASE(UserAccount, Status, 112),

        SIZE_CASE(SystemLogConfig, 304),
        OFF_CASE(SystemLogConfig, LogLevel, 0),
        OFF_CASE(SystemLogConfig, MaxDay, 200),
        OFF_CASE(SystemLogConfig, StoreMedia, 204),
        OFF_CASE(SystemLogConfig, StorePolicy, 236),
        OFF_CASE(SystemLogConfig, AutoBackup, 268),
        OFF_CASE(SystemLogConfig, BackupWay, 272),

        SIZE_CASE(MiscConfig, 32),
        SIZE_CASE(MaintainConfig, 12),
        OFF_CASE(MaintainConfig, Enable, 0),
        OFF_CASE(MaintainConfig, Day, 4),
        OFF_CASE(MaintainConfig, Time.hour, 8),
        OFF_CASE(MaintainConfig, Time.minute, 9),
        OFF_CASE(MaintainConfig, Time.second, 10),
        OFF_CASE(MaintainConfig, reserved, 11),

        SIZE_CASE(AlowIpConfig, 24),
        OFF_CASE(AlowIpConfig, Enable, 0),
        OFF_CASE(AlowIpConfig, ipaddr1, 4),
        OFF_CASE(AlowIpConfig, ipaddr2, 8),
        OFF_CASE(AlowIpConfig, ipaddr3, 12),
        OFF_CASE(AlowIpConfig, ipaddr4, 16),
        OFF_CASE(AlowIpConfig, ipaddr5, 20),

        SIZE_CASE(AlarmClockConfig, 28),
        OFF_CASE(AlarmClockConfig, alarm_on_every_hour.enable, 0),
        OFF_CASE(AlarmClockConfig, alarm_on_every_hour.from_hour, 1),
        OFF_CASE(AlarmClockConfig, alarm_on_every_hour.from_minute, 2),
        OFF_CASE(AlarmClockConfig, alarm_on_every_hour.from_second, 3),
        OFF_CASE(AlarmClockConfig, alarm_on_every_hour.to_hour, 4),
        OFF_CASE(AlarmClockConfig, alarm_on_every_hour.to_minute, 5),
        OFF_CASE(AlarmClockConfig, alarm_on_every_hour.to_second, 6),
        OFF_CASE(AlarmClockConfig, clock[0].enable, 8),
        OFF_CASE(AlarmClockConfig, clock[1].enable, 12),
        OFF_CASE(AlarmClockConfig, clock[2].hour, 17),
        OFF_CASE(AlarmClockConfig, clock[3].minute, 22),
        OFF_CASE(AlarmClockConfig, clock[4].second, 27),

        SIZE_CASE(PresetInfo, 276),
        OFF_CASE(PresetInfo, PresetName, 4),
        OFF_CASE(PresetInfo, IsHome, 260),
        OFF_CASE(PresetInfo, StepX, 264),
        OFF_CASE(PresetInfo, StepY, 268),
        OFF_CASE(PresetInfo, Duration, 272),
    });
}

TEST(ConfigLayout, NetworkSection) {
    ExpectLayout({
        SIZE_CASE(LANConfig, 412),
        OFF_CASE(LANConfig, MacAddress, 0),
        OFF_CASE(LANConfig, DHCP, 18),
        OFF_CASE(LANConfig, dhcpOffTime, 19),
        OFF_CASE(LANConfig, ALLNET, 20),
        OFF_CASE(LANConfig, IPAddress, 22),
        OFF_CASE(LANConfig, Netmask, 86),
        OFF_CASE(LANConfig, Gateway, 150),
        OFF_CASE(LANConfig, DNS1, 214),
        OFF_CASE(LANConfig, DNS2, 278),
        OFF_CASE(LANConfig, hostname, 342),
        OFF_CASE(LANConfig, MTU, 408),

        SIZE_CASE(WIFIConfig, 1068),
        OFF_CASE(WIFIConfig, Enable, 0),
        OFF_CASE(WIFIConfig, Version, 4),
        OFF_CASE(WIFIConfig, DHCP, 16),
        OFF_CASE(WIFIConfig, IPAddress, 20),
        OFF_CASE(WIFIConfig, Netmask, 84),
        OFF_CASE(WIFIConfig, Gateway, 148),
        OFF_CASE(WIFIConfig, OperationMode, 212),
        OFF_CASE(WIFIConfig, MacMode, 244),
        OFF_CASE(WIFIConfig, BitRate, 308),
        OFF_CASE(WIFIConfig, ESSID, 318),
        OFF_CASE(WIFIConfig, Region, 382),
        OFF_CASE(WIFIConfig, ChannelNumber, 448),
        OFF_CASE(WIFIConfig, MacAddress, 452),
        OFF_CASE(WIFIConfig, wireless_encrypt, 472),
        OFF_CASE(WIFIConfig, ping_watch_config.Enable, 992),
        OFF_CASE(WIFIConfig, ping_watch_config.PingAddress, 996),
        OFF_CASE(WIFIConfig, ping_watch_config.Interval, 1060),
        OFF_CASE(WIFIConfig, ping_watch_config.MaxFail, 1064),

        SIZE_CASE(WirelessEncrypt, 520),
        OFF_CASE(WirelessEncrypt, Enable, 0),
        OFF_CASE(WirelessEncrypt, EncryptType, 4),
        OFF_CASE(WirelessEncrypt, wep_encrypt.AuthMode, 68),
        OFF_CASE(WirelessEncrypt, wep_encrypt.EncryptType, 132),
        OFF_CASE(WirelessEncrypt, wep_encrypt.KeyMode, 196),
        OFF_CASE(WirelessEncrypt, wep_encrypt.KeyValue, 260),
        OFF_CASE(WirelessEncrypt, wep_encrypt.KeyIndex, 324),
        OFF_CASE(WirelessEncrypt, wpa_encrypt.EncryptType, 328),
        OFF_CASE(WirelessEncrypt, wpa_encrypt.AuthMode, 392),
        OFF_CASE(WirelessEncrypt, wpa_encrypt.KeyValue, 456),

        SIZE_CASE(WIFIApConfig, 888),
        OFF_CASE(WIFIApConfig, Enable, 0),
        OFF_CASE(WIFIApConfig, Version, 4),
        OFF_CASE(WIFIApConfig, IPAddress, 14),
        OFF_CASE(WIFIApConfig, Netmask, 78),
        OFF_CASE(WIFIApConfig, MacMode, 142),
        OFF_CASE(WIFIApConfig, BitRate, 206),
        OFF_CASE(WIFIApConfig, ESSID, 216),
        OFF_CASE(WIFIApConfig, Region, 280),
        OFF_CASE(WIFIApConfig, ChannelNumber, 344),
        OFF_CASE(WIFIApConfig, MacAddress, 348),
        OFF_CASE(WIFIApConfig, wireless_encrypt, 368),

        SIZE_CASE(AlarmServerConfig, 212),
        OFF_CASE(AlarmServerConfig, url, 0),
        OFF_CASE(AlarmServerConfig, Username, 128),
        OFF_CASE(AlarmServerConfig, Password, 168),
        OFF_CASE(AlarmServerConfig, withattachment, 208),

        SIZE_CASE(ADSLConfig, 68),
        OFF_CASE(ADSLConfig, Username, 4),
        OFF_CASE(ADSLConfig, Password, 36),

        SIZE_CASE(DDNSConfig, 1032),
        OFF_CASE(DDNSConfig, Server, 4),
        OFF_CASE(DDNSConfig, Domain, 260),
        OFF_CASE(DDNSConfig, Username, 516),
        OFF_CASE(DDNSConfig, Password, 772),
        OFF_CASE(DDNSConfig, FreshInterval, 1028),

        SIZE_CASE(UPNPConfig, 4),

        SIZE_CASE(G3Config, 876),
        OFF_CASE(G3Config, Type, 4),
        OFF_CASE(G3Config, DialNumber, 8),
        OFF_CASE(G3Config, APN, 40),
        OFF_CASE(G3Config, Username, 296),
        OFF_CASE(G3Config, Password, 328),
        OFF_CASE(G3Config, DialOption, 360),
        OFF_CASE(G3Config, CenterNumber, 364),
        OFF_CASE(G3Config, SMSC, 620),

        SIZE_CASE(PPTPConfig, 776),
        OFF_CASE(PPTPConfig, Server, 4),
        OFF_CASE(PPTPConfig, Username, 260),
        OFF_CASE(PPTPConfig, Password, 516),
        OFF_CASE(PPTPConfig, MTU, 772),

        SIZE_CASE(P2PConfig, 24),
        OFF_CASE(P2PConfig, Type, 4),
        OFF_CASE(P2PConfig, Authcode, 8),

        SIZE_CASE(NetworkStatusInfo, 4520),
        OFF_CASE(NetworkStatusInfo, wire_network.MacAddress, 4),
        OFF_CASE(NetworkStatusInfo, wire_network.IPType, 260),
        OFF_CASE(NetworkStatusInfo, wire_network.IPAddress, 516),
        OFF_CASE(NetworkStatusInfo, wire_network.Gateway, 772),
        OFF_CASE(NetworkStatusInfo, wire_network.Netmask, 1028),
        OFF_CASE(NetworkStatusInfo, wire_network.Dns1, 1284),
        OFF_CASE(NetworkStatusInfo, wire_network.Dns2, 1544),
        OFF_CASE(NetworkStatusInfo, wireless_network.IPAddress, 1808),
        OFF_CASE(NetworkStatusInfo, wireless_network.Gateway, 2064),
        OFF_CASE(NetworkStatusInfo, wireless_network.Netmask, 2320),
        OFF_CASE(NetworkStatusInfo, wireless_network.MacAddress, 2576),
        OFF_CASE(NetworkStatusInfo, wireless_network.ESSID, 2832),
        OFF_CASE(NetworkStatusInfo, wireless_network.OperationMode, 3088),
        OFF_CASE(NetworkStatusInfo, wireless_network.Bitrate, 3344),
        OFF_CASE(NetworkStatusInfo, wireless_network.Frequency, 3600),
        OFF_CASE(NetworkStatusInfo, wireless_network.AccessPoint, 3856),
        OFF_CASE(NetworkStatusInfo, wireless_network.EncrptType, 4112),
        OFF_CASE(NetworkStatusInfo, wireless_network.LinkQuality, 4368),
        OFF_CASE(NetworkStatusInfo, wireless_network.SignalLevel, 4372),
        OFF_CASE(NetworkStatusInfo, wireless_network.Noise, 4376),
        OFF_CASE(NetworkStatusInfo, cloud.LoginStatus, 4380),
        OFF_CASE(NetworkStatusInfo, cloud.ID, 4384),
        OFF_CASE(NetworkStatusInfo, cloud.Enable, 4512),
        OFF_CASE(NetworkStatusInfo, cloud.Type, 4516),

        SIZE_CASE(Network4GStatus, 784),
        OFF_CASE(Network4GStatus, Manufacturer, 0),
        OFF_CASE(Network4GStatus, Model, 32),
        OFF_CASE(Network4GStatus, ICCID, 64),
        OFF_CASE(Network4GStatus, IMEI, 96),
        OFF_CASE(Network4GStatus, IMSI, 128),
        OFF_CASE(Network4GStatus, MSISDN, 160),
        OFF_CASE(Network4GStatus, WorkMode, 192),
        OFF_CASE(Network4GStatus, Operator, 224),
        OFF_CASE(Network4GStatus, nSvrStatus, 256),
        OFF_CASE(Network4GStatus, nDialStatus, 260),
        OFF_CASE(Network4GStatus, nSimStatus, 264),
        OFF_CASE(Network4GStatus, nSignalLevel, 268),
        OFF_CASE(Network4GStatus, IccidList, 272),
        OFF_CASE(Network4GStatus, ImsiList, 528),
    });
}

TEST(ConfigLayout, MediaSection) {
    ExpectLayout({
        SIZE_CASE(VideoCapture, 160),
        OFF_CASE(VideoCapture, Brightness, 0),
        OFF_CASE(VideoCapture, Contrast, 4),
        OFF_CASE(VideoCapture, Saturation, 8),
        OFF_CASE(VideoCapture, Sharpness, 12),
        OFF_CASE(VideoCapture, TVSystem, 16),
        OFF_CASE(VideoCapture, forct_antiflicker, 17),
        OFF_CASE(VideoCapture, cropxpix, 20),
        OFF_CASE(VideoCapture, cropypix, 22),
        OFF_CASE(VideoCapture, HFlip, 24),
        OFF_CASE(VideoCapture, VFlip, 28),
        OFF_CASE(VideoCapture, rotate, 32),
        OFF_CASE(VideoCapture, WB_RGB, 36),
        OFF_CASE(VideoCapture, BackLight, 40),
        OFF_CASE(VideoCapture, HLC, 44),
        OFF_CASE(VideoCapture, TNF, 48),
        OFF_CASE(VideoCapture, SNF, 52),
        OFF_CASE(VideoCapture, bManualGain, 56),
        OFF_CASE(VideoCapture, gainValue, 60),
        OFF_CASE(VideoCapture, WDRMode, 64),
        OFF_CASE(VideoCapture, WDRStartTime.hour, 68),
        OFF_CASE(VideoCapture, WDRStartTime.second, 70),
        OFF_CASE(VideoCapture, WDREndTime.hour, 71),
        OFF_CASE(VideoCapture, WDREndTime.second, 73),
        OFF_CASE(VideoCapture, WDRValue, 76),
        OFF_CASE(VideoCapture, DfrogFlag, 80),
        OFF_CASE(VideoCapture, DfrogValue, 84),
        OFF_CASE(VideoCapture, shutter_mode, 88),
        OFF_CASE(VideoCapture, shutter_mode_night, 90),
        OFF_CASE(VideoCapture, shutter_speed_day, 92),
        OFF_CASE(VideoCapture, shutter_speed_night, 94),
        OFF_CASE(VideoCapture, isp_mode_color, 96),
        OFF_CASE(VideoCapture, isp_mode_night, 100),
        OFF_CASE(VideoCapture, videoEncodeMode, 104),
        OFF_CASE(VideoCapture, IrcutMode, 108),
        OFF_CASE(VideoCapture, IrcutSensitivity, 112),
        OFF_CASE(VideoCapture, IrcutOpenLedDelay, 113),
        OFF_CASE(VideoCapture, led_brightness_mode, 114),
        OFF_CASE(VideoCapture, led_brightness_value, 115),
        OFF_CASE(VideoCapture, led_brightness_alarm, 116),
        OFF_CASE(VideoCapture, IrcutNightStartTime.hour, 117),
        OFF_CASE(VideoCapture, IrcutNightEndTime.hour, 120),
        OFF_CASE(VideoCapture, IrcutNightEndTime.second, 122),
        OFF_CASE(VideoCapture, IrcutKeepColor, 124),
        OFF_CASE(VideoCapture, led_mode, 128),
        OFF_CASE(VideoCapture, ispadvmode, 132),
        OFF_CASE(VideoCapture, light_off_sensitivity, 136),
        OFF_CASE(VideoCapture, face_exposure_sensitivity, 137),
        OFF_CASE(VideoCapture, fish_eye_cfg.Enable, 140),
        OFF_CASE(VideoCapture, fish_eye_cfg.autocrop, 144),
        OFF_CASE(VideoCapture, fish_eye_cfg.diameter_ppm, 148),
        OFF_CASE(VideoCapture, fish_eye_cfg.center_ppm_x, 152),
        OFF_CASE(VideoCapture, fish_eye_cfg.center_ppm_y, 156),

        SIZE_CASE(VideoEncode, 424),
        SIZE_CASE(VideoEncodeStream, 136),
        OFF_CASE(VideoEncode, encode_config[0].Enable, 0),
        OFF_CASE(VideoEncode, encode_config[1].Enable, 136),
        OFF_CASE(VideoEncode, encode_config[2].Enable, 272),
        OFF_CASE(VideoEncodeStream, Stream, 4),
        OFF_CASE(VideoEncodeStream, Resolution, 8),
        OFF_CASE(VideoEncodeStream, EncodeFormat, 40),
        OFF_CASE(VideoEncodeStream, BitRateControl, 72),
        OFF_CASE(VideoEncodeStream, Initquant, 104),
        OFF_CASE(VideoEncodeStream, BitRate, 108),
        OFF_CASE(VideoEncodeStream, FrameRate, 112),
        OFF_CASE(VideoEncodeStream, FrameRate2, 116),
        OFF_CASE(VideoEncodeStream, BitRateQuality, 120),
        OFF_CASE(VideoEncodeStream, qp_enable, 124),
        OFF_CASE(VideoEncodeStream, qp_min, 128),
        OFF_CASE(VideoEncodeStream, qp_max, 132),
        OFF_CASE(VideoEncode, advance_encode_config.EncodeProfile, 408),
        OFF_CASE(VideoEncode, advance_encode_config.DisablePrivateData, 412),
        OFF_CASE(VideoEncode, advance_encode_config.TwoLensWorkMode, 416),
        OFF_CASE(VideoEncode, advance_encode_config.OptimumDistance, 420),

        OFF_CASE(MediaConfig, video.jpeg_config.Enable, 584),
        OFF_CASE(MediaConfig, video.jpeg_config.Quality, 588),

        SIZE_CASE(VideoOverlay, 280),
        OFF_CASE(VideoOverlay, Enable, 0),
        OFF_CASE(VideoOverlay, Transparency, 4),
        OFF_CASE(VideoOverlay, time_overlay.PosX, 8),
        OFF_CASE(VideoOverlay, time_overlay.PosY, 12),
        OFF_CASE(VideoOverlay, time_overlay.Format, 16),
        OFF_CASE(VideoOverlay, time_overlay.PosType, 48),
        OFF_CASE(VideoOverlay, title_overlay.PosX, 52),
        OFF_CASE(VideoOverlay, title_overlay.PosY, 56),
        OFF_CASE(VideoOverlay, title_overlay.Title, 60),
        OFF_CASE(VideoOverlay, title_overlay.PosType, 260),
        OFF_CASE(VideoOverlay, title_overlay.TitleType, 264),
        OFF_CASE(VideoOverlay, Style, 268),
        OFF_CASE(VideoOverlay, Week, 270),
        OFF_CASE(VideoOverlay, ovlayfps, 272),
        OFF_CASE(VideoOverlay, Fontsize, 274),
        OFF_CASE(VideoOverlay, RealTransparency, 276),
        OFF_CASE(VideoOverlay, time24or12, 278),

        SIZE_CASE(VideoMask, 128),
        OFF_CASE(VideoMask, main_stream[0].PosX, 0),
        OFF_CASE(VideoMask, main_stream[0].PosY, 4),
        OFF_CASE(VideoMask, main_stream[0].Width, 8),
        OFF_CASE(VideoMask, main_stream[0].Height, 12),
        OFF_CASE(VideoMask, main_stream[3].Height, 60),
        OFF_CASE(VideoMask, sub_stream[0].PosX, 64),
        OFF_CASE(VideoMask, sub_stream[3].Height, 124),

        SIZE_CASE(VideoROI, 68),
        OFF_CASE(VideoROI, Enable, 0),
        OFF_CASE(VideoROI, area[0].PosX, 4),
        OFF_CASE(VideoROI, area[3].Height, 64),

        SIZE_CASE(VideoUserOverlay, 1160),
        SIZE_CASE(UserOSDConfig, 232),
        OFF_CASE(VideoUserOverlay, user_osd[4].titleType, 4 * 232 + 228),
        OFF_CASE(UserOSDConfig, enable, 0),
        OFF_CASE(UserOSDConfig, PosType, 4),
        OFF_CASE(UserOSDConfig, pos_xscale, 8),
        OFF_CASE(UserOSDConfig, pos_yscale, 12),
        OFF_CASE(UserOSDConfig, color_front, 16),
        OFF_CASE(UserOSDConfig, color_back, 20),
        OFF_CASE(UserOSDConfig, transparency, 24),
        OFF_CASE(UserOSDConfig, Fontsize, 26),
        OFF_CASE(UserOSDConfig, linegap, 27),
        OFF_CASE(UserOSDConfig, Title, 28),
        OFF_CASE(UserOSDConfig, titleType, 228),

        SIZE_CASE(VideoYuv, 44),
        OFF_CASE(VideoYuv, Resolution, 4),
        OFF_CASE(VideoYuv, FrameRate, 36),
        OFF_CASE(VideoYuv, Format, 40),

        SIZE_CASE(AudioCapture, 28),
        OFF_CASE(AudioCapture, Channels, 0),
        OFF_CASE(AudioCapture, BitsPerSample, 4),
        OFF_CASE(AudioCapture, SampleRate, 8),
        OFF_CASE(AudioCapture, Volume, 12),
        OFF_CASE(AudioCapture, VolumePlay, 14),
        OFF_CASE(AudioCapture, amplify, 16),
        OFF_CASE(AudioCapture, ra_answer, 20),
        OFF_CASE(AudioCapture, aec_enable, 22),
        OFF_CASE(AudioCapture, mute_ptz_turn, 24),

        SIZE_CASE(AudioEncode, 44),
        OFF_CASE(AudioEncode, Enable, 0),
        OFF_CASE(AudioEncode, SampleRate, 4),
        OFF_CASE(AudioEncode, EncodeType, 8),
        OFF_CASE(AudioEncode, BitRate, 40),
    });
}

// The record is copied raw to peers on the little-endian camera: multi-byte
// fields must land at their offsets in that byte order, and the narrow
// fields must not spill into their neighbours.
TEST(ConfigLayout, FieldBytesAtTheirOffsets) {
    static GlobalConfig config;
    memset(&config, 0, sizeof config);
    config.network_config.lan_config.MTU = 0x11223344u;
    config.network_config.lan_config.ALLNET = -2;
    config.system_config.time_config.summer_time.offset = -60;
    config.system_config.time_config.ntp_config.ServerPort = 0x0102;
    config.media_config.video.capture.shutter_speed_day = 0x0A0B;
    config.media_config.audio.encode.BitRate = 0x7F000001;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&config);

    const size_t mtu = 15788 + 408;
    EXPECT_EQ(bytes[mtu], 0x44);
    EXPECT_EQ(bytes[mtu + 3], 0x11);
    EXPECT_EQ(bytes[15788 + 20], 0xFE);
    EXPECT_EQ(bytes[15788 + 21], 0xFF);
    EXPECT_EQ(bytes[15788 + 22], 0x00);  // IPAddress untouched
    EXPECT_EQ(bytes[6796 + 110], 0xC4);  // -60
    EXPECT_EQ(bytes[6796 + 111], 0xFF);
    EXPECT_EQ(bytes[6796 + 100], 0x02);
    EXPECT_EQ(bytes[6796 + 101], 0x01);
    EXPECT_EQ(bytes[21648 + 92], 0x0B);
    EXPECT_EQ(bytes[21648 + 93], 0x0A);
    EXPECT_EQ(bytes[21648 + 2300 + 40], 0x01);
    EXPECT_EQ(bytes[21648 + 2300 + 43], 0x7F);
    size_t nonzero = 0;
    for (size_t i = 0; i < sizeof config; ++i) nonzero += bytes[i] != 0;
    EXPECT_EQ(nonzero, 14u);
}

constexpr const char kSizeReport[] =
    "|          sizeof(GlobalConfig):|     30640|\n"
    "|--------------------------------|\n"
    "|          sizeof(SystemConfig):|      8520|\n"
    "|          sizeof(ServerConfig):|      5252|\n"
    "|     sizeof(MediaStreamConfig):|       764|\n"
    "|        sizeof(PlatformConfig):|       288|\n"
    "|          sizeof(RecordConfig):|       964|\n"
    "|         sizeof(GB28181Config):|       436|\n"
    "|         sizeof(ConfigVersion):|        64|\n"
    "|           sizeof(AlarmConfig):|      6648|\n"
    "|           sizeof(MediaConfig):|      2344|\n"
    "|      sizeof(NetworkConfigNew):|      5360|\n"
    "|--------------------------------|\n"
    "|           sizeof(TimeSpanCfg):|        28|\n"
    "|          sizeof(TimeSpanList):|      1068|\n"
    "|--------------------------------|\n";

constexpr const char kAlarmSizeReport[] =
    "|            sizeof(InputAlarm):|      2116|\n"
    "|     sizeof(MotionDetectAlarm):|       928|\n"
    "|        sizeof(VideoLostAlarm):|        68|\n"
    "|       sizeof(VideoCoverAlarm):|       248|\n"
    "|      sizeof(StorageFullAlarm):|        44|\n"
    "|            sizeof(AudioAlarm):|        16|\n"
    "|        sizeof(VideoGateAlarm):|       500|\n"
    "|    sizeof(VideoRegionAiAlarm):|       516|\n"
    "|               sizeof(PdAlarm):|       492|\n"
    "|              sizeof(LprAlarm):|       232|\n"
    "|       sizeof(FaceDetectAlarm):|       268|\n"
    "|           sizeof(OutPutAlarm):|       420|\n"
    "|     sizeof(TempHumidityAlarm):|       100|\n"
    "|              sizeof(SMSAlarm):|       204|\n"
    "|--------------------------------|\n";

TEST(ConfigSizeReport, ShowSizePrintsTheWholeReportOnStandardOutput) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ShowSize(0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kSizeReport) + kAlarmSizeReport);
}

TEST(ConfigSizeReport, ShowAlarmSizeAloneAndUnknownWayPrintsNothing) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ShowAlarmSize(0), 0);
    EXPECT_EQ(ShowSize(2), 0);
    EXPECT_EQ(ShowAlarmSize(-1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kAlarmSizeReport);
}

// ---- configuration file reading ------------------------------------------

struct FreeDeleter {
    void operator()(char* p) const { free(p); }
};
using Text = std::unique_ptr<char, FreeDeleter>;

TEST(ConfigFile, PathIsTheFlashConfiguration) {
    EXPECT_STREQ(CONFIG_FILE_PATH(), "/mnt/nand/config.xml");
}

TEST(ConfigFile, GetConfigXmlReadsWholeFilesTerminated) {
    struct Case {
        const char* what;
        std::string content;
    };
    std::string big;
    for (int i = 0; big.size() < 300000; ++i) big += "<Line n=\"" + std::to_string(i) + "\"/>\r\n";
    std::string binary("a\0b\xff\xfe", 5);
    const std::vector<Case> cases = {
        {"empty", ""},
        {"small", "<?xml version=\"1.0\" ?>\r\n<IPCConfig>\r\n</IPCConfig>\r\n"},
        {"one chunk exactly", std::string(8191, 'x')},
        {"just over a chunk", std::string(8193, 'y')},
        {"large", big},
        {"embedded NUL and high bytes", binary},
    };
    for (const Case& c : cases) {
        camtest::WriteFile(CONFIG_FILE_PATH(), c.content);
        Text got(GetConfigXml(CONFIG_FILE_PATH()));
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_EQ(std::string(got.get(), c.content.size()), c.content) << c.what;
        EXPECT_EQ(got.get()[c.content.size()], '\0') << c.what;
    }
}

TEST(ConfigFile, GetConfigXmlReadsFilesThatReportNoSize) {
    Text got(GetConfigXml("/proc/self/status"));
    ASSERT_NE(got, nullptr);
    EXPECT_NE(strstr(got.get(), "Pid:"), nullptr);
}

TEST(ConfigFile, GetConfigXmlFailsOnMissingOrUnreadablePaths) {
    camtest::RemoveFile("/mnt/nand/config.xml");
    EXPECT_EQ(GetConfigXml("/mnt/nand/config.xml"), nullptr);
    EXPECT_EQ(GetConfigXml(nullptr), nullptr);
    EXPECT_EQ(GetConfigXml("/mnt/nand"), nullptr);  // a directory opens but cannot be read
}

}  // namespace
