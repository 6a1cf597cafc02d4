// The platform, GB28181 and stream-access sections, and the test web sites
// element.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "config/record_schedule.h"
#include "config/sections.h"
#include "diag/log.h"
#include "util/file_io.h"
#include "util/xml_escape.h"

namespace camcore {
namespace cfg {
namespace {

const char kPlatRegResultFile[] = "/tmp/flag_plat_reg_result";

// The platform client's status record, when it left one whole.  Its texts
// come from another process: each is bounded by its field.
void WriteRegStatus(std::string* out, const Field&, const uint8_t*, WriteCtx&) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The type is then
    // checked on the open descriptor, so the file checked is the same one that is read. O_CLOEXEC
    // keeps the descriptor out of programs started later.
    const int fd = open(kPlatRegResultFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // No file means no status to report: the attributes are left out without a message.
    if (fd < 0) return;
    PlatformRegResult r;
    struct stat st;
    // Starting at -1 sends a failed fstat and a file of another type down the same path as a short
    // read.
    ssize_t n = -1;
    // Not a regular file (a FIFO, a device): nothing a status could be.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ReadFull(fd, &r, sizeof r);
    close(fd);
    // The record is not initialised, so after a short read its tail would be leftover stack bytes,
    // and these must not reach the document. A longer file passes, with its first sizeof r bytes
    // used.
    if (n != static_cast<ssize_t>(sizeof r)) {
        CAM_LOG_AS("XMLGET_PlatformConfig", DEBUG_LEVEL_ERROR, "read failed.\n\n");
        return;
    }
    char num[16];
    snprintf(num, sizeof num, "%d", r.RegResult);
    AppendAttribute(out, "RegResult", num, "\r\n");
    // The two texts are escaped straight into the output, so their names and quotes are written by
    // hand here; AppendAttribute would need a string escaped beforehand.
    out->append("PlatDevID=\"");
    AppendEscaped(out, r.PlatDevID, sizeof r.PlatDevID);
    out->append("\"\r\nreservedInfo=\"");
    AppendEscaped(out, r.reservedInfo, sizeof r.reservedInfo);
    out->append("\"\r\n");
}

// This element must not clear the record: it is read into the one that PlatformConfig has just
// zeroed and given its presets, and a clear here would lose them. The status hook does not look at
// the password mode, so its attributes go into text written for a reply and for the file alike.
// Having no name, the hook stores nothing on a read.
CFG_ELEMENT(kKorvexElement, PlatformConfig, "KorvexConfig",
    CFG_INT(Enable),
    CFG_TEXT(Server),
    CFG_INT(Port),
    CFG_TEXT(Username),
    CFG_PASSWORD(Password),
    CFG_INT(PlayTone),
    CFG_INT(InRingTimes),
    CFG_INT(reserved),
    CFG_INT(keyPressTimeLen),
    CFG_TEXT(FileName),
    CFG_HOOK(WriteRegStatus),
    CFG_RESERVED(unused150),
    CFG_RESERVED(unused155),
    CFG_RESERVED(unused286));

// The first child whose name holds "Config" carries the settings, whatever
// the rest of its name (the writer's is KorvexConfig).
void PlatformAfterRead(uint8_t* rec, ReadCtx& ctx) {
    // The child row of the section is write-only, so ReadChildren passes it by and this loop is
    // what reads the settings. Without a matching child the section's presets stand.
    for (IXML_Node* c = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node*>(ctx.node)); c != nullptr;
         c = ixmlNode_getNextSibling(c)) {
        // Text nodes, such as the line breaks between elements, are skipped. The match is
        // case-sensitive and may fall anywhere in the name.
        if (ixmlNode_getNodeType(c) != eELEMENT_NODE || strstr(ixmlNode_getNodeName(c), "Config") == nullptr)
            continue;
        // The child describes the same record, so rec is passed on without an offset. Returning at
        // once keeps a later matching child from overwriting this one.
        Read(kKorvexElement, reinterpret_cast<IXML_Element*>(c), rec, ctx.mode);
        return;
    }
}

// Runs when a GB28181 child has been found and before its attributes are read. It leaves the
// record untouched.
void Gb28181BeforeRead(uint8_t*, ReadCtx&) { CAM_LOG_AS("GetGB28181CfgByXml", DEBUG_LEVEL_INFO, "found GB28181 tag\n\n"); }

// The passwords are held escaped, as the GB28181 client takes them.
CFG_ELEMENT(kGb28181Element, GB28181Config, "GB28181",
    CFG_INT(Enable),
    CFG_INT(nstreams),
    CFG_INT(nChannelNum),
    CFG_TEXT(hcId),
    CFG_TEXT(hcIp),
    CFG_TEXT(hcName),
    CFG_ESCAPED_TEXT(hcPwd),
    CFG_INT(hcPort),
    CFG_TEXT(lcId),
    CFG_TEXT(lcName),
    CFG_ESCAPED_TEXT(lcPwd),
    CFG_INT(lcPort),
    CFG_TEXT(camId),
    CFG_TEXT(alarmId),
    CFG_TEXT(deviceName),
    CFG_RESERVED(unused404))
    .BeforeRead(Gb28181BeforeRead);

// A wrapper without attributes of its own: the masks are stored directly in the TimeSpanCfg given
// for RtmpCfg. With FirstWins a second mask child is ignored; otherwise it would be read over the
// first.
CFG_ELEMENT(kRtmpCfgElement, TimeSpanCfg, "RtmpCfg",
    CFG_SAME(kScheduleMasksElement).FirstWins());

// Attributes one space apart, in groups of a line each.
CFG_ELEMENT(kStreamAccessElement, MediaStreamConfig, "StreamAccess",
    CFG_INT(Auth), CFG_INT(VideoPort), CFG_INT(RTPOverRTSP), CFG_INT(enable_rtsp),
    CFG_LITERAL("\r\n"),
    CFG_INT(enable_onvif), CFG_INT(enable_web), CFG_INT(OnvifAuth), CFG_INT(WEBPort), CFG_INT(httpsPort),
    CFG_INT(h5Port), CFG_TEXT(httpsCertificate), CFG_TEXT(httpsKey),
    CFG_LITERAL("\r\n"),
    CFG_INT(enable_comm), CFG_INT(PTZPort),
    CFG_LITERAL("\r\n"),
    CFG_INT(enable_hik), CFG_INT(hik_port), CFG_INT(hik_auth),
    CFG_LITERAL("\r\n"),
    CFG_INT(enable_dh), CFG_INT(dh_port), CFG_INT(dh_auth),
    CFG_LITERAL("\r\n"),
    CFG_INT(enable_tst),
    CFG_LITERAL("\r\n"),
    CFG_INT(enable_rtmp), CFG_INT(rtmp_port), CFG_INT(streamno), CFG_INT(rtmp_type), CFG_TEXT(rtmp_server),
    CFG_TEXT(rtmp_appname), CFG_TEXT(rtmp_streamid),
    CFG_LITERAL("\r\n"),
    CFG_INT(Multicast0_enable), CFG_INT(Multicast0_port), CFG_INT(Multicast0_IP),
    CFG_INT(Multicast1_enable), CFG_INT(Multicast1_port), CFG_INT(Multicast1_IP),
    CFG_CHILD(rtmp_schedule, kRtmpCfgElement).FirstWins())
    .Open(" ").Sep(" ");

// The reduced text for device search replies.
CFG_ELEMENT(kStreamSearchAccessElement, MediaStreamConfig, "StreamAccess",
    CFG_INT(Auth), CFG_INT(VideoPort), CFG_INT(RTPOverRTSP), CFG_INT(enable_rtsp),
    CFG_LITERAL("\r\n"),
    CFG_INT(enable_web), CFG_INT(WEBPort),
    CFG_LITERAL("\r\n"),
    CFG_INT(enable_comm), CFG_INT(PTZPort),
    CFG_LITERAL("\r\n"))
    .Open(" ").Sep(" ");

// Uses the tag names of the full section around the reduced child, so the nesting is the same and
// only attributes are fewer.
CFG_ELEMENT(kStreamSearchElement, MediaStreamConfig, "MediaStreamConfig",
    CFG_SAME(kStreamSearchAccessElement));

}  // namespace

// Clear does not depend on the mode, so a read starts from zeros and these presets.
// keyPressTimeLen, for example, stays 500 unless the settings child carries another value.
CFG_ELEMENT(kPlatformSectionElement, PlatformConfig, "PlatformConfig",
    CFG_PRESET(InRingTimes, 1),
    CFG_PRESET(reserved, 1),
    CFG_PRESET(keyPressTimeLen, 500),
    CFG_SAME(kKorvexElement).WriteOnly())
    .Clear().AfterRead(PlatformAfterRead);

// Without a GB28181 child the record is left all zero. FirstWins ignores a second child that would
// otherwise be read over the first.
CFG_ELEMENT(kGB28181SectionElement, GB28181Config, "GB28181Config",
    CFG_SAME(kGb28181Element).FirstWins())
    .Clear();

// Reset mode starts from the defaults; merge mode keeps the record.
CFG_ELEMENT(kMediaStreamSectionElement, MediaStreamConfig, "MediaStreamConfig",
    CFG_PRESET(enable_rtsp, 1), CFG_PRESET(Auth, 1), CFG_PRESET(RTPOverRTSP, 1), CFG_PRESET(VideoPort, 554),
    CFG_PRESET(enable_comm, 1), CFG_PRESET(PTZPort, 8091), CFG_PRESET(enable_onvif, 1), CFG_PRESET(enable_web, 1),
    CFG_PRESET(WEBPort, 80), CFG_PRESET(httpsPort, 443), CFG_PRESET(h5Port, 12351), CFG_PRESET(enable_hik, 1),
    CFG_PRESET(hik_port, 8000), CFG_PRESET(enable_dh, 1), CFG_PRESET(dh_port, 37777), CFG_PRESET(rtmp_port, 1935),
    CFG_PRESET(rtmp_schedule.day0, TIMESPAN_ALL_HOURS), CFG_PRESET(rtmp_schedule.day1, TIMESPAN_ALL_HOURS),
    CFG_PRESET(rtmp_schedule.day2, TIMESPAN_ALL_HOURS), CFG_PRESET(rtmp_schedule.day3, TIMESPAN_ALL_HOURS),
    CFG_PRESET(rtmp_schedule.day4, TIMESPAN_ALL_HOURS), CFG_PRESET(rtmp_schedule.day5, TIMESPAN_ALL_HOURS),
    CFG_PRESET(rtmp_schedule.day6, TIMESPAN_ALL_HOURS),
    CFG_SAME(kStreamAccessElement))
    .ClearOnReset();

CFG_ELEMENT(kTestWebSiteElement, TestWebSiteConfig, "WEBSITE",
    CFG_TEXT(website_name1),
    CFG_TEXT(website_name2),
    CFG_TEXT(website_name3),
    CFG_TEXT(website_name4));

// The element has internal linkage, so this function is the way to it from other source files.
const Element& StreamSearchElement() { return kStreamSearchElement; }

}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

CFG_EXPORT_READER(GetPlatformCfgByXml, PlatformConfig, kPlatformSectionElement)
CFG_EXPORT_PAIR(XMLGET_GB28181Config, GetGB28181CfgByXml, GB28181Config, kGB28181SectionElement)
CFG_EXPORT_WRITER(XMLGET_MediaStreamConfig, MediaStreamConfig, kMediaStreamSectionElement)
CFG_EXPORT_READER_MODE(GetMediaStreamCfgByXml, MediaStreamConfig, kMediaStreamSectionElement)
CFG_EXPORT_WRITER(XMLGET_MediaStreamConfig_ForSearch, MediaStreamConfig, StreamSearchElement())
CFG_EXPORT_WRITER(XMLGET_TestWebSiteConfig, TestWebSiteConfig, kTestWebSiteElement)

// Replies carry the password in the clear (mode 0), files enciphered.
extern "C" char* XMLGET_PlatformConfig(const PlatformConfig* config) {
    return WriteToHeap(kPlatformSectionElement, config, 0);
}
