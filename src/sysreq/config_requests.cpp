// Configuration reads and writes, one table row per command.
#include <cstdlib>
#include <cstring>

#include "camcore/sysreq_requests.h"
#include "diag/log.h"
#include "sysreq/channel.h"

namespace camcore {
namespace sysreq {
namespace {

// Records that carry passwords: their answer does not stay in the slot.
bool HoldsPasswords(int cmd) {
    // The list decides which answers ReadSection wipes after copying them. A command left out of
    // it keeps its answer in the shared slot until something else overwrites it, so a new read
    // whose record carries a password needs its number here as well as a row in CONFIG_READS.
    static const int kCmds[] = {200, 203, 300, 306, 310, 311, 313, 314, 316, 400, 401, 402};
    for (int c : kCmds)
        if (c == cmd) return true;
    return false;
}

// Overwrites the first length bytes of our slot with zeros. It takes ChannelLock itself, so the
// zeros cannot land while another request that holds the lock is using the slot. The length is not
// checked against the slot size here, so the caller has to cap it. This is best effort: without a
// handle it returns silently and the slot stays as it was.
void ClearSlot(size_t length) {
    // One static block of zeros serves every pass, so clearing a whole slot needs neither a large
    // stack buffer nor an allocation.
    static const char zero[4096] = {0};
    ChannelLock lock;
    if (!lock.ok()) return;
    for (size_t done = 0; done < length;) {
        // The last piece may be shorter than the block: a length of 10000 is written as 4096, 4096
        // and 1808 bytes. A length of 0 never enters the loop.
        size_t n = length - done < sizeof zero ? length - done : sizeof zero;
        // A refused write ends the clearing with the remaining bytes untouched. Nothing reports
        // this, and the read that asked for the clearing still succeeds.
        if (ShmWrite(g_our_offset + static_cast<int>(done), zero, static_cast<int>(n)) != 0) return;
        done += n;
    }
}

// Shared body of the configuration reads: it fetches the answer into an allocated block, copies
// what fits into the caller's record and releases the block. It returns 0 or -1, so the exact
// result of MsgGetModuleConfig does not reach the caller. fn is the public function's name and is
// used for the log.
int ReadSection(const char* fn, int cmd, void* record, size_t size) {
    if (!record) return -1;
    // Cleared before the request, so a failed read leaves a zeroed record rather than old values,
    // and an answer shorter than the record leaves zeros behind it.
    memset(record, 0, size);
    void* data = nullptr;
    int length = 0;
    if (MsgGetModuleConfig(cmd, &data, &length, 0) != 0) {
        CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "get config of cmd %d failed\n\n", cmd);
        return -1;
    }
    // A negative length counts as no data. Cast directly to size_t it would turn into a huge
    // count, and the size limit in the copy would then read a full record from data that is not
    // there.
    size_t n = length < 0 ? 0 : static_cast<size_t>(length);
    // The smaller of the two lengths is copied. For the 120-byte TimeConfig, an answer of 100
    // bytes fills the first 100 and leaves 20 zeros, while one of 150 bytes loses its last 30.
    // Neither case is reported as an error.
    memcpy(record, data, n < size ? n : size);
    // Two copies remain once the record is filled: the allocated block and the shared slot. Both
    // are wiped over the answer's full length n, not just the part that fitted the record, so the
    // cut-off tail goes too.
    if (HoldsPasswords(cmd)) {
        // Has to come before free, since the block may not be touched afterwards.
        memset(data, 0, n);
        // Capped at one slot, because ClearSlot writes as far as it is told and would otherwise
        // run past our own slot.
        ClearSlot(n < SYSMSG_SLOT_BYTES ? n : SYSMSG_SLOT_BYTES);
    }
    // The block belongs to this function once MsgGetModuleConfig has succeeded. The failure branch
    // above returns without freeing anything.
    free(data);
    return 0;
}

// Takes the writer's text and frees it.
int WriteDocument(const char* fn, int cmd, char* text) {
    // The writers signal failure with a null pointer, and then there is nothing to send or free.
    if (!text) {
        CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "get config xml failed.\n\n");
        return -1;
    }
    // The text is freed straight after the call, whatever the result, so each later path can
    // return without cleaning up. Nothing below may use text again.
    int r = MsgSetModuleConfig(cmd, text);
    free(text);
    // Any nonzero result becomes -1 for the caller, and the original value survives only in the
    // log line.
    if (r != 0) {
        CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "MsgSetModuleConfig fail(%d)\n\n", r);
        return -1;
    }
    CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "MsgSetModuleConfig success\n\n");
    return 0;
}

