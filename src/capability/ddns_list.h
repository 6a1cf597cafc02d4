// The dynamic DNS providers, shared by the provider list the configuration
// document carries and the client that recognises a provider setting.
#pragma once

#include <cstddef>

#include "camcore/capability.h"

namespace camcore {

// An optional customer provider: offered while its marker file exists, and
// recognised in a setting by its word.
struct DdnsOptionalProvider {
    const char* marker_file;
    const char* word;
    DdnsTypeInfo info;
};

// The two optional providers.
const DdnsOptionalProvider* DdnsOptionalProviders(size_t* count);
// The flag of the built-in list's entry named type, or 0.
int DdnsProviderFlag(const char* type);

}  // namespace camcore
