// Advertised ("fake") resolution names: on devices with some cellular or
// Wi-Fi modules the widest size of a stream is shown to clients under
// another name, given in "fakevideo.xml".
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "util/file_io.h"
#include "capability/res_internal.h"
#include "util/xml_doc.h"
#include "diag/log.h"

namespace {

// The file names three short attributes; anything larger is not ours.
constexpr int kFakeFileLimit = 64 * 1024;

const char* const kModuleFlags[] = {
    "/opt/ch/flag.quectel.4g", "/opt/ch/flag.atbm6032", "/opt/ch/flag.ssv6x5x", "/opt/ch/flag.usb.4g",
    "/opt/ch/flag.yuga.4g",    "/opt/ch/flag.simcom.4g", "/opt/ch/flag.aic8800",
};

enum class FakeState { kNotLoaded, kLoaded, kFailed };
FakeState g_fake_state = FakeState::kNotLoaded;
bool g_fake_reload = false;
FakeResolution g_fake[VIDEO_RES_STREAMS];

bool AnyModuleFlag() {
    for (const char* f : kModuleFlags) {
        if (camcore::res::Flag(f)) return true;
    }
    return false;
}

// A fake name from the file: it must fit its buffer and the list text.
void TakeName(IXML_Element* el, const char* attr, int stream) {
    const char* v = ixmlElement_getAttribute(el, attr);
    if (v == nullptr) return;
    std::string name = camcore::xml::Bytes(v);
    if (name.empty()) return;
    if (!camcore::res::ListSafeText(name, VIDEO_RES_FAKE_NAME_SIZE)) {
        CAM_ERR("skip fake name %s of %s: too long or not printable\n\n", attr, VIDEO_RES_FAKE_FILE);
        return;
    }
    snprintf(g_fake[stream].fake_name, sizeof g_fake[stream].fake_name, "%s", name.c_str());
}

int LoadFakeNames() {
    memset(g_fake, 0, sizeof g_fake);
    g_fake_reload = false;
    g_fake_state = FakeState::kFailed;
    char path[64] = "";
    const char* dirs[] = {"/mnt/nand", "/opt/ch"};
    bool found = false;
    for (const char* d : dirs) {
        snprintf(path, sizeof path, "%s/%s", d, VIDEO_RES_FAKE_FILE);
        if (access(path, F_OK) == 0) {
            found = true;
            break;
        }
    }
    if (!found) return -1;
    CAM_INFO("Found %s\n", path);
    std::string text;
    if (!camcore::ReadFileHead(path, kFakeFileLimit + 1, text)) return -1;
    if (text.size() > static_cast<size_t>(kFakeFileLimit)) {
        CAM_ERR("%s is larger than %d bytes\n\n", path, kFakeFileLimit);
        return -1;
    }
    IXML_Document* doc = camcore::xml::Parse(text);
    if (doc == nullptr) {
        CAM_ERR("ixmlParseBuffer error\r\n\n");
        return -1;
    }
    IXML_NodeList* list = ixmlDocument_getElementsByTagName(doc, "FAKE_VIDEO");
    IXML_Node* node = list ? ixmlNodeList_item(list, 0) : nullptr;
    if (node == nullptr) {
        CAM_ERR("no FAKE_VIDEO element in %s\n\n", path);
    } else {
        IXML_Element* el = reinterpret_cast<IXML_Element*>(node);
        TakeName(el, "V0", 0);
        TakeName(el, "V1", 1);
        TakeName(el, "V2", 2);
        CAM_INFO("Fake v0=%s, v1=%s, v2=%s\n", g_fake[0].fake_name, g_fake[1].fake_name, g_fake[2].fake_name);
        g_fake_state = FakeState::kLoaded;
    }
    if (list != nullptr) ixmlNodeList_free(list);
    ixmlDocument_free(doc);
    return g_fake_state == FakeState::kLoaded ? 0 : -1;
}

// Renames the widest entry name of each stream that has a fake name.
void ApplyFakeNames(VideoResEntry* table, bool report) {
    for (int stream = 0; stream < VIDEO_RES_STREAMS; ++stream) {
        FakeResolution& f = g_fake[stream];
        if (f.fake_name[0] == '\0') continue;
        const char* widest = nullptr;
        int width = 0;
        for (const VideoResEntry* e = table; e->name != nullptr; ++e) {
            if (e->stream != stream) continue;
            int w = camcore::res::NameWidth(e->name);
            if (widest == nullptr || w > width) {
                widest = e->name;
                width = w;
            }
        }
        if (widest == nullptr) continue;
        snprintf(f.true_name, sizeof f.true_name, "%s", widest);
        if (report) CAM_INFO("%d: %s->%s\n", stream, f.true_name, f.fake_name);
        SetFakeRes(table, stream, f.true_name, f.fake_name);
    }
}

}  // namespace

extern "C" {

int InitFakeResolution(VideoResEntry* table) {
    if (!AnyModuleFlag()) return -1;
    // Later calls leave the table alone: it already carries the fake names,
    // and renaming again would take the next widest name for the true one.
    if (g_fake_state != FakeState::kNotLoaded && !g_fake_reload)
        return g_fake_state == FakeState::kLoaded ? 0 : -1;
    if (LoadFakeNames() != 0) return -1;
    if (table != nullptr) ApplyFakeNames(table, true);
    return 0;
}

int ForceReloadFakeResolution(void) {
    g_fake_reload = true;
    return 0;
}

int getFakeRes(FakeResolution* out) {
    if (out == nullptr) return -1;
    GetVideoResEntry(1);
    int filled = 0;
    for (int stream = 0; stream < VIDEO_RES_STREAMS; ++stream) {
        if (g_fake[stream].fake_name[0] == '\0') continue;
        out[stream] = g_fake[stream];
        CAM_INFO("getFakeRes %d: %s->%s\n", stream, out[stream].true_name, out[stream].fake_name);
        ++filled;
    }
    return filled;
}

}  // extern "C"

namespace camcore {
namespace res {

bool AdvertiseFakeNames(VideoResEntry* copy) {
    bool loading = g_fake_state == FakeState::kNotLoaded || g_fake_reload;
    if (InitFakeResolution(nullptr) != 0) return false;
    if (copy != nullptr) ApplyFakeNames(copy, loading);
    return true;
}

}  // namespace res
}  // namespace camcore
