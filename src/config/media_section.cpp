// The media section: the audio elements, the video and audio parts, the
// section itself, the encode entry lookup and the diagnostic table.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "camcore/diag.h"
#include "config/sections.h"
#include "diag/log.h"

namespace camcore {
namespace cfg {
namespace {

// Values that no capture can use are corrected before the next read.
void AudioCaptureBeforeRead(uint8_t* rec, ReadCtx&) {
    // This works on what the record already holds, not on the document: a document without these
    // attributes then leaves usable values behind. Channels 0 becomes 1, while 2 stays.
    AudioCapture* a = reinterpret_cast<AudioCapture*>(rec);
    if (a->Channels != 1 && a->Channels != 2) a->Channels = 1;
    // The rate must match one of the four exactly; it is not rounded to the nearest, so 44100
    // becomes 8000.
    if (a->SampleRate != 8000 && a->SampleRate != 16000 && a->SampleRate != 32000 && a->SampleRate != 48000)
        a->SampleRate = 8000;
}

}  // namespace

// Channels and SampleRate have no default in their rows; the hook before the read supplies the
// fallback for a bad stored value.
CFG_ELEMENT(kAudioCaptureElement, AudioCapture, "Capture",
    CFG_INT(Channels),
    CFG_INT(BitsPerSample).Default(16),
    CFG_INT(SampleRate),
    CFG_INT(Volume),
    CFG_INT(VolumePlay).Default(100),
    CFG_INT(amplify).Default(1),
    CFG_INT(ra_answer).Default(int64_t{0}),
    CFG_INT(aec_enable).Default(int64_t{0}),
    CFG_INT(mute_ptz_turn),
    CFG_RESERVED(reserved))
    .BeforeRead(AudioCaptureBeforeRead);

CFG_ELEMENT(kAudioEncodeElement, AudioEncode, "Encode",
    CFG_INT(Enable), CFG_INT(SampleRate), CFG_TEXT(EncodeType), CFG_INT(BitRate));

// The child tables are defined in media_video.cpp and media_overlay.cpp, and each also serves its
// own exported functions. A change to one therefore shows both in the whole section and in the
// single part.
CFG_ELEMENT(kVideoElement, VideoConfig, "Video",
    CFG_CHILD(capture, kVideoCaptureElement),
    CFG_CHILD(encode, kVideoEncodeElement),
    CFG_CHILD(jpeg_config, kVideoJpegElement),
    CFG_CHILD(overlay, kVideoOverlayElement),
    CFG_CHILD(mask, kVideoMaskElement),
    CFG_CHILD(roi, kVideoROIElement),
    CFG_CHILD(user_overlay, kVideoUserOverlayElement),
    CFG_CHILD(yuv, kVideoYuvElement));

CFG_ELEMENT(kAudioElement, AudioConfig, "Audio",
    CFG_CHILD(capture, kAudioCaptureElement),
    CFG_CHILD(encode, kAudioEncodeElement));

CFG_ELEMENT(kMediaConfigElement, MediaConfig, "MediaConfig",
    CFG_CHILD(video, kVideoElement),
    CFG_CHILD(audio, kAudioElement))
    .Clear();

}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

// The section and video readers use the form with a mode because they contain the capture element,
// whose hook after the read acts only in mode 0. The audio readers use the plain form.
CFG_EXPORT_WRITER(XMLGET_MediaConfig, MediaConfig, kMediaConfigElement)
CFG_EXPORT_READER_MODE(GetMediaCfgByXml, MediaConfig, kMediaConfigElement)
CFG_EXPORT_WRITER(XMLGET_VideoConfig, VideoConfig, kVideoElement)
CFG_EXPORT_READER_MODE(Media_getVideoByXml, VideoConfig, kVideoElement)
CFG_EXPORT_PAIR(XMLGET_AudioConfig, Media_getAudioByXml, AudioConfig, kAudioElement)
CFG_EXPORT_PAIR(XMLGET_AudioCaptureConfig, Media_getAudioCaptureByXml, AudioCapture, kAudioCaptureElement)
CFG_EXPORT_PAIR(XMLGET_AudioEncodeConfig, Media_getAudioEncodeByXml, AudioEncode, kAudioEncodeElement)

extern "C" VideoEncodeStream* GetVideoEncodeCfgByID(VideoConfig* video, int id) {
    // The match is on the Stream field, not on the array position, and the first entry wins if two
    // carry the same id. The result points into the caller's record: writing through it changes
    // that record, and it is valid only as long as the record is.
    if (video != nullptr)
        for (VideoEncodeStream& s : video->encode.encode_config)
            if (s.Stream == id) return &s;
    // A null record and an unknown id both end here, so callers must check for null in either
    // case.
    CAM_ERR("can not find video encode config(id :%d)\n", id);
    return nullptr;
}

namespace {

// One table line of right-aligned ten-character columns between bars.
class TableLine {
  public:
    // The precision taken from strnlen keeps snprintf inside a field that has no terminator.
    // "H264" is padded with six spaces on the left; a text longer than ten characters widens its
    // column instead of being cut.
    TableLine& Text(const char* s, size_t bound) {
        Append("%10.*s|", static_cast<int>(strnlen(s, bound)), s);
        return *this;
    }
    TableLine& Number(long v) {
        Append("%10ld|", v);
        return *this;
    }
    // A row built on a temporary must be shown in the same statement, since the buffer ends with
    // the object.
    void Show(int way) const { ShowString(nullptr, way, line_); }

