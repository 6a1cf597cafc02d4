// The second default configuration's groups on arbitrary text: whatever the
// file holds, every text field stays terminated within its size and the
// reader touches nothing outside the record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ixml.h>

#include "camcore/config.h"
#include "util/xml_doc.h"

// Parses the input as XML, applies up to three named groups to a zeroed record between two guard
// areas, and then checks the guards and the text fields. Inputs that do not parse end at once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IXML_Document* doc = camcore::xml::Parse(reinterpret_cast<const char*>(data), size);
    if (doc == nullptr) return 0;
    IXML_NodeList* tops = ixmlDocument_getElementsByTagName(doc, "DefaultConfig");
    struct Guarded {
        uint8_t before[16];
        SECOND_DEFAULTCONFIG_DATA d;
        uint8_t after[16];
    } g;
    memset(&g, 0xA5, sizeof g);
    // Zeroing only d leaves the guard pattern in place and makes text fields the reader does not
    // set count as terminated.
    memset(&g.d, 0, sizeof g.d);
    for (const char* name : {"Configuration", "Conctrol", "Capability"}) {
        IXML_Node* node = Get_Config_form_xml(tops, name);
        if (node != nullptr) Set_Config_form_xml(node, &g.d);
    }
    for (uint8_t b : g.before)
        if (b != 0xA5) abort();
    for (uint8_t b : g.after)
        if (b != 0xA5) abort();
    const char* texts[] = {g.d.Name, g.d.GB_publisher, g.d.Time_XY, g.d.Title_XY, g.d.Lan, g.d.IE_Lan, g.d.Password,
                           g.d.Title, g.d.Resolution_value_0, g.d.Resolution_value_2_fake};
    // Each size belongs to the text at the same index above, so the two lists must change
    // together.
    const size_t sizes[] = {64, 64, 8, 8, 16, 16, 64, 200, 64, 64};
    for (size_t k = 0; k < sizeof sizes / sizeof sizes[0]; ++k)
        if (memchr(texts[k], '\0', sizes[k]) == nullptr) abort();
    if (tops != nullptr) ixmlNodeList_free(tops);
    ixmlDocument_free(doc);
    return 0;
}
