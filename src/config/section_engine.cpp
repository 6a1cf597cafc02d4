// The section engine: one element description drives writer and reader.
#include "config/section_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "camcore/diag.h"
#include "camcore/util.h"
#include "util/xml_doc.h"
#include "diag/log.h"

namespace camcore {
namespace cfg {
namespace {

constexpr size_t kCipherBlock = STRING_CIPHER_PLAIN_MAX;
constexpr size_t kCipherHex = STRING_CIPHER_TEXT_LEN;

int64_t LoadInt(const uint8_t* p, uint32_t size, bool is_signed) {
    switch (size) {
        case 1: return is_signed ? static_cast<int64_t>(static_cast<int8_t>(*p)) : *p;
        case 2: {
            uint16_t v;
            memcpy(&v, p, 2);
            return is_signed ? static_cast<int64_t>(static_cast<int16_t>(v)) : v;
        }
        default: {
            uint32_t v;
            memcpy(&v, p, 4);
            return is_signed ? static_cast<int64_t>(static_cast<int32_t>(v)) : v;
        }
    }
}

// Keeps the low bits of the value, as a store into the field does.
void StoreInt(uint8_t* p, uint32_t size, uint32_t v) {
    if (size == 1) {
        *p = static_cast<uint8_t>(v);
    } else if (size == 2) {
        const uint16_t s = static_cast<uint16_t>(v);
        memcpy(p, &s, 2);
    } else {
        memcpy(p, &v, 4);
    }
}

void AppendNumber(std::string* out, int64_t v, bool print_unsigned) {
    char buf[16];
    const int n = print_unsigned ? snprintf(buf, sizeof buf, "%u", static_cast<uint32_t>(v))
                                 : snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(v));
    out->append(buf, static_cast<size_t>(n));
}

void AppendHex(std::string* out, const uint8_t* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t k = 0; k < n; ++k) {
        out->push_back(kDigits[p[k] >> 4]);
        out->push_back(kDigits[p[k] & 15]);
    }
}

void AppendLiteral(std::string* out, const char* s) {
    if (s != nullptr) out->append(s);
}

// The attributes of one element as (name, value) in document order.
using AttrList = std::vector<std::pair<const char*, const char*>>;

AttrList Attributes(IXML_Element* node) {
    AttrList list;
    IXML_NamedNodeMap* map = ixmlNode_getAttributes(reinterpret_cast<IXML_Node*>(node));
    if (map == nullptr) return list;
    const unsigned long n = ixmlNamedNodeMap_getLength(map);
    list.reserve(n);
    for (unsigned long k = 0; k < n; ++k) {
        IXML_Node* a = ixmlNamedNodeMap_item(map, k);
        const char* value = ixmlNode_getNodeValue(a);
        list.emplace_back(ixmlNode_getNodeName(a), value != nullptr ? value : "");
    }
    ixmlNamedNodeMap_free(map);
    return list;
}

const char* Find(const AttrList& list, const char* name) {
    const char* found = nullptr;
    for (const auto& a : list)
        if (strcmp(a.first, name) == 0) found = a.second;  // the later one wins
    return found;
}

void CopyText(char* field, size_t size, size_t max, const std::string& value) {
    if (size == 0) return;
    memset(field, 0, size);
    const size_t keep = max != 0 && max < size ? max : size - 1;
    memcpy(field, value.data(), value.size() < keep ? value.size() : keep);
}

// False when the element carries neither Password nor EncryptPwd.
bool ReadPasswordFrom(const AttrList& list, char* field, size_t size) {
    const char* clear = Find(list, "Password");
    if (clear != nullptr) CopyText(field, size, 0, xml::Bytes(clear));
    const char* enc = Find(list, "EncryptPwd");
    if (enc == nullptr) return clear != nullptr;
    memset(field, 0, size);
    char hex[64] = {};
    strncpy(hex, enc, sizeof hex - 1);
    char plain[kCipherBlock + 1] = {};
    if (StringDecrypt(hex, plain, sizeof plain) != 0) {
        CAM_ERR("decrypt %s error.\n", "EncryptPwd");
        return true;
    }
    std::string text(plain);
    // Characters past the first block, when the writer carried them.
    if (const char* ext = Find(list, "EncryptPwdExt"); ext != nullptr && text.size() == kCipherBlock) {
        const size_t n = strlen(ext);
        for (size_t at = 0; at + kCipherHex <= n && text.size() < size - 1; at += kCipherHex) {
            char block[kCipherHex + 1];
            memcpy(block, ext + at, kCipherHex);
            block[kCipherHex] = '\0';
            char part[kCipherBlock + 1] = {};
            if (StringDecrypt(block, part, sizeof part) != 0) {
                CAM_ERR("decrypt %s error.\n", "EncryptPwdExt");
                break;
            }
            text.append(part);
            if (strlen(part) < kCipherBlock) break;
        }
    }
    CopyText(field, size, 0, text);
    return true;
}

void WriteField(const Field& f, const uint8_t* rec, WriteCtx& ctx, std::string* out) {
    if ((f.flags & kNoWrite) != 0) return;
    if (f.write_if != nullptr && !f.write_if(rec)) return;
    const uint8_t* p = rec + f.offset;
    AppendLiteral(out, f.pre);
    if (f.kind == Kind::kLiteral) return;
    if (f.kind == Kind::kCustom) {
        if (f.write != nullptr) f.write(out, f, rec, ctx);
        return;
    }
    if (f.kind == Kind::kPassword) {
        if (!AppendPassword(out, reinterpret_cast<const char*>(p), f.size, f.post, ctx.password_mode))
            ctx.failed = true;
        return;
    }
    out->append(f.name);
    out->append("=\"");
    switch (f.kind) {
        case Kind::kInt:
        case Kind::kUInt:
            AppendNumber(out, LoadInt(p, f.size, f.kind == Kind::kInt), (f.flags & kPrintUnsigned) != 0);
            break;
        case Kind::kText:
            AppendEscaped(out, reinterpret_cast<const char*>(p), f.size);
            break;
        case Kind::kTime: {
            char buf[16];
            const char* fmt = (f.flags & kZeroPad) != 0 ? "%02d:%02d:%02d" : "%2d:%2d:%2d";
            out->append(buf, static_cast<size_t>(snprintf(buf, sizeof buf, fmt, p[0], p[1], p[2])));
            break;
        }
        case Kind::kHex: {
            size_t n = strnlen(reinterpret_cast<const char*>(p), f.size);
            if (f.max != 0 && n > f.max) n = f.max;
            AppendHex(out, p, n);
            break;
        }
        case Kind::kConst:
            AppendLiteral(out, f.value);
            break;
        default:
            break;
    }
    out->push_back('"');
    AppendLiteral(out, f.post);
}

void ReadField(const Field& f, const AttrList& attrs, uint8_t* rec, ReadCtx& ctx, size_t index) {
    if ((f.flags & kNoRead) != 0 || f.kind == Kind::kLiteral || f.kind == Kind::kConst) return;
    uint8_t* p = rec + f.offset;
    if (f.kind == Kind::kPassword) {
        if (!ReadPasswordFrom(attrs, reinterpret_cast<char*>(p), f.size)) return;
    } else {
        const char* raw = Find(attrs, f.name);
        if (raw == nullptr) return;
        const std::string value = xml::Bytes(raw);
        switch (f.kind) {
            case Kind::kInt:
                StoreInt(p, f.size, static_cast<uint32_t>(ParseInt(value.c_str())));
                break;
            case Kind::kUInt:
                StoreInt(p, f.size, f.size == 4 ? ParseUInt(value.c_str()) : static_cast<uint32_t>(ParseInt(value.c_str())));
                break;
            case Kind::kText:
                CopyText(reinterpret_cast<char*>(p), f.size, f.max, value);
                break;
            case Kind::kTime:
                ParseTime(value.c_str(), p);
                break;
            case Kind::kHex:
                DecodeHex(value, reinterpret_cast<char*>(p), f.size);
                break;
            case Kind::kCustom:
                if (f.read != nullptr) f.read(f, rec, value, ctx);
                break;
            default:
                break;
        }
    }
    if (index < ctx.present.size()) ctx.present[index] = true;
    ctx.any_attribute = true;
}

void ReadElement(const Element& e, IXML_Element* node, uint8_t* rec, int mode, void* user);

void ReadChildren(const Element& e, IXML_Element* node, uint8_t* rec, int mode, void* user) {
    if (e.nchildren == 0) return;
    std::vector<uint16_t> next(e.nchildren, 0);
    for (IXML_Node* c = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node*>(node)); c != nullptr;
         c = ixmlNode_getNextSibling(c)) {
        if (ixmlNode_getNodeType(c) != eELEMENT_NODE) continue;
        const char* name = ixmlNode_getNodeName(c);
        for (uint16_t k = 0; k < e.nchildren; ++k) {
            const Child& d = e.children[k];
            const bool positional = d.match != Match::kByName;
            const bool named = strcmp(name, d.element->name) == 0;
            if (!positional && !named) continue;
            const uint16_t index = next[k];
            if (index < d.max) {
                next[k] = static_cast<uint16_t>(index + 1);
                if (d.match != Match::kPositionalNamed || named)
                    ReadElement(*d.element, reinterpret_cast<IXML_Element*>(c),
                                rec + d.offset + static_cast<size_t>(index) * d.stride, mode, user);
            } else if (d.max == 1 && !positional) {
                // A single child that occurs again is read again.
                ReadElement(*d.element, reinterpret_cast<IXML_Element*>(c), rec + d.offset, mode, user);
            }
            break;
        }
    }
    for (uint16_t k = 0; k < e.nchildren; ++k) {
        const Child& d = e.children[k];
        if (d.count_offset >= 0) StoreInt(rec + d.count_offset, 4, next[k]);
    }
}

