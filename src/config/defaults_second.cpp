// The second default configuration: the customer's overrides, read into
// SECOND_DEFAULTCONFIG_DATA.  One row per attribute and one walker.
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include <ixml.h>

#include "camcore/config.h"
#include "config/document.h"
#include "config/section_engine.h"
#include "diag/log.h"
#include "util/xml_doc.h"

namespace camcore {
namespace cfg {
namespace {

// Ties one XML attribute to one member of SECOND_DEFAULTCONFIG_DATA by byte offset. Store trusts
// offset and size without a check, so rows should be made with the macros below, which take both
// from the structure.
struct SecondRow {
    const char* name;
    uint32_t offset;
    uint32_t size;
    bool text;
};

// The member's name is also the attribute's name in the file, so renaming a member changes the
// file format. Store writes an int32_t here, so the member must be four bytes wide.
#define SECOND_INT(m) {#m, offsetof(SECOND_DEFAULTCONFIG_DATA, m), 4, false}
// The size is that of the member itself, so it must be a character array; a pointer member would
// give the size of the pointer.
#define SECOND_TEXT(m) {#m, offsetof(SECOND_DEFAULTCONFIG_DATA, m), sizeof(SECOND_DEFAULTCONFIG_DATA::m), true}

// Attributes are found by name, so the order of rows has no effect in this table or the two after
// it.
const SecondRow kConfigurationRows[] = {
    SECOND_TEXT(Name), SECOND_TEXT(GB_publisher), SECOND_TEXT(Title_XY), SECOND_TEXT(Time_XY),
    SECOND_TEXT(Lan),  SECOND_TEXT(Password),     SECOND_TEXT(IE_Lan),   SECOND_TEXT(Title),
};

const SecondRow kConctrolRows[] = {
    SECOND_INT(Sen_c_li), SECOND_INT(Sen_o_li), SECOND_INT(Audio_out), SECOND_INT(Audio_in), SECOND_INT(Li_pw),
    SECOND_INT(Stream_Brightness), SECOND_INT(Stream_Saturation), SECOND_INT(Stream_Sharpness),
    SECOND_INT(Stream_Contrast), SECOND_INT(LED), SECOND_INT(Encoder_0), SECOND_INT(Encoder_1), SECOND_INT(Encoder_2),
    SECOND_INT(Privacy_PTZ_Direction_Value), SECOND_INT(Tvsystem), SECOND_INT(KC_mode), SECOND_INT(PTZ_speed),
    SECOND_INT(Low_Li_pw), SECOND_INT(OptimumDistance), SECOND_INT(alarm_audio_switch),
    SECOND_TEXT(Resolution_value_0), SECOND_TEXT(Resolution_value_1), SECOND_TEXT(Resolution_value_2),
    SECOND_TEXT(Resolution_value_0_fake), SECOND_TEXT(Resolution_value_1_fake), SECOND_TEXT(Resolution_value_2_fake),
};

const SecondRow kCapabilityRows[] = {
    SECOND_INT(PTZ_Yuntai), SECOND_INT(PTZ_Zoom), SECOND_INT(PTZ_AF), SECOND_INT(PTZ_Track), SECOND_INT(PTZ_Cruise),
    SECOND_INT(Cover),      SECOND_INT(Call),     SECOND_INT(Low_pw), SECOND_INT(LED_type),
};

#undef SECOND_INT
#undef SECOND_TEXT

// One child element of the default configuration, with the rows its attributes may fill.
struct Group {
    const char* name;
    const SecondRow* rows;
    size_t count;
    const char* missing;  // message when the group is absent
};

// Init_SecondConfig handles the groups in this order, whatever their order in the file. The counts
// come from the arrays, so a new row needs no other change.
const Group kGroups[] = {
    {"Configuration", kConfigurationRows, sizeof kConfigurationRows / sizeof kConfigurationRows[0],
     "Get_Config_form_xml err1!\n\n"},
    {"Conctrol", kConctrolRows, sizeof kConctrolRows / sizeof kConctrolRows[0], "Get_Config_form_xml err2!\n\n"},
    {"Capability", kCapabilityRows, sizeof kCapabilityRows / sizeof kCapabilityRows[0],
     "Get_Config_form_xml err3!\n\n"},
};

const Group* GroupNamed(const char* name) {
    for (const Group& g : kGroups)
        if (name != nullptr && strcmp(g.name, name) == 0) return &g;
    return nullptr;
}

// Converts one attribute value and writes it over the member the row describes. The row must have
// been built for this structure.
void Store(const SecondRow& row, const char* value, SECOND_DEFAULTCONFIG_DATA* data) {
    uint8_t* p = reinterpret_cast<uint8_t*>(data) + row.offset;
    const std::string bytes = xml::Bytes(value);
    if (!row.text) {
        const int32_t v = ParseInt(bytes.c_str());
        // Copying the bytes avoids accessing the member through a cast pointer of another type.
        memcpy(p, &v, sizeof v);
        return;
    }
    // Clearing first removes the tail of a longer earlier value and supplies the terminator. In a
    // 16-byte member a value of 15 bytes is kept whole, and one of 20 bytes is cut to its first
    // 15.
    memset(p, 0, row.size);
    memcpy(p, bytes.data(), bytes.size() < row.size ? bytes.size() : row.size - 1);
}

// Marks each integer as not given, so a caller can tell an absent attribute from one set to 0.
// Text members are left as the caller passed them.
void SetIntegersUnset(SECOND_DEFAULTCONFIG_DATA* data) {
    for (const Group& g : kGroups)
        for (size_t k = 0; k < g.count; ++k) {
            if (g.rows[k].text) continue;
            const int32_t v = SECOND_DEFAULT_UNSET;
            memcpy(reinterpret_cast<uint8_t*>(data) + g.rows[k].offset, &v, sizeof v);
        }
}

}  // namespace
}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

// Searches the direct children of the first element in the list and returns the first with this
// name. The node still belongs to the document, so it must not be freed here or used after the
// document is gone.
extern "C" IXML_Node* Get_Config_form_xml(IXML_NodeList* list, const char* name) {
    if (list == nullptr || name == nullptr) return nullptr;
    IXML_Node* top = ixmlNodeList_item(list, 0);
    for (IXML_Node* c = top != nullptr ? ixmlNode_getFirstChild(top) : nullptr; c != nullptr;
         c = ixmlNode_getNextSibling(c))
        if (ixmlNode_getNodeType(c) == eELEMENT_NODE && strcmp(ixmlNode_getNodeName(c), name) == 0) return c;
    return nullptr;
}

// Copies the attributes of one group element into data. Names with no row are ignored, and the
// result is 0 even for an unknown group, which shows only in the log.
extern "C" int Set_Config_form_xml(IXML_Node* group, SECOND_DEFAULTCONFIG_DATA* data) {
    CAM_INFO("Set_Config_form_xml\n\n");
    const Group* g = group != nullptr ? GroupNamed(ixmlNode_getNodeName(group)) : nullptr;
    if (g == nullptr || data == nullptr) {
        CAM_ERR("Set_Config_form_xml cant find this pin!!\n\n");
        return 0;
    }
    // The map is allocated for the caller and has to be freed below; the attribute nodes it refers
    // to remain the document's.
    IXML_NamedNodeMap* map = ixmlNode_getAttributes(group);
    const unsigned long n = map != nullptr ? ixmlNamedNodeMap_getLength(map) : 0;
    for (unsigned long k = 0; k < n; ++k) {
        IXML_Node* a = ixmlNamedNodeMap_item(map, k);
        const char* name = ixmlNode_getNodeName(a);
        const char* value = ixmlNode_getNodeValue(a);
        // Without a value the member is not touched, so an integer stays at SECOND_DEFAULT_UNSET.
        if (value == nullptr) continue;
        // Names only: the values are the customer's file, which is never logged.
        CAM_INFO("pNode->nodeName:%s\n\n", name);
        for (size_t r = 0; r < g->count; ++r)
            if (strcmp(g->rows[r].name, name) == 0) Store(g->rows[r], value, data);
    }
    if (map != nullptr) ixmlNamedNodeMap_free(map);
    return 0;
}

// Returns -1 with data untouched when the file does not exist. After that check the integers are
// marked unset before anything is read, so a later failure leaves them unset. A missing group is
// logged but does not fail the call.
extern "C" int Init_SecondConfig(SECOND_DEFAULTCONFIG_DATA* data) {
    if (data == nullptr || access(SECOND_DEFAULT_CONFIG_FILE, F_OK) != 0) return -1;
    SetIntegersUnset(data);
    std::string text;
    if (ReadDocumentFile(SECOND_DEFAULT_CONFIG_FILE, &text) != 0) {
        CAM_ERR("can not read config file\r\n\n");
        return -1;
    }
    IXML_Document* doc = camcore::xml::Parse(text);
    if (doc == nullptr) {
        CAM_ERR("ixmlParseBuffer error\r\n\n");
        return -1;
    }
    IXML_NodeList* tops = ixmlDocument_getElementsByTagName(doc, "DefaultConfig");
    if (tops == nullptr) {
        CAM_ERR("ixmlDocument_getElementsByTagName err!!\n\n");
        ixmlDocument_free(doc);
        return -1;
    }
    for (const Group& g : kGroups) {
        IXML_Node* node = Get_Config_form_xml(tops, g.name);
        if (node != nullptr) {
            Set_Config_form_xml(node, data);
        } else {
            CAM_ERR("%s", g.missing);
        }
    }
    // The list is a separate allocation from the document, so both are freed, and only after the
    // last group has been read.
    ixmlNodeList_free(tops);
    ixmlDocument_free(doc);
    return 0;
}
