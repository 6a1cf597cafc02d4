// The file writers every subsystem saves through, and the bounded head read.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/sandbox.h"
#include "util/file_io.h"

namespace {

using camcore::FileWrite;

std::vector<std::string> Entries(const char* dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

mode_t ModeOf(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 ? st.st_mode : 0;
}

}  // namespace

// The name of the temporary is known in advance, in directories others can
// write: what stands there is replaced, never written through, and the mode
// asked for holds whatever the umask.
TEST(ReplaceFileAtomic, PlantedTemporaryAndUmask) {
    mkdir("/tmp/w", 0777);
    camtest::WriteFile("/tmp/victim", "keep");
    ASSERT_EQ(symlink("/tmp/victim", "/tmp/w/.state.new"), 0);
    camtest::WriteFile("/tmp/w/state", "old");
    umask(077);
    EXPECT_EQ(camcore::ReplaceFileAtomic("/tmp/w/state", "new", 0644), FileWrite::kOk);
    umask(022);
    EXPECT_EQ(camtest::ReadFile("/tmp/w/state"), "new");
    EXPECT_EQ(camtest::ReadFile("/tmp/victim"), "keep");
    EXPECT_EQ(ModeOf("/tmp/w/state"), static_cast<mode_t>(S_IFREG | 0644));
    EXPECT_EQ(Entries("/tmp/w"), std::vector<std::string>{"state"});
}

// A failure before the rename leaves the old file and no temporary; one
// after it (the directory sync) leaves the new file and says so.
TEST(ReplaceFileAtomic, FailedStepsLeaveOldFileOrSayTheNewOneIsNotSafe) {
    static const char* fail_step;
    camcore::SetFileFaultHook([](const char* step) { return std::string(step) == fail_step; });
    const struct {
        const char* step;
        FileWrite result;
        const char* content;
    } cases[] = {
        {"open", FileWrite::kOpen, "old"},     {"write", FileWrite::kWrite, "old"},
        {"fsync", FileWrite::kWrite, "old"},   {"close", FileWrite::kWrite, "old"},
        {"rename", FileWrite::kRename, "old"}, {"dirsync", FileWrite::kDirSync, "new"},
    };
    mkdir("/tmp/w", 0777);
    for (const auto& c : cases) {
        camtest::WriteFile("/tmp/w/state", "old");
        fail_step = c.step;
        EXPECT_EQ(camcore::ReplaceFileAtomic("/tmp/w/state", "new", 0600), c.result) << c.step;
        EXPECT_EQ(camtest::ReadFile("/tmp/w/state"), c.content) << c.step;
        EXPECT_EQ(Entries("/tmp/w"), std::vector<std::string>{"state"}) << c.step;
    }
    camcore::SetFileFaultHook(nullptr);
}

TEST(ReadFileHead, CutAtNulAndAtTheLimit) {
    camtest::WriteFile("/tmp/h", std::string("abc\0def", 7));
    std::string out = "x";
    EXPECT_TRUE(camcore::ReadFileHead("/tmp/h", 16, out));
    EXPECT_EQ(out, "abc");
    EXPECT_TRUE(camcore::ReadFileHead("/tmp/h", 2, out));
    EXPECT_EQ(out, "ab");
    camtest::WriteFile("/tmp/empty", "");
    EXPECT_TRUE(camcore::ReadFileHead("/tmp/empty", 16, out));
    EXPECT_EQ(out, "");
    out = "x";
    EXPECT_FALSE(camcore::ReadFileHead("/tmp/none", 16, out));
    EXPECT_EQ(out, "");
}
