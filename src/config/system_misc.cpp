// The small elements of the system section: language, maintenance reboot and
// allowed client addresses.
#include "config/sections.h"

namespace camcore {
namespace cfg {
namespace {

// A list without any of the first four addresses allows everyone.
void AlowIpAfterRead(uint8_t* rec, ReadCtx&) {
    AlowIpConfig* a = reinterpret_cast<AlowIpConfig*>(rec);
    if (a->Enable != 0 && a->ipaddr1 == 0 && a->ipaddr2 == 0 && a->ipaddr3 == 0 && a->ipaddr4 == 0) a->Enable = 0;
}

}  // namespace

CFG_ELEMENT(kMiscConfigElement, MiscConfig, "MiscConfig",
    CFG_TEXT(Language));

CFG_ELEMENT(kMaintainConfigElement, MaintainConfig, "MaintainConfig",
    CFG_INT(Enable),
    CFG_INT(Day).Fix(0, 7, 7),  // outside 0..7 (negative too) means every day
    CFG_TIME(Time),
    CFG_RESERVED(reserved));

CFG_ELEMENT(kAlowIpConfigElement, AlowIpConfig, "AlowIpConfig",
    CFG_INT(Enable),
    CFG_INT(ipaddr1),
    CFG_INT(ipaddr2),
    CFG_INT(ipaddr3),
    CFG_INT(ipaddr4),
    CFG_INT(ipaddr5))
    .Clear().AfterRead(AlowIpAfterRead);

}  // namespace cfg
}  // namespace camcore

CFG_EXPORT_PAIR(XMLGET_SysMiscConfig, System_getMiscCfgByXml, MiscConfig, camcore::cfg::kMiscConfigElement)
CFG_EXPORT_PAIR(XMLGET_SysMaintainConfig, System_getMaintainCfgByXml, MaintainConfig,
                camcore::cfg::kMaintainConfigElement)
CFG_EXPORT_PAIR(XMLGET_SysAlowIpConfig, System_getAlowIpByXml, AlowIpConfig, camcore::cfg::kAlowIpConfigElement)
