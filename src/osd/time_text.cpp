// Date and time texts of the overlays, and their drawing.
#include <cstdio>
#include <cstring>
#include <string>

#include "camcore/diag.h"
#include "camcore/osd.h"
#include "osd/osd_flags.h"

namespace {

// Builds date and time texts for a format index and hands them to the line drawing. A table entry
// pairs a printf pattern with the order of its numbers; the two must agree, because
// osd_get_date_str picks the arguments by order alone. Compose joins the two parts with a
// separator that depends on the overlay language, and the draw calls fetch that text for the
// current time. A weekday value of 1 puts the day name after the date, 2 after the time, and other
// values leave it out.
struct Format {
    const char* date;
    enum { kYmd, kYmd2, kDmy, kMdy } order;
    bool date_first;
};

// Date part and order of each format index.
const Format kFormats[OSD_TIME_FORMATS] = {
    {"%04d-%02d-%02d", Format::kYmd, true},  {"%04d/%02d/%02d", Format::kYmd, true},
    {"%02d-%02d-%02d", Format::kYmd2, true}, {"%02d/%02d/%02d", Format::kYmd2, true},
    {"%02d/%02d/%04d", Format::kDmy, false}, {"%02d-%02d-%04d", Format::kDmy, false},
    {"%02d/%02d/%04d", Format::kMdy, false}, {"%02d-%02d-%04d", Format::kMdy, false},
    {"%02d/%02d/%04d", Format::kMdy, true},  {"%02d-%02d-%04d", Format::kMdy, true},
};

// An index outside the table falls back to entry 0, so callers may pass unchecked values.
const Format& FormatOf(int index) { return kFormats[index >= 0 && index < OSD_TIME_FORMATS ? index : 0]; }

// The date and time as the current overlay language puts them.
void Compose(int format, const struct tm* t, int weekday, int twelve, char* out) {
    const int lang = osd_get_overlay_language();
    // Languages 0 to 2 get two spaces, others one. The same split decides below whether the AM/PM
    // word goes before the time or, above 2, after it.
    const char* sep = lang >= 0 && lang <= 2 ? "  " : " ";
    char date[OSD_TIME_TEXT_SIZE], time[OSD_TIME_TEXT_SIZE];
    osd_get_date_str(format, t, weekday, sep, date);
    osd_get_time_str(format, t, weekday, lang > 2, twelve, sep, time);
    std::string s;
    // Dropping the date also drops a day name asked for with weekday 1, as it is part of the date
    // text; with weekday 2 it stays.
    if (camcore::osd::NoDate()) s = time;
    else if (FormatOf(format).date_first) s = std::string(date) + sep + time;
    else s = std::string(time) + sep + date;
    // Each part may fill a whole buffer, so the joined text is cut to leave room for the NUL.
    const size_t n = s.size() < OSD_TIME_TEXT_SIZE - 1 ? s.size() : OSD_TIME_TEXT_SIZE - 1;
    memcpy(out, s.data(), n);
    out[n] = '\0';
}

}  // namespace

