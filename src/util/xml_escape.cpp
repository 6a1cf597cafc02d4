// Escaping of text values for XML documents.
#include "util/xml_escape.h"

#include <cstring>

namespace camcore {
namespace {

struct Entity {
    const char* text;
    size_t len;
    char c;
};

const Entity kEntities[] = {
    {"&quot;", 6, '"'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\''}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'},
};

// Length of the entity or character reference at p (n bytes left), and its
// byte in *c; 0 when there is none or it stands for a byte above 255.
size_t EntityAt(const char* p, size_t n, char* c) {
    for (const Entity& e : kEntities) {
        if (n >= e.len && memcmp(p, e.text, e.len) == 0) {
            *c = e.c;
            return e.len;
        }
    }
    if (n < 4 || p[1] != '#') return 0;
    size_t k = 2;
    const bool hex = p[2] == 'x';
    if (hex) ++k;
    unsigned v = 0;
    size_t digits = 0;
    for (; k < n && digits < 4; ++k, ++digits) {
        const char d = p[k];
        if (d >= '0' && d <= '9') {
            v = v * (hex ? 16 : 10) + static_cast<unsigned>(d - '0');
        } else if (hex && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'))) {
            v = v * 16 + static_cast<unsigned>((d | 0x20) - 'a' + 10);
        } else {
            break;
        }
    }
    if (digits == 0 || k >= n || p[k] != ';' || v > 255) return 0;
    *c = static_cast<char>(v);
    return k + 1;
}

void AppendOne(std::string* out, char c) {
    switch (c) {
        case '"': out->append("&quot;"); break;
        case '&': out->append("&amp;"); break;
        case '\'': out->append("&apos;"); break;
        case '<': out->append("&lt;"); break;
        case '>': out->append("&gt;"); break;
        // A parser turns white space inside a value into plain spaces unless
        // it comes as a reference.
        case '\t': out->append("&#9;"); break;
        case '\n': out->append("&#10;"); break;
        case '\r': out->append("&#13;"); break;
        default:
            // Other control bytes cannot stand in an XML document at all (not
            // even as references); they are left out.
            if (static_cast<unsigned char>(c) >= 0x20) out->push_back(c);
            break;
    }
}

}  // namespace

void AppendEscaped(std::string* out, const char* text, size_t bound) {
    if (text == nullptr) return;
    const size_t n = strnlen(text, bound);
    for (size_t k = 0; k < n; ++k) AppendOne(out, text[k]);
}

void AppendEscapedKeepingEntities(std::string* out, const char* text, size_t bound) {
    if (text == nullptr) return;
    const size_t n = strnlen(text, bound);
    for (size_t k = 0; k < n;) {
        char c;
        const size_t len = text[k] == '&' ? EntityAt(text + k, n - k, &c) : 0;
        // A reference to a byte no document can hold is escaped like text.
        if (len != 0 && (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')) {
            out->append(text + k, len);
            k += len;
        } else {
            AppendOne(out, text[k]);
            ++k;
        }
    }
}

std::string Unescaped(const char* text, size_t bound) {
    std::string out;
    if (text == nullptr) return out;
    const size_t n = strnlen(text, bound);
    for (size_t k = 0; k < n;) {
        char c;
        const size_t len = text[k] == '&' ? EntityAt(text + k, n - k, &c) : 0;
        if (len != 0) {
            out.push_back(c);
            k += len;
        } else {
            out.push_back(text[k++]);
        }
    }
    return out;
}

}  // namespace camcore