// Sends the record's bytes as they lie in memory, with no document in between, so its layout must
// match what the receiver expects. Unlike WriteDocument it hands back the result of the exchange
// unchanged, so a caller can see values other than 0 and -1.
int WriteBinary(const char* fn, int cmd, const void* record, size_t size) {
    if (!IsOpen() || !record) return -1;
    SystemMsgBuf m = MakeRequest(cmd, 0, static_cast<int>(size));
    CAM_LOG_AS(fn, DEBUG_LEVEL_INFO, "msgbuf.cmd=%d\n\n", m.cmd);
    // Held until the function returns, so it covers both the slot write and the exchange. Released
    // in between, it would let another request replace the slot's contents before this one had
    // been answered.
    ChannelLock lock;
    if (!lock.ok()) return -1;
    if (WriteSlot(record, size) != 0) return -1;
    return BlockingExchange(&m);
}

// Fixes the second argument at 1, because DEFINE_XML_WRITE calls a table's writer with the record
// alone.
char* UserDocumentEnciphered(const UserConfig* c) { return XMLGET_UserConfig(c, 1); }
char* FtpDocument(const FTPConfig* c) { return XMLGET_FtpConfig(c); }

// Hook that runs before each document write and acts only on command 222, the time configuration,
// where it logs two text fields. It reads the record by byte offset, so a change to the layout of
// TimeConfig has to be followed here; the compiler will not notice.
void BeforeWrite(const char* fn, int cmd, const void* record) {
    if (cmd != 222) return;
    const char* r = static_cast<const char*>(record);
    // The precisions 32 and 64 bound the reads, so a field without a NUL is still printed within
    // its limits. The second field starts at byte 36 and ends at byte 100 at the latest, inside
    // the 120-byte record.
    CAM_LOG_AS(fn, DEBUG_LEVEL_INFO, "mod:%.*s, serverip:%.*s\n\n", 32, r, 64, r + 36);
}

}  // namespace
}  // namespace sysreq
}  // namespace camcore

using namespace camcore::sysreq;

