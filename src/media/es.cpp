// Codec names, G.711 conversions, WAV headers, the audio play status and
// stream statistics.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "camcore/diag.h"
#include "camcore/media.h"
#include "diag/log.h"
#include "util/file_io.h"

namespace {

// Compares whole names without regard to case. A null name matches nothing, so the lookups below
// give -1 for it.
bool IsOneOf(const char* name, std::initializer_list<const char*> names) {
    if (name == nullptr) return false;
    for (const char* n : names)
        if (strcasecmp(name, n) == 0) return true;
    return false;
}

// ITU-T G.711 conversion tables between the two laws, indexed by the code
// with its even bits inverted and the sign removed.
const uint8_t kUlawToAlaw[128] = {
    1,   1,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   10,  11,  12,  13,  14,
    15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  27,  29,  31,  33,  34,  35,  36,  37,  38,  39,  40,
    41,  42,  43,  44,  46,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  64,  65,
    66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  81,  82,  83,  84,  85,  86,  87,  88,
    89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128};

// These entries are used as they stand, while those of kUlawToAlaw run from 1 to 128 and have 1
// subtracted on use. Some values repeat, such as 32 and 33, so converting to mu-law and back does
// not restore every code.
const uint8_t kAlawToUlaw[128] = {
    1,   3,   5,   7,   9,   11,  13,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,
    30,  31,  32,  32,  33,  33,  34,  34,  35,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
    48,  48,  49,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  64,  65,  66,
    67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  80,  81,  82,  83,  84,  85,  86,  87,
    88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
    110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

// Stores the low byte first whatever the host's byte order, as WAV fields require, and needs no
// alignment of p.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rounded rate of count per elapsed milliseconds, 0 over no time.
int32_t Rate(uint64_t count_scaled, uint32_t elapsed_ms) {
    // Two calls within the same millisecond would otherwise divide by zero.
    if (elapsed_ms == 0) return 0;
    // Callers scale the count first. 50 frames in 2000 ms arrive as 50000 and give 25 per second;
    // bytes times 8 per millisecond are already kilobits per second.
    float r = static_cast<float>(count_scaled) / static_cast<float>(elapsed_ms);
    // Adding a half before the cast cuts off the fraction rounds to the nearest whole number:
    // 14.985 becomes 15.
    return static_cast<int32_t>(r + 0.5f);
}

}  // namespace

extern "C" {

// Returns 0, 1, 3, 4 or 5, or -1 for an unknown or null name; no name maps to 2.
int GetVideoEncoderType(const char* name) {
    if (IsOneOf(name, {"H264", "H.264"})) return 0;
    if (IsOneOf(name, {"H265", "H.265"})) return 1;
    if (IsOneOf(name, {"H265+", "H.265+"})) return 3;
    if (IsOneOf(name, {"Smart265"})) return 4;
    if (IsOneOf(name, {"MJPEG"})) return 5;
    return -1;
}

// The numbers are separate from the video ones. A bare G711 counts as mu-law, and the G.722 and
// G.726 names share its code 0, so GetAudioEncoderTypeName does not give those names back.
int GetAudioEncoderType(const char* name) {
    if (IsOneOf(name, {"PCMA", "G711A", "G.711A"})) return 2;
    if (IsOneOf(name, {"PCMU", "G711", "G.711", "G711U", "G.711U"})) return 0;
    if (IsOneOf(name, {"PCM"})) return 3;
    if (IsOneOf(name, {"MPEG4-GENERIC", "AACG4-GENERIC", "AAC", "MP4A"})) return 1;
    if (IsOneOf(name, {"G.722", "G722", "G.726", "G726"})) return 0;
    return -1;
}

const char* GetAudioEncoderTypeName(int type) {
    switch (type) {
    case 0: return "G.711U";
    case 1: return "AAC";
    case 2: return "G.711A";
    case 3: return "PCM";
    case 4: return "OPUS";
    default: return "unknown";
    }
}

// The top bit of the code is the sign. XOR with 0xD5 or 0x55 removes it and undoes the inversion
// of the even bits, leaving an index from 0 to 127. 0xD5 gives index 0, entry 1 and so 0xFF ^ 1 =
// 0xFE.
uint8_t alaw2ulaw(uint8_t a) {
    return (a & 0x80) ? static_cast<uint8_t>(0xFF ^ kAlawToUlaw[a ^ 0xD5])
                      : static_cast<uint8_t>(0x7F ^ kAlawToUlaw[a ^ 0x55]);
}

// The reverse path: XOR with 0xFF or 0x7F gives the index, and the entry less 1 fits in seven
// bits, so the sign bit survives the last XOR. 0xFE gives index 1, entry 1, then 0, and so 0xD5.
uint8_t ulaw2alaw(uint8_t u) {
    return (u & 0x80) ? static_cast<uint8_t>(0xD5 ^ (kUlawToAlaw[0xFF ^ u] - 1))
                      : static_cast<uint8_t>(0x55 ^ (kUlawToAlaw[0x7F ^ u] - 1));
}

// Writes 44 bytes at h, which must have room for them. A nonzero pcm takes precedence over codec,
// whose names must be in lower case. On -1 nothing has been written to h.
int add_wave_header(uint8_t* h, uint32_t data_len, int pcm, int channels, int rate, const char* codec) {
    if (h == nullptr) return -1;
    uint16_t format, ch, align, bits;
    uint32_t sps, byte_rate;
    if (pcm) {
        format = 1;
        ch = static_cast<uint16_t>(channels);
        sps = static_cast<uint32_t>(rate);
        bits = 16;
        // Two bytes per 16-bit sample in each channel: stereo at 8000 Hz gives an align of 4 and a
        // byte rate of 32000.
        align = static_cast<uint16_t>(ch * 2);
        byte_rate = sps * align;
        printf("wavheader: channel = %d\n", channels);
        printf("wavheader: dwSamplesPerSec = %d\n", rate);
    } else if (codec != nullptr && (strcmp(codec, "g711a") == 0 || strcmp(codec, "g711u") == 0)) {
        // The fifth character is the only difference between the two names left at this point. 6
        // is the WAVE format tag for A-law and 7 the one for mu-law.
        format = codec[4] == 'a' ? 6 : 7;
        ch = static_cast<uint16_t>(channels);
        sps = static_cast<uint32_t>(rate);
        bits = 8;
        align = ch;
        byte_rate = sps * ch;
        printf("g711 wavheader: channel = %d\n", channels);
        printf("g711 wavheader: dwSamplesPerSec = %d\n", rate);
    } else if (codec != nullptr && strcmp(codec, "g726") == 0) {
        // The channels and rate arguments are ignored here. 8000 samples of 4 bits are 32000 bits,
        // hence 4000 bytes a second.
        format = 0x45;
        ch = 1;
        sps = 8000;
        byte_rate = 4000;
        align = 1;
        bits = 4;
    } else {
        return -1;
    }
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the data, so
    // 16000 bytes of audio give 16036.
    Put32(h + 4, data_len + 36);
    memcpy(h + 8, "WAVE", 4);
    memcpy(h + 12, "fmt ", 4);
    // Length of the format fields that follow, from offset 20 up to 35.
    Put32(h + 16, 16);
    Put16(h + 20, format);
    Put16(h + 22, ch);
    Put32(h + 24, sps);
    Put32(h + 28, byte_rate);
    Put16(h + 32, align);
    Put16(h + 34, bits);
    memcpy(h + 36, "data", 4);
    Put32(h + 40, data_len);
    return 0;
}

// Replaces the file with the raw bytes of one int, which ReadAudioPlayStatus reads back in the
// same form.
int WriteAudioPlayStatus(int status) {
    int fd = open(AUDIO_STATUS_FILE, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    bool ok = camcore::WriteFull(fd, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
    // A write error may surface only at close, so a failed close counts as a failed write.
    if (close(fd) != 0) ok = false;
    CAM_INFO("audio status is %d \n\n", status);
    return ok ? 0 : -1;
}

// A missing file, a short one and a value outside 0 to 2 all read as 0, so callers cannot tell
// these cases from a stored 0.
int ReadAudioPlayStatus(void) {
    int status = 0;
    int fd = open(AUDIO_STATUS_FILE, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t n = camcore::ReadFull(fd, &status, sizeof status);
    close(fd);
    if (n != static_cast<ssize_t>(sizeof status)) return 0;
    CAM_INFO("audio status is %d \n\n", status);
    return status >= 0 && status <= 2 ? status : 0;
}

double GetTimeStampU64FromU64pts(uint32_t low, uint32_t high) {
    uint64_t pts = (static_cast<uint64_t>(high) << 32) | low;
    // Adding 500 rounds to the nearest thousand: 1499 gives 1 and 1500 gives 2. The quotient is
    // cut to 32 bits before it becomes a double, so it starts again from 0 after 4294967295.
    return static_cast<double>(static_cast<uint32_t>((pts + 500) / 1000));
}

// Both time spans start at the same moment. The time is returned even when s is null.
uint32_t MediaStatic_init(MediaStatic* s) {
    uint32_t now = GetCurrentTimeStamp();
    if (s == nullptr) return now;
    memset(s, 0, sizeof *s);
    s->start_ms = now;
    s->interval_start_ms = now;
    return now;
}

// Counts a frame in the running totals, in the current interval and in either the key or the other
// group. MediaStatic_cal clears only the interval part.
void MediaStatic_saveFrame(MediaStatic* s, uint32_t size, int key) {
    if (s == nullptr) return;
    ++s->frames_all;
    s->bytes_all += size;
    ++s->frames_interval;
    s->bytes_interval += size;
    uint32_t* bytes = key ? &s->key_bytes : &s->other_bytes;
    uint32_t* count = key ? &s->key_count : &s->other_count;
    uint32_t* max = key ? &s->key_max : &s->other_max;
    uint32_t* min = key ? &s->key_min : &s->other_min;
    *bytes += size;
    ++*count;
    if (*max < size) *max = size;
    // A minimum of 0 means none recorded yet, and an empty frame never replaces a real one: sizes
    // 500, 0 and 300 leave 500, 500 and then 300.
    if (*min == 0 || (size != 0 && size < *min)) *min = size;
}

// Works out the rates, prints them and then begins a new interval, so each call changes s and the
// interval columns cover only the time since the previous one.
int MediaStatic_cal(int index, MediaStatic* s, int header, int way) {
    if (s == nullptr) return -1;
    const uint32_t now = GetCurrentTimeStamp();
    // Unsigned subtraction stays right across one wrap of the 32-bit clock: from 0xFFFFFF00 to
    // 0x100 is 0x200, or 512 ms.
    const uint32_t total = now - s->start_ms, interval = now - s->interval_start_ms;
    // Widened to 64 bits before scaling, since a 32-bit byte count times 8 would overflow from 512
    // MiB on.
    s->fps_all = Rate(static_cast<uint64_t>(s->frames_all) * 1000, total);
    s->kbps_all = Rate(static_cast<uint64_t>(s->bytes_all) * 8, total);
    s->fps_interval = Rate(static_cast<uint64_t>(s->frames_interval) * 1000, interval);
    s->kbps_interval = Rate(static_cast<uint64_t>(s->bytes_interval) * 8, interval);
    char line[512];
    if (header) {
        int n = snprintf(line, sizeof line, "|%5s|%10s|%5s|%10s|%10s|%10s|%5s|%10s|%10s|", "index", "TotalTime", "Frame",
                         "FpsTotal", "BitrtTotal", "Intervel", "Frame", "Fps", "BitRate");
        // snprintf returns the length it wanted, which can exceed the buffer. Appending only when
        // n is below the size keeps line + n inside it and the remaining length from wrapping.
        if (index < 2 && n > 0 && static_cast<size_t>(n) < sizeof line)
            snprintf(line + n, sizeof line - static_cast<size_t>(n), "%10s|%10s|%10s|%10s|%10s|%10s|%10s|%10s|",
                     "I Count", "MaxSize_I", "MinSize_I", "AverSize_I", "PCount", "MaxSize_P", "MinSize_P",
                     "AverSize_P");
        ShowString("MediaStatic_cal", way, line);
    }
    int n = snprintf(line, sizeof line, "|%5d|%10d|%5d|%10d|%10d|%10d|%5d|%10d|%10d|", index,
                     static_cast<int>(total / 1000), static_cast<int>(s->frames_all), s->fps_all, s->kbps_all,
                     static_cast<int>(interval / 1000), static_cast<int>(s->frames_interval), s->fps_interval,
                     s->kbps_interval);
    if ((index == 0 || index == 1 || index == 3 || index == 5) && n > 0 && static_cast<size_t>(n) < sizeof line) {
        // No key frames, or no others, gives an average of 0 instead of a division by zero.
        const uint32_t key_avg = s->key_count ? s->key_bytes / s->key_count : 0;
        const uint32_t other_avg = s->other_count ? s->other_bytes / s->other_count : 0;
        snprintf(line + n, sizeof line - static_cast<size_t>(n), "%10d|%10d|%10d|%10d|%10d|%10d|%10d|%10d|",
                 static_cast<int>(s->key_count), static_cast<int>(s->key_max), static_cast<int>(s->key_min),
                 static_cast<int>(key_avg), static_cast<int>(s->other_count), static_cast<int>(s->other_max),
                 static_cast<int>(s->other_min), static_cast<int>(other_avg));
    }
    ShowString("MediaStatic_cal", way, line);
    // Uses the time taken at the start of the call, so the time spent printing falls into the next
    // interval and is not lost.
    s->interval_start_ms = now;
    s->frames_interval = 0;
    s->bytes_interval = 0;
    return 0;
}

}  // extern "C"
