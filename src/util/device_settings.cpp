// Device settings kept in small files of their own.
#include <ctype.h>
#include <errno.h>
#include <ixml.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "camcore/device_settings.h"
#include "camcore/util.h"
#include "diag/log.h"
#include "util/file_io.h"
#include "util/setting_file.h"

namespace {

// The customisation file and the marker of customer variant 15 as the
// capability tables know them; util sits below them, so it reads the file
// itself.
constexpr char kCustomizeFile[] = "/etc/flag.customize";
// Only this many bytes from the start of the file are searched, so a marker reaching past byte 64
// is not found.
constexpr int kCustomizeHead = 64;
constexpr char kPtzSpeedZeroMarker[] = "CUST15";

// A setting file is a few dozen bytes; anything past this is not one.
constexpr size_t kSettingFileMax = 64 * 1024;

// A file that cannot be read counts as having no marker.
bool CustomerHasMarker(const char* marker) {
    std::string head;
    if (!camcore::ReadWholeFile(kCustomizeFile, &head, kCustomizeHead)) return false;
    // Bytes behind the first NUL are dropped, so nothing after the end of the string can match.
    head.resize(strnlen(head.c_str(), head.size()));
    return head.find(marker) != std::string::npos;
}

// A structural check before ixml: one root element, matching end tags,
// finished comments, sections and tags, no text outside the root.  ixml
// refuses such documents too, but leaks nodes it made for some of them.
bool WellShaped(const std::string& t) {
    // Names of the elements still open, outermost first. For an element A holding a self-closed B,
    // it holds A until A's end tag empties it, and that sets root_done.
    std::vector<std::string> open;
    bool root_done = false;
    size_t i = 0;
    // Moves i just behind the terminator. When there is none, i stays where it is and the caller
    // refuses the document.
    auto skip_past = [&](const char* end) {
        const size_t at = t.find(end, i + 1);
        if (at == std::string::npos) return false;
        i = at + strlen(end);
        return true;
    };
    while (i < t.size()) {
        if (t[i] != '<') {
            // The cast is needed because isspace is undefined for the negative values a plain char
            // can hold.
            if (open.empty() && !isspace(static_cast<unsigned char>(t[i]))) return false;
            ++i;
            continue;
        }
        // Comments and CDATA sections are tested before declarations, because they begin with the
        // same two characters and would otherwise be taken for one.
        if (t.compare(i, 4, "<!--") == 0) {
            if (!skip_past("-->")) return false;
        } else if (t.compare(i, 9, "<![CDATA[") == 0) {
            // A CDATA section is text, so it needs an open element around it.
            if (open.empty() || !skip_past("]]>")) return false;
        } else if (t.compare(i, 2, "<?") == 0) {
            if (!skip_past("?>")) return false;
        } else if (t.compare(i, 2, "<!") == 0) {
            if (!open.empty() || root_done || !skip_past(">")) return false;
        } else {
            const bool end_tag = t.compare(i, 2, "</") == 0;
            const size_t name_at = i + (end_tag ? 2 : 1);
            size_t k = name_at;
            while (k < t.size() && !isspace(static_cast<unsigned char>(t[k])) && t[k] != '/' && t[k] != '>' &&
                   t[k] != '<')
                ++k;
            const std::string name = t.substr(name_at, k - name_at);
            if (name.empty()) return false;
            char quote = 0;
            // Finds the end of the tag. Inside quotes '<' and '>' are plain characters, and only
            // the same kind of quote ends the value, so A="x>y" does not close the tag early.
            for (; k < t.size(); ++k) {
                if (quote) {
                    if (t[k] == quote) quote = 0;
                } else if (t[k] == '"' || t[k] == '\'') {
                    quote = t[k];
                } else if (t[k] == '<') {
                    return false;
                } else if (t[k] == '>') {
                    break;
                }
            }
            // The text ended inside the tag or inside a quoted value.
            if (k >= t.size()) return false;
            if (end_tag) {
                if (open.empty() || open.back() != name) return false;
                open.pop_back();
                if (open.empty()) root_done = true;
            } else {
                if (open.empty() && root_done) return false;  // a second root
                // A self-closed element is never pushed, since no end tag will follow; at the top
                // level it is the whole root.
                if (t[k - 1] == '/') {
                    if (open.empty()) root_done = true;
                } else {
                    open.push_back(name);
                }
            }
            i = k + 1;
        }
    }
    // Empty or blank text fails here too, as root_done is set only once a root has closed.
    return root_done && open.empty();
}

std::string SettingPath(const char* dir) { return std::string(dir) + "/" + DZOOM_SETTING_FILE; }

// The multiple of the document; false when it has none.
bool MultipleOf(IXML_Document* doc, double* out) {
    IXML_NodeList* roots = ixmlDocument_getElementsByTagName(doc, "DZOOMSETTING");
    if (roots == nullptr) return false;
    bool found = false;
    IXML_Node* root = ixmlNodeList_item(roots, 0);
    IXML_NodeList* settings =
        root ? ixmlElement_getElementsByTagName(reinterpret_cast<IXML_Element*>(root), "SETTING") : nullptr;
    const unsigned long n = settings ? ixmlNodeList_length(settings) : 0;
    if (n > 0) {
        // With several SETTING elements the last one decides, even if its MULTIPLE turns out to be
        // unusable.
        auto* last = reinterpret_cast<IXML_Element*>(ixmlNodeList_item(settings, n - 1));
        const char* text = last ? ixmlElement_getAttribute(last, "MULTIPLE") : nullptr;
        if (text != nullptr) {
            char* end = nullptr;
            const double v = strtod(text, &end);
            // Text with no leading number is refused, as are "inf" and "nan", which strtod
            // accepts. Text after the number is ignored, so "2.5x" gives 2.5.
            if (end != text && isfinite(v)) {
                *out = v;
                found = true;
            }
        }
    }
    // Frees the lists only; the nodes belong to the document, which the caller frees.
    if (settings) ixmlNodeList_free(settings);
    ixmlNodeList_free(roots);
    return found;
}

}  // namespace

