// Elementary stream helpers: NAL scanning and parameter sets, codec names,
// G.711 against the laws' own decoding, WAV headers, statistics.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/media.h"
#include "diag/clock.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Puts a four-byte start code before body, whose first byte is the NAL header. A unit is thus 4
// bytes longer than its body, which the expected offsets below count on: the six-byte SPS and PPS
// bodies make units of 10 bytes each.
Bytes Nal(std::initializer_list<uint8_t> body) {
    Bytes b = {0, 0, 0, 1};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Lays the parts end to end without padding, so the offset of a part is the sum of the sizes
// before it.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// SPS, PPS, SEI, IDR slice of H.264.
const Bytes kSps = Nal({0x67, 0x42, 0x00, 0x1e, 0x95, 0xa8});
const Bytes kPps = Nal({0x68, 0xce, 0x3c, 0x80, 0x11, 0x22});   // longer than 4 bytes
const Bytes kSei = {0, 0, 1, 0x06, 0x05, 0x01, 0x80};   // three-byte start code, as x264 writes it
// In H.264 the low five bits of the header byte hold the type: 0x65 & 0x1f is 5, an IDR slice.
const Bytes kIdr = Nal({0x65, 0x88, 0x84, 0x00, 0x33, 0x44, 0x55});

TEST(Nalu, FindsTypesAndOffsets) {
    // Two stray bytes come first, so an SPS that is found has an offset other than 0. The units
    // then start at 2, 12, 22 and 29: two bytes, ten for the SPS, ten for the PPS and seven for
    // the SEI.
    Bytes au = Join({{0xaa, 0xbb}, kSps, kPps, kSei, kIdr});
    const int len = static_cast<int>(au.size());
    // Offsets point at the start code, not at the header byte behind it.
    EXPECT_EQ(rtsp_h264_sps_offset(au.data(), len), 2);
    EXPECT_EQ(rtsp_h264_pps_offset(au.data(), len), 12);
    EXPECT_EQ(rtsp_h264_iframe_offset(au.data(), len), 29);
    EXPECT_EQ(rtsp_find_nalu(264, 5, au.data(), len), 1);
    EXPECT_EQ(rtsp_find_nalu(264, 1, au.data(), len), 0);
    // The IDR starts 4 bytes too late for a buffer cut just after its header.
    EXPECT_EQ(rtsp_find_nalu(264, 5, au.data(), 35), 0);
    // The IDR starts at 29, so length 36 leaves 7 bytes of it and length 35 leaves 6; the scan
    // needs the seventh.
    EXPECT_EQ(rtsp_find_nalu(264, 5, au.data(), 36), 1);
    // The start code fills bytes 2 to 5, so a length of 6 ends just before the SPS header and
    // there is no type to read.
    EXPECT_EQ(rtsp_find_nalu(264, 7, au.data(), 6), 0);
    // At the very start the offset is 0, as for no SPS at all.
    EXPECT_EQ(rtsp_get_nalu_offset(264, 7, kSps.data(), static_cast<int>(kSps.size())), 0);

    // Four H.265 units start at 0, 7, 14 and 21. The type is in bits 1 to 6 of the first header
    // byte: 0x40 gives 32 (VPS), 0x42 gives 33 (SPS), 0x44 gives 34 (PPS) and 0x26 gives 19 (IDR).
    uint8_t h265[] = {0, 0, 0, 1, 0x40, 0x01, 0x0c, 0, 0, 0, 1, 0x42, 0x01, 0x01, 0, 0, 0, 1, 0x44, 0x01, 0xc0,
                      0, 0, 0, 1, 0x26, 0x01, 0xaf, 0x09};
    EXPECT_EQ(rtsp_h265_get_nanutype(h265 + 4), 32);
    EXPECT_EQ(rtsp_h265_sps_offset(h265, sizeof h265), 7);
    EXPECT_EQ(rtsp_h265_pps_offset(h265, sizeof h265), 14);
    EXPECT_EQ(rtsp_h265_iframe_offset(h265, sizeof h265), 21);
    EXPECT_STREQ(H264_GET_NAL_NAME(7), "Sequence parameter set");
    EXPECT_STREQ(H264_GET_NAL_NAME(5), "Coded slice of an IDR picture");
    // An H.264 type has five bits, so 32 is out of range. The lookup must give an empty string
    // there, not a null pointer or a read past its names.
    EXPECT_STREQ(H264_GET_NAL_NAME(32), "");
    EXPECT_STREQ(H265_GET_NAL_NAME(32), "Video parameter set");
    EXPECT_STREQ(H265_GET_NAL_NAME(19), "Coded slice segment of an IDR picture");
    EXPECT_STREQ(H265_GET_NAL_NAME(48), "");
}

TEST(Nalu, ParameterSetsRunToTheNextStartCodeWithinTheCallersRoom) {
    // The units start at 0, 10, 20 and 27. The PPS is followed by the SEI with its three-byte
    // start code, so its body must end at byte 20 and not take in any of that code.
    Bytes au = Join({kSps, kPps, kSei, kIdr});
    uint8_t sps[64], pps[64];
    // The lengths work both ways: they go in as the room in each buffer and come back as the bytes
    // copied. They have to be set again before each call.
    int sps_len = sizeof sps, pps_len = sizeof pps;
    // The result is the offset of the IDR's header byte. Its start code was at 29 in the test
    // above, is 2 lower here without the stray bytes, and is 4 long: 31.
    EXPECT_EQ(rtsp_h264_get_pps_sps(au.data(), static_cast<int>(au.size()), pps, &pps_len, sps, &sps_len), 29 + 4 - 2);
    EXPECT_EQ(Bytes(sps, sps + sps_len), Bytes(kSps.begin() + 4, kSps.end()));
    EXPECT_EQ(Bytes(pps, pps + pps_len), Bytes(kPps.begin() + 4, kPps.end()));
    // Too little room: nothing copied, nothing overrun.
    sps_len = 3;
    pps_len = 64;
    rtsp_h264_get_pps_sps(au.data(), static_cast<int>(au.size()), pps, &pps_len, sps, &sps_len);
    // The SPS body has 6 bytes and the room was 3. It is left out whole, not cut short, and the
    // PPS is still delivered.
    EXPECT_EQ(sps_len, 0);
    EXPECT_EQ(pps_len, 6);
    // No parameter sets: lengths 0.
    sps_len = pps_len = 64;
    // The lone IDR starts at 0, so its header byte is at 4; missing parameter sets do not stop the
    // slice from being found.
    EXPECT_EQ(rtsp_h264_get_pps_sps(kIdr.data(), static_cast<int>(kIdr.size()), pps, &pps_len, sps, &sps_len), 4);
    EXPECT_EQ(sps_len + pps_len, 0);

    uint8_t h265[] = {0, 0, 0, 1, 0x40, 0x01, 0x0c, 0, 0, 0, 1, 0x42, 0x01, 0x01, 0, 0, 0, 1, 0x44, 0x01, 0xc0,
                      0, 0, 0, 1, 0x26, 0x01, 0xaf, 0x09};
    uint8_t vps[16];
    int vps_len = sizeof vps;
    sps_len = pps_len = 64;
    // The IDR starts at 21 and its header byte follows the four-byte start code, hence 25.
    EXPECT_EQ(rtsp_h265_get_vps_pps_sps(h265, sizeof h265, vps, &vps_len, pps, &pps_len, sps, &sps_len), 25);
    EXPECT_EQ(Bytes(vps, vps + vps_len), Bytes({0x40, 0x01, 0x0c}));
    EXPECT_EQ(Bytes(sps, sps + sps_len), Bytes({0x42, 0x01, 0x01}));
    EXPECT_EQ(Bytes(pps, pps + pps_len), Bytes({0x44, 0x01, 0xc0}));
    // From offset 21 only the 8 bytes of the IDR slice are left, so no VPS can be found. That must
    // be reported, and the room of 16 passed in must come back as 0.
    std::string said = camtest::Said([&] {
        vps_len = 16;
        rtsp_h265_get_vps_pps_sps(h265 + 21, 8, vps, &vps_len, pps, &pps_len, sps, &sps_len);
    });
    EXPECT_NE(camtest::SaidBy(said, "rtsp_h265_get_vps_pps_sps", "error: vpsoffset"), std::string::npos) << said;
    EXPECT_EQ(vps_len, 0);
}

TEST(Nalu, PrintsTheList) {
    Bytes au = Join({kSps, kPps, kIdr});
    std::string said = camtest::Said([&] { EXPECT_EQ(rtsp_printNalu(264, au.data(), static_cast<int>(au.size())), 0); });
    // The printed size covers the start code too: 10 for an SPS with a six-byte body. The last
    // unit has no start code after it and must run to the end of the buffer, 31 - 20 = 11.
    EXPECT_NE(camtest::SaidBy(said, "rtsp_printNalu", "index 0: type 7, offset 0, size 10."), std::string::npos) << said;
    EXPECT_NE(camtest::SaidBy(said, "rtsp_printNalu", "index 2: type 5, offset 20, size 11."), std::string::npos) << said;
    // Bytes without a start code and an empty buffer both return -1, but with different messages.
    uint8_t none[] = {1, 2, 3, 4, 5, 6};
    said = camtest::Said([&] { EXPECT_EQ(rtsp_printNalu(264, none, sizeof none), -1); });
    EXPECT_NE(camtest::SaidBy(said, "rtsp_printNalu", "No nalu found in the bitstream!"), std::string::npos);
    said = camtest::Said([&] { EXPECT_EQ(rtsp_printNalu(264, none, 0), -1); });
    EXPECT_NE(camtest::SaidBy(said, "rtsp_printNalu", "stream ended."), std::string::npos);
}

TEST(CodecNames, AnyCase) {
    // Each name goes to both lookups, and -1 means that the lookup does not know it. A video name
    // must therefore be refused as audio and the other way round. G726 and g.711u share the audio
    // code 0.
    struct {
        const char* name;
        int video, audio;
    } cases[] = {{"h.265+", 3, -1}, {"H264", 0, -1}, {"h.264", 0, -1}, {"H265", 1, -1}, {"smart265", 4, -1},
                 {"MJPEG", 5, -1},  {"mp4a", -1, 1}, {"PCMA", -1, 2},  {"g.711u", -1, 0}, {"pcm", -1, 3},
                 {"G726", -1, 0},   {"opus", -1, -1}, {"", -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetVideoEncoderType(c.name), c.video) << c.name;
        EXPECT_EQ(GetAudioEncoderType(c.name), c.audio) << c.name;
    }
    EXPECT_EQ(GetVideoEncoderType(nullptr), -1);
    EXPECT_STREQ(GetAudioEncoderTypeName(2), "G.711A");
    EXPECT_STREQ(GetAudioEncoderTypeName(4), "OPUS");
    // A number without a name gives a fixed text, so the result can be printed without a null
    // check.
    EXPECT_STREQ(GetAudioEncoderTypeName(9), "unknown");
}

// The laws' own decoding (ITU-T G.711 section 2), written from the formulas.
int DecodeUlaw(uint8_t u) {
    // u-law bytes are stored with all bits inverted. After this line a set top bit means a
    // negative sample.
    u = static_cast<uint8_t>(~u);
    // The four mantissa bits are placed above the bias 0x84 (132), shifted left by the segment,
    // and the bias is taken off again. For 0x80 the inverted byte is 0x7F: (120 + 132) << 7 is
    // 32256, less 132 is 32124. For 0xFF it is 0: 132 - 132 = 0.
    int t = ((u & 0x0f) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return (u & 0x80) ? 0x84 - t : t - 0x84;
}
int DecodeAlaw(uint8_t a) {
    // A-law bytes have every other bit toggled, which the 0x55 undoes. Here a set top bit means a
    // positive sample, the opposite of the u-law case above.
    a ^= 0x55;
    int t = (a & 0x0f) << 4;
    int seg = (a & 0x70) >> 4;
    // Segment 0 is linear and adds only half a step, 8. The others also add the implied leading
    // bit, 0x108 = 256 + 8, and double with each segment. For example 0xD5 becomes 0x80 and
    // decodes to 8, while 0xAA becomes 0xFF and decodes to (240 + 264) << 6 = 32256.
    if (seg == 0) t += 8;
    else t = (t + 0x108) << (seg - 1);
    return (a & 0x80) ? t : -t;
}

// Distance from a code's level to the next level of the same law (its
// quantisation step there).
template <typename Decode>
int Step(Decode decode, uint8_t code) {
    const int v = decode(code);
    // Larger than any difference between two 16-bit samples, so the first level that qualifies
    // replaces it.
    int step = 1 << 30;
    for (int c = 0; c < 256; ++c) {
        const int w = decode(static_cast<uint8_t>(c));
        // Equal levels are passed over because u-law has two codes for zero, 0xFF and 0x7F, which
        // would make the step 0. Only levels on the same side count, with zero taken as positive.
        if (w != v && (w < 0) == (v < 0)) step = std::min(step, std::abs(w - v));
    }
    return step;
}

TEST(G711, ConversionsKeepOrderAndStayWithinOneStep) {
    for (int a = 0; a < 256; ++a) {
        const uint8_t u = alaw2ulaw(static_cast<uint8_t>(a));
        const int want = DecodeAlaw(static_cast<uint8_t>(a)), got = DecodeUlaw(u);
        // The two laws divide the range differently, so at a given level either one can be the
        // coarser. The larger of the two steps is the error allowed.
        EXPECT_LE(std::abs(got - want), std::max(Step(DecodeAlaw, static_cast<uint8_t>(a)), Step(DecodeUlaw, u)))
            << "A-law " << a;
        // The sign must survive, except where one of the values is zero: A-law has no zero level,
        // so its quietest codes of either sign may become u-law's zero.
        EXPECT_TRUE(got == 0 || want == 0 || (got < 0) == (want < 0)) << a;
    }
    for (int u = 0; u < 256; ++u) {
        const uint8_t a = ulaw2alaw(static_cast<uint8_t>(u));
        const int want = DecodeUlaw(static_cast<uint8_t>(u)), got = DecodeAlaw(a);
        EXPECT_LE(std::abs(got - want), std::max(Step(DecodeUlaw, static_cast<uint8_t>(u)), Step(DecodeAlaw, a)))
            << "u-law " << u;
    }
    // Louder in, never quieter out: walk the positive codes from quiet to loud.
    int last = -1;
    for (int m = 0; m < 128; ++m) {
        // m counts magnitudes from 0 to 127 in the order of loudness. The exclusive or restores
        // the stored form of A-law, and 0x80 makes the code positive. Equal results in a row are
        // fine, as several levels may fall on one code of the other law.
        const int v = DecodeUlaw(alaw2ulaw(static_cast<uint8_t>(0x80 | (m ^ 0x55))));
        EXPECT_GE(v, last) << m;
        last = v;
    }
    last = -1;
    for (int m = 0; m < 128; ++m) {
        // For u-law the same walk starts at 0xFF, which decodes to 0, and ends at 0x80, which
        // decodes to 32124.
        const int v = DecodeAlaw(ulaw2alaw(static_cast<uint8_t>(0xFF ^ m)));
        EXPECT_GE(v, last) << m;
        last = v;
    }
}

// The top byte is widened to unsigned before the shift. As a plain int, a byte of 0x80 or more
// shifted by 24 would not fit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

TEST(Wave, HeadersForPcmG711AndG726) {
    uint8_t h[WAVE_HEADER_SIZE];
    ASSERT_EQ(add_wave_header(h, 1600, 0, 1, 8000, "g711u"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is the data plus 36: 1600 + 36.
    EXPECT_EQ(Le32(h + 4), 1636u);
    // The fields read here are the format tag at 20, channels at 22, sample rate at 24, bytes per
    // second at 28, bytes per sample frame at 32, bits per sample at 34 and data size at 40. Tag 7
    // is u-law.
    EXPECT_EQ(Le16(h + 20), 7);
    EXPECT_EQ(Le32(h + 28), 8000u);
    EXPECT_EQ(Le32(h + 40), 1600u);
    // With the PCM argument set, a null codec name is accepted. Two channels of 16-bit samples
    // make 4 bytes per sample frame, and 16000 of those per second make 64000 bytes.
    ASSERT_EQ(add_wave_header(h, 32000, 1, 2, 16000, nullptr), 0);
    EXPECT_EQ(Le16(h + 20), 1);
    EXPECT_EQ(Le16(h + 32), 4);
    EXPECT_EQ(Le32(h + 28), 64000u);
    EXPECT_EQ(Le16(h + 34), 16);
    // Stereo at 16000 Hz is asked for, yet the header must say one channel at 8000 Hz: for G.726
    // these two arguments are overridden.
    ASSERT_EQ(add_wave_header(h, 400, 0, 2, 16000, "g726"), 0);
    EXPECT_EQ(Le16(h + 20), 0x45);
    EXPECT_EQ(Le16(h + 22), 1);
    EXPECT_EQ(Le32(h + 24), 8000u);
    EXPECT_EQ(add_wave_header(h, 1, 0, 1, 8000, "mp3"), -1);
}

// ffprobe reads what the header says; skipped where Debian's ffmpeg is missing.
TEST(Wave, FfprobeAcceptsTheHeaders) {
    if (system("ffprobe -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
    struct {
        int pcm, channels, rate;
        const char* codec;
        const char* want;
    } cases[] = {{0, 1, 8000, "g711u", "pcm_mulaw,8000,1"},
                 {0, 2, 8000, "g711a", "pcm_alaw,8000,2"},
                 {1, 1, 16000, nullptr, "pcm_s16le,16000,1"}};
    for (const auto& c : cases) {
        // The payload size matches the length given to the header, so ffprobe sees a file whose
        // sizes agree.
        std::vector<uint8_t> file(WAVE_HEADER_SIZE + 8000, 0x55);
        ASSERT_EQ(add_wave_header(file.data(), 8000, c.pcm, c.channels, c.rate, c.codec), 0);
        camtest::WriteFile("/tmp/a.wav", std::string(file.begin(), file.end()));
        FILE* p = popen("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 /tmp/a.wav",
                        "r");
        ASSERT_NE(p, nullptr);
        char out[128] = "";
        // When ffprobe prints nothing, out stays empty and the comparison below fails with the
        // expected text shown.
        if (fgets(out, sizeof out, p) == nullptr) out[0] = 0;
        pclose(p);
        std::string got(out);
        while (!got.empty() && (got.back() == '\n' || got.back() == '\r')) got.pop_back();
        EXPECT_EQ(got, c.want);
    }
}

TEST(AudioStatus, FileRoundTrip) {
    // With the file gone, reading gives 0, the same as a stored 0.
    camtest::RemoveFile(AUDIO_STATUS_FILE);
    EXPECT_EQ(ReadAudioPlayStatus(), 0);
    for (int v : {1, 2, 0}) {
        ASSERT_EQ(WriteAudioPlayStatus(v), 0);
        EXPECT_EQ(ReadAudioPlayStatus(), v);
    }
    // The write takes 7 without complaint; it is the reader that turns an unknown status into 0.
    ASSERT_EQ(WriteAudioPlayStatus(7), 0);
    EXPECT_EQ(ReadAudioPlayStatus(), 0);
    // The two arguments are the low and high halves of a time in microseconds, and the result is
    // in milliseconds, rounded to the nearest: 1500 gives 2 and 499 gives 0.
    EXPECT_DOUBLE_EQ(GetTimeStampU64FromU64pts(1500, 0), 2.0);
    EXPECT_DOUBLE_EQ(GetTimeStampU64FromU64pts(499, 0), 0.0);
    // 2^32 ms and 1 ms: cut to 32 bits.
    const uint64_t us = ((1ull << 32) + 1) * 1000;
    EXPECT_DOUBLE_EQ(GetTimeStampU64FromU64pts(static_cast<uint32_t>(us), static_cast<uint32_t>(us >> 32)), 1.0);
}

// The time in milliseconds that FakeMs reports. It moves only when the test adds to it, so the
// elapsed time in the rates below is exact.
uint64_t g_fake_ms = 5000000;
bool FakeMs(uint64_t* out) {
    *out = g_fake_ms;
    return true;
}

TEST(MediaStatic, RatesOverTheInterval) {
    const camcore::TimeSeam seam = {FakeMs, nullptr};
    // Installed before MediaStatic_init, so a start time taken there already comes from the fake
    // clock. The seam is a local variable, so it has to be taken out again before the test
    // returns.
    camcore::SetTimeSeam(&seam);
    MediaStatic s;
    MediaStatic_init(&s);
    // One key frame and 24 others of 4000 bytes each, 100000 bytes in all.
    for (int i = 0; i < 25; ++i) MediaStatic_saveFrame(&s, 4000, i == 0);
    g_fake_ms += 1000;   // one second later, without sleeping for it
    std::string said = camtest::Captured([&] { EXPECT_EQ(MediaStatic_cal(0, &s, 1, 0), 0); });
    // 25 frames in 1000 ms are 25 per second, and 100000 bytes * 8 bits / 1000 ms are 800 kbit/s.
    EXPECT_EQ(s.fps_interval, 25);
    EXPECT_EQ(s.kbps_interval, 800);
    EXPECT_EQ(s.key_count, 1u);
    EXPECT_EQ(s.key_max, 4000u);
    EXPECT_EQ(s.key_min, 4000u);
    EXPECT_EQ(s.other_count, 24u);
    EXPECT_NE(said.find("|index|"), std::string::npos) << said;
    EXPECT_NE(said.find("I Count"), std::string::npos);
    char want[128];
    snprintf(want, sizeof want, "%10d|%10d|%10d|%10d|%10d|", 1, 4000, 4000, 4000, 24);
    EXPECT_NE(said.find(want), std::string::npos) << said;
    // The calculation starts a new interval: the interval's frame count drops to 0 while the
    // running total stays at 25.
    EXPECT_EQ(s.frames_interval, 0u);
    EXPECT_EQ(s.frames_all, 25u);

    // No time elapsed gives 0, not a division by zero.
    MediaStatic_saveFrame(&s, 4000, 0);
    camtest::Captured([&] { MediaStatic_cal(2, &s, 0, 0); });
    EXPECT_EQ(s.fps_interval, 0);
    EXPECT_EQ(s.kbps_interval, 0);

    // Large byte counts do not wrap the bit rate (4e9 bytes over 10 s).
    MediaStatic z;
    MediaStatic_init(&z);
    // Set directly instead of saving a million frames. The count still fits in 32 bits, but times
    // 8 it is 32000000000 and does not, so the product needs a wider type. Divided by 10000 ms it
    // gives 3200000.
    z.bytes_all = 4000000000u;
    g_fake_ms += 10000;
    camtest::Captured([&] { MediaStatic_cal(2, &z, 0, 0); });
    EXPECT_EQ(z.kbps_all, 3200000);
    // Puts the real clock back while seam still exists. The checks in this test are all EXPECT, so
    // a failed one cannot return early and skip this line.
    camcore::SetTimeSeam(nullptr);
}

}  // namespace

namespace {

// Only standard output is collected. A decoder that fails shows up as missing lines, which the
// count of frames in the caller catches.
std::string Output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The frame lines of ffmpeg's framemd5 (hashes only; the header differs).
std::vector<std::string> FrameHashes(const std::string& framemd5) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < framemd5.size()) {
        size_t end = framemd5.find('\n', at);
        // The last line may lack a newline. Without this, end would be npos and the step past it
        // would wrap to 0 and start the text over.
        if (end == std::string::npos) end = framemd5.size();
        std::string line = framemd5.substr(at, end - at);
        // Lines starting with # are the header, which names the input's properties. The hash is
        // the last field of a frame line, so everything up to the last comma is dropped.
        if (!line.empty() && line[0] != '#') out.push_back(line.substr(line.rfind(',') + 1));
        at = end + 1;
    }
    return out;
}

// The camera's encoders start every NAL with four bytes; x264 and x265 use
// three after the first NALs of an access unit.
std::string FourByteStartCodes(const std::string& in) {
    std::string out;
    out.reserve(in.size() + in.size() / 64);
    for (size_t i = 0; i < in.size(); ++i) {
        // Adds a zero only where 00 00 01 has no zero before it. In 00 00 00 01 the match is at
        // the second byte, which follows a zero, so nothing is added. Coded payload cannot contain
        // the pattern, because the encoders escape it with an extra byte.
        if (i + 2 < in.size() && in[i] == 0 && in[i + 1] == 0 && in[i + 2] == 1 && (i == 0 || in[i - 1] != 0))
            out.push_back('\0');
        out.push_back(in[i]);
    }
    return out;
}

// Real encoder output: the parameter sets the helpers find, put before the
// data from the IDR on, decode to the same pictures as the whole stream.
TEST(Nalu, RealStreamsRebuildFromTheirParameterSets) {
    if (system("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx265") != 0) GTEST_SKIP() << "no ffmpeg";
    for (int codec : {264, 265}) {
        SCOPED_TRACE(codec);
        const std::string src = codec == 264 ? "/tmp/s.h264" : "/tmp/s.h265";
        // -bf 0 turns off B-frames in the H.264 stream.
        const std::string enc = codec == 264 ? "-c:v libx264 -bf 0 -f h264" : "-c:v libx265 -x265-params log-level=none -f hevc";
        ASSERT_EQ(system(("ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=10 -frames:v 10 -pix_fmt yuv420p " +
                          enc + " " + src).c_str()),
                  0);
        std::string s = FourByteStartCodes(camtest::ReadFile(src));
        // The type sits in bits 1 to 6 of the header byte. Type 20 is 0x28 there and 19 is 0x26;
        // the mask 0x81 keeps the two bits around it.
        if (codec == 265) {
            // x265 marks its first picture IDR_N_LP; the camera's encoders
            // use IDR_W_RADL (the same slice syntax).
            for (size_t i = 0; i + 4 < s.size(); ++i)
                if (s.compare(i, 4, std::string("\0\0\0\1", 4)) == 0 && ((s[i + 4] >> 1) & 0x3f) == 20)
                    s[i + 4] = static_cast<char>((s[i + 4] & 0x81) | (19 << 1));
        }
        camtest::WriteFile(src, s);
        // buf points into s, so s must not change from here until the helpers are done.
        const uint8_t* buf = reinterpret_cast<const uint8_t*>(s.data());
        const int len = static_cast<int>(s.size());
        uint8_t vps[256], sps[256], pps[256];
        int vps_len = sizeof vps, sps_len = sizeof sps, pps_len = sizeof pps;
        int idr;
        std::string rebuilt;
        // The length is given because the first byte is zero: a plain literal would be taken as an
        // empty string.
        const std::string sc("\0\0\0\1", 4);
        if (codec == 264) {
            rtsp_h264_get_pps_sps(buf, len, pps, &pps_len, sps, &sps_len);
            idr = rtsp_h264_iframe_offset(buf, len);
            rebuilt = sc + std::string(reinterpret_cast<char*>(sps), static_cast<size_t>(sps_len)) + sc +
                      std::string(reinterpret_cast<char*>(pps), static_cast<size_t>(pps_len));
        } else {
            rtsp_h265_get_vps_pps_sps(buf, len, vps, &vps_len, pps, &pps_len, sps, &sps_len);
            idr = rtsp_h265_iframe_offset(buf, len);
            ASSERT_GT(vps_len, 0);
            rebuilt = sc + std::string(reinterpret_cast<char*>(vps), static_cast<size_t>(vps_len)) + sc +
                      std::string(reinterpret_cast<char*>(sps), static_cast<size_t>(sps_len)) + sc +
                      std::string(reinterpret_cast<char*>(pps), static_cast<size_t>(pps_len));
        }
        ASSERT_GT(sps_len, 0);
        ASSERT_GT(pps_len, 0);
        // 0 would mean no IDR or one at the very start. Parameter sets come first in this stream,
        // so a real hit is always above 0.
        ASSERT_GT(idr, 0);
        // The offset is that of the IDR's start code, so the tail needs no separator of its own.
        rebuilt += s.substr(static_cast<size_t>(idr));
        camtest::WriteFile("/tmp/rebuilt", rebuilt);
        const std::string fmt = codec == 264 ? "h264" : "hevc";
        auto want = FrameHashes(Output("ffmpeg -v error -f " + fmt + " -i " + src + " -f framemd5 -"));
        auto got = FrameHashes(Output("ffmpeg -v error -f " + fmt + " -i /tmp/rebuilt -f framemd5 -"));
        // Checked first, because two failed decodes would give two empty lists that compare equal.
        ASSERT_EQ(want.size(), 10u);
        EXPECT_EQ(got, want);
    }
}

}  // namespace
