// The "nameserver" lines of a resolver file.
#include "net/resolv_conf.h"

#include <algorithm>

namespace camcore {

// Walks the text line by line in place and collects what follows the keyword, stopping early once
// enough values are held.
std::vector<std::string> ResolvConfServers(const std::string& text, size_t limit, size_t cut) {
    std::vector<std::string> out;
    size_t pos = 0;
    static const char kKey[] = "nameserver";
    while (pos < text.size() && out.size() < limit) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        if (text.compare(pos, sizeof kKey - 1, kKey) == 0) {
            size_t v = pos + sizeof kKey - 1;
            while (v < end && (text[v] == ' ' || text[v] == '\t')) ++v;
            size_t e = v;
            while (e < end && text[e] != '\r') ++e;
            out.push_back(text.substr(v, std::min(e - v, cut)));
        }
        // When the last line has no newline, end equals the text size, so pos moves past it and
        // the loop ends.
        pos = end + 1;
    }
    return out;
}

}  // namespace camcore
