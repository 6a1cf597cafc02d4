// osdpreview: its region bitmaps are the library's, and its PNG, read back
// by ffmpeg, shows them where the layout puts them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "bmp_support.h"
#include "camcore/osd.h"
#include "render_support.h"

namespace {

#if defined(CAMCORE_HAVE_OSDPREVIEW) && defined(CAMCORE_FFMPEG)

int RunPreview(const std::vector<std::string>& args) {
    const int pid = camtest::SpawnTool(camtest::ToolPath("osdpreview"), args);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Expected {
    std::string name, text;
    OsdOverlayDesc desc;
};

OsdOverlayDesc Desc(int kind, OsdPoint at, OsdPoint time_at) {
    OsdOverlayDesc d = {};
    d.kind = kind;
    snprintf(d.resolution, sizeof d.resolution, "1280X720");
    d.font_size = 1;
    d.time_format = 6;
    d.twelve_hour = 1;
    d.week_mode = 2;
    d.point = at;
    d.time_point = time_at;
    return d;
}

TEST(Preview, PictureShowsTheLibrarysBitmaps) {
    debug_setlevel(DEBUG_LEVEL_ERROR);
    const std::string fonts = std::string(CAMCORE_BINARY_DIR) + "/osd-data";
    ASSERT_EQ(RunPreview({"--fonts", fonts, "--resolution", "1280X720", "--time", "2024-03-05 14:07:09", "--format", "6",
                   "--twelve", "--week", "2", "--font-size", "1", "--title", "Door^Gate 2", "--title-pos", "3",
                   "--user", "摄像机 通道一", "--user-pos", "50,50", "--raw", "/tmp", "-o", "/tmp/p.png"}),
              0);
    const std::string rgb = camtest::Ffmpeg({"-i", "/tmp/p.png"}, "rgb24");
    ASSERT_EQ(rgb.size(), 1280u * 720 * 3);

    const int32_t lang = 3;
    osd_init_overlay(&lang);
    std::vector<Expected> want = {
        {"time", "02:07:09 PM Tuesday 03/05/2024", Desc(OSD_KIND_TIME, {0, 0}, {0, 0})},
        {"title", "Door^Gate 2", Desc(OSD_KIND_TITLE, {0, 3}, {0, 0})},
        {"user1", "摄像机 通道一", Desc(OSD_KIND_USER, {1, 50 | 50 << 16}, {0, 0})},
    };
    snprintf(want[1].desc.text, sizeof want[1].desc.text, "Door^Gate 2");
    snprintf(want[2].desc.text, sizeof want[2].desc.text, "摄像机 通道一");
    std::vector<bool> covered(1280 * 720, false);
    for (const auto& w : want) {
        SCOPED_TRACE(w.name);
        font_check_using(w.text.c_str(), 0);
        OsdBmpGeometry g;
        if (w.desc.kind == OSD_KIND_USER) getUserosdBmpsetting(&w.desc, &g);
        else getBmpsetting(&w.desc, &g);
        ASSERT_GT(g.width, 0);
        camtest::Region r(g.width, g.height);
        osd_draw_mline(g.width, g.height, g.width, g.height, r.data(), w.text.c_str(), 2, 1, 0, 0, 0, 0, 0, 0, g.factor);
        const std::string raw = camtest::ReadFile("/tmp/" + w.name + ".raw");
        ASSERT_EQ(raw.size(), static_cast<size_t>(g.width * g.height / 4));
        EXPECT_EQ(memcmp(raw.data(), r.data(), raw.size()), 0);
        int white = 0;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const size_t at = static_cast<size_t>((g.y + y) * 1280 + g.x + x);
                covered[at] = true;
                const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + at * 3;
                const int idx = r.at(x, y);
                if (idx == 2) {
                    ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
                    ++white;
                } else if (idx == 1) {
                    ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << x << "," << y;
                }
            }
        EXPECT_GT(white, 100);
    }
    // Outside the overlays the picture is the grey ground.
    for (size_t i = 0; i < covered.size(); ++i) {
        if (covered[i]) continue;
        const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + i * 3;
        ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[0] >= 60 && p[0] <= 220) << i;
    }
}

TEST(Preview, RefusesBadArguments) {
    EXPECT_EQ(RunPreview({"--resolution", "1280X720"}), 2);
    EXPECT_EQ(RunPreview({"--time", "yesterday", "--resolution", "1280X720", "-o", "/tmp/x.png"}), 2);
    EXPECT_EQ(RunPreview({"--user-pos", "1", "-o", "/tmp/x.png"}), 2);
    EXPECT_EQ(RunPreview({"--resolution", "1280X720", "-o", "/nonexistent/dir/x.png"}), 1);
}

#endif

}  // namespace
