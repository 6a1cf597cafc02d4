// The SoC pin writer on the "/proc/gio" stand-in.
#include <gtest/gtest.h>

#include "camcore/hwio.h"
#include "hwio_support.h"
#include "support/output.h"

using camtest::GioTree;

TEST(Gio, WritesOneCharacterPerCall) {
    GioTree& gio = GioTree::Get({5, 12});
    EXPECT_EQ(fast_gio_write(5, 1), 0);
    EXPECT_EQ(fast_gio_write(5, 0), 0);
    EXPECT_EQ(fast_gio_write(12, 1), 0);
    // Values other than 0 and 1 are refused before the pin file is written: neither call shows up
    // in the list below.
    EXPECT_EQ(fast_gio_write(5, 2), -1);
    EXPECT_EQ(fast_gio_write(12, -1), -1);
    std::vector<std::string> seen;
    for (const camtest::PinWrite& w : gio.Writes()) seen.push_back(std::to_string(w.gpio) + ":" + w.text);
    EXPECT_EQ(seen, (std::vector<std::string>{"5:1", "5:0", "12:1"}));
    EXPECT_EQ(gio.Text(12), "1");
    // Pin 7 is not in the mounted set {5, 12}, so its file does not exist and the open fails.
    std::string said = camtest::Said([] { EXPECT_EQ(fast_gio_write(7, 1), -1); });
    EXPECT_NE(camtest::SaidBy(said, "fast_gio_write", "open device error !! gio = 7\n\n"), std::string::npos);
    EXPECT_EQ(gio.Writes().size(), 3u);
}
