// "recordfiles.txt": the index of a date directory, written by the record
// server and read from removable storage.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "storage/record_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const std::string& n : camcore::ParseRecordIndex(reinterpret_cast<const char*>(data), size)) {
        // Only bare names of the directory itself come out.
        if (n.empty() || n.size() > 127 || n.find('/') != std::string::npos || n.find('\0') != std::string::npos ||
            n == "." || n == "..")
            __builtin_trap();
        if (n.front() == ' ' || n.back() == ' ' || n.back() == '\r') __builtin_trap();
    }
    return 0;
}
