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

using layouttest::FieldsAre;

// FieldsAre takes the wanted type by hand and deduces the record and the member types from the
// pointers, then folds std::is_same over them. The match is exact, so uint32_t or int16_t fails
// where int32_t is named. The pointers in one call must belong to one record, which is why a
// record with mixed widths gets one assertion for each type.
static_assert(FieldsAre<int32_t>(&PTZConfig::ComPort, &PTZConfig::BaudRate, &PTZConfig::DataBits,
    &PTZConfig::StopBits, &PTZConfig::BootAction), "PTZConfig");
static_assert(FieldsAre<int32_t>(&PTZAdvanceConfig::count), "PTZAdvanceConfig");
static_assert(FieldsAre<int32_t>(&PTZFunctionConfig::PresetNumber, &PTZFunctionConfig::ReserveValue,
    &PTZFunctionConfig::PresetNumber2, &PTZFunctionConfig::interval_sec), "PTZFunctionConfig");
static_assert(FieldsAre<int32_t>(&AfConfig::enable, &AfConfig::type, &AfConfig::bSendOnStart), "AfConfig");
static_assert(FieldsAre<int32_t>(&DZoomConfig::multiple_max, &DZoomConfig::multiple_set), "DZoomConfig");
static_assert(FieldsAre<int32_t>(&TimeConfig::TimeZone), "TimeConfig");
// The port needs the unsigned type: 65535 kept in an int16_t would read back as -1 with its offset
// unchanged. The interval beside it has another width and so its own assertion.
static_assert(FieldsAre<uint16_t>(&TimeNTPConfig::ServerPort), "TimeNTPConfig");
static_assert(FieldsAre<int32_t>(&TimeNTPConfig::RefreshInterval), "TimeNTPConfig");
static_assert(FieldsAre<uint8_t>(&SummerTimeConfig::enable, &SummerTimeConfig::auto_), "SummerTimeConfig");
// Signed because the offset may be negative; the byte test below stores -60 here.
static_assert(FieldsAre<int16_t>(&SummerTimeConfig::offset), "SummerTimeConfig");
static_assert(FieldsAre<uint8_t>(&SummerTimeRule::month, &SummerTimeRule::week, &SummerTimeRule::weekday,
    &SummerTimeRule::hour), "SummerTimeRule");
static_assert(FieldsAre<int32_t>(&UserConfig::count), "UserConfig");
static_assert(FieldsAre<int32_t>(&SystemLogConfig::MaxDay, &SystemLogConfig::AutoBackup), "SystemLogConfig");
static_assert(FieldsAre<int32_t>(&MaintainConfig::Enable, &MaintainConfig::Day), "MaintainConfig");
// Compares the nested struct type itself rather than a number type. Its hour, minute and second
// are placed at bytes 8, 9 and 10 further down.
static_assert(FieldsAre<CfgTimeOfDay>(&MaintainConfig::Time), "MaintainConfig");
static_assert(FieldsAre<int32_t>(&AlowIpConfig::Enable), "AlowIpConfig");
// With a signed type, values above 0x7FFFFFFF would turn negative and comparisons would change,
// though size and offsets would stay the same.
static_assert(FieldsAre<uint32_t>(&AlowIpConfig::ipaddr1, &AlowIpConfig::ipaddr2, &AlowIpConfig::ipaddr3,
    &AlowIpConfig::ipaddr4, &AlowIpConfig::ipaddr5), "AlowIpConfig");
// Seven single bytes at offsets 0 to 6. The clock array after them starts at 8, so widening the
// last one to 16 bits could go unseen by the offset of its neighbour.
static_assert(FieldsAre<uint8_t>(&AlarmOnEveryHour::enable, &AlarmOnEveryHour::from_hour,
    &AlarmOnEveryHour::from_minute, &AlarmOnEveryHour::from_second, &AlarmOnEveryHour::to_hour,
    &AlarmOnEveryHour::to_minute, &AlarmOnEveryHour::to_second), "AlarmOnEveryHour");
static_assert(FieldsAre<int32_t>(&PresetInfo::PresetNum, &PresetInfo::IsHome, &PresetInfo::StepX,
    &PresetInfo::StepY, &PresetInfo::Duration), "PresetInfo");
