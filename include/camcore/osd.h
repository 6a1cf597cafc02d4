/* camcore on-screen display: the 16x16 glyph files and maps, the font
 * loader thread, the calendar words and the diagnostic views.
 *
 * A glyph file is a FONT_HEAD with the magic "morv.ta.font.16x16" and
 * CHAR_STRU records, little-endian.  The six font names of charset.h are
 * looked for in "/opt/ch", "/mnt/nand" and "/tmp", in that order; a later
 * file overrides an earlier one for the same code point.  Two maps hold
 * glyphs: the full map (font_init, for the views) and the using map, filled
 * on demand with the characters that texts to be drawn need.
 */
#ifndef CAMCORE_OSD_H
#define CAMCORE_OSD_H

#include "camcore/base.h"
#include "camcore/charset.h"

#define FONT_GLYPH_SIZE        16
#define NOWEEKDAY_FLAG_FILE    "/mnt/nand/noweekday.flag"
#define FONT_LINE_CELLS        30   /* cells a text view draws */
#define FONT_LINE_BYTES        32   /* bytes in one row of a line array */

/* One glyph: 16 rows of 2 bytes, top row first, most significant bit the
 * leftmost column; a set bit is ink. */
typedef struct CHAR_STRU {
    uint16_t unicode;   /* code point: the map key */
    uint8_t width;      /* pixels, at most 16 */
    uint8_t height;     /* pixels, at most 16 */
    uint8_t mask[32];
} CHAR_STRU;
CAM_CHECK_SIZE(CHAR_STRU, 36);
CAM_CHECK_OFFSET(CHAR_STRU, width, 2);
CAM_CHECK_OFFSET(CHAR_STRU, height, 3);
CAM_CHECK_OFFSET(CHAR_STRU, mask, 4);

CAMCORE_BEGIN_DECLS

/* ---- calendar words (UTF-8) ------------------------------------------------ */

/* Index 0 Sunday to 6 Saturday, 7 the empty text. */
extern const char* week_day_chs[8];
extern const char* week_day_eng[8];
extern char week_day_rus[8][16];
/* Index 0 AM, 1 PM, 2 the empty text. */
extern const char* am_pm_chs[3];
extern const char* am_pm_eng[3];

/* The day name of day (0 Sunday .. 6 Saturday; others give ""): languages 0
 * to 2 Chinese, 4 Russian, others English.  "" for every call while
 * NOWEEKDAY_FLAG_FILE existed at the first call.  Static text. */
const char* week_day(int day, int language);
/* "AM"/"PM" word of index 0 or 1 (others give ""): languages 0 to 2
 * Chinese, others English.  Static text. */
const char* am_pm_str(int index, int language);

/* ---- glyphs ------------------------------------------------------------------- */

/* Non-zero when pixel (x, y) of a mask is ink; 0 outside 0..15. */
int GetMaskStatus(const uint8_t* mask, int x, int y);

/* Loads every font file present into the full map, then the codec map
 * (codec_init); marks both loaded; 0. */
int font_init(void);
/* Adds one font file to the full map; 0 after a good header, -1 for a null,
 * missing, unreadable, short or malformed file (refused whole). */
int ReadFont(const char* path);
/* The full map's glyph for cp, or null; owned by the map until font_deinit. */
const CHAR_STRU* font_find(uint32_t cp);
/* Frees the full map and clears the fonts-loaded mark. */
void font_deinit(void);
/* 1 when font_init has loaded the full map, else 0. */
int font_is_loaded(void);

/* Adds to the using map every code point of the UTF-8 text (null counts as
 * empty), of the Chinese and Russian day words, the Chinese AM/PM words and
 * 32..127; when any was new, loads their glyphs, in a thread when
 * background is non-zero.  The number of keys added. */
int font_check_using(const char* text, int background);
/* Fills the using map from every font file present; 0. */
int font_get_using_data(void);
/* Runs font_get_using_data once in a detached thread; 0, or -1 when the
 * thread cannot be started. */
int start_font_get_using_thread(void);
/* Fills the using-map entries whose code points one file holds; 0 or -1
 * as ReadFont. */
int ReadFontToUsing(const char* path);
/* The using map's glyph for cp, or null (not wanted or not loaded yet);
 * owned by the map until font_deinit_usingmap. */
const CHAR_STRU* font_find_using(uint32_t cp);
/* Frees the using map.  Only while nothing draws from it. */
void font_deinit_usingmap(void);

/* ---- diagnostic views ---------------------------------------------------------
 * Each loads the maps it needs when they are not loaded and unloads again
 * what it loaded. */

/* Prints a glyph on standard output, "#" for ink, one line per row within
 * its width and height; nothing for null. */
void DrawFontMask(const CHAR_STRU* glyph);
/* Lays a glyph into a 16-row line array at pixel column x (cells of 8
 * pixels), clipped to the array; the cells it takes (1 up to 8 pixels
 * wide, else 2). */
int DrawFontMaskInLineArray(const CHAR_STRU* glyph, uint8_t line[FONT_GLYPH_SIZE][FONT_LINE_BYTES], int x);
/* Every glyph of the full map with its code point and size; 0. */
int show_fonts_all(void);
/* Every record of the codec map; 0. */
int show_codec_table(void);
/* The first 30 cells of a GB2312 or UTF-8 text as 16 lines of "#" and
 * blanks, each handed to ShowString with mode `way`; 0, or -1 for null. */
int show_gb2312str_inpoint(const char* text, int way);
int show_utf8str_inpoint(const char* text, int way);

CAMCORE_END_DECLS

#endif /* CAMCORE_OSD_H */