namespace camcore {

// Reads a decimal number from the first 31 bytes of the file; text behind the digits, such as a
// newline, is ignored. On failure *out keeps its old value.
bool ReadSettingNumber(const char* path, int* out) {
    char text[32];
    if (read_file_to_string(path, text, sizeof text) <= 0) return false;
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    // Where long is 32 bits, only ERANGE reveals an overflow; where it is 64 bits, 3000000000
    // parses without error and the limits refuse it.
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace camcore

extern "C" {

double LoadDZoomMultipleSetting_FromFile(const char* path) {
    if (path == nullptr) return -1.0;
    std::string text;
    if (!camcore::ReadWholeFile(path, &text, kSettingFileMax) || text.empty()) return -1.0;
    // ixml takes a C string and stops at the first NUL, so the text is cut there to make the shape
    // check judge exactly what will be parsed.
    text.resize(strnlen(text.c_str(), text.size()));
    IXML_Document* doc = nullptr;
    // The order matters: ixml is called only for text that passed the shape check.
    if (!WellShaped(text) || ixmlParseBufferEx(text.c_str(), &doc) != IXML_SUCCESS || doc == nullptr) {
        if (doc != nullptr) ixmlDocument_free(doc);
        CAM_ERR("ixmlParseBuffer error\r\n\n");
        return -1.0;
    }
    double m = -1.0;
    const bool found = MultipleOf(doc, &m);
    ixmlDocument_free(doc);
    if (!found) return -1.0;
    CAM_INFO("Got multiple=%f from %s\n", m, path);
    return m;
}

// Any negative result, the -1 of a failed load included, sends the search on to the fallback
// directory. The fraction is dropped at the end, so a stored 2.75 is returned as 2, while the
// _FromFile form keeps it.
double LoadDZoomMultipleSetting(void) {
    double m = LoadDZoomMultipleSetting_FromFile(SettingPath(DZOOM_SETTING_DIR).c_str());
    if (m < 0) m = LoadDZoomMultipleSetting_FromFile(SettingPath(DZOOM_SETTING_FALLBACK_DIR).c_str());
    return trunc(m);
}

int SaveDZoomMultipleSetting(double multiple) {
    char text[512];
    // The largest double prints 309 digits before the point and six after it, so the buffer has
    // room for every finite value.
    const int n = snprintf(text, sizeof text, "<DZOOMSETTING><SETTING MULTIPLE=\"%f\"/></DZOOMSETTING>", multiple);
    if (n < 0 || n >= static_cast<int>(sizeof text)) return -1;
    // Writes to the directory that loading tries first, so a saved multiple takes precedence over
    // the fallback file.
    return write_file(SettingPath(DZOOM_SETTING_DIR).c_str(), text, n);
}

// The flag file's existence is the whole state; its content is not read.
int getIrcutIsInNight(void) { return access(IRCUT_NIGHT_MODE_FLAG, F_OK) == 0 ? 1 : 0; }

int GetPtzSpeed(void) {
    // The customer marker overrides both speed files. Without it, the first file that yields a
    // number decides, and the default applies when neither does.
    if (CustomerHasMarker(kPtzSpeedZeroMarker)) return 0;
    int v = 0;
    if (camcore::ReadSettingNumber(PTZ_SPEED_FILE, &v)) {
        CAM_INFO("PtzStepinterval 1\n\n");
        return v;
    }
    if (camcore::ReadSettingNumber(PTZ_SPEED_FIRST_FILE, &v)) {
        CAM_INFO("PtzStepinterval 2\n\n");
        return v;
    }
    CAM_INFO("ADD PtzStepinterval 3\n\n");
    return PTZ_SPEED_DEFAULT;
}

}  // extern "C"
