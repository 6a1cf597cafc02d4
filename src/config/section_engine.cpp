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
#include "util/xml_escape.h"

namespace camcore {
namespace cfg {
namespace {

// Writer and reader cut long passwords by these two sizes, so both must use the same values or
// stored passwords no longer decipher.
constexpr size_t kCipherBlock = STRING_CIPHER_PLAIN_MAX;
constexpr size_t kCipherHex = STRING_CIPHER_TEXT_LEN;

// memcpy allows fields at any alignment. Sizes other than 1 and 2 load four bytes. The result is
// 64 bits wide, so an unsigned 0xFFFFFFFF stays 4294967295 and does not turn into -1.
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
    // No range check is made: 300 stored in a one-byte field becomes 44.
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
    // The longest text is -2147483648 with 11 characters, so the buffer always holds the number
    // whole and n is its true length.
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

// The pairs point into the document's nodes and copy nothing, so the list must not outlive the
// document. Freeing the map releases just the listing.
AttrList Attributes(IXML_Element* node) {
    AttrList list;
    IXML_NamedNodeMap* map = ixmlNode_getAttributes(reinterpret_cast<IXML_Node*>(node));
    if (map == nullptr) return list;
    const unsigned long n = ixmlNamedNodeMap_getLength(map);
    list.reserve(n);
    for (unsigned long k = 0; k < n; ++k) {
        IXML_Node* a = ixmlNamedNodeMap_item(map, k);
        const char* value = ixmlNode_getNodeValue(a);
        // A null value becomes an empty text, so that null from Find means one thing: the
        // attribute is absent.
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
    // keep is always below size, and the field was zeroed, so the text ends in a zero byte. A
    // 16-byte field takes 15 bytes, or 8 when max is 8.
    const size_t keep = max != 0 && max < size ? max : size - 1;
    memcpy(field, value.data(), value.size() < keep ? value.size() : keep);
}

// Escaped text cut to the field without splitting an entity: a cut entity
// would make the next document written from the field malformed.
void CopyEscaped(char* field, size_t size, size_t max, const std::string& value) {
    if (size == 0) return;
    size_t keep = max != 0 && max < size ? max : size - 1;
    if (value.size() > keep) {
        // Looks for the last ampersand at or before the cut. If its semicolon lies at or past the
        // cut, or is missing (npos is also large), the cut moves back to the ampersand. With the
        // ampersand at 3 and the semicolon at 7, a limit of 5 keeps 3 bytes, while a limit of 8
        // keeps the whole entity.
        const size_t amp = value.rfind('&', keep);
        if (amp != std::string::npos && value.find(';', amp) >= keep) keep = amp;
    } else {
        keep = value.size();
    }
    memset(field, 0, size);
    memcpy(field, value.data(), keep);
}

// False when the element carries neither Password nor EncryptPwd.
bool ReadPasswordFrom(const AttrList& list, char* field, size_t size) {
    const char* clear = Find(list, "Password");
    // The clear form is stored first and EncryptPwd replaces it, so an element with both ends up
    // with the deciphered one.
    if (clear != nullptr) CopyText(field, size, 0, xml::Bytes(clear));
    const char* enc = Find(list, "EncryptPwd");
    if (enc == nullptr) return clear != nullptr;
    // Cleared before deciphering, so a failure leaves the field empty and not with the old
    // password. The attribute still counts as present then, hence the true below.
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
        // Takes whole cipher blocks only and ignores a shorter rest. The loop ends when the text
        // fills the field, when a block fails, or after a block that gives less than kCipherBlock
        // characters, since that one was the last. Text gained before a failure is kept.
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

// Loads an integer as the row's type says.
int64_t LoadRow(const Field& f, const uint8_t* rec) { return LoadInt(rec + f.offset, f.size, f.is_signed); }

const char* NameOf(const Field& row) { return row.name != nullptr ? row.name : row.element->name; }

bool ElementWrite(const Element& e, const char* name, const uint8_t* rec, WriteCtx& ctx, std::string* out);

void WriteField(const Element& e, const Field& f, const uint8_t* rec, WriteCtx& ctx, std::string* out) {
    // Children are written by ElementWrite after the attributes are done; presets and reserved
    // bytes have no text at all.
    if ((f.flags & kNoWrite) != 0 || f.kind == Kind::kChild || f.kind == Kind::kPreset || f.kind == Kind::kReserved)
        return;
    // Tested before the row's leading text goes out, so a row left out leaves no stray space
    // behind.
    if (!f.write_if.Holds(rec)) return;
    const uint8_t* p = rec + f.offset;
    const char* post = f.post != nullptr ? f.post : e.sep;
    AppendLiteral(out, f.pre);
    // A literal row is nothing but its pre text, which has just been written.
    if (f.kind == Kind::kLiteral) return;
    if (f.kind == Kind::kCustom) {
        // A hook writes its own names, quotes and separators; nothing is added around its output.
        if (f.write != nullptr) f.write(out, f, rec, ctx);
        return;
    }
    if (f.kind == Kind::kPassword) {
        // The failure is noted in the context and travels up to Write, so a text that lacks its
        // password is reported as failed and not passed off as complete.
        if (!AppendPassword(out, reinterpret_cast<const char*>(p), f.size, post, ctx.password_mode))
            ctx.failed = true;
        return;
    }
    out->append(f.name);
    out->append("=\"");
    switch (f.kind) {
        case Kind::kInt:
        case Kind::kUInt:
            AppendNumber(out, LoadRow(f, rec), (f.flags & kPrintUnsigned) != 0);
            break;
        case Kind::kText:
            AppendEscaped(out, reinterpret_cast<const char*>(p), f.size);
            break;
        case Kind::kEscapedText:
            // Held escaped already: written as it stands, but nothing held
            // raw can break the document.
            AppendEscapedKeepingEntities(out, reinterpret_cast<const char*>(p), f.size);
            break;
        case Kind::kTime: {
            char buf[16];
            const char* fmt = (f.flags & kZeroPad) != 0 ? "%02d:%02d:%02d" : "%2d:%2d:%2d";
            // Each part is one byte, so the longest text has 11 characters and fits. Without
            // kZeroPad the parts are padded with spaces: 7, 5 and 9 give " 7: 5: 9".
            out->append(buf, static_cast<size_t>(snprintf(buf, sizeof buf, fmt, p[0], p[1], p[2])));
            break;
        }
        case Kind::kHex: {
            // Stops at the first zero byte, then at max when one is set. The field is treated as
            // text, so bytes after a zero are not written.
            size_t n = strnlen(reinterpret_cast<const char*>(p), f.size);
            if (f.max != 0 && n > f.max) n = f.max;
            AppendHex(out, p, n);
            break;
        }
        case Kind::kConst:
            AppendLiteral(out, f.value);
            break;
        case Kind::kFlagIn: {
            const int64_t v = LoadInt(p, f.size, true);
            // def is a set of bits, one for each value that counts as on: with def 6, bits 1 and
            // 2, a field holding 1 or 2 writes 1 and others write 0. The range test comes first
            // because a shift by a negative amount is undefined.
            AppendNumber(out, v >= 0 && v < 63 && ((f.def >> v) & 1) != 0 ? 1 : 0, false);
            break;
        }
        default:
            break;
    }
    out->push_back('"');
    AppendLiteral(out, post);
}

// Stores an integer read from the document: cut to the read width (sign- or
// zero-extended as the member's type says), then to the field.
void StoreRead(const Field& f, uint8_t* p, uint32_t v) {
    // With a read width of 2, 70000 becomes 4464, and 40000 in a signed field becomes -25536. The
    // cut applies only when it is narrower than the field.
    if (f.read_width != 0 && f.read_width < f.size) {
        const int64_t cut = LoadInt(reinterpret_cast<const uint8_t*>(&v), f.read_width, f.is_signed);
        v = static_cast<uint32_t>(cut);
    }
    StoreInt(p, f.size, v);
}

void ReadField(const Field& f, const AttrList& attrs, uint8_t* rec, ReadCtx& ctx, size_t index) {
    if ((f.flags & kNoRead) != 0) return;
    switch (f.kind) {
        case Kind::kLiteral:
        case Kind::kConst:
        case Kind::kFlagIn:
        case Kind::kChild:
        case Kind::kPreset:
        case Kind::kReserved:
            return;
        default:
            break;
    }
    uint8_t* p = rec + f.offset;
    if (f.kind == Kind::kPassword) {
        // No password attribute: return before the row is marked as present, leaving the field as
        // it was.
        if (!ReadPasswordFrom(attrs, reinterpret_cast<char*>(p), f.size)) return;
    } else {
        const char* raw = f.name != nullptr ? Find(attrs, f.name) : nullptr;
        if (raw == nullptr) return;
        const std::string value = xml::Bytes(raw);
        switch (f.kind) {
            case Kind::kInt:
                StoreRead(f, p, static_cast<uint32_t>(ParseInt(value.c_str())));
                break;
            case Kind::kUInt:
                // ParseInt stops at 2147483647, so a four-byte unsigned field needs ParseUInt for
                // the upper half of its range. Narrower fields fit within ParseInt.
                StoreRead(f, p, f.size == 4 ? ParseUInt(value.c_str()) : static_cast<uint32_t>(ParseInt(value.c_str())));
                break;
            case Kind::kText:
                CopyText(reinterpret_cast<char*>(p), f.size, f.max, value);
                break;
            case Kind::kEscapedText: {
                std::string escaped;
                // The parser has already resolved the entities, so the value is raw here and is
                // escaped again for a field that holds escaped text.
                AppendEscaped(&escaped, value.c_str(), value.size());
                CopyEscaped(reinterpret_cast<char*>(p), f.size, f.max, escaped);
                break;
            }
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
    // Marks that the document named the attribute, even if its value was empty or had no digits.
    // ApplyCorrections and ReadCtx::Present rely on this.
    if (index < ctx.present.size()) ctx.present[index] = true;
    ctx.any_attribute = true;
}

// Clears the record as the element's reset says and stores its defaults.
void ResetRecord(const Element& e, uint8_t* rec, int mode) {
    // Returns ahead of the defaults as well, so a merge leaves the record wholly alone. The other
    // reset settings ignore the mode, and kNone skips the clear but still stores the defaults.
    if (e.reset == Reset::kInResetMode && mode != 0) return;
    if (e.reset != Reset::kNone) memset(rec, 0, e.size);
    for (uint16_t k = 0; k < e.nrows; ++k) {
        const Field& f = e.rows[k];
        if ((f.flags & kHasDefault) == 0) continue;
        uint8_t* p = rec + f.offset;
        switch (f.kind) {
            case Kind::kText:
            case Kind::kEscapedText:
                CopyText(reinterpret_cast<char*>(p), f.size, 0, f.value != nullptr ? f.value : "");
                break;
            case Kind::kTime:
                // A time default is packed as hour, minute and second from the high byte down:
                // 0x173B3B is 23:59:59.
                p[0] = static_cast<uint8_t>(f.def >> 16);
                p[1] = static_cast<uint8_t>(f.def >> 8);
                p[2] = static_cast<uint8_t>(f.def);
                break;
            case Kind::kConst:
            case Kind::kFlagIn:
            case Kind::kLiteral:
            case Kind::kChild:
            case Kind::kReserved:
                break;
            default:
                StoreInt(p, f.size, static_cast<uint32_t>(f.def));
                break;
        }
    }
}

void ApplyCorrections(const Element& e, uint8_t* rec, const ReadCtx& ctx) {
    for (uint16_t k = 0; k < e.nrows; ++k) {
        const Field& f = e.rows[k];
        if (!f.fix.on) continue;
        // Without kFixAlways a value that did not come from this document is left alone, which
        // matters when merging into an existing record.
        if ((f.flags & kFixAlways) == 0 && !ctx.present[k]) continue;
        const int64_t v = LoadRow(f, rec);
        // low and high are replacement values and need not equal the bounds. With min 1, max 3600,
        // low 4 and high 3600, a 0 becomes 4, a 1 stays 1 and 5000 becomes 3600.
        if (v < f.fix.min) {
            StoreInt(rec + f.offset, f.size, static_cast<uint32_t>(f.fix.low));
        } else if (v > f.fix.max) {
            StoreInt(rec + f.offset, f.size, static_cast<uint32_t>(f.fix.high));
        }
    }
}

void ElementRead(const Element& e, IXML_Element* node, uint8_t* rec, ReadCtx& parent_ctx, uint8_t* parent,
                 uint32_t index);

void ReadChildren(const Element& e, IXML_Element* node, uint8_t* rec, ReadCtx& ctx) {
    bool any = false;
    for (uint16_t k = 0; k < e.nrows; ++k) any = any || e.rows[k].kind == Kind::kChild;
    if (!any) return;
    std::vector<uint16_t>& next = ctx.counts;
    for (IXML_Node* c = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node*>(node)); c != nullptr;
         c = ixmlNode_getNextSibling(c)) {
        if (ixmlNode_getNodeType(c) != eELEMENT_NODE) continue;
        const char* name = ixmlNode_getNodeName(c);
        for (uint16_t k = 0; k < e.nrows; ++k) {
            const Field& d = e.rows[k];
            // Rows are tried in order and the first that accepts the child takes it. The
            // conditions look at the record, so attributes must be read before children.
            if (d.kind != Kind::kChild || (d.flags & kNoRead) != 0 || !d.write_if.Holds(rec)) continue;
            const bool positional = d.match != Match::kByName;
            const bool named = strcmp(name, NameOf(d)) == 0;
            if (!positional && !named) continue;
            const uint16_t at = next[k];
            // A positional row that also checks the name uses up a slot for a child of another
            // name without reading it, so entries follow the position in the document. Children A,
            // X, A fill entries 0 and 2 of a row named A, and the count is 3.
            if (at < d.entries) {
                next[k] = static_cast<uint16_t>(at + 1);
                if (d.match != Match::kPositionalNamed || named) {
                    ctx.present[k] = true;
                    ElementRead(*d.element, reinterpret_cast<IXML_Element*>(c),
                                rec + d.offset + static_cast<size_t>(at) * d.stride, ctx, rec, at);
                }
            } else if (d.entries == 1 && !positional && (d.flags & kFirstWins) == 0) {
                // A single child that occurs again is read again.
                ElementRead(*d.element, reinterpret_cast<IXML_Element*>(c), rec + d.offset, ctx, rec, 0);
            }
            // The child is used up even when its row was full, so a fifth child for a row of four
            // entries is dropped and not offered to later rows.
            break;
        }
    }
    // Stored last, and also as 0 when no child came, so the count matches the slots taken whatever
    // an attribute or an earlier record had put there.
    for (uint16_t k = 0; k < e.nrows; ++k) {
        const Field& d = e.rows[k];
        if (d.kind == Kind::kChild && d.count_offset >= 0) StoreInt(rec + d.count_offset, 4, next[k]);
    }
}

void ElementRead(const Element& e, IXML_Element* node, uint8_t* rec, ReadCtx& parent_ctx, uint8_t* parent,
                 uint32_t index) {
    // Each element gets a context of its own. Mode and user are inherited; presence marks and
    // counts are not, so one element cannot see those of another.
    ReadCtx ctx;
    ctx.mode = parent_ctx.mode;
    ctx.user = parent_ctx.user;
    ctx.node = node;
    ctx.element = &e;
    ctx.parent = parent;
    ctx.index = index;
    ctx.present.assign(e.nrows, false);
    ctx.counts.assign(e.nrows, 0);
    // The order is fixed: the reset would wipe values read before it, child conditions need the
    // attributes, corrections need the values read, and after_read comes last, so nothing corrects
    // what it stores.
    ResetRecord(e, rec, ctx.mode);
    if (e.before_read != nullptr) e.before_read(rec, ctx);
    const AttrList attrs = Attributes(node);
    for (uint16_t k = 0; k < e.nrows; ++k) ReadField(e.rows[k], attrs, rec, ctx, k);
    ReadChildren(e, node, rec, ctx);
    ApplyCorrections(e, rec, ctx);
    if (e.after_read != nullptr) e.after_read(rec, ctx);
}

bool ElementWrite(const Element& e, const char* name, const uint8_t* rec, WriteCtx& ctx, std::string* out) {
    std::vector<uint8_t> copy;
    if (e.before_write != nullptr) {
        // The hook may change the copy freely while the caller's record stays const. The copy is
        // declared at function level because rec points into it until the end.
        copy.assign(rec, rec + e.size);
        // Nothing has been written yet, so false leaves the element out without a trace. That is
        // no failure unless the hook set failed.
        if (!e.before_write(copy.data(), ctx)) return !ctx.failed;
        rec = copy.data();
    }
    out->push_back('<');
    out->append(name);
    AppendLiteral(out, e.open);
    for (uint16_t k = 0; k < e.nrows; ++k) WriteField(e, e.rows[k], rec, ctx, out);
    // Children are gathered apart because the way the start tag ends depends on whether any of
    // them produced text.
    std::string children;
    bool any_child = false;
    for (uint16_t k = 0; k < e.nrows; ++k) {
        const Field& d = e.rows[k];
        if (d.kind != Kind::kChild || (d.flags & kNoWrite) != 0 || !d.write_if.Holds(rec)) continue;
        int64_t n = d.entries;
        if (d.count_offset >= 0) {
            n = LoadInt(rec + d.count_offset, 4, true);
            if (n < 0) n = 0;
            if (n > d.entries) n = d.entries;  // the count comes from outside: clamp it
        }
        for (int64_t i = 0; i < n; ++i) {
            // The copy keeps parent and index from leaking to siblings; failed is therefore
            // carried back by hand after the call.
            WriteCtx child = ctx;
            child.parent = rec;
            child.index = static_cast<uint32_t>(i);
            const size_t before = children.size();
            ElementWrite(*d.element, NameOf(d), rec + d.offset + static_cast<size_t>(i) * d.stride, child,
                         &children);
            if (child.failed) ctx.failed = true;
            // A child whose hook left it out adds no text and does not count, so the parent can
            // still take its empty form.
            if (children.size() != before) any_child = true;
        }
    }
    if (!any_child && e.empty_close != nullptr) {
        // Stands in for both after_attrs and the end tag.
        out->append(e.empty_close);
        return !ctx.failed;
    }
    AppendLiteral(out, e.after_attrs);
    out->append(children);
    // A null close means no end tag, for elements whose after_attrs has already closed the tag.
    if (e.close != nullptr) {
        out->append("</");
        out->append(name);
        out->push_back('>');
        out->append(e.close);
    }
    return !ctx.failed;
}

bool CoverInto(const Element& e, uint8_t* marks) {
    bool sound = true;
    for (uint16_t k = 0; k < e.nrows; ++k) {
        const Field& f = e.rows[k];
        switch (f.kind) {
            case Kind::kLiteral:
            case Kind::kConst:
            case Kind::kPreset:
                break;
            case Kind::kReserved:
                // Reserved marks only bytes that are still undescribed, so a byte some row
                // describes keeps that mark in either row order.
                for (uint32_t b = 0; b < f.size; ++b)
                    if (marks[f.offset + b] == kUndescribed) marks[f.offset + b] = kReservedByte;
                break;
            case Kind::kChild:
                // The entries must fill the field exactly, with the child's size as the step, or
                // bytes would be missed or marked in the wrong place. The product is taken in 64
                // bits so that it cannot wrap.
                if (f.element->size != f.stride || static_cast<uint64_t>(f.stride) * f.entries != f.size) sound = false;
                for (uint32_t i = 0; i < f.entries && sound; ++i)
                    sound = CoverInto(*f.element, marks + f.offset + static_cast<size_t>(i) * f.stride) && sound;
                // The count has no row of its own but is stored by reads and used by writes, so
                // its four bytes are described.
                if (f.count_offset >= 0)
                    for (uint32_t b = 0; b < 4; ++b) marks[f.count_offset + b] = kDescribed;
                break;
            default:
                // Checked before marking: a row that passes the end of the record would write past
                // the marks.
                if (f.offset + f.size > e.size) return false;
                for (uint32_t b = 0; b < f.size; ++b) marks[f.offset + b] = kDescribed;
                break;
        }
    }
    return sound;
}

}  // namespace

bool ReadCtx::Present(const char* attribute) const {
    if (element == nullptr) return false;
    // Answers for described rows alone. An attribute without a row, or one whose row is not read,
    // gives false even if the document has it.
    for (size_t k = 0; k < element->nrows && k < present.size(); ++k) {
        const char* n = element->rows[k].name;
        if (present[k] && n != nullptr && strcmp(n, attribute) == 0) return true;
    }
    return false;
}

uint16_t ReadCtx::CountOf(const Element& child) const {
    if (element == nullptr) return 0;
    for (size_t k = 0; k < element->nrows && k < counts.size(); ++k)
        if (element->rows[k].kind == Kind::kChild && element->rows[k].element == &child) return counts[k];
    return 0;
}

void AppendAttribute(std::string* out, const char* name, const char* value_escaped, const char* post) {
    out->append(name);
    out->append("=\"");
    out->append(value_escaped);
    out->push_back('"');
    AppendLiteral(out, post);
}

bool AppendPassword(std::string* out, const char* text, size_t bound, const char* post, int mode) {
    // The field may be full without a zero byte, so its length is bounded by the field.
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
    // A password of two and a half blocks puts the first in EncryptPwd and two more groups of
    // kCipherHex characters in EncryptPwdExt. One that fits a block gets no second attribute.
    for (size_t at = kCipherBlock; at < n; at += kCipherBlock) {
        char block[kCipherHex + 1];
        if (StringEncrypt(plain.c_str() + at, block, sizeof block) != 0) {
            CAM_ERR("Encrypt %s error.\n", "Password");
            return false;
        }
        ext.append(block, kCipherHex);
    }
    // Output starts only once every block is enciphered, so a failure adds no partial password.
    AppendAttribute(out, "EncryptPwd", hex, post);
    if (!ext.empty()) AppendAttribute(out, "EncryptPwdExt", ext.c_str(), post);
    return true;
}

void ReadPassword(IXML_Element* node, char* field, size_t size) {
    // With neither attribute present the field is left unchanged.
    ReadPasswordFrom(Attributes(node), field, size);
}

bool Write(const Element& e, const void* rec, int password_mode, std::string* out) {
    WriteCtx ctx;
    ctx.password_mode = password_mode;
    // On false, out may already hold part of the element, so the caller must discard it.
    return ElementWrite(e, e.name, static_cast<const uint8_t*>(rec), ctx, out);
}

char* ToHeap(const std::string& text) {
    // malloc, so that C callers can release the text with free.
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
    // Carries just mode and user; ElementRead builds the context in which the element is read.
    ReadCtx top;
    top.mode = mode;
    top.user = user;
    ElementRead(e, node, static_cast<uint8_t*>(rec), top, nullptr, 0);
}

IXML_Element* FindFirst(IXML_Document* doc, const char* name) {
    if (doc == nullptr) return nullptr;
    IXML_NodeList* list = ixmlDocument_getElementsByTagName(doc, name);
    if (list == nullptr) return nullptr;
    IXML_Node* first = ixmlNodeList_item(list, 0);
    // Frees the list but not the node, which belongs to the document and is valid until that is
    // freed. The first match may lie at any depth.
    ixmlNodeList_free(list);
    return reinterpret_cast<IXML_Element*>(first);
}

int ReadFromText(const Element& e, const char* text, void* rec, int mode, const char* func) {
    if (rec == nullptr) return -1;
    // A null text takes the same error path as a malformed one. The record is not touched unless
    // the element is found.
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
    // Parsed wider than the result, then limited: 3000000000 gives 2147483647. Text without digits
    // gives 0, and characters after the number are ignored.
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
        // strtoull negates modulo 2^64, so subtracting from 0 brings the size back: "-5" has
        // magnitude 5 and gives 4294967291. A number too long even for 64 bits comes back as the
        // largest value and ends as 4294967295.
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
    // The sign takes one of the two places: "-12" is read as -1 with the 2 left over, and "123" as
    // 12 with the 3 left over.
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
    // An odd last digit is dropped, and one byte is kept for the closing zero: a field of 4 takes
    // 41424344 as ABC.
    size_t n = text.size() / 2;
    if (n > size - 1) n = size - 1;
    hexStrToUInt(text.data(), static_cast<uint32_t>(2 * n), reinterpret_cast<uint8_t*>(out));
}

}  // namespace cfg
}  // namespace camcore

namespace camcore {
namespace cfg {

bool Cond::Holds(const uint8_t* rec) const {
    if (op == Op::kNone) return true;
    const uint8_t* p = rec + offset;
    if (op == Op::kTextSet) return size > 0 && p[0] != '\0';
    if (op == Op::kTextIs) {
        const size_t n = strnlen(reinterpret_cast<const char*>(p), size);
        // The alternatives are divided by a bar and compared whole, so "a|bc" holds for a and bc
        // but not for b. An empty alternative ends the search, so an empty field does not match.
        for (const char* alt = text; alt != nullptr && *alt != '\0';) {
            const char* bar = strchr(alt, '|');
            const size_t len = bar != nullptr ? static_cast<size_t>(bar - alt) : strlen(alt);
            if (len == n && memcmp(alt, p, n) == 0) return true;
            alt = bar != nullptr ? bar + 1 : nullptr;
        }
        return false;
    }
    // Compared in 64 bits, so a large unsigned field is not taken for a negative number.
    const int64_t v = LoadInt(p, size, is_signed);
    switch (op) {
        case Op::kEq: return v == value;
        case Op::kNe: return v != value;
        case Op::kLt: return v < value;
        case Op::kLe: return v <= value;
        case Op::kGt: return v > value;
        case Op::kGe: return v >= value;
        default: return true;
    }
}

bool Cover(const Element& e, uint8_t* marks) { return CoverInto(e, marks); }

bool Complete(const Element& e) {
    // Each byte starts out undescribed, and one left so makes the result false. A member added
    // without a row is caught this way, and padding needs a reserved row to pass.
    std::vector<uint8_t> marks(e.size, kUndescribed);
    if (!CoverInto(e, marks.data())) return false;
    for (uint8_t m : marks)
        if (m == kUndescribed) return false;
    return true;
}

}  // namespace cfg
}  // namespace camcore
