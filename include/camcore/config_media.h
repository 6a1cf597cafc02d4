/* camcore configuration: the media section (video capture, encode, overlays,
 * masks, YUV, audio).
 *
 * Every record here is copied raw between processes and through the shared
 * configuration segment, so its layout is a wire format: fixed-width fields,
 * natural 32-bit alignment, explicit reserved bytes.  The checks beside the
 * records stop the build, in C and C++, on every ABI that includes this header.
 * Include camcore/config.h rather than this header.
 */
#ifndef CAMCORE_CONFIG_MEDIA_H
#define CAMCORE_CONFIG_MEDIA_H

#include <stdint.h>

#include "camcore/base.h"
#include "camcore/config_blocks.h"

CAMCORE_BEGIN_DECLS

#define VIDEO_ENCODE_STREAMS  3
#define VIDEO_AREAS           4
#define VIDEO_USER_OSD_MAX    5

/* Fisheye lens settings (element FishEyeCfg). */
typedef struct FishEyeCfg {
    int32_t Enable;
    int32_t autocrop;
    int32_t diameter_ppm;
    int32_t center_ppm_x;
    int32_t center_ppm_y;
} FishEyeCfg;

/* Image settings of the sensor (element Capture in Video). */
typedef struct VideoCapture {
    int32_t      Brightness;
    int32_t      Contrast;
    int32_t      Saturation;
    int32_t      Sharpness;
    uint8_t      TVSystem;
    uint8_t      forct_antiflicker;
    uint8_t      reserved1[2];
    uint16_t     cropxpix;
    uint16_t     cropypix;
    int32_t      HFlip;
    int32_t      VFlip;
    int32_t      rotate;
    int32_t      WB_RGB;
    int32_t      BackLight;
    int32_t      HLC;
    int32_t      TNF;
    int32_t      SNF;
    int32_t      bManualGain;
    int32_t      gainValue;
    int32_t      WDRMode;
    CfgTimeOfDay WDRStartTime;
    CfgTimeOfDay WDREndTime;
    uint8_t      reserved2[2];
    int32_t      WDRValue;          /* 0 to 255 */
    int32_t      DfrogFlag;         /* 0 or 1 */
    int32_t      DfrogValue;        /* 0 to 255 */
    uint16_t     shutter_mode;      /* 0 or 1 */
    uint16_t     shutter_mode_night;
    int16_t      shutter_speed_day; /* at least 10 */
    int16_t      shutter_speed_night;
    int32_t      isp_mode_color;
    int32_t      isp_mode_night;
    int32_t      videoEncodeMode;
    int32_t      IrcutMode;
    uint8_t      IrcutSensitivity;
    uint8_t      IrcutOpenLedDelay;
    uint8_t      led_brightness_mode;
    uint8_t      led_brightness_value;
    uint8_t      led_brightness_alarm;
    CfgTimeOfDay IrcutNightStartTime;
    CfgTimeOfDay IrcutNightEndTime;
    uint8_t      reserved3;
    int32_t      IrcutKeepColor;
    int32_t      led_mode;
    int32_t      ispadvmode;
    uint8_t      light_off_sensitivity;
    uint8_t      face_exposure_sensitivity;
    uint8_t      reserved4[2];
    FishEyeCfg   fish_eye_cfg;
} VideoCapture;

/* One encoder stream (element EncodeConfig). */
typedef struct VideoEncodeStream {
    int32_t Enable;
    int32_t Stream;             /* stream number */
    char    Resolution[32];
    char    EncodeFormat[32];   /* "H264", "H265", ... */
    char    BitRateControl[32];
    int32_t Initquant;
    int32_t BitRate;
    int32_t FrameRate;          /* set from FrameRate; the one shown */
    int32_t FrameRate2;         /* set from FrameRate; the one written */
    int32_t BitRateQuality;
    int32_t qp_enable;
    int32_t qp_min;
    int32_t qp_max;
} VideoEncodeStream;

/* Encoder settings common to all streams (element AdvanceEncodeConfig). */
typedef struct VideoAdvanceEncode {
    int32_t EncodeProfile;
    int32_t DisablePrivateData;
    int32_t TwoLensWorkMode;
    int32_t OptimumDistance;
} VideoAdvanceEncode;

