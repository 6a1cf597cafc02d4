// The daylight-saving list: display names, TZ rules and the zone codes and
// rule bytes read from them, for the time settings that leave the rule unset.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "camcore/config.h"
#include "diag/log.h"
#include "util/file_io.h"
#include "util/xml_doc.h"

namespace {

constexpr size_t kListLimit = 256 * 1024;

// The size must be at least 1, because size - 1 would wrap around at 0. With size 8, a 10-byte
// text keeps its first 7 bytes and gets a terminator.
void CopyCut(char* dst, const std::string& src, size_t size) {
    const size_t n = src.size() < size - 1 ? src.size() : size - 1;
    memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// Joins the item's direct text nodes, since a parser may deliver one text in several pieces. Text
// inside nested elements is not collected.
std::string TextOf(IXML_Node* item) {
    std::string text;
    for (IXML_Node* c = ixmlNode_getFirstChild(item); c; c = ixmlNode_getNextSibling(c))
        if (ixmlNode_getNodeType(c) == eTEXT_NODE && ixmlNode_getNodeValue(c))
            text += camcore::xml::Bytes(ixmlNode_getNodeValue(c));
    return text;
}

// "GMT+08:00 (...)" or "GMT-05 (...)": the zone code, or -1.
int32_t ZoneOf(const char* name) {
    const char* paren = strchr(name, '(');
    if (paren == nullptr) return -1;
    std::string head(name, static_cast<size_t>(paren - name));
    char sign = 0;
    // The code counts minutes from GMT-12:00. "GMT+08:00" gives (8 + 12) * 60 = 1200, and "GMT-05"
    // fails the three-field scan, passes the two-field one and gives 420.
    int h = 0, m = 0;
    if (sscanf(head.c_str(), "GMT%c%02d:%02d", &sign, &h, &m) != 3) {
        m = 0;
        if (sscanf(head.c_str(), "GMT%c%02d", &sign, &h) != 2) return -1;
    }
    // The sign is scanned apart from the digits, so it must be applied to the minutes too:
    // "GMT-03:30" gives (-3 + 12) * 60 - 30 = 510.
    if (sign == '-') {
        h = -h;
        m = -m;
    }
    return (h + 12) * 60 + m;
}

// "M%d.%d.%d/%d" or "M%d.%d.%d" into the rule.
void RuleOf(const char* text, SummerTimeRule* r) {
    // "M3.2.0/2" gives month 3, week 2, weekday 0, hour 2. Text after the matched fields is
    // ignored, so the caller need not cut the string at the next comma. If neither form matches,
    // the rule is left untouched.
    int mo = 0, w = 0, d = 0, hr = 0;
    if (sscanf(text, "M%d.%d.%d/%d", &mo, &w, &d, &hr) == 4 || (hr = 0, sscanf(text, "M%d.%d.%d", &mo, &w, &d) == 3)) {
        r->month = static_cast<uint8_t>(mo);
        r->week = static_cast<uint8_t>(w);
        r->weekday = static_cast<uint8_t>(d);
        r->hour = static_cast<uint8_t>(hr);
    }
}

}  // namespace

extern "C" {

// Returns the entries in document order; the caller releases them with FreeSummerTimeList. Null
// can mean a failure or a list without usable items.
SummerTimeListEntry* ReadSummerTimeListFromXML(void) {
    std::string text;
    if (!camcore::ReadWholeFile(SUMMER_TIME_LIST_FILE, &text, kListLimit)) {
        CAM_ERR("open file failed.\n");
        return nullptr;
    }
    IXML_Document* doc = camcore::xml::Parse(text);
    if (doc == nullptr) {
        CAM_ERR("parse file failed.\n");
        return nullptr;
    }
    IXML_NodeList* tzs = ixmlDocument_getElementsByTagName(doc, "tz");
    if (tzs == nullptr) {
        CAM_ERR("xmlDocument_getElementsByTagName(tz) return NULL!\n");
        ixmlDocument_free(doc);
        return nullptr;
    }
    SummerTimeListEntry* head = nullptr;
    // tail points at the link to fill next, first head and then the last entry's next, so
    // appending needs no special case for an empty list.
    SummerTimeListEntry** tail = &head;
    // Only the first "tz" element is walked.
    for (IXML_Node* n = ixmlNode_getFirstChild(ixmlNodeList_item(tzs, 0)); n; n = ixmlNode_getNextSibling(n)) {
        if (ixmlNode_getNodeType(n) != eELEMENT_NODE || strcmp(ixmlNode_getNodeName(n), "item") != 0) continue;
        const std::string name = TextOf(n);
        const char* value = ixmlElement_getAttribute(reinterpret_cast<IXML_Element*>(n), "value");
        const std::string rule = value ? camcore::xml::Bytes(value) : std::string();
        if (name.empty() && rule.empty()) continue;
        // Zeroed memory ends the list at this entry and leaves both rules at zero unless they are
        // parsed below.
        SummerTimeListEntry* e = static_cast<SummerTimeListEntry*>(calloc(1, sizeof(SummerTimeListEntry)));
        // Out of memory ends the loop, and the entries built so far are still returned.
        if (e == nullptr) break;
        CopyCut(e->name, name, sizeof e->name);
        CopyCut(e->rule, rule, sizeof e->rule);
        e->zone = ZoneOf(e->name);
        // In "EST5EDT,M3.2.0/2,M11.1.0/2" first finds the comma before M3 and second the one
        // before M11; adding 1 steps over the comma. Both must exist, otherwise neither rule is
        // set.
        const char* first = strstr(e->rule, ",M");
        const char* second = first ? strstr(first + 2, ",M") : nullptr;
        if (second != nullptr) {
            RuleOf(first + 1, &e->start);
            RuleOf(second + 1, &e->end);
        }
        *tail = e;
        tail = &e->next;
    }
    ixmlNodeList_free(tzs);
    ixmlDocument_free(doc);
    return head;
}

void FreeSummerTimeList(SummerTimeListEntry* list) {
    while (list != nullptr) {
        // The link is read before the entry is freed. A null list is accepted and does nothing.
        SummerTimeListEntry* next = list->next;
        free(list);
        list = next;
    }
}

}  // extern "C"
