// Text scanning, trimming and XML escaping.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "camcore/util.h"

namespace {

// Searches and trims NUL-terminated text, escapes it for XML and formats an IPv4 address. The
// searches run through FindChar or FindFirst and give an index, or -1 for no match or a null
// string. IsBlank accepts space and tab only, whereas IsSpace follows isspace, so string_trim_head
// and string_trim_tail also remove line ends, which strTrimSpace keeps.
inline bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }
// isspace is undefined for negative values, which a plain char above 0x7F can have.
inline bool IsSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// Position of the first (or last) c outside double quotes when asked.
int FindChar(const char* s, char c, int skip_quoted, bool last) {
    if (s == nullptr) return -1;
    int found = -1;
    bool quoted = false;
    for (int i = 0; s[i] != '\0'; ++i) {
        // Tested before the quote state flips, so a search for the quote itself finds an opening
        // one. In a="x=y" the last '=' is at 1 with skip_quoted, at 4 without.
        if (!quoted && s[i] == c) {
            if (!last) return i;
            found = i;
        }
        if (skip_quoted && s[i] == '"') quoted = !quoted;
    }
    return found;
}

// Position of the first character that satisfies pred.
template <typename Pred>
int FindFirst(const char* s, Pred pred) {
    if (s == nullptr) return -1;
    for (int i = 0; s[i] != '\0'; ++i)
        if (pred(s[i])) return i;
    return -1;
}

const char* Entity(char ch) {
    switch (ch) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
    }
}

}  // namespace

extern "C" {

int strFindChar(const char* s, char c, int skip_quoted) { return FindChar(s, c, skip_quoted, false); }

int strFindLastChar(const char* s, char c, int skip_quoted) { return FindChar(s, c, skip_quoted, true); }

int strFindNoSpace(const char* s) { return FindFirst(s, [](char ch) { return !IsBlank(ch); }); }

int strFindSpace(const char* s) { return FindFirst(s, IsBlank); }

int strFindOtherChar(const char* s, char c) { return FindFirst(s, [c](char ch) { return ch != c; }); }

int strTrimSpace(char* s) {
    if (s == nullptr) return 0;
    size_t n = strlen(s);
    while (n > 0 && IsBlank(s[n - 1])) s[--n] = '\0';
    return static_cast<int>(n);
}

// The first character is never removed: a text of three spaces becomes one space.
char* string_trim_tail(char* s) {
    if (s == nullptr) return s;
    size_t n = strlen(s);
    while (n > 1 && IsSpace(s[n - 1])) s[--n] = '\0';
    return s;
}

char* string_trim_head(char* s) {
    if (s == nullptr) return s;
    size_t skip = 0;
    while (s[skip] != '\0' && IsSpace(s[skip])) ++skip;
    if (skip > 0) memmove(s, s + skip, strlen(s + skip) + 1);
    return s;
}

char* string_remove(char* s, char c) {
    if (s == nullptr) return s;
    char* w = s;
    for (const char* r = s; *r != '\0'; ++r)
        if (*r != c) *w++ = *r;
    *w = '\0';
    return s;
}

// out needs room for the escaped length plus the NUL, up to six times the input. Text already
// escaped is escaped again.
char* copy_with_escape(char* out, const char* in) {
    if (out == nullptr) return out;
    if (in == nullptr || in[0] == '\0') {
        out[0] = '\0';
        return out;
    }
    size_t n = strlen(in), total = 0;
    for (size_t i = 0; i < n; ++i) {
        const char* e = Entity(in[i]);
        total += e ? strlen(e) : 1;
    }
    // Filled from the end, so out may be the same buffer as in.
    out[total] = '\0';
    size_t w = total;
    // The write position never falls below the read position, so unread input survives in a shared
    // buffer. For a<b, b goes to 5, the entity to 1 to 4, a to 0.
    for (size_t i = n; i-- > 0;) {
        const char* e = Entity(in[i]);
        if (e) {
            size_t k = strlen(e);
            w -= k;
            memcpy(out + w, e, k);
        } else {
            out[--w] = in[i];
        }
    }
    return out;
}

// The next call on the same thread overwrites the text. Bytes are printed in memory order, so addr
// must be in network order.
char* GetIpAddrStr(uint32_t addr) {
    static thread_local char text[16];
    const auto* b = reinterpret_cast<const unsigned char*>(&addr);
    snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

}  // extern "C"
