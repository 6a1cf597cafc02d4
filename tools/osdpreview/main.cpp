// osdpreview: lays out and draws the time, title and user overlays of one
// stream as the library does on the camera, and writes the picture with the
// overlays on it as PNG, and each region bitmap raw.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "camcore/osd.h"
#include "png_out.h"

namespace {

// Collects the options, settles the picture size and the moment shown, and builds a list of
// overlays, each a descriptor for the library plus the text to draw. For each overlay the library
// works out size and position from the descriptor and draws the text into a packed palette bitmap,
// which main then copies pixel by pixel onto a grey picture. The order matters: standard output is
// redirected before the library can print, glyph files are copied and the language is set before
// anything is measured, and glyphs are loaded before drawing. Errors in the options return 2,
// later failures 1.
const char kUsage[] =
    "usage: osdpreview -o out.png [options]\n"
    "  --product N         product type whose resolution table names the stream's size\n"
    "  --stream S          0 main, 1 sub, 2 third (default 0): the stream's default entry\n"
    "  --resolution NAME   picture size by name (\"1920X1080\", \"1080P\"), instead of the table\n"
    "  --rotate            the picture is turned by 90 degrees\n"
    "  --time \"YYYY-MM-DD HH:MM:SS\"  the time shown (default now)\n"
    "  --format NAME|N     date and time format (default 0, \"yyyy-mm-dd hh:mm:ss\")\n"
    "  --week M            1 day word after the date, 2 after the time\n"
    "  --twelve            12-hour clock\n"
    "  --language N        overlay language (0..2 Chinese, 4 Russian, others English)\n"
    "  --font-size N       0 small, 1 medium, 2 large\n"
    "  --time-pos P        corner 0..3 (top left, bottom left, top right, bottom right) or X,Y percent\n"
    "  --no-time           leave the time overlay out\n"
    "  --title TEXT        title (UTF-8, \"^\" separates lines)\n"
    "  --title-pos P       as --time-pos\n"
    "  --title-mode M      additions: 1 codec and resolution, 2 bit rate, 3 both\n"
    "  --codec C --bitrate K --rate-control R --fps F --show-fps   values of the additions\n"
    "  --user TEXT         a user overlay (up to five); --user-pos P places the last one\n"
    "  --fonts DIR         copy the glyph files of DIR into /tmp, where the library also looks\n"
    "  --raw DIR           also write each region bitmap as DIR/<name>.raw\n";

// One overlay to draw. desc.text keeps the text as given on the command line, while text is the
// finished string, which for a title includes the additions; name labels the report line and the
// raw file.
struct Overlay {
    std::string name;
    OsdOverlayDesc desc{};
    std::string text;  // what is drawn
};

// Tries the percent form first, so "10,90" goes to getOsdPointEx and "2" is read as a corner.
// Trailing characters, an empty string or a corner outside 0..3 give false and leave *p unchanged.
bool ParsePoint(const char* s, OsdPoint* p) {
    int x = 0, y = 0;
    if (sscanf(s, "%d,%d", &x, &y) == 2) {
        getOsdPointEx(p, 1, x, y);
        return true;
    }
    char* end = nullptr;
    const long v = strtol(s, &end, 10);
    if (*s == '\0' || *end != '\0' || v < 0 || v > 3) return false;
    *p = OsdPoint{0, static_cast<int32_t>(v)};
    return true;
}

// Copies whichever of the listed files exist in dir, overwriting those in /tmp, and succeeds when
// at least one was copied. A missing source is skipped, but a target that can't be opened or
// closed ends the copy at once, with the earlier files left in place.
bool CopyFonts(const std::string& dir) {
    static const char* names[] = {"unicode_16x16-ch.font", "unicode_16x16-en.font", "unicode_16x16_jp.font",
                                  "unicode_16x16-ko.font", "unicode_16x16-ru.font", "unicode_16x16.font"};
    int copied = 0;
    for (const char* n : names) {
        const std::string from = dir + "/" + n, to = std::string("/tmp/") + n;
        FILE* in = fopen(from.c_str(), "rb");
        if (in == nullptr) continue;
        FILE* out = fopen(to.c_str(), "wb");
        if (out == nullptr) {
            fclose(in);
            return false;
        }
        char buf[65536];
        size_t k;
        while ((k = fread(buf, 1, sizeof buf, in)) > 0) fwrite(buf, 1, k, out);
        fclose(in);
        if (fclose(out) != 0) return false;
        ++copied;
    }
    return copied > 0;
}

// The stream's default entry of the product's table.
std::string StreamResolution(int product, int stream) {
    const VideoResEntry* t = GetVideoResEntry_inner(product);
    const char* first = nullptr;
    // The table ends at an entry with neither name nor codec; an entry that has a codec but no
    // name is passed over, not taken for the end.
    for (; t != nullptr && (t->name != nullptr || t->codec != nullptr); ++t) {
        if (t->stream != stream || t->name == nullptr) continue;
        if (t->is_default) return t->name;
        // Remembers the stream's first named entry, used when none is marked as default. With no
        // entry at all the result is empty, which main reports as an error.
        if (first == nullptr) first = t->name;
    }
    return first ? first : "";
}

// The date and time text of a given moment, composed like osd_get_date_time_str.
std::string TimeText(const struct tm& t, int format, int week, int twelve, int language) {
    // Languages 0 to 2 get two blanks between the parts and the others one; the same separator
    // goes to both library calls and the final join.
    const char* sep = language >= 0 && language <= 2 ? "  " : " ";
    char date[OSD_TIME_TEXT_SIZE], tim[OSD_TIME_TEXT_SIZE];
    osd_get_date_str(format, &t, week, sep, date);
    osd_get_time_str(format, &t, week, language > 2, twelve, sep, tim);
    // The flag file is looked up on the machine running the preview; while it exists the date is
    // left out, whatever the format.
    if (access(OSD_NO_DATE_FLAG_FILE, F_OK) == 0) return tim;
    // Formats 4 to 7 put the time before the date, the others after it.
    const bool time_first = format >= 4 && format <= 7;
    return time_first ? std::string(tim) + sep + date : std::string(date) + sep + tim;
}

}  // namespace

