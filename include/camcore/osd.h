/* camcore on-screen display: the 16x16 glyph files and maps, the font
 * loader thread, the calendar words and the diagnostic views; text drawn
 * into region bitmaps, the overlay layout, picture files and bitmap
 * primitives, luma-plane copies and the overlay message.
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
#include "camcore/config_media.h"

#include <time.h>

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

/* ---- region bitmaps, layout, luma copies: constants and records ----------- */
#define REGION_I4_FLAG_FILE       "/opt/ch/flag.region.i4"
#define REGION_I4_TMP_FLAG_FILE   "/tmp/flag.region.i4"
#define OSD_GB28181_FLAG_FILE     "/opt/ch/flag.osd.gb28181"
#define OSD_LINE_GAP_FLAG_FILE    "/opt/ch/flag.osd.line_gap"
#define OSD_NO_DATE_FLAG_FILE     "/opt/ch/flag.osd.no.date"
#define OSD_64X64_FLAG_FILE       "/opt/ch/flag.osd.64x64"
#define OSD_64X64_NAND_FLAG_FILE  "/mnt/nand/flag.osd.64x64"
#define OSD_HIK_FLAG_FILE         "/opt/ch/flag.osd.hik"

#define OSD_MLINE_MAX        20    /* lines of a block that are measured */
#define OSD_LUMA_MAP_ROW     120   /* bytes in one row of a luma map */
#define OSD_TIME_FORMATS     10
#define OSD_TIME_TEXT_SIZE   128   /* date and time text buffers, NUL included */
#define OSD_BMP_MAX_SIDE     4096  /* widest and highest picture file accepted */
#define OSD_TITLE_SIZE       200
#define OSD_CIRCLE_MAX_RADIUS 65535 /* larger radii draw nothing */

/* Point types: the corner an overlay sits in, or a place in percent. */
#define OSD_POINT_TOP_LEFT      0
#define OSD_POINT_BOTTOM_LEFT   1
#define OSD_POINT_TOP_RIGHT     2
#define OSD_POINT_BOTTOM_RIGHT  3
#define OSD_POINT_FREE          4

/* Where an overlay sits: with custom 0 a point type, else the x percentage
 * in the low 16 bits of value and the y percentage in the high 16. */
typedef struct OsdPoint {
    int32_t custom;
    int32_t value;
} OsdPoint;
CAM_CHECK_SIZE(OsdPoint, 8);

/* An overlay bitmap's size and place in the picture, filled by the layout. */
typedef struct OsdBmpGeometry {
    int32_t width;       /* bitmap size in pixels */
    int32_t height;
    int32_t x;           /* top left corner in the picture */
    int32_t y;
    int32_t bmp_width;   /* size of the picture file, 0 for text */
    int32_t bmp_height;
    float   factor;      /* magnification of the text */
} OsdBmpGeometry;
CAM_CHECK_SIZE(OsdBmpGeometry, 28);
CAM_CHECK_OFFSET(OsdBmpGeometry, factor, 24);

/* One palette entry: red, green, blue. */
typedef struct OsdPaletteEntry {
    uint8_t r, g, b;
} OsdPaletteEntry;
CAM_CHECK_SIZE(OsdPaletteEntry, 3);

/* Overlay kinds of OsdOverlayDesc. */
#define OSD_KIND_TIME   0
#define OSD_KIND_TITLE  1
#define OSD_KIND_USER   2

/* One overlay of one stream as the media server describes it to the
 * layout (getBmpsetting, getUserosdBmpsetting). */
