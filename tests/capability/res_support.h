// Device layouts and small readers shared by the resolution table tests.
// Every case runs in a process of its own, and the library keeps its flag
// and customer-code answers per process, so a case lays out its device
// before the first query.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "support/sandbox.h"

namespace restest {

// The web-style and module flag files the table choice looks at.
constexpr char kWeb[] = VIDEO_RES_WEB_STYLE_FLAG;
constexpr char kQuectel[] = "/opt/ch/flag.quectel.4g";
constexpr char kYuga[] = "/opt/ch/flag.yuga.4g";
constexpr char kAtbm[] = "/opt/ch/flag.atbm6032";
constexpr char kSsv[] = "/opt/ch/flag.ssv6x5x";
// A module of the renaming rule that does not cap the frame rate.
constexpr char kUsb4g[] = "/opt/ch/flag.usb.4g";

// Everything the library prints from here on, at every level.
struct Messages {
    Messages() {
        debug_setlevel(~0u);
        ::testing::internal::CaptureStdout();
    }
    std::string Take() { return ::testing::internal::GetCapturedStdout(); }
};

// The customer variant code (none when empty) and the flag files present.
inline void LayOut(const std::string& code, const std::vector<std::string>& flags) {
    camtest::RemoveFile(CUSTOMIZE_FLAG_FILE);
    if (!code.empty()) camtest::WriteFile(CUSTOMIZE_FLAG_FILE, code);
    for (const auto& f : flags) camtest::WriteFile(f, "");
}

// The device type name of a product type, from the product table.
inline std::string ModelOf(int product) {
    for (const ProductInfo& row : g_productarray)
        if (row.product_type == product) return row.device_type;
    return "";
}

// Makes the device a product type: its name in the device type file, and
// the identity store told (for the sensor type).
inline void SetProduct(int product) {
    std::string name = ModelOf(product);
    ASSERT_FALSE(name.empty()) << product;
    camtest::WriteFile(PRODUCT_TYPE_FILE, name + "\n");
    sn_set_product_type(product);
}

// Product type 1027, the general table, with a customer code and flags.
inline void GeneralDevice(const std::vector<std::string>& flags = {}, const std::string& code = "") {
    LayOut(code, flags);
    SetProduct(1027);
}

// The factory OEM file with only the device type set, in the form the
// device writes it.
inline void WriteFactoryOem(const std::string& device_type) {
    camtest::WriteFile("/opt/ch/specific.xml",
                       "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n<OEM_CONFIG>\r\n<SYSTEM DEVICETYPE=\"" +
                           device_type +
                           "\" OEMVERSION=\"\" OEMBUILDTIME=\"\" SN=\"\" HW=\"\" ETHMAC=\"\" WIFIMAC=\"\" MBL=\"\" "
                           "LANGUAGE=\"\"\r\n />\r\n</OEM_CONFIG>\r\n");
}

// Names of a stream's entries, in table order.
inline std::vector<std::string> Names(const VideoResEntry* t, int stream) {
    std::vector<std::string> out;
    for (; t && t->name; ++t)
        if (t->stream == stream) out.push_back(t->name);
    return out;
}

// Number of entries with that name.
inline int CountName(const VideoResEntry* t, const char* name) {
    int n = 0;
    for (; t && t->name; ++t) n += strcmp(t->name, name) == 0;
    return n;
}

}  // namespace restest
