// YUV picture sizes and audio codecs the device advertises.
#include <stdio.h>
#include <string.h>

#include <string>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "util/file_io.h"
#include "diag/log.h"

// Entry shapes: every YUV size carries 0, 5, 1, 10; G.7xx codecs are class 1
// at 64 kbit/s; AAC is class 2 at 16 kHz and 16 kbit/s.
#define YUV(name, is_default) {name, {0, 5, 1, 10}, is_default}
// The small sizes that both YUV lists end with.
#define YUV_SMALL_SIZES \
    YUV("640X352", 0), YUV("608X352", 0), YUV("416X224", 0), YUV("384X288", 0), YUV("352X288", 0)
#define G7XX(name, khz, is_default) {name, {1, 16, khz, 64}, is_default}
#define AAC_16K {"AAC", {2, 16, 16, 16}, 0}
// A null name ends a list. CountEntries, WriteTextList and GetYuvResMaxSize walk until they meet
// it, so a list without this entry would be read past its end.
#define LIST_END {nullptr, {0, 0, 0, 0}, 0}
// G.711 and G.711A at 8 and 16 kHz, the 8 kHz ones by default.
#define G711_BOTH_RATES \
    G7XX("G.711", 8, 1), G7XX("G.711", 16, 0), G7XX("G.711A", 8, 1), G7XX("G.711A", 16, 0)
// What the fake lists offer after their first G.711 entry.
#define FAKE_TAIL G7XX("G.711A", 8, 1), G7XX("G.722", 8, 1), G7XX("G.726", 8, 1), AAC_16K

extern "C" {

CapListEntry yuv_list_640[] = {
    YUV("640X480", 0),
    YUV("640X384", 1),
    YUV_SMALL_SIZES,
    LIST_END,
};

CapListEntry yuv_list_1080p[] = {
    YUV("1080P", 0),
    YUV("720P", 0),
    YUV("764X488", 0),
    YUV("640X480", 1),
    YUV_SMALL_SIZES,
    LIST_END,
};

CapListEntry g_audio_codec_list[] = {
    G711_BOTH_RATES,
    AAC_16K,
    LIST_END,
};

CapListEntry g_audio_codec_list_noaac[] = {
    G711_BOTH_RATES,
    LIST_END,
};

// Four of the five codecs here carry the default flag; the YUV lists above set it on one entry
// each.
CapListEntry g_audio_codec_list_fake[] = {
    G7XX("G.711", 8, 1),
    FAKE_TAIL,
    LIST_END,
};

CapListEntry g_audio_codec_list_fake_g711u[] = {
    G7XX("G.711U", 8, 1),
    FAKE_TAIL,
    LIST_END,
};

}  // extern "C"

namespace {

const char kFirmwareVersionFile[] = "/etc/filesys.ver";
// Only these first bytes of the version file are searched, so a marker that ends beyond them is
// not found.
constexpr int kFirmwareVersionLen = 63;

int CountEntries(const CapListEntry* list) {
    int n = 0;
    while (list != nullptr && list[n].name != nullptr) ++n;
    return n;
}

// "name,v,v,v,v,default;" per entry, cut to size - 1 characters.
int WriteTextList(const CapListEntry* list, char* buffer, int size) {
    if (buffer == nullptr || size < 1) return -1;
    std::string text;
    for (int i = 0; list != nullptr && list[i].name != nullptr; ++i) {
        const CapListEntry& e = list[i];
        char item[128];
        // The first entry of yuv_list_640 becomes "640X480,0,5,1,10,0;", 19 characters.
        snprintf(item, sizeof(item), "%s,%d,%d,%d,%d,%d;", e.name, e.param[0], e.param[1],
                 e.param[2], e.param[3], e.is_default);
        text += item;
    }
    // The cut may fall inside an entry: with size 10 that same text is stored as "640X480,0" and 9
    // is returned. The result is the stored length, so it does not tell whether anything was
    // dropped.
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : size - 1;
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace

extern "C" {

// Product 1027 alone gets the shorter list; the fallback type 1 of product_type_read gets the
// 1080p one.
CapListEntry* GetYuvEntry_inner(int product) {
    return product == 1027 ? yuv_list_640 : yuv_list_1080p;
}

CapListEntry* GetYuvEntry(void) {
    int product = product_type_read();
    CapListEntry* list = GetYuvEntry_inner(product);
    if (list == nullptr) CAM_ERR("cannot found YUV entry for product type %d.\n\n", product);
    return list;
}

// Hands out the shared table itself, not a copy, and a count that leaves out the end entry.
int GetYuvResArray(CapListEntry** out) {
    CapListEntry* list = GetYuvEntry();
    if (out != nullptr) *out = list;
    return CountEntries(list);
}

int GetYuvResMaxSize(int* width, int* height) {
    const CapListEntry* list = GetYuvEntry();
    int best_w = 0, best_h = 0;
    // Starts below zero so that the first entry is taken even when its area comes out as 0.
    long long best = -1;
    for (int i = 0; list != nullptr && list[i].name != nullptr; ++i) {
        int w = 0, h = 0;
        GetVideoSize(list[i].name, 1, &w, &h);
        // Compares frames at 1.5 bytes per pixel, so 640 by 480 counts as 460800. On a tie the
        // earlier entry stays, because the test below is strict.
        long long area = static_cast<long long>(static_cast<double>(w) * h * 1.5);
        if (area > best) {
            best = area;
            best_w = w;
            best_h = h;
        }
    }
    if (width != nullptr) *width = best_w;
    if (height != nullptr) *height = best_h;
    return 0;
}

int GetYuvResList(char* buffer, int size) {
    int len = WriteTextList(GetYuvEntry(), buffer, size);
    if (len >= 0) CAM_INFO("GetYuvResList, len = %d, str= %s\n\n", len, buffer);
    return len;
}

// Variant 5 is looked for in the firmware version text here, not in the customisation flag file.
// Without its marker the normal list is used; with it, products 1156 and 407 get the list that
// starts with G.711U and the others the one that starts with G.711.
CapListEntry* GetAudioEntry(void) {
    int product = product_type_read();
    CAM_INFO("product_type = %#x.\n\n", product);
    std::string version;
    camcore::ReadFileHead(kFirmwareVersionFile, kFirmwareVersionLen, version);
    if (!CustomizeTextHasVariant(version.c_str(), 5)) return g_audio_codec_list;
    if (product == 1156 || product == 407) return g_audio_codec_list_fake_g711u;
    return g_audio_codec_list_fake;
}

int GetAudioResArray(CapListEntry** out) {
    CapListEntry* list = GetAudioEntry();
    if (out != nullptr) *out = list;
    return CountEntries(list);
}

int GetAudioCodecList(char* buffer, int size) {
    int len = WriteTextList(GetAudioEntry(), buffer, size);
    if (len >= 0) CAM_INFO("GetAudioCodecList, str= %s\n\n", buffer);
    return len;
}

}  // extern "C"
