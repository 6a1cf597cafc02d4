// Raw pin access and the stand-in tree's kernel semantics.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "camcore/hwio.h"
#include "hwio_support.h"

using camtest::GpioTree;
using camtest::Levels;

namespace {

// What a plain write of text to a sysfs file gives: 0 or the errno.
int WriteText(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return errno;
    const int rc = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : errno;
    close(fd);
    return rc;
}

}  // namespace

TEST(GpioTree, ExportsAndRefusesAsTheKernel) {
    GpioTree& tree = GpioTree::Get();
    EXPECT_NE(access("/sys/class/gpio/gpio40", F_OK), 0);
    EXPECT_EQ(WriteText("/sys/class/gpio/export", "40\n"), 0);
    EXPECT_EQ(access("/sys/class/gpio/gpio40/value", F_OK), 0);
    EXPECT_EQ(tree.Direction(40), "in");
    EXPECT_EQ(WriteText("/sys/class/gpio/export", "40"), EBUSY);
    // An input refuses a level; "out" drives low, "high" drives high.
    EXPECT_EQ(WriteText("/sys/class/gpio/gpio40/value", "1"), EPERM);
    EXPECT_EQ(WriteText("/sys/class/gpio/gpio40/direction", "high"), 0);
    EXPECT_EQ(camtest::ReadFile("/sys/class/gpio/gpio40/value"), "1\n");
    EXPECT_EQ(WriteText("/sys/class/gpio/gpio40/direction", "out"), 0);
    EXPECT_EQ(camtest::ReadFile("/sys/class/gpio/gpio40/value"), "0\n");
    EXPECT_EQ(WriteText("/sys/class/gpio/gpio40/direction", "sideways"), EINVAL);
    EXPECT_EQ(WriteText("/sys/class/gpio/unexport", "40"), 0);
    EXPECT_NE(access("/sys/class/gpio/gpio40", F_OK), 0);
}

TEST(Pins, InputsAreActiveLow) {
    GpioTree& tree = GpioTree::Get();
    tree.Export(6, false);
    tree.SetInput(6, 0);
    EXPECT_EQ(io_in_read(6), 1);
    tree.SetInput(6, 1);
    EXPECT_EQ(io_in_read(6), 0);
    EXPECT_EQ(io_in_read(77), 0);  // not exported: no value file
}

TEST(Pins, WriteTheDecimalLevel) {
    GpioTree& tree = GpioTree::Get();
    tree.Export(7, true);
    EXPECT_EQ(io_out_write(7, 1, 0), 0);
    EXPECT_EQ(io_out_write(7, 0, 0), 0);
    EXPECT_EQ(io_out_write(7, 12, 0), 0);
    EXPECT_EQ(Levels(tree.ValueWrites(7)), (std::vector<std::string>{"1", "0", "12"}));
    EXPECT_EQ(tree.Level(7), 1);
    EXPECT_EQ(io_out_write(-1, 1, 0), -1);
    EXPECT_EQ(io_out_write(78, 1, 0), 0);  // a missing pin is skipped
    EXPECT_TRUE(tree.ValueWrites(78).empty());
}
