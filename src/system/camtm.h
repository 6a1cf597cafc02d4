// Broken-down times between the C library's struct tm and the fixed 44-byte
// record form.
#pragma once

#include <time.h>

#include "camcore/base.h"

namespace camcore {

// Copies broken-down times field by field between struct tm and the fixed-width record, in both
// directions, without normalising or range-checking any value.
inline CamTm ToCamTm(const struct tm& t) {
    CamTm c{};
    c.tm_sec = t.tm_sec;
    c.tm_min = t.tm_min;
    c.tm_hour = t.tm_hour;
    c.tm_mday = t.tm_mday;
    c.tm_mon = t.tm_mon;
    c.tm_year = t.tm_year;
    c.tm_wday = t.tm_wday;
    c.tm_yday = t.tm_yday;
    c.tm_isdst = t.tm_isdst;
    // The offset is a long in struct tm; seconds from UTC fit in 32 bits.
    c.tm_gmtoff = static_cast<int32_t>(t.tm_gmtoff);
    return c;
}

inline struct tm FromCamTm(const CamTm& c) {
    // Zeroed first, so members not set below hold no stray values.
    struct tm t {};
    t.tm_sec = c.tm_sec;
    t.tm_min = c.tm_min;
    t.tm_hour = c.tm_hour;
    t.tm_mday = c.tm_mday;
    t.tm_mon = c.tm_mon;
    t.tm_year = c.tm_year;
    t.tm_wday = c.tm_wday;
    t.tm_yday = c.tm_yday;
    t.tm_isdst = c.tm_isdst;
    t.tm_gmtoff = c.tm_gmtoff;
    return t;
}

}  // namespace camcore
