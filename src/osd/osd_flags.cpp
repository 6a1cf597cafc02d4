// Flag files of the overlay code: only their presence at the first look counts.
#include "osd/osd_flags.h"

#include <unistd.h>

#include "camcore/osd.h"

namespace camcore::osd {
namespace {
bool Exists(const char* path) { return access(path, F_OK) == 0; }
}  // namespace

bool RegionI4() {
    static const bool v = Exists(REGION_I4_FLAG_FILE) || Exists(REGION_I4_TMP_FLAG_FILE);
    return v;
}
bool Gb28181() {
    static const bool v = Exists(OSD_GB28181_FLAG_FILE);
    return v;
}
bool LineGapFlag() {
    static const bool v = Exists(OSD_GB28181_FLAG_FILE) || Exists(OSD_LINE_GAP_FLAG_FILE);
    return v;
}
bool NoDate() {
    static const bool v = Exists(OSD_NO_DATE_FLAG_FILE);
    return v;
}
bool Osd64x64() {
    static const bool v = Exists(OSD_64X64_FLAG_FILE) || Exists(OSD_64X64_NAND_FLAG_FILE);
    return v;
}
bool Hik() {
    static const bool v = Exists(OSD_HIK_FLAG_FILE);
    return v;
}

}  // namespace camcore::osd
