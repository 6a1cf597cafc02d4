// The default documents per product, the reset of the configuration file to
// them, and the in-process file copy it uses.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "camcore/capability.h"
#include "camcore/config.h"
#include "diag/log.h"
#include "util/file_io.h"

namespace camcore {
namespace cfg {
namespace {

constexpr size_t kPathSize = 128;
// A copy is made in memory; no file the camera copies comes near this.
constexpr size_t kCopyMax = 64u << 20;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The product's name becomes part of a path: it must name one file.
bool UsableProductName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

bool Exists(const char* path) { return access(path, F_OK) == 0; }

// An empty file for other processes to find; made without a shell.
void Touch(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) close(fd);
}

int FindDefault(const char* func, char* path, GlobalConfig* config, bool customer) {
    if (path == nullptr || config == nullptr) return -1;
    const std::string product = product_type_str_read();
    const bool named = UsableProductName(product);
    if (!named && !product.empty())
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "product name refused for a file name\n\n");
    const std::string product_file = Lower("config.default." + product + ".xml");
    const std::string fallback_file = Lower(DEFAULT_CONFIG_FILE);
    struct Step {
        const char* dir;
        const std::string* file;
    };
    const Step steps[] = {{DEFAULT_CONFIG_CUST_DIR, &product_file},
                          {DEFAULT_CONFIG_CUST_DIR, &fallback_file},
                          {DEFAULT_CONFIG_FIRMWARE_DIR, &product_file},
                          {DEFAULT_CONFIG_FIRMWARE_DIR, &fallback_file}};
    int found = -1;
    for (int k = customer ? 0 : 2; k < 4 && found < 0; ++k) {
        if (steps[k].file == &product_file && !named) continue;
        const int n = snprintf(path, kPathSize, "%s/%s", steps[k].dir, steps[k].file->c_str());
        if (n < 0 || static_cast<size_t>(n) >= kPathSize) {
            path[0] = '\0';
            continue;
        }
        if (!Exists(path)) {
            CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "Not exist %s\n", path);
            continue;
        }
        if (ParseConfigXML(path, config) != 0) {
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "parse failed: %s\n", path);
            continue;
        }
        CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "parse ok: %s\n", path);
        found = k;
    }
    // Defaults of the firmware (or none) while a second default
    // configuration waits to be applied: tell the other processes.
    if (customer && (found < 0 || found >= 2) && Exists(SECOND_DEFAULT_CONFIG_FILE) &&
        !Exists(DEFAULT_CONFIG_CUST_DIR "/specific.xml"))
        Touch(SECOND_DEFAULT_FLAG_FILE);
    if (found < 0) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "product %d, cannot found default config\n\n", product_type_read());
        return -1;
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "product %d, use %s\n\n", product_type_read(), path);
    return 0;
}

}  // namespace
}  // namespace cfg
}  // namespace camcore

extern "C" int GetDefaultConfig(char* path, GlobalConfig* config) {
    return camcore::cfg::FindDefault(__FUNCTION__, path, config, true);
}

extern "C" int GetOrigDefaultConfig(char* path, GlobalConfig* config) {
    return camcore::cfg::FindDefault(__FUNCTION__, path, config, false);
}

extern "C" int CopyFile(const char* src, const char* dst) {
    if (src == nullptr || dst == nullptr) return -1;
    std::string data;
    bool opened = false;
    const bool read = camcore::ReadWholeFile(src, &data, camcore::cfg::kCopyMax + 1, &opened);
    if (!opened) return -1;
    // The destination is replaced only by a whole copy, never emptied first.
    if (!read || data.size() > camcore::cfg::kCopyMax ||
        camcore::ReplaceFileAtomic(dst, data, 0600) != camcore::FileWrite::kOk) {
        CAM_ERR("cp file error (src =  %s, dest = %s )\r\n\n", src, dst);
        return -1;
    }
    return 0;
}

extern "C" int CopyDefaultConfig(void) {
    for (const char* stale : {"/tmp/saveNVR_IP.cfg", "/mnt/nand/flag.wifi.configured", "/tmp/flag.wifi.configure.need"})
        if (unlink(stale) != 0 && errno == EISDIR) rmdir(stale);
    std::unique_ptr<GlobalConfig> scratch(new (std::nothrow) GlobalConfig);
    if (!scratch) return -1;
    char path[camcore::cfg::kPathSize] = {};
    if (GetDefaultConfig(path, scratch.get()) != 0) return -1;
    return CopyFile(path, CONFIG_FILE_PATH()) == 0 ? 0 : -1;
}
