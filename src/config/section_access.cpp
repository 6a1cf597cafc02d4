// Reading and writing one section of the configuration file.
#include <cstring>
#include <string>

#include "camcore/config.h"
#include "camcore/diag.h"
#include "config/document.h"
#include "config/sections.h"
#include "diag/log.h"
#include "util/xml_doc.h"
#include "util/xml_escape.h"

namespace camcore {
namespace cfg {
namespace {

// Parses the configuration file and hands the first element of that name to
// fill; 0, or -1 with the messages of the section get operations.
template <typename Fill>
int WithElement(const char* func, const char* name, Fill fill) {
    // Bounded like the whole-document readers: a file larger than any
    // document is not one, and is not read further.
    std::string text;
    int rc = ReadDocumentFile(CONFIG_FILE_PATH(), &text);
    if (rc == -1) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "can not read config file\r\n\n");
        return -1;
    }
    IXML_Document* doc = rc == 0 ? xml::Parse(text) : nullptr;
    if (doc == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "ixmlParseBuffer error, cfgname=%s\r\n\n", CONFIG_FILE_PATH());
        return -1;
    }
    IXML_Element* node = FindFirst(doc, name);
    if (node == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "xmlDocument_getElementsByTagName(NetworkConfig) return NULL!\n\n");
    } else {
        fill(node);
    }
    ixmlDocument_free(doc);
    return node != nullptr ? 0 : -1;
}

int GetSection(const char* func, const char* name, void* record) {
    const Section* s = FindSection(name);
    if (s == nullptr || record == nullptr) return -1;
    return WithElement(func, name, [&](IXML_Element* node) { Read(*s->element, node, record, 0); });
}

// Writes the section in place of the old one.  A section whose record is not
// described whole is refused: its text would drop the fields left out.
int SetSection(const char* func, const char* name, const void* record) {
    const Section* s = FindSection(name);
    if (s == nullptr || record == nullptr) return -1;
    if (!SectionComplete(*s)) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "section %s cannot be written whole, not saved\n\n", name);
        return -1;
    }
    std::string text;
    if (!Write(*s->element, record, 1, &text)) return -1;
    return SaveConfigNode(text.c_str(), s->start_tag, s->end_tag);
}

}  // namespace
}  // namespace cfg
}  // namespace camcore

using camcore::cfg::GetSection;
using camcore::cfg::SetSection;

extern "C" int GetSystemConfig(SystemConfig* c) { return GetSection(__FUNCTION__, "SystemConfig", c); }
extern "C" int GetNetworkConfig(NetworkConfigNew* c) { return GetSection(__FUNCTION__, "NetworkConfig", c); }
extern "C" int GetServerConfig(ServerConfig* c) { return GetSection(__FUNCTION__, "ServerConfig", c); }
extern "C" int GetMediaConfig(MediaConfig* c) { return GetSection(__FUNCTION__, "MediaConfig", c); }
extern "C" int GetMediaStreamConfig(MediaStreamConfig* c) { return GetSection(__FUNCTION__, "MediaStreamConfig", c); }
extern "C" int GetPlatformConfig(PlatformConfig* c) { return GetSection(__FUNCTION__, "PlatformConfig", c); }
extern "C" int GetGB28181Config(GB28181Config* c) { return GetSection(__FUNCTION__, "GB28181Config", c); }
extern "C" int GetRecordConfig(RecordConfig* c) { return GetSection(__FUNCTION__, "RecordConfig", c); }
extern "C" int GetAlarmConfig(AlarmConfig* c) { return GetSection(__FUNCTION__, "AlarmConfig", c); }

extern "C" int SetSystemConfig(const SystemConfig* c) { return SetSection(__FUNCTION__, "SystemConfig", c); }
extern "C" int SetNetworkConfig(const NetworkConfigNew* c) { return SetSection(__FUNCTION__, "NetworkConfig", c); }
extern "C" int SetServerConfig(const ServerConfig* c) { return SetSection(__FUNCTION__, "ServerConfig", c); }
extern "C" int SetMediaConfig(const MediaConfig* c) { return SetSection(__FUNCTION__, "MediaConfig", c); }
extern "C" int SetMediaStreamConfig(const MediaStreamConfig* c) {
    return SetSection(__FUNCTION__, "MediaStreamConfig", c);
}
extern "C" int SetPlatformConfig(const PlatformConfig* c) { return SetSection(__FUNCTION__, "PlatformConfig", c); }
extern "C" int SetGB28181Config(const GB28181Config* c) { return SetSection(__FUNCTION__, "GB28181Config", c); }
extern "C" int SetRecordConfig(const RecordConfig* c) { return SetSection(__FUNCTION__, "RecordConfig", c); }
extern "C" int SetAlarmConfig(const AlarmConfig* c) { return SetSection(__FUNCTION__, "AlarmConfig", c); }

extern "C" int GetConfigVersion(char* version) {
    if (version == nullptr) return -1;
    memset(version, 0, CONFIG_VERSION_LEN);
    const char* func = __FUNCTION__;  // inside the lambda it would name the lambda
    return camcore::cfg::WithElement(func, "ConfigVersion", [&](IXML_Element* node) {
        CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "found ConfigVersion tag\n\n");
        camcore::cfg::Read(camcore::cfg::kConfigVersionElement, node, version, 0);
    });
}

extern "C" int SetConfigVersion(const char* version) {
    std::string text("\r\n");
    // The frame's element, with the version escaped like every other value.
    text.append("<ConfigVersion Version=\"");
    camcore::AppendEscaped(&text, version, 255);
    text.append("\"></ConfigVersion>\r\n");
    return SaveConfigNode(text.c_str(), "<ConfigVersion", "</ConfigVersion>");
}