extern "C" {

// Positions must match kFormats, since getTimeFormat returns the index found here. The closing
// nullptr ends its search.
const char* time_fmt_list[OSD_TIME_FORMATS + 1] = {
    "yyyy-mm-dd hh:mm:ss", "yyyy/mm/dd hh:mm:ss", "yy-mm-dd hh:mm:ss",   "yy/mm/dd hh:mm:ss",
    "hh:mm:ss dd/mm/yyyy", "hh:mm:ss dd-mm-yyyy", "hh:mm:ss mm/dd/yyyy", "hh:mm:ss mm-dd-yyyy",
    "mm/dd/yyyy hh:mm:ss", "mm-dd-yyyy hh:mm:ss", nullptr,
};

// The match is exact, including case. Null and unknown names give 0, the same value as the first
// format.
int getTimeFormat(const char* name) {
    if (name == nullptr) return 0;
    for (int i = 0; time_fmt_list[i] != nullptr; ++i)
        if (strcmp(time_fmt_list[i], name) == 0) return i;
    return 0;
}

int getTitleFormat(const char* name) { return getTimeFormat(name); }

// out must hold OSD_TIME_TEXT_SIZE bytes. It is emptied before t is checked, so a null time leaves
// a valid empty string. The result is 0 in each case.
int osd_get_date_str(int format, const struct tm* t, int weekday, const char* sep, char* out) {
    if (out == nullptr) return 0;
    out[0] = '\0';
    if (t == nullptr) return 0;
    const Format& f = FormatOf(format);
    const int year = t->tm_year + 1900, month = t->tm_mon + 1, day = t->tm_mday;
    int n = 0;
    switch (f.order) {
        case Format::kYmd: n = snprintf(out, OSD_TIME_TEXT_SIZE, f.date, year, month, day); break;
        // The two-digit year counts from 2000: tm_year 124 gives 2024, printed as 24.
        case Format::kYmd2: n = snprintf(out, OSD_TIME_TEXT_SIZE, f.date, year - 2000, month, day); break;
        case Format::kDmy: n = snprintf(out, OSD_TIME_TEXT_SIZE, f.date, day, month, year); break;
        case Format::kMdy: n = snprintf(out, OSD_TIME_TEXT_SIZE, f.date, month, day, year); break;
    }
    // snprintf returns the length it wanted, which can exceed the buffer. The check keeps out + n
    // inside it and the remaining size positive.
    if (weekday == 1 && n >= 0 && n < OSD_TIME_TEXT_SIZE)
        snprintf(out + n, static_cast<size_t>(OSD_TIME_TEXT_SIZE - n), "%s%s", sep ? sep : "",
                 week_day(t->tm_wday, osd_get_overlay_language()));
    return 0;
}

// format has no effect on the result; out has the same size rule as in osd_get_date_str.
int osd_get_time_str(int format, const struct tm* t, int weekday, int ampm_after, int twelve, const char* sep,
                     char* out) {
    if (out == nullptr) return 0;
    out[0] = '\0';
    if (t == nullptr) return 0;
    if (sep == nullptr) sep = "";
    const int lang = osd_get_overlay_language();
    int n;
    if (!twelve) {
        n = snprintf(out, OSD_TIME_TEXT_SIZE, "%02d:%02d:%02d", t->tm_hour, t->tm_min, t->tm_sec);
    } else {
        int hour = t->tm_hour, pm = 0;
        // Hour 13 becomes 01 PM and 12 stays 12 PM. Hours below 12 are AM and keep their number,
        // so midnight reads 00.
        if (hour > 12) {
            hour -= 12;
            pm = 1;
        } else if (hour == 12) {
            pm = 1;
        }
        const char* word = am_pm_str(pm, lang);
        if (ampm_after)
            n = snprintf(out, OSD_TIME_TEXT_SIZE, "%02d:%02d:%02d%s%s", hour, t->tm_min, t->tm_sec, sep, word);
        else
            n = snprintf(out, OSD_TIME_TEXT_SIZE, "%s%s%02d:%02d:%02d", word, sep, hour, t->tm_min, t->tm_sec);
    }
    if (weekday == 2 && n >= 0 && n < OSD_TIME_TEXT_SIZE)
        snprintf(out + n, static_cast<size_t>(OSD_TIME_TEXT_SIZE - n), "%s%s", sep, week_day(t->tm_wday, lang));
    return 0;
}

// Returns the length in bytes, not in cells. If no local time is available both parts are empty,
// and unless the date is switched off the text is the separator alone.
int osd_get_date_time_str(int format, int weekday, int twelve, char* out) {
    if (out == nullptr) return 0;
    Compose(format, SystemLocalTime(0), weekday, twelve, out);
    return static_cast<int>(strlen(out));
}

// The time is read anew at each call. Going through osd_draw_mline gives it the same alignment and
// padding as a title.
int osd_draw_time(uint8_t* buffer, int format, int weekday, int twelve, int area_w, int area_h, int width, int height,
                  int fg, int outline, int bg, int fill, int right, int bottom, int x, int y, float scale) {
    char text[OSD_TIME_TEXT_SIZE];
    osd_get_date_time_str(format, weekday, twelve, text);
    return osd_draw_mline(area_w, area_h, width, height, buffer, text, fg, outline, bg, fill, right, bottom, x, y,
                          scale);
}

int osd_draw_title(int area_w, int area_h, int width, int height, uint8_t* buffer, const char* text, int fg,
                   int outline, int bg, int fill, int right, int bottom, int x, int y, float scale) {
    return osd_draw_mline(area_w, area_h, width, height, buffer, text, fg, outline, bg, fill, right, bottom, x, y,
                          scale);
}

// As osd_draw_time, but the luma map picks c1 or c2 for each character.
int osd_draw_time_inverse(uint8_t* buffer, int format, int weekday, int twelve, int pic_w, int pic_h, int region_x,
                          int region_y, int area_w, int area_h, int width, int height, int c1, int c2,
                          const uint8_t* luma_map, int right, int bottom, int x, int y, int unit, float scale) {
    char text[OSD_TIME_TEXT_SIZE];
    osd_get_date_time_str(format, weekday, twelve, text);
    return osd_draw_mline_inverse(pic_w, pic_h, region_x, region_y, area_w, area_h, width, height, buffer, text, c1,
                                  c2, luma_map, right, bottom, x, y, unit, scale);
}

int osd_draw_title_inverse(int pic_w, int pic_h, int region_x, int region_y, int area_w, int area_h, int width,
                           int height, uint8_t* buffer, const char* text, int c1, int c2, const uint8_t* luma_map,
                           int right, int bottom, int x, int y, int unit, float scale) {
    return osd_draw_mline_inverse(pic_w, pic_h, region_x, region_y, area_w, area_h, width, height, buffer, text, c1,
                                  c2, luma_map, right, bottom, x, y, unit, scale);
}

}  // extern "C"
