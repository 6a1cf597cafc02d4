// The environment's list of texts, edited in memory (shared with the
// environment fuzzer).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace camcore {
namespace env {

// Changes, adds (add_missing) or removes (empty value, add_missing) the
// entry `name` of the environment bytes (CRC first, then the texts): 1
// changed, 0 unchanged, -1 refused, -2 no room left in the area.
int EditBytes(std::vector<uint8_t>* bytes, const char* name, const char* value, int verbose, bool add_missing,
              bool whole);
// The value of the entry that starts with "name="; false when none does.
bool Lookup(const std::vector<uint8_t>& bytes, const char* name, std::string* value);

}  // namespace env
}  // namespace camcore
