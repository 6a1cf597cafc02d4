// Byte-transparent, bounded XML parsing on top of ixml.
//
// Stored documents carry GB2312 or UTF-8 text that ixml would reject, so
// before parsing every byte of 0x80 and above becomes the two-byte UTF-8 form
// of the Latin-1 character of the same value, and control bytes (which XML
// cannot carry) become private-use characters U+F700 + byte.  Bytes() undoes
// both.  The same pass enforces the bounds (size, nesting depth, element and
// attribute counts: ixml's tree building is quadratic in the number of
// siblings and its tree walks recurse per node), checks that end tags match,
// turns CDATA sections into escaped text, and drops all but the last of
// repeated attributes, which readers take as the value that wins.
#include "util/xml_doc.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace camcore {
namespace xml {
namespace {

constexpr size_t kMaxElements = 8192;
constexpr size_t kMaxAttributes = 65536;
constexpr size_t kMaxAttributesPerElement = 1024;
constexpr unsigned kControlBase = 0xF700;

inline bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Converter {
public:
    Converter(const char* text, size_t len) : s_(text), n_(len) {}

    bool Run(std::string* out) {
        out_ = out;
        out_->reserve(n_ + n_ / 8 + 16);
        // A UTF-8 byte-order mark says nothing the parser needs.
        if (n_ >= 3 && memcmp(s_, "\xEF\xBB\xBF", 3) == 0) i_ = 3;
        while (i_ < n_) {
            if (s_[i_] != '<') {
                // Outside the root only white space may stand (ixml takes
                // other text there and leaks the node it made of it).
                if (open_.empty() && !IsSpace(static_cast<unsigned char>(s_[i_]))) return false;
                Put(static_cast<unsigned char>(s_[i_++]));
                continue;
            }
            if (!Markup()) return false;
        }
        // ixml takes a declaration alone for a document: a root is required.
        return open_.empty() && elements_ > 0;
    }

private:
    void Put(unsigned char c) {
        if (c >= 0x80) {
            out_->push_back(static_cast<char>(0xC0 | (c >> 6)));
            out_->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            const unsigned cp = kControlBase + c;
            out_->push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out_->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out_->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out_->push_back(static_cast<char>(c));
        }
    }
    void PutSpan(size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) Put(static_cast<unsigned char>(s_[k]));
    }
    bool StartsWith(const char* lit) const {
        const size_t l = strlen(lit);
        return n_ - i_ >= l && memcmp(s_ + i_, lit, l) == 0;
    }
    // Copies through the first occurrence of the terminator; false if absent.
    bool CopyThrough(const char* term) {
        const std::string_view rest(s_ + i_, n_ - i_);
        const size_t at = rest.find(term);
        if (at == std::string_view::npos) return false;
        const size_t end = i_ + at + strlen(term);
        PutSpan(i_, end);
        i_ = end;
        return true;
    }

    bool SkipComment() {
        constexpr size_t kOpen = 4;  // "<!--"
        const std::string_view rest(s_ + i_ + kOpen, n_ - i_ - kOpen);
        const size_t at = rest.find("-->");
        if (at == std::string_view::npos) return false;
        i_ += kOpen + at + 3;
        return true;
    }

    bool Markup() {
        // Comments carry nothing a reader uses (and ixml refuses some valid
        // ones, such as an empty comment): they are dropped.
        if (StartsWith("<!--")) return SkipComment();
        if (StartsWith("<![CDATA[")) return !open_.empty() && CData();
        if (StartsWith("<?")) return CopyThrough("?>");
        // Document type declarations (and with them entity definitions) have
        // no place in a configuration document.
        if (StartsWith("<!")) return false;
        if (StartsWith("</")) return EndTag();
        return StartTag();
    }

    size_t NameEnd(size_t k) const {
        while (k < n_ && !IsSpace(s_[k]) && s_[k] != '>' && s_[k] != '/' && s_[k] != '=' &&
               s_[k] != '<' && s_[k] != '"' && s_[k] != '\'')
            ++k;
        return k;
    }
    size_t SkipSpace(size_t k) const {
        while (k < n_ && IsSpace(s_[k])) ++k;
        return k;
    }

    // ixml misreads markup inside CDATA sections (and leaks what it built):
    // the section goes to it as the same characters in escaped form.
    bool CData() {
        constexpr size_t kOpen = 9;  // "<![CDATA["
        const std::string_view rest(s_ + i_ + kOpen, n_ - i_ - kOpen);
        const size_t at = rest.find("]]>");
        if (at == std::string_view::npos) return false;
        for (size_t k = 0; k < at; ++k) {
            const unsigned char c = static_cast<unsigned char>(rest[k]);
            if (c == '<') {
                out_->append("&lt;");
            } else if (c == '&') {
                out_->append("&amp;");
            } else if (c == '>') {
                out_->append("&gt;");
            } else {
                Put(c);
            }
        }
        i_ += kOpen + at + 3;
        return true;
    }