typedef struct OsdOverlayDesc {
    int32_t  kind;            /* OSD_KIND_... */
    char     resolution[32];  /* the stream's resolution name, e.g. "1920X1080" */
    int32_t  standard;        /* 1 PAL, else NTSC */
    int32_t  rotate;          /* non-zero: the picture is turned by 90 degrees */
    int32_t  font_size;       /* 0 small, 1 medium, 2 large (3: GB28181 layout) */
    int32_t  title_mode;      /* additions to the title: 1 codec, 2 bit rate, 3 both */
    int32_t  show_fps;        /* title: frame rate shown */
    int32_t  twelve_hour;     /* time: 12-hour clock */
    int32_t  time_format;     /* time: index into time_fmt_list */
    int32_t  week_mode;       /* time: 1 day word after the date, 2 after the time */
    int32_t  line_gap;        /* user texts: the configured line gap */
    OsdPoint point;           /* where this overlay sits */
    OsdPoint time_point;      /* title: where the time overlay sits */
    uint32_t transparent;     /* picture file: colour left out, 0xRRGGBB */
    char     picture[128];    /* picture file shown instead of text, "" for none */
    char     text[OSD_TITLE_SIZE];  /* title or user text, UTF-8 */
} OsdOverlayDesc;
CAM_CHECK_SIZE(OsdOverlayDesc, 420);
CAM_CHECK_OFFSET(OsdOverlayDesc, standard, 36);
CAM_CHECK_OFFSET(OsdOverlayDesc, point, 72);
CAM_CHECK_OFFSET(OsdOverlayDesc, time_point, 80);
CAM_CHECK_OFFSET(OsdOverlayDesc, transparent, 88);
CAM_CHECK_OFFSET(OsdOverlayDesc, picture, 92);
CAM_CHECK_OFFSET(OsdOverlayDesc, text, 220);

/* A luma copy handed to a consumer of the same process; start it zeroed. */
typedef struct YUV_BUFFER_S {
    uint8_t* buffer;     /* heap, null until the first fill; never freed here */
    uint32_t capacity;   /* bytes of buffer */
    uint32_t length;     /* valid bytes */
    uint32_t valid;      /* 1 after a fill; the consumer clears it */
    uint32_t handling;   /* non-zero while the consumer works on the data */
    uint16_t width;      /* of the copied picture or part */
    uint16_t height;
} YUV_BUFFER_S;

/* The overlay message: the time and title overlay settings that
 * SetEncOverlayConfig carries inline to the media server; little-endian. */
typedef struct EncOverlayMsg {
    uint8_t  Enable;
    uint8_t  Transparency;
    uint16_t TimePosX;
    uint16_t TimePosY;
    uint16_t TimeFormat;          /* index of the format name */
    uint16_t TitlePosX;
    uint16_t TitlePosY;
    int16_t  Style;
    int16_t  Week;
    char     Title[OSD_TITLE_SIZE];  /* UTF-8, NUL-terminated */
    int16_t  ovlayfps;
    int16_t  Fontsize;
    int32_t  TimePosType;
    int32_t  TitlePosType;
    int32_t  TitleType;
    int16_t  RealTransparency;
    int16_t  time24or12;
} EncOverlayMsg;
CAM_CHECK_SIZE(EncOverlayMsg, 236);
CAM_CHECK_OFFSET(EncOverlayMsg, TimePosX, 2);
CAM_CHECK_OFFSET(EncOverlayMsg, TimeFormat, 6);
CAM_CHECK_OFFSET(EncOverlayMsg, Style, 12);
CAM_CHECK_OFFSET(EncOverlayMsg, Week, 14);
CAM_CHECK_OFFSET(EncOverlayMsg, Title, 16);
CAM_CHECK_OFFSET(EncOverlayMsg, ovlayfps, 216);
CAM_CHECK_OFFSET(EncOverlayMsg, Fontsize, 218);
CAM_CHECK_OFFSET(EncOverlayMsg, TimePosType, 220);
CAM_CHECK_OFFSET(EncOverlayMsg, TitlePosType, 224);
CAM_CHECK_OFFSET(EncOverlayMsg, TitleType, 228);
CAM_CHECK_OFFSET(EncOverlayMsg, RealTransparency, 232);
CAM_CHECK_OFFSET(EncOverlayMsg, time24or12, 234);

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

/* ---- region bitmaps and text rendering ---------------------------------------
 * A region bitmap is width x height palette indices of 2 or 4 bits, rows
 * without gaps; pixel n = x + width * y takes the bits from bit n * depth,
 * counted from the least significant bit of each byte.  Drawing never
 * writes outside the bitmap: pixels at negative coordinates or past the
 * edges are dropped. */

/* Draws one pixel in the low depth bits of colour; nothing outside the bitmap. */
void draw_pixel(int colour, int x, int y, int width, int height, uint8_t* buffer);
/* Fills the ceil(scale) x ceil(scale) block of one glyph pixel at (x, y);
 * nothing for scale <= 0.  The four words before colour and the one after are not read. */
void draw_osd_pixel(int unused0, int unused1, int unused2, int unused3, int colour, int unused4, int x, int y,
                    int width, int height, uint8_t* buffer, float scale);
