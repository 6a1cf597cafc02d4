// The small elements of the system section: language, maintenance reboot and
// allowed client addresses.
#include <cstddef>

#include "camcore/config.h"
#include "config/sections.h"

namespace camcore {
namespace cfg {
namespace {

const Field kMiscFields[] = {
    {"Language", Kind::kText, CFG_AT(MiscConfig, Language), "", "\r\n"},
};

const Field kMaintainFields[] = {
    {"Enable", Kind::kInt, CFG_AT(MaintainConfig, Enable), "", "\r\n"},
    {"Day", Kind::kInt, CFG_AT(MaintainConfig, Day), "", "\r\n"},
    {"Time", Kind::kTime, CFG_AT(MaintainConfig, Time), "", "\r\n"},
};

// A day outside 0 to 7 means every day.
void MaintainAfterRead(uint8_t* rec, ReadCtx& ctx) {
    MaintainConfig* m = reinterpret_cast<MaintainConfig*>(rec);
    if (ctx.Present("Day") && (m->Day < 0 || m->Day > 7)) m->Day = 7;
}

const Field kAlowIpFields[] = {
    {"Enable", Kind::kInt, CFG_AT(AlowIpConfig, Enable), "", "\r\n"},
    {"ipaddr1", Kind::kUInt, CFG_AT(AlowIpConfig, ipaddr1), "", "\r\n", kPrintUnsigned},
    {"ipaddr2", Kind::kUInt, CFG_AT(AlowIpConfig, ipaddr2), "", "\r\n", kPrintUnsigned},
    {"ipaddr3", Kind::kUInt, CFG_AT(AlowIpConfig, ipaddr3), "", "\r\n", kPrintUnsigned},
    {"ipaddr4", Kind::kUInt, CFG_AT(AlowIpConfig, ipaddr4), "", "\r\n", kPrintUnsigned},
    {"ipaddr5", Kind::kUInt, CFG_AT(AlowIpConfig, ipaddr5), "", "\r\n", kPrintUnsigned},
};

// A list without any of the first four addresses allows everyone.
void AlowIpAfterRead(uint8_t* rec, ReadCtx&) {
    AlowIpConfig* a = reinterpret_cast<AlowIpConfig*>(rec);
    if (a->Enable != 0 && a->ipaddr1 == 0 && a->ipaddr2 == 0 && a->ipaddr3 == 0 && a->ipaddr4 == 0) a->Enable = 0;
}

}  // namespace

const Element kMiscConfigElement = {
    "MiscConfig", "<MiscConfig\r\n", kMiscFields, Count(kMiscFields), "/>\r\n",
    nullptr, 0, nullptr, sizeof(MiscConfig),
};

const Element kMaintainConfigElement = {
    "MaintainConfig", "<MaintainConfig\r\n", kMaintainFields, Count(kMaintainFields), "/>\r\n",
    nullptr, 0, nullptr, sizeof(MaintainConfig), 0, nullptr, MaintainAfterRead,
};

const Element kAlowIpConfigElement = {
    "AlowIpConfig", "<AlowIpConfig\r\n", kAlowIpFields, Count(kAlowIpFields), "/>\r\n",
    nullptr, 0, nullptr, sizeof(AlowIpConfig), kClearOnRead, nullptr, AlowIpAfterRead,
};

}  // namespace cfg
}  // namespace camcore

using camcore::cfg::ReadFromText;
using camcore::cfg::WriteToHeap;

extern "C" char* XMLGET_SysMiscConfig(const MiscConfig* config) {
    return WriteToHeap(camcore::cfg::kMiscConfigElement, config, 1);
}

extern "C" char* XMLGET_SysMaintainConfig(const MaintainConfig* config) {
    return WriteToHeap(camcore::cfg::kMaintainConfigElement, config, 1);
}

extern "C" char* XMLGET_SysAlowIpConfig(const AlowIpConfig* config) {
    return WriteToHeap(camcore::cfg::kAlowIpConfigElement, config, 1);
}

extern "C" int System_getMiscCfgByXml(MiscConfig* config, const char* xml) {
    return ReadFromText(camcore::cfg::kMiscConfigElement, xml, config, 0, __FUNCTION__);
}

extern "C" int System_getMaintainCfgByXml(MaintainConfig* config, const char* xml) {
    return ReadFromText(camcore::cfg::kMaintainConfigElement, xml, config, 0, __FUNCTION__);
}

extern "C" int System_getAlowIpByXml(AlowIpConfig* config, const char* xml) {
    return ReadFromText(camcore::cfg::kAlowIpConfigElement, xml, config, 0, __FUNCTION__);
}