/* The three encoder streams (element Encode in Video). */
typedef struct VideoEncode {
    VideoEncodeStream  encode_config[VIDEO_ENCODE_STREAMS];
    VideoAdvanceEncode advance_encode_config;
} VideoEncode;

/* JPEG snapshot (element JpegConfig). */
typedef struct VideoJpegConfig {
    int32_t Enable;
    int32_t Quality;
} VideoJpegConfig;

/* Time overlay (element TimeOverlay). */
typedef struct TimeOverlayConfig {
    int32_t PosX;
    int32_t PosY;
    char    Format[32];         /* date and time format name */
    int32_t PosType;
} TimeOverlayConfig;

/* Title overlay (element TitleOverlay). */
typedef struct TitleOverlayConfig {
    int32_t PosX;
    int32_t PosY;
    char    Title[200];         /* UTF-8, from TitleUtf8 or Title */
    int32_t PosType;
    int32_t TitleType;          /* 0: carried as hexadecimal; other: plain */
} TitleOverlayConfig;

/* Time and title overlay (element Overlay). */
typedef struct VideoOverlay {
    int32_t            Enable;
    int32_t            Transparency;
    TimeOverlayConfig  time_overlay;
    TitleOverlayConfig title_overlay;
    int16_t            Style;   /* 0 to 6 */
    int16_t            Week;
    int16_t            ovlayfps;
    int16_t            Fontsize;
    int16_t            RealTransparency;
    int16_t            time24or12;
} VideoOverlay;

/* One rectangle of the mask or the region of interest (AreaNPosX ...). */
typedef struct VideoArea {
    int32_t PosX;
    int32_t PosY;
    int32_t Width;
    int32_t Height;
} VideoArea;

/* Privacy mask (element Mask). */
typedef struct VideoMask {
    VideoArea main_stream[VIDEO_AREAS];
    VideoArea sub_stream[VIDEO_AREAS];
} VideoMask;

/* Region of interest (element ROI). */
typedef struct VideoROI {
    int32_t   Enable;
    VideoArea area[VIDEO_AREAS];
} VideoROI;

/* One user overlay (element UserOSD). */
typedef struct UserOSDConfig {
    int32_t enable;
    int32_t PosType;
    int32_t pos_xscale;
    int32_t pos_yscale;
    int32_t color_front;
    int32_t color_back;
    int16_t transparency;
    uint8_t Fontsize;
    uint8_t linegap;
    char    Title[200];         /* from TitleUtf8 */
    int32_t titleType;          /* 0: hexadecimal form; other: plain */
} UserOSDConfig;

/* User overlays (element UserOverlay). */
typedef struct VideoUserOverlay {
    UserOSDConfig user_osd[VIDEO_USER_OSD_MAX];
} VideoUserOverlay;

/* Raw YUV output (element YUV). */
typedef struct VideoYuv {
    int32_t Enable;
    char    Resolution[32];
    int32_t FrameRate;
    int32_t Format;
} VideoYuv;

/* The video part (element Video). */
typedef struct VideoConfig {
    VideoCapture     capture;
    VideoEncode      encode;
    VideoJpegConfig  jpeg_config;
    VideoOverlay     overlay;
    VideoMask        mask;
    VideoROI         roi;
    VideoUserOverlay user_overlay;
    VideoYuv         yuv;
} VideoConfig;

/* Audio capture (element Capture in Audio). */
typedef struct AudioCapture {
    int32_t Channels;
    int32_t BitsPerSample;
    int32_t SampleRate;
    int16_t Volume;
    int16_t VolumePlay;
    int32_t amplify;
    int16_t ra_answer;
    int16_t aec_enable;
    int16_t mute_ptz_turn;
    uint8_t reserved[2];
} AudioCapture;

/* Audio encoding (element Encode in Audio). */
typedef struct AudioEncode {
    int32_t Enable;
    int32_t SampleRate;
    char    EncodeType[32];
    int32_t BitRate;
} AudioEncode;

/* The audio part (element Audio). */
typedef struct AudioConfig {
    AudioCapture capture;
    AudioEncode  encode;
} AudioConfig;

