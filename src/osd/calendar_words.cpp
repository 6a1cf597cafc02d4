// Day and AM/PM words drawn by the time overlay.
#include <unistd.h>

#include "camcore/osd.h"

extern "C" {

const char* week_day_chs[8] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", ""};
const char* week_day_eng[8] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", ""};
char week_day_rus[8][16] = {"ВС", "ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", ""};
const char* am_pm_chs[3] = {"上午", "下午", ""};
const char* am_pm_eng[3] = {"AM", "PM", ""};

const char* week_day(int day, int language) {
    // Looked for once per process.
    static const bool no_weekday = access(NOWEEKDAY_FLAG_FILE, F_OK) == 0;
    if (no_weekday) return "";
    // An index outside the week reads the empty entry, not past the table.
    if (day < 0 || day > 6) day = 7;
    if (language >= 0 && language <= 2) return week_day_chs[day];
    if (language == 4) return week_day_rus[day];
    return week_day_eng[day];
}

const char* am_pm_str(int index, int language) {
    if (index < 0 || index > 1) index = 2;
    return language >= 0 && language <= 2 ? am_pm_chs[index] : am_pm_eng[index];
}

}  // extern "C"
