// The media server's commands: one row each (numbers by stream, payload,
// reply), run by one exchange.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "diag/log.h"
#include "peers/media_channel.h"

namespace camcore {
namespace peers {
namespace {

// Which number a stream argument picks.
enum class Streams : unsigned char {
    kNone,        // the command has one number
    kLastOthers,  // streams past the listed ones use the last number
    kListedOnly,  // streams past the listed ones send nothing (result 0)
};

constexpr unsigned char kReply = 1;    // waits for the media server's answer
constexpr unsigned char kSource0 = 2;  // source word 0 instead of our index

using P = Payload;
using S = Streams;

// name, numbers for streams 0 to 3 (0: none), stream rule, payload, bytes
// of payload, word at offset 20 (0: none), flags.
#define MEDIA_COMMANDS(X) \
    X(SetEncBitrate,                   257, 258, 0, 0,     S::kLastOthers, P::kU32,    4,    0,   kReply) \
    X(SetJpgQuality,                   259, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kReply) \
    X(SetEncFramerate,                 260, 261, 262, 0,   S::kLastOthers, P::kU32,    4,    0,   kReply) \
    X(SetEncRateCtrl,                  263, 264, 0, 0,     S::kLastOthers, P::kU32,    4,    0,   kReply) \
    X(SetEncIntraInterval,             265, 266, 0, 0,     S::kLastOthers, P::kU32,    4,    0,   kReply) \
    X(SetStreamEnable,                 267, 268, 269, 270, S::kListedOnly, P::kU32,    4,    0,   kReply) \
    X(SetAudioCaptureVolume,           271, 0, 0, 0,       S::kNone,       P::kInline, 28,   0,   kReply) \
    X(SetEncMotionConfig,              272, 0, 0, 0,       S::kNone,       P::kArea,   429,  429, kReply) \
    X(SetEncOverlayConfig,             273, 0, 0, 0,       S::kNone,       P::kInline, 236,  0,   kReply) \
    X(SetBrightness,                   274, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetContrast,                     275, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetSaturation,                   276, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetSharpness,                    277, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetDayNight,                     279, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetWhiteBalance,                 280, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kReply) \
    X(SetBackLight,                    281, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kReply) \
    X(SetSwitch2A,                     282, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetTVSystem,                     283, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetBinningSkip,                  284, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetHFlip,                        285, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetVFlip,                        286, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetTNF,                          287, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetSNF,                          288, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetVSTAB,                        289, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetLDC,                          290, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetFD,                           291, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetIrcut,                        292, 0, 0, 0,       S::kNone,       P::kInline, 24,   0,   kReply) \
    X(SendGPSInfo,                     293, 0, 0, 0,       S::kNone,       P::kInline, 44,   0,   kSource0) \
    X(SetAuxData,                      294, 0, 0, 0,       S::kNone,       P::kArea,   512,  512, kSource0) \
    X(SetSnapJpegMsg,                  295, 0, 0, 0,       S::kNone,       P::kInline, 152,  0,   kSource0) \
    X(SetIRCUTControl,                 296, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kSource0) \
    X(SetVideoMask,                    297, 0, 0, 0,       S::kNone,       P::kInline, 128,  0,   kSource0) \
    X(SetAudioCaptureAmplify,          298, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(MediaMsgStartVoiceConfig,        299, 0, 0, 0,       S::kNone,       P::kInline, 64,   0,   0) \
    X(SetVideogain,                    300, 0, 0, 0,       S::kNone,       P::kInline, 8,    0,   0) \
    X(SetAlarmClock,                   301, 0, 0, 0,       S::kNone,       P::kInline, 28,   28,  0) \
    X(SetHLC,                          302, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kReply) \
    X(SetShutter,                      303, 0, 0, 0,       S::kNone,       P::kInline, 8,    0,   kReply) \
    X(SetEncReloadAvConfig,            304, 0, 0, 0,       S::kNone,       P::kNone,   0,    0,   kReply) \
    X(SetPlayAudioFileStart,           305, 0, 0, 0,       S::kNone,       P::kInline, 140,  0,   kSource0) \
    X(SetPlayAudioFileStop,            306, 0, 0, 0,       S::kNone,       P::kNone,   0,    0,   kSource0) \
    X(SetAudioCaptureRaAnswer,         307, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetEncAudioAlarmConfig,          308, 0, 0, 0,       S::kNone,       P::kInline, 16,   0,   kReply) \
    X(SetEncVideoGateAlarmConfig,      309, 0, 0, 0,       S::kNone,       P::kArea,   500,  500, kReply) \
    X(SetIspColorMode,                 310, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kReply) \
    X(SetIspNightMode,                 311, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kReply) \
    X(SetVideoROI,                     312, 0, 0, 0,       S::kNone,       P::kInline, 68,   0,   kSource0) \
    X(SetEncPdAlarmConfig,             313, 0, 0, 0,       S::kNone,       P::kArea,   492,  492, kReply) \
    X(SetEncUserOverlayConfig,         314, 0, 0, 0,       S::kNone,       P::kNone,   0,    0,   kReply) \
    X(DrawRects,                       315, 0, 0, 0,       S::kNone,       P::kInline, 92,   0,   kSource0) \
    X(NotifyPdAlarm,                   317, 0, 0, 0,       S::kNone,       P::kInline, 92,   0,   kSource0) \
    X(NotifyVgAlarm,                   318, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kSource0) \
    X(SetOutputConfigChanged,          319, 0, 0, 0,       S::kNone,       P::kNone,   0,    0,   kReply) \
    X(SetEncFdAlarmConfig,             320, 0, 0, 0,       S::kNone,       P::kArea,   268,  268, kReply) \
    X(SetEnctemphumidityAlarmConfig,   321, 0, 0, 0,       S::kNone,       P::kArea,   100,  100, kReply) \
    X(SetPlayLprNumber,                322, 0, 0, 0,       S::kNone,       P::kInline, 140,  0,   kSource0) \
    X(NotifyLprAlarm,                  323, 0, 0, 0,       S::kNone,       P::kInline, 240,  0,   kSource0) \
    X(NotifyTestMicAndSpeaker,         324, 0, 0, 0,       S::kNone,       P::kNone,   0,    0,   kSource0) \
    X(SetAudioCaptureAec,              325, 0, 0, 0,       S::kNone,       P::kU8,     1,    0,   kReply) \
    X(SetEncLprAlarmConfig,            326, 0, 0, 0,       S::kNone,       P::kArea,   232,  232, kReply) \
    X(SetEncFlameAndFlumesAlarmConfig, 327, 0, 0, 0,       S::kNone,       P::kArea,   496,  232, kReply) \
    X(SetEncVideoCoverAlarmConfig,     328, 0, 0, 0,       S::kNone,       P::kArea,   248,  248, kReply) \
    X(SetLightBlink,                   329, 0, 0, 0,       S::kNone,       P::kNone,   0,    0,   kSource0) \
    X(SetEncRegionAiAlarmConfig,       330, 0, 0, 0,       S::kNone,       P::kArea,   492,  492, kReply) \
    X(SetLightManualCtrl,              331, 0, 0, 0,       S::kNone,       P::kInline, 8,    0,   kSource0) \
    X(NotifyFactoryMode,               332, 0, 0, 0,       S::kNone,       P::kNone,   0,    0,   kSource0) \
    X(SetSensor,                       333, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kSource0) \
    X(NotifyFireDetectAlarm,           334, 0, 0, 0,       S::kNone,       P::kInline, 92,   0,   kSource0) \
    X(NotifyFireAlarmDisappear,        335, 0, 0, 0,       S::kNone,       P::kInline, 19,   0,   kSource0) \
    X(SetStitchDistance,               336, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kReply) \
    X(NotifyPtzTurnStatus,             337, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kSource0) \
    X(NotifyTencentDevStatus,          338, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kSource0) \
    X(NotifyAfFirmwareUpgradeStatus,   339, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kSource0) \
    X(MediaMsgGetCurrentPwmValue,      340, 0, 0, 0,       S::kNone,       P::kInline, 12,   0,   kReply) \
    X(NotifyAlgoReset,                 341, 0, 0, 0,       S::kNone,       P::kNone,   0,    0,   kSource0) \
    X(SetPlayAudioMultiFileStart,      342, 0, 0, 0,       S::kNone,       P::kArea,   2572, 2572, kSource0) \
    X(PtzCaliBrationStart,             343, 0, 0, 0,       S::kNone,       P::kNone,   0,    0,   kSource0) \
    X(PtzCaliBrationStop,              344, 0, 0, 0,       S::kNone,       P::kNone,   0,    0,   kSource0) \
    X(NotifyPtzOperationStatus,        345, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kSource0) \
    X(NotifyPtzGuardStatus,            346, 0, 0, 0,       S::kNone,       P::kU32,    4,    0,   kSource0) \
    X(StreamNotifyTimeZoneChange,      1052, 0, 0, 0,      S::kNone,       P::kInline, 240,  0,   kSource0)

// One row of the command table. Run reads everything that distinguishes one command from another
// from here, so a new command needs a row and a thin public function.
struct MediaCommand {
    const char* name;
    // Indexed by stream and filled from the left; the first zero ends the list.
    int numbers[4];
    Streams streams;
    Payload payload;
    // Upper limit for the payload, and also the exact number of bytes Record reads from its
    // caller's pointer.
    unsigned short bytes;
    // Goes into the record's length field. It is separate from bytes, and most inline rows leave
    // it at zero although they carry data.
    unsigned short length_word;
    unsigned char flags;
};

// Both the enum and the table are expanded from MEDIA_COMMANDS, so an Id is always the index of
// its own row. Adding, removing or moving a row in the macro keeps the two in step.
enum Id : unsigned {
#define MEDIA_ID(name, ...) k##name,
    MEDIA_COMMANDS(MEDIA_ID)
#undef MEDIA_ID
};

// The stringized name becomes the caller shown in log messages. Brace initialization also makes
// the compiler reject a number too large for its field.
constexpr MediaCommand kCommands[] = {
#define MEDIA_ROW(name, c0, c1, c2, c3, streams, payload, bytes, length, flags) \
    {#name, {c0, c1, c2, c3}, streams, payload, bytes, length, flags},
    MEDIA_COMMANDS(MEDIA_ROW)
#undef MEDIA_ROW
};

// The number of a command for a stream; 0 when the stream sends nothing.
int NumberFor(const MediaCommand& c, int stream) {
    // Commands with a single number ignore the stream argument altogether.
    if (c.streams == Streams::kNone) return c.numbers[0];
    int listed = 0;
    while (listed < 4 && c.numbers[listed] != 0) ++listed;
    // SetEncBitrate lists 257 and 258, so listed is 2 and stream 1 gives 258.
    if (stream >= 0 && stream < listed) return c.numbers[stream];
    // For kLastOthers any stream outside the list, negative ones included, gets the last number:
    // SetEncBitrate with stream 5 sends 258. For kListedOnly the answer is 0, so SetStreamEnable
    // sends 270 for stream 3 and nothing for stream 4.
    return c.streams == Streams::kLastOthers && listed > 0 ? c.numbers[listed - 1] : 0;
}

// Runs a command: value for the u8/u32 kinds, data (of n bytes, at most the
// row's) for the inline and area kinds.  out_word takes the reply's word at
// offset 24.
int Run(Id id, int stream, int value, const void* data, size_t n, int* out_word = nullptr) {
    const MediaCommand& c = kCommands[id];
    MediaMsgBuf m;
    int number = NumberFor(c, stream);
    // Nothing is sent for such a stream, yet the result is 0, so the caller cannot tell it from a
    // successful command.
    if (number == 0) return 0;
    // Only the kinds that copy from data need it. The value and empty kinds pass nullptr here as a
    // matter of course.
    if ((c.payload == Payload::kInline || c.payload == Payload::kArea) && !data) {
        CAM_LOG_AS(c.name, DEBUG_LEVEL_ERROR, "null record, cmd=%d not sent\n\n", number);
        return -1;
    }
    // A longer buffer is cut to the row's size. A shorter inline one leaves the remaining bytes
    // zero, because fill_media_msgbuf clears the record.
    if (n > c.bytes) n = c.bytes;
    // Must run before any field is set, since it zeroes the whole record and then fills in type,
    // source and number.
    fill_media_msgbuf(number, &m);
    // Overrides the index just filled in. No row combines this flag with kReply, so no answer is
    // awaited for a record without our index.
    if (c.flags & kSource0) m.src = 0;
    if (c.length_word) m.length = c.length_word;
    const void* area = nullptr;
    switch (c.payload) {
    case Payload::kNone:
        break;
    case Payload::kU32: {
        // The 32 bits pass unchanged, so -1 travels as 0xffffffff.
        uint32_t v = static_cast<uint32_t>(value);
        memcpy(m.data, &v, sizeof v);
        break;
    }
    case Payload::kU8:
        // Only the low eight bits travel: 256 arrives as 0 and -1 as 255. The setters do no range
        // check of their own.
        m.data[0] = static_cast<uint8_t>(value);
        break;
    case Payload::kInline:
        memcpy(m.data, data, n);
        break;
    case Payload::kArea:
        // Marks the record as having its payload in the shared area. The inline bytes stay zero,
        // and MediaExchange does the copy once it holds the area lock.
        m.shm_flag = 1;
        area = data;
        break;
    }
    // For the other kinds area is still null, which makes MediaExchange skip both the area lock
    // and the shared memory write.
    int r = MediaExchange(c.name, &m, area, n, (c.flags & kReply) != 0);
    // After a successful exchange m holds the reply instead of the request, so its first data word
    // is the server's. Without a reply, or after -1, m may still hold the request and out_word is
    // left alone.
    if (out_word && r != -1 && (c.flags & kReply)) memcpy(out_word, m.data, sizeof *out_word);
    return r;
}

// For the single-number commands; stream 0 is only a placeholder that NumberFor does not look at.
int Value(Id id, int value) { return Run(id, 0, value, nullptr, 0); }
int StreamValue(Id id, int stream, int value) { return Run(id, stream, value, nullptr, 0); }
// Sends the record header alone, for commands whose number says everything.
int Bare(Id id) { return Run(id, 0, 0, nullptr, 0); }
// Takes the size from the row, not from the caller, so the pointer must cover that many bytes: 429
// for SetEncMotionConfig, 512 for SetAuxData. Null is refused in Run.
int Record(Id id, const void* data) { return Run(id, 0, 0, data, kCommands[id].bytes); }
// Two consecutive 32-bit words make the 8 bytes that the rows using this helper declare.
int Pair(Id id, int first, int second) {
    int32_t w[2] = {first, second};
    return Run(id, 0, 0, w, sizeof w);
}

// Play record (140 bytes).
struct PlayRecord {
    // The leading words and the path add up to 4 + 4 + 128 = 136 bytes, so last follows without
    // padding. SetPlayLprNumber sends the same layout with its text in path.
    uint32_t count;
    uint32_t second;
    char path[128];
    uint32_t last;
};
static_assert(sizeof(PlayRecord) == 140, "play record");
static_assert(offsetof(PlayRecord, last) == 136, "play record");

// Snapshot record (152 bytes).
struct SnapRecord {
    uint32_t stream;
    uint32_t number;
    char dir[64];
    char file[64];
    // In the order x, y, w, h. All four stay zero for a snapshot without a crop.
    uint32_t crop[4];
};
static_assert(sizeof(SnapRecord) == 152, "snapshot record");
static_assert(offsetof(SnapRecord, crop) == 136, "snapshot record");

// Multi-play record (2572 bytes).
struct MultiPlayRecord {
    uint32_t count;
    uint32_t first;
    // Fixed slots of 128 bytes, so entry i starts at offset 8 + 128 * i; unused slots stay zero.
    char names[20][128];
    uint32_t last;
};
static_assert(sizeof(MultiPlayRecord) == 2572, "multi-play record");
static_assert(offsetof(MultiPlayRecord, last) == 2568, "multi-play record");

// The cap counts the terminator and must be at least 1: a 200-character path in a 128-byte field
// keeps 127 characters. Null gives an empty string. Bytes after the terminator are not touched, so
// callers zero the record beforehand.
void CopyField(char* field, size_t cap, const char* text) {
    size_t n = text ? strnlen(text, cap - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
}

// Shared by the plain and the cropped snapshot. Both send the same command number; caller only
// sets the name in the log line below.
int Snap(const char* caller, int stream, int number, const char* dir, const char* file, const int32_t crop[4]) {
    SnapRecord r;
    // The record is sent whole, so the tails of both strings and an unused crop must not carry
    // stack contents.
    memset(&r, 0, sizeof r);
    r.stream = static_cast<uint32_t>(stream);
    r.number = static_cast<uint32_t>(number);
    CopyField(r.dir, sizeof r.dir, dir);
    CopyField(r.file, sizeof r.file, file);
    // A null crop ends the loop before the first pass and leaves the words zero.
    for (int i = 0; crop && i < 4; ++i) r.crop[i] = static_cast<uint32_t>(crop[i]);
    // Logs the copied fields, so the line shows the names as cut to 63 characters and never prints
    // a null pointer.
    CAM_LOG_AS(caller, DEBUG_LEVEL_ERROR, "stream %d: %s/%s!!!\n\n", stream, r.dir, r.file);
    return Record(kSetSnapJpegMsg, &r);
}

}  // namespace
}  // namespace peers
}  // namespace camcore

using namespace camcore::peers;

extern "C" {

int SetEncBitrate(int stream, int value) { return StreamValue(kSetEncBitrate, stream, value); }
int SetJpgQuality(int value) { return Value(kSetJpgQuality, value); }
int SetEncFramerate(int stream, int value) { return StreamValue(kSetEncFramerate, stream, value); }
int SetEncRateCtrl(int stream, int value) { return StreamValue(kSetEncRateCtrl, stream, value); }
int SetEncIntraInterval(int stream, int value) { return StreamValue(kSetEncIntraInterval, stream, value); }
// Streams 0 to 3 each have a number of their own; for any other stream this returns 0 without
// sending.
int SetStreamEnable(int stream, int value) { return StreamValue(kSetStreamEnable, stream, value); }
// The argument is passed by value, so the address is that of a local copy. It stays valid for long
// enough because Run copies it into the message record before sending.
int SetAudioCaptureVolume(MediaAudioVolume volume) { return Record(kSetAudioCaptureVolume, &volume); }
// Sent through the shared area, so the call can wait for another process's payload first and then
// for the server's answer.
int SetEncMotionConfig(const void* r) { return Record(kSetEncMotionConfig, r); }
int SetEncOverlayConfig(const void* r) { return Record(kSetEncOverlayConfig, r); }
// Like the other one-byte settings below, this sends only the low byte of v and waits for the
// server's result.
int SetBrightness(int v) { return Value(kSetBrightness, v); }
int SetContrast(int v) { return Value(kSetContrast, v); }
int SetSaturation(int v) { return Value(kSetSaturation, v); }
int SetSharpness(int v) { return Value(kSetSharpness, v); }
int SetDayNight(int v) { return Value(kSetDayNight, v); }
int SetWhiteBalance(int v) { return Value(kSetWhiteBalance, v); }
int SetBackLight(int v) { return Value(kSetBackLight, v); }
int SetSwitch2A(int v) { return Value(kSetSwitch2A, v); }
int SetTVSystem(int v) { return Value(kSetTVSystem, v); }
int SetBinningSkip(int v) { return Value(kSetBinningSkip, v); }
int SetHFlip(int v) { return Value(kSetHFlip, v); }
int SetVFlip(int v) { return Value(kSetVFlip, v); }
int SetTNF(int v) { return Value(kSetTNF, v); }
int SetSNF(int v) { return Value(kSetSNF, v); }
int SetVSTAB(int v) { return Value(kSetVSTAB, v); }
int SetLDC(int v) { return Value(kSetLDC, v); }
int SetFD(int v) { return Value(kSetFD, v); }
int SetIrcut(const void* r) { return Record(kSetIrcut, r); }
int SetAudioCaptureAmplify(int v) { return Value(kSetAudioCaptureAmplify, v); }
int SetHLC(int v) { return Value(kSetHLC, v); }
int SetShutter(const void* r) { return Record(kSetShutter, r); }
// Carries no data, but still waits for the reply, so the result is the server's own.
int SetEncReloadAvConfig(void) { return Bare(kSetEncReloadAvConfig); }
int SetAudioCaptureRaAnswer(int v) { return Value(kSetAudioCaptureRaAnswer, v); }
int SetEncAudioAlarmConfig(const void* r) { return Record(kSetEncAudioAlarmConfig, r); }
int SetEncVideoGateAlarmConfig(const void* r) { return Record(kSetEncVideoGateAlarmConfig, r); }
int SetIspColorMode(int v) { return Value(kSetIspColorMode, v); }
int SetIspNightMode(int v) { return Value(kSetIspNightMode, v); }
int SetEncPdAlarmConfig(const void* r) { return Record(kSetEncPdAlarmConfig, r); }
int SetEncUserOverlayConfig(void) { return Bare(kSetEncUserOverlayConfig); }
int SetOutputConfigChanged(void) { return Bare(kSetOutputConfigChanged); }
int SetEncFdAlarmConfig(const void* r) { return Record(kSetEncFdAlarmConfig, r); }
int SetEnctemphumidityAlarmConfig(const void* r) { return Record(kSetEnctemphumidityAlarmConfig, r); }
int SetAudioCaptureAec(int v) { return Value(kSetAudioCaptureAec, v); }
int SetEncLprAlarmConfig(const void* r) { return Record(kSetEncLprAlarmConfig, r); }
int SetEncFlameAndFlumesAlarmConfig(const void* r) { return Record(kSetEncFlameAndFlumesAlarmConfig, r); }
int SetEncVideoCoverAlarmConfig(const void* r) { return Record(kSetEncVideoCoverAlarmConfig, r); }
int SetEncRegionAiAlarmConfig(const void* r) { return Record(kSetEncRegionAiAlarmConfig, r); }
int SetStitchDistance(int v) { return Value(kSetStitchDistance, v); }

// The request is a text and the answer a number: the server's reply replaces the text, and its
// first data word is the value.
int MediaMsgGetCurrentPwmValue(int* out) {
    static const char kAsk[] = "getPwmValue";
    int word = 0;
    // The text has 11 characters and a terminator, exactly the 12 bytes of its row.
    int r = Run(kMediaMsgGetCurrentPwmValue, 0, 0, kAsk, sizeof kAsk, &word);
    // On failure *out keeps what the caller had in it. A null out is allowed and still returns the
    // result.
    if (r != -1 && out) *out = word;
    return r;
}

// One-way: 0 means only that the record was queued, not that the server has acted on it.
int SendGPSInfo(const void* r) { return Record(kSendGPSInfo, r); }
// The light, overlay, key frame, zoom and reboot commands all end here. The call always reads 512
// bytes and does not wait for an answer.
int SetAuxData(const void* r) { return Record(kSetAuxData, r); }

int SetSnapJpegMsg(int stream, int number, const char* dir, const char* file) {
    return Snap(__FUNCTION__, stream, number, dir, file, nullptr);
}

int SetSnapCropJpegMsg(int stream, int number, const char* dir, const char* file, int x, int y, int w, int h) {
    // The order must match the crop words of the snapshot record; Snap copies them one for one.
    const int32_t crop[4] = {x, y, w, h};
    return Snap(__FUNCTION__, stream, number, dir, file, crop);
}

// Does not wait for a reply, unlike SetIrcut, which sends a 24-byte record and returns the
// server's result.
int SetIRCUTControl(int v) { return Value(kSetIRCUTControl, v); }
int SetVideoMask(const void* r) { return Record(kSetVideoMask, r); }

// This row and the next two have no flags at all: the record keeps our index as its source, but no
// reply is awaited.
int MediaMsgStartVoiceConfig(const void* r) { return Record(kMediaMsgStartVoiceConfig, r); }
int SetVideogain(int first, int second) { return Pair(kSetVideogain, first, second); }
// The one inline command that also fills the length field, with the same 28 as its payload size.
int SetAlarmClock(const void* r) { return Record(kSetAlarmClock, r); }

// The parameters are not in record order: the path comes first here but lies between second and
// last in the record.
int SetPlayAudioFileStart(const char* path, int count, int second, int last) {
    // Refused here, because CopyField would turn a null path into an empty one and the command
    // would still go out.
    if (!path) return -1;
    PlayRecord p;
    memset(&p, 0, sizeof p);
    p.count = static_cast<uint32_t>(count);
    p.second = static_cast<uint32_t>(second);
    // Paths longer than 127 characters are cut without an error; the log line below shows what was
    // really sent.
    CopyField(p.path, sizeof p.path, path);
    p.last = static_cast<uint32_t>(last);
    CAM_ERR("play %d times: %s!!!\n\n", count, p.path);
    return Record(kSetPlayAudioFileStart, &p);
}

int SetPlayAudioFileStop(void) { return Bare(kSetPlayAudioFileStop); }
int SetVideoROI(const void* r) { return Record(kSetVideoROI, r); }
int DrawRects(const void* r) { return Record(kDrawRects, r); }
int NotifyPdAlarm(const void* r) { return Record(kNotifyPdAlarm, r); }
int NotifyVgAlarm(int v) { return Value(kNotifyVgAlarm, v); }

// Reuses the play record with fixed values: count 1, last 10 and second left at zero. The text is
// cut to 127 characters as a path would be.
int SetPlayLprNumber(const char* text) {
    if (!text) return -1;
    PlayRecord p;
    memset(&p, 0, sizeof p);
    p.count = 1;
    CopyField(p.path, sizeof p.path, text);
    p.last = 10;
    CAM_ERR("%s\n", p.path);
    return Record(kSetPlayLprNumber, &p);
}

int NotifyLprAlarm(const void* r) { return Record(kNotifyLprAlarm, r); }
int NotifyTestMicAndSpeaker(void) { return Bare(kNotifyTestMicAndSpeaker); }
int SetLightBlink(void) { return Bare(kSetLightBlink); }
// One-way, so the result tells only whether the two words were queued.
int SetLightManualCtrl(int first, int second) { return Pair(kSetLightManualCtrl, first, second); }
int NotifyFactoryMode(void) { return Bare(kNotifyFactoryMode); }
int SetSensor(int v) { return Value(kSetSensor, v); }
int NotifyFireDetectAlarm(const void* r) { return Record(kNotifyFireDetectAlarm, r); }

int NotifyFireAlarmDisappear(void) {
    static const char kText[] = "fireAlarmDisappear";
    // The size includes the terminator: 18 characters and the zero byte fill the 19 bytes of the
    // row.
    return Run(kNotifyFireAlarmDisappear, 0, 0, kText, sizeof kText);
}

int NotifyPtzTurnStatus(int v) { return Value(kNotifyPtzTurnStatus, v); }
int NotifyTencentDevStatus(int v) { return Value(kNotifyTencentDevStatus, v); }
int NotifyAfFirmwareUpgradeStatus(int v) { return Value(kNotifyAfFirmwareUpgradeStatus, v); }
int NotifyAlgoReset(void) { return Bare(kNotifyAlgoReset); }

// Each entry must be a full 128-byte row, as the pointer type says, and there must be at least as
// many rows as count, up to 20.
int SetPlayAudioMultiFileStart(const char (*names)[128], int count, int first, int last) {
    if (!names) return -1;
    // Stored and then cleared, as peers have always seen them.
    (void)first;
    (void)last;
    // The parentheses zero all 2572 bytes, so first, last and the unused name slots go out as
    // zero.
    MultiPlayRecord* r = new MultiPlayRecord();
    // Clamped to the slots in the record: -3 becomes 0 and 25 becomes 20. Files past the twentieth
    // are left out, and a count of 0 still sends the command.
    int n = count < 0 ? 0 : count > 20 ? 20 : count;
    r->count = static_cast<uint32_t>(n);
    CAM_ERR("play files %d\n", n);
    for (int i = 0; i < n; ++i) {
        CopyField(r->names[i], sizeof r->names[i], names[i]);
        CAM_ERR("%d: %s\n", i, r->names[i]);
    }
    int ret = Record(kSetPlayAudioMultiFileStart, r);
    // The record can go now because MediaExchange copied it into the shared area before sending;
    // the server does not read this memory.
    delete r;
    return ret;
}

// This and the matching stop carry only their numbers, 343 and 344, and return once the record is
// queued.
int PtzCaliBrationStart(void) { return Bare(kPtzCaliBrationStart); }
int PtzCaliBrationStop(void) { return Bare(kPtzCaliBrationStop); }
int NotifyPtzOperationStatus(int v) { return Value(kNotifyPtzOperationStatus, v); }
int NotifyPtzGuardStatus(int v) { return Value(kNotifyPtzGuardStatus, v); }

int StreamNotifyTimeZoneChange(const char* tz_text) {
    char text[MEDIA_INLINE_BYTES];
    // The whole buffer is handed to Run, not just the string, so the bytes after the terminator
    // must be zero.
    memset(text, 0, sizeof text);
    // A null tz_text becomes an empty string and the notification is still sent.
    CopyField(text, sizeof text, tz_text);
    // Run cuts the size to the row's 240 bytes if the buffer is larger. The command is one-way, so
    // 0 means queued.
    return Run(kStreamNotifyTimeZoneChange, 0, 0, text, sizeof text);
}

}  // extern "C"
