/* camcore configuration: the building blocks and the alarm, record, server,
 * platform, GB28181 and stream-access section records, for code that
 * includes this header by its old name.  New code includes camcore/config.h.
 */
#ifndef CAMCORE_CONFIG_SECTIONS_H
#define CAMCORE_CONFIG_SECTIONS_H

#include "camcore/base.h"
#include "camcore/config_blocks.h"
#include "camcore/config_alarm.h"
#include "camcore/config_record.h"
#include "camcore/config_platform.h"

#endif /* CAMCORE_CONFIG_SECTIONS_H */
