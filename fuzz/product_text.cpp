// Device texts read by product identification: the device type name line,
// firmware version texts and customer variant codes.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "camcore/capability.h"
#include "capability/product_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    std::string name;
    for (bool cut : {false, true}) {
        if (camcore::ParseDeviceTypeName(text, cut, PRODUCT_TYPE_NAME_SIZE - 1, name) ==
            camcore::NameLine::kOk) {
            if (name.empty() || name.size() > PRODUCT_TYPE_NAME_SIZE - 1 ||
                name.find('/') != std::string::npos)
                __builtin_trap();
        } else if (!name.empty()) {
            __builtin_trap();
        }
    }

    const std::string c_text = text.c_str();  // the texts are NUL-terminated
    // A part that does not fit leaves its buffer as it was.
    char n[16] = "";
    char v[16] = "";
    if (parseFsVersion(c_text.c_str(), n, sizeof n, v, sizeof v) == 0) {
        if (strnlen(n, sizeof n) >= sizeof n || strnlen(v, sizeof v) >= sizeof v) __builtin_trap();
    }
    for (int variant = 0; variant <= CUSTOMER_VARIANT_MAX + 1; ++variant)
        CustomizeTextHasVariant(c_text.c_str(), variant);
    return 0;
}