/* Draws the two-pixel outline of a background block on the sides whose
 * neighbour flag is set; never with OSD_GB28181_FLAG_FILE (read once). */
void draw_osd_pixel_boder(int above, int below, int left, int right, int colour, int x, int y, int width, int height,
                          uint8_t* buffer, float scale);
/* Draws one character (packed UTF-8) from the using map at (x, y); nothing
 * when it has no glyph yet.  fill paints the background in bg. */
void draw_text(uint32_t ch, int x, int y, int width, int height, uint8_t* buffer, int fg, int outline, int bg,
               int fill, float scale);
/* Draws one line of UTF-8 text, aligned to the area's right or bottom when
 * asked; characters past the area's right edge are left out.  0. */
int osd_draw_string(int area_w, int area_h, int width, int height, uint8_t* buffer, const char* text, int fg,
                    int outline, int bg, int fill, int right, int bottom, int x, int y, float scale);
/* Widths in cells (1 per one-byte character, 2 per longer one) of the
 * "^"-separated lines of text, at most OSD_MLINE_MAX; the widest, with the
 * count in *count (may be null).  0 for null. */
int get_multiline_utf8_max_len(const char* text, int* count, int widths[OSD_MLINE_MAX]);
/* get_multiline_utf8_max_len with a scratch array. */
int get_title_max_len(const char* text, int* count);
/* Draws a "^"-separated block, every line padded with spaces to the widest
 * (on the left when right-aligned).  0. */
int osd_draw_mline(int area_w, int area_h, int width, int height, uint8_t* buffer, const char* text, int fg,
                   int outline, int bg, int fill, int right, int bottom, int x, int y, float scale);
/* osd_draw_mline without outline or fill, each character in c2 where the
 * luma map (OSD_LUMA_MAP_ROW bytes a row after two u16 sizes; may be null)
 * marks its place in the picture, else in c1.  0. */
int osd_draw_mline_inverse(int pic_w, int pic_h, int region_x, int region_y, int area_w, int area_h, int width,
                           int height, uint8_t* buffer, const char* text, int c1, int c2, const uint8_t* luma_map,
                           int right, int bottom, int x, int y, int unit, float scale);
/* Keeps the overlay language, the first 32-bit word of *config; 0.  A null
 * config leaves the language as it was. */
int osd_init_overlay(const void* config);
/* The overlay language last set (0 before any). */
int osd_get_overlay_language(void);
/* Frees the full glyph map, the codec map and the using map; 0.  Only
 * while nothing draws. */
int osd_deinit_overlay(void);
/* Bits per region pixel: 4 with REGION_I4_FLAG_FILE or REGION_I4_TMP_FLAG_FILE
 * at the first call, else 2. */
int GetRegionBmpPixcelBytes(void);
/* 0: region bitmaps are bit-packed. */
int GetRegionBmpByBytes(void);
/* 3-3-2 index of an RGB colour, 1 in place of 0. */
int cal_color(int r, int g, int b);

/* ---- overlay layout, time and title ------------------------------------------- */

/* The ten date and time format names, by index, then a null entry. */
extern const char* time_fmt_list[OSD_TIME_FORMATS + 1];
/* Index of a format name; 0 for an unknown name or null. */
int getTimeFormat(const char* name);
int getTitleFormat(const char* name);
/* Date of t in format's order of fields (unknown formats as 0), then with
 * weekday 1 the separator and the day word; out holds OSD_TIME_TEXT_SIZE.  0. */
int osd_get_date_str(int format, const struct tm* t, int weekday, const char* sep, char* out);
/* "%02d:%02d:%02d", or with twelve the 12-hour time (hour 0 stays 0) with the
 * AM/PM word before it or, with ampm_after, after it; weekday 2 adds the day
 * word.  out holds OSD_TIME_TEXT_SIZE.  0. */
int osd_get_time_str(int format, const struct tm* t, int weekday, int ampm_after, int twelve, const char* sep,
                     char* out);
/* The current local date and time text in the overlay language (the time
 * alone with OSD_NO_DATE_FLAG_FILE); out holds OSD_TIME_TEXT_SIZE.  Its length. */
int osd_get_date_time_str(int format, int weekday, int twelve, char* out);
/* Draws the current date and time text with osd_draw_mline.  0. */
int osd_draw_time(uint8_t* buffer, int format, int weekday, int twelve, int area_w, int area_h, int width, int height,
                  int fg, int outline, int bg, int fill, int right, int bottom, int x, int y, float scale);
