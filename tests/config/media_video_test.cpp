// The image and encoder elements of the media section: exact texts, the
// reset-mode defaults, the corrections and the H.265 choice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camcore/capability.h"
#include "camcore/config.h"
#include "config/document_support.h"

namespace {

using doctest::Take;

// Compares the capture, encode and JPEG elements with fixed texts and reads them back into
// records. FullCapture belongs to kCaptureText and FullEncode to StreamText, so a change to a
// record needs the same change in its text. Further tests read sparse elements into records filled
// with 0x5A or with known values, to separate defaults, merged values and corrections. The encode
// tests first write a flag file, because the codec that is read depends on whether H.265 is
// offered.
VideoCapture FullCapture() {
    VideoCapture c = {};
    // Negative, so the text shows that the field is written with its sign.
    c.Brightness = -5;
    c.Contrast = 50;
    c.Saturation = 60;
    c.Sharpness = 70;
    c.TVSystem = 1;
    c.forct_antiflicker = 255;
    // The top of the unsigned 16-bit range; it must appear as 65535 and not as -1.
    c.cropxpix = 65535;
    c.cropypix = 16;
    c.HFlip = 1;
    c.rotate = 90;
    // Written in decimal: 128 * 65536 + 128 * 256 + 128 = 8421504.
    c.WB_RGB = 0x808080;
    c.BackLight = 2;
    c.HLC = 3;
    // TNF and SNF differ by one so that exchanging them would be noticed.
    c.TNF = 128;
    c.SNF = 127;
    c.bManualGain = 1;
    c.gainValue = 40;
    c.WDRMode = 1;
    // Single digits on purpose: the text pads them to "06:05:04".
    c.WDRStartTime = {6, 5, 4};
    c.WDREndTime = {23, 59, 59};
    c.WDRValue = 255;
    c.DfrogFlag = 1;
    c.DfrogValue = 200;
    c.shutter_mode = 1;
    c.shutter_speed_day = 1000;
    c.shutter_speed_night = 10;
    c.isp_mode_color = 4;
    c.isp_mode_night = 5;
    c.videoEncodeMode = 6;
    c.IrcutMode = 2;
    c.IrcutSensitivity = 50;
    c.IrcutOpenLedDelay = 3;
    c.led_brightness_mode = 1;
    c.led_brightness_value = 10;
    c.led_brightness_alarm = 1;
    c.IrcutNightStartTime = {18, 0, 0};
    c.IrcutNightEndTime = {8, 0, 0};
    c.led_mode = 2;
    c.ispadvmode = 1;
    c.light_off_sensitivity = 40;
    c.face_exposure_sensitivity = 9;
    c.fish_eye_cfg = {1, 1, 500, 250, 260};
    return c;
}

// The attributes follow the writer's order, which is not the order of the assignments above: the
// infrared-cut group, for instance, comes before the WDR one. Fields that FullCapture leaves at
// zero, such as VFlip and IrcutKeepColor, are written too. FishEyeCfg is a child element, so
// Capture has its own closing tag.
const char kCaptureText[] =
    "<Capture\r\nBrightness=\"-5\"\r\nContrast=\"50\"\r\nSaturation=\"60\"\r\nSharpness=\"70\"\r\nTVSystem=\"1\"\r\n"
    "forct_antiflicker=\"255\"\r\ncropxpix=\"65535\"\r\ncropypix=\"16\"\r\nHFlip=\"1\"\r\nVFlip=\"0\"\r\nrotate=\"90\"\r\n"
    "WB_RGB=\"8421504\"\r\nBackLight=\"2\"\r\nHLC=\"3\"\r\nTNF=\"128\"\r\nSNF=\"127\"\r\nIrcutMode=\"2\"\r\n"
    "IrcutSensitivity=\"50\"\r\nIrcutOpenLedDelay=\"3\"\r\nled_brightness_mode=\"1\"\r\nled_brightness_value=\"10\"\r\n"
    "led_brightness_alarm=\"1\"\r\nIrcutNightStartTime=\"18:00:00\"\r\nIrcutNightEndTime=\"08:00:00\"\r\n"
    "IrcutKeepColor=\"0\"\r\nled_mode=\"2\"\r\nispadvmode=\"1\"\r\nbManualGain=\"1\"\r\ngainValue=\"40\"\r\nWDRMode=\"1\"\r\n"
    "WDRValue=\"255\"\r\nDfrogFlag=\"1\"\r\nDfrogValue=\"200\"\r\nWDRStartTime=\"06:05:04\"\r\nWDREndTime=\"23:59:59\"\r\n"
    "shutter_mode=\"1\"\r\nshutter_mode_night=\"0\"\r\nshutter_speed_day=\"1000\"\r\nshutter_speed_night=\"10\"\r\n"
    "isp_mode_color=\"4\"\r\nisp_mode_night=\"5\"\r\nvideoEncodeMode=\"6\"\r\nlight_off_sensitivity=\"40\"\r\n"
    "face_exposure_sensitivity=\"9\">\r\n<FishEyeCfg\r\nEnable=\"1\"\r\nautocrop=\"1\"\r\ndiameter_ppm=\"500\"\r\n"
    "center_ppm_x=\"250\"\r\ncenter_ppm_y=\"260\"\r\n/>\r\n</Capture>\r\n";

TEST(MediaVideo, CaptureTextAndRoundTrip) {
    const VideoCapture c = FullCapture();
    const std::string text = Take(XMLGET_VideoCaptureConfig(&c));
    EXPECT_EQ(text, kCaptureText);
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    VideoCapture back;
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Media_getVideoCaptureByXml(&back, text.c_str(), 0), 0);
    // The reserved fields have no attribute in the text, so they are taken as zero on both sides
    // of the memcmp.
    memset(back.reserved1, 0, sizeof back.reserved1);
    memset(back.reserved2, 0, sizeof back.reserved2);
    back.reserved3 = 0;
    memset(back.reserved4, 0, sizeof back.reserved4);
    EXPECT_EQ(memcmp(&back, &c, sizeof c), 0);
}

