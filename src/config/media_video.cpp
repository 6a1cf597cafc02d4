// The image and encoder elements of the media section: video capture with
// its fisheye child, the three encoder streams and the JPEG snapshot.
#include <unistd.h>

#include <cstring>

#include "camcore/capability.h"
#include "config/sections.h"
#include "diag/log.h"

namespace camcore {
namespace cfg {
namespace {

// Any of these present counts as infrared-cut settings given.
const char* const kIrcutAttributes[] = {
    "IrcutMode", "IrcutSensitivity", "IrcutOpenLedDelay", "led_brightness_mode", "led_brightness_value",
    "led_brightness_alarm", "IrcutNightStartTime", "IrcutNightEndTime", "IrcutKeepColor",
};

// A document from before the infrared cut had settings gets the usual ones.
void CaptureAfterRead(uint8_t* rec, ReadCtx& ctx) {
    if (ctx.mode != 0) return;
    for (const char* name : kIrcutAttributes)
        if (ctx.Present(name)) return;
    CAM_LOG_AS("Media_getVideoCaptureByXml", DEBUG_LEVEL_ERROR, "no IRCUT config found, use default config!!!\n\n");
    VideoCapture* c = reinterpret_cast<VideoCapture*>(rec);
    c->IrcutMode = 2;
    c->IrcutSensitivity = 50;
    c->IrcutOpenLedDelay = 0;
    c->led_brightness_mode = 0;
    c->led_brightness_value = 10;
    c->IrcutNightStartTime = {18, 0, 0};
    c->IrcutNightEndTime = {8, 0, 0};
}

// H.265 stays only where the encoder offers it.
void StreamAfterRead(uint8_t* rec, ReadCtx& ctx) {
    VideoEncodeStream* s = reinterpret_cast<VideoEncodeStream*>(rec);
    if (!ctx.Present("EncodeFormat") || strcmp(s->EncodeFormat, "H265") != 0) return;
    if (access("/opt/ch/h264-h265.flag", F_OK) == 0 || IsVideoResHaveH265() != 0) return;
    strcpy(s->EncodeFormat, "H264");
}

}  // namespace

CFG_ELEMENT(kFishEyeElement, FishEyeCfg, "FishEyeCfg",
    CFG_INT(Enable), CFG_INT(autocrop), CFG_INT(diameter_ppm), CFG_INT(center_ppm_x), CFG_INT(center_ppm_y));

// Defaults hold in reset mode only; a merge read keeps the record.
CFG_ELEMENT(kVideoCaptureElement, VideoCapture, "Capture",
    CFG_INT(Brightness), CFG_INT(Contrast), CFG_INT(Saturation), CFG_INT(Sharpness),
    CFG_INT(TVSystem), CFG_INT(forct_antiflicker), CFG_INT(cropxpix), CFG_INT(cropypix),
    CFG_INT(HFlip), CFG_INT(VFlip), CFG_INT(rotate),
    CFG_INT(WB_RGB).Default(0x808080),
    CFG_INT(BackLight), CFG_INT(HLC),
    CFG_INT(TNF).Default(128), CFG_INT(SNF).Default(128),
    CFG_INT(IrcutMode), CFG_INT(IrcutSensitivity), CFG_INT(IrcutOpenLedDelay),
    CFG_INT(led_brightness_mode), CFG_INT(led_brightness_value), CFG_INT(led_brightness_alarm),
    CFG_TIME(IrcutNightStartTime).ZeroPad(), CFG_TIME(IrcutNightEndTime).ZeroPad(),
    CFG_INT(IrcutKeepColor).Fix(0, 0, 0).Always(),  // read, then discarded
    CFG_INT(led_mode), CFG_INT(ispadvmode),
    CFG_INT(bManualGain), CFG_INT(gainValue), CFG_INT(WDRMode),
    CFG_INT(WDRValue).Default(128).Fix(0, 255, 0),  // negative too: 0
    CFG_INT(DfrogFlag).Fix(INT32_MIN, 1, 0),
    CFG_INT(DfrogValue).Default(128).Fix(INT32_MIN, 255, 0),
    CFG_TIME(WDRStartTime).ZeroPad(), CFG_TIME(WDREndTime).ZeroPad(),
    CFG_INT(shutter_mode).Fix(0, 1, 0).Always(),
    CFG_INT(shutter_mode_night).Fix(0, 1, 0).Always(),
    CFG_INT(shutter_speed_day).Default(1000).Fix(10, INT16_MAX, 10).Always(),
    CFG_INT(shutter_speed_night).Default(1000).Fix(10, INT16_MAX, 10).Always(),
    CFG_INT(isp_mode_color), CFG_INT(isp_mode_night), CFG_INT(videoEncodeMode),
    CFG_INT(light_off_sensitivity).Default(40),
    CFG_INT(face_exposure_sensitivity).Post(">\r\n"),  // closes the start tag
    CFG_RESERVED(reserved1), CFG_RESERVED(reserved2), CFG_RESERVED(reserved3), CFG_RESERVED(reserved4),
    CFG_CHILD(fish_eye_cfg, kFishEyeElement))
    .AfterAttrs("").ClearOnReset().AfterRead(CaptureAfterRead);

// FrameRate fills both copies; the second is the one written.
CFG_ELEMENT(kEncodeStreamElement, VideoEncodeStream, "EncodeConfig",
    CFG_INT(Stream), CFG_INT(Enable),
    CFG_TEXT(Resolution), CFG_TEXT(EncodeFormat), CFG_TEXT(BitRateControl),
    CFG_INT(Initquant), CFG_INT(BitRateQuality), CFG_INT(qp_enable), CFG_INT(qp_min), CFG_INT(qp_max),
    CFG_INT(BitRate),
    CFG_INT(FrameRate2).Named("FrameRate"),
    CFG_INT(FrameRate).ReadOnly())
    .AfterRead(StreamAfterRead);

CFG_ELEMENT(kAdvanceEncodeElement, VideoAdvanceEncode, "AdvanceEncodeConfig",
    CFG_INT(EncodeProfile),
    CFG_INT(DisablePrivateData).Fix(1, 1, 1),  // present at all: 1, whatever its value
    CFG_INT(TwoLensWorkMode),
    CFG_INT(OptimumDistance));

#define STREAM_PRESETS(i, enable)                                                                       \
    CFG_PRESET(encode_config[i].Enable, enable), CFG_PRESET(encode_config[i].BitRateQuality, 0),       \
        CFG_PRESET(encode_config[i].qp_enable, 0), CFG_PRESET(encode_config[i].qp_min, 30),            \
        CFG_PRESET(encode_config[i].qp_max, 51)

// The presets hold for all three streams on every read, given or not.
CFG_ELEMENT(kVideoEncodeElement, VideoEncode, "Encode",
    STREAM_PRESETS(0, 1), STREAM_PRESETS(1, 1), STREAM_PRESETS(2, 0),
    CFG_PRESET(advance_encode_config.OptimumDistance, 6000),
    CFG_CHILD(encode_config, kEncodeStreamElement),
    CFG_CHILD(advance_encode_config, kAdvanceEncodeElement));

#undef STREAM_PRESETS

CFG_ELEMENT(kVideoJpegElement, VideoJpegConfig, "JpegConfig",
    CFG_INT(Enable), CFG_INT(Quality));

}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

CFG_EXPORT_WRITER(XMLGET_VideoCaptureConfig, VideoCapture, kVideoCaptureElement)
CFG_EXPORT_READER_MODE(Media_getVideoCaptureByXml, VideoCapture, kVideoCaptureElement)
CFG_EXPORT_PAIR(XMLGET_VideoEncodeConfig, Media_getVideoEncodeByXml, VideoEncode, kVideoEncodeElement)
CFG_EXPORT_PAIR(XMLGET_VideoJpegEncodeConfig, Media_getJpegEncodeByXml, VideoJpegConfig, kVideoJpegElement)
