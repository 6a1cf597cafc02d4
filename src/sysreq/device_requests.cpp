// Device commands: one table row per command for the regular families, a
// few lines each for the commands with records of their own.
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <string>

#include "camcore/sysreq_requests.h"
#include "diag/log.h"
#include "sysreq/channel.h"

namespace camcore {
namespace sysreq {
namespace {

// Turns calls for device commands into request records on the system request channel. Each public
// function, whether made from a table row or written out, packs its arguments into the flag word
// or the slot and ends in Run, apart from the replay query at the end, which goes elsewhere. Run
// checks the channel, takes the lock, writes the slot and either waits for the answer or just
// queues the record. A kBlocking command returns the server's result; for kOneWay a 0 means only
// that the record was queued, not that the command was carried out.
enum Exchange { kBlocking, kOneWay };

// Source 0 marks the commands the server must not answer.
struct DeviceCommand {
    // The functions below fill this struct by position, so the order of the members matters. A
    // three-value initializer leaves names_sender false.
    int cmd;
    Exchange exchange;
    bool source0;
    bool names_sender = false;  // the reboot says who asked for it
};

// Sends one command with its slot data; on result 0 copies at most cap
// reply bytes into out.  -1 when the channel is closed or the data does not
// fit.  *got receives the bytes copied.
int Run(const char* fn, const DeviceCommand& c, int flag, const void* data, size_t len, void* out = nullptr,
        size_t cap = 0, int* got = nullptr) {
    // Checked before anything is built, so a closed channel is refused without logging a command.
    if (!IsOpen()) return -1;
    // Has to precede the cast to int below, which could change a larger length.
    if (len > SYSMSG_SLOT_BYTES) return -1;
    SystemMsgBuf m = MakeRequest(c.cmd, flag, static_cast<int>(len));
    // Replaces the process id that MakeRequest put in as the source.
    if (c.source0) m.src = 0;
    if (c.names_sender)
        CAM_LOG_AS(fn, DEBUG_LEVEL_INFO, "msgbuf.cmd=%d from %d\n\n", m.cmd, g_our_process_id);
    else
        CAM_LOG_AS(fn, DEBUG_LEVEL_INFO, "msgbuf.cmd=%d\n\n", m.cmd);
    // Stays held until return, so that the slot's data, the exchange and the reading of the reply
    // belong to one request. Letting go before ReadReply would allow another request to overwrite
    // the reply data.
    ChannelLock lock;
    if (!lock.ok()) return -1;
    if (WriteSlot(data, len) != 0) return -1;
    if (c.exchange == kOneWay) {
        // Flag 0 means the send waits while the queue is full, so even a one-way command can block
        // its caller.
        if (SendRecord(&m, 0) != 0) {
            CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "msgsnd of cmd %d failed\n\n", m.cmd);
            return -1;
        }
        return 0;
    }
    int r = BlockingExchange(&m);
    // Reply data is read only when the server reported 0. On any other result out and got keep
    // what the caller put in them, which is why callers set defaults beforehand.
    if (r == 0 && out && cap > 0) {
        int n = ReadReply(m, out, cap);
        if (n < 0) return -1;
        if (got) *got = n;
    }
    return r;
}

// Sends the characters without their NUL, so the record's length is the only thing that marks the
// end. An empty text goes out as a request of length 0, and one longer than a slot is refused by
// Run.
int Text(const char* fn, const DeviceCommand& c, const char* text) {
    if (!text) return -1;
    return Run(fn, c, 0, text, strlen(text));
}

// Texts that name an address must be one: the server joins and splits them.
bool IsAddress(const char* text) {
    // inet_pton with AF_INET takes only complete dotted-decimal IPv4 text. Host names, shortened
    // forms and anything holding a ';' fail, which keeps the joined text in MsgSetIp unambiguous.
    struct in_addr a;
    return text && inet_pton(AF_INET, text, &a) == 1;
}

// Copies text into a fixed field and refuses, rather than cuts, what does not fit with its NUL: a
// 64-byte field takes 63 characters, and 64 return false. The NUL itself is not written, so the
// caller must have zeroed the field. Null counts as an empty text, so a caller that requires one
// has to test for null itself.
bool PutText(char* field, size_t size, const char* text) {
    if (!text) return size > 0 && (field[0] = '\0', true);
    size_t n = strnlen(text, size);
    if (n >= size) return false;
    memcpy(field, text, n);
    return true;
}

// Clears the buffer before the exchange, so a short reply is followed by zeros and a failed one
// leaves zeros. With a closed channel the buffer is not touched.
int Read(const char* fn, const DeviceCommand& c, void* buffer, size_t size) {
    if (!IsOpen() || !buffer) return -1;
    memset(buffer, 0, size);
    return Run(fn, c, 0, nullptr, 0, buffer, size);
}

// Thirteen 32-bit words, 52 bytes, shared by the two time commands. The first twelve are passed on
// unchecked.
int TimeSetting(const char* fn, const DeviceCommand& c, const int v[13]) {
    int32_t w[13];
    for (int i = 0; i < 13; ++i) w[i] = v[i];
    // The last word is reduced to a switch: 5 becomes 1, while 0 and -3 become 0.
    w[12] = v[12] > 0 ? 1 : 0;
    return Run(fn, c, 0, w, sizeof w);
}

// Packs the values as consecutive 32-bit words and sends only those given, so three values make a
// 12-byte request. The array holds eight words and the loop does not check, so a list must not be
// longer than that.
int Words(const char* fn, const DeviceCommand& c, std::initializer_list<int32_t> words) {
    int32_t w[8] = {0};
    size_t n = 0;
    for (int32_t x : words) w[n++] = x;
    return Run(fn, c, 0, w, n * sizeof w[0]);
}

// Common body of the plain and the cropped snapshot. Both texts must fit 63 characters; a null one
// is sent as an empty field.
int Snapshot(const char* fn, int stream, int quality, const char* dir, const char* file, const int32_t crop[4]) {
    struct {
        uint32_t stream, quality;
        char dir[64], file[64];
        uint32_t crop[4];
    } rec;
    // 4 + 4 + 64 + 64 + 16 bytes. The assertion guards the layout that is sent as raw memory.
    static_assert(sizeof rec == 152, "snapshot record");
    // Needed before PutText, which relies on zeroed fields for its terminating NUL, and it keeps
    // stray stack bytes out of the request.
    memset(&rec, 0, sizeof rec);
    rec.stream = static_cast<uint32_t>(stream);
    rec.quality = static_cast<uint32_t>(quality);
    if (!PutText(rec.dir, sizeof rec.dir, dir) || !PutText(rec.file, sizeof rec.file, file)) return -1;
    for (int i = 0; i < 4; ++i) rec.crop[i] = static_cast<uint32_t>(crop[i]);
    CAM_LOG_AS(fn, DEBUG_LEVEL_INFO, "msgbuf.cmd=%d, stream=%d, quality=%d, path %s, filename %s\n\n", 1043,
               stream, quality, rec.dir, rec.file);
    return Run(fn, DeviceCommand{1043, kBlocking, false}, 0, &rec, sizeof rec);
}

}  // namespace
}  // namespace sysreq
}  // namespace camcore

