// The boot loader's environment on NOR and SPI NAND, made with
// mkenvimage and checked with fw_printenv.
#include <unistd.h>

#include "camcore/storage.h"
#include "flash_standin.h"
#include "fw_support.h"

using camtest::ReadFile;
using camtest::Said;
using camtest::WriteFile;
using namespace fwtest;

namespace {

// Sectors here are 4096 bytes, whatever the erase block, so the environment's byte address is
// sector * 4096.
struct Layout {
    int mtd;         // the environment's partition
    int sector;      // its first sector
    uint32_t size;   // environment bytes
};

// Sector 31 is the last one of the 128 KiB NOR partition: 31 * 4096 + 4096 = 131072.
constexpr Layout kNor = {3, 31, 4096};
// On NAND the environment starts the partition and spans 32 sectors, half of the 256 KiB that
// AddNandLayout gives mtd5.
constexpr Layout kNand = {5, 0, 128 * 1024};

class Env : public testing::Test {
protected:
    // Has to run before Make and Printed, which take the partition, sector and size from layout_.
    // The flag file is what should make the library choose NAND, and the closing assertion checks
    // that it agrees with the layout just built.
    void Use(const Layout& l) {
        layout_ = l;
        if (l.mtd == kNand.mtd) {
            WriteFile(SPI_NAND_FLAG_FILE, "");
            AddNandLayout();
        } else {
            AddNorLayout();
        }
        ASSERT_EQ(FlashIsSpiNandFlash(), l.mtd == kNand.mtd ? 1 : 0);
    }
    // Writes the environment that mkenvimage makes of the entries.
    void Make(const std::vector<std::string>& entries) {
        std::string text;
        for (const auto& e : entries) text += e + "\n";
        WriteFile("/tmp/env.txt", text);
        // With -s the image comes out exactly layout_.size bytes long, with the CRC in its first
        // four bytes and the entries after it.
        ASSERT_EQ(Sh("mkenvimage -s " + std::to_string(layout_.size) + " -o /tmp/env.img /tmp/env.txt"), 0);
        std::string all = Contents(layout_.mtd);
        // Replaces as many bytes as it inserts, so the partition keeps its length and what lies
        // around the environment stays as it was.
        all.replace(static_cast<size_t>(layout_.sector) * 4096, layout_.size, ReadFile("/tmp/env.img"));
        SetContents(layout_.mtd, all);
        // From here on Events() holds just what the code under test does.
        ClearEvents();
    }
    // What fw_printenv reads from the partition now, one entry a line in
    // its (sorted) order; "" when the CRC is bad.
    std::string Printed() {
        // The tool gets a copy of the environment cut out of the partition, so the offset in its
        // configuration is 0 in both layouts and only the size differs: 0x1000 on NOR, 0x20000 on
        // NAND.
        WriteFile("/tmp/now.img", Contents(layout_.mtd).substr(static_cast<size_t>(layout_.sector) * 4096, layout_.size));
        char cfg[64];
        snprintf(cfg, sizeof cfg, "/tmp/now.img 0x0 0x%x\n", layout_.size);
        WriteFile("/tmp/fw_env.config", cfg);
        if (Sh("fw_printenv -c /tmp/fw_env.config > /tmp/printed.txt 2>/tmp/printed.err") != 0) return "";
        // On a bad CRC fw_printenv warns and falls back to a built-in default environment, so its
        // exit status alone does not prove that the stored one is valid.
        if (ReadFile("/tmp/printed.err").find("CRC") != std::string::npos) return "";
        return ReadFile("/tmp/printed.txt");
    }
    std::string Get(const char* name, int size = 600) {
        // Filled with 'q' so that a missing terminator cannot be hidden by zero bytes already in
        // the buffer.
        std::vector<char> out(static_cast<size_t>(size), 'q');
        if (get_ubootargs(name, out.data(), size) != 0) return "<missing>";
        return out.data();
    }
    Layout layout_{};
};

class EnvBoth : public Env, public testing::WithParamInterface<Layout> {
protected:
    void SetUp() override { Use(GetParam()); }
};

TEST_P(EnvBoth, ValuesAreFoundAtTheStartOfAnEntryOnly) {
    Make({"args=bootargs=evil", "ipaddr=10.0.0.2", "bootargs=console=ttyS0,115200 root=/dev/mtdblock2"});
    EXPECT_EQ(Get("bootargs"), "console=ttyS0,115200 root=/dev/mtdblock2");
    EXPECT_EQ(Get("ipaddr"), "10.0.0.2");
    EXPECT_EQ(Get("ipaddr", 5), "10.0");
    EXPECT_EQ(Get("serverip"), "<missing>");
    EXPECT_EQ(Get("ip"), "<missing>");
    Make({"args=bootargs=evil"});
    EXPECT_EQ(Get("bootargs"), "<missing>");
}

// Walks one environment through a change, an addition and two removals, checking after each edit
// that fw_printenv still accepts the CRC. The results expected are 1 for a change written, 0 for
// nothing to do and -1 for a name that is empty or contains '='. An empty value and a null one
// both remove the entry.
TEST_P(EnvBoth, ChangingAddingAndRemovingKeepTheEnvironmentValid) {
    Make({"bootdelay=1", "ipaddr=10.0.0.2", "bootcmd=run boot"});
    EXPECT_EQ(check_ubootargs2("ipaddr", "192.168.1.77", 1), 1);
    EXPECT_EQ(Printed(), "bootcmd=run boot\nbootdelay=1\nipaddr=192.168.1.77\n");
    const std::string said = Said([] { EXPECT_EQ(check_ubootargs2("ipaddr", "192.168.1.77", 1), 0); });
    EXPECT_NE(said.find("old is same with new"), std::string::npos) << said;
    EXPECT_EQ(check_ubootargs2("serverip", "10.0.0.1", 0), 1);
    EXPECT_EQ(Printed(), "bootcmd=run boot\nbootdelay=1\nipaddr=192.168.1.77\nserverip=10.0.0.1\n");
    EXPECT_EQ(check_ubootargs2("bootdelay", "", 0), 1);
    EXPECT_EQ(Printed(), "bootcmd=run boot\nipaddr=192.168.1.77\nserverip=10.0.0.1\n");
    // The gap is closed: the next entry now starts the list.
    const std::string area = Contents(layout_.mtd).substr(static_cast<size_t>(layout_.sector) * 4096 + 4, 64);
    // The + 4 above skips the CRC. The first two entries take 20 and 17 bytes with their
    // terminators, so 40 bytes reach three letters into "serverip". The explicit length is needed
    // because the literal contains NULs.
    EXPECT_EQ(area.substr(0, 40), std::string("ipaddr=192.168.1.77\0bootcmd=run boot\0serv", 40));
    EXPECT_EQ(check_ubootargs2("ipaddr", nullptr, 0), 1);
    EXPECT_EQ(Printed(), "bootcmd=run boot\nserverip=10.0.0.1\n");
    EXPECT_EQ(check_ubootargs2("nothere", "", 0), 0);
    EXPECT_EQ(check_ubootargs2("a=b", "c", 0), -1);
    EXPECT_EQ(check_ubootargs2("", "c", 0), -1);
}

// Unlike check_ubootargs2, which adds a missing name, check_ubootargs returns -1 when there is no
// bootargs entry. The last two cases fix the limit on the value already stored: 511 characters are
// accepted, 512 are refused.
TEST_P(EnvBoth, BootargsIsOnlyChangedWhenPresentAndSane) {
    Make({"bootargs=mem=64M", "bootcmd=x"});
    const std::string said = Said([] { EXPECT_EQ(check_ubootargs("mem=32M console=ttyS0", 1), 1); });
    EXPECT_NE(said.find("old: mem=64M\n"), std::string::npos) << said;
    EXPECT_NE(said.find("new: mem=32M console=ttyS0\n"), std::string::npos) << said;
    EXPECT_EQ(Printed(), "bootargs=mem=32M console=ttyS0\nbootcmd=x\n");
    EXPECT_EQ(check_ubootargs("mem=32M console=ttyS0", 0), 0);
    Make({"bootcmd=x"});
    EXPECT_EQ(check_ubootargs("mem=32M", 0), -1);
    Make({"bootargs=" + std::string(512, 'a')});
    EXPECT_EQ(check_ubootargs("mem=32M", 0), -1);
    Make({"bootargs=" + std::string(511, 'a')});
    EXPECT_EQ(check_ubootargs("mem=32M", 0), 1);
    EXPECT_TRUE(Events().size() > 0);
}

TEST_P(EnvBoth, AnEditThatWouldGrowPastTheAreaIsRefused) {
    // Entries that fill the area up to a few bytes.
    std::vector<std::string> entries;
    // Four bytes of CRC and the empty string that ends the list.
    size_t used = 4 + 1;
    // An entry costs 497 bytes with its terminator. On NOR eight of them fit, so used ends at 5 +
    // 8 * 497 = 3981 and 115 bytes stay free.
    for (int k = 0; used + 500 < GetParam().size; ++k) {
        entries.push_back("v" + std::to_string(1000 + k) + "=" + std::string(490, 'x'));
        used += entries.back().size() + 1;
    }
    Make(entries);
    const std::string before = Contents(GetParam().mtd);
    // One byte too long for v1000: on NOR the value is 606 characters, which grows the entry by
    // 116 with 115 free.
    const std::string grow(490 + GetParam().size - used + 1, 'y');
    EXPECT_EQ(check_ubootargs2("v1000", grow.c_str(), 0), -1);
    EXPECT_EQ(check_ubootargs2("zz", grow.c_str(), 0), -1);
    EXPECT_TRUE(Contents(GetParam().mtd) == before);
    EXPECT_TRUE(Events().empty());
    // What still fits is written whole.
    EXPECT_EQ(check_ubootargs2("v1000", "short", 0), 1);
    EXPECT_NE(Printed().find("v1000=short\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Flash, EnvBoth, testing::Values(kNor, kNand),
                         [](const testing::TestParamInfo<Layout>& i) { return i.param.mtd == 3 ? "nor" : "nand"; });

// The k entries take about 6 KB, so they run into the second sector. The 32 block writes expected
// are 128 KiB in 4096-byte sectors, and k19 (filled with 't', the 20th letter) must survive the
// rewrite.
TEST_F(Env, NandRewritesTheWholeArea) {
    Use(kNand);
    std::vector<std::string> entries = {"bootargs=a"};
    // Entries past the first sector, which older code left stale.
    for (int k = 0; k < 20; ++k) entries.push_back("k" + std::to_string(k) + "=" + std::string(300, 'a' + k % 26));
    Make(entries);
    EXPECT_EQ(check_ubootargs2("bootargs", "console=ttyS1", 0), 1);
    int sectors = 0;
    for (const auto& e : Events())
        if (e.kind == FlashEvent::kWrite && e.block && e.mtd == 5) ++sectors;
    EXPECT_EQ(sectors, 32);
    const std::string printed = Printed();
    EXPECT_EQ(printed.rfind("bootargs=console=ttyS1\nk0=", 0), 0u) << printed.substr(0, 200);
    EXPECT_NE(printed.find("k19=" + std::string(300, 't') + "\n"), std::string::npos);
}

TEST_F(Env, PartitionSizeMustBeAMultipleOf128K) {
    Use(kNor);
    Make({"bootargs=a"});
    // Only the text changes: the device file is still 128 KiB, so the refusal must come from the
    // 0x10000 (65536) read here.
    WriteFile("/proc/mtd", "dev:    size   erasesize  name\nmtd3: 00010000 00010000 \"u-boot\"\n");
    const std::string said = Said([] { EXPECT_EQ(check_ubootargs2("bootargs", "b", 0), -1); });
    EXPECT_NE(said.find("mtd mtd3 size 65536 error.\n"), std::string::npos) << said;
    EXPECT_TRUE(Events().empty());
}

TEST_F(Env, ShowPrintsEveryEntryAndBothCrcs) {
    Use(kNor);
    Make({"bootargs=a b", "ipaddr=1.2.3.4"});
    const std::string said = Said([] { show_ubootargs(); });
    EXPECT_NE(said.find("mtd mtd3 size 131072, sect number=31.\n"), std::string::npos) << said;
    EXPECT_NE(said.find("bootargs=a b\nipaddr=1.2.3.4\n"), std::string::npos) << said;
    const std::string img = ReadFile("/tmp/env.img");
    // The CRC is stored low byte first. Going through uint8_t stops sign extension, and the top
    // byte is widened to unsigned before the shift by 24, which could overflow an int.
    const uint32_t stored = static_cast<uint8_t>(img[0]) | static_cast<uint8_t>(img[1]) << 8 |
                            static_cast<uint8_t>(img[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(img[3])) << 24;
    char line[80];
    snprintf(line, sizeof line, "crc=%#x, sect current crc=%#x\n", stored, stored);
    EXPECT_NE(said.find(line), std::string::npos) << said;
    // The 40 bytes include the CRC, which must not be printed. The entries and the closing NUL end
    // at byte 33, so the listing has to stop there and not at the given length.
    const std::string items = Said([&] { show_ubootargs_byitem(reinterpret_cast<const uint8_t*>(img.data()), 40); });
    EXPECT_EQ(items, "bootargs=a b\nipaddr=1.2.3.4\n");
}

}  // namespace