/* The media section (element MediaConfig). */
typedef struct MediaConfig {
    VideoConfig video;
    AudioConfig audio;
} MediaConfig;

CAM_CHECK_SIZE(FishEyeCfg, 20);
CAM_CHECK_SIZE(VideoCapture, 160);
CAM_CHECK_OFFSET(VideoCapture, TVSystem, 16);
CAM_CHECK_OFFSET(VideoCapture, forct_antiflicker, 17);
CAM_CHECK_OFFSET(VideoCapture, cropxpix, 20);
CAM_CHECK_OFFSET(VideoCapture, cropypix, 22);
CAM_CHECK_OFFSET(VideoCapture, HFlip, 24);
CAM_CHECK_OFFSET(VideoCapture, WB_RGB, 36);
CAM_CHECK_OFFSET(VideoCapture, TNF, 48);
CAM_CHECK_OFFSET(VideoCapture, WDRMode, 64);
CAM_CHECK_OFFSET(VideoCapture, WDRStartTime, 68);
CAM_CHECK_OFFSET(VideoCapture, WDREndTime, 71);
CAM_CHECK_OFFSET(VideoCapture, WDRValue, 76);
CAM_CHECK_OFFSET(VideoCapture, DfrogFlag, 80);
CAM_CHECK_OFFSET(VideoCapture, DfrogValue, 84);
CAM_CHECK_OFFSET(VideoCapture, shutter_mode, 88);
CAM_CHECK_OFFSET(VideoCapture, shutter_mode_night, 90);
CAM_CHECK_OFFSET(VideoCapture, shutter_speed_day, 92);
CAM_CHECK_OFFSET(VideoCapture, shutter_speed_night, 94);
CAM_CHECK_OFFSET(VideoCapture, isp_mode_color, 96);
CAM_CHECK_OFFSET(VideoCapture, videoEncodeMode, 104);
CAM_CHECK_OFFSET(VideoCapture, IrcutMode, 108);
CAM_CHECK_OFFSET(VideoCapture, IrcutSensitivity, 112);
CAM_CHECK_OFFSET(VideoCapture, led_brightness_alarm, 116);
CAM_CHECK_OFFSET(VideoCapture, IrcutNightStartTime, 117);
CAM_CHECK_OFFSET(VideoCapture, IrcutNightEndTime, 120);
CAM_CHECK_OFFSET(VideoCapture, IrcutKeepColor, 124);
CAM_CHECK_OFFSET(VideoCapture, led_mode, 128);
CAM_CHECK_OFFSET(VideoCapture, ispadvmode, 132);
CAM_CHECK_OFFSET(VideoCapture, light_off_sensitivity, 136);
CAM_CHECK_OFFSET(VideoCapture, face_exposure_sensitivity, 137);
CAM_CHECK_OFFSET(VideoCapture, fish_eye_cfg, 140);
CAM_CHECK_SIZE(VideoEncodeStream, 136);
CAM_CHECK_OFFSET(VideoEncodeStream, Resolution, 8);
CAM_CHECK_OFFSET(VideoEncodeStream, EncodeFormat, 40);
CAM_CHECK_OFFSET(VideoEncodeStream, BitRateControl, 72);
CAM_CHECK_OFFSET(VideoEncodeStream, Initquant, 104);
CAM_CHECK_OFFSET(VideoEncodeStream, BitRate, 108);
CAM_CHECK_OFFSET(VideoEncodeStream, FrameRate, 112);
CAM_CHECK_OFFSET(VideoEncodeStream, FrameRate2, 116);
CAM_CHECK_OFFSET(VideoEncodeStream, BitRateQuality, 120);
CAM_CHECK_OFFSET(VideoEncodeStream, qp_max, 132);
CAM_CHECK_SIZE(VideoAdvanceEncode, 16);
CAM_CHECK_SIZE(VideoEncode, 424);
CAM_CHECK_OFFSET(VideoEncode, advance_encode_config, 408);
CAM_CHECK_SIZE(VideoJpegConfig, 8);
CAM_CHECK_SIZE(TimeOverlayConfig, 44);
CAM_CHECK_SIZE(TitleOverlayConfig, 216);
CAM_CHECK_OFFSET(TitleOverlayConfig, Title, 8);
CAM_CHECK_OFFSET(TitleOverlayConfig, PosType, 208);
CAM_CHECK_SIZE(VideoOverlay, 280);
CAM_CHECK_OFFSET(VideoOverlay, time_overlay, 8);
CAM_CHECK_OFFSET(VideoOverlay, title_overlay, 52);
CAM_CHECK_OFFSET(VideoOverlay, Style, 268);
CAM_CHECK_OFFSET(VideoOverlay, Week, 270);
CAM_CHECK_OFFSET(VideoOverlay, ovlayfps, 272);
CAM_CHECK_OFFSET(VideoOverlay, Fontsize, 274);
CAM_CHECK_OFFSET(VideoOverlay, RealTransparency, 276);
CAM_CHECK_OFFSET(VideoOverlay, time24or12, 278);
CAM_CHECK_SIZE(VideoArea, 16);
CAM_CHECK_SIZE(VideoMask, 128);
CAM_CHECK_OFFSET(VideoMask, sub_stream, 64);
CAM_CHECK_SIZE(VideoROI, 68);
CAM_CHECK_OFFSET(VideoROI, area, 4);
CAM_CHECK_SIZE(UserOSDConfig, 232);
CAM_CHECK_OFFSET(UserOSDConfig, transparency, 24);
CAM_CHECK_OFFSET(UserOSDConfig, Fontsize, 26);
CAM_CHECK_OFFSET(UserOSDConfig, linegap, 27);
CAM_CHECK_OFFSET(UserOSDConfig, Title, 28);
CAM_CHECK_OFFSET(UserOSDConfig, titleType, 228);
CAM_CHECK_SIZE(VideoUserOverlay, 1160);
CAM_CHECK_SIZE(VideoYuv, 44);
CAM_CHECK_OFFSET(VideoYuv, FrameRate, 36);
CAM_CHECK_OFFSET(VideoYuv, Format, 40);
CAM_CHECK_SIZE(VideoConfig, 2272);
CAM_CHECK_OFFSET(VideoConfig, encode, 160);
CAM_CHECK_OFFSET(VideoConfig, jpeg_config, 584);
CAM_CHECK_OFFSET(VideoConfig, overlay, 592);
CAM_CHECK_OFFSET(VideoConfig, mask, 872);
CAM_CHECK_OFFSET(VideoConfig, roi, 1000);
CAM_CHECK_OFFSET(VideoConfig, user_overlay, 1068);
CAM_CHECK_OFFSET(VideoConfig, yuv, 2228);
CAM_CHECK_SIZE(AudioCapture, 28);
CAM_CHECK_OFFSET(AudioCapture, Volume, 12);
CAM_CHECK_OFFSET(AudioCapture, VolumePlay, 14);
CAM_CHECK_OFFSET(AudioCapture, amplify, 16);
CAM_CHECK_OFFSET(AudioCapture, ra_answer, 20);
CAM_CHECK_OFFSET(AudioCapture, aec_enable, 22);
CAM_CHECK_OFFSET(AudioCapture, mute_ptz_turn, 24);
CAM_CHECK_SIZE(AudioEncode, 44);
CAM_CHECK_OFFSET(AudioEncode, EncodeType, 8);
CAM_CHECK_OFFSET(AudioEncode, BitRate, 40);
CAM_CHECK_SIZE(AudioConfig, 72);
CAM_CHECK_OFFSET(AudioConfig, encode, 28);
CAM_CHECK_SIZE(MediaConfig, 2344);
CAM_CHECK_OFFSET(MediaConfig, audio, 2272);

