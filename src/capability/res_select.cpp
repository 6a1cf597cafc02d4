// Choice of the capability table for the running device, its run-time
// adjustments, and the queries other processes use.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "capability/res_internal.h"
#include "diag/log.h"

// The OEM information reader of the identity module; weak so that programs
// linking only the capability objects still link (the shared library always
// carries it).
extern "C" int GetOemInfo(void* out) __attribute__((weak));

namespace {

using camcore::res::Flag;
using camcore::res::HasVariant;
using camcore::res::IsH265;

// Signed form of the shared constant, so that int counters compare with it directly. The loops
// that fill a table stop at one less, which leaves a slot for the end entry with a null name.
constexpr int kTableCapacity = static_cast<int>(camcore::res::kTableCapacity);

// The OEM model that customer variant 10 sells on product type 1027.
const char kVariant10Model[] = "IPC403-OEM10";
// GetOemInfo is given no size, so the buffer must be as large as the record it fills.
constexpr int kOemRecordSize = 288;  // nine 32-byte texts, DEVICETYPE first

bool WebStyle() { return Flag(VIDEO_RES_WEB_STYLE_FLAG); }

// Cellular and Wi-Fi modules that cannot carry the full frame rate.
bool ModuleFlag() {
    return Flag("/opt/ch/flag.quectel.4g") || Flag("/opt/ch/flag.yuga.4g") || Flag("/opt/ch/flag.atbm6032");
}

// Answers false when the reader is not linked in or reports an error, so a table tied to an OEM
// model is picked on a confirmed match alone.
bool OemModelIs(const char* model) {
    // An unresolved weak function has a null address; calling it without this test would crash.
    if (GetOemInfo == nullptr) return false;
    char record[kOemRecordSize] = {};
    if (GetOemInfo(record) != 0) return false;
    // The model is the first text of the record. The limit of 32 keeps the comparison inside that
    // text even when it fills its field without a terminator.
    return strncmp(record, model, 32) == 0;
}

// Caps streams 0 and 1, both the rate in use and the rate shown. The setters get the built-in
// table itself, not a copy, so what they change there stays for later callers.
void CapStreams(VideoResEntry* t, int cap) {
    for (int stream = 0; stream <= 1; ++stream) {
        SetMaxFps(t, stream, cap);
        SetMaxDisplayFps(t, stream, cap);
    }
}

// Product types 1027 and 1153.
VideoResEntry* GeneralTable(int product) {
    bool web = WebStyle();
    bool module = ModuleFlag();
    VideoResEntry* t = web ? res_list_t05 : res_list_t07;
    // Later tests override earlier ones. With web style, this flag, a module and the 2592x1944
    // flag all present, t goes from t05 to t11 to t13 and ends at t14.
    if (Flag("/opt/ch/add.5MP.flag")) {
        t = web ? res_list_t11 : res_list_t12;
        if (module) t = res_list_t13;
        if (Flag("/opt/ch/support_res_2592x1944.flag")) t = web ? res_list_t14 : res_list_t15;
    }
    int cap;
    // Variant 4 discards whatever the flag files chose above and also has the higher cap.
    if (HasVariant(4)) {
        t = web ? res_list_t20 : res_list_t21;
        cap = 25;
    } else {
        // When variant 10 holds but the product or the OEM model does not match, the table chosen
        // above stays, and variant 9 is not looked at.
        if (HasVariant(10)) {
            if (product == 1027 && OemModelIs(kVariant10Model)) t = res_list_t04;
        } else if (HasVariant(9) && !HasVariant(11)) {
            t = res_list_t06;
        }
        cap = 15;
    }
    // The cap matters only with one of the listed modules; without one the table keeps its own
    // rates.
    if (module) CapStreams(t, cap);
    return t;
}

// ---- the merged table ----------------------------------------------------

struct MergedArea {
    // The custom rows in entries point into texts, so the two share one allocation and the object
    // must not be copied or moved once filled.
    VideoResEntry entries[kTableCapacity];
    char texts[kTableCapacity][2][VIDEO_RES_TEXT_SIZE];
};

// Set before the work starts, so a failed allocation is final too: later calls get null and
// GetVideoResEntry stays with the built-in table.
bool g_merged_built = false;
VideoResEntry* g_merged = nullptr;
int g_merged_count = 0;

// The stream is not compared, so one custom entry replaces the built-in rows of that name and
// codec on all streams. The four texts must not be null.
bool SameEntryName(const VideoResEntry& a, const VideoResEntry& b) {
    return strcmp(a.codec, b.codec) == 0 && strcmp(a.name, b.name) == 0;
}

// Custom entries first, then the built-in ones they do not replace; widest
// first, in table order among equal widths.  Built once per process.
VideoResEntry* Merged(VideoResEntry* builtin, VideoResEntry* custom, int custom_count) {
    // After the first call the arguments no longer matter; the table built then is handed out
    // again.
    if (g_merged_built) return g_merged;
    g_merged_built = true;
    // The parentheses zero the whole area. The entry after the last row therefore has a null name
    // and ends the table without being written.
    MergedArea* area = new (std::nothrow) MergedArea();
    if (area == nullptr) {
        CAM_ERR("no memory for the merged resolution table\n\n");
        return nullptr;
    }
    std::vector<VideoResEntry> rows;
    for (int i = 0; i < custom_count && i < kTableCapacity - 1; ++i) {
        char* name = area->texts[i][0];
        char* codec = area->texts[i][1];
        snprintf(name, VIDEO_RES_TEXT_SIZE, "%s", custom[i].name);
        snprintf(codec, VIDEO_RES_TEXT_SIZE, "%s", custom[i].codec);
        // The plain copy still points at the caller's texts. Redirecting name and codec into the
        // area frees the merged table from the lifetime of the custom list.
        VideoResEntry e = custom[i];
        e.name = name;
        e.codec = codec;
        rows.push_back(e);
    }
    int builtin_count = 0;
    while (builtin_count < kTableCapacity && builtin[builtin_count].name != nullptr) ++builtin_count;
    CAM_INFO("######pEntryLength length:%d \n\n", builtin_count);
    for (int i = 0; i < builtin_count && rows.size() < static_cast<size_t>(kTableCapacity - 1); ++i) {
        const VideoResEntry& b = builtin[i];
        // SameEntryName would pass a null codec to strcmp, so such a row is left out.
        if (b.codec == nullptr) continue;
        bool replaced = false;
        for (int k = 0; k < custom_count && !replaced; ++k) replaced = SameEntryName(custom[k], b);
        if (!replaced) rows.push_back(b);
    }
    CAM_INFO("GetCustVideoResEntry get cust entry, custResEntryLength = %d, pEntryLength = %d \n\n", custom_count,
             builtin_count);
    // Widths are worked out once per row, because the comparison below runs many times and
    // NameWidth has to parse the name.
    std::vector<int> width(rows.size());
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        width[i] = camcore::res::NameWidth(rows[i].name);
        order[i] = i;
    }
    // Sorting indices keeps width[] in step with rows. Stability keeps custom rows ahead of
    // built-in ones of equal width: widths 1920, 2560, 1920 give the order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return width[a] > width[b]; });
    for (size_t i = 0; i < order.size(); ++i) area->entries[i] = rows[order[i]];
    g_merged = area->entries;
    g_merged_count = static_cast<int>(rows.size());
    return g_merged;
}

