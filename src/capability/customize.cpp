// Customer variant markers in the customisation flag file.
#include <string.h>

#include <string>

#include "camcore/capability.h"
#include "util/file_io.h"

namespace {

struct VariantMarkers {
    const char* first;
    const char* second;  // both must occur when set
};

// Indexed by the variant number itself, so row 0 only fills the place; ValidVariant keeps callers
// from reaching it.
const VariantMarkers kMarkers[CUSTOMER_VARIANT_MAX + 1] = {
    {nullptr, nullptr},
    {CUSTOMER_MARKER_1, nullptr},
    {CUSTOMER_MARKER_2, nullptr},
    {CUSTOMER_MARKER_3A, CUSTOMER_MARKER_3B},
    {CUSTOMER_MARKER_4, nullptr},
    {CUSTOMER_MARKER_5, nullptr},
    {CUSTOMER_MARKER_6, nullptr},
    {CUSTOMER_MARKER_7, nullptr},
    {CUSTOMER_MARKER_8, nullptr},
    {CUSTOMER_MARKER_9, nullptr},
    {CUSTOMER_MARKER_10, nullptr},
    {CUSTOMER_MARKER_11, nullptr},
    {CUSTOMER_MARKER_12, nullptr},
    {CUSTOMER_MARKER_13, nullptr},
    {CUSTOMER_MARKER_14, nullptr},
    {CUSTOMER_MARKER_15, nullptr},
};

bool ValidVariant(int variant) { return variant >= 1 && variant <= CUSTOMER_VARIANT_MAX; }

}  // namespace

extern "C" {

// The buffer must hold len + 1 bytes, since up to len characters are copied and the terminator
// follows them. Returns the text length, which is 0 for an empty file.
int CustomizeCodeRead(char* code, int len) {
    if (code == nullptr) return -1;
    code[0] = '\0';
    if (len < 1) return -1;
    std::string text;
    if (!camcore::ReadFileHead(CUSTOMIZE_FLAG_FILE, len, text)) return -1;
    memcpy(code, text.data(), text.size());
    code[text.size()] = '\0';
    return static_cast<int>(text.size());
}

// A plain substring search, so a marker may stand anywhere in the text. Variant 3 needs both of
// its markers, in either order.
int CustomizeTextHasVariant(const char* text, int variant) {
    if (text == nullptr || !ValidVariant(variant)) return 0;
    const VariantMarkers& m = kMarkers[variant];
    if (strstr(text, m.first) == nullptr) return 0;
    if (m.second != nullptr && strstr(text, m.second) == nullptr) return 0;
    return 1;
}

// Reads the flag file again on each call, so a changed file takes effect at once; markers beyond
// the first len bytes do not count.
int CustomizeHasVariant(int variant, int len) {
    if (!ValidVariant(variant) || len < 1) return 0;
    std::string text;
    if (!camcore::ReadFileHead(CUSTOMIZE_FLAG_FILE, len, text)) return 0;
    return CustomizeTextHasVariant(text.c_str(), variant);
}

const char* CustomizeVariantMarker(int variant) {
    return ValidVariant(variant) ? kMarkers[variant].first : nullptr;
}

}  // extern "C"
