// Overlay layout: magnification, corners and places, bitmap sizes, the
// title text and the settings of one overlay.
#include <cstdio>
#include <cstring>
#include <string>

#include "camcore/capability.h"
#include "camcore/osd.h"
#include "diag/log.h"
#include "osd/osd_flags.h"

namespace {

inline int Trunc(float v) { return static_cast<int>(v); }

// Asked once per process; a later change of the customization is not noticed.
bool Variant13() {
    static const bool v = CustomizeHasVariant(13, CUSTOMIZE_CODE_LEN) == 1;
    return v;
}

// The shared table of the GB28181 and second layouts: a step added to the
// base by the longer (l) and shorter (s) side.
float LayoutStep(int l, int s) {
    // 1920x1080 gives row 2 and col 2, so the step is 2. At 1200x900 the shorter side asks for 2,
    // but the longer allows only 1, so the step is 1.
    int row;  // how many steps the longer side allows
    if (l < 640) return 0.0f;
    if (l < 1280) row = 1;
    else if (l <= 2688) row = 2;
    else if (l <= 2999) row = 3;
    else row = 4;
    float col;
    if (s < 360) col = 0.0f;
    else if (s < 480) col = 0.5f;
    else if (s < 720) col = 1.0f;
    else if (s <= 1520) col = 2.0f;
    else if (s <= 1999) col = 3.0f;
    else col = 4.0f;
    // Steps of 1 and less need no cap, since row is at least 1 here.
    if (col > 1.0f && col > static_cast<float>(row)) col = static_cast<float>(row);
    return col;
}

// One small side is enough to stay in a lower class: 1920x1080 gives 4 and 2560x1440 gives 5, but
// 3840x1080 gives 4 because of its height.
float Gb28181Size3(int l, int s) {
    if (l < 705 || s <= 576) return 2.0f;
    if (l <= 1080 || s <= 720) return 3.0f;
    if (l <= 1920 || s <= 1080) return 4.0f;
    return 5.0f;
}

// Picks the row by the shorter side alone: 1080 falls in row 3, so size 1 gives 5. The size is
// used as an index unchecked; both callers bring it into 0 to 2 first.
float UserTable(int s, int size) {
    static const float t[7][3] = {{6, 11, 12}, {5, 9, 10}, {4, 7, 8}, {3, 5, 6}, {2, 3, 4}, {1, 2, 3}, {1, 1, 2}};
    int row;
    if (s > 2000) row = 0;
    else if (s >= 1521) row = 1;
    else if (s >= 1081) row = 2;
    else if (s >= 720) row = 3;
    else if (s >= 480) row = 4;
    else if (s >= 289) row = 5;
    else row = 6;
    return t[row][size];
}

// Picks the row by the longer side: 1920 falls in row 2, so size 1 gives 4.5. Above 4512 every
// size gives 1. The size must already be 0 to 2.
float MainTable(int l, int s, int size) {
    static const float t[][3] = {
        {1.0f, 1.5f, 2.0f},  {0.0f, 3.0f, 4.0f},  {3.0f, 4.5f, 6.0f}, {3.5f, 5.0f, 7.0f},
        {4.0f, 6.0f, 8.0f},  {4.5f, 7.0f, 9.0f},  {5.0f, 7.5f, 10.0f}, {0.0f, 9.0f, 12.0f},
        {6.0f, 9.0f, 12.0f}, {1.0f, 1.0f, 1.0f},
    };
    int row;
    if (l <= 720) row = 0;
    else if (l <= 1280) row = 1;
    else if (l <= 1920) row = 2;
    else if (l <= 2304) row = 3;
    else if (l <= 2688) row = 4;
    else if (l <= 2944) row = 5;
    else if (l <= 3072) row = 6;
    else if (l <= 3840) row = 7;
    else if (l <= 4512) row = 8;
    else row = 9;
    // Rows 1 and 7 have no fixed value for size 0; the shorter side decides, and the 0.0 in the
    // table is never returned. 1280x720 gives 2, while 1280x360 gives 1.
    if (size == 0 && row == 1) return s <= 360 ? 1.0f : 2.0f;
    if (size == 0 && row == 7) return s <= 1080 ? 3.0f : 6.0f;
    return t[row][size];
}

// The title text measured for the layout: the widest the additions can be.
std::string WidestTitle(const OsdOverlayDesc& d) {
    // The text may fill its array without a terminator, so its length is bounded.
    std::string t(d.text, strnlen(d.text, sizeof d.text));
    auto add = [&t](const std::string& s) {
        if (!t.empty()) t += ' ';
        t += s;
    };
    if (d.title_mode == 1 || d.title_mode == 3) {
        char name[32] = "";
        ResGetName(d.resolution, name, sizeof name);
        add(std::string("H264 ") + name);
    }
    // The letters x hold the place of digits, so the measured width does not change with the
    // current rate.
    if (d.title_mode == 2 || d.title_mode == 3) add("AVBR xxxxkbps");
    if (d.show_fps) add("xxfps");
    return t;
}

// Works in a fixed order: picture size, factor, bitmap size, position. Each step needs the result
// of the one before.
int Setting(const OsdOverlayDesc* d, OsdBmpGeometry* g, bool user) {
    if (d == nullptr || g == nullptr) return -1;
    // One byte longer than the source and zeroed, so the copy is terminated even when the field is
    // full.
    char res[sizeof d->resolution + 1] = "";
    memcpy(res, d->resolution, sizeof d->resolution);
    int pw = 0, ph = 0;
    GetVideoSize(res, d->standard, &pw, &ph);
    // Swapped before the factor is chosen, so the size and the position both refer to the rotated
    // picture.
    if (d->rotate) std::swap(pw, ph);
    const float f = user ? usrosd_get_factor(pw, ph, d->font_size) : osd_get_factor(pw, ph, d->font_size);
    memset(g, 0, sizeof *g);
    // Set after the memset and before getBmpSize, which reads the factor from the geometry.
    g->factor = f;
    char pic[sizeof d->picture + 1] = "";
    memcpy(pic, d->picture, sizeof d->picture);
    if (pic[0] != '\0') {
        int bw = 0, bh = 0;
        // No pixel buffer is passed, as only the size is wanted here. When the call fails, the
        // sizes stay 0.
        if (getBmpFileData(pic, d->transparent, nullptr, &bw, &bh) == 0) {
            g->width = g->bmp_width = bw;
            g->height = g->bmp_height = bh;
        }
    } else {
        std::string text;
        if (!user && d->kind == OSD_KIND_TIME) {
            char t[OSD_TIME_TEXT_SIZE];
            // The time is measured by formatting it with the overlay's own settings, so the width
            // fits the chosen format and weekday mode.
            osd_get_date_time_str(d->time_format, d->week_mode, d->twelve_hour, t);
            text = t;
        } else if (!user) {
            text = WidestTitle(*d);
        } else {
            text.assign(d->text, strnlen(d->text, sizeof d->text));
        }
        getBmpSize(pw, ph, 0, 0, text.c_str(), g, 0, 0, user ? d->line_gap : 0, 0);
    }
    getBmpPos(d->point.custom, d->point.value, &g->x, &g->y, pw, g->width, ph, g->height, f);
    // A bitmap that reaches past the right edge is narrowed to what is left, down to 0. The height
    // is not cut.
    if (g->x + g->width > pw) g->width = pw - g->x > 0 ? pw - g->x : 0;
    // Title and time in the same corner would cover each other. The title gives way by one text
    // line, 32 pixels at factor 2: down from the top corners, up from the bottom ones. Custom
    // places are not moved.
    if (!user && d->kind == OSD_KIND_TITLE && !d->point.custom && !d->time_point.custom &&
        d->point.value == d->time_point.value) {
        const int line = Trunc(16.0f * f);
        if (d->point.value == OSD_POINT_TOP_LEFT || d->point.value == OSD_POINT_TOP_RIGHT) g->y += line;
        else if (d->point.value == OSD_POINT_BOTTOM_LEFT || d->point.value == OSD_POINT_BOTTOM_RIGHT) g->y -= line;
    }
    CAM_LOG_AS(user ? "getUserosdBmpsetting" : "getBmpsetting", DEBUG_LEVEL_INFO, "bmpPoint=[%d, %d]\n\n", g->x, g->y);
    return 0;
}

}  // namespace