// LANConfig mixes three widths, hence three assertions. ALLNET is signed and two bytes wide, which
// the byte test relies on when it stores -2 and expects the next byte to stay zero.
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
// LinkQuality sits at 4368 and SignalLevel at 4372, so three bytes lie between them. Widening
// LinkQuality to an int would fill that gap and move nothing, and the offset checks would still
// pass; this line catches it.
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
// A field added to VideoCapture has to be entered in the group of its type here, since the check
// sees just the pointers it is given.
static_assert(FieldsAre<uint8_t>(&VideoCapture::TVSystem, &VideoCapture::forct_antiflicker,
    &VideoCapture::IrcutSensitivity, &VideoCapture::IrcutOpenLedDelay, &VideoCapture::led_brightness_mode,
    &VideoCapture::led_brightness_value, &VideoCapture::led_brightness_alarm,
    &VideoCapture::light_off_sensitivity, &VideoCapture::face_exposure_sensitivity), "VideoCapture");
static_assert(FieldsAre<uint16_t>(&VideoCapture::cropxpix, &VideoCapture::cropypix,
    &VideoCapture::shutter_mode, &VideoCapture::shutter_mode_night), "VideoCapture");
// These times are packed three bytes each with no alignment: WDRStartTime covers 68 to 70 and
// WDREndTime follows at 71. A wider member in CfgTimeOfDay would shift both.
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
// Six 16-bit fields make 12 bytes. The title overlay ends at 268 (TitleType at 264 plus 4), and
// 268 + 12 = 280 is the distance from the overlay to the mask in the media section.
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
// Four single bytes give an entry size of 4, the stride that the clock offsets below count on.
static_assert(FieldsAre<uint8_t>(&AlarmClockEntry::enable, &AlarmClockEntry::hour,
    &AlarmClockEntry::minute, &AlarmClockEntry::second), "AlarmClockEntry");


// Top level and second level, as absolute offsets into GlobalConfig.
static_assert(sizeof(static_cast<GlobalConfig*>(nullptr)->ConfigVersion) == 64, "sizeof(ConfigVersion)");

// The PTZ section opens the whole record at 0. Each later offset is the previous one plus the size
// of the section before it, so growing one section moves those that follow. The time section, for
// instance, takes 6916 - 6796 = 120 bytes, and its last checked byte, summer_time.end.hour, is at
// 119.
LAYOUT_AT(GlobalConfig, system_config.ptz_config, 0);
LAYOUT_AT(GlobalConfig, system_config.time_config, 6796);
LAYOUT_AT(GlobalConfig, system_config.user_config, 6916);
LAYOUT_AT(GlobalConfig, system_config.system_log_config, 8120);
LAYOUT_AT(GlobalConfig, system_config.misc_config, 8424);
LAYOUT_AT(GlobalConfig, system_config.maintain_config, 8456);
LAYOUT_AT(GlobalConfig, system_config.alow_ip_config, 8468);
// The last system section starts at 8492 and its final checked byte is clock[4].second at 27, so
// it ends at 8492 + 28 = 8520. That is the SystemConfig size in the report and the base used for
// server_config.
LAYOUT_AT(GlobalConfig, system_config.alarm_clock_config, 8492);

// 15788 is where the network section begins: the system, server, media stream, platform and record
// sizes from the report add up to it (8520 + 5252 + 764 + 288 + 964). Keeping the base apart from
// the inner offset shows whether a mismatch comes from an earlier section or from this one.
LAYOUT_AT(GlobalConfig, network_config.lan_config, 15788 + 0);
LAYOUT_AT(GlobalConfig, network_config.wifi_config, 15788 + 412);
LAYOUT_AT(GlobalConfig, network_config.adsl_config, 15788 + 1480);
LAYOUT_AT(GlobalConfig, network_config.ddns_config, 15788 + 1548);
// This section is four bytes long, 2580 to 2584, just enough for its single int32_t Enable.
LAYOUT_AT(GlobalConfig, network_config.upnp_config, 15788 + 2580);
LAYOUT_AT(GlobalConfig, network_config.g3_config, 15788 + 2584);
LAYOUT_AT(GlobalConfig, network_config.pptp_config, 15788 + 3460);
LAYOUT_AT(GlobalConfig, network_config.p2p_config, 15788 + 4236);
LAYOUT_AT(GlobalConfig, network_config.wifi_ap_config, 15788 + 4260);
LAYOUT_AT(GlobalConfig, network_config.alarm_server_config, 15788 + 5148);

