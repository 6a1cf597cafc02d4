// The sections of the configuration document and the document frame's
// version element.
#include <cstddef>
#include <cstring>

#include "camcore/config.h"
#include "config/sections.h"


// The members of the system, network and media records that the public
// header does not check itself: with these every field of every section
// record is pinned on each ABI the library is built for.
CAM_CHECK_OFFSET(PTZFunctionConfig, FunctionName, 0);
CAM_CHECK_OFFSET(PTZAdvanceConfig, count, 0);
CAM_CHECK_OFFSET(AfConfig, enable, 0);
CAM_CHECK_OFFSET(AfConfig, type, 4);
CAM_CHECK_OFFSET(AfConfig, bSendOnStart, 8);
CAM_CHECK_OFFSET(DZoomConfig, multiple_max, 0);
CAM_CHECK_OFFSET(DZoomConfig, multiple_set, 4);
CAM_CHECK_OFFSET(PTZConfig, Protocol, 0);
CAM_CHECK_OFFSET(PTZConfig, BaudRate, 36);
CAM_CHECK_OFFSET(PTZConfig, DataBits, 40);
CAM_CHECK_OFFSET(TimeNTPConfig, ServerIP, 0);
CAM_CHECK_OFFSET(SummerTimeRule, month, 0);
CAM_CHECK_OFFSET(SummerTimeRule, week, 1);
CAM_CHECK_OFFSET(SummerTimeRule, weekday, 2);
CAM_CHECK_OFFSET(SummerTimeRule, hour, 3);
CAM_CHECK_OFFSET(SummerTimeConfig, enable, 0);
CAM_CHECK_OFFSET(SummerTimeConfig, auto_, 1);
CAM_CHECK_OFFSET(TimeConfig, TimeMode, 0);
CAM_CHECK_OFFSET(UserAccount, Username, 0);
CAM_CHECK_OFFSET(UserConfig, count, 0);
CAM_CHECK_OFFSET(SystemLogConfig, LogLevel, 0);
CAM_CHECK_OFFSET(MiscConfig, Language, 0);
CAM_CHECK_OFFSET(MaintainConfig, Enable, 0);
CAM_CHECK_OFFSET(AlowIpConfig, Enable, 0);
CAM_CHECK_OFFSET(AlowIpConfig, ipaddr2, 8);
CAM_CHECK_OFFSET(AlowIpConfig, ipaddr3, 12);
CAM_CHECK_OFFSET(AlowIpConfig, ipaddr4, 16);
CAM_CHECK_OFFSET(AlarmOnEveryHour, enable, 0);
CAM_CHECK_OFFSET(AlarmOnEveryHour, from_hour, 1);
CAM_CHECK_OFFSET(AlarmOnEveryHour, from_minute, 2);
CAM_CHECK_OFFSET(AlarmOnEveryHour, from_second, 3);
CAM_CHECK_OFFSET(AlarmOnEveryHour, to_hour, 4);
CAM_CHECK_OFFSET(AlarmOnEveryHour, to_minute, 5);
CAM_CHECK_OFFSET(AlarmOnEveryHour, to_second, 6);
CAM_CHECK_OFFSET(AlarmClockEntry, enable, 0);
CAM_CHECK_OFFSET(AlarmClockEntry, hour, 1);
CAM_CHECK_OFFSET(AlarmClockEntry, minute, 2);
CAM_CHECK_OFFSET(AlarmClockEntry, second, 3);
CAM_CHECK_OFFSET(AlarmClockConfig, alarm_on_every_hour, 0);
CAM_CHECK_OFFSET(SystemConfig, ptz_config, 0);
CAM_CHECK_OFFSET(PresetInfo, PresetNum, 0);
CAM_CHECK_OFFSET(PresetInfo, PresetName, 4);
CAM_CHECK_OFFSET(PresetInfo, StepX, 264);
CAM_CHECK_OFFSET(PresetInfo, StepY, 268);
CAM_CHECK_OFFSET(LANConfig, MacAddress, 0);
CAM_CHECK_OFFSET(WEPEncryptConfig, AuthMode, 0);
CAM_CHECK_OFFSET(WEPEncryptConfig, EncryptType, 64);
CAM_CHECK_OFFSET(WEPEncryptConfig, KeyMode, 128);
CAM_CHECK_OFFSET(WEPEncryptConfig, KeyValue, 192);
CAM_CHECK_OFFSET(WPAEncryptConfig, EncryptType, 0);
CAM_CHECK_OFFSET(WPAEncryptConfig, AuthMode, 64);
CAM_CHECK_OFFSET(WPAEncryptConfig, KeyValue, 128);
CAM_CHECK_OFFSET(WirelessEncrypt, Enable, 0);
CAM_CHECK_OFFSET(PingWatchConfig, Enable, 0);
CAM_CHECK_OFFSET(PingWatchConfig, PingAddress, 4);
CAM_CHECK_OFFSET(PingWatchConfig, MaxFail, 72);
CAM_CHECK_OFFSET(WIFIConfig, Enable, 0);
CAM_CHECK_OFFSET(WIFIApConfig, Enable, 0);
CAM_CHECK_OFFSET(AlarmServerConfig, url, 0);
CAM_CHECK_OFFSET(ADSLConfig, Enable, 0);
CAM_CHECK_OFFSET(ADSLConfig, Username, 4);
CAM_CHECK_OFFSET(DDNSConfig, Enable, 0);
CAM_CHECK_OFFSET(DDNSConfig, Server, 4);
CAM_CHECK_OFFSET(UPNPConfig, Enable, 0);
CAM_CHECK_OFFSET(G3Config, Enable, 0);
CAM_CHECK_OFFSET(G3Config, Type, 4);
CAM_CHECK_OFFSET(PPTPConfig, Enable, 0);
CAM_CHECK_OFFSET(PPTPConfig, Server, 4);
CAM_CHECK_OFFSET(P2PConfig, Enable, 0);
CAM_CHECK_OFFSET(P2PConfig, Type, 4);
CAM_CHECK_OFFSET(NetworkConfigNew, lan_config, 0);
CAM_CHECK_OFFSET(WireNetworkStatus, MacAddress, 0);
CAM_CHECK_OFFSET(WireNetworkStatus, IPType, 256);
CAM_CHECK_OFFSET(WireNetworkStatus, IPAddress, 512);
CAM_CHECK_OFFSET(WireNetworkStatus, Gateway, 768);
CAM_CHECK_OFFSET(WireNetworkStatus, Netmask, 1024);
CAM_CHECK_OFFSET(WireNetworkStatus, Dns1, 1280);
CAM_CHECK_OFFSET(WirelessNetworkStatus, IPAddress, 0);
CAM_CHECK_OFFSET(WirelessNetworkStatus, Gateway, 256);
CAM_CHECK_OFFSET(WirelessNetworkStatus, Netmask, 512);
CAM_CHECK_OFFSET(WirelessNetworkStatus, MacAddress, 768);
CAM_CHECK_OFFSET(WirelessNetworkStatus, ESSID, 1024);
CAM_CHECK_OFFSET(WirelessNetworkStatus, OperationMode, 1280);
CAM_CHECK_OFFSET(WirelessNetworkStatus, Bitrate, 1536);
CAM_CHECK_OFFSET(WirelessNetworkStatus, Frequency, 1792);
CAM_CHECK_OFFSET(WirelessNetworkStatus, AccessPoint, 2048);
CAM_CHECK_OFFSET(WirelessNetworkStatus, EncrptType, 2304);
CAM_CHECK_OFFSET(WirelessNetworkStatus, Noise, 2568);
CAM_CHECK_OFFSET(CloudStatus, LoginStatus, 0);
CAM_CHECK_OFFSET(CloudStatus, ID, 4);
CAM_CHECK_OFFSET(CloudStatus, Type, 136);
CAM_CHECK_OFFSET(Network4GStatus, Manufacturer, 0);
CAM_CHECK_OFFSET(Network4GStatus, Model, 32);
CAM_CHECK_OFFSET(Network4GStatus, ICCID, 64);
CAM_CHECK_OFFSET(Network4GStatus, IMEI, 96);
CAM_CHECK_OFFSET(Network4GStatus, IMSI, 128);
CAM_CHECK_OFFSET(Network4GStatus, MSISDN, 160);
CAM_CHECK_OFFSET(Network4GStatus, WorkMode, 192);
CAM_CHECK_OFFSET(Network4GStatus, nDialStatus, 260);
CAM_CHECK_OFFSET(Network4GStatus, nSimStatus, 264);
CAM_CHECK_OFFSET(FishEyeCfg, Enable, 0);
CAM_CHECK_OFFSET(FishEyeCfg, autocrop, 4);
CAM_CHECK_OFFSET(FishEyeCfg, diameter_ppm, 8);
CAM_CHECK_OFFSET(FishEyeCfg, center_ppm_x, 12);
CAM_CHECK_OFFSET(FishEyeCfg, center_ppm_y, 16);
CAM_CHECK_OFFSET(VideoCapture, Brightness, 0);
CAM_CHECK_OFFSET(VideoCapture, Contrast, 4);
CAM_CHECK_OFFSET(VideoCapture, Saturation, 8);
CAM_CHECK_OFFSET(VideoCapture, Sharpness, 12);
CAM_CHECK_OFFSET(VideoCapture, VFlip, 28);
CAM_CHECK_OFFSET(VideoCapture, rotate, 32);
CAM_CHECK_OFFSET(VideoCapture, BackLight, 40);
CAM_CHECK_OFFSET(VideoCapture, HLC, 44);
CAM_CHECK_OFFSET(VideoCapture, SNF, 52);
CAM_CHECK_OFFSET(VideoCapture, bManualGain, 56);
CAM_CHECK_OFFSET(VideoCapture, gainValue, 60);
CAM_CHECK_OFFSET(VideoCapture, isp_mode_night, 100);
CAM_CHECK_OFFSET(VideoCapture, IrcutOpenLedDelay, 113);
CAM_CHECK_OFFSET(VideoCapture, led_brightness_mode, 114);
CAM_CHECK_OFFSET(VideoCapture, led_brightness_value, 115);
CAM_CHECK_OFFSET(VideoEncodeStream, Enable, 0);
CAM_CHECK_OFFSET(VideoEncodeStream, Stream, 4);
CAM_CHECK_OFFSET(VideoEncodeStream, qp_enable, 124);
CAM_CHECK_OFFSET(VideoEncodeStream, qp_min, 128);
CAM_CHECK_OFFSET(VideoAdvanceEncode, EncodeProfile, 0);
CAM_CHECK_OFFSET(VideoAdvanceEncode, DisablePrivateData, 4);
CAM_CHECK_OFFSET(VideoAdvanceEncode, TwoLensWorkMode, 8);
CAM_CHECK_OFFSET(VideoAdvanceEncode, OptimumDistance, 12);
CAM_CHECK_OFFSET(VideoEncode, encode_config, 0);
CAM_CHECK_OFFSET(VideoJpegConfig, Enable, 0);
CAM_CHECK_OFFSET(VideoJpegConfig, Quality, 4);
CAM_CHECK_OFFSET(TimeOverlayConfig, PosX, 0);
CAM_CHECK_OFFSET(TimeOverlayConfig, PosY, 4);
CAM_CHECK_OFFSET(TimeOverlayConfig, Format, 8);
CAM_CHECK_OFFSET(TimeOverlayConfig, PosType, 40);
CAM_CHECK_OFFSET(TitleOverlayConfig, PosX, 0);
CAM_CHECK_OFFSET(TitleOverlayConfig, PosY, 4);
CAM_CHECK_OFFSET(TitleOverlayConfig, TitleType, 212);
CAM_CHECK_OFFSET(VideoOverlay, Enable, 0);
CAM_CHECK_OFFSET(VideoOverlay, Transparency, 4);
CAM_CHECK_OFFSET(VideoArea, PosX, 0);
CAM_CHECK_OFFSET(VideoArea, PosY, 4);
CAM_CHECK_OFFSET(VideoArea, Width, 8);
CAM_CHECK_OFFSET(VideoArea, Height, 12);
CAM_CHECK_OFFSET(VideoMask, main_stream, 0);
CAM_CHECK_OFFSET(VideoROI, Enable, 0);
CAM_CHECK_OFFSET(UserOSDConfig, enable, 0);
CAM_CHECK_OFFSET(UserOSDConfig, PosType, 4);
CAM_CHECK_OFFSET(UserOSDConfig, pos_xscale, 8);
CAM_CHECK_OFFSET(UserOSDConfig, pos_yscale, 12);
CAM_CHECK_OFFSET(UserOSDConfig, color_front, 16);
CAM_CHECK_OFFSET(UserOSDConfig, color_back, 20);
CAM_CHECK_OFFSET(VideoUserOverlay, user_osd, 0);
CAM_CHECK_OFFSET(VideoYuv, Enable, 0);
CAM_CHECK_OFFSET(VideoYuv, Resolution, 4);
CAM_CHECK_OFFSET(VideoConfig, capture, 0);
CAM_CHECK_OFFSET(AudioCapture, Channels, 0);
CAM_CHECK_OFFSET(AudioCapture, BitsPerSample, 4);
CAM_CHECK_OFFSET(AudioCapture, SampleRate, 8);
CAM_CHECK_OFFSET(AudioEncode, Enable, 0);
CAM_CHECK_OFFSET(AudioEncode, SampleRate, 4);
CAM_CHECK_OFFSET(AudioConfig, capture, 0);
CAM_CHECK_OFFSET(MediaConfig, video, 0);
// Reserved bytes are pinned too, so that a text field before them cannot
// grow or shrink into them unnoticed.
CAM_CHECK_OFFSET(TimeNTPConfig, reserved, 66);
CAM_CHECK_OFFSET(MaintainConfig, reserved, 11);
CAM_CHECK_OFFSET(AlarmOnEveryHour, reserved, 7);
CAM_CHECK_OFFSET(LANConfig, reserved, 406);
CAM_CHECK_OFFSET(WIFIConfig, reserved1, 14);
CAM_CHECK_OFFSET(WIFIConfig, reserved2, 446);
CAM_CHECK_OFFSET(WIFIConfig, reserved3, 470);
CAM_CHECK_OFFSET(WIFIApConfig, reserved, 366);
CAM_CHECK_OFFSET(WireNetworkStatus, reserved, 1536);
CAM_CHECK_OFFSET(WirelessNetworkStatus, reserved, 2561);
CAM_CHECK_OFFSET(NetworkStatusInfo, reserved1, 0);
CAM_CHECK_OFFSET(NetworkStatusInfo, reserved2, 1800);
CAM_CHECK_OFFSET(VideoCapture, reserved1, 18);
CAM_CHECK_OFFSET(VideoCapture, reserved2, 74);
CAM_CHECK_OFFSET(VideoCapture, reserved3, 123);
CAM_CHECK_OFFSET(VideoCapture, reserved4, 138);
CAM_CHECK_OFFSET(AudioCapture, reserved, 26);

