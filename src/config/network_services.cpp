// The service elements of the network section (alarm server, ADSL, dynamic
// DNS, UPnP, data card, PPTP, peer-to-peer), the section itself, and the
// status records that travel as document text.
#include <cstring>
#include <string>

#include "camcore/capability.h"
#include "config/document.h"
#include "config/sections.h"
#include "diag/log.h"
#include "util/xml_doc.h"
#include "util/xml_escape.h"

namespace camcore {
namespace cfg {
namespace {

// The data card's type; 0 when there is none.
int32_t DetectedG3Type(const char* func) {
    // Only the return value is used, so both output arguments are null. Zero and negative results
    // alike become 0, which keeps an error code from being stored or written as a card type.
    const int type = g3_get_module_type(nullptr, nullptr);
    if (type < 1) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "failed to get 3g data card vendor and prod id!\n\n");
        return 0;
    }
    return type;
}

// The section writes the detected type too, from its copy of the record.
bool G3RefreshType(uint8_t* copy, WriteCtx&) {
    // The engine passes a scratch copy of the record here, so the caller's record keeps its old
    // Type while the text shows the detected one. The return value must stay true: on false
    // ElementWrite leaves the whole element out.
    reinterpret_cast<G3Config*>(copy)->Type = DetectedG3Type("XMLGET_NetworkG3Config");
    return true;
}

// The document's Type is never taken: the card says what it is.
void G3AfterRead(uint8_t* rec, ReadCtx&) {
    // Runs after the attributes and corrections, so this value is final. If no card is detected,
    // Type becomes 0 even when the document names one.
    reinterpret_cast<G3Config*>(rec)->Type = DetectedG3Type("Network_getG3CfgByXml");
}

// Not stored: the providers on offer, for the reader's information.
void WriteDdnsTypes(std::string* out, const Field&, const uint8_t*, WriteCtx&) {
    char list[DDNS_LIST_TEXT_SIZE] = {};
    // The buffer is zeroed first, so the value comes out empty if nothing is put into it.
    GetDdnsTypeList(list, sizeof list);
    std::string value;
    AppendEscaped(&value, list, sizeof list);
    // AppendAttribute inserts its value as it stands, so the list has to be escaped before this
    // call; a raw ampersand or quote would break the document.
    AppendAttribute(out, "DdnsTypeList", value.c_str(), "\r\n");
}

}  // namespace

// Clear zeroes the record before a read, so attributes missing from the element come out as 0 or
// empty instead of keeping the caller's values.
CFG_ELEMENT(kAlarmServerConfigElement, AlarmServerConfig, "AlarmServerConfig",
    CFG_TEXT(url),
    CFG_INT(withattachment),
    CFG_TEXT(Username),
    CFG_PASSWORD(Password))
    .AfterAttrs(" />\r\n").Clear();

CFG_ELEMENT(kADSLConfigElement, ADSLConfig, "ADSLConfig",
    CFG_INT(Enable), CFG_TEXT(Username), CFG_PASSWORD(Password));

// Hook rows run in row order, which puts the provider list after the settings. The hook has no
// attribute name to look up, so a list in an incoming document is passed over.
CFG_ELEMENT(kDDNSConfigElement, DDNSConfig, "DDNSConfig",
    CFG_INT(Enable), CFG_TEXT(Server), CFG_TEXT(Domain), CFG_TEXT(Username), CFG_PASSWORD(Password),
    CFG_INT(FreshInterval),
    CFG_HOOK(WriteDdnsTypes));

CFG_ELEMENT(kUPNPConfigElement, UPNPConfig, "UPNPConfig",
    CFG_INT(Enable));

// One row list serves both elements below, so a field added here reaches both texts. WriteOnly
// keeps ReadField from storing a Type found in the document.
#define G3_ROWS                                                                                         \
    CFG_INT(Enable), CFG_INT(Type).WriteOnly(), CFG_TEXT(DialNumber), CFG_TEXT(APN), CFG_TEXT(Username), \
        CFG_PASSWORD(Password), CFG_INT(DialOption), CFG_TEXT(CenterNumber), CFG_TEXT(SMSC)

// NetworkConfig uses this element as its child, so writing the section probes the card, and
// reading it does so when a G3Config element is present.
CFG_ELEMENT(kG3ConfigElement, G3Config, "G3Config", G3_ROWS)
    .OnWrite(G3RefreshType).AfterRead(G3AfterRead);

// The sub-record writer stores the type in the caller's record itself.
CFG_ELEMENT(kG3ConfigAsGiven, G3Config, "G3Config", G3_ROWS);

#undef G3_ROWS

