// Weekly hour masks as the record and stream-access sections carry them: the
// TimeSpanCfg element and the older EnableTimeList written before it.
#pragma once

#include "config/section_engine.h"

namespace camcore {
namespace cfg {

// "<TimeSpanCfg  day0=... />" over a TimeSpanCfg; all seven 0 read as all hours.
extern const Element kScheduleMasksElement;
// "<EnableTimeList>" over a TimeSpanCfg: written from the masks as the day
// list, read as the list and turned into masks.
extern const Element kScheduleListElement;

// The masks as the older list (one all-days entry when every hour is set).
void ScheduleMasksToList(const TimeSpanCfg* masks, TimeSpanList* list);
// The list as masks; a list that sets nothing means every hour.
void ScheduleListToMasks(const TimeSpanList* list, TimeSpanCfg* masks);
void ScheduleAllHours(TimeSpanCfg* masks);

}  // namespace cfg
}  // namespace camcore