// 21648 is the base of the media section. The video part and its capture member both start there,
// so a field put in front of either would break these two lines first.
LAYOUT_AT(GlobalConfig, media_config.video, 21648 + 0);
LAYOUT_AT(GlobalConfig, media_config.video.capture, 21648 + 0);
LAYOUT_AT(GlobalConfig, media_config.video.encode, 21648 + 160);
// The encode streams are 136 bytes apart: 0, 136 and 272 from the start of encode. The advanced
// settings follow the third stream at 3 * 136 = 408.
LAYOUT_AT(GlobalConfig, media_config.video.encode.encode_config[1], 21648 + 160 + 136);
LAYOUT_AT(GlobalConfig, media_config.video.encode.encode_config[2], 21648 + 160 + 272);
LAYOUT_AT(GlobalConfig, media_config.video.encode.advance_encode_config, 21648 + 160 + 408);
LAYOUT_AT(GlobalConfig, media_config.video.jpeg_config, 21648 + 584);
LAYOUT_AT(GlobalConfig, media_config.video.overlay, 21648 + 592);
LAYOUT_AT(GlobalConfig, media_config.video.mask, 21648 + 872);
LAYOUT_AT(GlobalConfig, media_config.video.roi, 21648 + 1000);
LAYOUT_AT(GlobalConfig, media_config.video.user_overlay, 21648 + 1068);
LAYOUT_AT(GlobalConfig, media_config.video.yuv, 21648 + 2228);
// Audio starts 2272 bytes into the section and its encode part at 2300. Adding the 44 bytes left
// to the end gives 2344, the MediaConfig size in the report.
LAYOUT_AT(GlobalConfig, media_config.audio, 21648 + 2272);
LAYOUT_AT(GlobalConfig, media_config.audio.capture, 21648 + 2272);
LAYOUT_AT(GlobalConfig, media_config.audio.encode, 21648 + 2300);

LAYOUT_AT(GlobalConfig, server_config.smtp_list, 8520 + 2352);
// The alarm section starts at 21648 + 2344 = 23992. Its offsets agree with the sizes in the alarm
// report: video_gate at 492 plus 500 bytes gives 992 for video_region_ai, and that plus 516 gives
// 1508 for face_detect.
LAYOUT_AT(GlobalConfig, alarm_config.video_gate, 23992 + 492);
LAYOUT_AT(GlobalConfig, alarm_config.video_region_ai, 23992 + 992);
LAYOUT_AT(GlobalConfig, alarm_config.face_detect, 23992 + 1508);
LAYOUT_AT(GlobalConfig, alarm_config.lpr, 23992 + 1776);
LAYOUT_AT(GlobalConfig, alarm_config.flame_and_flumes, 23992 + 2008);
LAYOUT_AT(GlobalConfig, alarm_config.audio_alarm, 23992 + 2504);
LAYOUT_AT(GlobalConfig, alarm_config.input_alarm, 23992 + 2520);
LAYOUT_AT(GlobalConfig, alarm_config.motion_detect_alarm, 23992 + 4636);
LAYOUT_AT(GlobalConfig, alarm_config.video_lost_alarm, 23992 + 5564);
LAYOUT_AT(GlobalConfig, alarm_config.video_cover_alarm, 23992 + 5632);
LAYOUT_AT(GlobalConfig, alarm_config.storage_full_alarm, 23992 + 5880);
LAYOUT_AT(GlobalConfig, alarm_config.output_alarm, 23992 + 5924);
LAYOUT_AT(GlobalConfig, alarm_config.temp_humidity, 23992 + 6344);
// The last alarm section: 6444 + 204 = 6648, the AlarmConfig size, and 23992 + 6648 = 30640, the
// size of the whole record.
LAYOUT_AT(GlobalConfig, alarm_config.sms_alarm, 23992 + 6444);