/* Draws a title with osd_draw_mline.  0. */
int osd_draw_title(int area_w, int area_h, int width, int height, uint8_t* buffer, const char* text, int fg,
                   int outline, int bg, int fill, int right, int bottom, int x, int y, float scale);
/* The date and time text drawn with osd_draw_mline_inverse.  0. */
int osd_draw_time_inverse(uint8_t* buffer, int format, int weekday, int twelve, int pic_w, int pic_h, int region_x,
                          int region_y, int area_w, int area_h, int width, int height, int c1, int c2,
                          const uint8_t* luma_map, int right, int bottom, int x, int y, int unit, float scale);
/* A title drawn with osd_draw_mline_inverse.  0. */
int osd_draw_title_inverse(int pic_w, int pic_h, int region_x, int region_y, int area_w, int area_h, int width,
                           int height, uint8_t* buffer, const char* text, int c1, int c2, const uint8_t* luma_map,
                           int right, int bottom, int x, int y, int unit, float scale);
/* Magnification of the time and title text for a w x h picture and font
 * size 0..2 (0..3 with OSD_GB28181_FLAG_FILE; others count as 0). */
float osd_get_factor(int width, int height, int font_size);
/* Magnification of user texts: by the shorter side on customer variant 13,
 * else osd_get_factor. */
float usrosd_get_factor(int width, int height, int font_size);
/* Point type of a horizontal and vertical choice (OSD_POINT_...) into *out
 * (may be null) with custom 0; the type. */
int getOsdPoint(OsdPoint* out, int horizontal, int vertical);
/* getOsdPoint, or with custom the percentages x (low 16 bits) and y (high);
 * the record's value word. */
int getOsdPointEx(OsdPoint* out, int custom, int x, int y);
/* Position of a bitmap in the area: a corner with margins of 16 x factor,
 * or percentages with custom; both rounded up to even numbers.  Types
 * outside 0..3 without custom leave *x and *y.  0, or -1 for null outputs. */
int getBmpPos(int custom, int32_t point, int* x, int* y, int area_w, int bmp_w, int area_h, int bmp_h, float factor);
/* Width and height (multiples of 16, at most area_w) of the bitmap that
 * holds text at geometry->factor into *geometry; 0, or -1 for null arguments. */
int getBmpSize(int area_w, int area_h, int unused0, int unused1, const char* text, OsdBmpGeometry* geometry,
               int line_hint, int cell_hint, int gap, int unused2);
/* The title with its additions by mode (1 codec and resolution, 2 bit rate,
 * 3 both), frame rate and extra texts, cut at size - 1 bytes; its length. */
int get_title_overlay_string(char* out, int size, const char* title, int mode, int fps, int bitrate, int byte_units,
                             int show_fps, const char* codec, const char* resolution, const char* rate_control,
                             const char* extra1, const char* extra2);
/* Size, factor and position of the time or title overlay that desc
 * describes, into *geometry.  0, or -1 for null arguments. */
int getBmpsetting(const OsdOverlayDesc* desc, OsdBmpGeometry* geometry);
/* The same for a user overlay (usrosd_get_factor, desc's line gap).  0 or -1. */
int getUserosdBmpsetting(const OsdOverlayDesc* desc, OsdBmpGeometry* geometry);
/* value rounded up, or down, to a multiple of unit (value itself for unit <= 0). */
int alignBy(int value, int unit);
int alignBack(int value, int unit);

/* ---- picture files and bitmap primitives -------------------------------------- */

/* Colour makers, arguments blue, green, red. */
uint32_t BMP_MAKECOLOR_I24(uint8_t b, uint8_t g, uint8_t r);
/* 0x8000 | r5 << 10 | g5 << 5 | b5. */
uint16_t BMP_MAKECOLOR_I16(uint8_t b, uint8_t g, uint8_t r);
/* 1 for dark, 3 for middle brightness, else 2. */
uint8_t BMP_MAKECOLOR_I2(uint8_t b, uint8_t g, uint8_t r);
/* Its first argument. */
uint8_t BMP_MAKECOLOR_I8(uint8_t b, uint8_t g, uint8_t r);

/* Palettes: tables of 256 entries; each fills the entries of its depth and
 * leaves the others; nothing for null. */