TEST(MediaVideo, CaptureWithoutAttributesInEitherMode) {
    VideoCapture c;
    memset(&c, 0x5A, sizeof c);
    std::string said = doctest::Said([&] { ASSERT_EQ(Media_getVideoCaptureByXml(&c, "<Capture/>", 0), 0); });
    EXPECT_NE(doctest::SaidBy(said, "Media_getVideoCaptureByXml", "no IRCUT config found, use default config!!!\n\n"),
              std::string::npos)
        << said;
    // The complete reset-mode result. Fields not named here must be zero, not 0x5A, which shows
    // that the record is cleared before the defaults are set.
    VideoCapture want = {};
    want.WB_RGB = 0x808080;
    want.TNF = want.SNF = want.WDRValue = want.DfrogValue = 128;
    want.shutter_speed_day = want.shutter_speed_night = 1000;
    want.light_off_sensitivity = 40;
    want.IrcutMode = 2;
    want.IrcutSensitivity = 50;
    want.led_brightness_value = 10;
    want.IrcutNightStartTime = {18, 0, 0};
    want.IrcutNightEndTime = {8, 0, 0};
    EXPECT_EQ(memcmp(&c, &want, sizeof want), 0);

    // One infrared-cut attribute is enough to keep the defaults out.
    said = doctest::Said([&] { ASSERT_EQ(Media_getVideoCaptureByXml(&c, "<Capture IrcutKeepColor=\"1\"/>", 0), 0); });
    EXPECT_EQ(said.find("no IRCUT config"), std::string::npos);
    // The previous read left 2 here. The 0 shows both that the old value was cleared and that the
    // default of 2 was not applied.
    EXPECT_EQ(c.IrcutMode, 0);

    // Merge mode keeps everything but the always-applied corrections.
    VideoCapture held = FullCapture();
    // Three held values that even merge mode does not let stand: a set IrcutKeepColor, a shutter
    // mode other than 0 or 1, and a speed below 10.
    held.IrcutKeepColor = 1;
    held.shutter_mode_night = 7;
    held.shutter_speed_day = 3;
    VideoCapture merged = held;
    said = doctest::Said([&] { ASSERT_EQ(Media_getVideoCaptureByXml(&merged, "<Capture/>", 1), 0); });
    EXPECT_EQ(said.find("no IRCUT config"), std::string::npos);
    // From here held is the expected result: the corrected values replace the three above, and
    // everything else must come through the empty element unchanged.
    held.IrcutKeepColor = 0;
    held.shutter_mode_night = 0;
    held.shutter_speed_day = 10;
    EXPECT_EQ(memcmp(&merged, &held, sizeof held), 0);
}

