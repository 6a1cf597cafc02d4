/* camcore configuration: the default documents per product and the second
 * default configuration (customer overrides).
 *
 * SECOND_DEFAULTCONFIG_DATA crosses into the customer information reader and
 * its callers, so its layout is fixed; the checks below stop the build, in C
 * and C++, on every ABI that includes this header.
 * Include camcore/config.h rather than this header.
 */
#ifndef CAMCORE_CONFIG_DEFAULTS_H
#define CAMCORE_CONFIG_DEFAULTS_H

#include <stdint.h>

#include "camcore/base.h"

CAMCORE_BEGIN_DECLS

struct GlobalConfig;
struct _IXML_Node;
struct _IXML_NodeList;

/* Where the default documents are looked for, customer copy first. */
#define DEFAULT_CONFIG_CUST_DIR     "/mnt/nand/cust"
#define DEFAULT_CONFIG_FIRMWARE_DIR "/opt/ch"
#define DEFAULT_CONFIG_FILE         "config.default.xml"
/* The second default configuration and the flag GetDefaultConfig leaves. */
#define SECOND_DEFAULT_CONFIG_FILE  "/mnt/nand/cust/default_2_priority.xml"
#define SECOND_DEFAULT_FLAG_FILE    "/mnt/nand/cust/Doing_second_flag"
/* Integer fields of SECOND_DEFAULTCONFIG_DATA whose attribute was not given. */
#define SECOND_DEFAULT_UNSET        65535

/* The customer's overrides (groups Configuration, Conctrol, Capability). */
typedef struct SECOND_DEFAULTCONFIG_DATA {
    char    Name[64];
    char    GB_publisher[64];
    char    Time_XY[8];
    char    Title_XY[8];
    char    Lan[16];
    char    IE_Lan[16];
    char    Password[64];
    char    Title[200];
    int32_t Audio_out;
    int32_t Audio_in;
    int32_t Sen_o_li;
    int32_t Sen_c_li;
    int32_t Li_pw;
    int32_t LED;
    int32_t Stream_Brightness;
    int32_t Stream_Saturation;
    int32_t Stream_Sharpness;
    int32_t Stream_Contrast;
    char    Resolution_value_0[64];
    char    Resolution_value_1[64];
    char    Resolution_value_2[64];
    char    Resolution_value_0_fake[64];
    char    Resolution_value_1_fake[64];
    char    Resolution_value_2_fake[64];
    int32_t Encoder_0;
    int32_t Encoder_1;
    int32_t Encoder_2;
    int32_t Privacy_PTZ_Direction_Value;
    int32_t Tvsystem;
    int32_t KC_mode;
    int32_t PTZ_speed;
    int32_t Low_Li_pw;
    int32_t OptimumDistance;
    int32_t alarm_audio_switch;
    int32_t PTZ_Yuntai;
    int32_t PTZ_Zoom;
    int32_t PTZ_AF;
    int32_t PTZ_Track;
    int32_t PTZ_Cruise;
    int32_t Cover;
    int32_t Call;
    int32_t Low_pw;
    int32_t LED_type;
} SECOND_DEFAULTCONFIG_DATA;

CAM_CHECK_SIZE(SECOND_DEFAULTCONFIG_DATA, 940);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Name, 0);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, GB_publisher, 64);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Time_XY, 128);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Title_XY, 136);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Lan, 144);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, IE_Lan, 160);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Password, 176);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Title, 240);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Audio_out, 440);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Audio_in, 444);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Sen_o_li, 448);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Sen_c_li, 452);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Li_pw, 456);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, LED, 460);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Stream_Brightness, 464);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Stream_Saturation, 468);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Stream_Sharpness, 472);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Stream_Contrast, 476);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Resolution_value_0, 480);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Resolution_value_1, 544);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Resolution_value_2, 608);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Resolution_value_0_fake, 672);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Resolution_value_1_fake, 736);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Resolution_value_2_fake, 800);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Encoder_0, 864);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Encoder_1, 868);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Encoder_2, 872);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Privacy_PTZ_Direction_Value, 876);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Tvsystem, 880);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, KC_mode, 884);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, PTZ_speed, 888);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Low_Li_pw, 892);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, OptimumDistance, 896);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, alarm_audio_switch, 900);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, PTZ_Yuntai, 904);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, PTZ_Zoom, 908);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, PTZ_AF, 912);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, PTZ_Track, 916);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, PTZ_Cruise, 920);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Cover, 924);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Call, 928);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, Low_pw, 932);
CAM_CHECK_OFFSET(SECOND_DEFAULTCONFIG_DATA, LED_type, 936);

/* Reads the default document into config: the customer copy in
 * "/mnt/nand/cust" first, then the firmware's in "/opt/ch", each as
 * "config.default.<product>.xml" (lower case) before "config.default.xml".
 * 0 with the file's path in path (128 bytes), or -1 with the last path tried
 * and config unchanged.  A product name holding "/" or ".." is refused. */
int GetDefaultConfig(char* path, struct GlobalConfig* config);
/* The same from "/opt/ch" only, so that a customer copy is ignored. */
int GetOrigDefaultConfig(char* path, struct GlobalConfig* config);
/* Replaces the configuration file with the default document found by
 * GetDefaultConfig (a copy, not a save); 0, or -1 when no default document
 * is found or the copy fails (the file then unchanged). */
int CopyDefaultConfig(void);
/* Replaces dst with a copy of src, in the process: a temporary file beside
 * dst (mode 0600), synced and renamed over it, so dst is never lost.  0, or
 * -1 when src cannot be opened or any step fails (dst then unchanged). */
int CopyFile(const char* src, const char* dst);

/* Fills data from "/mnt/nand/cust/default_2_priority.xml": every integer
 * field first becomes 65535, texts are left as the caller had them.  0; -1
 * when the file is absent (data untouched), unreadable, malformed or
 * without DefaultConfig.  Neither the file nor a password is logged. */
int Init_SecondConfig(SECOND_DEFAULTCONFIG_DATA* data);
/* The first child element named name of the first node of list, or null. */
struct _IXML_Node* Get_Config_form_xml(struct _IXML_NodeList* list, const char* name);
/* Stores the attributes of one group element (Configuration, Conctrol or
 * Capability) into data; names of other groups are ignored.  Returns 0. */
int Set_Config_form_xml(struct _IXML_Node* group, SECOND_DEFAULTCONFIG_DATA* data);

CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_DEFAULTS_H */