// The advertised copy of the real table, renamed with the fake names.
VideoResEntry g_advertised[kTableCapacity];

// Renames a copy so that the real table keeps its true names. The copy is one static array
// refilled on each call, so a pointer from an earlier call shows the new contents. Null means that
// AdvertiseFakeNames returned false.
VideoResEntry* Advertised(const VideoResEntry* real) {
    int n = 0;
    while (n < kTableCapacity - 1 && real[n].name != nullptr && real[n].codec != nullptr) {
        g_advertised[n] = real[n];
        ++n;
    }
    // A longer copy from an earlier call may still lie behind this point, so the end entry has to
    // be written each time.
    g_advertised[n] = VideoResEntry{};
    return camcore::res::AdvertiseFakeNames(g_advertised) ? g_advertised : nullptr;
}

}  // namespace

namespace camcore {
namespace res {

// Compares the first four characters only, so a codec text that merely begins with H265 counts as
// well; null does not.
bool IsH265(const char* codec) { return codec != nullptr && strncmp(codec, "H265", 4) == 0; }

namespace {

bool HasH265(const VideoResEntry* table) {
    for (const VideoResEntry* e = table; e->name != nullptr; ++e) {
        if (IsH265(e->codec)) return true;
    }
    return false;
}

// The codec is passed apart from the entry so that AppendListText can write the same entry a
// second time as H265.
void AppendItem(std::string* out, const VideoResEntry& e, const char* codec) {
    *out += e.name;
    *out += ',';
    *out += codec;
    // This is the order of the numbers in the text. The rate limit written is display_max_fps, not
    // max_fps, which is one reason to keep both in step when capping.
    const int32_t words[] = {e.stream, e.bitrate, e.min_bitrate, e.max_bitrate, e.fps,
                             e.min_fps, e.display_max_fps, e.flag, e.is_default};
    for (int32_t w : words) {
        *out += ',';
        *out += std::to_string(w);
    }
    *out += ';';
}

}  // namespace

// With add_h265 each item is followed by a twin that differs in the codec alone: an H264 row for
// 1080P is followed by 1080P,H265 with the same nine numbers.
void AppendListText(std::string* out, const VideoResEntry* table, bool no_h265, bool add_h265) {
    if (table == nullptr) return;
    for (const VideoResEntry* e = table; e->name != nullptr; ++e) {
        const char* codec = e->codec ? e->codec : "";
        if (no_h265 && IsH265(codec)) continue;
        AppendItem(out, *e, codec);
        if (add_h265) AppendItem(out, *e, "H265");
    }
}

}  // namespace res
}  // namespace camcore