/* The remaining members, so that no field can move unnoticed. */
CAM_CHECK_OFFSET(FishEyeCfg, Enable, 0);
CAM_CHECK_OFFSET(FishEyeCfg, autocrop, 4);
CAM_CHECK_OFFSET(FishEyeCfg, diameter_ppm, 8);
CAM_CHECK_OFFSET(FishEyeCfg, center_ppm_x, 12);
CAM_CHECK_OFFSET(FishEyeCfg, center_ppm_y, 16);
CAM_CHECK_OFFSET(VideoCapture, Brightness, 0);
CAM_CHECK_OFFSET(VideoCapture, Contrast, 4);
CAM_CHECK_OFFSET(VideoCapture, Saturation, 8);
CAM_CHECK_OFFSET(VideoCapture, Sharpness, 12);
CAM_CHECK_OFFSET(VideoCapture, VFlip, 28);
CAM_CHECK_OFFSET(VideoCapture, rotate, 32);
CAM_CHECK_OFFSET(VideoCapture, BackLight, 40);
CAM_CHECK_OFFSET(VideoCapture, HLC, 44);
CAM_CHECK_OFFSET(VideoCapture, SNF, 52);
CAM_CHECK_OFFSET(VideoCapture, bManualGain, 56);
CAM_CHECK_OFFSET(VideoCapture, gainValue, 60);
CAM_CHECK_OFFSET(VideoCapture, isp_mode_night, 100);
CAM_CHECK_OFFSET(VideoCapture, IrcutOpenLedDelay, 113);
CAM_CHECK_OFFSET(VideoCapture, led_brightness_mode, 114);
CAM_CHECK_OFFSET(VideoCapture, led_brightness_value, 115);
CAM_CHECK_OFFSET(VideoEncodeStream, Enable, 0);
CAM_CHECK_OFFSET(VideoEncodeStream, Stream, 4);
CAM_CHECK_OFFSET(VideoEncodeStream, qp_enable, 124);
CAM_CHECK_OFFSET(VideoEncodeStream, qp_min, 128);
CAM_CHECK_OFFSET(VideoAdvanceEncode, EncodeProfile, 0);
CAM_CHECK_OFFSET(VideoAdvanceEncode, DisablePrivateData, 4);
CAM_CHECK_OFFSET(VideoAdvanceEncode, TwoLensWorkMode, 8);
CAM_CHECK_OFFSET(VideoAdvanceEncode, OptimumDistance, 12);
CAM_CHECK_OFFSET(VideoEncode, encode_config, 0);
CAM_CHECK_OFFSET(VideoJpegConfig, Enable, 0);
CAM_CHECK_OFFSET(VideoJpegConfig, Quality, 4);
CAM_CHECK_OFFSET(TimeOverlayConfig, PosX, 0);
CAM_CHECK_OFFSET(TimeOverlayConfig, PosY, 4);
CAM_CHECK_OFFSET(TimeOverlayConfig, Format, 8);
CAM_CHECK_OFFSET(TimeOverlayConfig, PosType, 40);
CAM_CHECK_OFFSET(TitleOverlayConfig, PosX, 0);
CAM_CHECK_OFFSET(TitleOverlayConfig, PosY, 4);
CAM_CHECK_OFFSET(TitleOverlayConfig, TitleType, 212);
CAM_CHECK_OFFSET(VideoOverlay, Enable, 0);
CAM_CHECK_OFFSET(VideoOverlay, Transparency, 4);
CAM_CHECK_OFFSET(VideoArea, PosX, 0);
CAM_CHECK_OFFSET(VideoArea, PosY, 4);
CAM_CHECK_OFFSET(VideoArea, Width, 8);
CAM_CHECK_OFFSET(VideoArea, Height, 12);
CAM_CHECK_OFFSET(VideoMask, main_stream, 0);
CAM_CHECK_OFFSET(VideoROI, Enable, 0);
CAM_CHECK_OFFSET(UserOSDConfig, enable, 0);
CAM_CHECK_OFFSET(UserOSDConfig, PosType, 4);
CAM_CHECK_OFFSET(UserOSDConfig, pos_xscale, 8);
CAM_CHECK_OFFSET(UserOSDConfig, pos_yscale, 12);
CAM_CHECK_OFFSET(UserOSDConfig, color_front, 16);
CAM_CHECK_OFFSET(UserOSDConfig, color_back, 20);
CAM_CHECK_OFFSET(VideoUserOverlay, user_osd, 0);
CAM_CHECK_OFFSET(VideoYuv, Enable, 0);
CAM_CHECK_OFFSET(VideoYuv, Resolution, 4);
CAM_CHECK_OFFSET(VideoConfig, capture, 0);
CAM_CHECK_OFFSET(AudioCapture, Channels, 0);
CAM_CHECK_OFFSET(AudioCapture, BitsPerSample, 4);
CAM_CHECK_OFFSET(AudioCapture, SampleRate, 8);
CAM_CHECK_OFFSET(AudioEncode, Enable, 0);
CAM_CHECK_OFFSET(AudioEncode, SampleRate, 4);
CAM_CHECK_OFFSET(AudioConfig, capture, 0);
CAM_CHECK_OFFSET(MediaConfig, video, 0);
CAM_CHECK_OFFSET(VideoCapture, reserved1, 18);
CAM_CHECK_OFFSET(VideoCapture, reserved2, 74);
CAM_CHECK_OFFSET(VideoCapture, reserved3, 123);
CAM_CHECK_OFFSET(VideoCapture, reserved4, 138);
CAM_CHECK_OFFSET(AudioCapture, reserved, 26);

