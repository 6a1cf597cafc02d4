// The configuration document: frame, whole-document reading and writing,
// validation, the guarded save and the section splice.
#include "config/document.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "camcore/config.h"
#include "camcore/diag.h"
#include "config/sections.h"
#include "diag/log.h"
#include "util/file_io.h"
#include "util/xml_doc.h"

namespace camcore {
namespace cfg {
namespace {

constexpr const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n";
constexpr const char kRootStart[] = "<IPCConfig>";
constexpr const char kRootEnd[] = "</IPCConfig>\r\n";
// SaveConfigXml writes the new text here and parses it back before the real configuration file is
// touched.
constexpr const char kValidationFile[] = "/tmp/config.xml.tmp";

// The save's messages name the public call (func) that asked for the save.
#define SAVE_ERR(fmt, ...) CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, fmt, ##__VA_ARGS__)

// The validation copy in /tmp.
bool WriteValidationFile(const char* func, const std::string& text) {
    // Only kOk counts as success; each other outcome is logged and makes the caller give up the
    // save.
    switch (PutNewFile(kValidationFile, text, 0600)) {
        case FileWrite::kOk: return true;
        case FileWrite::kOpen: SAVE_ERR("open error\r\n\n"); break;
        default: SAVE_ERR("write %s error\r\n\n", kValidationFile); break;
    }
    return false;
}

bool ReplaceFile(const char* func, const std::string& text, const char* path) {
    switch (ReplaceFileAtomic(path, text, 0600)) {
        case FileWrite::kOk: return true;
        case FileWrite::kOpen: SAVE_ERR("open %s error\r\n\n", path); break;
        case FileWrite::kWrite: SAVE_ERR("write %s error\r\n\n", path); break;
        case FileWrite::kRename: SAVE_ERR("rename %s error\r\n\n", path); break;
        // This step follows the rename, so the new file may already be in place although false is
        // returned. The message names the directory because that is what failed to sync.
        case FileWrite::kDirSync: SAVE_ERR("sync %s error\r\n\n", ParentDirectory(path).c_str()); break;
    }
    return false;
}

#undef SAVE_ERR

// Keeps a file that could not be read apart from one that was read and found bad;
// CheckUserConfigFileValidity answers the two differently.
enum class Load { kOk, kUnreadable, kMalformed, kNoRoot };

// Reads, parses and fills config. On any result but kOk config has not been written, since
// ReadDocument clears it only after finding a root. An oversized file counts as malformed, not
// unreadable.
Load LoadDocument(const char* path, GlobalConfig* config) {
    std::string text;
    switch (ReadDocumentFile(path, &text)) {
        case 0: break;
        case -2: return Load::kMalformed;
        default: return Load::kUnreadable;
    }
    IXML_Document* doc = xml::Parse(text);
    // The parsed tree no longer needs the text, and clear alone would keep its buffer, so
    // shrink_to_fit asks for the memory back before the sections are read.
    text.clear();
    text.shrink_to_fit();
    if (doc == nullptr) return Load::kMalformed;
    const bool rooted = ReadDocument(doc, config);
    ixmlDocument_free(doc);
    return rooted ? Load::kOk : Load::kNoRoot;
}

// A later ConfigVersion element wins whole, like a later section.
void ReadVersion(IXML_Element* node, char* version) {
    // Clearing comes before the attribute is looked up, so an element without Version leaves an
    // empty string. A long value is cut to CONFIG_VERSION_LEN - 1 bytes, which keeps the
    // terminator.
    memset(version, 0, CONFIG_VERSION_LEN);
    const char* v = ixmlElement_getAttribute(node, "Version");
    if (v == nullptr) return;
    const std::string bytes = xml::Bytes(v);
    memcpy(version, bytes.data(), bytes.size() < CONFIG_VERSION_LEN - 1 ? bytes.size() : CONFIG_VERSION_LEN - 1);
}

}  // namespace

void SetSaveFaultHook(SaveFaultHook hook) { SetFileFaultHook(hook); }

// Reads one byte past the document bound, so that an oversized file (an
// upload, a device file) is refused without being held whole.
int ReadDocumentFile(const char* path, std::string* text) {
    if (!ReadWholeFile(path, text, xml::kMaxDocumentBytes + 1)) return -1;
    return text->size() > xml::kMaxDocumentBytes ? -2 : 0;
}

// Appends to out as it goes, so after a false return out may hold part of a document and must not
// be saved. The name in missing is set only when a section is the cause, so callers start it at
// null.
bool WriteDocument(const GlobalConfig* config, int password_mode, bool partial, std::string* out,
                   const char** missing) {
    if (config == nullptr) return false;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(config);
    out->reserve(out->size() + 64 * 1024);
    out->append(kDeclaration);
    out->append(kRootStart);
    out->append("\r\n");
    // The version is not one of kSections; it is written here by itself, and ReadDocument likewise
    // handles it by name.
    if (!Write(kConfigVersionElement, config->ConfigVersion, password_mode, out)) return false;
    for (size_t k = 0; k < kSectionCount; ++k) {
        const Section& s = kSections[k];
        // Partial mode skips this completeness check only; a section that fails to write still
        // ends the call.
        if (!partial && !SectionComplete(s)) {
            if (missing != nullptr) *missing = s.name;
            return false;
        }
        if (!Write(*s.element, base + s.offset, password_mode, out)) {
            if (missing != nullptr) *missing = s.name;
            return false;
        }
    }
    out->append(kRootEnd);
    return true;
}

// Reads sections by name, so their order does not matter and unknown elements are ignored.
bool ReadDocument(IXML_Document* doc, GlobalConfig* config) {
    IXML_Element* root = FindFirst(doc, "IPCConfig");
    if (root == nullptr) root = FindFirst(doc, "KORVEXConfig");
    if (root == nullptr) return false;
    // Done only once a root is known, so a failed call keeps the old contents. A section absent
    // from the document ends up zero rather than with a value from an earlier load.
    memset(config, 0, sizeof *config);
    uint8_t* base = reinterpret_cast<uint8_t*>(config);
    for (IXML_Node* c = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node*>(root)); c != nullptr;
         c = ixmlNode_getNextSibling(c)) {
        if (ixmlNode_getNodeType(c) != eELEMENT_NODE) continue;
        const char* name = ixmlNode_getNodeName(c);
        if (strcmp(name, "ConfigVersion") == 0) {
            ReadVersion(reinterpret_cast<IXML_Element*>(c), config->ConfigVersion);
        } else if (const Section* s = FindSection(name)) {
            Read(*s->element, reinterpret_cast<IXML_Element*>(c), base + s->offset, 0);
        }
    }
    return true;
}

}  // namespace cfg
}  // namespace camcore