using namespace camcore::sysreq;

// Commands without arguments: function, command, exchange, source 0.
#define DEVICE_PLAIN(X)                                  \
    X(MsgAppBinFtpUpdate, 1010, kBlocking, false)        \
    X(MsgRecordStart, 1015, kBlocking, false)            \
    X(MsgRecordStop, 1016, kBlocking, false)             \
    X(MsgConfigNetwork, 1027, kOneWay, true)             \
    X(MsgNetworkDial, 1045, kBlocking, false)            \
    X(MsgEnableDhcp, 1056, kBlocking, false)             \
    X(MsgCustomBombCtrl, 1077, kBlocking, false)         \
    X(MsgStopConfigWireless, 1079, kOneWay, true)        \
    X(MsgConfigNetworkAlways, 1080, kOneWay, true)       \
    X(MsgPlayAudioFileStop, 1084, kOneWay, false)        \
    X(MsgTestMicAndSpeaker, 1102, kBlocking, false)      \
    X(MsgGetRelayStatus, 1116, kBlocking, false)

// One value in the record's flag word.
#define DEVICE_FLAG(X)                              \
    X(MsgConfigRestore, 1002)                       \
    X(MsgSetIRCUTControl, 1046)                     \
    X(MsgModeFactory, 1094)                         \
    X(MsgManualTriggerIoInputAlarm, 1115)           \
    X(MsgSetRelayStatus, 1117)                      \
    X(MsgSetTencentDevStatus, 1137)