extern "C" {

// Rounds up to a multiple of unit: 17 by 16 gives 32, and -5 by 16 gives 0. A unit of 0 or less
// returns the value unchanged, which also keeps % from dividing by zero.
int alignBy(int value, int unit) {
    if (unit <= 0) return value;
    const int r = value % unit;
    return r == 0 ? value : value + (value > 0 ? unit - r : -r);
}

// Rounds down to a multiple of unit: 47 by 32 gives 32, and -5 by 32 gives -32.
int alignBack(int value, int unit) {
    if (unit <= 0) return value;
    const int r = value % unit;
    return r == 0 ? value : value - (value > 0 ? r : unit + r);
}

// The first matching layout decides: 64x64, then GB28181 or the second layout, then variant 13,
// then the main table. Width and height may come in either order. An unknown size counts as 0.
float osd_get_factor(int width, int height, int size) {
    const int l = width > height ? width : height, s = width > height ? height : width;
    if (camcore::osd::Osd64x64()) {
        // The 64x64 layout ignores the size: 720 lines give 2, 1080 give 4, and anything larger
        // stays at 4.
        int f = s / 270;
        if (f < 1) f = 1;
        if (f > 4) f = 4;
        return static_cast<float>(f);
    }
    const bool gb = camcore::osd::Gb28181();
    if (gb || camcore::osd::Hik()) {
        // Size 3 exists in the GB28181 layout only.
        if (size < 0 || size > (gb ? 3 : 2)) size = 0;
        if (size == 3) return Gb28181Size3(l, s);
        const float base = static_cast<float>(size + 1);
        // 1920x1080 at size 0 gives 1 + 2 = 3.
        const float f = base + LayoutStep(l, s);
        // At size 1 the GB28181 layout drops the smaller steps: 704x576 would give 2 + 1 = 3 and
        // gets 2.
        if (gb && size == 1 && (f == 2.5f || f == 3.0f)) return 2.0f;
        return f;
    }
    if (size < 0 || size > 2) size = 0;
    if (Variant13()) return UserTable(s, size);
    return MainTable(l, s, size);
}

// Under variant 13 the user table applies even when a flag for another layout is set;
// osd_get_factor would follow the flag.
float usrosd_get_factor(int width, int height, int size) {
    if (!Variant13()) return osd_get_factor(width, height, size);
    if (size < 0 || size > 2) size = 0;
    return UserTable(width > height ? height : width, size);
}

// a picks left (0) or right (1), b picks top (0) or bottom (1), and a 2 in either means a free
// place. Other values give type 0. The type is returned even without an out record.
int getOsdPoint(OsdPoint* out, int a, int b) {
    int type = 0;
    if (a == 2 || b == 2) type = OSD_POINT_FREE;
    else if (a == 0 && b == 0) type = OSD_POINT_TOP_LEFT;
    else if (a == 0 && b == 1) type = OSD_POINT_BOTTOM_LEFT;
    else if (a == 1 && b == 0) type = OSD_POINT_TOP_RIGHT;
    else if (a == 1 && b == 1) type = OSD_POINT_BOTTOM_RIGHT;
    if (out != nullptr) *out = OsdPoint{0, type};
    return type;
}

int getOsdPointEx(OsdPoint* out, int custom, int x, int y) {
    if (!custom) return getOsdPoint(out, x, y);
    // x goes into the low 16 bits and y into the high ones: 50 and 25 give 0x00190032. The shift
    // is done unsigned, so a negative y is not shifted as a signed number.
    const int32_t v = static_cast<int32_t>((static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) << 16));
    if (out != nullptr) *out = OsdPoint{custom, v};
    return v;
}