  private:
    template <typename... A>
    void Append(const char* fmt, A... args) {
        // Once only the terminator's byte is left, further cells are dropped and the line stays as
        // it is.
        if (used_ + 1 >= sizeof line_) return;
        const int n = snprintf(line_ + used_, sizeof line_ - used_, fmt, args...);
        // snprintf returns the length it wanted, not what it stored. With used_ at 505 and an
        // 11-character cell the sum is 516, so used_ is held at 511; otherwise the size computed
        // by the next call would wrap round to a huge value.
        if (n > 0) used_ = used_ + static_cast<size_t>(n) < sizeof line_ ? used_ + static_cast<size_t>(n) : sizeof line_ - 1;
    }
    // The opening bar and the starting count of 1 belong together: each cell adds only its closing
    // bar.
    char line_[512] = "|";
    size_t used_ = 1;
};

// Headers go through the same ten-character cells as the values, which is what lines the columns
// up. The names must therefore be given in the order in which the row below adds its values.
void ShowHeader(int way, std::initializer_list<const char*> names) {
    TableLine line;
    for (const char* n : names) line.Text(n, 16);
    line.Show(way);
}

}  // namespace

// Returns -1 for a null record and 0 otherwise. Nothing in the record is changed.
extern "C" int ShowMediaConfig(const MediaConfig* media, int way) {
    if (media == nullptr) return -1;
    const VideoConfig& v = media->video;
    ShowHeader(way, {"stream", "enable", "format", "resolution", "bitrate", "framerate", "bitratectl", "initquant"});
    // Every entry gets a row, disabled ones too, and each starts from a fresh TableLine.
    for (const VideoEncodeStream& s : v.encode.encode_config)
        TableLine()
            .Number(s.Stream)
            .Number(s.Enable)
            .Text(s.EncodeFormat, sizeof s.EncodeFormat)
            .Text(s.Resolution, sizeof s.Resolution)
            .Number(s.BitRate)
            .Number(s.FrameRate)
            .Text(s.BitRateControl, sizeof s.BitRateControl)
            .Number(s.Initquant)
            .Show(way);
    const AudioConfig& a = media->audio;
    ShowHeader(way, {"audenable", "audiocode", "sampleRate", "bitrate", "channels", "volumn_c", "volumn_p", "amplify",
                     "ra_answer", "aec_enable"});
    // The sampleRate column is the encoder's rate; the capture rate is not shown. Channels and the
    // columns after it come from the capture part.
    TableLine()
        .Number(a.encode.Enable)
        .Text(a.encode.EncodeType, sizeof a.encode.EncodeType)
        .Number(a.encode.SampleRate)
        .Number(a.encode.BitRate)
        .Number(a.capture.Channels)
        .Number(a.capture.Volume)
        .Number(a.capture.VolumePlay)
        .Number(a.capture.amplify)
        .Number(a.capture.ra_answer)
        .Number(a.capture.aec_enable)
        .Show(way);
    const VideoCapture& c = v.capture;
    // This is the widest table: eleven cells of eleven characters and the opening bar make 122,
    // well within the 512 of a line.
    ShowHeader(way, {"profile", "wdr", "wdrvalue", "dfrogflag", "dfrogvalue", "S-mode-D", "S-mode-NT", "S-D", "S-NT",
                     "isp_color", "isp_night"});
    // Only the profile comes from the encoder settings; the other columns are capture fields.
    TableLine()
        .Number(v.encode.advance_encode_config.EncodeProfile)
        .Number(c.WDRMode)
        .Number(c.WDRValue)
        .Number(c.DfrogFlag)
        .Number(c.DfrogValue)
        .Number(c.shutter_mode)
        .Number(c.shutter_mode_night)
        .Number(c.shutter_speed_day)
        .Number(c.shutter_speed_night)
        .Number(c.isp_mode_color)
        .Number(c.isp_mode_night)
        .Show(way);
    // Room enough for both sentences: about 28 fixed characters and three integers of at most 11
    // each.
    char line[128];
    const TimeOverlayConfig& t = v.overlay.time_overlay;
    snprintf(line, sizeof line, "system time type %d, value[%d %d]", t.PosType, t.PosX, t.PosY);
    ShowString(nullptr, way, line);
    const TitleOverlayConfig& ti = v.overlay.title_overlay;
    // The number shown as type is PosType, as in the time line above; TitleType is not printed.
    snprintf(line, sizeof line, "system title type %d, value[%d %d]", ti.PosType, ti.PosX, ti.PosY);
    ShowString(nullptr, way, line);
    return 0;
}