// Reads: function, command, record, its bytes.
#define CONFIG_READS(X)                                              \
    X(MsgGetSystemConfig, 200, SystemConfig, 8520)                   \
    X(MsgGetPtzConfig, 201, PTZConfig, 6796)                         \
    X(MsgGetTimeConfig, 202, TimeConfig, 120)                        \
    X(MsgGetUserConfig, 203, UserConfig, 1204)                       \
    X(MsgGetSyslogConfig, 204, SystemLogConfig, 304)                 \
    X(MsgGetMiscConfig, 205, MiscConfig, 32)                         \
    X(MsgGetMaintainConfig, 206, MaintainConfig, 12)                 \
    X(MsgGetAlarmClockConfig, 208, AlarmClockConfig, 28)             \
    X(MsgGetPtzDzoomConfig, 210, DZoomConfig, 8)                     \
    X(MsgGetNetworkConfig, 300, NetworkConfigNew, 5360)              \
    X(MsgGetNetworkLANConfig, 305, LANConfig, 412)                   \
    X(MsgGetNetworkWIFIConfig, 306, WIFIConfig, 1068)                \
    X(MsgGetNetworkADSLConfig, 310, ADSLConfig, 68)                  \
    X(MsgGetNetworkDDNSConfig, 311, DDNSConfig, 1032)                \
    X(MsgGetNetworkUPNPConfig, 312, UPNPConfig, 4)                   \
    X(MsgGetNetworkP2PConfig, 315, P2PConfig, 24)                    \
    X(MsgGetNetworkWIFIApConfig, 316, WIFIApConfig, 888)             \
    X(MsgGetNetworkAlarmServerConfig, 317, AlarmServerConfig, 212)   \
    X(MsgGetNetworkDefaultLANConfig, 337, LANConfig, 412)            \
    X(MsgGetServerConfig, 400, ServerConfig, 5252)                   \
    X(MsgGetSmtpServerConfig, 402, SMTPList, 2900)                   \
    X(MsgGetMediaConfig, 500, MediaConfig, 2344)                     \
    X(MsgGetVideoConfig, 501, VideoConfig, 2272)                     \
    X(MsgGetAudioConfig, 502, AudioConfig, 72)                       \
    X(MsgGetVideoEncodeConfig, 503, VideoEncode, 424)                \
    X(MsgGetVideoCaptureConfig, 504, VideoCapture, 160)              \
    X(MsgGetVideoOverlayConfig, 505, VideoOverlay, 280)              \
    X(MsgGetVideoJpegEncodeConfig, 506, VideoJpegConfig, 8)          \
    X(MsgGetAudioCaptureConfig, 507, AudioCapture, 28)               \
    X(MsgGetAudioEncodeConfig, 508, AudioEncode, 44)                 \
    X(MsgGetVideoMaskConfig, 509, VideoMask, 128)                    \
    X(MsgGetVideoROIConfig, 510, VideoROI, 68)                       \
    X(MsgGetVideoUserOSDConfig, 511, VideoUserOverlay, 1160)         \
    X(MsgGetVideoYuvConfig, 512, VideoYuv, 44)                       \
    X(MsgGetMediaStreamConfig, 600, MediaStreamConfig, 764)          \
    X(MsgGetPlatformConfig, 650, PlatformConfig, 288)                \
    X(MsgGetGB28181Config, 680, GB28181Config, 436)                  \
    X(MsgGetRecordConfig, 700, RecordConfig, 964)                    \
    X(MsgGetAlarmConfig, 800, AlarmConfig, 6648)                     \
    X(MsgGetInputAlarm, 801, InputAlarm, 2116)                       \
    X(MsgGetMotionDetectAlarm, 802, MotionDetectAlarm, 928)          \
    X(MsgGetVideoCoverAlarm, 803, VideoCoverAlarm, 248)              \
    X(MsgGetVideoLostAlarm, 804, VideoLostAlarm, 68)                 \
    X(MsgGetStorageFullAlarm, 805, StorageFullAlarm, 44)             \
    X(MsgGetAudioAlarm, 806, AudioAlarm, 16)                         \
    X(MsgGetVideoGate, 807, VideoGateAlarm, 500)                     \
    X(MsgGetPdAlarm, 808, PdAlarm, 492)                              \
    X(MsgGetOutputAlarm, 809, OutPutAlarm, 420)                      \
    X(MsgGetFdAlarm, 810, FaceDetectAlarm, 268)                      \
    X(MsgGetTemp_humidity, 811, TempHumidityAlarm, 100)              \
    X(MsgGetLprAlarm, 813, LprAlarm, 232)                            \
    X(MsgGetRegionAiAlarm, 814, VideoRegionAiAlarm, 516)             \
    X(MsgGetSMSAlarm, 815, SMSAlarm, 204)                            \
    X(MsgGetFlameAndFlumesAlarm, 816, FlameAndFlumesAlarm, 496)