void get_colorI2_PaletteTable(OsdPaletteEntry* table);
void get_colorI4_PaletteTable(OsdPaletteEntry* table);
void get_colorI8_PaletteTable(OsdPaletteEntry* table);

/* Reads a 24- or 32-bit BMP file into a new region bitmap (width rounded up
 * to 8; pixels of the transparent colour 0xRRGGBB stay 0) that *out takes
 * and the caller frees; out null: sizes only.  0, or -1 for a file that is
 * missing, of another depth, of a size outside 1..OSD_BMP_MAX_SIDE or
 * shorter than its rows. */
int getBmpFileData(const char* path, uint32_t transparent, uint8_t** out, int* width, int* height);
/* 16-bit pixels (top row first) of a 24-bit BMP file image of `length`
 * bytes, the key colour without the 0x8000 bit; a new buffer the caller
 * frees, or null for another depth, bad sizes or rows past the image. */
uint16_t* GetBmpI16Format_From24bit(const uint8_t* bmp, uint32_t length, int* width, int* height, int* size);
/* 2-bit pixels (top row first): `index` for every pixel that is not pure
 * white, else 0; a new buffer the caller frees, or null as above. */
uint8_t* GetBmpI2Format_From24bit(const uint8_t* bmp, uint32_t length, int* width, int* height, int index,
                                  int* size);
/* Sets every pixel of a w x h bitmap to colour. */
void osd_reset_bitmap(int width, int height, uint8_t* buffer, int colour);
/* Sets a rectangle, cut to the bitmap and moved back inside; nothing for a
 * null buffer or a start outside. */
void osd_reset_bitmap_in_bitmap(int width, int height, uint8_t* buffer, int colour, int bmp_w, int bmp_h, int x,
                                int y);
/* Copies the source rows (cut to the target, start moved back inside) to
 * (x, y) of the target, whole bytes; 0, or 1 when nothing is copied. */
int osd_overlay_bitmap_in_bitmap(const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h, int x,
                                 int y);
/* The first GetRegionBmpPixcelBytes() bytes at p, little-endian. */
uint32_t BMP_GET_PIXEL_COLOR(const uint8_t* p);
/* count bits of value from bit `bit` (0..32 bits). */
uint32_t BMP_GET_PIXEL_COLOR_BY_BITS(uint32_t value, int bit, int count);
/* 2 * b - c; a is not used. */
int GetReverseAxisValue(int a, int b, int c);
/* A line of `thickness` pixels from (x0, y0) to before (x1, y1), ends
 * rounded up to even numbers; nothing when an end lies outside 0..width or 0..height. */
void BMP_drawLine(uint8_t* buffer, int width, int height, int row_len, int x0, int y0, int x1, int y1, uint8_t colour,
                  int thickness);
/* A circle (mode 0), everything outside it (1) or a disc (2), with the axes
 * when axes is set; nothing when the centre lies outside the bitmap or the
 * radius outside 0..OSD_CIRCLE_MAX_RADIUS. */
void BMP_DrawCircle(uint8_t* buffer, int width, int height, int cx, int cy, int row_len, int radius, uint8_t colour,
                    int mode, int axes, int thickness);

/* ---- luma-plane copies, the time in the luma plane, the overlay message -------- */

/* Copies a whole luma plane of `length` bytes into rec when the consumer
 * has released it (valid and handling 0).  0, or -1 (busy, no memory). */
int YUV_FillYBuffer(const uint8_t* luma, uint32_t length, YUV_BUFFER_S* rec, uint32_t width, uint16_t height);
/* As YUV_FillYBuffer, copying the part of a width x height plane that crop
 * (x, y, w, h percent) names; result (may be null) gets x0, y0, cw, ch.
 * -1 also when the part lies outside `length`. */
int YUV_FillYBuffer_ex(const uint8_t* luma, uint32_t length, YUV_BUFFER_S* rec, uint32_t width, uint16_t height,
                       const int32_t crop[4], uint16_t result[4]);
/* Burns the current date and time, 255 on ink, into rows 16..31 of a luma
 * plane `width` bytes wide (at least 32 rows).  0. */
int draw_time_in_yuv(uint8_t* luma, uint32_t width);
/* Fills the fields of the overlay message from the media section's time and
 * title overlay; other bytes are not written.  The last print's result. */
int format_encode_overlay_msg(const MediaConfig* config, EncOverlayMsg* msg);
CAMCORE_END_DECLS

#endif /* CAMCORE_OSD_H */
