// Luma-plane copies for an analysis consumer, the time burnt into the luma
// plane, and the overlay message for the media server.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "camcore/charset.h"
#include "camcore/diag.h"
#include "camcore/osd.h"
#include "diag/log.h"
#include "util/codec_map.h"
#include "util/utf8_walk.h"

using namespace camcore;

namespace {

constexpr int kCanvasRows = 16;
// Must stay above kBurnCols, because the burn loop indexes the canvas up to column kBurnCols - 1.
constexpr int kCanvasCols = 260;
constexpr int kBurnLeft = 16, kBurnTop = 16, kBurnCols = 256;

// Makes room for n bytes; on failure the record has no buffer at all, so
// the next fill starts afresh and nothing is freed twice.
bool Reserve(YUV_BUFFER_S* rec, uint32_t n) {
    // A buffer is never shrunk, so fills of similar size reuse the same memory.
    if (rec->buffer != nullptr && rec->capacity >= n) return true;
    // Goes to the next multiple of 1024, even from an exact one: 1000 becomes 1024 and 1024
    // becomes 2048. Thus 0 bytes still get a buffer. The 64-bit sum cannot wrap, and a size beyond
    // the 32-bit capacity counts as a failed allocation.
    const uint64_t size = (static_cast<uint64_t>(n) / 1024) * 1024 + 1024;
    const bool fresh = rec->buffer == nullptr;
    void* p = size > UINT32_MAX ? nullptr : fresh ? malloc(size) : realloc(rec->buffer, size);
    if (p == nullptr) {
        printf(fresh ? "malloc %d failed." : "realloc %d failed.", static_cast<int>(size));
        fflush(stdout);
        free(rec->buffer);  // realloc left it; the record forgets it
        rec->buffer = nullptr;
        rec->capacity = 0;
        rec->length = 0;
        return false;
    }
    rec->buffer = static_cast<uint8_t*>(p);
    rec->capacity = static_cast<uint32_t>(size);
    return true;
}

int Clamp100(int32_t v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

// Cuts the fraction off: 33 percent of 1080 is 356.4 and gives 356.
uint16_t Part(int pct, uint32_t side) {
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<float>(pct) * static_cast<float>(side) / 100.0f));
}

}  // namespace

