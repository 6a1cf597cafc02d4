// Library messages: "[%s:%u]" with the function and line, then the text.
// Internal to the library; callers of the public interface print with
// DebugPrint themselves.
#ifndef CAMCORE_SRC_DIAG_LOG_H
#define CAMCORE_SRC_DIAG_LOG_H

#include "camcore/diag.h"

// On behalf of a public function `func` (a helper reporting for its caller,
// so the message names the call the user made); CAM_LOG_AT also names the
// caller's line, for helpers that are handed it.
#define CAM_LOG_AT(func, line, level, fmt, ...) \
    DebugPrint((level), DEBUG_WAY_ALL, "[%s:%u]" fmt, (func), (unsigned)(line), ##__VA_ARGS__)
#define CAM_LOG_AS(func, level, fmt, ...) CAM_LOG_AT(func, __LINE__, level, fmt, ##__VA_ARGS__)
#define CAM_LOG(level, fmt, ...) CAM_LOG_AS(__FUNCTION__, level, fmt, ##__VA_ARGS__)
#define CAM_ERR(fmt, ...)  CAM_LOG(DEBUG_LEVEL_ERROR, fmt, ##__VA_ARGS__)
#define CAM_INFO(fmt, ...) CAM_LOG(DEBUG_LEVEL_INFO, fmt, ##__VA_ARGS__)

#endif
