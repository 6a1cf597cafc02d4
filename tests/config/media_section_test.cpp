// The media section as a whole: its frame, the round trip of a fully
// populated record, the capture mode, the parts, the diagnostic table and
// the section operations.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"
#include "support/font_data.h"

namespace {

using doctest::Take;

// Drives the media section as one unit, mostly with the record that Populated builds. That record
// is written, read back and compared by memcmp, printed as a table, and stored in and reloaded
// from the configuration file. An all-zero record shows the order of the elements, and small
// fragments show which parts of a held record a read clears, resets or keeps. Populated must hold
// only values that the readers leave unchanged, otherwise the round trips fail.
const char kConfigFile[] = "/mnt/nand/config.xml";

// Fills a character array to its last usable byte and terminates it; a 32-byte field gets the
// first character, 30 times c, and the terminator. The size is deduced, so the argument must be a
// real array, not a pointer. The default '&' makes the writer escape even a text of full length.
template <size_t N>
void Fill(char (&field)[N], char c, char first = '&') {
    memset(field, c, N - 1);
    field[0] = first;
    field[N - 1] = '\0';
}

// Every field at a value the readers keep, texts at their longest.
std::unique_ptr<MediaConfig> Populated() {
    std::unique_ptr<MediaConfig> m(new MediaConfig);
    // new leaves the record uninitialised. Zeroing it as raw memory also covers title tails and
    // bytes that no assignment below reaches, all of which the memcmp calls compare.
    memset(m.get(), 0, sizeof *m);
    VideoConfig& v = m->video;
    VideoCapture& c = v.capture;
    c.Brightness = 1;
    c.Contrast = 2;
    c.Saturation = 3;
    c.Sharpness = 4;
    c.TVSystem = 5;
    c.forct_antiflicker = 6;
    c.cropxpix = 7;
    c.cropypix = 8;
    c.HFlip = c.VFlip = 1;
    c.rotate = 180;
    c.WB_RGB = 0x102030;
    c.BackLight = c.HLC = 1;
    c.TNF = c.SNF = 100;
    c.bManualGain = 1;
    c.gainValue = 11;
    c.WDRMode = 2;
    c.WDRStartTime = {1, 2, 3};
    c.WDREndTime = {4, 5, 6};
    c.WDRValue = 99;
    c.DfrogFlag = 1;
    c.DfrogValue = 98;
    c.shutter_mode = c.shutter_mode_night = 1;
    // Both shutter speeds stay above 10, the lowest value the reader accepts without raising it.
    c.shutter_speed_day = 500;
    c.shutter_speed_night = 30;
    c.isp_mode_color = 1;
    c.isp_mode_night = 2;
    c.videoEncodeMode = 3;
    // IrcutKeepColor is left at zero on purpose of the round trip: the capture reader stores 0 for
    // it even when the text says 1.
    c.IrcutMode = 1;
    c.IrcutSensitivity = 60;
    c.IrcutOpenLedDelay = 2;
    c.led_brightness_mode = 1;
    c.led_brightness_value = 80;
    c.led_brightness_alarm = 1;
    c.IrcutNightStartTime = {19, 30, 0};
    c.IrcutNightEndTime = {6, 45, 0};
    c.led_mode = 1;
    c.ispadvmode = 2;
    c.light_off_sensitivity = 41;
    c.face_exposure_sensitivity = 42;
    c.fish_eye_cfg = {1, 2, 3, 4, 5};
    for (int k = 0; k < 3; ++k) {
        VideoEncodeStream& s = v.encode.encode_config[k];
        // The two frame rates must be equal, because the text has one FrameRate attribute and the
        // reader copies it into both fields. Stream 1 is the disabled one, which the table test
        // looks for.
        s = {k != 1, k, {}, {}, {}, 20 + k, 2048 + k, 30 - k, 30 - k, 1, 1, 25, 50};
        Fill(s.Resolution, 'r');
        // H264 keeps the round trip independent of whether H.265 is offered; an H265 entry could
        // come back replaced.
        strcpy(s.EncodeFormat, "H264");
        Fill(s.BitRateControl, 'b', '<');
    }
    v.encode.advance_encode_config = {1, 1, 2, 7000};
    v.jpeg_config = {1, 90};
    VideoOverlay& o = v.overlay;
    o.Enable = 1;
    o.Transparency = 10;
    o.time_overlay = {1, 2, {}, 3};
    Fill(o.time_overlay.Format, 'f');
    o.title_overlay.PosX = 4;
    o.title_overlay.PosY = 5;
    o.title_overlay.PosType = 6;
    o.title_overlay.TitleType = 0;
    // 66 characters of three bytes make 198. One more would need 201, beyond the 199 bytes a title
    // can hold next to its terminator.
    for (int k = 0; k < 66; ++k) memcpy(o.title_overlay.Title + 3 * k, "\xe4\xb8\xad", 3);  // 198 bytes
    o.Style = 2;
    o.Week = 1;
    o.ovlayfps = 25;
    o.Fontsize = 16;
    o.RealTransparency = 50;
    o.time24or12 = 1;
    for (int k = 0; k < 4; ++k) {
        v.mask.main_stream[k] = {k, k, 10, 10};
        v.mask.sub_stream[k] = {-k, k, 20, 20};
        v.roi.area[k] = {k, 2 * k, 30, 40};
    }
    v.roi.Enable = 1;
    for (int k = 0; k < 5; ++k) {
        UserOSDConfig& u = v.user_overlay.user_osd[k];
        u = {1, 3, k, k, 0xFF, 0x80, 50, 16, 1, {}, k & 1};
        // Odd entries are plain titles, filled to the end and starting with a quote to be escaped.
        // Even entries are hexadecimal, which carries at most 99 bytes, so they stop there and the
        // zeroed rest terminates them.
        if (k & 1) {
            Fill(u.Title, 't', '"');
        } else {
            memset(u.Title, 'h', 99);
        }
    }
    v.yuv = {1, {}, 10, 1};
    Fill(v.yuv.Resolution, 'y');
    m->audio.capture = {2, 16, 48000, 80, 90, 2, 1, 1, 1, {0, 0}};
    m->audio.encode = {1, 48000, {}, 128};
    Fill(m->audio.encode.EncodeType, 'e');
    return m;
}

TEST(MediaSection, FrameOfTheSection) {
    const MediaConfig m = {};
    const std::string text = Take(XMLGET_MediaConfig(&m));
    ASSERT_EQ(text.find("<MediaConfig>\r\n<Video>\r\n<Capture\r\nBrightness=\"0\"\r\n"), 0u) << text;
    // Each search starts where the previous part ended, so the parts must appear in this order
    // without overlapping, with anything allowed in between.
    size_t at = 0;
    for (const char* part : {"</Capture>\r\n<Encode>\r\n<EncodeConfig\r\n", "</Encode>\r\n<JpegConfig\r\n",
                             "/>\r\n<Overlay\r\n", "</Overlay>\r\n<Mask>\r\n", "</Mask>\r\n<ROI Enable=\"0\"\r\n",
                             "/>\r\n<UserOverlay>\r\n", "</UserOverlay>\r\n<YUV Enable=\"0\"\r\n",
                             "/>\r\n</Video>\r\n<Audio>\r\n<Capture\r\nChannels=\"0\"\r\n", "/>\r\n<Encode\r\nEnable=\"0\"\r\n",
                             "/>\r\n</Audio>\r\n</MediaConfig>\r\n"}) {
        const size_t found = text.find(part, at);
        // Has to stop the test here: adding a length to npos would give a meaningless start for
        // the next search.
        ASSERT_NE(found, std::string::npos) << part << " in\n" << text;
        at = found + strlen(part);
    }
    // The last part ends exactly at the end of the text, so nothing follows the closing tag.
    EXPECT_EQ(at, text.size());
    // The video writer on its own must give the same bytes as the slice between the opening
    // MediaConfig line and "<Audio>"; the audio writer is checked likewise against the rest up to
    // the closing tag.
    EXPECT_EQ(Take(XMLGET_VideoConfig(&m.video)), text.substr(strlen("<MediaConfig>\r\n"),
                                                                   text.find("<Audio>") - strlen("<MediaConfig>\r\n")));
    EXPECT_EQ(Take(XMLGET_AudioConfig(&m.audio)),
              text.substr(text.find("<Audio>"), text.size() - text.find("<Audio>") - strlen("</MediaConfig>\r\n")));
    EXPECT_TRUE(doctest::XmllintAccepts(text));
}

TEST(MediaSection, FullyPopulatedSectionRoundTrips) {
    camtest::InstallFontData("unicode_16x16-ch.font.codecmap");
    const auto m = Populated();
    const std::string text = Take(XMLGET_MediaConfig(m.get()));
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    auto back = std::make_unique<MediaConfig>();
    memset(back.get(), 0x5A, sizeof *back);
    ASSERT_EQ(GetMediaCfgByXml(back.get(), text.c_str(), 0), 0);
    EXPECT_EQ(memcmp(back.get(), m.get(), sizeof *back), 0);
    // Writing the record that was read gives the first text again, so a save after a load changes
    // nothing.
    EXPECT_EQ(Take(XMLGET_MediaConfig(back.get())), text);
}

TEST(MediaSection, CaptureModeAndTheParts) {
    auto m = std::make_unique<MediaConfig>();
    memset(m.get(), 0x5A, sizeof *m);
    // The last argument selects the mode: 0 resets the capture part to its defaults, 1 merges into
    // what is held.
    ASSERT_EQ(GetMediaCfgByXml(m.get(), "<MediaConfig><Video><Capture/></Video></MediaConfig>", 0), 0);
    EXPECT_EQ(m->video.capture.IrcutMode, 2) << "reset mode: the capture defaults";
    EXPECT_EQ(m->video.capture.TNF, 128);
    EXPECT_EQ(m->audio.capture.Channels, 0) << "the section is cleared first";
    ASSERT_EQ(GetMediaCfgByXml(m.get(), "<MediaConfig><Video><Capture/></Video></MediaConfig>", 1), 0);
    EXPECT_EQ(m->video.capture.IrcutMode, 0) << "merge mode keeps the cleared record";
    // Merging starts from the cleared 0, but the lower limit for shutter speeds applies in this
    // mode too and raises it to 10.
    EXPECT_EQ(m->video.capture.shutter_speed_day, 10);

    // The parts are not cleared first; each reader takes the first element
    // of its name.
    const auto full = Populated();
    VideoConfig v = full->video;
    // Only JpegConfig is present, so the capture part keeps its populated values, as WB_RGB shows.
    ASSERT_EQ(Media_getVideoByXml(&v, "<Video><JpegConfig Quality=\"10\"/></Video>", 1), 0);
    EXPECT_EQ(v.jpeg_config.Quality, 10);
    EXPECT_EQ(v.capture.WB_RGB, 0x102030);
    AudioConfig a = full->audio;
    ASSERT_EQ(Media_getAudioByXml(&a, "<Audio><Encode BitRate=\"32\"/></Audio>"), 0);
    EXPECT_EQ(a.encode.BitRate, 32);
    EXPECT_EQ(a.capture.SampleRate, 48000);
    // A document without an Audio element is refused with -1, as is the broken one below.
    EXPECT_EQ(Media_getAudioByXml(&a, "<Video/>"), -1);
    const std::string said = doctest::Said([&] { EXPECT_EQ(Media_getVideoYuvByXml(&v.yuv, "<YUV"), -1); });
    EXPECT_NE(doctest::SaidBy(said, "Media_getVideoYuvByXml", "xml error\r\n\n"), std::string::npos) << said;
}

TEST(MediaSection, DiagnosticTable) {
    const auto m = Populated();
    const std::string shown = camtest::Captured([&] { EXPECT_EQ(ShowMediaConfig(m.get(), 0), 0); });
    // Columns are right-aligned to ten characters. Longer texts are not cut but widen their cell,
    // as the resolution in the row below shows.
    const std::string head =
        "|    stream|    enable|    format|resolution|   bitrate| framerate|bitratectl| initquant|\n";
    EXPECT_EQ(shown.find(head), 0u) << shown;
    // The row of stream 1 in Populated: disabled, bit rate 2048 + 1, frame rate 30 - 1, initial
    // quantiser 20 + 1. The strings appear raw, with no XML escaping.
    EXPECT_NE(shown.find("\n|         1|         0|      H264|&rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr|      2049|        29|"
                         "<bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|        21|\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("| audenable| audiocode|sampleRate|   bitrate|  channels|  volumn_c|  volumn_p|   amplify|"
                         " ra_answer|aec_enable|\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("|   profile|       wdr|  wdrvalue| dfrogflag|dfrogvalue|  S-mode-D| S-mode-NT|       S-D|"
                         "      S-NT| isp_color| isp_night|\n|         1|         2|        99|         1|        98|"
                         "         1|         1|       500|        30|         1|         2|\n"),
              std::string::npos)
        << shown;
    // The type shown is PosType, 3 and 6, and not TitleType, which is 0 in this record.
    EXPECT_NE(shown.find("system time type 3, value[1 2]\nsystem title type 6, value[4 5]\n"), std::string::npos) << shown;
    EXPECT_EQ(ShowMediaConfig(nullptr, 0), -1);
}

TEST(MediaSection, ThroughTheConfigurationFile) {
    // The calls below take no path, so the file is prepared first, with an empty root element that
    // does not yet hold a media section.
    camtest::WriteFile(kConfigFile, "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n</IPCConfig>\r\n");
    const auto full = Populated();
    ASSERT_EQ(SetMediaConfig(full.get()), 0);
    auto back = std::make_unique<MediaConfig>();
    ASSERT_EQ(GetMediaConfig(back.get()), 0);
    EXPECT_EQ(memcmp(back.get(), full.get(), sizeof *back), 0);
    auto all = std::make_unique<GlobalConfig>();
    memset(all.get(), 0x5A, sizeof *all);
    ASSERT_EQ(GetConfigFromXml(all.get()), 0);
    // The same section must come out whether it is read alone or as a member of the whole
    // configuration, here into a record full of 0x5A.
    EXPECT_EQ(memcmp(&all->media_config, full.get(), sizeof *full), 0);
    EXPECT_TRUE(doctest::XmllintAccepts(camtest::ReadFile(kConfigFile)));
}

}  // namespace