    // An end tag must name the element it closes (ixml leaks the nodes it
    // built when it finds out on its own).
    bool EndTag() {
        const size_t name_end = NameEnd(i_ + 2);
        if (open_.empty() || name_end == i_ + 2) return false;
        const std::string_view name(s_ + i_ + 2, name_end - i_ - 2);
        if (name != open_.back()) return false;
        const size_t k = SkipSpace(name_end);
        if (k >= n_ || s_[k] != '>') return false;
        open_.pop_back();
        PutSpan(i_, k + 1);
        i_ = k + 1;
        return true;
    }

    bool StartTag() {
        struct Attr {
            std::string_view name;
            size_t begin, end;  // the whole name="value" span
        };
        const size_t name_end = NameEnd(i_ + 1);
        if (name_end == i_ + 1) return false;
        size_t k = name_end;
        std::vector<Attr> attrs;
        std::unordered_map<std::string_view, size_t> last;  // the attribute of each name that is kept
        bool self_closing = false;
        for (;;) {
            k = SkipSpace(k);
            if (k >= n_) return false;
            if (s_[k] == '>') {
                ++k;
                break;
            }
            if (s_[k] == '/') {
                if (k + 1 >= n_ || s_[k + 1] != '>') return false;
                k += 2;
                self_closing = true;
                break;
            }
            const size_t an = k, an_end = NameEnd(k);
            if (an_end == an) return false;
            k = SkipSpace(an_end);
            if (k >= n_ || s_[k] != '=') return false;
            k = SkipSpace(k + 1);
            if (k >= n_ || (s_[k] != '"' && s_[k] != '\'')) return false;
            const char q = s_[k];
            const void* close = memchr(s_ + k + 1, q, n_ - k - 1);
            if (close == nullptr) return false;
            k = static_cast<size_t>(static_cast<const char*>(close) - s_) + 1;
            if (attrs.size() >= kMaxAttributesPerElement || ++attributes_ > kMaxAttributes) return false;
            const std::string_view name(s_ + an, an_end - an);
            last[name] = attrs.size();
            attrs.push_back({name, an, k});
            // Attributes must be separated by white space.
            if (k < n_ && !IsSpace(s_[k]) && s_[k] != '>' && s_[k] != '/') return false;
        }
        // One root element.
        if (open_.empty() && elements_ > 0) return false;
        if (++elements_ > kMaxElements) return false;
        if (!self_closing) {
            if (open_.size() >= static_cast<size_t>(kMaxDepth)) return false;
            open_.emplace_back(s_ + i_ + 1, name_end - i_ - 1);
        }
        out_->push_back('<');
        PutSpan(i_ + 1, name_end);
        for (size_t a = 0; a < attrs.size(); ++a) {
            if (last[attrs[a].name] != a) continue;
            out_->push_back(' ');
            PutSpan(attrs[a].begin, attrs[a].end);
        }
        out_->append(self_closing ? "/>" : ">");
        i_ = k;
        return true;
    }

    const char* s_;
    size_t n_;
    size_t i_ = 0;
    std::string* out_ = nullptr;
    std::vector<std::string_view> open_;  // names of the open elements, innermost last
    size_t elements_ = 0;
    size_t attributes_ = 0;
};

}  // namespace

IXML_Document* Parse(const char* text, size_t len) {
    if (text == nullptr) return nullptr;
    // The documents are C strings: a NUL ends the text.
    len = strnlen(text, len);
    if (len == 0 || len > kMaxDocumentBytes) return nullptr;
    std::string converted;
    if (!Converter(text, len).Run(&converted)) return nullptr;
    IXML_Document* doc = nullptr;
    if (ixmlParseBufferEx(converted.c_str(), &doc) != IXML_SUCCESS) {
        if (doc != nullptr) ixmlDocument_free(doc);
        return nullptr;
    }
    return doc;
}

bool WellFormed(const char* text, size_t len) {
    IXML_Document* doc = Parse(text, len);
    if (doc == nullptr) return false;
    ixmlDocument_free(doc);
    return true;
}

std::string Bytes(const char* s) {
    std::string out;
    if (s == nullptr) return out;
    const size_t n = strlen(s);
    out.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if ((c == 0xC2 || c == 0xC3) && k + 1 < n && (static_cast<unsigned char>(s[k + 1]) & 0xC0) == 0x80) {
            out.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[k + 1]) & 0x3F)));
            ++k;
        } else if (c == 0xEF && k + 2 < n && static_cast<unsigned char>(s[k + 1]) == 0x9C &&
                   static_cast<unsigned char>(s[k + 2]) >= 0x80 && static_cast<unsigned char>(s[k + 2]) < 0xA0) {
            out.push_back(static_cast<char>(static_cast<unsigned char>(s[k + 2]) - 0x80));
            k += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace xml
}  // namespace camcore
