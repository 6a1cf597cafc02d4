/* camcore configuration: the one header for the configuration record, the
 * shared configuration segment, the section get/set operations through the
 * configuration file, the document load and save, and every section's
 * records and element writers and readers.
 *
 * GlobalConfig and every record inside it are copied raw between processes,
 * so each layout is a wire format: fixed-width fields, natural 32-bit
 * alignment, explicit reserved bytes.  Sizes and offsets are checked at
 * compile time, beside each record, on every ABI that includes this header.
 *
 * Field names follow the document attributes.  A member holding a whole
 * sub-record carries the snake_case form of its element name, so that no
 * member shares the name of its type.
 */
#ifndef CAMCORE_CONFIG_H
#define CAMCORE_CONFIG_H

#include <stdint.h>

#include "camcore/base.h"
#include "camcore/config_blocks.h"
#include "camcore/config_system.h"
#include "camcore/config_network.h"
#include "camcore/config_media.h"
#include "camcore/config_alarm.h"
#include "camcore/config_record.h"
#include "camcore/config_platform.h"
#include "camcore/config_defaults.h"

CAMCORE_BEGIN_DECLS

/* ======================================================================== */
/* The whole configuration                                                  */
/* ======================================================================== */

#define CONFIG_VERSION_LEN 64

/* The ten sections back to back, as kept in the shared segment. */
typedef struct GlobalConfig {
    SystemConfig      system_config;
    ServerConfig      server_config;
    MediaStreamConfig media_stream_config;
    PlatformConfig    platform_config;
    RecordConfig      record_config;
    NetworkConfigNew  network_config;
    GB28181Config     gb28181_config;
    char              ConfigVersion[CONFIG_VERSION_LEN];
    MediaConfig       media_config;
    AlarmConfig       alarm_config;
} GlobalConfig;

CAM_CHECK_SIZE(GlobalConfig, 30640);
CAM_CHECK_OFFSET(GlobalConfig, system_config, 0);
CAM_CHECK_OFFSET(GlobalConfig, server_config, 8520);
CAM_CHECK_OFFSET(GlobalConfig, media_stream_config, 13772);
CAM_CHECK_OFFSET(GlobalConfig, platform_config, 14536);
CAM_CHECK_OFFSET(GlobalConfig, record_config, 14824);
CAM_CHECK_OFFSET(GlobalConfig, network_config, 15788);
CAM_CHECK_OFFSET(GlobalConfig, gb28181_config, 21148);
CAM_CHECK_OFFSET(GlobalConfig, ConfigVersion, 21584);
CAM_CHECK_OFFSET(GlobalConfig, media_config, 21648);
CAM_CHECK_OFFSET(GlobalConfig, alarm_config, 23992);

/* ======================================================================== */
/* Shared configuration segment and configuration file                      */
/* ======================================================================== */

/* Ready word value once the system server has placed the configuration. */
#define SHM_CONFIG_READY        0xAABBCCDDu
/* Byte offset of GlobalConfig inside the segment. */
#define SHM_CONFIG_DATA_OFFSET  1024
/* Segment size: header plus GlobalConfig rounded up to whole kilobytes. */
#define SHM_CONFIG_SIZE         31744
/* Project id of the segment key, ftok("/opt/ch", 22). */
#define SHM_CONFIG_PROJECT_ID   22


/* Base address of the segment in this process, attached (and created with
 * 0660 when missing) on the first successful call and remembered for the
 * life of the process; null when it cannot be had.  An existing segment
 * smaller than SHM_CONFIG_SIZE is refused. */
void* GetShmConfigPtr(void);
/* The live configuration (base + 1024); waits without limit until the ready
 * word is set.  Null only when the segment cannot be had. */
GlobalConfig* GetShmConfig(void);
/* The configuration area (base + 1024) without looking at the ready word,
 * for the system server to fill before publishing; null on failure. */
GlobalConfig* CreateShmConfig(void);
/* Publishes the configuration: sets the ready word; returns the base
 * address, or null when the segment cannot be had. */
void* SetShmConfigReady(void);