// From here on offsets count from the start of the named section instead of GlobalConfig, so a
// failure points at the section that changed rather than at its position in the record.
LAYOUT_AT(PTZConfig, advance_config.count, 116);
LAYOUT_AT(PTZConfig, advance_config.function_config[0], 120);
// Checking the last entry proves the stride of the array as well as its start: 116 + 4 for the
// count, 63 * 104 for the entries before it and 100 inside it give 6772. An entry size off by 4
// would show here as an error of 252 bytes.
LAYOUT_AT(PTZConfig, advance_config.function_config[63].interval_sec, 116 + 4 + 63 * 104 + 100);
LAYOUT_AT(PTZConfig, af_config.type, 6780);
LAYOUT_AT(PTZConfig, af_config.bSendOnStart, 6784);
LAYOUT_AT(PTZConfig, dzoom_config.multiple_set, 6792);

LAYOUT_AT(TimeConfig, ntp_config.ServerIP, 36);
LAYOUT_AT(TimeConfig, ntp_config.ServerPort, 100);
// The two reserved bytes fill the gap between the 16-bit port at 100 and the 32-bit interval,
// which needs a multiple of 4 and lands on 104.
LAYOUT_AT(TimeConfig, ntp_config.reserved, 102);
LAYOUT_AT(TimeConfig, ntp_config.RefreshInterval, 104);
LAYOUT_AT(TimeConfig, summer_time.enable, 108);
LAYOUT_AT(TimeConfig, summer_time.auto_, 109);
// The two flag bytes at 108 and 109 put this 16-bit field on an even address, so no padding comes
// in. The two four-byte rules then follow at 112 and 116.
LAYOUT_AT(TimeConfig, summer_time.offset, 110);
LAYOUT_AT(TimeConfig, summer_time.start.month, 112);
LAYOUT_AT(TimeConfig, summer_time.start.week, 113);
LAYOUT_AT(TimeConfig, summer_time.start.weekday, 114);
LAYOUT_AT(TimeConfig, summer_time.start.hour, 115);
LAYOUT_AT(TimeConfig, summer_time.end.month, 116);
LAYOUT_AT(TimeConfig, summer_time.end.hour, 119);

LAYOUT_AT(UserConfig, account[0], 4);
// Ten accounts of 120 bytes follow the four-byte count. Status of the last one lies at 4 + 1080 +
// 112 = 1196, and the section ends at 4 + 1200 = 1204, the distance from user_config to
// system_log_config.
LAYOUT_AT(UserConfig, account[9].Status, 4 + 9 * 120 + 112);

LAYOUT_AT(MaintainConfig, Time.hour, 8);
LAYOUT_AT(MaintainConfig, Time.minute, 9);
LAYOUT_AT(MaintainConfig, Time.second, 10);

LAYOUT_AT(AlarmClockConfig, alarm_on_every_hour.enable, 0);
LAYOUT_AT(AlarmClockConfig, alarm_on_every_hour.from_hour, 1);
LAYOUT_AT(AlarmClockConfig, alarm_on_every_hour.from_minute, 2);
LAYOUT_AT(AlarmClockConfig, alarm_on_every_hour.from_second, 3);
LAYOUT_AT(AlarmClockConfig, alarm_on_every_hour.to_hour, 4);
LAYOUT_AT(AlarmClockConfig, alarm_on_every_hour.to_minute, 5);
LAYOUT_AT(AlarmClockConfig, alarm_on_every_hour.to_second, 6);
// The entries start at 8, one byte past the seven fields before them. Each line below takes
// another entry and mostly another member, so stride and member order are tested together:
// clock[2].hour is 8 + 2 * 4 + 1 = 17 and clock[4].second is 8 + 16 + 3 = 27.
LAYOUT_AT(AlarmClockConfig, clock[0].enable, 8);
LAYOUT_AT(AlarmClockConfig, clock[1].enable, 12);
LAYOUT_AT(AlarmClockConfig, clock[2].hour, 17);
LAYOUT_AT(AlarmClockConfig, clock[3].minute, 22);
LAYOUT_AT(AlarmClockConfig, clock[4].second, 27);


