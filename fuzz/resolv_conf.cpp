// The resolver file reader: each value stays within its line and its cut,
// and no more values come back than were asked for.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "net/resolv_conf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t cut : {size_t{63}, size_t{79}, size_t{3}}) {
        for (size_t limit : {size_t{1}, size_t{5}}) {
            auto v = camcore::ResolvConfServers(text, limit, cut);
            if (v.size() > limit) abort();
            for (const std::string& s : v) {
                if (s.size() > cut) abort();
                if (s.find('\n') != std::string::npos || s.find('\r') != std::string::npos) abort();
                if (text.find(s) == std::string::npos) abort();
            }
        }
    }
    return 0;
}