TEST(MediaVideo, CaptureCorrections) {
    // Names the field by its offset so that one table can serve fields of different widths; want
    // is wide enough for all of them. The rows show two kinds of correction: WDRValue, DfrogFlag,
    // DfrogValue and the shutter modes fall back to 0 when out of range, so 300 gives 0 and not
    // 255, while shutter speeds below 10 are raised to 10. TVSystem and cropxpix are cut to their
    // width instead: 257 - 256 = 1 and 65537 - 65536 = 1.
    struct Case {
        const char* attrs;
        size_t offset;
        int64_t want;
    } cases[] = {
        {"WDRValue=\"300\"", offsetof(VideoCapture, WDRValue), 0},
        {"WDRValue=\"-1\"", offsetof(VideoCapture, WDRValue), 0},
        {"WDRValue=\"255\"", offsetof(VideoCapture, WDRValue), 255},
        {"DfrogFlag=\"2\"", offsetof(VideoCapture, DfrogFlag), 0},
        {"DfrogFlag=\"1\"", offsetof(VideoCapture, DfrogFlag), 1},
        {"DfrogValue=\"256\"", offsetof(VideoCapture, DfrogValue), 0},
        {"DfrogValue=\"0\"", offsetof(VideoCapture, DfrogValue), 0},
        {"shutter_speed_day=\"5\"", offsetof(VideoCapture, shutter_speed_day), 10},
        {"shutter_speed_night=\"-3\"", offsetof(VideoCapture, shutter_speed_night), 10},
        {"shutter_speed_day=\"10\"", offsetof(VideoCapture, shutter_speed_day), 10},
        {"shutter_mode=\"2\"", offsetof(VideoCapture, shutter_mode), 0},
        {"shutter_mode_night=\"1\"", offsetof(VideoCapture, shutter_mode_night), 1},
        {"IrcutKeepColor=\"1\"", offsetof(VideoCapture, IrcutKeepColor), 0},
        {"TVSystem=\"257\"", offsetof(VideoCapture, TVSystem), 1},  // low bits
        {"cropxpix=\"65537\"", offsetof(VideoCapture, cropxpix), 1},
    };
    for (const Case& c : cases) {
        VideoCapture v;
        // No field can match by accident of a zeroed record; the expected zeros have to come from
        // the reader.
        memset(&v, 0x5A, sizeof v);
        const std::string xml = std::string("<Capture ") + c.attrs + "/>";
        ASSERT_EQ(Media_getVideoCaptureByXml(&v, xml.c_str(), 0), 0) << c.attrs;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v) + c.offset;
        int64_t got = 0;
        // Picks the width to read at the offset. A new row for a field that is not four bytes wide
        // needs a branch here, or the last one would also pick up neighbouring bytes.
        if (c.offset == offsetof(VideoCapture, TVSystem)) {
            // One byte wide, so reading four would mix in the fields next to it.
            got = *p;
        } else if (c.offset >= offsetof(VideoCapture, shutter_mode) && c.offset < offsetof(VideoCapture, isp_mode_color)) {
            int16_t s;
            memcpy(&s, p, 2);
            // The range holds 16-bit fields and relies on their order in VideoCapture: those
            // before shutter_speed_day, the modes, are taken as unsigned, the speeds as signed.
            got = c.offset < offsetof(VideoCapture, shutter_speed_day) ? static_cast<uint16_t>(s) : s;
        } else if (c.offset == offsetof(VideoCapture, cropxpix)) {
            got = v.cropxpix;
        } else {
            int32_t i;
            // Copied instead of dereferenced through a cast pointer, which keeps the access free
            // of alignment and aliasing trouble.
            memcpy(&i, p, 4);
            got = i;
        }
        EXPECT_EQ(got, c.want) << c.attrs;
    }
}