void ReadElement(const Element& e, IXML_Element* node, uint8_t* rec, int mode, void* user) {
    ReadCtx ctx;
    ctx.mode = mode;
    ctx.user = user;
    ctx.node = node;
    ctx.element = &e;
    ctx.present.assign(e.nfields, false);
    if ((e.flags & kClearOnRead) != 0) memset(rec, 0, e.size);
    if (e.before_read != nullptr) e.before_read(rec, ctx);
    if (e.nfields != 0) {
        const AttrList attrs = Attributes(node);
        for (uint16_t k = 0; k < e.nfields; ++k) ReadField(e.fields[k], attrs, rec, ctx, k);
    }
    ReadChildren(e, node, rec, mode, user);
    if (e.after_read != nullptr) e.after_read(rec, ctx);
}

bool WriteElement(const Element& e, const uint8_t* rec, WriteCtx& ctx, std::string* out) {
    AppendLiteral(out, e.open);
    for (uint16_t k = 0; k < e.nfields; ++k) WriteField(e.fields[k], rec, ctx, out);
    AppendLiteral(out, e.after_attrs);
    for (uint16_t k = 0; k < e.nchildren; ++k) {
        const Child& d = e.children[k];
        if (d.write_if != nullptr && !d.write_if(rec)) continue;
        int64_t n = d.max;
        if (d.count_offset >= 0) {
            n = LoadInt(rec + d.count_offset, 4, true);
            if (n < 0) n = 0;
            if (n > d.max) n = d.max;  // the count comes from outside: clamp it
        }
        for (int64_t i = 0; i < n; ++i)
            WriteElement(*d.element, rec + d.offset + static_cast<size_t>(i) * d.stride, ctx, out);
    }
    AppendLiteral(out, e.end);
    return !ctx.failed;
}

}  // namespace