extern "C" {

// Copies a whole plane into the record. A null plane is accepted with length 0.
int YUV_FillYBuffer(const uint8_t* luma, uint32_t length, YUV_BUFFER_S* rec, uint32_t width, uint16_t height) {
    if (rec == nullptr || (luma == nullptr && length > 0)) return -1;
    // A record in use, or with a frame still marked valid, is refused and not overwritten; both
    // flags must be 0 before the next fill.
    if (rec->handling || rec->valid) return -1;
    if (!Reserve(rec, length)) return -1;
    if (length) memcpy(rec->buffer, luma, length);
    rec->width = static_cast<uint16_t>(width);
    rec->height = height;
    rec->length = length;
    rec->valid = 1;
    return 0;
}

// crop holds left, top, width and height in percent. A rectangle that does not fit is widened to
// the full side, not cut. result, when given, receives the rectangle used, in pixels.
int YUV_FillYBuffer_ex(const uint8_t* luma, uint32_t length, YUV_BUFFER_S* rec, uint32_t width, uint16_t height,
                       const int32_t crop[4], uint16_t result[4]) {
    if (rec == nullptr || crop == nullptr || (luma == nullptr && length > 0)) return -1;
    if (rec->handling || rec->valid) {
        printf("handling=%d, dataValid=%d\n", static_cast<int>(rec->handling), static_cast<int>(rec->valid));
        fflush(stdout);
        return -1;
    }
    int x = Clamp100(crop[0]), y = Clamp100(crop[1]), w = Clamp100(crop[2]), h = Clamp100(crop[3]);
    bool whole;
    // Too large in both directions means the whole plane.
    if (x + w > 100 && y + h > 100) {
        whole = true;
    } else if (x + w > 100) {
        whole = h == 100;
        // Too wide only: it becomes a band over the full width. {60, 20, 50, 40} turns into {0,
        // 20, 100, 40}.
        x = 0;
        w = 100;
    } else if (y + h <= 100) {
        // The rectangle fits; no width, or full size, stands for the whole plane.
        whole = w == 0 || (w == 100 && h == 100);
    } else {
        whole = w == 0 || w == 100;
        // Too high only: it becomes a full-height strip. {20, 60, 40, 50} turns into {20, 0, 40,
        // 100}.
        y = 0;
        h = 100;
    }
    if (h == 0) whole = true;
    // These starting values describe the whole plane, and the result reports them when there is no
    // crop.
    uint16_t x0 = 0, y0 = 0, cw = static_cast<uint16_t>(width), ch = height;
    uint32_t need = length;
    if (!whole) {
        cw = Part(w, width);
        ch = Part(h, height);
        x0 = Part(x, width);
        y0 = Part(y, height);
        // Half of each side of 1920x1080 gives 960 * 540 = 518400 bytes.
        need = static_cast<uint32_t>(cw) * ch;
        // The rows read must lie inside the plane the caller handed over.
        if (static_cast<uint64_t>(width) * height > length || x0 + cw > width || y0 + ch > height) {
            CAM_ERR("crop %ux%u at %u,%u outside %ux%u (%u bytes)\n\n", cw, ch, x0, y0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), static_cast<unsigned>(length));
            return -1;
        }
    }
    // Filled before the buffer is reserved, so it is already written when that fails and the call
    // returns -1.
    if (result != nullptr) {
        result[0] = x0;
        result[1] = y0;
        result[2] = cw;
        result[3] = ch;
    }
    if (!Reserve(rec, need)) return -1;
    if (whole) {
        if (length) memcpy(rec->buffer, luma, length);
        rec->width = static_cast<uint16_t>(width);
        rec->height = height;
    } else if (cw == width) {
        // A full-width band is one run of bytes: one copy, not ch of them.
        memcpy(rec->buffer, luma + static_cast<size_t>(y0) * width, need);
        rec->width = cw;
        rec->height = ch;
    } else {
        // The rows are packed: the copy steps by cw, the source by width, so the consumer must use
        // the record's width as its stride.
        for (uint32_t r = 0; r < ch; ++r)
            memcpy(rec->buffer + static_cast<size_t>(r) * cw, luma + (static_cast<size_t>(y0) + r) * width + x0, cw);
        rec->width = cw;
        rec->height = ch;
    }
    rec->length = need;
    // Set last, once the bytes and sizes are in place.
    rec->valid = 1;
    return 0;
}

// Lays the text out on a canvas of characters, then copies the set points into the plane. The
// height is not passed in: the plane must have at least 32 rows, as the text covers rows 16 to 31.
int draw_time_in_yuv(uint8_t* luma, uint32_t width) {
    const struct tm* t = SystemLocalTime(0);
    char date[OSD_TIME_TEXT_SIZE], time[OSD_TIME_TEXT_SIZE], text[2 * OSD_TIME_TEXT_SIZE + 2];
    osd_get_date_str(0, t, 0, "", date);
    osd_get_time_str(0, t, 0, 0, 0, "", time);
    snprintf(text, sizeof text, "%s %s", date, time);

    // Held until the return, which also keeps two callers from sharing the static canvas at the
    // same time.
    codec::LockCodecs();
    static char canvas[kCanvasRows][kCanvasCols];
    // The zeros matter: '\0' marks where a row ends, a space is an unset point and '#' a set one.
    memset(canvas, 0, sizeof canvas);
    int used = 0;  // characters in each canvas row
    int cells = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    uint32_t ch = 0;
    int r;
    while ((r = NextUtf8(s, &i, &ch)) != 0) {
        if (r < 0) continue;
        // Looks in the using map, so the characters must have gone through font_check_using. One
        // without a glyph takes no columns but still counts in cells.
        const CHAR_STRU* g = font_find_using(PackedToUnicode(ch));
        if (g != nullptr) {
            // The canvas bounds what is appended, whatever the glyph widths.
            const int w = g->width < kCanvasCols - 1 - used ? g->width : kCanvasCols - 1 - used;
            for (int k = 0; k < kCanvasRows; ++k)
                for (int c = 0; c < w; ++c)
                    canvas[k][used + c] = k < g->height && GetMaskStatus(g->mask, c, k) ? '#' : ' ';
            // Each row got exactly w characters, blanks below the glyph's height included, so one
            // counter serves them all.
            used += w;
        }
        cells += ch < 0x80 ? 1 : 2;
        // Tested after drawing, so the character that passes 30 is still shown: 31 narrow ones of
        // 8 pixels take 248 of the 256 columns.
        if (cells > 30) break;
    }
    if (luma != nullptr) {
        for (int k = 0; k < kCanvasRows; ++k) {
            uint8_t* row = luma + static_cast<size_t>(kBurnTop + k) * width;
            // Stops at the plane's width too, so a narrow picture cuts the text and does not run
            // into the next row.
            for (uint32_t c = kBurnLeft; c < kBurnLeft + kBurnCols && c < width; ++c) {
                const char v = canvas[k][c - kBurnLeft];
                if (v == '\0') break;
                // Only set points are written; the picture stays visible between the strokes.
                if (v == '#') row[c] = 255;
            }
        }
    }
    return UnLockCodecs();
}