namespace camcore {
namespace cfg {
namespace {

const Field kVersionFields[] = {
    {"Version", Kind::kText, 0, CONFIG_VERSION_LEN, "", ""},
};

// The elements of the system section described so far, in write order.
const Child kSystemChildren[] = {
    {&kMiscConfigElement, static_cast<uint32_t>(offsetof(SystemConfig, misc_config))},
    {&kMaintainConfigElement, static_cast<uint32_t>(offsetof(SystemConfig, maintain_config))},
    {&kAlowIpConfigElement, static_cast<uint32_t>(offsetof(SystemConfig, alow_ip_config))},
};

const Element kSystemSection = {
    "SystemConfig", "<SystemConfig>\r\n", nullptr, 0, "", kSystemChildren, Count(kSystemChildren),
    "</SystemConfig>\r\n", sizeof(SystemConfig), kClearOnRead,
};

// Sections whose elements are not described yet: the frame only.
#define CFG_EMPTY_SECTION(var, name, type) \
    const Element var = {name, "<" name ">\r\n", nullptr, 0, "", nullptr, 0, "</" name ">\r\n", sizeof(type), kClearOnRead}

CFG_EMPTY_SECTION(kNetworkSection, "NetworkConfig", NetworkConfigNew);
CFG_EMPTY_SECTION(kServerSection, "ServerConfig", ServerConfig);
CFG_EMPTY_SECTION(kMediaSection, "MediaConfig", MediaConfig);
CFG_EMPTY_SECTION(kMediaStreamSection, "MediaStreamConfig", MediaStreamConfig);
CFG_EMPTY_SECTION(kPlatformSection, "PlatformConfig", PlatformConfig);
CFG_EMPTY_SECTION(kGB28181Section, "GB28181Config", GB28181Config);
CFG_EMPTY_SECTION(kRecordSection, "RecordConfig", RecordConfig);
CFG_EMPTY_SECTION(kAlarmSection, "AlarmConfig", AlarmConfig);

#undef CFG_EMPTY_SECTION

#define CFG_SECTION(name, member, element, complete) \
    {name, "<" name ">", "</" name ">", CFG_AT(GlobalConfig, member), &element, complete}

}  // namespace

const Element kConfigVersionElement = {
    "ConfigVersion", "<ConfigVersion ", kVersionFields, Count(kVersionFields), "></ConfigVersion>\r\n",
    nullptr, 0, nullptr, CONFIG_VERSION_LEN,
};

const Section kSections[] = {
    CFG_SECTION("SystemConfig", system_config, kSystemSection, false),
    CFG_SECTION("NetworkConfig", network_config, kNetworkSection, false),
    CFG_SECTION("ServerConfig", server_config, kServerSection, false),
    CFG_SECTION("MediaConfig", media_config, kMediaSection, false),
    CFG_SECTION("MediaStreamConfig", media_stream_config, kMediaStreamSection, false),
    CFG_SECTION("PlatformConfig", platform_config, kPlatformSection, false),
    CFG_SECTION("GB28181Config", gb28181_config, kGB28181Section, false),
    CFG_SECTION("RecordConfig", record_config, kRecordSection, false),
    CFG_SECTION("AlarmConfig", alarm_config, kAlarmSection, false),
};
const size_t kSectionCount = sizeof kSections / sizeof kSections[0];

#undef CFG_SECTION

const Section* FindSection(const char* name) {
    if (name == nullptr) return nullptr;
    for (size_t k = 0; k < kSectionCount; ++k)
        if (strcmp(kSections[k].name, name) == 0) return &kSections[k];
    return nullptr;
}

}  // namespace cfg
}  // namespace camcore