// Gives every stream its own numbers, so entries in the wrong order are noticed: bit rates 4096,
// 2048 and 1024, frame rates 25, 24 and 23. Stream 2 is the disabled one, and stream 0 alone uses
// H265.
VideoEncode FullEncode() {
    VideoEncode e = {};
    const char* res[] = {"2560X1440", "640X360", "320X180"};
    for (int k = 0; k < 3; ++k) {
        VideoEncodeStream& s = e.encode_config[k];
        s.Enable = k < 2;
        s.Stream = k;
        strcpy(s.Resolution, res[k]);
        strcpy(s.EncodeFormat, k == 0 ? "H265" : "H264");
        // Fills all but the last byte, which stays zero from the initialisation and ends the
        // string. The '&' set next makes the writer escape it.
        memset(s.BitRateControl, 'c', sizeof s.BitRateControl - 1);
        s.BitRateControl[0] = '&';
        s.Initquant = 30 + k;
        s.BitRate = 4096 >> k;
        // Both fields get the same value because the text has a single FrameRate and the reader
        // stores it twice.
        s.FrameRate = s.FrameRate2 = 25 - k;
        s.BitRateQuality = k;
        s.qp_enable = 1;
        s.qp_min = 20;
        s.qp_max = 45;
    }
    e.advance_encode_config = {2, 1, 3, 5000};
    return e;
}

// Expected text of entry k as FullEncode sets it. After the escaped '&' come 30 letters, which
// together make the 31 characters that BitRateControl can hold. The attribute order is the
// writer's, with the qp group ahead of BitRate.
std::string StreamText(int k, const char* format) {
    const char* res[] = {"2560X1440", "640X360", "320X180"};
    return "<EncodeConfig\r\nStream=\"" + std::to_string(k) + "\"\r\nEnable=\"" + std::to_string(k < 2) +
           "\"\r\nResolution=\"" + res[k] + "\"\r\nEncodeFormat=\"" + format + "\"\r\nBitRateControl=\"&amp;" +
           std::string(30, 'c') + "\"\r\nInitquant=\"" + std::to_string(30 + k) + "\"\r\nBitRateQuality=\"" +
           std::to_string(k) + "\"\r\nqp_enable=\"1\"\r\nqp_min=\"20\"\r\nqp_max=\"45\"\r\nBitRate=\"" +
           std::to_string(4096 >> k) + "\"\r\nFrameRate=\"" + std::to_string(25 - k) + "\"\r\n/>\r\n";
}

TEST(MediaVideo, EncodeTextAndRoundTripWhereH265IsOffered) {
    // Has to exist before the read: where H.265 is not offered, the reader turns the H265 of
    // stream 0 into H264 and the round trip would not compare equal.
    camtest::WriteFile("/opt/ch/h264-h265.flag", "");
    const VideoEncode e = FullEncode();
    const std::string text = Take(XMLGET_VideoEncodeConfig(&e));
    EXPECT_EQ(text, "<Encode>\r\n" + StreamText(0, "H265") + StreamText(1, "H264") + StreamText(2, "H264") +
                        "<AdvanceEncodeConfig\r\nEncodeProfile=\"2\"\r\nDisablePrivateData=\"1\"\r\n"
                        "TwoLensWorkMode=\"3\"\r\nOptimumDistance=\"5000\"\r\n/>\r\n</Encode>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    VideoEncode back;
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Media_getVideoEncodeByXml(&back, text.c_str()), 0);
    EXPECT_EQ(memcmp(&back, &e, sizeof e), 0);
}

