// The sections of the configuration document and the document frame's
// version element.
#include <cstddef>
#include <cstring>

#include "camcore/config.h"
#include "config/sections.h"

namespace camcore {
namespace cfg {
namespace {

#define CFG_AT(T, m) static_cast<uint32_t>(offsetof(T, m)), static_cast<uint32_t>(sizeof(static_cast<T*>(nullptr)->m))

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
#undef CFG_AT

const Section* FindSection(const char* name) {
    if (name == nullptr) return nullptr;
    for (size_t k = 0; k < kSectionCount; ++k)
        if (strcmp(kSections[k].name, name) == 0) return &kSections[k];
    return nullptr;
}

}  // namespace cfg
}  // namespace camcore