extern "C" {

// Returns the shared table itself, or null for an unknown product type. Where several variants are
// tested, the first that holds decides, so the order of the tests is part of the choice.
VideoResEntry* GetVideoResEntry_inner(int product_type) {
    bool web = WebStyle();
    switch (product_type) {
        case 769:
        case 770:
            if (HasVariant(4)) return web ? res_list_t30 : res_list_t33;
            if (HasVariant(8)) return res_list_t32;
            return HasVariant(7) ? res_list_t30 : res_list_t31;
        case 771:
        case 772: return res_list_t29;
        case 773: return res_list_t22;
        case 849:
        case 850: return web ? res_list_t24 : res_list_t25;
        case 851: return res_list_t37;
        case 1025:
        case 1155: return res_list_t23;
        case 1026:
        case 1154:
        case 1156:
            // Web style comes before the variants here, while for 769 and 770 it only matters
            // within variant 4.
            if (web) return res_list_t16;
            if (HasVariant(4)) return res_list_t17;
            if (HasVariant(5) && Flag("/opt/ch/flag.only.1080p.60fps")) return res_list_t18;
            return res_list_t19;
        case 1027:
        case 1153: return GeneralTable(product_type);
        case 1028: return res_list_t03;
        case 1029:
        case 45586:
        case 45587: return res_list_t02;
        case 1030:
        case 1031: return HasVariant(9) ? res_list_t06 : res_list_t07;
        case 1157: return res_list_t08;
        case 1158: return HasVariant(4) ? res_list_t09 : res_list_t10;
        case 1159:
            if (HasVariant(4)) return res_list_t26;
            return HasVariant(6) ? res_list_t27 : res_list_t28;
        case 1160:
            // Not the same set as ModuleFlag: ssv6x5x stands here in place of atbm6032, so the two
            // tests cannot be merged.
            if (Flag("/opt/ch/flag.quectel.4g") || Flag("/opt/ch/flag.yuga.4g") || Flag("/opt/ch/flag.ssv6x5x"))
                return res_list_t34;
            return res_list_t36;
        case 1281:
        case 1282:
            // Only stream 0 is raised to 30; the same table is returned either way.
            if (HasVariant(4) || Flag("/opt/ch/add.30fps.flag")) {
                SetMaxFps(res_list_t38, 0, 30);
                SetMaxDisplayFps(res_list_t38, 0, 30);
            }
            return res_list_t38;
        case 1283: return res_list_t35;
        default: return nullptr;
    }
}

// Picks a table, merges the custom entries, adjusts the result and, for a nonzero fake, hands out
// the renamed copy. The adjustments run again on the same shared table at each call, so a step
// added here must bear being applied twice.
VideoResEntry* GetVideoResEntry(int fake) {
    int product = product_type_read();
    VideoResEntry* t = nullptr;
    // Variant 12 has one fixed table: neither the product type nor the custom entries nor the QQ
    // step affect it.
    if (HasVariant(12)) {
        t = res_list_t01;
        SetVideoEntryDefault(t);
    } else {
        t = GetVideoResEntry_inner(product);
        if (t == nullptr) {
            CAM_ERR("cannot found video resolution entry for product type %d.\n\n", product);
            return nullptr;
        }
        int custom_count = 0;
        VideoResEntry* custom = GetCustVideoResEntry(&custom_count);
        int merged_count = 0;
        if (custom != nullptr) {
            CAM_INFO("GetCustVideoResEntry get cust entry, custResEntryLength = %d \n\n", custom_count);
            VideoResEntry* merged = Merged(t, custom, custom_count);
            // Without a merged table the built-in one stays in use and the logged length is 0.
            if (merged != nullptr) {
                t = merged;
                merged_count = g_merged_count;
            }
        }
        CAM_INFO("GetCustVideoResEntry get cust entry, r_cust_resEntrys length index = %d \n\n", merged_count);
        SetVideoEntryForQQ(t);
        SetVideoEntryDefault(t);
    }
    SetBitrateAlign(t);
    int sensor = sensor_type_read();
    int min_fps = (sensor == 411 || sensor == 413) ? 8 : 5;
    SetMinFps(t, 0, min_fps);
    SetMinFps(t, 1, min_fps);
    // The copy is taken last so that it carries all adjustments. If nothing could be renamed, the
    // real table is returned even for a fake request.
    if (fake != 0) {
        VideoResEntry* shown = Advertised(t);
        if (shown != nullptr) return shown;
    }
    return t;
}

int GetVideoResArray(VideoResEntry** out) {
    VideoResEntry* t = GetVideoResEntry(1);
    // A caller that wants just the count may pass null. For an unknown product type *out becomes
    // null.
    if (out != nullptr) *out = t;
    return camcore::res::CountEntries(t);
}

int GetVideoResArray_real(VideoResEntry** out) {
    VideoResEntry* t = GetVideoResEntry(0);
    if (out != nullptr) *out = t;
    return camcore::res::CountEntries(t);
}

// Returns the length without the terminator, or -1 for a missing buffer or a size below 1. With no
// table the text is empty and the result is 0.
int GetVideoResList(char* buffer, int size) {
    if (buffer == nullptr || size < 1) return -1;
    std::string text;
    const VideoResEntry* t = GetVideoResEntry(1);
    if (t != nullptr) {
        bool no_h265 = Flag("/opt/ch/flag.no_need_h265");
        // Without H265 in the list no copies either: the device asked for none.
        bool add_h265 = !no_h265 && !camcore::res::HasH265(t) && Flag("/opt/ch/h264-h265.flag");
        camcore::res::AppendListText(&text, t, no_h265, add_h265);
    }
    // One byte is kept for the terminator, so a size of 10 takes at most 9 characters. The cut may
    // fall inside an item, and a result of size - 1 can mean a shortened list.
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    CAM_INFO("GetVideoResList, len = %d, str= %s\n\n", static_cast<int>(n), buffer);
    return static_cast<int>(n);
}

// Searches the advertised table, so the name must be spelled as other processes see it. The first
// match decides whatever its stream; 0 also stands for a missing argument, table or entry.
int GetDefaultBitrate(const char* name, const char* codec) {
    if (name == nullptr || codec == nullptr) return 0;
    const VideoResEntry* t = GetVideoResEntry(1);
    if (t == nullptr) return 0;
    for (const VideoResEntry* e = t; e->name != nullptr; ++e) {
        if (e->codec != nullptr && strcmp(e->name, name) == 0 && strcmp(e->codec, codec) == 0) return e->bitrate;
    }
    return 0;
}

// Looks at the table alone; the flag files that drop or add H265 in GetVideoResList have no effect
// here.
int IsVideoResHaveH265(void) {
    const VideoResEntry* t = GetVideoResEntry(0);
    return t != nullptr && camcore::res::HasH265(t) ? 1 : 0;
}

int GetMaxVideoResEntry(int stream, char* text, int* fps) {
    CAM_INFO("GetMaxVideoResEntry\n\n");
    // The inner choice is asked directly, so custom entries, variant 12 and the renaming play no
    // part in the maximum.
    const VideoResEntry* t = GetVideoResEntry_inner(product_type_read());
    if (t == nullptr) return -1;
    int max_w = 0, max_h = 0, max_fps = 0;
    for (const VideoResEntry* e = t; e->name != nullptr; ++e) {
        if (e->stream != stream) continue;
        int w = 0, h = 0;
        GetVideoSize(e->name, 0, &w, &h);
        // Width, height and rate are maximised separately. Entries of 2304x1296 and 2048x1536 on
        // one stream give 2304X1536. A stream without entries gives 0X0 and a rate of 0.
        max_w = std::max(max_w, w);
        max_h = std::max(max_h, h);
        max_fps = std::max(max_fps, static_cast<int>(e->max_fps));
    }
    // The caller's buffer must hold 24 bytes; two numbers of up to ten digits, the X and the
    // terminator need 22.
    if (text != nullptr) snprintf(text, 24, "%dX%d", max_w, max_h);
    if (fps != nullptr) *fps = max_fps;
    return 0;
}

}  // extern "C"