using camcore::cfg::Load;

// All three kinds of failure return -1 and differ only in the message logged.
extern "C" int ParseConfigXML(const char* path, GlobalConfig* config) {
    if (path == nullptr || config == nullptr) return -1;
    switch (camcore::cfg::LoadDocument(path, config)) {
        case Load::kOk: return 0;
        case Load::kUnreadable: CAM_ERR("can not read config file\r\n\n"); break;
        case Load::kMalformed: CAM_ERR("ixmlParseBuffer error\r\n\n"); break;
        case Load::kNoRoot: CAM_ERR("xmlDocument_getElementsByTagName(NetworkConfig) return NULL!\n\n"); break;
    }
    return -1;
}

extern "C" int GetConfigFromXmlByPath(GlobalConfig* config, const char* path) {
    if (path == nullptr || config == nullptr) return -1;
    switch (camcore::cfg::LoadDocument(path, config)) {
        case Load::kOk: return 0;
        case Load::kUnreadable: CAM_ERR("can not read config file\r\n\n"); break;
        case Load::kMalformed: CAM_ERR("ixmlParseBuffer error, cfgname=%s\r\n\n", path); break;
        case Load::kNoRoot: CAM_ERR("xmlDocument_getElementsByTagName(NetworkConfig) return NULL!\n\n"); break;
    }
    return -1;
}

extern "C" int GetConfigFromXml(GlobalConfig* config) {
    return GetConfigFromXmlByPath(config, CONFIG_FILE_PATH());
}

// The return value tells whether the file could be judged, and valid holds the verdict. A
// malformed file or one without a root gives 0 with valid at 0; an unreadable file, a null path or
// a lack of memory gives -1.
extern "C" int CheckUserConfigFileValidity(const char* path, int* valid) {
    if (valid != nullptr) *valid = 0;
    // The memory needs no clearing: ReadDocument does that before filling it, and the contents are
    // thrown away unread.
    GlobalConfig* scratch = static_cast<GlobalConfig*>(malloc(sizeof(GlobalConfig)));
    if (scratch == nullptr) return -1;
    const Load r = path != nullptr ? camcore::cfg::LoadDocument(path, scratch) : Load::kUnreadable;
    free(scratch);
    if (r == Load::kUnreadable) {
        CAM_ERR("can not read config file(%s)\r\n\n", path != nullptr ? path : "");
        return -1;
    }
    if (valid != nullptr) *valid = r == Load::kOk ? 1 : 0;
    return 0;
}