// Always makes the MTU check run even when the attribute is absent. A value below 1000 is
// replaced, not raised to the bound: 0 or 900 becomes 1460.
CFG_ELEMENT(kPPTPConfigElement, PPTPConfig, "PPTPConfig",
    CFG_INT(Enable), CFG_TEXT(Server), CFG_TEXT(Username), CFG_PASSWORD(Password),
    CFG_INT(MTU).Fix(1000, 1500, 1460).Always());

// The defaults are stored before the attributes are read, so a missing Enable or Type becomes 0.
// Authcode has no default and keeps what the record held.
CFG_ELEMENT(kP2PConfigElement, P2PConfig, "P2PConfig",
    CFG_INT(Enable).Default(int64_t{0}), CFG_INT(Type).Default(int64_t{0}), CFG_TEXT(Authcode));

// In mode 0 the record is zeroed and dhcpOffTime starts at 255 before the children are read. In
// other modes both steps are skipped and the record's own values are the starting point.
CFG_ELEMENT(kNetworkConfigElement, NetworkConfigNew, "NetworkConfig",
    CFG_PRESET(lan_config.dhcpOffTime, 255),
    CFG_CHILD(lan_config, kLANConfigElement),
    CFG_CHILD(wifi_config, kWIFIConfigElement),
    CFG_CHILD(wifi_ap_config, kWIFIApConfigElement),
    CFG_CHILD(alarm_server_config, kAlarmServerConfigElement),
    CFG_CHILD(adsl_config, kADSLConfigElement),
    CFG_CHILD(ddns_config, kDDNSConfigElement),
    CFG_CHILD(upnp_config, kUPNPConfigElement),
    CFG_CHILD(g3_config, kG3ConfigElement),
    CFG_CHILD(pptp_config, kPPTPConfigElement),
    CFG_CHILD(p2p_config, kP2PConfigElement))
    .ClearOnReset();

// The two lists are written only when their first byte is set, so an empty list leaves no
// attribute. The condition governs writing; ReadField does not consult it for attributes.
CFG_ELEMENT(kNetwork4GStatusElement, Network4GStatus, "Network4GStatus",
    CFG_TEXT(Manufacturer), CFG_TEXT(Model), CFG_TEXT(ICCID), CFG_TEXT(IMEI),
    CFG_TEXT(IMSI), CFG_TEXT(MSISDN), CFG_TEXT(WorkMode), CFG_TEXT(Operator),
    CFG_INT(nSvrStatus), CFG_INT(nDialStatus), CFG_INT(nSimStatus), CFG_INT(nSignalLevel),
    CFG_TEXT(IccidList).When(CFG_IF_SET(IccidList)),
    CFG_TEXT(ImsiList).When(CFG_IF_SET(ImsiList)));

// A reserved row is neither written nor read. It marks bytes as left out on purpose, so that
// Complete can tell them from a forgotten field.
CFG_ELEMENT(kWireNetworkStatusElement, WireNetworkStatus, "WIRE_NETWORK",
    CFG_TEXT(MacAddress), CFG_TEXT(IPType), CFG_TEXT(IPAddress), CFG_TEXT(Gateway), CFG_TEXT(Netmask),
    CFG_TEXT(Dns1), CFG_RESERVED(reserved), CFG_TEXT(Dns2));

CFG_ELEMENT(kWirelessNetworkStatusElement, WirelessNetworkStatus, "WIRELESS_NETWORK",
    CFG_TEXT(IPAddress), CFG_TEXT(Gateway), CFG_TEXT(Netmask), CFG_TEXT(MacAddress), CFG_TEXT(ESSID),
    CFG_TEXT(OperationMode), CFG_TEXT(Bitrate), CFG_TEXT(Frequency), CFG_TEXT(AccessPoint), CFG_TEXT(EncrptType),
    CFG_INT(LinkQuality), CFG_RESERVED(reserved), CFG_INT(SignalLevel), CFG_INT(Noise));

CFG_ELEMENT(kCloudStatusElement, CloudStatus, "CLOUD",
    CFG_INT(LoginStatus), CFG_TEXT(ID), CFG_INT(Enable), CFG_INT(Type));

}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

