// osdpreview: its region bitmaps are the library's, and its PNG, read back
// by ffmpeg, shows them where the layout puts them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bmp_support.h"
#include "camcore/osd.h"
#include "render_support.h"

namespace {

#if defined(CAMCORE_HAVE_OSDPREVIEW) && defined(CAMCORE_FFMPEG)

// Runs the osdpreview tool as a child process and compares its files with what the library itself
// draws. Each layout test lists the expected regions and the matching command line; CheckLayout
// runs the tool, redraws every region through the library, and compares the raw bitmap and then
// the decoded PNG. This helper waits for the child, so its files are complete when it returns, and
// yields the exit code, or -1 if the child could not start or did not exit normally. The tests
// share fixed paths under /tmp, so they must not run side by side there.
int RunPreview(const std::vector<std::string>& args) {
    const int pid = camtest::SpawnTool(camtest::ToolPath("osdpreview"), args);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The name selects the raw file, so "user1" is read from /tmp/user1.raw; text is what the region
// shows, and desc is what its geometry is computed from.
struct Expected {
    std::string name, text;
    OsdOverlayDesc desc;
};

// The three constants mirror --format 6, --twelve and --week 2 on the command lines and must
// change together with them. The text stays empty here; tests fill it in for titles and user
// texts.
OsdOverlayDesc Desc(const char* res, int font, int kind, OsdPoint at, OsdPoint time_at) {
    OsdOverlayDesc d = {};
    d.kind = kind;
    snprintf(d.resolution, sizeof d.resolution, "%s", res);
    d.font_size = font;
    d.time_format = 6;
    d.twelve_hour = 1;
    d.week_mode = 2;
    d.point = at;
    d.time_point = time_at;
    return d;
}

// Runs the tool on one layout and checks its raw bitmaps against the
// library's and its PNG, read by ffmpeg, pixel by pixel.
void CheckLayout(const std::vector<std::string>& args, int pw, int ph, const std::vector<Expected>& want) {
    debug_setlevel(DEBUG_LEVEL_ERROR);
    // --raw makes the tool drop one bitmap per region beside the PNG; the layout's own arguments
    // follow these common ones.
    std::vector<std::string> all = {"--fonts", std::string(CAMCORE_BINARY_DIR) + "/osd-data", "--raw", "/tmp", "-o",
                                    "/tmp/p.png"};
    all.insert(all.end(), args.begin(), args.end());
    ASSERT_EQ(RunPreview(all), 0);
    const std::string rgb = camtest::Ffmpeg({"-i", "/tmp/p.png"}, "rgb24");
    ASSERT_EQ(rgb.size(), static_cast<size_t>(pw) * static_cast<size_t>(ph) * 3);
    const int32_t lang = 3;
    // Prepares the library in this process as well, since the tool's setup happened in another
    // one. The pixel depth is asked for afterwards.
    osd_init_overlay(&lang);
    const int depth = GetRegionBmpPixcelBytes();
    std::vector<bool> covered(static_cast<size_t>(pw) * static_cast<size_t>(ph), false);
    for (const auto& w : want) {
        SCOPED_TRACE(w.name);
        // Called for each text before it is drawn, as the characters differ from region to region.
        font_check_using(w.text.c_str(), 0);
        OsdBmpGeometry g;
        // User texts have their own layout function; time and title share the other.
        if (w.desc.kind == OSD_KIND_USER) getUserosdBmpsetting(&w.desc, &g);
        else getBmpsetting(&w.desc, &g);
        ASSERT_GT(g.width, 0);
        ASSERT_LE(g.x + g.width, pw);
        ASSERT_LE(g.y + g.height, ph);
        camtest::Region r(g.width, g.height);
        // Drawn with the same size and scale factor the geometry gave, so the buffer can be
        // compared byte for byte.
        osd_draw_mline(g.width, g.height, g.width, g.height, r.data(), w.text.c_str(), 2, 1, 0, 0, 0, 0, 0, 0, g.factor);
        const std::string raw = camtest::ReadFile("/tmp/" + w.name + ".raw");
        // The depth counts bits, hence the division: at 4 bits a 100 x 20 region takes 1000 bytes.
        ASSERT_EQ(raw.size(), static_cast<size_t>(g.width * g.height * depth / 8));
        EXPECT_EQ(memcmp(raw.data(), r.data(), raw.size()), 0);
        int white = 0;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                // Turns a position inside the region into a pixel index of the whole picture; the
                // RGB data has three bytes for each.
                const size_t at = static_cast<size_t>(g.y + y) * static_cast<size_t>(pw) + static_cast<size_t>(g.x + x);
                // Marked whatever the colour, so the check of the ground below skips the entire
                // rectangle.
                covered[at] = true;
                const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + at * 3;
                const int idx = r.at(x, y);
                // Index 2 must appear as white and index 1 as black; pixels with other indexes are
                // not compared.
                if (idx == 2) {
                    ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
                    ++white;
                } else if (idx == 1) {
                    ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << x << "," << y;
                }
            }
        // Two empty regions would match as well, so a minimum of white pixels proves that text was
        // drawn.
        EXPECT_GT(white, 100);
    }
    // Outside the overlays the picture is the grey ground.
    for (size_t i = 0; i < covered.size(); ++i) {
        if (covered[i]) continue;
        const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + i * 3;
        // The ground may vary in shade, but its channels are equal and its range excludes both
        // black and white, so stray overlay pixels are caught.
        ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[0] >= 60 && p[0] <= 220) << i;
    }
}