bool ReadCtx::Present(const char* attribute) const {
    if (element == nullptr) return false;
    for (size_t k = 0; k < element->nfields && k < present.size(); ++k) {
        const char* n = element->fields[k].name;
        if (present[k] && n != nullptr && strcmp(n, attribute) == 0) return true;
    }
    return false;
}

void AppendEscaped(std::string* out, const char* text, size_t bound) {
    if (text == nullptr) return;
    const size_t n = strnlen(text, bound);
    for (size_t k = 0; k < n; ++k) {
        switch (text[k]) {
            case '"': out->append("&quot;"); break;
            case '&': out->append("&amp;"); break;
            case '\'': out->append("&apos;"); break;
            case '<': out->append("&lt;"); break;
            case '>': out->append("&gt;"); break;
            // A parser turns white space inside a value into plain spaces
            // unless it comes as a reference.
            case '\t': out->append("&#9;"); break;
            case '\n': out->append("&#10;"); break;
            case '\r': out->append("&#13;"); break;
            default:
                // Other control bytes cannot stand in an XML document at all
                // (not even as references); they are left out.
                if (static_cast<unsigned char>(text[k]) >= 0x20) out->push_back(text[k]);
                break;
        }
    }
}

void AppendAttribute(std::string* out, const char* name, const char* value_escaped, const char* post) {
    out->append(name);
    out->append("=\"");
    out->append(value_escaped);
    out->push_back('"');
    AppendLiteral(out, post);
}

bool AppendPassword(std::string* out, const char* text, size_t bound, const char* post, int mode) {
    const size_t n = text != nullptr ? strnlen(text, bound) : 0;
    if (mode != 1) {
        out->append("Password=\"");
        AppendEscaped(out, text, n);
        out->push_back('"');
        AppendLiteral(out, post);
        return true;
    }
    // The cipher takes one block of the text as held in the record.
    const std::string plain(text != nullptr ? text : "", n);
    char hex[kCipherHex + 1];
    if (StringEncrypt(plain.c_str(), hex, sizeof hex) != 0) {
        CAM_ERR("Encrypt %s error.\n", "Password");
        return false;
    }
    std::string ext;
    for (size_t at = kCipherBlock; at < n; at += kCipherBlock) {
        char block[kCipherHex + 1];
        if (StringEncrypt(plain.c_str() + at, block, sizeof block) != 0) {
            CAM_ERR("Encrypt %s error.\n", "Password");
            return false;
        }
        ext.append(block, kCipherHex);
    }
    AppendAttribute(out, "EncryptPwd", hex, post);
    if (!ext.empty()) AppendAttribute(out, "EncryptPwdExt", ext.c_str(), post);
    return true;
}

