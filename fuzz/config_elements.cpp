// Every described element's reader on arbitrary text, as set-requests hand
// it over: the first byte picks the element and the reading mode, the rest
// is the text.  Whatever is read must write well-formed text that reads back
// to a record writing the same text again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/sections.h"
#include "util/xml_doc.h"

namespace {

using camcore::cfg::Element;

std::string WriteText(const Element& e, const std::vector<uint8_t>& rec) {
    std::string out;
    // Mode 0: the clear password form needs no cipher key.
    if (!camcore::cfg::Write(e, rec.data(), 0, &out)) abort();
    return out;
}

void ReadText(const Element& e, const std::string& text, std::vector<uint8_t>* rec, int mode) {
    if (camcore::cfg::ReadFromText(e, text.c_str(), rec->data(), mode, "fuzz") != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const camcore::cfg::Registered& r = camcore::cfg::kRegistry[data[0] % camcore::cfg::kRegistryCount];
    const int mode = (data[0] / camcore::cfg::kRegistryCount) & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const Element& e = *r.element;
    std::vector<uint8_t> rec(e.size, 0);
    // Text that is not XML, or lacks the element, is refused; nothing more to check.
    if (text.find('\0') != std::string::npos) return 0;
    if (camcore::cfg::ReadFromText(e, text.c_str(), rec.data(), mode, "fuzz") != 0) return 0;
    const std::string first = WriteText(e, rec);
    if (!camcore::xml::WellFormed(first.data(), first.size())) abort();
    ReadText(e, first, &rec, 0);
    const std::string second = WriteText(e, rec);
    ReadText(e, second, &rec, 0);
    if (WriteText(e, rec) != second) abort();
    return 0;
}