// One 32-bit value in the slot: function, command, exchange, source 0.
#define DEVICE_WORD(X)                                         \
    X(MsgSet4gNetworkOverlay, 1038, kBlocking, false)          \
    X(MsgSetImageFlip, 1107, kBlocking, false)                 \
    X(MsgSetSensor, 1127, kBlocking, false)                    \
    X(MsgReinitConfig, 1129, kBlocking, false)                 \
    X(MsgNotifyMediaPtzTurn, 1132, kBlocking, false)           \
    X(MsgAdvancePtzState, 1138, kBlocking, false)              \
    X(MsgNotifyAfFirmwareUpgradeStatus, 1140, kBlocking, false)\
    X(MsgEnableAudioAlarm, 1142, kOneWay, true)                \
    X(MsgNotifyPtzOperationStatus, 1150, kBlocking, false)     \
    X(MsgNotifyPtzGuardStatus, 1151, kBlocking, false)

// A 32-bit 0 in the slot, one-way from source 0.
#define DEVICE_ZERO_WORD(X)               \
    X(MsgAudioAlarmSwitch, 1143)          \
    X(MsgPtzCalibrationStart, 1147)       \
    X(MsgPtzCalibrationStop, 1148)        \
    X(MsgPtzCalibrationRestore, 1149)

// A text in the slot without its NUL.
#define DEVICE_TEXT(X)                    \
    X(MsgConfigBackup, 1003)              \
    X(MsgStorageDevFormat, 1017)          \
    X(MsgStorageDevUnmount, 1018)

// Answer data into a buffer of fixed size, cleared first.
#define DEVICE_READ(X)                          \
    X(MsgGetSystemVersionInfo, 1012, 512)       \
    X(MsgGetStorageInfo, 1014, 92)              \
    X(MsgGetNetworkStatus, 1026, 4520)          \
    X(MsgGet4gNetworkStatus, 1037, 784)         \
    X(MsgGetWifiApInfos, 1050, 10804)           \
    X(MsgGetRealyVersionInfo, 1095, 512)

