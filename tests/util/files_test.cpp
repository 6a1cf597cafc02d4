// Whole-file helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "camcore/util.h"
#include "support/sandbox.h"

namespace {

// Drops the file type and keeps the permission, set-id and sticky bits. A path that cannot be
// examined gives 0.
mode_t ModeOf(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

TEST(Files, WriteAppendAndModes) {
    // The modes checked below depend on the umask, so it is set here and not taken from whoever
    // runs the test.
    umask(022);
    const char* path = "/tmp/w.txt";
    ASSERT_EQ(write_file(path, "hello", 5), 0);
    EXPECT_EQ(camtest::ReadFile(path), "hello");
    EXPECT_EQ(ModeOf(path), 0644u);
    ASSERT_EQ(apend_file(path, " world", 6), 0);
    EXPECT_EQ(camtest::ReadFile(path), "hello world");
    ASSERT_EQ(write_file(path, "x", 1), 0);  // truncates
    EXPECT_EQ(camtest::ReadFile(path), "x");
    ASSERT_EQ(apend_file("/tmp/new.txt", "ab", 2), 0);  // creates
    EXPECT_EQ(camtest::ReadFile("/tmp/new.txt"), "ab");

    // Unlike write_file, which returns 0, this one returns the number of bytes written. It also
    // truncates: the one-byte write below leaves just the 9.
    EXPECT_EQ(write_buffer_to_file("/tmp/b.bin", "12345", 5), 5);
    EXPECT_EQ(ModeOf("/tmp/b.bin"), 0700u & ~022u);
    EXPECT_EQ(write_buffer_to_file("/tmp/b.bin", "9", 1), 1);
    EXPECT_EQ(camtest::ReadFile("/tmp/b.bin"), "9");

    EXPECT_EQ(write_file("/tmp/no/such/dir", "x", 1), -1);
    EXPECT_EQ(apend_file("/tmp/no/such/dir", "x", 1), -1);
    EXPECT_EQ(write_buffer_to_file("/tmp/no/such/dir", "x", 1), -1);
    // A negative length is refused, although the path itself is writable.
    EXPECT_EQ(write_file(path, "x", -1), -1);
    // A full device reports the failed write; one that cannot be synced is
    // still written.
    EXPECT_EQ(write_file("/dev/full", "x", 1), -1);
    EXPECT_EQ(write_file("/dev/null", "x", 1), 0);
    EXPECT_EQ(apend_file("/dev/null", "x", 1), 0);
}

TEST(Files, LengthAndExistence) {
    camtest::WriteFile("/tmp/len.txt", std::string(1234, 'z'));
    EXPECT_EQ(GetFileLength("/tmp/len.txt"), 1234);
    // A missing file and an empty one both have length 0; FileExist is what tells them apart.
    EXPECT_EQ(GetFileLength("/tmp/missing"), 0);
    EXPECT_EQ(GetFileLength(""), 0);
    EXPECT_EQ(GetFileLength(nullptr), 0);
    EXPECT_EQ(FileExist("/tmp/len.txt"), 1);
    EXPECT_EQ(FileExist("/tmp"), 1);
    EXPECT_EQ(FileExist("/tmp/missing"), 0);
    EXPECT_EQ(FileExist(""), 0);
    EXPECT_EQ(FileExist(nullptr), 0);
}

TEST(Files, ReadIntoBuffers) {
    camtest::WriteFile("/tmp/r.txt", "0123456789");
    camtest::WriteFile("/tmp/e.txt", "");
    // The size counts the terminating NUL: 11 holds all ten digits, and 5 holds four. An empty
    // file gives -1 but still leaves an empty string. A null text means the buffer is not checked.
    struct {
        const char* path;
        int size;
        int result;
        const char* text;
    } strings[] = {
        {"/tmp/r.txt", 100, 10, "0123456789"},
        {"/tmp/r.txt", 11, 10, "0123456789"},
        {"/tmp/r.txt", 5, 4, "0123"},
        {"/tmp/e.txt", 100, -1, ""},
        {"/tmp/r.txt", 1, 0, ""},  // no room for text, but the file holds some
        {"/tmp/e.txt", 1, -1, ""},
        {"/tmp/missing", 100, -1, nullptr},
    };
    for (const auto& c : strings) {
        char buf[100];
        // The filler leaves no NUL in the buffer, so the string comparison depends on the
        // terminator the call writes.
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(read_file_to_string(c.path, buf, c.size), c.result) << c.path << " " << c.size;
        if (c.text) {
            EXPECT_STREQ(buf, c.text);
        }
    }
    char buf[20];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(read_file_to_buffer("/tmp/r.txt", buf, 4), 4);
    // This reader adds no terminator: the fifth byte is still filler. It reports a missing file as
    // 0, where read_file_to_string gives -1.
    EXPECT_EQ(std::string(buf, 5), "0123#");
    EXPECT_EQ(read_file_to_buffer("/tmp/r.txt", buf, sizeof buf), 10);
    EXPECT_EQ(read_file_to_buffer("/tmp/missing", buf, sizeof buf), 0);
}