LAYOUT_AT(WIFIConfig, ping_watch_config.Enable, 992);
LAYOUT_AT(WIFIConfig, ping_watch_config.PingAddress, 996);
LAYOUT_AT(WIFIConfig, ping_watch_config.Interval, 1060);
// The last field of the Wi-Fi section: 1064 + 4 = 1068, which is the step from wifi_config at 412
// to adsl_config at 1480.
LAYOUT_AT(WIFIConfig, ping_watch_config.MaxFail, 1064);

LAYOUT_AT(WirelessEncrypt, wep_encrypt.AuthMode, 68);
LAYOUT_AT(WirelessEncrypt, wep_encrypt.EncryptType, 132);
LAYOUT_AT(WirelessEncrypt, wep_encrypt.KeyMode, 196);
LAYOUT_AT(WirelessEncrypt, wep_encrypt.KeyValue, 260);
LAYOUT_AT(WirelessEncrypt, wep_encrypt.KeyIndex, 324);
// The WPA part begins right after the WEP key index at 324. The order is reversed between the two:
// WEP has AuthMode before EncryptType, WPA has EncryptType first. As both texts take 64 bytes, a
// swap would keep the size and show up just in these offsets.
LAYOUT_AT(WirelessEncrypt, wpa_encrypt.EncryptType, 328);
LAYOUT_AT(WirelessEncrypt, wpa_encrypt.AuthMode, 392);
LAYOUT_AT(WirelessEncrypt, wpa_encrypt.KeyValue, 456);

LAYOUT_AT(NetworkStatusInfo, wire_network.MacAddress, 4);
LAYOUT_AT(NetworkStatusInfo, wire_network.IPType, 260);
LAYOUT_AT(NetworkStatusInfo, wire_network.IPAddress, 516);
LAYOUT_AT(NetworkStatusInfo, wire_network.Gateway, 772);
LAYOUT_AT(NetworkStatusInfo, wire_network.Netmask, 1028);
LAYOUT_AT(NetworkStatusInfo, wire_network.Dns1, 1284);
// The step from Dns1 to Dns2 is 260 bytes, not the 256 between the fields before it. A tidy-up to
// a uniform 256 would move everything behind it.
LAYOUT_AT(NetworkStatusInfo, wire_network.Dns2, 1544);
// The wireless part does not repeat the field order of the wired part: the address, gateway and
// netmask come before the MAC address here, so the two cannot be copied onto each other as blocks.
LAYOUT_AT(NetworkStatusInfo, wireless_network.IPAddress, 1808);
LAYOUT_AT(NetworkStatusInfo, wireless_network.Gateway, 2064);
LAYOUT_AT(NetworkStatusInfo, wireless_network.Netmask, 2320);
LAYOUT_AT(NetworkStatusInfo, wireless_network.MacAddress, 2576);
LAYOUT_AT(NetworkStatusInfo, wireless_network.ESSID, 2832);
LAYOUT_AT(NetworkStatusInfo, wireless_network.OperationMode, 3088);
LAYOUT_AT(NetworkStatusInfo, wireless_network.Bitrate, 3344);
LAYOUT_AT(NetworkStatusInfo, wireless_network.Frequency, 3600);
LAYOUT_AT(NetworkStatusInfo, wireless_network.AccessPoint, 3856);
LAYOUT_AT(NetworkStatusInfo, wireless_network.EncrptType, 4112);
LAYOUT_AT(NetworkStatusInfo, wireless_network.LinkQuality, 4368);
LAYOUT_AT(NetworkStatusInfo, wireless_network.SignalLevel, 4372);
LAYOUT_AT(NetworkStatusInfo, wireless_network.Noise, 4376);
LAYOUT_AT(NetworkStatusInfo, cloud.LoginStatus, 4380);
LAYOUT_AT(NetworkStatusInfo, cloud.ID, 4384);
LAYOUT_AT(NetworkStatusInfo, cloud.Enable, 4512);
LAYOUT_AT(NetworkStatusInfo, cloud.Type, 4516);