TEST(Preview, TimeTitleAndUserText) {
    const char* res = "1280X720";
    // The 24-hour 14:07:09 must read 02:07:09 PM, and 5 March 2024 is a Tuesday. A point starting
    // with 0 carries a numbered position, one starting with 1 a coordinate pair: 50 in the low and
    // 50 in the high 16 bits match --user-pos 50,50. The ^ separates lines.
    std::vector<Expected> want = {
        {"time", "02:07:09 PM Tuesday 03/05/2024", Desc(res, 1, OSD_KIND_TIME, {0, 0}, {0, 0})},
        {"title", "Door^Gate 2", Desc(res, 1, OSD_KIND_TITLE, {0, 3}, {0, 0})},
        {"user1", "摄像机 通道一", Desc(res, 1, OSD_KIND_USER, {1, 50 | 50 << 16}, {0, 0})},
    };
    snprintf(want[1].desc.text, sizeof want[1].desc.text, "Door^Gate 2");
    snprintf(want[2].desc.text, sizeof want[2].desc.text, "摄像机 通道一");
    CheckLayout({"--resolution", res, "--time", "2024-03-05 14:07:09", "--format", "6", "--twelve", "--week", "2",
                 "--font-size", "1", "--title", "Door^Gate 2", "--title-pos", "3", "--user", "摄像机 通道一",
                 "--user-pos", "50,50"},
                1280, 720, want);
}

// 4-bit regions on a 4K picture: time and title in the same bottom corner,
// the title one line above the time.
TEST(Preview, FourBitRegionsOnFourK) {
    // Has to exist before the tool starts and before the library is set up in CheckLayout, so that
    // both sides use the same pixel depth.
    camtest::WriteFile(REGION_I4_FLAG_FILE, "");
    const char* res = "3840X2160";
    // Each entry also gets the time's position, 1, because the title can only be placed above the
    // time if its geometry knows where the time is.
    std::vector<Expected> want = {
        {"time", "02:07:09 PM Tuesday 03/05/2024", Desc(res, 0, OSD_KIND_TIME, {0, 1}, {0, 1})},
        {"title", "Yard 7", Desc(res, 0, OSD_KIND_TITLE, {0, 1}, {0, 1})},
        {"user1", "Line one^Line two", Desc(res, 0, OSD_KIND_USER, {0, 2}, {0, 1})},
    };
    snprintf(want[1].desc.text, sizeof want[1].desc.text, "Yard 7");
    snprintf(want[2].desc.text, sizeof want[2].desc.text, "Line one^Line two");
    CheckLayout({"--resolution", res, "--time", "2024-03-05 14:07:09", "--format", "6", "--twelve", "--week", "2",
                 "--time-pos", "1", "--title", "Yard 7", "--title-pos", "1", "--user", "Line one^Line two",
                 "--user-pos", "2"},
                3840, 2160, want);
}

// With the PNG on standard output the library's own prints (the font
// loader's) go to standard error, not into the PNG.
TEST(Preview, PngOnStandardOutput) {
    // Built before the fork; the pointers given to execvp refer to these strings.
    const std::vector<std::string> argv = camtest::ToolCommand(
        camtest::ToolPath("osdpreview"), {"--fonts", std::string(CAMCORE_BINARY_DIR) + "/osd-data", "--resolution",
                                          "640X360", "--title", "门口 Door", "-o", "-"});
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open("/tmp/stdout.png", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The program started below inherits this descriptor as its standard output, so all it
        // prints there lands in the file.
        dup2(fd, STDOUT_FILENO);
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        // execvp needs a null pointer to end the list.
        a.push_back(nullptr);
        execvp(a[0], a.data());
        // Reached only when execvp fails. _exit leaves without running the test program's cleanup
        // in the child, and 127 fails the status check in the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The first eight bytes are the PNG signature; a library print ahead of the picture would
    // displace them.
    EXPECT_EQ(camtest::ReadFile("/tmp/stdout.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(camtest::Ffmpeg({"-i", "/tmp/stdout.png"}, "rgb24").size(), 640u * 360 * 3);
}

TEST(Preview, RefusesBadArguments) {
    // Exit code 2 stands for a rejected command line: no output, an unreadable time, or a user
    // position with no user text. Code 1 below means the arguments were accepted but the file
    // could not be written.
    EXPECT_EQ(RunPreview({"--resolution", "1280X720"}), 2);
    EXPECT_EQ(RunPreview({"--time", "yesterday", "--resolution", "1280X720", "-o", "/tmp/x.png"}), 2);
    EXPECT_EQ(RunPreview({"--user-pos", "1", "-o", "/tmp/x.png"}), 2);
    EXPECT_EQ(RunPreview({"--resolution", "1280X720", "-o", "/nonexistent/dir/x.png"}), 1);
}

#endif

}  // namespace