// No data and flag 0: the command number alone carries the request.
#define DEFINE_PLAIN(fn, cmd, ex, s0) \
    extern "C" int fn(void) { return Run(#fn, DeviceCommand{cmd, ex, s0}, 0, nullptr, 0); }
// The value travels in the record itself, so the slot data has length 0.
#define DEFINE_FLAG(fn, cmd) \
    extern "C" int fn(int value) { return Run(#fn, DeviceCommand{cmd, kBlocking, false}, value, nullptr, 0); }
#define DEFINE_WORD(fn, cmd, ex, s0)                                      \
    extern "C" int fn(int value) {                                        \
        int32_t w = value;                                                \
        return Run(#fn, DeviceCommand{cmd, ex, s0}, 0, &w, sizeof w);     \
    }
// The zero is real data: the request has a length of 4, unlike the commands without arguments,
// which send none.
#define DEFINE_ZERO_WORD(fn, cmd)                                          \
    extern "C" int fn(void) {                                              \
        int32_t w = 0;                                                     \
        return Run(#fn, DeviceCommand{cmd, kOneWay, true}, 0, &w, sizeof w); \
    }
#define DEFINE_TEXT(fn, cmd) \
    extern "C" int fn(const char* text) { return Text(#fn, DeviceCommand{cmd, kBlocking, false}, text); }
// The caller's buffer must hold the full number of bytes in the row, since Read clears all of them
// first. The void pointer gives the compiler no way to check this.
#define DEFINE_READ(fn, cmd, bytes) \
    extern "C" int fn(void* buffer) { return Read(#fn, DeviceCommand{cmd, kBlocking, false}, buffer, bytes); }

// Each table is expanded with the macro for its shape, so a new command of a known shape needs
// only a row.
DEVICE_PLAIN(DEFINE_PLAIN)
DEVICE_FLAG(DEFINE_FLAG)
DEVICE_WORD(DEFINE_WORD)
DEVICE_ZERO_WORD(DEFINE_ZERO_WORD)
DEVICE_TEXT(DEFINE_TEXT)
DEVICE_READ(DEFINE_READ)

// Commands with records of their own.
extern "C" int MsgConfigUpdate(const char* text) {
    // The whole 256-byte field is sent, zero-filled behind the text, so unlike the DEVICE_TEXT
    // commands the NUL travels along. Texts of up to 255 characters fit, and null is sent as an
    // empty field.
    char field[256] = {0};
    if (!PutText(field, sizeof field, text)) return -1;
    return Run(__FUNCTION__, DeviceCommand{1001, kBlocking, false}, 0, field, sizeof field);
}
extern "C" int MsgSetSystemTimeAndZone(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9,
                                       int v10, int v11, int v12, int v13) {
    const int v[13] = {v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13};
    return TimeSetting(__FUNCTION__, DeviceCommand{1005, kBlocking, false}, v);
}
extern "C" int MsgSetSystemTime(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10,
                                int v11, int v12, int v13) {
    const int v[13] = {v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13};
    return TimeSetting(__FUNCTION__, DeviceCommand{1078, kBlocking, false}, v);
}
extern "C" int MsgSystemReboot(void) {
    // The request goes out with source 0, so the record does not tell who asked. This line and the
    // one Run logs because of names_sender do.
    printf("%s from %d\n", __FUNCTION__, g_our_process_id);
    return Run(__FUNCTION__, DeviceCommand{1007, kOneWay, true, true}, 0, nullptr, 0);
}
extern "C" int MsgEraseallMP3(void) {
    if (IsOpen()) CAM_ERR("%s from %d\n\n", __FUNCTION__, g_our_process_id);
    return Run(__FUNCTION__, DeviceCommand{1109, kOneWay, true}, 0, nullptr, 0);
}
extern "C" int MsgAppBinLocalUpdate(const char* path, int second, int third) {
    struct {
        char path[256];
        uint32_t second, third;
    } rec;
    static_assert(sizeof rec == 264, "firmware update request");
    memset(&rec, 0, sizeof rec);
    // The null test is needed because PutText would accept null as an empty path.
    if (!path || !PutText(rec.path, sizeof rec.path, path)) return -1;
    rec.second = static_cast<uint32_t>(second);
    rec.third = static_cast<uint32_t>(third);
    return Run(__FUNCTION__, DeviceCommand{1009, kBlocking, false}, 0, &rec, sizeof rec);
}
extern "C" int MsgGetDeviceSerialNumber(char* buffer) {
    if (!IsOpen() || !buffer) return -1;
    // The buffer must have room for SYSREQ_SERIAL_MAX bytes, the most that Run will copy.
    return Run(__FUNCTION__, DeviceCommand{1019, kBlocking, false}, 0, nullptr, 0, buffer, SYSREQ_SERIAL_MAX);
}
extern "C" int MsgSetReplayFilename(const char* name) {
    // The limit mirrors MsgGetReplayFilename: the longest name accepted here is
    // SYSREQ_REPLAY_NAME_MAX - 1 characters, exactly what the reader takes in.
    if (!name || strlen(name) >= SYSREQ_REPLAY_NAME_MAX) return -1;
    return Text(__FUNCTION__, DeviceCommand{1028, kBlocking, false}, name);
}
extern "C" int MsgGetReplayFilename(char* buffer) {
    if (!IsOpen() || !buffer) return -1;
    buffer[0] = '\0';
    int got = 0;
    // One byte less than the buffer's size is requested, which keeps room for the NUL. got is
    // therefore at most SYSREQ_REPLAY_NAME_MAX - 1, the last valid index. On failure the buffer
    // stays the empty string set above.
    int r = Run(__FUNCTION__, DeviceCommand{1029, kBlocking, false}, 0, nullptr, 0, buffer,
                SYSREQ_REPLAY_NAME_MAX - 1, &got);
    if (r == 0) buffer[got] = '\0';
    return r;
}
extern "C" int MsgSetSnapJpegFile(int stream, int quality, const char* directory, const char* file) {
    // Sent as four zero words, so both snapshot calls use the same 152-byte record.
    const int32_t crop[4] = {0, 0, 0, 0};
    return Snapshot(__FUNCTION__, stream, quality, directory, file, crop);
}
extern "C" int MsgSetSnapCropJpegFile(int stream, int quality, const char* directory, const char* file, int crop1,
                                      int crop2, int crop3, int crop4) {
    const int32_t crop[4] = {crop1, crop2, crop3, crop4};
    return Snapshot(__FUNCTION__, stream, quality, directory, file, crop);
}
extern "C" int MsgSetAuxData(SysAuxData data) {
    return Run(__FUNCTION__, DeviceCommand{1047, kBlocking, false}, 0, &data, sizeof data);
}
extern "C" int MsgRegisterDdns(const char* first, const char* second, const char* third, const char* fourth,
                               char* text, int* number) {
    struct {
        char first[32], second[128], third[64], fourth[64];
    } rec;
    static_assert(sizeof rec == 288, "dynamic DNS registration");
    memset(&rec, 0, sizeof rec);
    // first and second are required, while third and fourth may be null and then go out empty. One
    // text too long for its field stops the whole request.
    if (!IsOpen() || !first || !second || !PutText(rec.first, 32, first) || !PutText(rec.second, 128, second) ||
        !PutText(rec.third, 64, third) || !PutText(rec.fourth, 64, fourth))
        return -1;
    struct {
        char text[128];
        uint32_t number;
    } reply;
    memset(&reply, 0, sizeof reply);
    int r = Run(__FUNCTION__, DeviceCommand{1051, kBlocking, false}, 0, &rec, sizeof rec, &reply, sizeof reply);
    if (r == 0) {
        // The reply text need not end within its 128 bytes, so the last one is forced to NUL
        // before copying. text must have room for all 128. Either output may be null if it is not
        // wanted, and neither is written unless the result is 0.
        reply.text[127] = '\0';
        if (text) memcpy(text, reply.text, sizeof reply.text);
        if (number) *number = static_cast<int>(reply.number);
    }
    return r;
}
extern "C" int MsgSetGateWay(const char* address) {
    if (!IsAddress(address)) return -1;
    return Text(__FUNCTION__, DeviceCommand{1053, kBlocking, false}, address);
}
extern "C" int MsgSetIp(const char* address, const char* netmask, const char* gateway) {
    // The server splits at ';': each part must be an address.
    if (!IsAddress(address) || !IsAddress(netmask) || !IsAddress(gateway)) {
        CAM_ERR("address, netmask or gateway is not an address\n\n");
        return -1;
    }
    // Address, netmask and gateway in that order, at most 3 * 15 + 2 = 47 characters.
    std::string joined = std::string(address) + ";" + netmask + ";" + gateway;
    CAM_ERR("msgbuf.cmd=%d, %s\n\n", 1054, joined.c_str());
    return Text(__FUNCTION__, DeviceCommand{1054, kBlocking, false}, joined.c_str());
}
extern "C" int MsgSetDns(const char* address) {
    if (!IsAddress(address)) return -1;
    return Text(__FUNCTION__, DeviceCommand{1055, kBlocking, false}, address);
}
extern "C" int MsgSetStitchMode(int first, int second) {
    return Words(__FUNCTION__, DeviceCommand{1057, kBlocking, false}, {first, second});
}
extern "C" int MsgPlayAudioFileStart(const char* path, int count, int first, int second) {
    struct {
        uint32_t count, first;
        char path[128];
        uint32_t last;
    } rec;
    static_assert(sizeof rec == 140, "play record");
    memset(&rec, 0, sizeof rec);
    if (!path || !PutText(rec.path, sizeof rec.path, path)) return -1;
    rec.count = static_cast<uint32_t>(count);
    rec.first = static_cast<uint32_t>(first);
    // The last argument lands behind the path, at byte 136, not next to first.
    rec.last = static_cast<uint32_t>(second);
    return Run(__FUNCTION__, DeviceCommand{1083, kOneWay, false}, 0, &rec, sizeof rec);
}
extern "C" int MsgGetIOInputStatus(int channel, int* status) {
    if (!IsOpen() || !status) return -1;
    *status = 0;
    // The slot carries the channel out and the reply brings the status back, 4 bytes each. The
    // status was set to 0 beforehand, so a failed call leaves 0 there; only the return value tells
    // that from a real 0.
    int32_t w = channel;
    return Run(__FUNCTION__, DeviceCommand{1085, kBlocking, false}, 0, &w, sizeof w, status, sizeof *status);
}
extern "C" int MsgGetIOOutputStatus(int channel, int* status) {
    if (!IsOpen() || !status) return -1;
    *status = 0;
    int32_t w = channel;
    return Run(__FUNCTION__, DeviceCommand{1086, kBlocking, false}, 0, &w, sizeof w, status, sizeof *status);
}
extern "C" int MsgStartFlickerIO(int a, int b, int c, int d) {
    return Words(__FUNCTION__, DeviceCommand{1088, kBlocking, false}, {a, b, c, d});
}
extern "C" int MsgStopFlickerIO(int a, int b, int c) {
    // The added zero makes the request 16 bytes, the same length as that of MsgStartFlickerIO.
    return Words(__FUNCTION__, DeviceCommand{1089, kBlocking, false}, {a, b, c, 0});
}
extern "C" int MsgSendTransData(const void* data, int length) {
    struct {
        uint8_t data[128];
        uint32_t length;
    } rec;
    static_assert(sizeof rec == 132, "transparent data");
    memset(&rec, 0, sizeof rec);
    // A length of 200 is cut to 128 without telling the caller. Null data or a length of 0 or less
    // sends an empty record with length 0 instead of failing.
    size_t n = length <= 0 || !data ? 0 : length > 128 ? 128 : static_cast<size_t>(length);
    if (n) memcpy(rec.data, data, n);
    rec.length = static_cast<uint32_t>(n);
    return Run(__FUNCTION__, DeviceCommand{1096, kBlocking, false}, 0, &rec, sizeof rec);
}
extern "C" int MsgStartDoubleFlickerIO(int a, int b, int c, int d) {
    // The middle two arguments change places: the words go out as a, c, b, d.
    return Words(__FUNCTION__, DeviceCommand{1097, kBlocking, false}, {a, c, b, d});
}
extern "C" int MsgLightCtrl(int a, int b, int c) {
    return Words(__FUNCTION__, DeviceCommand{1101, kBlocking, false}, {a, b, c});
}
extern "C" int MsgPtzDirectionCtrl(int a, int b) {
    return Words(__FUNCTION__, DeviceCommand{1103, kBlocking, false}, {a, b});
}
extern "C" int MsgPtzSpeedCtrl(int a, int b, int c, int d) {
    // Here too b and c are swapped, and four zero words fill the request up to 32 bytes.
    // MsgPtzSpeedCtrlEX sends its struct under the same command, 1104.
    return Words(__FUNCTION__, DeviceCommand{1104, kBlocking, false}, {a, c, b, d, 0, 0, 0, 0});
}
extern "C" int MsgPtzSpeedCtrlEX(SysPtzSpeed speed) {
    return Run(__FUNCTION__, DeviceCommand{1104, kBlocking, false}, 0, &speed, sizeof speed);
}
extern "C" int MsgScareOff(int a, int b, int c) {
    return Words(__FUNCTION__, DeviceCommand{1112, kBlocking, false}, {a, b, c});
}
extern "C" int MsgSetSendAlarmToLoopBack(int value) {
    if (!IsOpen()) return -1;
    // The result is dropped on purpose of the interface: once the channel is found open, the
    // caller gets 0 even if the exchange fails.
    Run(__FUNCTION__, DeviceCommand{1133, kBlocking, false}, value, nullptr, 0);
    return 0;
}
extern "C" int MsgTestSMS(SMSAlarm sms) {
    return Run(__FUNCTION__, DeviceCommand{1134, kBlocking, false}, 0, &sms, sizeof sms);
}
extern "C" int MsgPingDomains(const void* request500) {
    // A request whose byte 4 is 0 is turned away before sending. The caller's record must span
    // SYSREQ_PING_REQUEST bytes, as that many are copied.
    if (!request500 || static_cast<const uint8_t*>(request500)[4] == 0) return -1;
    return Run(__FUNCTION__, DeviceCommand{1135, kBlocking, false}, 0, request500, SYSREQ_PING_REQUEST);
}
extern "C" int MsgShowOsd(int unused, int second, int third, int fourth, const char* text) {
    (void)unused;
    struct {
        uint32_t zero, second, third, fourth;
        char text[256];
    } rec;
    static_assert(sizeof rec == 272, "OSD text");
    // Also supplies the first word, which stays 0 because the first argument is ignored.
    memset(&rec, 0, sizeof rec);
    if (!PutText(rec.text, sizeof rec.text, text)) return -1;
    rec.second = static_cast<uint32_t>(second);
    rec.third = static_cast<uint32_t>(third);
    rec.fourth = static_cast<uint32_t>(fourth);
    return Run(__FUNCTION__, DeviceCommand{1144, kBlocking, false}, 0, &rec, sizeof rec);
}
extern "C" int MsgRecordQuery(const REPLAY_QUERY_CONDITION* condition, REPLAY_QUERY_RESULT* result, int count) {
    int total = 0;
    // The total goes into a local and is discarded, so the caller receives only the result of
    // ReplayQueryEx.
    return ReplayQueryEx(condition, result, count, -1, &total);
}