LAYOUT_AT(VideoCapture, WDRStartTime.hour, 68);
LAYOUT_AT(VideoCapture, WDRStartTime.second, 70);
LAYOUT_AT(VideoCapture, WDREndTime.hour, 71);
LAYOUT_AT(VideoCapture, WDREndTime.second, 73);
// An odd offset is possible because the time struct is made of bytes; the end time follows three
// bytes later at 120.
LAYOUT_AT(VideoCapture, IrcutNightStartTime.hour, 117);
LAYOUT_AT(VideoCapture, IrcutNightEndTime.hour, 120);
LAYOUT_AT(VideoCapture, IrcutNightEndTime.second, 122);
LAYOUT_AT(VideoCapture, fish_eye_cfg.Enable, 140);
LAYOUT_AT(VideoCapture, fish_eye_cfg.autocrop, 144);
LAYOUT_AT(VideoCapture, fish_eye_cfg.diameter_ppm, 148);
LAYOUT_AT(VideoCapture, fish_eye_cfg.center_ppm_x, 152);
LAYOUT_AT(VideoCapture, fish_eye_cfg.center_ppm_y, 156);

// The same strides as in the absolute checks above, now tied to the first member of each stream,
// so a field inserted before Enable is noticed too.
LAYOUT_AT(VideoEncode, encode_config[0].Enable, 0);
LAYOUT_AT(VideoEncode, encode_config[1].Enable, 136);
LAYOUT_AT(VideoEncode, encode_config[2].Enable, 272);
LAYOUT_AT(VideoEncode, advance_encode_config.EncodeProfile, 408);
LAYOUT_AT(VideoEncode, advance_encode_config.DisablePrivateData, 412);
LAYOUT_AT(VideoEncode, advance_encode_config.TwoLensWorkMode, 416);
LAYOUT_AT(VideoEncode, advance_encode_config.OptimumDistance, 420);

LAYOUT_AT(MediaConfig, video.jpeg_config.Enable, 584);
LAYOUT_AT(MediaConfig, video.jpeg_config.Quality, 588);

// The fields of the nested overlays are given relative to VideoOverlay. Format takes the 32 bytes
// from 16 to 48 and Title the 200 bytes from 60 to 260; changing either text length moves what
// comes after it.
LAYOUT_AT(VideoOverlay, time_overlay.PosX, 8);
LAYOUT_AT(VideoOverlay, time_overlay.PosY, 12);
LAYOUT_AT(VideoOverlay, time_overlay.Format, 16);
LAYOUT_AT(VideoOverlay, time_overlay.PosType, 48);
LAYOUT_AT(VideoOverlay, title_overlay.PosX, 52);
LAYOUT_AT(VideoOverlay, title_overlay.PosY, 56);
LAYOUT_AT(VideoOverlay, title_overlay.Title, 60);
LAYOUT_AT(VideoOverlay, title_overlay.PosType, 260);
LAYOUT_AT(VideoOverlay, title_overlay.TitleType, 264);

LAYOUT_AT(VideoMask, main_stream[0].PosX, 0);
LAYOUT_AT(VideoMask, main_stream[0].PosY, 4);
LAYOUT_AT(VideoMask, main_stream[0].Width, 8);
LAYOUT_AT(VideoMask, main_stream[0].Height, 12);
// Four areas of 16 bytes each: the height of the last is at 3 * 16 + 12 = 60, and the sub stream
// areas begin at 64.
LAYOUT_AT(VideoMask, main_stream[3].Height, 60);
LAYOUT_AT(VideoMask, sub_stream[0].PosX, 64);
LAYOUT_AT(VideoMask, sub_stream[3].Height, 124);

LAYOUT_AT(VideoROI, area[0].PosX, 4);
// The areas start after the four-byte Enable, so the last height is at 4 + 3 * 16 + 12 = 64, and
// the section ends at 68.
LAYOUT_AT(VideoROI, area[3].Height, 64);

// titleType is the last four bytes of a 232-byte entry. The fifth entry puts it at 928 + 228 =
// 1156, and 1156 + 4 = 1160 is the distance from user_overlay to yuv.
LAYOUT_AT(VideoUserOverlay, user_osd[4].titleType, 4 * 232 + 228);

