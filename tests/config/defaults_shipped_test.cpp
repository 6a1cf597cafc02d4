// The default document the firmware ships: made by the library's writer,
// read back by the library's reader on every product, and holding no
// account and no password.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "camcore/capability.h"
#include "camcore/config.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace {

const std::string kShipped = std::string(CAMCORE_BINARY_DIR) + "/device-data/config.default.xml";

TEST(ShippedDefault, LoadsOnEveryProductAndHoldsNoAccount) {
    const std::string doc = camtest::ReadFile(kShipped);
    if (doc.empty()) GTEST_SKIP() << "made only where camcfg runs on the build machine";
    ASSERT_TRUE(camtest::InSandbox());
    EXPECT_EQ(doc.find("<Account"), std::string::npos);
    camtest::WriteFile("/opt/ch/config.default.xml", doc);
    for (int i = 0; i < PRODUCT_ARRAY_SIZE; ++i) {
        if (g_productarray[i].product_type < 0 || g_productarray[i].device_type[0] == '\0') continue;
        SCOPED_TRACE(g_productarray[i].device_type);
        camtest::WriteFile(PRODUCT_TYPE_FILE, std::string(g_productarray[i].device_type) + "\n");
        auto c = std::make_unique<GlobalConfig>();
        char path[128] = "";
        int r = -1;
        camtest::Captured([&] { r = GetDefaultConfig(path, c.get()); });
        ASSERT_EQ(r, 0) << path;
        EXPECT_STREQ(path, "/opt/ch/config.default.xml");
        EXPECT_EQ(c->system_config.user_config.count, 0);
    }
}

}  // namespace
