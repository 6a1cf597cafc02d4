// Profile files: any text is read without fault, and a value just written
// reads back while every other key keeps its value.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "camcore/config_profile.h"
#include "fuzz_file.h"

namespace {

// Takes a section and two keys from the bits of the first input byte and uses the rest as the
// file's content. One key is written and read back, while the other is read before the write and
// compared after it.
const char* const kNames[] = {"s", "a", "speed", "speed2", "k", "", "net"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // Byte 0x4A picks section "k", key "k" and other "speed2"; other may also equal key, a case
    // the comparison below leaves out.
    const char* section = kNames[data[0] % 5];
    const char* key = kNames[(data[0] >> 3) % 5];
    const char* other = kNames[1 + (data[0] >> 5) % 4];
    const std::string path = camcore_fuzz::InputFile("profile", ".ini", data + 1, size - 1);
    if (path.empty()) return 0;

    char before[64] = "";
    int had_other = read_profile_string(section, other, before, sizeof before, NULL, path.c_str());
    (void)read_profile_int(section, key, 0, path.c_str());
    // The % and ; in the value must come back as plain text.
    if (write_profile_string(section, key, "v=1;%s", path.c_str()) == 1) {
        char got[64] = "";
        if (read_profile_string(section, key, got, sizeof got, NULL, path.c_str()) != 1) abort();
        if (strcmp(got, "v=1;%s") != 0) abort();
        if (strcmp(other, key) != 0 && had_other) {
            char after[64] = "";
            if (read_profile_string(section, other, after, sizeof after, NULL, path.c_str()) != 1) abort();
            if (strcmp(before, after) != 0) abort();
        }
    }
    unlink(path.c_str());
    return 0;
}
