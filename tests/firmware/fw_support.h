// Shared pieces of the firmware tests: part files, reference packages
// built by mkpkg.py, and the device identity the packages are matched with.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/firmware.h"
#include "camcore/util.h"
#include "support/output.h"
#include "support/sandbox.h"

#ifdef CAMCORE_HAVE_ZLIB
#include <zlib.h>
#endif

namespace fwtest {

// The device of these tests: IPC301, product version 2.1.0.
constexpr const char* kKernelVersion = "Linux 4.9 ARGUS_LINUX_B301 build 20260101";
constexpr const char* kFsVersion = "IPC301_V2.1.0 build 20260101";

inline void UseDevice(const char* version = "2.1.0") {
    sn_set_product_type(769);
    camtest::WriteFile("/etc/product.ver", std::string(version) + "\n");
}

// Bytes that differ from part to part and position to position.
inline std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t k = 0; k < n; ++k) {
        x = x * 1103515245u + 12345u;
        s[k] = static_cast<char>(x >> 16);
    }
    return s;
}

inline int Sh(const std::string& cmd) { return system(cmd.c_str()); }

struct Parts {
    std::string kernel, fs, uboot, tgz, oem;  // contents; empty: absent
};

// Writes the parts under /tmp/src and builds /tmp/<name> with the
// reference builder; the package path.
inline std::string RefPackage(const Parts& p, const std::string& name = "pkg.bin",
                              const std::string& kver = kKernelVersion, const std::string& fsver = kFsVersion) {
    mkdir("/tmp/src", 0755);
    std::string cmd = "python3 " CAMCORE_SOURCE_DIR "/tests/firmware/mkpkg.py /tmp/" + name;
    const std::pair<const char*, const std::string*> all[] = {
        {"kernel", &p.kernel}, {"fs", &p.fs}, {"uboot", &p.uboot}, {"tgz", &p.tgz}, {"oem", &p.oem}};
    for (const auto& [n, data] : all) {
        if (data->empty()) continue;
        const std::string path = std::string("/tmp/src/") + n;
        camtest::WriteFile(path, *data);
        cmd += std::string(" ") + n + "=" + path;
    }
    cmd += " 'kver=" + kver + "' 'fsver=" + fsver + "'";
    EXPECT_EQ(Sh(cmd), 0) << cmd;
    return "/tmp/" + name;
}

inline Parts AllParts() {
    return {Pattern(70000, 1), Pattern(123457, 2), Pattern(4096, 3), Pattern(9999, 4), Pattern(1, 5)};
}

inline uint32_t RefCrc(const void* p, size_t n) {
#ifdef CAMCORE_HAVE_ZLIB
    return static_cast<uint32_t>(crc32(0, static_cast<const Bytef*>(p), static_cast<uInt>(n)));
#else
    return GetCrcValue(p, static_cast<uint32_t>(n));
#endif
}

// Re-seals the header of a package image after a test changed it.
inline void Reseal(std::string* pkg) {
    FIRMWARE_HEADER h;
    memcpy(&h, pkg->data(), sizeof h);
    h.header_crc = 0;
    h.header_crc = RefCrc(&h, sizeof h);
    memcpy(&(*pkg)[0], &h, sizeof h);
}

inline FIRMWARE_HEADER HeaderOf(const std::string& pkg) {
    FIRMWARE_HEADER h;
    memcpy(&h, pkg.data(), sizeof h);
    return h;
}

}  // namespace fwtest
