// The whole-document reader on arbitrary text.  Whatever it reads must write
// back as a well-formed document that reads back into a record writing the
// same text again.  The first reading may still normalise values the writer
// cannot express (CONFIG_FUZZ_STRICT=1 in the environment reports those too);
// from the second reading on the text must not change.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "camcore/config.h"
#include "config/document.h"
#include "util/xml_doc.h"

namespace {

// Reads text into config; false when it is not a document.
bool ReadText(const std::string& text, GlobalConfig* config) {
    IXML_Document* doc = camcore::xml::Parse(text);
    if (doc == nullptr) return false;
    const bool rooted = camcore::cfg::ReadDocument(doc, config);
    ixmlDocument_free(doc);
    return rooted;
}

std::string WriteText(const GlobalConfig* config) {
    std::string out;
    // Mode 0: the clear password form needs no cipher key.
    if (!camcore::cfg::WriteDocument(config, 0, true, &out)) abort();
    return out;
}

bool Strict() {
    static const bool strict = [] {
        const char* v = getenv("CONFIG_FUZZ_STRICT");
        return v != nullptr && strcmp(v, "1") == 0;
    }();
    return strict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GlobalConfig config;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!ReadText(text, &config)) return 0;
    const std::string first = WriteText(&config);
    if (!ReadText(first, &config)) abort();
    const std::string second = WriteText(&config);
    if (Strict() && second != first) abort();
    if (!ReadText(second, &config)) abort();
    if (WriteText(&config) != second) abort();
    return 0;
}
