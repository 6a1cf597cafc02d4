// The whole-document reader on arbitrary text; whatever it reads must write
// back as a well-formed document.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "camcore/config.h"
#include "config/document.h"
#include "config/xml_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    IXML_Document* doc = camcore::xml::Parse(text.c_str(), text.size());
    if (doc == nullptr) return 0;
    static GlobalConfig config;
    const bool rooted = camcore::cfg::ReadDocument(doc, &config);
    ixmlDocument_free(doc);
    if (!rooted) return 0;
    std::string out;
    // Mode 0: the clear password form needs no cipher key.
    if (!camcore::cfg::WriteDocument(&config, 0, true, &out)) abort();
    if (!camcore::xml::WellFormed(out.c_str(), out.size())) abort();
    return 0;
}
