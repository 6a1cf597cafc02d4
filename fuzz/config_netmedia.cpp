// The network and media section readers on arbitrary text, in reset and
// merge mode over a record of any bytes (as a raw record from another
// process may be).  The first byte picks the section, the mode and the fill;
// the rest is the text.  Whatever is read must write well-formed text, and
// from the second reading on the text must not change.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/config.h"
#include "config/sections.h"
#include "util/xml_doc.h"

namespace {

using camcore::cfg::Element;

std::string WriteText(const Element& e, const std::vector<uint8_t>& rec) {
    std::string out;
    // Mode 0: the clear password form needs no cipher key.
    if (!camcore::cfg::Write(e, rec.data(), 0, &out)) abort();
    if (!camcore::xml::WellFormed(out.data(), out.size())) abort();
    return out;
}

int ReadSection(bool media, std::vector<uint8_t>* rec, const char* text, int mode) {
    return media ? GetMediaCfgByXml(reinterpret_cast<MediaConfig*>(rec->data()), text, mode)
                 : GetNetworkCfgByXml(reinterpret_cast<NetworkConfigNew*>(rec->data()), text, mode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool media = (data[0] & 1) != 0;
    const int mode = (data[0] >> 1) & 1;
    const uint8_t fill = static_cast<uint8_t>(data[0] & 0xFC);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.find('\0') != std::string::npos) return 0;
    const Element& e = media ? camcore::cfg::kMediaConfigElement : camcore::cfg::kNetworkConfigElement;
    std::vector<uint8_t> rec(e.size, fill);
    if (ReadSection(media, &rec, text.c_str(), mode) != 0) return 0;
    const std::string first = WriteText(e, rec);
    if (ReadSection(media, &rec, first.c_str(), 0) != 0) abort();
    const std::string second = WriteText(e, rec);
    if (ReadSection(media, &rec, second.c_str(), 0) != 0) abort();
    if (WriteText(e, rec) != second) abort();
    return 0;
}
