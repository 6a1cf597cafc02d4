// The overlay, mask, region, user overlay, YUV and audio elements: exact
// texts, the two title forms, the style rules and the audio corrections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camcore/config.h"
#include "config/document_support.h"
#include "support/font_data.h"

namespace {

using doctest::Take;

// Runs records through the XMLGET_ writers and the Media_get...ByXml readers and compares both
// ends. In the main path a hand-filled record is written, the text is compared byte for byte with
// an expected string, and the reader's result is compared with the source by memcmp. Several
// targets are filled with 0x5A before a read, so a byte the reader leaves alone can be told from
// one it sets. Short hand-written elements then show what happens to held values when attributes
// are missing, too long or out of range.
const char kGbDecl[] = "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n";

// Starts from an all-zero record so that unused title bytes compare equal after a round trip. Week
// is 0 because a missing Week reads as 1; a reader that lost the attribute would therefore show
// up.
VideoOverlay FullOverlay(int32_t title_type) {
    VideoOverlay o = {};
    o.Enable = 1;
    o.Transparency = 30;
    o.time_overlay = {10, 20, "YYYY-MM-DD<hh>", 1};
    o.title_overlay.PosX = 100;
    o.title_overlay.PosY = 200;
    o.title_overlay.PosType = 2;
    o.title_overlay.TitleType = title_type;
    // Seven bytes in UTF-8, e4 b8 ad 20 26 20 41. The ampersand matters for the plain form, which
    // has to escape it, while the hexadecimal form carries it as 26.
    strcpy(o.title_overlay.Title, "\xe4\xb8\xad & A");  // "中 & A"
    o.Style = 6;
    o.Week = 0;
    o.ovlayfps = 15;
    o.Fontsize = 32;
    o.RealTransparency = 25;
    o.time24or12 = 1;
    return o;
}

// Holds the part of the text that does not depend on the title form. It must stay in step with
// FullOverlay, and title_attrs must end in a line break because the closing "/>" follows it
// directly.
std::string OverlayText(const std::string& title_attrs) {
    return "<Overlay\r\nEnable=\"1\"\r\nTransparency=\"30\"\r\nRealTransparency=\"25\"\r\ntime24or12=\"1\"\r\n"
           "ovlayfps=\"15\"\r\nWeek=\"0\"\r\nFontsize=\"32\"\r\nStyle=\"6\"\r\n>\r\n"
           "<TimeOverlay\r\nPosX=\"10\"\r\nPosY=\"20\"\r\nFormat=\"YYYY-MM-DD&lt;hh&gt;\"\r\nPosType=\"1\"\r\n/>\r\n"
           "<TitleOverlay\r\nPosX=\"100\"\r\nPosY=\"200\"\r\nPosType=\"2\"\r\n" + title_attrs +
           "/>\r\n</Overlay>\r\n";
}

TEST(MediaOverlay, TitleOfTypeZeroTravelsAsHexadecimalInBothForms) {
    camtest::InstallFontData("unicode_16x16-ch.font.codecmap");
    const VideoOverlay o = FullOverlay(0);
    const std::string text = Take(XMLGET_VideoOverlayConfig(&o));
    // The first title is the UTF-8 bytes, the second the same title in GB2312: e4b8ad becomes
    // d6d0, and the ASCII tail 20262041 is the same in both.
    EXPECT_EQ(text, OverlayText("TitleType=\"0\"\r\nTitleUtf8=\"e4b8ad20262041\"\r\nTitle=\"d6d020262041\"\r\n"));
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    VideoOverlay back;
    // The fill makes the memcmp below strict: the reader has to set the whole record, including
    // the title bytes after the terminator.
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Media_getVideoOverlayByXml(&back, text.c_str()), 0);
    EXPECT_EQ(memcmp(&back, &o, sizeof o), 0);

