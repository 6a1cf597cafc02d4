// The sections of the configuration document, the document frame's version
// element, and the registry of every described element.
#include <cstring>

#include "config/sections.h"

namespace camcore {
namespace cfg {
namespace {

// Builds the table that ties each section of GlobalConfig to its tags, its place in the record and
// its element description, plus a wider registry of labelled elements. FindSection turns a name
// into a row of that table, and SectionComplete tells whether the row's description covers its
// whole record. The verdict is kept in a static array indexed like the table, so both must have
// the same length and order. The exported SystemConfig writer and reader go straight to the system
// description without consulting either table.
struct VersionRecord {
    char Version[CONFIG_VERSION_LEN];
};

// A member added to SystemConfig needs a child here as well. Otherwise its bytes stay undescribed
// and SectionComplete turns false for the whole section.
CFG_ELEMENT(kSystemSection, SystemConfig, "SystemConfig",
    CFG_CHILD(ptz_config, kPTZConfigElement),
    CFG_CHILD(time_config, kTimeConfigElement),
    CFG_CHILD(user_config, kUserConfigElement),
    CFG_CHILD(system_log_config, kSystemLogConfigElement),
    CFG_CHILD(misc_config, kMiscConfigElement),
    CFG_CHILD(maintain_config, kMaintainConfigElement),
    CFG_CHILD(alow_ip_config, kAlowIpConfigElement),
    CFG_CHILD(alarm_clock_config, kAlarmClockConfigElement))
    .Clear();


// The name must be a string literal, since the tags come from joining adjacent literals:
// "SystemConfig" gives "<SystemConfig>" and "</SystemConfig>". The null pointer is never followed,
// because sizeof does not evaluate its operand.
#define CFG_SECTION(name, member, element) \
    {name, "<" name ">", "</" name ">", static_cast<uint32_t>(offsetof(GlobalConfig, member)), \
     static_cast<uint32_t>(sizeof(static_cast<GlobalConfig*>(nullptr)->member)), &element}

}  // namespace

// The version text is written escaped like every value.
CFG_ELEMENT(kConfigVersionElement, VersionRecord, "ConfigVersion",
    CFG_TEXT(Version).Post(""))
    .Open(" ").AfterAttrs("></ConfigVersion>\r\n");

// Row order is the order of the sections in the document, so moving a row changes the written
// text. The extern declaration in the header gives this const array external linkage.
const Section kSections[] = {
    CFG_SECTION("SystemConfig", system_config, kSystemSection),
    CFG_SECTION("NetworkConfig", network_config, kNetworkConfigElement),
    CFG_SECTION("ServerConfig", server_config, kServerSectionElement),
    CFG_SECTION("MediaConfig", media_config, kMediaConfigElement),
    CFG_SECTION("MediaStreamConfig", media_stream_config, kMediaStreamSectionElement),
    CFG_SECTION("PlatformConfig", platform_config, kPlatformSectionElement),
    CFG_SECTION("GB28181Config", gb28181_config, kGB28181SectionElement),
    CFG_SECTION("RecordConfig", record_config, kRecordSectionElement),
    CFG_SECTION("AlarmConfig", alarm_config, kAlarmSectionElement),
};
// Counted here because the header declares the array without a bound, so other files cannot apply
// sizeof to it.
const size_t kSectionCount = sizeof kSections / sizeof kSections[0];

#undef CFG_SECTION

// The first nine rows repeat kSections in the same order; ConfigVersion follows as an element that
// is no section. A walk over this table sees just what is listed, so a newly described element
// needs its own row.
const Registered kRegistry[] = {
    {"SystemConfig", &kSystemSection},
    {"NetworkConfig", &kNetworkConfigElement},
    {"ServerConfig", &kServerSectionElement},
    {"MediaConfig", &kMediaConfigElement},
    {"MediaStreamConfig", &kMediaStreamSectionElement},
    {"PlatformConfig", &kPlatformSectionElement},
    {"GB28181Config", &kGB28181SectionElement},
    {"RecordConfig", &kRecordSectionElement},
    {"AlarmConfig", &kAlarmSectionElement},
    {"ConfigVersion", &kConfigVersionElement},
    {"PTZConfig", &kPTZConfigElement},
    {"AfConfig", &kAfConfigElement},
    {"DzoomConfig", &kDzoomConfigElement},
    {"AdvanceConfig", &kPTZAdvanceElement},
    {"FunctionConfig", &kPTZFunctionElement},
    {"TimeConfig", &kTimeConfigElement},
    {"NTPConfig", &kNTPConfigElement},
    {"SummerTime", &kSummerTimeElement},
    {"start", &kSummerTimeRuleElement},
    {"UserConfig", &kUserConfigElement},
    {"Account", &kAccountElement},
    {"SystemLogConfig", &kSystemLogConfigElement},
    {"MiscConfig", &kMiscConfigElement},
    {"MaintainConfig", &kMaintainConfigElement},
    {"AlowIpConfig", &kAlowIpConfigElement},
    {"AlarmClockConfig", &kAlarmClockConfigElement},
    {"AlarmOnEveryHour", &kAlarmOnEveryHourElement},
    {"clock", &kAlarmClockEntryElement},
    {"alarmclock", &kAlarmClockListElement},
    {"LANConfig", &kLANConfigElement},
    {"WIFIConfig", &kWIFIConfigElement},
    {"WIFIApConfig", &kWIFIApConfigElement},
    {"WirelessEncrypt", &kWirelessEncryptElement},
    {"PingWatchConfig", &kPingWatchConfigElement},
    {"AlarmServerConfig", &kAlarmServerConfigElement},
    {"ADSLConfig", &kADSLConfigElement},
    {"DDNSConfig", &kDDNSConfigElement},
    {"UPNPConfig", &kUPNPConfigElement},
    {"G3Config", &kG3ConfigElement},
    {"PPTPConfig", &kPPTPConfigElement},
    {"P2PConfig", &kP2PConfigElement},
    {"Network4GStatus", &kNetwork4GStatusElement},
    {"WIRE_NETWORK", &kWireNetworkStatusElement},
    {"WIRELESS_NETWORK", &kWirelessNetworkStatusElement},
    {"CLOUD", &kCloudStatusElement},
    {"Video", &kVideoElement},
    {"Audio", &kAudioElement},
    {"Capture", &kVideoCaptureElement},
    {"Encode", &kVideoEncodeElement},
    {"JpegConfig", &kVideoJpegElement},
    {"Overlay", &kVideoOverlayElement},
    {"Mask", &kVideoMaskElement},
    {"ROI", &kVideoROIElement},
    {"UserOverlay", &kVideoUserOverlayElement},
    {"YUV", &kVideoYuvElement},
    {"AudioCapture", &kAudioCaptureElement},
    {"AudioEncode", &kAudioEncodeElement},
    {"InputAlarm", &kInputAlarmElement},
    {"AlarmChannel", &kAlarmChannelElement},
    {"MotionDetectAlarm", &kMotionDetectAlarmElement},
    {"VideoLostAlarm", &kVideoLostAlarmElement},
    {"VideoCoverAlarm", &kVideoCoverAlarmElement},
    {"StorageFullAlarm", &kStorageFullAlarmElement},
    {"AudioAlarm", &kAudioAlarmElement},
    {"VideoGate", &kVideoGateElement},
    {"VideoRegionAi", &kVideoRegionAiElement},
    {"VideoPD", &kVideoPDElement},
    {"Lpr", &kLprElement},
    {"FlameAndFlumes", &kFlameAndFlumesElement},
    {"FaceDetect", &kFaceDetectElement},
    {"Temp_humidity", &kTempHumidityElement},
    {"OutputAlarm", &kOutputAlarmElement},
    {"OutputChannel", &kOutputChannelElement},
    {"SMSAlarm", &kSMSAlarmElement},
    {"TimeSpanCfg", &kTimeSpanCfgElement},
    {"Polygon", &kPolygonElement},
    {"WEBSITE", &kTestWebSiteElement},
};
const size_t kRegistryCount = sizeof kRegistry / sizeof kRegistry[0];

// The match is exact and case-sensitive: "MediaConfig" finds the fourth row, "mediaconfig" gives
// null. The result points into kSections itself, so it stays valid for the life of the program and
// SectionComplete can derive its slot from it.
const Section* FindSection(const char* name) {
    // strcmp must not be given a null pointer.
    if (name == nullptr) return nullptr;
    for (size_t k = 0; k < kSectionCount; ++k)
        if (strcmp(kSections[k].name, name) == 0) return &kSections[k];
    return nullptr;
}

bool SectionComplete(const Section& s) {
    // The descriptions are constant: walk each once.
    static signed char known[sizeof kSections / sizeof kSections[0]] = {};
    // The row's address yields its slot: the ServerConfig row is &kSections[2], so k is 2.
    const size_t k = static_cast<size_t>(&s - kSections);
    if (k >= kSectionCount) return Complete(*s.element);
    // Relaxed order is enough: the byte publishes no other data, and two threads that both find 0
    // work out the same verdict from constant descriptions.
    signed char v = __atomic_load_n(&known[k], __ATOMIC_RELAXED);
    if (v == 0) {
        // 0 means not yet walked, 1 complete and -1 incomplete, so a failed walk is remembered
        // too. The size test catches a row whose element describes a record of another size than
        // the GlobalConfig member.
        v = Complete(*s.element) && s.element->size == s.size ? 1 : -1;
        __atomic_store_n(&known[k], v, __ATOMIC_RELAXED);
    }
    return v > 0;
}

}  // namespace cfg
}  // namespace camcore

// These stand outside the namespaces but in this file, because kSystemSection has internal linkage
// and cannot be named from another one.
CFG_EXPORT_WRITER(XMLGET_SystemConfig, SystemConfig, camcore::cfg::kSystemSection)
CFG_EXPORT_READER(GetSystemConfigByXml, SystemConfig, camcore::cfg::kSystemSection)