// Document writes: function, command, record, writer.
#define CONFIG_XML_WRITES(X)                                                                   \
    X(MsgSetSystemConfig, 220, SystemConfig, XMLGET_SystemConfig)                              \
    X(MsgSetPtzConfig, 221, PTZConfig, XMLGET_PTZConfig)                                       \
    X(MsgSetTimeConfig, 222, TimeConfig, XMLGET_TimeConfig)                                    \
    X(MsgSetUserConfig, 223, UserConfig, UserDocumentEnciphered)                               \
    X(MsgSetSyslogConfig, 224, SystemLogConfig, XMLGET_SyslogConfig)                           \
    X(MsgSetMiscConfig, 227, MiscConfig, XMLGET_SysMiscConfig)                                 \
    X(MsgSetMaintainConfig, 228, MaintainConfig, XMLGET_SysMaintainConfig)                     \
    X(MsgSetAlarmClockConfig, 230, AlarmClockConfig, XMLGET_SysAlarmClockConfig)               \
    X(MsgSetPtzDZoomConfig, 232, DZoomConfig, XMLGET_PTZDzoomConfig)                           \
    X(MsgSetNetworkConfig, 320, NetworkConfigNew, XMLGET_NetworkConfig)                        \
    X(MsgSetNetworkLANConfig, 325, LANConfig, XMLGET_NetworkLANConfig)                         \
    X(MsgSetNetworkWIFIConfig, 326, WIFIConfig, XMLGET_NetworkWIFIConfig)                      \
    X(MsgSetNetworkP2pConfig, 335, P2PConfig, XMLGET_NetworkP2PConfig)                         \
    X(MsgSetNetworkWIFIApConfig, 336, WIFIApConfig, XMLGET_NetworkWIFIApConfig)                \
    X(MsgSetNetworkAlarmServerConfig, 338, AlarmServerConfig, XMLGET_NetworkAlarmServerConfig) \
    X(MsgSetServerConfig, 420, ServerConfig, XMLGET_ServerConfig)                                    \
    X(MsgSetFtpServerConfig, 421, FTPConfig, FtpDocument)                                      \
    X(MsgSetSmtpServerConfig, 422, SMTPList, XMLGET_SmtpConfig)                                    \
    X(MsgSetMediaConfig, 520, MediaConfig, XMLGET_MediaConfig)                                 \
    X(MsgSetVideoConfig, 521, VideoConfig, XMLGET_VideoConfig)                                 \
    X(MsgSetAudioConfig, 522, AudioConfig, XMLGET_AudioConfig)                                 \
    X(MsgSetVideoEncodeConfig, 523, VideoEncode, XMLGET_VideoEncodeConfig)                     \
    X(MsgSetVideoCaptureConfig, 524, VideoCapture, XMLGET_VideoCaptureConfig)                  \
    X(MsgSetVideoOSDConfig, 525, VideoOverlay, XMLGET_VideoOverlayConfig)                      \
    X(MsgSetVideoJpegEncodeConfig, 526, VideoJpegConfig, XMLGET_VideoJpegEncodeConfig)         \
    X(MsgSetAudioCapture, 527, AudioCapture, XMLGET_AudioCaptureConfig)                        \
    X(MsgSetAudioEncode, 528, AudioEncode, XMLGET_AudioEncodeConfig)                           \
    X(MsgSetVideoMaskConfig, 529, VideoMask, XMLGET_VideoMaskConfig)                           \
    X(MsgSetVideoROIConfig, 530, VideoROI, XMLGET_VideoROIConfig)                              \
    X(MsgSetVideoUserOSDConfig, 531, VideoUserOverlay, XMLGET_VideoUserOverlayConfig)          \
    X(MsgSetVideoYuvConfig, 532, VideoYuv, XMLGET_VideoYuvConfig)                              \
    X(MsgSetMediaStreamConfig, 620, MediaStreamConfig, XMLGET_MediaStreamConfig)                          \
    X(MsgSetRecordConfig, 720, RecordConfig, XMLGET_RecordConfig)                                    \
    X(MsgSetAlarmConfig, 820, AlarmConfig, XMLGET_AlarmConfig)                                      \
    X(MsgSetInputAlarm, 821, InputAlarm, XMLGET_InputAlarmConfig)                                        \
    X(MsgSetMotionDetectAlarm, 822, MotionDetectAlarm, XMLGET_MDAlarmConfig)                          \
    X(MsgSetVideoCoverAlarm, 823, VideoCoverAlarm, XMLGET_VCAlarmConfig)                              \
    X(MsgSetVideoLostAlarm, 824, VideoLostAlarm, XMLGET_VlAlarmConfig)                                \
    X(MsgSetStorageFullAlarm, 825, StorageFullAlarm, XMLGET_SFAlarmConfig)                            \
    X(MsgSetAudioAlarm, 827, AudioAlarm, XMLGET_AudioAlarmConfig)                                        \
    X(MsgSetVideoGateAlarm, 828, VideoGateAlarm, XMLGET_VideoGateAlarmConfig)                                \
    X(MsgSetPdAlarm, 829, PdAlarm, XMLGET_PdAlarmConfig)                                              \
    X(MsgSetOutputAlarm, 830, OutPutAlarm, XMLGET_OutputAlarmConfig)                                      \
    X(MsgSetFdAlarm, 832, FaceDetectAlarm, XMLGET_FdAlarmConfig)                                      \
    X(MsgSetTempHumidityAlarm, 833, TempHumidityAlarm, XMLGET_temp_humidityAlarmConfig)                          \
    X(MsgSetLprAlarm, 835, LprAlarm, XMLGET_LprAlarmConfig)                                            \
    X(MsgSetRegionAiAlarm, 836, VideoRegionAiAlarm, XMLGET_RegionAiAlarmConfig)                             \
    X(MsgSetSMSAlarm, 837, SMSAlarm, XMLGET_SMSAlarmConfig)                                            \
    X(MsgSetFlameAndFlumesAlarm, 838, FlameAndFlumesAlarm, XMLGET_FlameAndFlumesAlarmConfig)

