// Pixel sizes and display names of resolution names.
#include <stdint.h>
#include <string.h>

#include "camcore/capability.h"
#include "capability/res_internal.h"

namespace {

// Fixed size of one resolution name. ResGetDmt searches these rows with strcmp after numeric names
// and "5MP" have been dealt with, so a row for either of those would never be reached.
struct SizeName {
    const char* name;
    int width;
    int height;
};

// "5MP" depends on the product and is handled apart.
const SizeName kSizes[] = {
    {"Disable", 640, 360},  {"4K", 3840, 2160},     {"8MP", 3840, 2160},   {"6MP", 3072, 2048},
    {"12MP", 4000, 3000},   {"4MP_H", 2688, 1512},  {"4MP", 2560, 1440},   {"3MP", 2304, 1296},
    {"3MP(4X3)", 2048, 1536}, {"1080P", 1920, 1080}, {"1200P", 1600, 1200}, {"1024P", 1280, 1024},
    {"960P", 1280, 960},    {"768P", 1024, 768},    {"720P", 1280, 720},   {"D1", 704, 576},
    {"HD1", 704, 288},      {"VGA", 640, 480},      {"WSVGA", 1024, 576},  {"CIF", 352, 288},
    {"QVGA", 320, 240},     {"HCIF", 352, 144},     {"QCIF", 192, 160},    {"960H", 960, 576},
    {"H960H", 960, 288},    {"Q960H", 480, 288},    {"HQ960H", 480, 144},  {"QQ960H", 240, 144},
};

// "<int>X<int>" or "<int>x<int>", as "%dX%d" reads them (text after the
// second number is ignored); a number beyond int is not numeric.
bool ParseNumeric(const char* name, int* w, int* h) {
    using camcore::res::ScanInt;
    // ScanInt moves p past the digits, so *p is then the separator. "1920x1080" gives 1920 and
    // 1080, while "4MP" stops at the M and is left to the name table. The outputs are written only
    // after both numbers are good.
    const char* p = name;
    const char* end = name + strlen(name);
    int32_t a = 0, b = 0;
    bool overflow = false;
    if (!ScanInt(p, end, &a, &overflow) || overflow) return false;
    if (*p != 'X' && *p != 'x') return false;
    ++p;
    if (!ScanInt(p, end, &b, &overflow) || overflow) return false;
    *w = a;
    *h = b;
    return true;
}

// These products get 2880x1620 for "5MP"; the others get 2592x1944.
bool FiveMpIsWide(int product) {
    return product == 1025 || product == 1027 || product == 1155 || product == 1158;
}

}  // namespace

namespace camcore {
namespace res {

// Sort key for the merged table. A null name gives 0, because ResGetDmt then leaves the outputs
// untouched; an unknown name gives 1280.
int NameWidth(const char* name) {
    int w = 0, h = 0;
    GetVideoSize(name, 0, &w, &h);
    return w;
}

}  // namespace res
}  // namespace camcore

extern "C" {

// Returns 2 for a numeric name, 0 for a named one and -1 for a null argument. An unknown name also
// returns 0, with 1280x720, so the result does not tell it from "720P".
int ResGetDmt(const char* name, int standard, int* width, int* height) {
    (void)standard;
    if (name == nullptr || width == nullptr || height == nullptr) return -1;
    if (ParseNumeric(name, width, height)) return 2;
    if (strcmp(name, "5MP") == 0) {
        bool wide = FiveMpIsWide(product_type_read());
        *width = wide ? 2880 : 2592;
        *height = wide ? 1620 : 1944;
        return 0;
    }
    for (const SizeName& s : kSizes) {
        if (strcmp(name, s.name) == 0) {
            *width = s.width;
            *height = s.height;
            return 0;
        }
    }
    *width = 1280;
    *height = 720;
    return 0;
}

int GetVideoSize(const char* name, int standard, int* width, int* height) {
    return ResGetDmt(name, standard, width, height);
}

int ResGetName(const char* name, char* out, int size) {
    if (name == nullptr || out == nullptr || size < 1) return -1;
    const char* shown = name;
    // The match is exact: "2592x1944" with a small x is copied unchanged.
    if (strcmp(name, "2592X1944") == 0) shown = "5MP";
    else if (strcmp(name, "1920X1536") == 0) shown = "3MP";
    size_t n = strnlen(shown, static_cast<size_t>(size) - 1);
    // memmove lets the caller pass the same buffer as name and out. A text too long for size is
    // cut, so "5MP" with a size of 3 becomes "5M".
    memmove(out, shown, n);
    out[n] = '\0';
    return 0;
}

}  // extern "C"