TEST(MediaVideo, EncodeDefaultsEntriesAndH264WithoutH265) {
    camtest::WriteFile("/opt/ch/qq_connect", "");  // every codec of the table becomes H264
    // Confirms the premise of the test before any replacement is checked; if H.265 were still
    // offered, the expectations below would not apply.
    ASSERT_EQ(IsVideoResHaveH265(), 0);
    VideoEncode e;
    memset(&e, 0x5A, sizeof e);
    // Four entries for three places, of which the second is empty, and an EncodeFormat with a
    // suffix. None has an Enable or qp attribute, so those values below are defaults.
    const std::string xml =
        "<Encode><EncodeConfig EncodeFormat=\"H265\" FrameRate=\"15\"/><EncodeConfig/>"
        "<EncodeConfig EncodeFormat=\"H265+\" Stream=\"2\"/><EncodeConfig Stream=\"9\"/>"
        "<AdvanceEncodeConfig DisablePrivateData=\"0\"/></Encode>";
    ASSERT_EQ(Media_getVideoEncodeByXml(&e, xml.c_str()), 0);
    EXPECT_STREQ(e.encode_config[0].EncodeFormat, "H264");
    EXPECT_STREQ(e.encode_config[2].EncodeFormat, "H265+") << "only H265 itself is replaced";
    EXPECT_EQ(e.encode_config[2].Stream, 2) << "a fourth EncodeConfig is ignored";
    EXPECT_EQ(e.encode_config[0].FrameRate, 15);
    // The element has one FrameRate; the reader writes it to both fields.
    EXPECT_EQ(e.encode_config[0].FrameRate2, 15);
    // The default depends on the position: the first two entries are enabled and the third is not.
    const int enable[] = {1, 1, 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(e.encode_config[k].Enable, enable[k]) << k;
        EXPECT_EQ(e.encode_config[k].qp_min, 30) << k;
        EXPECT_EQ(e.encode_config[k].qp_max, 51) << k;
        EXPECT_EQ(e.encode_config[k].BitRateQuality, 0) << k;
        EXPECT_EQ(e.encode_config[k].qp_enable, 0) << k;
    }
    EXPECT_EQ(e.encode_config[1].Stream, 0x5A5A5A5A) << "an entry without attributes keeps the rest";
    // The element is present without this attribute, so the default of 6000 replaces the fill.
    EXPECT_EQ(e.advance_encode_config.OptimumDistance, 6000);
    // The text says "0" and still 1 is stored: what counts is that the attribute exists, not its
    // value.
    EXPECT_EQ(e.advance_encode_config.DisablePrivateData, 1) << "present at all: 1";
    ASSERT_EQ(Media_getVideoEncodeByXml(&e, "<Encode/>"), 0);
    EXPECT_EQ(e.advance_encode_config.DisablePrivateData, 1) << "absent: kept";
}

TEST(MediaVideo, JpegPairAndEncodeLookup) {
    VideoJpegConfig j = {1, 85};
    EXPECT_EQ(Take(XMLGET_VideoJpegEncodeConfig(&j)), "<JpegConfig\r\nEnable=\"1\"\r\nQuality=\"85\"\r\n/>\r\n");
    // Sevens are neither the written values nor plausible defaults, so a kept field is easy to
    // recognise: Enable is not in the element and must stay 7.
    VideoJpegConfig k = {7, 7};
    ASSERT_EQ(Media_getJpegEncodeByXml(&k, "<JpegConfig Quality=\"50\"/>"), 0);
    EXPECT_EQ(k.Enable, 7);
    EXPECT_EQ(k.Quality, 50);

    VideoConfig v = {};
    v.encode = FullEncode();
    // Makes id 1 match two entries, index 1 and index 2, so the lookup has to show which one it
    // prefers.
    v.encode.encode_config[2].Stream = 1;
    // The result points into the caller's record and is not a copy, so it is usable only as long
    // as v exists, and writing through it changes v.
    EXPECT_EQ(GetVideoEncodeCfgByID(&v, 1), &v.encode.encode_config[1]) << "the first match";
    EXPECT_EQ(GetVideoEncodeCfgByID(&v, 0), &v.encode.encode_config[0]);
    // An unknown id gives a null pointer and a message naming the id; callers must check the
    // result before using it. A null configuration below also gives null.
    const std::string said = doctest::Said([&] { EXPECT_EQ(GetVideoEncodeCfgByID(&v, 5), nullptr); });
    EXPECT_NE(said.find("]can not find video encode config(id :5)\n"), std::string::npos) << said;
    EXPECT_EQ(GetVideoEncodeCfgByID(nullptr, 0), nullptr);
}

}  // namespace
