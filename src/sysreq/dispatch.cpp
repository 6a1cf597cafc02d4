// The system server's answers to configuration reads: one table row per
// command (section, record range, document writer, refresh), one walker.
#include <arpa/inet.h>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "camcore/ipc.h"
#include "camcore/net.h"
#include "camcore/sysreq_requests.h"
#include "diag/log.h"

namespace {

// Answers configuration reads by finding the table row for a command, refreshing values that
// change outside the shared configuration, then putting the row's record, or a text document made
// from it, into the requester's slot. The section dispatchers and SysReqDispatch go through
// Dispatch, which looks the row up by command and section, while the named handlers take their own
// row straight to Answer. Refreshes write into the shared configuration before the record is taken
// from it, so that order has to stay. The message record brings the request in and carries length
// and result back.
enum Section { kSystem, kNetwork, kServer, kMedia, kStream, kPlatform, kGB28181, kRecord, kAlarm };
// Work done before the record is read; kDefaults is the exception, as it swaps the live
// configuration for an altered private copy.
enum Refresh { kNone, kDzoom, kWired, kWireless, kDefaults, kMediaPrint };

using Writer = char* (*)(const void* record);

// A row describes its record by position only: offset and bytes must match the layout of
// GlobalConfig, and nothing here checks them against the writer's type.
struct ReadRow {
    int cmd;
    Section section;
    // Lookup key for FindHandler, so it must be spelled exactly like the handler function.
    const char* handler;
    unsigned offset;  // in GlobalConfig
    // Length of the raw form only; a document's length is measured from its text.
    unsigned bytes;
    Writer writer;    // null: the document form is not served yet
    Refresh refresh;
};

// The writer is a template argument, so each use yields a real function with the Writer signature.
// Casting the typed writers to Writer instead and calling them would be undefined behaviour.
template <class T, char* (*W)(const T*)>
char* Doc(const void* p) {
    return W(static_cast<const T*>(p));
}
// Needs its own wrapper because Doc only fits writers that take a single argument.
char* UserDocPlain(const void* p) { return XMLGET_UserConfig(static_cast<const UserConfig*>(p), 0); }
// The modem writer takes a writable record: it gets a copy.
char* G3Doc(const void* p) {
    G3Config c;
    memcpy(&c, p, sizeof c);
    return XMLGET_NetworkG3Config(&c);
}

// The four FTP servers, written from a private copy of the record.
char* FtpDoc(const void* p) {
    FTPConfig list[SERVER_FTP_COUNT];
    memcpy(list, p, sizeof list);
    return XMLGET_FtpConfig(list);
}

// Pairs a writer with its record type; naming the wrong type for a writer fails to compile.
#define W(T, fn) &Doc<T, fn>

// The command table.
const ReadRow kRows[] = {
    {200, kSystem, "SystemGetSystemConfig", 0, 8520, W(SystemConfig, XMLGET_SystemConfig), kDzoom},
    {201, kSystem, "SystemGetPTZConfig", 0, 6796, W(PTZConfig, XMLGET_PTZConfig), kDzoom},
    {202, kSystem, "SystemGetTimeConfig", 6796, 120, W(TimeConfig, XMLGET_TimeConfig), kNone},
    {203, kSystem, "SystemGetUserConfig", 6916, 1204, &UserDocPlain, kNone},
    {204, kSystem, "SystemGetLogConfig", 8120, 304, W(SystemLogConfig, XMLGET_SyslogConfig), kNone},
    {205, kSystem, "SystemGetMiscConfig", 8424, 32, W(MiscConfig, XMLGET_SysMiscConfig), kNone},
    {206, kSystem, "SystemGetMaintainConfig", 8456, 12, W(MaintainConfig, XMLGET_SysMaintainConfig), kNone},
    {207, kSystem, "SystemGetAlowIpConfig", 8468, 24, W(AlowIpConfig, XMLGET_SysAlowIpConfig), kNone},
    {208, kSystem, "SystemGetAlarmClockConfig", 8492, 28, W(AlarmClockConfig, XMLGET_SysAlarmClockConfig), kNone},
    {210, kSystem, "SystemGetPTZDzoomConfig", 6788, 8, W(DZoomConfig, XMLGET_PTZDzoomConfig), kDzoom},
    {300, kNetwork, "NetworkGetNetworkConfig", 15788, 5360, W(NetworkConfigNew, XMLGET_NetworkConfig), kWired},
    {305, kNetwork, "NetworkGetLANConfig", 15788, 412, W(LANConfig, XMLGET_NetworkLANConfig), kWired},
    {306, kNetwork, "NetworkGetWIFIConfig", 16200, 1068, W(WIFIConfig, XMLGET_NetworkWIFIConfig), kWireless},
    {310, kNetwork, "NetworkGetADSLConfig", 17268, 68, W(ADSLConfig, XMLGET_NetworkADSLConfig), kNone},
    {311, kNetwork, "NetworkGetDDNSConfig", 17336, 1032, W(DDNSConfig, XMLGET_NetworkDDNSConfig), kNone},
    {312, kNetwork, "NetworkGetUPNPConfig", 18368, 4, W(UPNPConfig, XMLGET_NetworkUPNPConfig), kNone},
    {313, kNetwork, "NetworkGetG3Config", 18372, 876, &G3Doc, kNone},
    {314, kNetwork, "NetworkGetPPTPConfig", 19248, 776, W(PPTPConfig, XMLGET_NetworkPPTPConfig), kNone},
    {315, kNetwork, "NetworkGetP2PConfig", 20024, 24, W(P2PConfig, XMLGET_NetworkP2PConfig), kNone},
    {316, kNetwork, "NetworkGetWIFIApConfig", 20048, 888, W(WIFIApConfig, XMLGET_NetworkWIFIApConfig), kNone},
    {317, kNetwork, "NetworkGetAlarmServerConfig", 20936, 212,
     W(AlarmServerConfig, XMLGET_NetworkAlarmServerConfig), kNone},
    {337, kNetwork, "NetworkGetDefaultLANConfig", 15788, 412, W(LANConfig, XMLGET_NetworkLANConfig), kDefaults},
    {400, kServer, "ServerGetServerConfig", 8520, 5252, W(ServerConfig, XMLGET_ServerConfig), kNone},
    {401, kServer, "ServerGetFTPConfig", 8520, 2352, &FtpDoc, kNone},
    {402, kServer, "ServerGetSMTPConfig", 10872, 2900, W(SMTPList, XMLGET_SmtpConfig), kNone},
    {500, kMedia, "MediaGetMediaConfig", 21648, 2344, W(MediaConfig, XMLGET_MediaConfig), kMediaPrint},
    {501, kMedia, "MediaGetVideoConfig", 21648, 2272, W(VideoConfig, XMLGET_VideoConfig), kNone},
    {502, kMedia, "MediaGetAudioConfig", 23920, 72, W(AudioConfig, XMLGET_AudioConfig), kNone},
    {503, kMedia, "MediaGetVideoEncode", 21808, 424, W(VideoEncode, XMLGET_VideoEncodeConfig), kNone},
    {504, kMedia, "MediaGetVideoCapture", 21648, 160, W(VideoCapture, XMLGET_VideoCaptureConfig), kNone},
    {505, kMedia, "MediaGetVideoOverlayConfig", 22240, 280, W(VideoOverlay, XMLGET_VideoOverlayConfig), kNone},
    {506, kMedia, "MediaGetVideoJpegEncode", 22232, 8, W(VideoJpegConfig, XMLGET_VideoJpegEncodeConfig), kNone},
    {507, kMedia, "MediaGetAudioCapture", 23920, 28, W(AudioCapture, XMLGET_AudioCaptureConfig), kNone},
    {508, kMedia, "MediaGetAudioEncode", 23948, 44, W(AudioEncode, XMLGET_AudioEncodeConfig), kNone},
    {509, kMedia, "MediaGetVideoMaskConfig", 22520, 128, W(VideoMask, XMLGET_VideoMaskConfig), kNone},
    {510, kMedia, "MediaGetVideoROIConfig", 22648, 68, W(VideoROI, XMLGET_VideoROIConfig), kNone},
    {511, kMedia, "MediaGetVideoUserOverlayConfig", 22716, 1160,
     W(VideoUserOverlay, XMLGET_VideoUserOverlayConfig), kNone},
    {512, kMedia, "MediaGetVideoYuvConfig", 23876, 44, W(VideoYuv, XMLGET_VideoYuvConfig), kNone},
    {600, kStream, "StreamGetStreamConfig", 13772, 764, W(MediaStreamConfig, XMLGET_MediaStreamConfig), kNone},
    {650, kPlatform, "PlatformGetConfig", 14536, 288, W(PlatformConfig, XMLGET_PlatformConfig), kNone},
    {680, kGB28181, "GB28181GetConfig", 21148, 436, W(GB28181Config, XMLGET_GB28181Config), kNone},
    {700, kRecord, "RecordGetRecordConfig", 14824, 964, W(RecordConfig, XMLGET_RecordConfig), kNone},
    {800, kAlarm, "AlarmGetAlarmConfig", 23992, 6648, W(AlarmConfig, XMLGET_AlarmConfig), kNone},
    {801, kAlarm, "AlarmGetInputConfig", 26512, 2116, W(InputAlarm, XMLGET_InputAlarmConfig), kNone},
    {802, kAlarm, "AlarmGetMotionDetectConfig", 28628, 928, W(MotionDetectAlarm, XMLGET_MDAlarmConfig), kNone},
    {803, kAlarm, "AlarmGetVideoCoverConfig", 29624, 248, W(VideoCoverAlarm, XMLGET_VCAlarmConfig), kNone},
    {804, kAlarm, "AlarmGetVideoLostConfig", 29556, 68, W(VideoLostAlarm, XMLGET_VlAlarmConfig), kNone},
    {805, kAlarm, "AlarmGetSFConfig", 29872, 44, W(StorageFullAlarm, XMLGET_SFAlarmConfig), kNone},
    {806, kAlarm, "AlarmGetAudioConfig", 26496, 16, W(AudioAlarm, XMLGET_AudioAlarmConfig), kNone},
    {807, kAlarm, "AlarmGetVideoGate", 24484, 500, W(VideoGateAlarm, XMLGET_VideoGateAlarmConfig), kNone},
    {808, kAlarm, "AlarmGetPd", 23992, 492, W(PdAlarm, XMLGET_PdAlarmConfig), kNone},
    {809, kAlarm, "AlarmGetOutputConfig", 29916, 420, W(OutPutAlarm, XMLGET_OutputAlarmConfig), kNone},
    {810, kAlarm, "AlarmGetFd", 25500, 268, W(FaceDetectAlarm, XMLGET_FdAlarmConfig), kNone},
    {811, kAlarm, "AlarmGettemp_humidity", 30336, 100, W(TempHumidityAlarm, XMLGET_temp_humidityAlarmConfig), kNone},
    {813, kAlarm, "AlarmGetLpr", 25768, 232, W(LprAlarm, XMLGET_LprAlarmConfig), kNone},
    {814, kAlarm, "AlarmGetRegionAi", 24984, 516, W(VideoRegionAiAlarm, XMLGET_RegionAiAlarmConfig), kNone},
    {815, kAlarm, "AlarmGetSMS", 30436, 204, W(SMSAlarm, XMLGET_SMSAlarmConfig), kNone},
    {816, kAlarm, "AlarmGetFlameAndFlumes", 26000, 496, W(FlameAndFlumesAlarm, XMLGET_FlameAndFlumesAlarmConfig), kNone},
};

// Both command and section must match, so a section's dispatcher refuses a command that belongs to
// another section.
const ReadRow* Find(int cmd, Section s) {
    for (const ReadRow& r : kRows)
        if (r.cmd == cmd && r.section == s) return &r;
    return nullptr;
}
// Matches the whole name, case included; a null result makes the handler return -1.
const ReadRow* FindHandler(const char* name) {
    for (const ReadRow& r : kRows)
        if (strcmp(r.handler, name) == 0) return &r;
    return nullptr;
}

constexpr const char* kDzoomFlag = "/tmp/flag.dzoom.setting";

void Dotted(uint32_t addr, char* field) {
    char text[64];
    get_ip_str(addr, text, sizeof text);
    memset(field, 0, 64);
    snprintf(field, 64, "%s", text);
}

// Refreshes write a copy back through the sequence word, so readers that
// copy with ShmConfigCopy never see them half done.
void RefreshWired(GlobalConfig* g) {
    // Changes go into a private copy, and the section is published once at the end.
    LANConfig lan = g->network_config.lan_config;
    if (lan.DHCP) {
        uint32_t ip = net_get_ifaddr("eth0");
        // All ones stands for no address here; the stored address, mask, gateway and DNS servers
        // then stay as they are.
        if (ip != 0xFFFFFFFFu) {
            Dotted(ip, lan.IPAddress);
            Dotted(net_get_netmask("eth0"), lan.Netmask);
            Dotted(net_get_gateway_by_ifname("eth0"), lan.Gateway);
            // Separate buffers, so a failed query leaves the stored DNS servers untouched.
            char d1[64] = "", d2[64] = "";
            if (net_get_two_dns(d1, sizeof d1, d2, sizeof d2) == 0) {
                memcpy(lan.DNS1, d1, sizeof d1);
                memcpy(lan.DNS2, d2, sizeof d2);
            }
        }
    }
    // Outside the DHCP branch: the hardware address is refreshed for fixed addresses too.
    uint8_t mac[6];
    if (net_get_hwaddr("eth0", mac) == 0)
        format_mac_addr_from_digit_to_string(mac, 6, lan.MacAddress, sizeof lan.MacAddress);
    ShmConfigWrite(offsetof(GlobalConfig, network_config.lan_config), &lan, sizeof lan);
}

// Unlike the wired refresh, this returns without writing when DHCP is off or there is no address,
// and it leaves DNS and the hardware address alone.
void RefreshWireless(GlobalConfig* g) {
    WIFIConfig w = g->network_config.wifi_config;
    if (w.DHCP <= 0) return;
    const char* name = net_get_wireless_name();
    uint32_t ip = net_get_ifaddr(name);
    if (ip == 0xFFFFFFFFu) return;
    Dotted(ip, w.IPAddress);
    Dotted(net_get_netmask(name), w.Netmask);
    Dotted(net_get_gateway_by_ifname(name), w.Gateway);
    ShmConfigWrite(offsetof(GlobalConfig, network_config.wifi_config), &w, sizeof w);
}

// The slot the reply goes to must be a whole slot of the segment.
bool SlotOk(const SystemMsgBuf* m, size_t length) {
    // The mask tests alignment only while SYSMSG_SLOT_BYTES is a power of two. The sign is tested
    // before the cast, which would turn a negative offset into a huge one, and the sum is made in
    // 64 bits so that an offset near the top of int cannot wrap.
    return m->offset >= 0 && (m->offset & (SYSMSG_SLOT_BYTES - 1)) == 0 && length <= SYSMSG_SLOT_BYTES &&
           static_cast<uint64_t>(m->offset) + SYSMSG_SLOT_BYTES <= ShmCurrentSize();
}

// Resets the length as well, so a failed reply announces no data. The message must not be null.
int Fail(SystemMsgBuf* m) {
    m->length = 0;
    m->result = -1;
    return -1;
}

// The return value repeats m->result, except for a null message, where there is no record to fill
// in.
int Answer(const ReadRow& row, SystemMsgBuf* m) {
    if (!m) return -1;
    GlobalConfig* g = GetShmConfig();
    if (!g) return Fail(m);
    // Has to run before the record is used below, since the row's range may cover the fields being
    // refreshed.
    switch (row.refresh) {
    case kDzoom: {
        int zoom[2];
        // The return value can be ignored because both numbers are filled in even when the flag
        // file is missing, as 1 and 1.
        ReadDzoomCfg(zoom);
        ShmConfigWrite(offsetof(GlobalConfig, system_config.ptz_config.dzoom_config), zoom, sizeof zoom);
        break;
    }
    case kWired: RefreshWired(g); break;
    case kWireless: RefreshWireless(g); break;
    case kMediaPrint: ShowMediaConfig(&g->media_config, 1); break;
    case kNone:
    case kDefaults: break;
    }
    // Stays null except for kDefaults, so the free at the end is harmless for the other rows.
    GlobalConfig* copy = nullptr;
    const char* base = reinterpret_cast<const char*>(g);
    if (row.refresh == kDefaults) {
        // No default configuration in the library yet: the live one with the
        // factory address, as when the defaults cannot be had.
        copy = static_cast<GlobalConfig*>(malloc(sizeof(GlobalConfig)));
        if (!copy) return Fail(m);
        memcpy(copy, g, sizeof *copy);
        // Clearing the whole field keeps the tail of the live address out of the raw form.
        memset(copy->network_config.lan_config.IPAddress, 0, 64);
        strcpy(copy->network_config.lan_config.IPAddress, "192.168.0.123");
        // The copy has the same layout, so the row's offset applies to it unchanged.
        base = reinterpret_cast<const char*>(copy);
    }
    const void* record = base + row.offset;
    int r = 0;
    // A nonzero flag asks for the document, zero for the raw bytes of the record.
    if (m->flag != 0) {
        char* text = row.writer ? row.writer(record) : nullptr;
        if (!text) {
            if (!row.writer) CAM_ERR("cmd %d: document form not served yet\n\n", row.cmd);
            r = -1;
        } else {
            // The terminator is neither counted nor written, so the requester has to go by length
            // to find the end of the text.
            size_t n = strlen(text);
            if (!SlotOk(m, n) || ShmWrite(m->offset, text, static_cast<int>(n)) != 0) r = -1;
            else m->length = static_cast<int>(n);
            // The writer's text belongs to this function and is released whether or not it reached
            // the slot.
            free(text);
        }
    } else if (!SlotOk(m, row.bytes) || ShmWrite(m->offset, record, static_cast<int>(row.bytes)) != 0) {
        r = -1;
    } else {
        m->length = static_cast<int>(row.bytes);
    }
    // Only now, because record may point into the copy until the slot has been written.
    free(copy);
    if (r != 0) return Fail(m);
    m->result = 0;
    return 0;
}

// Logs under the caller's name fn. An unknown command returns -1 and leaves the message as it
// came, while a failure inside Answer sets its length and result.
int Dispatch(const char* fn, Section s, SystemMsgBuf* m) {
    if (!m) return -1;
    if (s == kSystem) CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "pMsg->cmd=%d\n\n", m->cmd);
    else if (s != kMedia) CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "cmd = %d\n\n", m->cmd);
    const ReadRow* row = Find(m->cmd, s);
    if (!row) {
        if (s == kAlarm) CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "Got undefined msg, cmd=%d\n\n", m->cmd);
        else CAM_LOG_AS(fn, DEBUG_LEVEL_ERROR, "Got undifined msg, cmd=%d\n\n", m->cmd);
        return -1;
    }
    return Answer(*row, m);
}

}  // namespace

