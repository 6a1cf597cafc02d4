// Per-process caches shared by the resolution table modules.
#include <string.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "capability/res_internal.h"

namespace camcore {
namespace res {

namespace {
std::mutex g_cache_lock;
}  // namespace

bool Flag(const char* path) {
    static std::map<std::string, bool> known;
    std::lock_guard<std::mutex> hold(g_cache_lock);
    auto it = known.find(path);
    if (it != known.end()) return it->second;
    bool present = access(path, F_OK) == 0;
    known.emplace(path, present);
    return present;
}

const char* CustomerCode() {
    static char code[CUSTOMIZE_CODE_LEN + 1];
    static bool read = false;
    std::lock_guard<std::mutex> hold(g_cache_lock);
    if (!read) {
        CustomizeCodeRead(code, CUSTOMIZE_CODE_LEN);
        read = true;
    }
    return code;
}

bool HasVariant(int variant) { return CustomizeTextHasVariant(CustomerCode(), variant) == 1; }

const char* Intern(const char* text) {
    // A deque never moves its elements, so the pointers stay valid.
    static std::deque<std::string> texts;
    std::lock_guard<std::mutex> hold(g_cache_lock);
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

bool ListSafeText(const std::string& text, size_t size) {
    if (text.empty() || text.size() >= size) return false;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == ',' || c == ';') return false;
    }
    return true;
}

}  // namespace res
}  // namespace camcore