// The record is copied raw to peers on the little-endian camera: multi-byte
// fields must land at their offsets in that byte order, and the narrow
// fields must not spill into their neighbours.
TEST(ConfigLayout, FieldBytesAtTheirOffsets) {
    // Static keeps the 30640-byte record off the stack.
    static GlobalConfig config;
    // Clears padding as well as fields, and also values left from an earlier run if the test is
    // repeated in one process. The count of nonzero bytes at the end depends on this.
    memset(&config, 0, sizeof config);
    // Four different bytes, so any wrong order shows up. The other values are chosen likewise: -2
    // is 0xFFFE and -60 is 0xFFC4 in two's complement, and 0x7F000001 differs at its two ends.
    config.network_config.lan_config.MTU = 0x11223344u;
    config.network_config.lan_config.ALLNET = -2;
    config.system_config.time_config.summer_time.offset = -60;
    config.system_config.time_config.ntp_config.ServerPort = 0x0102;
    config.media_config.video.capture.shutter_speed_day = 0x0A0B;
    config.media_config.audio.encode.BitRate = 0x7F000001;
    // Reading an object through a byte pointer is allowed by the aliasing rules; a pointer to
    // another integer type would not be.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&config);

    // MTU is the last field of the LAN section: 408 + 4 = 412, where the Wi-Fi section begins.
    const size_t mtu = 15788 + 408;
    EXPECT_EQ(bytes[mtu], 0x44);
    EXPECT_EQ(bytes[mtu + 3], 0x11);
    // Low byte first: 0xFFFE is stored as FE FF. Had ALLNET been 32 bits wide, the sign extension
    // would have put FF into the byte at 22 as well.
    EXPECT_EQ(bytes[15788 + 20], 0xFE);
    EXPECT_EQ(bytes[15788 + 21], 0xFF);
    EXPECT_EQ(bytes[15788 + 22], 0x00);  // IPAddress untouched
    EXPECT_EQ(bytes[6796 + 110], 0xC4);  // -60
    EXPECT_EQ(bytes[6796 + 111], 0xFF);
    EXPECT_EQ(bytes[6796 + 100], 0x02);
    EXPECT_EQ(bytes[6796 + 101], 0x01);
    // 0x0A0B lies at 92 with its low byte 0B first.
    EXPECT_EQ(bytes[21648 + 92], 0x0B);
    EXPECT_EQ(bytes[21648 + 93], 0x0A);
    // BitRate fills bytes 40 to 43 of the audio encode part; the two middle bytes are zero and are
    // covered by the count below.
    EXPECT_EQ(bytes[21648 + 2300 + 40], 0x01);
    EXPECT_EQ(bytes[21648 + 2300 + 43], 0x7F);
    size_t nonzero = 0;
    for (size_t i = 0; i < sizeof config; ++i) nonzero += bytes[i] != 0;
    // MTU gives 4 nonzero bytes, and ALLNET, the summer time offset, the port, the shutter speed
    // and the bit rate give 2 each: 4 + 5 * 2 = 14. A larger count means that a write reached a
    // neighbouring field. A new assignment above must be added to this sum.
    EXPECT_EQ(nonzero, 14u);
}

// Compared character by character, so column widths and rulers matter along with the numbers. The
// ten section sizes from SystemConfig to NetworkConfigNew add up to the 30640 of the first row;
// their rows do not follow the order of the record.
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

// Kept apart because it is expected both alone and as the tail of the full report. The rows add up
// to 6152, 496 less than AlarmConfig: flame_and_flumes, which spans 2008 to 2504 in the alarm
// section, has no row here.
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

// The output is caught between CaptureStdout and GetCapturedStdout, so the call has to stand
// between the two. Way 0 is expected to print the general table followed directly by the alarm
// table.
TEST(ConfigSizeReport, ShowSizePrintsTheWholeReportOnStandardOutput) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ShowSize(0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kSizeReport) + kAlarmSizeReport);
}