    // Only the GB2312 form: converted into the title.
    ASSERT_EQ(Media_getVideoOverlayByXml(&back, "<Overlay><TitleOverlay Title=\"d6d0cec4\"/></Overlay>"), 0);
    // Four GB2312 bytes grow to six in UTF-8: d6d0 gives e4b8ad and cec4 gives e69687.
    EXPECT_STREQ(back.title_overlay.Title, "\xe4\xb8\xad\xe6\x96\x87");
}

TEST(MediaOverlay, PlainTitleIsEscapedAndReadAsItStands) {
    const VideoOverlay o = FullOverlay(1);
    const std::string text = Take(XMLGET_VideoOverlayConfig(&o));
    // With type 1 there is a single title attribute, escaped instead of hexadecimal, and no GB2312
    // Title is written.
    EXPECT_EQ(text, OverlayText("TitleType=\"1\"\r\nTitleUtf8=\"\xe4\xb8\xad &amp; A\"\r\n"));
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    VideoOverlay back;
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Media_getVideoOverlayByXml(&back, text.c_str()), 0);
    EXPECT_EQ(memcmp(&back, &o, sizeof o), 0);

    // A title at its longest: 199 bytes of either form.
    VideoOverlay longest = FullOverlay(0);
    memset(longest.title_overlay.Title, 'T', sizeof longest.title_overlay.Title);  // no terminator, as raw records may be
    const std::string hex = Take(XMLGET_VideoOverlayConfig(&longest));
    std::string pairs;
    // 'T' is 54 in hexadecimal, so the 200 filled bytes give 400 digits. TitleUtf8 is expected
    // with all of them, Title with the first 398, which is 199 bytes.
    for (int k = 0; k < 200; ++k) pairs += "54";
    EXPECT_NE(hex.find("TitleUtf8=\"" + pairs + "\"\r\nTitle=\"" + pairs.substr(0, 398) + "\""), std::string::npos)
        << "the GB2312 form is at most 199 bytes";
    ASSERT_EQ(Media_getVideoOverlayByXml(&back, hex.c_str()), 0);
    // The text offers 200 bytes but the reader stores 199, which leaves room for the terminator
    // that the source record did not have.
    EXPECT_EQ(std::string(back.title_overlay.Title), std::string(199, 'T'));
}

TEST(MediaOverlay, StyleAndTransparencyRules) {
    // Each row gives the attributes of an otherwise empty Overlay element and the values expected
    // after reading it over FullOverlay(0), which holds Style 6, RealTransparency 25 and Week 0.
    // In the rows without a RealTransparency attribute, the held 25 survives where the style ends
    // up as 1 and becomes 0 where it ends up as 3 or 6. An absent Style, or one of 9, gives 3.
    struct Case {
        const char* attrs;
        int16_t style, real, week;
    } cases[] = {
        {"Style=\"9\"", 3, 0, 1},
        {"Style=\"1\"", 1, 25, 1},
        {"Style=\"0\" RealTransparency=\"7\"", 0, 7, 1},
        {"", 3, 0, 1},
        {"Style=\"6\" Week=\"0\"", 6, 0, 0},
        {"Style=\"65537\"", 1, 25, 1},  // low 16 bits
    };
    for (const Case& c : cases) {
        // A fresh record for each row, since the expected values depend on what was held before
        // the read and must not carry over from the previous row.
        VideoOverlay o = FullOverlay(0);
        const std::string xml = std::string("<Overlay ") + c.attrs + "/>";
        ASSERT_EQ(Media_getVideoOverlayByXml(&o, xml.c_str()), 0) << c.attrs;
        EXPECT_EQ(o.Style, c.style) << c.attrs;
        EXPECT_EQ(o.RealTransparency, c.real) << c.attrs;
        EXPECT_EQ(o.Week, c.week) << c.attrs;
        // The record held 32 here and 1 in time24or12, so these zeros come from the reader: a
        // missing attribute resets both fields, unlike Transparency below.
        EXPECT_EQ(o.Fontsize, 0) << c.attrs;
        EXPECT_EQ(o.time24or12, 0) << c.attrs;
        EXPECT_STREQ(o.title_overlay.Title, "") << "the title is emptied before reading";
        EXPECT_EQ(o.Transparency, 30) << "other fields keep their content";
        EXPECT_EQ(o.title_overlay.PosType, 2) << "without the child, its fields stay";
    }
}