/* Element writers: malloc'd text the caller frees, or null for a null
 * record.  Every text value is escaped; titles of type 0 are carried as
 * lower-case hexadecimal (TitleUtf8 the stored UTF-8 bytes, Title their
 * GB2312 form), the user overlay titles at most 99 bytes. */
char* XMLGET_MediaConfig(const MediaConfig* config);
char* XMLGET_VideoConfig(const VideoConfig* config);
char* XMLGET_AudioConfig(const AudioConfig* config);
char* XMLGET_VideoCaptureConfig(const VideoCapture* config);
char* XMLGET_VideoEncodeConfig(const VideoEncode* config);
char* XMLGET_VideoJpegEncodeConfig(const VideoJpegConfig* config);
char* XMLGET_VideoOverlayConfig(const VideoOverlay* config);
char* XMLGET_VideoMaskConfig(const VideoMask* config);
char* XMLGET_VideoROIConfig(const VideoROI* config);
char* XMLGET_VideoUserOverlayConfig(const VideoUserOverlay* config);
char* XMLGET_VideoYuvConfig(const VideoYuv* config);
char* XMLGET_AudioCaptureConfig(const AudioCapture* config);
char* XMLGET_AudioEncodeConfig(const AudioEncode* config);

/* Element readers from document text: the first element of the name
 * anywhere (so the audio readers must not be given the video elements of
 * the same names) fills the record; 0, or -1 when the text is not XML ("xml
 * error" logged) or the element is missing (silently).  GetMediaCfgByXml
 * clears the section first; mode is the capture mode: 0 rebuilds the image
 * settings from defaults, any other value keeps what the text lacks. */