CFG_EXPORT_WRITER(XMLGET_NetworkConfig, NetworkConfigNew, kNetworkConfigElement)
CFG_EXPORT_READER_MODE(GetNetworkCfgByXml, NetworkConfigNew, kNetworkConfigElement)
CFG_EXPORT_READER(Network_getAlarmServerCfgByXml, AlarmServerConfig, kAlarmServerConfigElement)
CFG_EXPORT_READER(Network_getADSLCfgByXml, ADSLConfig, kADSLConfigElement)
CFG_EXPORT_READER(Network_getDDNSCfgByXml, DDNSConfig, kDDNSConfigElement)
CFG_EXPORT_READER(Network_getG3CfgByXml, G3Config, kG3ConfigElement)
CFG_EXPORT_READER(Network_getPPTPCfgByXml, PPTPConfig, kPPTPConfigElement)
CFG_EXPORT_PAIR(XMLGET_NetworkUPNPConfig, Network_getUPNPCfgByXml, UPNPConfig, kUPNPConfigElement)
CFG_EXPORT_PAIR(XMLGET_NetworkP2PConfig, Network_getP2PCfgByXml, P2PConfig, kP2PConfigElement)
CFG_EXPORT_WRITER(XMLGET_4GNetworkStatus, Network4GStatus, kNetwork4GStatusElement)

// Replies to a requesting process: passwords in the clear form (mode 0).
extern "C" char* XMLGET_NetworkAlarmServerConfig(const AlarmServerConfig* c) {
    // The text comes from malloc and belongs to the caller, who releases it with free. A null
    // record gives null.
    return WriteToHeap(kAlarmServerConfigElement, c, 0);
}
extern "C" char* XMLGET_NetworkADSLConfig(const ADSLConfig* c) { return WriteToHeap(kADSLConfigElement, c, 0); }
extern "C" char* XMLGET_NetworkDDNSConfig(const DDNSConfig* c) { return WriteToHeap(kDDNSConfigElement, c, 0); }
extern "C" char* XMLGET_NetworkPPTPConfig(const PPTPConfig* c) { return WriteToHeap(kPPTPConfigElement, c, 0); }

extern "C" char* XMLGET_NetworkG3Config(G3Config* c) {
    if (c == nullptr) return nullptr;
    // This changes the caller's record, hence the parameter without const. The element used next
    // has no write hook, so the card is probed once per call.
    c->Type = DetectedG3Type(__FUNCTION__);
    return WriteToHeap(kG3ConfigAsGiven, c, 0);
}

extern "C" void SetDefaultP2pCfg(P2PConfig* p2p) {
    if (p2p == nullptr) return;
    // Authcode is left alone, so a code already in the record survives.
    p2p->Enable = 0;
    p2p->Type = 0;
}

extern "C" int GetNetworkStatusByXml(NetworkStatusInfo* status, const char* xml) {
    if (status == nullptr) return -1;
    // Cleared before parsing, so after a failure the caller finds zeros and no old status.
    memset(status, 0, sizeof *status);
    IXML_Document* doc = xml != nullptr ? camcore::xml::Parse(xml, strlen(xml)) : nullptr;
    if (doc == nullptr) {
        CAM_ERR("xml error\r\n\n");
        return -1;
    }
    // Each group is optional and is looked up in the whole document. A missing one stays zero, and
    // the result is 0 even when none is found.
    if (IXML_Element* e = FindFirst(doc, "WIRE_NETWORK")) Read(kWireNetworkStatusElement, e, &status->wire_network);
    if (IXML_Element* e = FindFirst(doc, "CLOUD")) Read(kCloudStatusElement, e, &status->cloud);
    if (IXML_Element* e = FindFirst(doc, "WIRELESS_NETWORK"))
        Read(kWirelessNetworkStatusElement, e, &status->wireless_network);
    // The elements belong to the document, so it can be freed only after the last Read.
    ixmlDocument_free(doc);
    return 0;
}

extern "C" int GetNetworkCfgFromXML(const char* path, NetworkConfigNew* config, int mode) {
    if (path == nullptr || path[0] == '\0' || config == nullptr) return -1;
    // Cleared in every mode, so nothing the caller held survives. In a mode other than 0 the
    // section's presets are skipped too, and dhcpOffTime starts at 0, not 255.
    memset(config, 0, sizeof *config);
    std::string text;
    if (ReadDocumentFile(path, &text) != 0) {
        CAM_ERR("can not read config file\r\n\n");
        return -1;
    }
    IXML_Document* doc = camcore::xml::Parse(text);
    if (doc == nullptr) {
        CAM_ERR("ixmlParseBuffer error, cfgname=%s\r\n\n", path);
        return -1;
    }
    IXML_Element* node = FindFirst(doc, "NetworkConfig");
    if (node == nullptr) {
        CAM_ERR("xmlDocument_getElementsByTagName(NetworkConfig) return NULL!\n\n");
    } else {
        Read(kNetworkConfigElement, node, config, mode);
    }
    ixmlDocument_free(doc);
    // The document is already freed here; node is only compared with null, not followed.
    return node != nullptr ? 0 : -1;
}
