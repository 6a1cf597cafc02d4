// YUV picture sizes and audio codecs the device advertises.
#include <stdio.h>
#include <string.h>

#include <string>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "capability/device_file.h"

extern "C" {

CapListEntry yuv_list_640[] = {
    {"640X480", {0, 5, 1, 10}, 0},
    {"640X384", {0, 5, 1, 10}, 1},
    {"640X352", {0, 5, 1, 10}, 0},
    {"608X352", {0, 5, 1, 10}, 0},
    {"416X224", {0, 5, 1, 10}, 0},
    {"384X288", {0, 5, 1, 10}, 0},
    {"352X288", {0, 5, 1, 10}, 0},
    {nullptr, {0, 0, 0, 0}, 0},
};

CapListEntry yuv_list_1080p[] = {
    {"1080P", {0, 5, 1, 10}, 0},
    {"720P", {0, 5, 1, 10}, 0},
    {"764X488", {0, 5, 1, 10}, 0},
    {"640X480", {0, 5, 1, 10}, 1},
    {"640X352", {0, 5, 1, 10}, 0},
    {"608X352", {0, 5, 1, 10}, 0},
    {"416X224", {0, 5, 1, 10}, 0},
    {"384X288", {0, 5, 1, 10}, 0},
    {"352X288", {0, 5, 1, 10}, 0},
    {nullptr, {0, 0, 0, 0}, 0},
};

CapListEntry g_audio_codec_list[] = {
    {"G.711", {1, 16, 8, 64}, 1},
    {"G.711", {1, 16, 16, 64}, 0},
    {"G.711A", {1, 16, 8, 64}, 1},
    {"G.711A", {1, 16, 16, 64}, 0},
    {"AAC", {2, 16, 16, 16}, 0},
    {nullptr, {0, 0, 0, 0}, 0},
};

CapListEntry g_audio_codec_list_noaac[] = {
    {"G.711", {1, 16, 8, 64}, 1},
    {"G.711", {1, 16, 16, 64}, 0},
    {"G.711A", {1, 16, 8, 64}, 1},
    {"G.711A", {1, 16, 16, 64}, 0},
    {nullptr, {0, 0, 0, 0}, 0},
};

CapListEntry g_audio_codec_list_fake[] = {
    {"G.711", {1, 16, 8, 64}, 1},
    {"G.711A", {1, 16, 8, 64}, 1},
    {"G.722", {1, 16, 8, 64}, 1},
    {"G.726", {1, 16, 8, 64}, 1},
    {"AAC", {2, 16, 16, 16}, 0},
    {nullptr, {0, 0, 0, 0}, 0},
};

CapListEntry g_audio_codec_list_fake_g711u[] = {
    {"G.711U", {1, 16, 8, 64}, 1},
    {"G.711A", {1, 16, 8, 64}, 1},
    {"G.722", {1, 16, 8, 64}, 1},
    {"G.726", {1, 16, 8, 64}, 1},
    {"AAC", {2, 16, 16, 16}, 0},
    {nullptr, {0, 0, 0, 0}, 0},
};

}  // extern "C"

namespace {

const char kFirmwareVersionFile[] = "/etc/filesys.ver";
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
        snprintf(item, sizeof(item), "%s,%d,%d,%d,%d,%d;", e.name, e.param[0], e.param[1],
                 e.param[2], e.param[3], e.is_default);
        text += item;
    }
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : size - 1;
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace

extern "C" {

CapListEntry* GetYuvEntry_inner(int product) {
    return product == 1027 ? yuv_list_640 : yuv_list_1080p;
}

CapListEntry* GetYuvEntry(void) {
    int product = product_type_read();
    CapListEntry* list = GetYuvEntry_inner(product);
    if (list == nullptr) CAM_ERR("cannot found YUV entry for product type %d.\n\n", product);
    return list;
}

int GetYuvResArray(CapListEntry** out) {
    CapListEntry* list = GetYuvEntry();
    if (out != nullptr) *out = list;
    return CountEntries(list);
}

int GetYuvResMaxSize(int* width, int* height) {
    const CapListEntry* list = GetYuvEntry();
    int best_w = 0, best_h = 0;
    long long best = -1;
    for (int i = 0; list != nullptr && list[i].name != nullptr; ++i) {
        int w = 0, h = 0;
        GetVideoSize(list[i].name, 1, &w, &h);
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