int getBmpPos(int custom, int32_t point, int* x, int* y, int area_w, int bmp_w, int area_h, int bmp_h, float f) {
    if (x == nullptr || y == nullptr) return -1;
    // Both coordinates end up even; an odd one goes up, 801 to 802.
    auto even = [](int v) { return v % 2 ? v + 1 : v; };
    if (custom) {
        int px = point & 0xFFFF, py = (static_cast<uint32_t>(point) >> 16) & 0xFFFF;
        // The parts are percentages. A negative number packed by getOsdPointEx arrives here as a
        // large one and becomes 100.
        if (px > 100) px = 100;
        if (py > 100) py = 100;
        // The percentage applies to the free room, not to the whole area, so 100 puts the bitmap
        // flush with the far edge. A bitmap 320 wide in 1920 at 50 percent gets 1600 * 50 / 100 =
        // 800.
        const int rx = area_w - bmp_w > 0 ? area_w - bmp_w : 0, ry = area_h - bmp_h > 0 ? area_h - bmp_h : 0;
        int vx = static_cast<int>(static_cast<int64_t>(rx) * px / 100);
        int vy = static_cast<int>(static_cast<int64_t>(ry) * py / 100);
        if (vx + bmp_w > area_w) vx = area_w - bmp_w;
        if (vy + bmp_h > area_h) vy = area_h - bmp_h;
        *x = even(vx);
        *y = even(vy);
        return 0;
    }
    // Outside the corner range x and y are left as they were and the result is still 0. Setting
    // then keeps the zeros from its memset.
    if (point < OSD_POINT_TOP_LEFT || point > OSD_POINT_BOTTOM_RIGHT) return 0;
    const int margin = Trunc(16.0f * f);
    // GB28181 keeps twice the distance from the sides, but not from top and bottom.
    const int side = camcore::osd::Gb28181() ? Trunc(32.0f * f) : margin;
    int top = margin < 16 ? 16 : margin;
    int bottom = area_h - bmp_h - margin;
    if (bottom < 16) bottom = 16;
    int right = area_w - bmp_w - side;
    if (right < 16) right = 16;
    // With factor 3 and a bitmap 320 wide in 1920, 1920 - 320 - 48 = 1552 goes back to 1536. The
    // lower limit of 16 goes back to 0.
    right = alignBack(right, 32);
    int vx = side, vy = top;
    switch (point) {
        case OSD_POINT_BOTTOM_LEFT: vy = bottom; break;
        case OSD_POINT_TOP_RIGHT: vx = right; break;
        case OSD_POINT_BOTTOM_RIGHT: vx = right; vy = bottom; break;
        default: break;
    }
    *x = even(vx);
    *y = even(vy);
    CAM_INFO("point=%d, [width, height]=[%d, %d], [left, top]=[%d, %d], [right, bottom]=[%d, %d]\n\n", point, area_w,
             area_h, side, top, right, bottom);
    return 0;
}

