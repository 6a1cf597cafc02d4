// The smaller elements of the system section: user accounts, log settings,
// language, maintenance reboot, allowed client addresses and alarm clock.
#include <cstring>

#include "config/sections.h"

namespace camcore {
namespace cfg {
namespace {

// A list without any of the first four addresses allows everyone.
void AlowIpAfterRead(uint8_t* rec, ReadCtx&) {
    AlowIpConfig* a = reinterpret_cast<AlowIpConfig*>(rec);
    if (a->Enable != 0 && a->ipaddr1 == 0 && a->ipaddr2 == 0 && a->ipaddr3 == 0 && a->ipaddr4 == 0) a->Enable = 0;
}

// The hourly chime starts the whole alarm clock afresh, so the clocks
// survive only when they come after it (as the writer puts them).
void ChimeBeforeRead(uint8_t*, ReadCtx& ctx) {
    if (ctx.parent != nullptr) memset(ctx.parent, 0, sizeof(AlarmClockConfig));
}

// The five clocks, as the element alarmclock holds them.
struct AlarmClockList {
    AlarmClockEntry clock[ALARM_CLOCK_MAX];
};

}  // namespace

CFG_ELEMENT(kAccountElement, UserAccount, "Account",
    CFG_TEXT(Username),
    CFG_PASSWORD(Password).Post("\r\n"),
    CFG_TEXT(Group),
    CFG_TEXT(Status))
    .Open(" ").Sep(" ").Clear();

CFG_ELEMENT(kUserConfigElement, UserConfig, "UserConfig",
    CFG_CHILD(account, kAccountElement).Count(CFG_COUNT(count)));

CFG_ELEMENT(kSystemLogConfigElement, SystemLogConfig, "SystemLogConfig",
    CFG_TEXT(LogLevel),
    CFG_INT(MaxDay),
    CFG_TEXT(StoreMedia),
    CFG_TEXT(StorePolicy),
    CFG_INT(AutoBackup),
    CFG_TEXT(BackupWay));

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

CFG_ELEMENT(kAlarmOnEveryHourElement, AlarmOnEveryHour, "AlarmOnEveryHour",
    CFG_INT(enable), CFG_INT(from_hour), CFG_INT(from_minute), CFG_INT(from_second),
    CFG_INT(to_hour), CFG_INT(to_minute), CFG_INT(to_second),
    CFG_RESERVED(reserved))
    .Open(" ").Sep(" ").BeforeRead(ChimeBeforeRead);

CFG_ELEMENT(kAlarmClockEntryElement, AlarmClockEntry, "clock",
    CFG_INT(enable), CFG_INT(hour), CFG_INT(minute), CFG_INT(second))
    .Open(" ").Sep(" ");

CFG_ELEMENT(kAlarmClockListElement, AlarmClockList, "alarmclock",
    CFG_CHILD(clock, kAlarmClockEntryElement).Positional())
    .Clear();

CFG_ELEMENT(kAlarmClockConfigElement, AlarmClockConfig, "AlarmClockConfig",
    CFG_CHILD(alarm_on_every_hour, kAlarmOnEveryHourElement),
    CFG_CHILD_AS(clock, kAlarmClockListElement, AlarmClockList))
    .Clear();

}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

CFG_EXPORT_WRITER_MODE(XMLGET_UserConfig, UserConfig, kUserConfigElement)
CFG_EXPORT_READER(System_getUserCfgByXml, UserConfig, kUserConfigElement)
CFG_EXPORT_PAIR(XMLGET_SyslogConfig, System_getLogCfgByXml, SystemLogConfig, kSystemLogConfigElement)
CFG_EXPORT_PAIR(XMLGET_SysMiscConfig, System_getMiscCfgByXml, MiscConfig, kMiscConfigElement)
CFG_EXPORT_PAIR(XMLGET_SysMaintainConfig, System_getMaintainCfgByXml, MaintainConfig, kMaintainConfigElement)
CFG_EXPORT_PAIR(XMLGET_SysAlowIpConfig, System_getAlowIpByXml, AlowIpConfig, kAlowIpConfigElement)
CFG_EXPORT_PAIR(XMLGET_SysAlarmClockConfig, System_getAlarmClockByXml, AlarmClockConfig, kAlarmClockConfigElement)
