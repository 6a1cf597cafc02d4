// Names found in the recordings tree: what a file name says about the file.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "storage/record_search.h"

// Parses the input as a file name and traps on values outside the expected ranges or on flags that
// exclude each other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const camcore::RecordName r = camcore::ParseRecordName(name.c_str());
    if (r.kind < 0 || r.kind > 3 || r.substream < 0 || r.substream > 2) __builtin_trap();
    if (r.picture && r.skipped) __builtin_trap();
    // The fields may reach 99, beyond clock values, and a time needs a name of at least six
    // characters.
    if (r.has_time && (r.hour > 99 || r.minute > 99 || r.second > 99 || strlen(name.c_str()) < 6)) __builtin_trap();
    const int type = camcore::RecordEventType(name.c_str());
    if (type != 0 && type != 1 && type != 2 && type != 4 && type != 8) __builtin_trap();
    return 0;
}