/* "/mnt/nand/config.xml": a static string. */
const char* CONFIG_FILE_PATH(void);
/* The whole file at path, NUL-terminated, in a malloc'd buffer the caller
 * frees; null when the file cannot be opened or read. */
char* GetConfigXml(const char* path);

/* Section access through the configuration file.  Each parses the file
 * anew and never touches the shared segment.  Get operations fill the record
 * from the first element of the section's name and return 0, or -1 when the
 * file cannot be read, is not well-formed or lacks the element (the record
 * is then unchanged or partly cleared).  Set operations write the section's
 * document text (passwords enciphered) in place of the old section in the
 * file through the guarded save and return its result: 0, or -1.  A section
 * whose record cannot yet be written whole is refused with -1 and the file
 * is left unchanged. */
int GetConfigFromXml(GlobalConfig* config);
int GetSystemConfig(SystemConfig* config);
int GetNetworkConfig(NetworkConfigNew* config);
int GetServerConfig(ServerConfig* config);
int GetMediaConfig(MediaConfig* config);
int GetMediaStreamConfig(MediaStreamConfig* config);
int GetPlatformConfig(PlatformConfig* config);
int GetGB28181Config(GB28181Config* config);
int GetRecordConfig(RecordConfig* config);
int GetAlarmConfig(AlarmConfig* config);
/* Clears the 64-byte buffer and copies the Version attribute of element
 * ConfigVersion (at most 63 characters); 0, or -1 as above. */
int GetConfigVersion(char* version);

int SetSystemConfig(const SystemConfig* config);
int SetNetworkConfig(const NetworkConfigNew* config);
int SetServerConfig(const ServerConfig* config);
int SetMediaConfig(const MediaConfig* config);
int SetMediaStreamConfig(const MediaStreamConfig* config);
int SetPlatformConfig(const PlatformConfig* config);
int SetGB28181Config(const GB28181Config* config);
int SetRecordConfig(const RecordConfig* config);
int SetAlarmConfig(const AlarmConfig* config);
/* Replaces element ConfigVersion with the given text (at most 255
 * characters, escaped like every value); 0, or -1. */
int SetConfigVersion(const char* version);

/* Size report of the configuration records through ShowString (way 0:
 * standard output, 1: the diagnostic print).  Both return 0. */
int ShowSize(int way);
int ShowAlarmSize(int way);


/* The configuration document: whole-document load and save, validation, the
 * guarded save and the section splice. */

/* Reads the document at path into config (cleared once the root element is
 * found); 0, or -1 when path is null, the file cannot be read, the text is not
 * well-formed or has no IPCConfig/KORVEXConfig root (config then unchanged). */
int ParseConfigXML(const char* path, GlobalConfig* config);
int GetConfigFromXmlByPath(GlobalConfig* config, const char* path);
/* *valid = 1 when the file is a readable document, else 0.  0 when the file
 * could be read at all, -1 when it cannot.  Files larger than 4 MiB are not
 * documents. */
int CheckUserConfigFileValidity(const char* path, int* valid);
/* Writes the whole document (passwords enciphered) through the guarded save,
 * to the configuration file or to path; 0, or -1.  A record whose sections
 * cannot all be written whole is refused with -1. */
int SetConfigToXML(const GlobalConfig* config);
int SetConfigToXML_Ex(const GlobalConfig* config, const char* path);
/* The guarded save: validates text through "/tmp/config.xml.tmp", then
 * replaces path atomically (a new file in its directory, synced, renamed over
 * it, mode 0600).  0 (also when a flag file holds saving back), or -1 with
 * path unchanged; only when the last step, syncing the directory, fails is
 * the new file in place with -1, as it may not outlast a power cut. */
int SaveConfigXml(const char* text, const char* path);
/* Replaces the span from start_tag to end_tag (and the line break after it)
 * in the configuration file with text, or inserts text before the root's end
 * tag, and saves through the guarded save; its result, or -1. */
int SaveConfigNode(const char* text, const char* start_tag, const char* end_tag);


CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_H */