// Takes the factor from g and writes only the width and height there, so g->factor must be set
// before the call.
int getBmpSize(int area_w, int area_h, int, int, const char* text, OsdBmpGeometry* g, int line_hint, int cell_hint,
               int gap, int) {
    if (text == nullptr || g == nullptr) return -1;
    static const bool flag_gap = camcore::osd::LineGapFlag();
    const bool gap_flag = gap == 0 && flag_gap;
    const float f = g->factor;
    int lines = 0;
    const int m = get_title_max_len(text, &lines);
    // u is the height of a line with its gap, and gg takes off the gap after the last line. With
    // gap 2, three lines need 3 * 20 - 4 = 56 pixels before scaling. The flag counts only when no
    // gap was given.
    const int u = gap_flag ? 19 : 2 * gap + 16, gg = gap_flag ? 3 : 2 * gap;
    // An empty text is measured as one cell. 19 cells at factor 3 make 456 pixels, rounded up to
    // 464.
    int w = alignBy(Trunc(static_cast<float>(m > 1 ? m : 1) * 8.0f * f), 16);
    int h = alignBy(Trunc(static_cast<float>(lines * u) * f - static_cast<float>(gg) * f), 16);
    int mw, mh;
    // A second measure with plain 16-pixel lines. The larger width and height win below, so the
    // hints can enlarge the bitmap but not shrink it.
    if (line_hint > 0 && cell_hint > 0) {
        mw = Trunc(static_cast<float>(m) * 8.0f * f);
        mh = Trunc(static_cast<float>(line_hint) * 16.0f * f);
    } else {
        mw = Trunc(static_cast<float>(cell_hint) * 8.0f * f);
        mh = Trunc(static_cast<float>(lines) * 16.0f * f);
    }
    mw = alignBy(mw, 16);
    mh = alignBy(mh, 16);
    if (mw > w) w = mw;
    if (mh > h) h = mh;
    // A text without lines still gets the height of one.
    if (h == 0) h = Trunc(16.0f * f);
    // Only the width is held to the area.
    if (w > area_w) w = area_w;
    g->width = w;
    g->height = h;
    CAM_INFO("bmp size %dX%d\n", w, h);
    return 0;
}

// Joins the parts with single spaces in a fixed order: title, codec and resolution, rate, frame
// rate, extras. Missing or empty extras leave no double space.
int get_title_overlay_string(char* out, int size, const char* title, int mode, int fps, int bitrate, int byte_units,
                             int show_fps, const char* codec, const char* resolution, const char* rate_control,
                             const char* extra1, const char* extra2) {
    if (out == nullptr || size <= 0) return 0;
    std::string t = title ? title : "";
    char part[96];
    auto add = [&t](const char* s) {
        if (!t.empty()) t += ' ';
        t += s;
    };
    if (mode == 1 || mode == 3) {
        char name[32] = "";
        ResGetName(resolution ? resolution : "", name, sizeof name);
        snprintf(part, sizeof part, "%s %s", codec ? codec : "", name);
        add(part);
    }
    if (mode == 2 || mode == 3) {
        // Bits become bytes by whole division: 4096 shows as 512KBps.
        if (byte_units) snprintf(part, sizeof part, "%s %dKBps", rate_control ? rate_control : "", bitrate / 8);
        else snprintf(part, sizeof part, "%s %dkbps", rate_control ? rate_control : "", bitrate);
        add(part);
    }
    if (show_fps) {
        snprintf(part, sizeof part, "%dfps", fps);
        add(part);
    }
    if (extra1 && extra1[0]) add(extra1);
    if (extra2 && extra2[0]) add(extra2);
    snprintf(out, static_cast<size_t>(size), "%s", t.c_str());
    // The length of what fits in out; the return value of snprintf would be the length before
    // cutting.
    return static_cast<int>(strlen(out));
}

int getBmpsetting(const OsdOverlayDesc* desc, OsdBmpGeometry* geometry) { return Setting(desc, geometry, false); }

int getUserosdBmpsetting(const OsdOverlayDesc* desc, OsdBmpGeometry* geometry) {
    return Setting(desc, geometry, true);
}

}  // extern "C"
