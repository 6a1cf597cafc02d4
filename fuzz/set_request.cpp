// The text a peer sends with a configuration write, as the system server
// takes it: read by the section's reader into a copy of the live record.
// Any text is read without fault, and a text the reader refuses leaves the
// copy as it was only through the reader's own rules (the server then keeps
// its record).  The first byte picks the section.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "camcore/config.h"
#include "camcore/diag.h"

namespace {

template <class T, int (*R)(T*, const char*)>
void Two(const char* xml) {
    std::unique_ptr<T> rec(new T);
    memset(rec.get(), 0x5a, sizeof(T));
    (void)R(rec.get(), xml);
}
template <class T, int (*R)(T*, const char*, int)>
void Merge(const char* xml) {
    std::unique_ptr<T> rec(new T);
    memset(rec.get(), 0x5a, sizeof(T));
    (void)R(rec.get(), xml, 1);
    memset(rec.get(), 0, sizeof(T));
    (void)R(rec.get(), xml, 0);
}

void (*const kReaders[])(const char*) = {
    Two<SystemConfig, GetSystemConfigByXml>,        Two<TimeConfig, System_getTimeCfgByXml>,
    Two<UserConfig, System_getUserCfgByXml>,        Two<PTZConfig, System_getPTZCfgByXml>,
    Merge<NetworkConfigNew, GetNetworkCfgByXml>,    Merge<LANConfig, Network_getLANCfgByXml>,
    Two<WIFIConfig, Network_getWIFICfgByXml>,       Merge<MediaConfig, GetMediaCfgByXml>,
    Merge<VideoConfig, Media_getVideoByXml>,        Merge<VideoCapture, Media_getVideoCaptureByXml>,
    Two<VideoUserOverlay, Media_getVideoUserOverlayByXml>, Two<ServerConfig, GetServerCfgByXml>,
    Two<RecordConfig, GetRecordCfgByXml>,           Two<AlarmConfig, GetAlarmConfigByXml>,
};
constexpr size_t kCount = sizeof kReaders / sizeof kReaders[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    debug_setlevel(0);
    const std::string xml(reinterpret_cast<const char*>(data + 1), size - 1);
    kReaders[data[0] % kCount](xml.c_str());
    return 0;
}