int GetMediaCfgByXml(MediaConfig* config, const char* xml, int mode);
int Media_getVideoByXml(VideoConfig* config, const char* xml, int mode);
int Media_getVideoCaptureByXml(VideoCapture* config, const char* xml, int mode);
int Media_getVideoEncodeByXml(VideoEncode* config, const char* xml);
int Media_getJpegEncodeByXml(VideoJpegConfig* config, const char* xml);
int Media_getVideoOverlayByXml(VideoOverlay* config, const char* xml);
int Media_getVideoUserOverlayByXml(VideoUserOverlay* config, const char* xml);
int Media_getVideoMaskByXml(VideoMask* config, const char* xml);
int Media_getVideoROIByXml(VideoROI* config, const char* xml);
int Media_getVideoYuvByXml(VideoYuv* config, const char* xml);
int Media_getAudioByXml(AudioConfig* config, const char* xml);
int Media_getAudioCaptureByXml(AudioCapture* config, const char* xml);
int Media_getAudioEncodeByXml(AudioEncode* config, const char* xml);

/* The encode entry of video whose Stream is id (entries 0, 1, 2 in order),
 * pointing into video; null, logged, when none matches or video is null. */
VideoEncodeStream* GetVideoEncodeCfgByID(VideoConfig* video, int id);
/* Prints the encode, audio and image settings and the overlay positions as
 * a table through ShowString (way 0 standard output, 1 the diagnostic
 * print); 0, or -1 for a null record. */
int ShowMediaConfig(const MediaConfig* media, int way);

CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_MEDIA_H */