// Returns how many numbers were read, 0 to 2, and puts 1 in place of a missing one: "3:2" gives 3,
// 2 and returns 2; "5" gives 5, 1 and returns 1; no file gives 1, 1 and returns 0. A null pointer
// returns -1.
extern "C" int ReadDzoomCfg(int* dzoom) {
    if (!dzoom) return -1;
    int v[2] = {1, 1};
    int n = 0;
    if (FILE* f = fopen(kDzoomFlag, "r")) {
        char text[256] = "";
        // Reads at most 255 bytes, which leaves room for the terminator sscanf needs.
        size_t got = fread(text, 1, sizeof text - 1, f);
        text[got] = '\0';
        fclose(f);
        n = sscanf(text, "%d:%d", &v[0], &v[1]);
        // sscanf returns EOF, a negative value, for empty text; callers see that as nothing read.
        if (n < 0) n = 0;
    }
    dzoom[0] = v[0];
    dzoom[1] = v[1];
    return n;
}

// Pairs each exported dispatcher with the one section it serves; a new section needs an entry here
// and in kBySection.
#define DISPATCHERS(X)                           \
    X(ProcGetSystemConfig, kSystem)              \
    X(ProcGetNetworkConfig, kNetwork)            \
    X(ProcGetServerConfig, kServer)              \
    X(ProcGetMediaConfig, kMedia)                \
    X(ProcGetStreamConfig, kStream)              \
    X(ProcGetPlatformConfig, kPlatform)          \
    X(ProcGetGB28181Config, kGB28181)            \
    X(ProcGetRecordConfig, kRecord)              \
    X(ProcGetAlarmConfig, kAlarm)