// Binary writes (blocking): function, command, record type, its bytes.
#define CONFIG_BINARY_WRITES(X)                        \
    X(MsgSetPlatformConfig, 670, PlatformConfig, 288)  \
    X(MsgSetGB28181Config, 681, GB28181Config, 436)

// Turns a table row into an exported function. The size assertion stops the build when a record
// type no longer has the number of bytes the row states, since the answer is copied over the
// record byte by byte. #fn passes the function's name on to the log.
#define DEFINE_READ(fn, cmd, T, bytes)                                   \
    static_assert(sizeof(T) == (bytes), #fn " record size");             \
    extern "C" int fn(T* config) { return ReadSection(#fn, cmd, config, sizeof(T)); }
// The channel and the pointer are checked before the writer runs, so no document is built for a
// request that cannot be sent. The text goes straight from writer to WriteDocument, which frees
// it. These rows carry no size check, because the record itself is not what is sent.
#define DEFINE_XML_WRITE(fn, cmd, T, writer)                             \
    extern "C" int fn(const T* config) {                                 \
        if (!IsOpen() || !config) return -1;                             \
        BeforeWrite(#fn, cmd, config);                                   \
        return WriteDocument(#fn, cmd, writer(config));                  \
    }
// As with the reads, the byte count is asserted, here because the raw record is the request data.
#define DEFINE_BINARY_WRITE(fn, cmd, T, bytes)                           \
    static_assert(sizeof(T) == (bytes), #fn " record size");             \
    extern "C" int fn(const T* config) { return WriteBinary(#fn, cmd, config, sizeof(T)); }

// The tables become functions here. Adding a command means adding a row; the public header has to
// declare the same signature.
CONFIG_READS(DEFINE_READ)
CONFIG_XML_WRITES(DEFINE_XML_WRITE)
CONFIG_BINARY_WRITES(DEFINE_BINARY_WRITE)

// The four FTP servers are an array in ServerConfig, not a record type.
static_assert(sizeof(FTPConfig) * SERVER_FTP_COUNT == 2352, "four FTP servers");
// list must have room for all SERVER_FTP_COUNT entries, 2352 bytes or 588 for each of the four,
// since the whole array is cleared and filled at once. Command 401 is among those whose answer is
// wiped afterwards.
extern "C" int MsgGetFtpServerConfig(FTPConfig* list) {
    return ReadSection(__FUNCTION__, 401, list, sizeof(FTPConfig) * SERVER_FTP_COUNT);
}
// The user overlay item to encode is the media channel's 496-byte record.
extern "C" int MsgSetUserOsdToEncode(const void* item496) { return WriteBinary(__FUNCTION__, 533, item496, 496); }
// A second name for the same read. Log lines from this call show MsgGetVideoOverlayConfig and
// command 505.
extern "C" int MsgGetVideoOSDConfig(VideoOverlay* config) { return MsgGetVideoOverlayConfig(config); }
// Likewise an alias, for command 204.
extern "C" int MsgGetLogConfig(SystemLogConfig* config) { return MsgGetSyslogConfig(config); }
