// Pieces shared by the resolution table modules: per-process caches,
// table counts and checks of outside text.
#include <ctype.h>
#include <limits.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "capability/res_internal.h"

namespace camcore {
namespace res {

namespace {

// Holds the process-wide caches for flag files, the customer code and interned texts, plus
// stateless helpers that count entries and check text. This one mutex guards all three caches and
// is not recursive, so code holding it must not call Flag, HasVariant or Intern.
std::mutex g_cache_lock;

// The customer variant code, read once per process.
const char* CustomerCode() {
    static char code[CUSTOMIZE_CODE_LEN + 1];
    static bool read = false;
    std::lock_guard<std::mutex> hold(g_cache_lock);
    if (!read) {
        CustomizeCodeRead(code, CUSTOMIZE_CODE_LEN);
        // Set whatever the read returned, so a failed read is not tried again.
        read = true;
    }
    return code;
}

}  // namespace

bool Flag(const char* path) {
    static std::map<std::string, bool> known;
    std::lock_guard<std::mutex> hold(g_cache_lock);
    auto it = known.find(path);
    if (it != known.end()) return it->second;
    bool present = access(path, F_OK) == 0;
    // Absence is kept as well: a flag file created after the first test goes unnoticed until the
    // process restarts.
    known.emplace(path, present);
    return present;
}

bool HasVariant(int variant) { return CustomizeTextHasVariant(CustomerCode(), variant) == 1; }

const char* Intern(const char* text) {
    // A deque never moves its elements, so the pointers stay valid.
    static std::deque<std::string> texts;
    std::lock_guard<std::mutex> hold(g_cache_lock);
    // A linear search, and texts are never removed, so this suits a small set of names. The text
    // must not be null.
    for (const std::string& t : texts) {
        if (t == text) return t.c_str();
    }
    texts.emplace_back(text);
    return texts.back().c_str();
}

int CountEntries(const VideoResEntry* table) {
    int n = 0;
    if (table != nullptr) {
        while (table[n].name != nullptr) ++n;
    }
    return n;
}

int CountAdjustable(const VideoResEntry* table) {
    int n = 0;
    if (table != nullptr) {
        while (table[n].codec != nullptr) ++n;
    }
    return n;
}

bool ScanInt(const char*& p, const char* end, int32_t* out, bool* overflow) {
    const char* s = p;
    while (s < end && isspace(static_cast<unsigned char>(*s))) ++s;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
    // On failure p has not moved, even if blanks or a sign were passed.
    if (s >= end || !isdigit(static_cast<unsigned char>(*s))) return false;
    int64_t v = 0;
    for (; s < end && isdigit(static_cast<unsigned char>(*s)); ++s) {
        // Accumulation stops once the value is past INT_MAX + 1, so a long digit run cannot
        // overflow 64 bits, yet its digits are still consumed. The extra 1 lets -2147483648
        // through.
        if (v <= static_cast<int64_t>(INT_MAX) + 1) v = v * 10 + (*s - '0');
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) *overflow = true;
    *out = static_cast<int32_t>(*overflow ? 0 : v);
    p = s;
    return true;
}

bool ListSafeText(const std::string& text, size_t size) {
    // The size counts the terminating NUL: 16 allows at most 15 characters.
    if (text.empty() || text.size() >= size) return false;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == ',' || c == ';') return false;
    }
    return true;
}

}  // namespace res
}  // namespace camcore