// The stringised function name becomes the name its log lines appear under.
#define DEFINE_DISPATCHER(fn, s) \
    extern "C" int fn(SystemMsgBuf* msg) { return Dispatch(#fn, s, msg); }
DISPATCHERS(DEFINE_DISPATCHER)

// Each handler answers its own row, whatever command the record carries.
#define DEFINE_HANDLER(fn)                                  \
    extern "C" int fn(SystemMsgBuf* msg) {                  \
        static const ReadRow* row = FindHandler(#fn);       \
        return row ? Answer(*row, msg) : -1;                \
    }
SYSREQ_READ_HANDLERS(DEFINE_HANDLER)

extern "C" int SysReqDispatch(SystemMsgBuf* msg) {
    if (!msg) return -1;
    // The search order does not affect the answer, since no command number appears twice in the
    // table.
    static const Section kBySection[] = {kSystem, kNetwork, kServer, kMedia, kStream,
                                         kPlatform, kGB28181, kRecord, kAlarm};
    // Find only picks the section here; Dispatch looks the row up again and does the logging.
    for (Section s : kBySection)
        if (Find(msg->cmd, s)) return Dispatch("SysReqDispatch", s, msg);
    CAM_ERR("Got undifined msg, cmd=%d\n\n", msg->cmd);
    return -1;
}