int main(int argc, char** argv) {
    debug_setlevel(0);
    std::string out, raw_dir, fonts, resolution, time_text, title, codec = "H264", rate_control = "CBR";
    // A product of -1 means that none was given, and the type is then read from the system if the
    // table is needed.
    int product = -1, stream = 0, format = 0, week = 0, twelve = 0, language = 3, font_size = 0, title_mode = 0;
    int bitrate = 2048, fps = 25, show_fps = 0, rotate = 0, no_time = 0;
    OsdPoint time_pos{0, OSD_POINT_TOP_LEFT}, title_pos{0, OSD_POINT_BOTTOM_RIGHT};
    std::vector<std::pair<std::string, OsdPoint>> users;
    // The values start at 256, above any character, so that long options can't clash with 'o' and
    // 'h' in the switch.
    enum { kProduct = 256, kStream, kRes, kRotate, kTime, kFormat, kWeek, kTwelve, kLang, kFont, kTimePos, kNoTime,
           kTitle, kTitlePos, kTitleMode, kCodec, kBitrate, kRc, kFps, kShowFps, kUser, kUserPos, kFonts, kRaw };
    static const option opts[] = {
        {"product", 1, nullptr, kProduct},     {"stream", 1, nullptr, kStream},       {"resolution", 1, nullptr, kRes},
        {"rotate", 0, nullptr, kRotate},       {"time", 1, nullptr, kTime},           {"format", 1, nullptr, kFormat},
        {"week", 1, nullptr, kWeek},           {"twelve", 0, nullptr, kTwelve},       {"language", 1, nullptr, kLang},
        {"font-size", 1, nullptr, kFont},      {"time-pos", 1, nullptr, kTimePos},    {"no-time", 0, nullptr, kNoTime},
        {"title", 1, nullptr, kTitle},         {"title-pos", 1, nullptr, kTitlePos},  {"title-mode", 1, nullptr, kTitleMode},
        {"codec", 1, nullptr, kCodec},         {"bitrate", 1, nullptr, kBitrate},     {"rate-control", 1, nullptr, kRc},
        {"fps", 1, nullptr, kFps},             {"show-fps", 0, nullptr, kShowFps},    {"user", 1, nullptr, kUser},
        {"user-pos", 1, nullptr, kUserPos},    {"fonts", 1, nullptr, kFonts},         {"raw", 1, nullptr, kRaw},
        {"help", 0, nullptr, 'h'},             {nullptr, 0, nullptr, 0},
    };
    int c;
    while ((c = getopt_long(argc, argv, "o:h", opts, nullptr)) != -1) {
        switch (c) {
            case 'o': out = optarg; break;
            case kProduct: product = atoi(optarg); break;
            case kStream: stream = atoi(optarg); break;
            case kRes: resolution = optarg; break;
            case kRotate: rotate = 1; break;
            case kTime: time_text = optarg; break;
            // A leading digit selects the format by number; anything else is looked up as a format
            // name.
            case kFormat: format = isdigit(static_cast<unsigned char>(optarg[0])) ? atoi(optarg) : getTimeFormat(optarg); break;
            case kWeek: week = atoi(optarg); break;
            case kTwelve: twelve = 1; break;
            case kLang: language = atoi(optarg); break;
            case kFont: font_size = atoi(optarg); break;
            case kNoTime: no_time = 1; break;
            case kTitle: title = optarg; break;
            case kTitleMode: title_mode = atoi(optarg); break;
            case kCodec: codec = optarg; break;
            case kBitrate: bitrate = atoi(optarg); break;
            case kRc: rate_control = optarg; break;
            case kFps: fps = atoi(optarg); break;
            case kShowFps: show_fps = 1; break;
            case kUser:
                if (users.size() == VIDEO_USER_OSD_MAX) {
                    fprintf(stderr, "osdpreview: at most %d user overlays\n", VIDEO_USER_OSD_MAX);
                    return 2;
                }
                // A user overlay starts at the bottom left and stays there unless a --user-pos
                // follows it.
                users.emplace_back(optarg, OsdPoint{0, OSD_POINT_BOTTOM_LEFT});
                break;
            case kFonts: fonts = optarg; break;
            case kRaw: raw_dir = optarg; break;
            case kTimePos:
            case kTitlePos:
            case kUserPos: {
                OsdPoint p;
                // --user-pos changes the most recent --user, so it is refused when none came
                // before it; users.back() below relies on that.
                if (!ParsePoint(optarg, &p) || (c == kUserPos && users.empty())) {
                    fprintf(stderr, "osdpreview: bad position \"%s\"\n", optarg);
                    return 2;
                }
                (c == kTimePos ? time_pos : c == kTitlePos ? title_pos : users.back().second) = p;
                break;
            }
            case 'h': fputs(kUsage, stdout); return 0;
            default: fputs(kUsage, stderr); return 2;
        }
    }
    if (out.empty() || optind != argc) {
        fputs(kUsage, stderr);
        return 2;
    }
    // The library prints to standard output (the font loader does): with the
    // PNG there, keep the PNG's descriptor and send the prints to stderr.
    FILE* png_out = stdout;
    if (out == "-") {
        // The descriptor must be duplicated before dup2 replaces it, or the way to the real output
        // would be lost. From then on whatever is printed to stdout, the report below included,
        // goes to stderr, and png_out alone leads to the original output.
        const int fd = dup(STDOUT_FILENO);
        png_out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (png_out == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            fprintf(stderr, "osdpreview: cannot set up standard output\n");
            return 1;
        }
    }
    if (!fonts.empty() && !CopyFonts(fonts)) {
        fprintf(stderr, "osdpreview: no glyph files could be copied from %s to /tmp\n", fonts.c_str());
        return 1;
    }
    // With --resolution given, neither the product nor the stream is consulted.
    if (resolution.empty()) {
        if (product < 0) product = product_type_read();
        resolution = StreamResolution(product, stream);
        if (resolution.empty()) {
            fprintf(stderr, "osdpreview: product type %d has no stream %d; give --resolution\n", product, stream);
            return 1;
        }
    }
    int pw = 0, ph = 0;
    GetVideoSize(resolution.c_str(), 0, &pw, &ph);
    // Turning swaps the sides of the picture: 1920 by 1080 becomes 1080 by 1920. The descriptors
    // keep the unturned resolution name and carry the rotate flag beside it.
    if (rotate) std::swap(pw, ph);
    const int32_t lang = language;
    osd_init_overlay(&lang);

    struct tm when;
    if (!time_text.empty()) {
        memset(&when, 0, sizeof when);
        if (sscanf(time_text.c_str(), "%d-%d-%d %d:%d:%d", &when.tm_year, &when.tm_mon, &when.tm_mday, &when.tm_hour,
                   &when.tm_min, &when.tm_sec) != 6) {
            fprintf(stderr, "osdpreview: bad time \"%s\"\n", time_text.c_str());
            return 2;
        }
        // struct tm counts years from 1900 and months from 0, so 2024-05-01 is stored as 124, 4,
        // 1.
        when.tm_year -= 1900;
        when.tm_mon -= 1;
        // A negative value lets mktime find out whether daylight saving time applies.
        when.tm_isdst = -1;
        // The trip through time_t fills in the day of the week, which the text doesn't give, and
        // normalises odd dates: 2023-02-31 becomes 3 March.
        const time_t s = mktime(&when);
        localtime_r(&s, &when);
    } else {
        const time_t s = time(nullptr);
        localtime_r(&s, &when);
    }

    std::vector<Overlay> overlays;
    // Fills the descriptor fields that all kinds share; the caller adds name and text. It captures
    // by reference, so it reads the options as they stand when it is called, after parsing is
    // done.
    auto base = [&](int kind, OsdPoint at) {
        Overlay o;
        o.desc.kind = kind;
        snprintf(o.desc.resolution, sizeof o.desc.resolution, "%s", resolution.c_str());
        o.desc.rotate = rotate;
        o.desc.font_size = font_size;
        o.desc.title_mode = title_mode;
        o.desc.show_fps = show_fps;
        o.desc.twelve_hour = twelve;
        o.desc.time_format = format;
        o.desc.week_mode = week;
        o.desc.point = at;
        // Title and user descriptors carry the time overlay's position too; {1, -1} marks that
        // there is no time overlay.
        o.desc.time_point = no_time ? OsdPoint{1, -1} : time_pos;
        return o;
    };
    if (!no_time) {
        Overlay o = base(OSD_KIND_TIME, time_pos);
        o.name = "time";
        o.text = TimeText(when, format, week, twelve, language);
        overlays.push_back(o);
    }
    if (!title.empty()) {
        Overlay o = base(OSD_KIND_TITLE, title_pos);
        o.name = "title";
        // snprintf cuts a longer title to the field and keeps it terminated; the additions are
        // then built from this shortened copy, so preview and descriptor agree.
        snprintf(o.desc.text, sizeof o.desc.text, "%s", title.c_str());
        char text[OSD_TITLE_SIZE];
        get_title_overlay_string(text, sizeof text, o.desc.text, title_mode, fps, bitrate, 0, show_fps, codec.c_str(),
                                 resolution.c_str(), rate_control.c_str(), "", "");
        o.text = text;
        overlays.push_back(o);
    }
    for (size_t i = 0; i < users.size(); ++i) {
        Overlay o = base(OSD_KIND_USER, users[i].second);
        // Names count from 1, so the first user overlay is reported as user1 and written as
        // user1.raw.
        o.name = "user" + std::to_string(i + 1);
        snprintf(o.desc.text, sizeof o.desc.text, "%s", users[i].first.c_str());
        o.text = o.desc.text;
        overlays.push_back(o);
    }

    // A grey ramp, so that black outlines and white text both show.
    osdpreview::Picture pic;
    pic.width = pw;
    pic.height = ph;
    // Three bytes per pixel, multiplied as size_t so that a large picture can't overflow int; 1920
    // by 1080 takes 6220800 bytes.
    pic.rgb.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 3);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            // The grey runs from 60 at the top left to 218 at the bottom right of a 1920 by 1080
            // picture (60 + 99 + 59), so it stays within a byte.
            const uint8_t v = static_cast<uint8_t>(60 + (x * 100 / (pw ? pw : 1) + y * 60 / (ph ? ph : 1)));
            uint8_t* p = &pic.rgb[(static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x)) * 3];
            p[0] = p[1] = p[2] = v;
        }
    // Despite the function's name this is used as bits per pixel: 4 selects the I4 palette, any
    // other value the I2 one.
    const int depth = GetRegionBmpPixcelBytes();
    OsdPaletteEntry palette[256] = {};
    if (depth == 4) get_colorI4_PaletteTable(palette);
    else get_colorI2_PaletteTable(palette);

    // Glyphs met for the first time load now, not in the background.
    for (const Overlay& o : overlays) font_check_using(o.text.c_str(), 0);
    FILE* report = stdout;
    fprintf(report, "picture %dx%d (%s), region depth %d\n", pw, ph, resolution.c_str(), depth);
    // Overlays are painted in list order, time, title, then users, so a later one covers an
    // earlier one where they overlap.
    for (const Overlay& o : overlays) {
        OsdBmpGeometry g;
        if (o.desc.kind == OSD_KIND_USER) getUserosdBmpsetting(&o.desc, &g);
        else getBmpsetting(&o.desc, &g);
        // An overlay without an area is reported and skipped, raw file included, and the run goes
        // on.
        if (g.width <= 0 || g.height <= 0) {
            fprintf(report, "%s: no bitmap\n", o.name.c_str());
            continue;
        }
        // Pixels are packed without padding between rows: 200 by 40 takes 2000 bytes at 2 bits and
        // 4000 at 4. The bytes start at 0, the index left transparent below.
        std::vector<uint8_t> bmp(static_cast<size_t>(g.width) * static_cast<size_t>(g.height) * depth / 8, 0);
        osd_draw_mline(g.width, g.height, g.width, g.height, bmp.data(), o.text.c_str(), 2, 1, 0, 0, 0, 0, 0, 0,
                       g.factor);
        fprintf(report, "%s: %dx%d at %d,%d factor %.1f \"%s\"\n", o.name.c_str(), g.width, g.height, g.x, g.y, g.factor,
               o.text.c_str());
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const size_t n = static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x);
                // The first pixel of a byte sits in its lowest bits. At 2 bits, pixel 5 starts at
                // bit 10, which is byte 1 shifted by 2 and masked with 3; at 4 bits it is the
                // upper half of byte 2.
                const int idx = (bmp[n * depth / 8] >> (n * depth % 8)) & ((1 << depth) - 1);
                const int px = g.x + x, py = g.y + y;
                // Parts of a bitmap beyond the picture's edge are clipped here, which keeps the
                // index into pic.rgb in range; the raw file still holds the whole bitmap.
                if (idx == 0 || px < 0 || py < 0 || px >= pw || py >= ph) continue;  // 0: the encoder's clear
                uint8_t* p = &pic.rgb[(static_cast<size_t>(py) * static_cast<size_t>(pw) + static_cast<size_t>(px)) * 3];
                p[0] = palette[idx].r;
                p[1] = palette[idx].g;
                p[2] = palette[idx].b;
            }
        // The raw file has no header; its width and height appear in the overlay's report line and
        // its depth in the picture line.
        if (!raw_dir.empty()) {
            const std::string path = raw_dir + "/" + o.name + ".raw";
            FILE* f = fopen(path.c_str(), "wb");
            if (f == nullptr || fwrite(bmp.data(), 1, bmp.size(), f) != bmp.size() || fclose(f) != 0) {
                fprintf(stderr, "osdpreview: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    std::string error;
    // The picture is written last, so a raw file that can't be written ends the run without a PNG.
    if (!osdpreview::WritePng(pic, out, png_out, &error)) {
        fprintf(stderr, "osdpreview: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