int format_encode_overlay_msg(const MediaConfig* config, EncOverlayMsg* msg) {
    if (config == nullptr || msg == nullptr) return -1;
    const VideoOverlay& o = config->video.overlay;
    // The stored title need not be terminated: read it with its bound.
    char title[OSD_TITLE_SIZE];
    const size_t n = strnlen(o.title_overlay.Title, sizeof o.title_overlay.Title);
    // The limit counts bytes, with one kept for the terminator.
    const size_t keep = n < OSD_TITLE_SIZE ? n : OSD_TITLE_SIZE - 1;
    memcpy(title, o.title_overlay.Title, keep);
    title[keep] = '\0';
    char gb[256] = "";
    // The converted title serves the two log lines only; the message carries the title in its
    // stored bytes.
    str_utf8_2_gb2312(title, gb);
    CAM_ERR("style %d, bOverlayFps %d, fontsize %d, config title=%s\n\n", o.Style, o.ovlayfps, o.Fontsize, gb);
    msg->Enable = static_cast<uint8_t>(o.Enable);
    msg->Transparency = static_cast<uint8_t>(o.Transparency);
    msg->TimePosX = static_cast<uint16_t>(o.time_overlay.PosX);
    msg->TimePosY = static_cast<uint16_t>(o.time_overlay.PosY);
    // The extra byte ends the format string even when the stored field is full.
    char fmt[sizeof o.time_overlay.Format + 1];
    memcpy(fmt, o.time_overlay.Format, sizeof o.time_overlay.Format);
    fmt[sizeof o.time_overlay.Format] = '\0';
    msg->TimeFormat = static_cast<uint16_t>(getTimeFormat(fmt));
    msg->TitlePosX = static_cast<uint16_t>(o.title_overlay.PosX);
    msg->TitlePosY = static_cast<uint16_t>(o.title_overlay.PosY);
    msg->Style = o.Style;
    msg->Week = o.Week;
    // Copies the terminator as well; bytes of msg->Title beyond it keep their old content.
    memcpy(msg->Title, title, keep + 1);
    msg->ovlayfps = o.ovlayfps;
    msg->Fontsize = o.Fontsize;
    msg->TimePosType = o.time_overlay.PosType;
    msg->TitlePosType = o.title_overlay.PosType;
    msg->TitleType = o.title_overlay.TitleType;
    msg->RealTransparency = o.RealTransparency;
    msg->time24or12 = o.time24or12;
    return CAM_ERR("style %d, bOverlayFps %d, fontsize %d, config title=%s\n\n", o.Style, o.ovlayfps, o.Fontsize, gb);
}

}  // extern "C"