// Three calls share one capture, and the text must equal a single alarm table. That shows the
// calls with 2 and -1 add nothing, although they return 0 like the call that prints.
TEST(ConfigSizeReport, ShowAlarmSizeAloneAndUnknownWayPrintsNothing) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ShowAlarmSize(0), 0);
    EXPECT_EQ(ShowSize(2), 0);
    EXPECT_EQ(ShowAlarmSize(-1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kAlarmSizeReport);
}

// ---- configuration file reading ------------------------------------------

struct FreeDeleter {
    // The text is released with free, so it must come from the malloc family; the default deleter
    // of unique_ptr would use delete on it. unique_ptr skips the deleter for a null pointer.
    void operator()(char* p) const { free(p); }
};
using Text = std::unique_ptr<char, FreeDeleter>;

// Pins the literal path. The tests below use both the function and the literal, and the removal in
// the last test clears the file written through CONFIG_FILE_PATH just because the two agree.
TEST(ConfigFile, PathIsTheFlashConfiguration) {
    EXPECT_STREQ(CONFIG_FILE_PATH(), "/mnt/nand/config.xml");
}

TEST(ConfigFile, GetConfigXmlReadsWholeFilesTerminated) {
    struct Case {
        const char* what;
        std::string content;
    };
    std::string big;
    // Appends numbered lines until the text reaches at least 300000 bytes. The running number
    // makes a lost or repeated block visible, which a single repeated character would not, and the
    // CR LF endings would reveal any newline translation.
    for (int i = 0; big.size() < 300000; ++i) big += "<Line n=\"" + std::to_string(i) + "\"/>\r\n";
    // The explicit length of 5 is needed: built from the bare literal, the string would stop at
    // the NUL and hold just "a".
    std::string binary("a\0b\xff\xfe", 5);
    // The sizes sit around 8192: 8191 bytes plus the terminating NUL fill it exactly, and 8193
    // goes one past it. That is where a buffer growing in such steps would drop a byte or have no
    // room for the NUL.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"small", "<?xml version=\"1.0\" ?>\r\n<IPCConfig>\r\n</IPCConfig>\r\n"},
        {"one chunk exactly", std::string(8191, 'x')},
        {"just over a chunk", std::string(8193, 'y')},
        {"large", big},
        {"embedded NUL and high bytes", binary},
    };
    for (const Case& c : cases) {
        // The cases reuse one path, so each write must replace the old content entirely. The
        // 5-byte case comes after the large one; leftovers would put another byte where the NUL is
        // expected.
        camtest::WriteFile(CONFIG_FILE_PATH(), c.content);
        Text got(GetConfigXml(CONFIG_FILE_PATH()));
        // An empty file must still give a buffer, holding just the NUL, because null stands for
        // failure. ASSERT leaves the test here, since the next lines read through the pointer.
        ASSERT_NE(got, nullptr) << c.what;
        // Compares by length rather than as a C string, which would end at the embedded NUL and
        // miss the bytes behind it.
        EXPECT_EQ(std::string(got.get(), c.content.size()), c.content) << c.what;
        EXPECT_EQ(got.get()[c.content.size()], '\0') << c.what;
    }
}

// Files under /proc report a size of 0 though they have content, so a reader that sized its buffer
// from the file length would return an empty text. Finding "Pid:" shows that the data was read
// until the end of the file.
TEST(ConfigFile, GetConfigXmlReadsFilesThatReportNoSize) {
    Text got(GetConfigXml("/proc/self/status"));
    ASSERT_NE(got, nullptr);
    EXPECT_NE(strstr(got.get(), "Pid:"), nullptr);
}

TEST(ConfigFile, GetConfigXmlFailsOnMissingOrUnreadablePaths) {
    // The test before leaves a file at this path, so it has to be removed for the missing-file
    // case to hold in any test order.
    camtest::RemoveFile("/mnt/nand/config.xml");
    EXPECT_EQ(GetConfigXml("/mnt/nand/config.xml"), nullptr);
    EXPECT_EQ(GetConfigXml(nullptr), nullptr);
    // Covers a failure after a successful open: the read error must yield null, not the empty text
    // that a file of zero bytes gives.
    EXPECT_EQ(GetConfigXml("/mnt/nand"), nullptr);  // a directory opens but cannot be read
}

}  // namespace
