/* camcore device setting files and arming checks.
 *
 * A few device settings live in small files of their own (the digital-zoom
 * multiple, the night mode marker of the infrared-cut filter, the PTZ step
 * interval); the arming checks decide whether an alarm source is armed now,
 * from its ArmingStruct (flag read as a type: 1 always, 2 and 3 by a pointer
 * argument, 4 by the time spans) or its weekly hour masks.
 */
#ifndef CAMCORE_DEVICE_SETTINGS_H
#define CAMCORE_DEVICE_SETTINGS_H

#include <stdint.h>

#include "camcore/base.h"
#include "camcore/config_blocks.h"

#define DZOOM_SETTING_DIR          "/mnt/nand"
#define DZOOM_SETTING_FALLBACK_DIR "/opt/ch"
#define DZOOM_SETTING_FILE         "dzoom.config.xml"
#define IRCUT_NIGHT_MODE_FLAG      "/tmp/ircut_night_mode"
#define PTZ_SPEED_FILE             "/mnt/nand/manual_ptz_speed"
#define PTZ_SPEED_FIRST_FILE       "/mnt/nand/manual_ptz_speed_first"
#define PTZ_SPEED_DEFAULT          3

CAMCORE_BEGIN_DECLS

/* ---- setting files ----------------------------------------------------------- */

/* The digital-zoom multiple of DZOOM_SETTING_DIR/DZOOM_SETTING_FILE, or of
 * the fallback directory when that gives a negative value; truncated to an
 * integer; -1.0 when neither file has one. */
double LoadDZoomMultipleSetting(void);
/* The MULTIPLE attribute of the last SETTING element under DZOOMSETTING as
 * a number, or -1.0 (missing or unreadable file, no such element, or a
 * value that is not a finite number). */
double LoadDZoomMultipleSetting_FromFile(const char* path);
/* Writes the multiple to DZOOM_SETTING_DIR/DZOOM_SETTING_FILE; 0 or -1. */
int SaveDZoomMultipleSetting(double multiple);
/* 1 when IRCUT_NIGHT_MODE_FLAG exists, else 0. */
int getIrcutIsInNight(void);
/* The PTZ step interval: 0 on customer variant 15, else the number in
 * PTZ_SPEED_FILE, else in PTZ_SPEED_FIRST_FILE, else PTZ_SPEED_DEFAULT. */
int GetPtzSpeed(void);

/* ---- arming checks ------------------------------------------------------------ */

/* 1 when t is of type 4 and every span in use (at most 4) is all zero, else
 * 0 (also for null). */
int CheckArmingTimeSpanAllZero(const ArmingStruct* t);
/* 1 when armed now: type 1 always; 2 when p is null; 3 when p is not null;
 * 4 when the local time of day lies in a span in use (ends inclusive,
 * compared as "hh:mm:ss" text).  0 otherwise and for other types. */
int CheckArmingEnable(ArmingStruct t, const void* p);
/* Types 1 to 3 as CheckArmingEnable; type 4 by the hour masks
 * (CheckNowIsInTimeSpan); 0 for other types or a null mask of type 4. */
int CheckArmingEnable_2(int type, const void* p, const uint32_t mask[7]);
/* 1 when the bit of the current local hour is set in the mask of the
 * current weekday (0 Sunday), else 0 (also for null). */
int CheckNowIsInTimeSpan(const uint32_t mask[7]);

CAMCORE_END_DECLS

#endif /* CAMCORE_DEVICE_SETTINGS_H */