void ReadPassword(IXML_Element* node, char* field, size_t size) {
    ReadPasswordFrom(Attributes(node), field, size);
}

bool Write(const Element& e, const void* rec, int password_mode, std::string* out) {
    WriteCtx ctx;
    ctx.password_mode = password_mode;
    return WriteElement(e, static_cast<const uint8_t*>(rec), ctx, out);
}

char* ToHeap(const std::string& text) {
    char* p = static_cast<char*>(malloc(text.size() + 1));
    if (p == nullptr) return nullptr;
    memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

char* WriteToHeap(const Element& e, const void* rec, int password_mode) {
    if (rec == nullptr) return nullptr;
    std::string text;
    if (!Write(e, rec, password_mode, &text)) return nullptr;
    return ToHeap(text);
}

void Read(const Element& e, IXML_Element* node, void* rec, int mode, void* user) {
    if (node == nullptr || rec == nullptr) return;
    ReadElement(e, node, static_cast<uint8_t*>(rec), mode, user);
}

IXML_Element* FindFirst(IXML_Document* doc, const char* name) {
    if (doc == nullptr) return nullptr;
    IXML_NodeList* list = ixmlDocument_getElementsByTagName(doc, name);
    if (list == nullptr) return nullptr;
    IXML_Node* first = ixmlNodeList_item(list, 0);
    ixmlNodeList_free(list);
    return reinterpret_cast<IXML_Element*>(first);
}

int ReadFromText(const Element& e, const char* text, void* rec, int mode, const char* func) {
    if (rec == nullptr) return -1;
    IXML_Document* doc = text != nullptr ? xml::Parse(text, strlen(text)) : nullptr;
    if (doc == nullptr) {
        DebugPrint(DEBUG_LEVEL_ERROR, DEBUG_WAY_ALL, "[%s:%u]xml error\r\n\n", func, (unsigned)__LINE__);
        return -1;
    }
    IXML_Element* node = FindFirst(doc, e.name);
    if (node != nullptr) Read(e, node, rec, mode);
    ixmlDocument_free(doc);
    return node != nullptr ? 0 : -1;
}

int32_t ParseInt(const char* text) {
    if (text == nullptr) return 0;
    const long long v = strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint32_t ParseUInt(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    const unsigned long long v = strtoull(text, nullptr, 10);
    // As a 32-bit strtoul: out of range gives the largest value, and a
    // negative number in range is negated modulo 2^32.
    if (negative) {
        const unsigned long long magnitude = 0ull - v;
        return magnitude > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
    }
    return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

namespace {
// One part of a time: white space, then up to two characters of an optional
// sign and digits; false when no digit could be read.
bool TimePart(const char** pp, int* out) {
    const char* p = *pp;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    int width = 2, sign = 1, v = 0;
    if (*p == '+' || *p == '-') {
        sign = *p == '-' ? -1 : 1;
        ++p;
        --width;
    }
    int digits = 0;
    while (width > 0 && *p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        --width;
        ++digits;
    }
    *pp = p;
    if (digits == 0) return false;
    *out = sign * v;
    return true;
}
}  // namespace

void ParseTime(const char* text, uint8_t out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (text == nullptr) {
        CAM_ERR("time string is null\n");
        return;
    }
    // An empty value is a text of the wrong length like any other.
    if (strlen(text) != 8) CAM_ERR("time string length is invalid\n");
    const char* p = text;
    for (int k = 0; k < 3; ++k) {
        int v = 0;
        if (k > 0) {
            if (*p != ':') return;
            ++p;
        }
        if (!TimePart(&p, &v)) return;
        out[k] = static_cast<uint8_t>(v);
    }
}

void DecodeHex(const std::string& text, char* out, size_t size) {
    if (size == 0) return;
    memset(out, 0, size);
    size_t n = text.size() / 2;
    if (n > size - 1) n = size - 1;
    hexStrToUInt(text.data(), static_cast<uint32_t>(2 * n), reinterpret_cast<uint8_t*>(out));
}

}  // namespace cfg
}  // namespace camcore
