// The boot loader's environment texts: look-ups and edits on any bytes.
// The first input byte picks the name and value, the rest is the area.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "firmware/uboot_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6 || size > 256 * 1024) return 0;
    static const char* const kNames[] = {"bootargs", "ipaddr", "a", "bootcmd"};
    static const char* const kValues[] = {"", "console=ttyS0", "x", "a much longer value than most entries hold"};
    const uint8_t pick = data[0];
    const char* name = kNames[pick & 3];
    const char* value = kValues[(pick >> 2) & 3];
    const bool add = (pick & 0x10) != 0;
    const bool whole = (pick & 0x20) != 0;
    std::vector<uint8_t> env(data + 1, data + size);
    const size_t n = env.size();

    std::string before;
    const bool had = camcore::env::Lookup(env, name, &before);
    const int rc = camcore::env::EditBytes(&env, name, value, 0, add, whole);
    if (env.size() != n) __builtin_trap();
    std::string after;
    const bool has = camcore::env::Lookup(env, name, &after);
    if (rc == 1 && value[0] != '\0' && (!has || after != value)) __builtin_trap();
    if (rc != 1 && (has != had || after != before)) __builtin_trap();
    return 0;
}