// Saves in two stages: the text goes to the validation file and is parsed back with the same
// loader that reads the configuration, and only then replaces the file at path. The flag files are
// checked before the arguments and make the call return 0 with nothing written, so 0 does not
// prove that the file changed.
extern "C" int SaveConfigXml(const char* text, const char* path) {
    if (access("/tmp/flag.mode.factory", F_OK) == 0) return 0;
    if (access("/opt/ch/flag.not.save.config", F_OK) == 0 || access("/tmp/fix_dev_config.flag", F_OK) == 0) {
        CAM_INFO("get flag flag.not.save.config , not save config\n\n");
        return 0;
    }
    if (access("/tmp/updating_firmware", F_OK) == 0) {
        CAM_INFO("firmware updating , not save config\n\n");
        return 0;
    }
    if (text == nullptr || path == nullptr || *path == '\0') return -1;
    const std::string body(text);
    if (!camcore::cfg::WriteValidationFile(__FUNCTION__, body)) return -1;
    GlobalConfig* scratch = static_cast<GlobalConfig*>(malloc(sizeof(GlobalConfig)));
    // A failed allocation counts as an invalid document, so the existing file is left alone.
    const bool valid = scratch != nullptr &&
                       camcore::cfg::LoadDocument(camcore::cfg::kValidationFile, scratch) == Load::kOk;
    free(scratch);
    if (!valid) {
        CAM_ERR("parse config.xml.tmp fail\n\n");
        return -1;
    }
    CAM_INFO("parse config.xml.tmp success\n\n");
    // Removed only after a good parse; a rejected document stays in the validation file until a
    // later save.
    unlink(camcore::cfg::kValidationFile);
    return camcore::cfg::ReplaceFile(__FUNCTION__, body, path) ? 0 : -1;
}

// Replaces one section in the stored text without rebuilding the others, or adds it before the
// closing root tag when it is not there. The tags are matched as plain text at their first
// occurrence, so the start tag must be exact enough not to match another element.
extern "C" int SaveConfigNode(const char* text, const char* start_tag, const char* end_tag) {
    if (text == nullptr || start_tag == nullptr || end_tag == nullptr || *start_tag == '\0' || *end_tag == '\0')
        return -1;
    std::string old;
    if (camcore::cfg::ReadDocumentFile(CONFIG_FILE_PATH(), &old) != 0) return -1;
    // SaveConfigXml takes a C string, so anything past a NUL could not be saved; cutting here
    // keeps the searches within the part that will be.
    old.resize(strnlen(old.c_str(), old.size()));  // the text ends at a NUL
    size_t from = old.find(start_tag), to;
    if (from != std::string::npos) {
        const size_t end = old.find(end_tag, from);
        // A start tag with no end tag after it leaves the extent of the section unknown, so
        // nothing is changed.
        if (end == std::string::npos) return -1;
        to = end + strlen(end_tag);
    } else {
        from = old.find("</IPCConfig>");
        if (from == std::string::npos) from = old.find("</KORVEXConfig>");
        if (from == std::string::npos) return -1;
        // With both ends equal nothing is cut out, and the splice becomes an insertion.
        to = from;
    }
    // The line break after the old end tag goes with it.
    while (to < old.size() && (static_cast<unsigned char>(old[to]) < 0x20 || old[to] == 0x7F)) ++to;
    std::string spliced;
    spliced.reserve(old.size() + strlen(text));
    // For a section that starts at byte 100 and whose end tag stops before byte 500, followed by
    // CR and LF, the loop above moves to to 502. Bytes 100 to 501 are replaced, so the new text
    // must bring its own line break if one is wanted.
    spliced.append(old, 0, from).append(text).append(old, to, std::string::npos);
    // The whole spliced document passes the same validation as a full save, so a fragment that
    // breaks it is refused and the stored file stays as it was.
    const int r = SaveConfigXml(spliced.c_str(), CONFIG_FILE_PATH());
    if (r < 0) CAM_ERR("can not save %s cfg\n", start_tag);
    return r;
}

// Builds the complete text in memory first, so a section that cannot be written or a password that
// cannot be enciphered stops the save before any file is touched.
extern "C" int SetConfigToXML(const GlobalConfig* config) {
    std::string text;
    const char* missing = nullptr;
    if (!camcore::cfg::WriteDocument(config, 1, false, &text, &missing)) {
        if (missing != nullptr) CAM_ERR("section %s cannot be written whole, not saved\n\n", missing);
        CAM_ERR("can not save cfg\r\n\n");
        return -1;
    }
    if (SaveConfigXml(text.c_str(), CONFIG_FILE_PATH()) < 0) {
        CAM_ERR("can not save cfg\r\n\n");
        return -1;
    }
    return 0;
}

extern "C" int SetConfigToXML_Ex(const GlobalConfig* config, const char* path) {
    std::string text;
    const char* missing = nullptr;
    // The path is tested first, so a null one skips building the document and leaves missing null.
    if (path == nullptr || !camcore::cfg::WriteDocument(config, 1, false, &text, &missing)) {
        if (missing != nullptr) CAM_ERR("section %s cannot be written whole, not saved\n\n", missing);
        CAM_ERR("can not save cfg to %s\r\n\n", path != nullptr ? path : "");
        return -1;
    }
    if (SaveConfigXml(text.c_str(), path) < 0) {
        CAM_ERR("can not save cfg to %s\r\n\n", path);
        return -1;
    }
    return 0;
}
