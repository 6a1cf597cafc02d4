// The link elements of the network section: the wired LAN, the wireless
// client and access point with their encryption and ping watch, and the
// wireless name conversions.
#include <cstring>
#include <string>

#include "camcore/charset.h"
#include "config/sections.h"
#include "diag/log.h"
#include "util/xml_escape.h"

namespace camcore {
namespace cfg {
namespace {

void LanAfterRead(uint8_t* rec, ReadCtx&) {
    // The hook only logs; the record is left as the rows filled it.
    const LANConfig* l = reinterpret_cast<const LANConfig*>(rec);
    // Bounded: a merge read keeps texts that came raw from another process.
    CAM_LOG_AS("Network_getLANCfgByXml", DEBUG_LEVEL_INFO,
               "DHCP %d dhcpOffTime %d, ONVIF ALLNET %d, %.63s:%.63s:%.63s, MAC %.17s, DNS %.63s %.63s, hostname "
               "%.63s, mtu %u\n\n",
               l->DHCP, l->dhcpOffTime, l->ALLNET, l->IPAddress, l->Netmask, l->Gateway, l->MacAddress, l->DNS1,
               l->DNS2, l->hostname, l->MTU);
}

// The stored UTF-8 name as GB2312, for readers that know only that form.
void WriteEssidGb(std::string* out, const Field& f, const uint8_t* rec, WriteCtx&) {
    // The spare zero byte ends a name that fills the whole field, which the conversion needs to
    // find its end.
    char utf8[sizeof(WIFIConfig::ESSID) + 1] = {};
    memcpy(utf8, rec + f.offset, f.size);
    char gb[CODEC_STR_OUT_SIZE] = {};
    str_utf8_2_gb2312(utf8, gb);
    std::string value;
    // A network name may contain characters such as & or a quote, which cannot stand raw in an
    // attribute value.
    AppendEscaped(&value, gb, sizeof gb);
    AppendAttribute(out, f.name, value.c_str(), f.post != nullptr ? f.post : "\r\n");
}

// The GB2312 name converted into a scratch buffer, then cut to the field on
// a character boundary.
void ReadEssidGb(const Field& f, uint8_t* rec, const std::string& value, ReadCtx&) {
    // The scratch is separate from the field because conversion can lengthen the name: a Chinese
    // character takes two bytes in GB2312 and usually three in UTF-8.
    char utf8[CODEC_STR_OUT_SIZE] = {};
    str_gb2312_2_utf8(value.c_str(), utf8, sizeof utf8);
    size_t n = strnlen(utf8, sizeof utf8);
    if (n > f.size - 1) {
        // utf8[n] is the first byte to be dropped. If it is a continuation byte, the cut falls
        // inside a character, and n steps back to that character's first byte. With room for 32
        // bytes and a three-byte character at 30 to 32, utf8[32] is a continuation byte, so n ends
        // at 30 and the character is left out whole.
        n = f.size - 1;
        while (n > 0 && (static_cast<uint8_t>(utf8[n]) & 0xC0) == 0x80) --n;
    }
    // As n is at most f.size - 1, the cleared field always keeps a terminator, and nothing of a
    // longer old name remains.
    memset(rec + f.offset, 0, f.size);
    memcpy(rec + f.offset, utf8, n);
}

void WifiAfterRead(uint8_t*, ReadCtx& ctx) {
    // A missing Version is only logged; the values read are kept.
    if (!ctx.Present("Version")) CAM_LOG_AS("Network_getWIFICfgByXml", DEBUG_LEVEL_ERROR, "no version attribute\n\n");
}

// names and values are parallel arrays of n entries, matched by position. The comparison is exact,
// so "mixed" does not match "MIXED".
int NameToInt(const char* name, const char* const* names, const int* values, size_t n) {
    // A null name gets the same -1 as an unknown one.
    if (name == nullptr) return -1;
    for (size_t k = 0; k < n; ++k)
        if (strcmp(name, names[k]) == 0) return values[k];
    return -1;
}

}  // namespace

// An MTU from 1 to 8192 is kept as given, so 1500 stays while 9000 becomes 1400.
CFG_ELEMENT(kLANConfigElement, LANConfig, "LANConfig",
    CFG_TEXT(MacAddress),
    CFG_INT(DHCP),
    CFG_INT(dhcpOffTime).Default(255),
    CFG_INT(ALLNET),
    CFG_TEXT(IPAddress), CFG_TEXT(Netmask), CFG_TEXT(Gateway),
    CFG_TEXT(DNS1), CFG_TEXT(DNS2), CFG_TEXT(hostname),
    CFG_INT(MTU).Default(1400).Fix(1, 8192, 1400).Always(),  // 0 or above 8192: 1400
    CFG_RESERVED(reserved))
    .Open(" ").Sep(" ").AfterAttrs("/> ").ClearOnReset().AfterRead(LanAfterRead);

CFG_ELEMENT(kWEPEncryptElement, WEPEncryptConfig, "WEPEncrypt",
    CFG_TEXT(AuthMode), CFG_INT(KeyIndex), CFG_TEXT(EncryptType), CFG_TEXT(KeyMode), CFG_TEXT(KeyValue));

CFG_ELEMENT(kWPAEncryptElement, WPAEncryptConfig, "WPAEncrypt",
    CFG_TEXT(EncryptType), CFG_TEXT(AuthMode), CFG_TEXT(KeyValue));

// Keys stay in the clear: the wireless peers and stored files need them so.
CFG_ELEMENT(kWirelessEncryptElement, WirelessEncrypt, "WirelessEncrypt",
    CFG_INT(Enable), CFG_TEXT(EncryptType),
    CFG_CHILD(wep_encrypt, kWEPEncryptElement),
    CFG_CHILD(wpa_encrypt, kWPAEncryptElement));

CFG_ELEMENT(kPingWatchConfigElement, PingWatchConfig, "PingWatchConfig",
    CFG_INT(Enable), CFG_TEXT(PingAddress), CFG_INT(Interval), CFG_INT(MaxFail));

// The name is written twice, as GB2312 text and as hexadecimal of the stored bytes. On reading,
// the second row overwrites the first; with the order reversed, the converted and perhaps
// shortened GB2312 name would replace the exact one. Version is written as a constant but read
// into the record.
CFG_ELEMENT(kWIFIConfigElement, WIFIConfig, "WIFIConfig",
    CFG_CONST("Version", "2.0"),  // whatever the record holds
    CFG_TEXT(Version).ReadOnly(),
    CFG_INT(Enable).Default(1),
    CFG_INT(DHCP),
    CFG_TEXT(IPAddress), CFG_TEXT(Netmask), CFG_TEXT(Gateway),
    CFG_TEXT(OperationMode).Default("managed"),
    CFG_TEXT(MacAddress),
    CFG_INT(ChannelNumber),
    CFG_TEXT(Region),
    CFG_CUSTOM(ESSID, WriteEssidGb, ReadEssidGb),
    CFG_HEX(ESSID).Named("ESSID_UTF8"),  // after ESSID: the exact bytes win
    CFG_TEXT(BitRate),
    CFG_TEXT(MacMode),
    CFG_RESERVED(reserved1), CFG_RESERVED(reserved2), CFG_RESERVED(reserved3),
    CFG_CHILD(wireless_encrypt, kWirelessEncryptElement),
    CFG_CHILD(ping_watch_config, kPingWatchConfigElement))
    .Clear().AfterRead(WifiAfterRead);

// Unlike the client, the access point has a single ESSID attribute, and no hook reports a missing
// Version. The encryption table is shared with the client, so a change there affects both.
CFG_ELEMENT(kWIFIApConfigElement, WIFIApConfig, "WIFIApConfig",
    CFG_CONST("Version", "2.0"),
    CFG_TEXT(Version).ReadOnly(),
    CFG_INT(Enable),
    CFG_TEXT(IPAddress), CFG_TEXT(Netmask), CFG_TEXT(MacAddress),
    CFG_INT(ChannelNumber),
    CFG_TEXT(Region),
    CFG_TEXT(ESSID),  // stored as given, no conversion
    CFG_TEXT(BitRate),
    CFG_TEXT(MacMode),
    CFG_RESERVED(reserved),
    CFG_CHILD(wireless_encrypt, kWirelessEncryptElement))
    .Clear();

}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

// The LAN reader is exported with a mode, which decides whether its element's ClearOnReset
// applies; the two wireless readers use the plain form.
CFG_EXPORT_WRITER(XMLGET_NetworkLANConfig, LANConfig, kLANConfigElement)
CFG_EXPORT_READER_MODE(Network_getLANCfgByXml, LANConfig, kLANConfigElement)
CFG_EXPORT_PAIR(XMLGET_NetworkWIFIConfig, Network_getWIFICfgByXml, WIFIConfig, kWIFIConfigElement)
CFG_EXPORT_PAIR(XMLGET_NetworkWIFIApConfig, Network_getWIFIApCfgByXml, WIFIApConfig, kWIFIApConfigElement)

extern "C" int WirelessMacModeNameToInt(const char* name) {
    // The numbers run against the order of the names: "A" gives 4 and "MIXED" gives 1. The count
    // passed below is written by hand and must grow with both arrays.
    static const char* const kNames[] = {"A", "B", "G", "MIXED"};
    static const int kValues[] = {4, 3, 2, 1};
    return NameToInt(name, kNames, kValues, 4);
}

extern "C" int WirelessRegionNameToInt(const char* name) {
    static const char* const kNames[] = {"USA", "TAIWAN", "FRANCE", "ISRAEL"};
    // The values are not consecutive: "ISRAEL" gives 5 and no name gives 4, so they cannot be
    // replaced by the array position.
    static const int kValues[] = {1, 2, 3, 5};
    return NameToInt(name, kNames, kValues, 4);
}

extern "C" int WepEncryptAuthModeNameToInt(const char* name) {
    static const char* const kNames[] = {"open system", "shared key"};
    // 0 is a valid result here, for "open system", so callers must test for -1 and not for zero.
    static const int kValues[] = {0, 1};
    return NameToInt(name, kNames, kValues, 2);
}