// Gives the four fields of one area different values, so a mix-up of attributes shows: Area(5) is
// {5, 6, 5000, -5}. The negative height checks that the sign survives.
VideoArea Area(int k) { return {k, k + 1, 1000 * k, -k}; }

TEST(MediaOverlay, MaskAndRegionTexts) {
    VideoMask m = {};
    for (int k = 0; k < 4; ++k) {
        // The main stream gets areas 1 to 4 and the sub stream 5 to 8, so exchanged streams would
        // not compare equal.
        m.main_stream[k] = Area(k + 1);
        m.sub_stream[k] = Area(k + 5);
    }
    // Attribute names count from 1 to 4 in each element, whatever the values are: areas(5) begins
    // with Area1PosX="5". The space before each line break is part of the exact text.
    auto areas = [](int first) {
        std::string s;
        for (int n = 1; n <= 4; ++n) {
            const VideoArea a = Area(first + n - 1);
            const std::string i = std::to_string(n);
            s += "Area" + i + "PosX=\"" + std::to_string(a.PosX) + "\" Area" + i + "PosY=\"" + std::to_string(a.PosY) +
                 "\" Area" + i + "Width=\"" + std::to_string(a.Width) + "\" Area" + i + "Height=\"" +
                 std::to_string(a.Height) + "\" \r\n";
        }
        return s;
    };
    const std::string text = Take(XMLGET_VideoMaskConfig(&m));
    EXPECT_EQ(text, "<Mask>\r\n<MainStream \r\n" + areas(1) + "/>\r\n<SubStream \r\n" + areas(5) + "/>\r\n</Mask>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    VideoMask back;
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Media_getVideoMaskByXml(&back, text.c_str()), 0);
    EXPECT_EQ(memcmp(&back, &m, sizeof m), 0);
    // Area4 in the text is index 3 in the array. One attribute is enough to change one field; the
    // main stream keeps the values of the previous read.
    ASSERT_EQ(Media_getVideoMaskByXml(&back, "<Mask><SubStream Area4Height=\"3\"/></Mask>"), 0);
    EXPECT_EQ(back.sub_stream[3].Height, 3);
    EXPECT_EQ(back.main_stream[0].PosX, 1) << "not cleared first";

    VideoROI r = {};
    r.Enable = 1;
    for (int k = 0; k < 4; ++k) r.area[k] = Area(k + 1);
    const std::string roi = Take(XMLGET_VideoROIConfig(&r));
    EXPECT_EQ(roi, "<ROI Enable=\"1\"\r\n" + areas(1) + "/>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(roi));
    VideoROI rb = {};
    ASSERT_EQ(Media_getVideoROIByXml(&rb, roi.c_str()), 0);
    EXPECT_EQ(memcmp(&rb, &r, sizeof r), 0);
}

TEST(MediaOverlay, UserOverlaysInBothTitleForms) {
    VideoUserOverlay u = {};
    for (int k = 0; k < 5; ++k) {
        UserOSDConfig& e = u.user_osd[k];
        // The even entries have title type 0 and are written in hexadecimal, the odd ones type 1
        // and are escaped. The empty braces zero the title, which the final memcmp relies on.
        e = {1, 2, 10 * k, 20 * k, 0xFFFFFF, 0, -1, 24, 2, {}, k % 2};
        strcpy(e.Title, k % 2 != 0 ? "plain <&>" : "hex\xe4\xb8\xad");
    }
    memset(u.user_osd[4].Title, 'x', sizeof u.user_osd[4].Title);  // hexadecimal of at most 99 bytes
    const std::string text = Take(XMLGET_VideoUserOverlayConfig(&u));
    std::string want = "<UserOverlay>\r\n";
    for (int k = 0; k < 5; ++k) {
        // The even title is spelled out byte by byte: 68 65 78 for "hex", then e4 b8 ad. Entry 4
        // is replaced by 99 times 78, the code of 'x'.
        std::string title = k % 2 != 0 ? "plain &lt;&amp;&gt;" : "686578e4b8ad";
        if (k == 4) {
            title.clear();
            for (int n = 0; n < 99; ++n) title += "78";
        }
        // Unlike the main overlay, both forms travel in TitleUtf8 here; titleType alone tells the
        // reader whether to decode hexadecimal.
        want += "<UserOSD\r\nenable=\"1\"\r\nPosType=\"2\"\r\npos_xscale=\"" + std::to_string(10 * k) +
                "\"\r\npos_yscale=\"" + std::to_string(20 * k) + "\"\r\ncolor_front=\"16777215\"\r\ncolor_back=\"0\"\r\n"
                "transparency=\"-1\"\r\nFontsize=\"24\"\r\nlinegap=\"2\"\r\ntitleType=\"" + std::to_string(k % 2) +
                "\"\r\nTitleUtf8=\"" + title + "\"\r\n/>\r\n";
    }
    EXPECT_EQ(text, want + "</UserOverlay>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    VideoUserOverlay back;
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Media_getVideoUserOverlayByXml(&back, text.c_str()), 0);
    // The text carries 99 bytes of entry 4, so the source is cut to the same length before the
    // comparison. Without this its remaining 'x' bytes would differ from the zeros read back.
    memset(u.user_osd[4].Title + 99, 0, sizeof u.user_osd[4].Title - 99);  // the documented cut
    EXPECT_EQ(memcmp(&back, &u, sizeof u), 0);

    // Entries go by position; only UserOSD children are read, each from its
    // per-entry defaults.
    memset(&back, 0x5A, sizeof back);
    ASSERT_EQ(Media_getVideoUserOverlayByXml(
                  &back, "<UserOverlay><UserOSD enable=\"1\"/><Other enable=\"1\"/><UserOSD titleType=\"0\" "
                         "TitleUtf8=\"414\"/><UserOSD transparency=\"70000\" Fontsize=\"300\"/></UserOverlay>"), 0);
    EXPECT_EQ(back.user_osd[0].PosType, 1);
    EXPECT_EQ(back.user_osd[0].linegap, 0);
    EXPECT_STREQ(back.user_osd[0].Title, "") << "no TitleUtf8: empty";
    EXPECT_EQ(back.user_osd[1].enable, 0x5A5A5A5A) << "a child of another name takes its entry unread";
    // "414" has an odd digit at the end: the pair 41 gives 'A' and the lone 4 is dropped.
    EXPECT_STREQ(back.user_osd[2].Title, "A");
    // Stored in 16 bits: 70000 - 65536 = 4464. Fontsize below keeps 8 bits, 300 - 256 = 44.
    EXPECT_EQ(back.user_osd[3].transparency, 4464);
    EXPECT_EQ(back.user_osd[3].Fontsize, 44);
    // The element has four children, so the fifth entry is not touched and keeps its fill.
    EXPECT_EQ(back.user_osd[4].enable, 0x5A5A5A5A);
}

TEST(MediaOverlay, YuvAndAudioTexts) {
    // The ampersand in the resolution, like the quote in EncodeType further down, makes the texts
    // prove that string attributes are escaped on writing and restored on reading.
    VideoYuv y = {1, "1280X720&", 15, 2};
    const std::string yuv = Take(XMLGET_VideoYuvConfig(&y));
    EXPECT_EQ(yuv, "<YUV Enable=\"1\"\r\nResolution=\"1280X720&amp;\"\r\nFrameRate=\"15\"\r\nFormat=\"2\"\r\n/>\r\n");
    VideoYuv yb = {};
    ASSERT_EQ(Media_getVideoYuvByXml(&yb, yuv.c_str()), 0);
    EXPECT_EQ(memcmp(&yb, &y, sizeof y), 0);

    // The closing pair of zeros has no attribute in the text. It has to be zero here, as in ab,
    // for the memcmp to hold.
    AudioCapture a = {2, 16, 16000, -3, 90, 2, 1, 1, 1, {0, 0}};
    const std::string cap = Take(XMLGET_AudioCaptureConfig(&a));
    EXPECT_EQ(cap, "<Capture\r\nChannels=\"2\"\r\nBitsPerSample=\"16\"\r\nSampleRate=\"16000\"\r\nVolume=\"-3\"\r\n"
                   "VolumePlay=\"90\"\r\namplify=\"2\"\r\nra_answer=\"1\"\r\naec_enable=\"1\"\r\nmute_ptz_turn=\"1\"\r\n/>\r\n");
    AudioCapture ab = {};
    ASSERT_EQ(Media_getAudioCaptureByXml(&ab, cap.c_str()), 0);
    EXPECT_EQ(memcmp(&ab, &a, sizeof a), 0);

    AudioEncode e = {1, 8000, "G711A\"", 64};
    const std::string enc = Take(XMLGET_AudioEncodeConfig(&e));
    EXPECT_EQ(enc, "<Encode\r\nEnable=\"1\"\r\nSampleRate=\"8000\"\r\nEncodeType=\"G711A&quot;\"\r\nBitRate=\"64\"\r\n/>\r\n");
    AudioEncode eb = {};
    ASSERT_EQ(Media_getAudioEncodeByXml(&eb, enc.c_str()), 0);
    EXPECT_EQ(memcmp(&eb, &e, sizeof e), 0);
    for (const std::string& t : {yuv, cap, enc}) EXPECT_TRUE(doctest::XmllintAccepts(t));
}

TEST(MediaOverlay, AudioCaptureCorrectsHeldValuesNotReadOnes) {
    AudioCapture a = {};
    a.Channels = 5;
    a.SampleRate = 44100;
    a.BitsPerSample = 8;
    a.VolumePlay = 3;
    a.amplify = 9;
    a.ra_answer = a.aec_enable = 1;
    a.mute_ptz_turn = 4;
    // An element without attributes leaves only the corrections at work: each value below is what
    // the reader makes of the held one, for example 5 channels become 1 and 8 bits per sample
    // become 16.
    ASSERT_EQ(Media_getAudioCaptureByXml(&a, "<Capture/>"), 0);
    EXPECT_EQ(a.Channels, 1);
    EXPECT_EQ(a.SampleRate, 8000);
    EXPECT_EQ(a.BitsPerSample, 16);
    EXPECT_EQ(a.VolumePlay, 100);
    EXPECT_EQ(a.amplify, 1);
    // Both flags held 1, so a missing attribute clears them; mute_ptz_turn below keeps its unusual
    // 4.
    EXPECT_EQ(a.ra_answer + a.aec_enable, 0);
    EXPECT_EQ(a.mute_ptz_turn, 4);
    ASSERT_EQ(Media_getAudioCaptureByXml(&a, "<Capture SampleRate=\"44100\" Channels=\"3\"/>"), 0);
    EXPECT_EQ(a.SampleRate, 44100) << "values read are stored as they are";
    EXPECT_EQ(a.Channels, 3);
    // This step depends on the record left by the previous one, with 44100 and 3 channels. The
    // held rate falls back to 8000 as no attribute replaces it, while Channels takes the 2 from
    // the text.
    ASSERT_EQ(Media_getAudioCaptureByXml(&a, "<Capture Channels=\"2\"/>"), 0);
    EXPECT_EQ(a.SampleRate, 8000) << "a held 44100 is corrected before the next read";
    EXPECT_EQ(a.Channels, 2);
}

}  // namespace
