// In-process programming of MTD partitions, sector access and sizes, on
// the flash stand-in.
#include <fcntl.h>
#include <unistd.h>

#include "camcore/hwio.h"
#include "flash_standin.h"
#include "fw_support.h"

using camtest::ReadFile;
using camtest::Said;
using camtest::SaidBy;
using camtest::WriteFile;
using namespace fwtest;

namespace {

// Has to equal the erase size that AddNorLayout registers, since the expected erase counts and
// offsets are computed from it.
constexpr uint32_t kBlock = 64 * 1024;

class Mtd : public testing::Test {
protected:
    // The layout comes first because adding a partition is also what creates /dev/watchdog.
    // Clearing the events last lets a test expect an empty list when its calls were refused.
    void SetUp() override {
        AddNorLayout();
        ASSERT_EQ(WatchDogOpen(), 1);
        ClearEvents();
    }
    void TearDown() override { WatchDogClose(); }

    static std::vector<FlashEvent> Erases(int mtd) {
        std::vector<FlashEvent> out;
        for (const auto& e : Events())
            if (e.kind == FlashEvent::kErase && e.mtd == mtd) out.push_back(e);
        return out;
    }
    static bool AnyUnerased() {
        for (const auto& e : Events())
            if (e.kind == FlashEvent::kUnerased) return true;
        return false;
    }
};

// Clearing every bit beforehand means that a write to a block that was not erased shows up both in
// the contents and as a kUnerased event. The four bytes "HEAD" must be skipped by the file offset.
TEST_F(Mtd, FileIsWrittenPaddedAndVerifiedErasingOnlyWhatItNeeds) {
    SetContents(1, std::string(1024 * 1024, '\0'));  // an old image: every bit cleared
    const std::string data = Pattern(150000, 7);
    WriteFile("/tmp/img", "HEAD" + data);
    const std::string said = Said([&] { EXPECT_EQ(FlashMTD_byFileOffset("/tmp/img", 4, 150000, "/dev/mtd1"), 0); });
    EXPECT_NE(said.find("/tmp/img -> /dev/mtd1, offset=4, size=150000\n"), std::string::npos);
    EXPECT_NE(said.find("\r Erasing block 3/3"), std::string::npos);
    EXPECT_NE(said.find("done!"), std::string::npos);
    const auto erases = Erases(1);
    // 150000 / 65536 is 2.29, so three blocks are erased.
    ASSERT_EQ(erases.size(), 3u);  // ceil(150000 / 64 KiB)
    for (size_t k = 0; k < erases.size(); ++k) {
        EXPECT_EQ(erases[k].offset, k * kBlock);
        EXPECT_EQ(erases[k].length, kBlock);
    }
    EXPECT_FALSE(AnyUnerased());
    const std::string flash = Contents(1);
    EXPECT_EQ(flash.substr(0, 150000), data);
    // The last page is zero-padded, the rest of the erased blocks stay 0xFF
    // and blocks past them keep the old image.
    EXPECT_EQ(flash.substr(150000, 151552 - 150000), std::string(151552 - 150000, '\0'));
    EXPECT_EQ(flash.substr(151552, 3 * kBlock - 151552), std::string(3 * kBlock - 151552, '\xff'));
    EXPECT_EQ(flash.substr(3 * kBlock, 100), std::string(100, '\0'));
    // At least as many feeds as blocks erased, so that a long programming run does not let the
    // watchdog expire.
    EXPECT_GE(WatchdogFeeds(), 3);
}

// The pattern is 9000 bytes long, so skipping 1000 leaves exactly the 8000 to be written. They fit
// in one erase block.
TEST_F(Mtd, BufferIsWrittenFromItsOffset) {
    const std::string data = Pattern(9000, 3);
    EXPECT_EQ(FlashMTD_byBufferOffset(reinterpret_cast<const uint8_t*>(data.data()), 1000, 8000, "/dev/mtd5"), 0);
    EXPECT_EQ(Contents(5).substr(0, 8000), data.substr(1000));
    EXPECT_EQ(Erases(5).size(), 1u);
}

// Inputs that can be rejected up front return 1, while the source that proves too short returns
// -1. In both cases the event list must stay empty and mtd1 erased. The 200000 bytes (0x30d40)
// exceed the 131072 of mtd0, and mtd9 is not part of the NOR layout.
TEST_F(Mtd, UnusableInputsAreRefusedBeforeAnyErase) {
    WriteFile("/tmp/img", Pattern(300000, 1));
    const std::string said = Said([] { EXPECT_EQ(FlashMTD_byFileOffset("/tmp/img", 0, 200000, "/dev/mtd0"), 1); });
    EXPECT_NE(SaidBy(said, "FlashMTD_byFileOffset", "/tmp/img size bigger than /dev/mtd0"), std::string::npos) << said;
    std::string big(200000, 'x');
    const std::string said_buf = Said([&] {
        EXPECT_EQ(FlashMTD_byBufferOffset(reinterpret_cast<const uint8_t*>(big.data()), 0, 200000, "/dev/mtd0"), 1);
    });
    EXPECT_NE(said_buf.find("size 0x30d40 bigger than /dev/mtd0"), std::string::npos) << said_buf;
    const std::string said_open = Said([] { EXPECT_EQ(FlashMTD_byFileOffset("/tmp/none", 0, 10, "/dev/mtd1"), 1); });
    EXPECT_NE(SaidBy(said_open, "FlashMTD_byFileOffset", "Open /tmp/none failed"), std::string::npos);
    EXPECT_EQ(FlashMTD_byFileOffset("/tmp/img", 0, 10, "/dev/mtd9"), 1);
    const std::string said_dev = Said([] { EXPECT_EQ(FlashMTD_byFileOffset("/tmp/img", 0, 10, "/tmp/img"), 1); });
    EXPECT_NE(said_dev.find("/tmp/img is not a MTD flash device"), std::string::npos) << said_dev;
    // A source shorter than offset + size used to pass verification.
    EXPECT_EQ(FlashMTD_byFileOffset("/tmp/img", 200000, 100001, "/dev/mtd1"), -1);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Contents(1), std::string(1024 * 1024, '\xff'));
}

// Faults at the first, a middle and the last block or page of the image.
struct Fault {
    const char* name;
    // Called inside the test, after the fixture has built the partitions. The lambdas in the table
    // capture nothing, which is what lets them convert to a plain function pointer.
    void (*arm)();
    // Text that must appear in the output of both the file and the buffer variant.
    const char* says;
};

constexpr uint32_t kSize = 3 * kBlock;  // three blocks, 48 pages

// Erase and write messages give the start of the failing unit, verification the exact byte. A
// fault at 24 * 4096 + 5 is therefore reported as page address 0x18000, and the last byte as
// 0x2f000, but a corrupted byte 70001 as 0x11171.
const Fault kFaults[] = {
    {"erase_first", [] { FailErase(1, 0); }, "erase error at 0x0 on /dev/mtd1"},
    {"erase_middle", [] { FailErase(1, 1); }, "erase error at 0x10000 on /dev/mtd1"},
    {"erase_last", [] { FailErase(1, 2); }, "erase error at 0x20000 on /dev/mtd1"},
    {"write_first", [] { FailWrite(1, 0); }, "write error at 0x0 on /dev/mtd1, write returned -1"},
    {"write_middle", [] { FailWrite(1, 24 * 4096 + 5); }, "write error at 0x18000 on /dev/mtd1, write returned -1"},
    {"write_last", [] { FailWrite(1, kSize - 1); }, "write error at 0x2f000 on /dev/mtd1, write returned -1"},
    {"verify_first", [] { CorruptAfterWrite(1, 0); }, "verification mismatch at 0x0\n"},
    {"verify_middle", [] { CorruptAfterWrite(1, 70001); }, "verification mismatch at 0x11171\n"},
    {"verify_last", [] { CorruptAfterWrite(1, kSize - 1); }, "verification mismatch at 0x2ffff\n"},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Fault.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class MtdFault : public Mtd, public testing::WithParamInterface<Fault> {};

// An armed fault is not used up when it strikes, so the one call to arm() serves both the file run
// and the buffer run. Clearing the events between them makes the final check look at the buffer
// run alone.
TEST_P(MtdFault, FailsWithItsMessageAndNeverReportsSuccess) {
    const std::string data = Pattern(kSize, 11);
    WriteFile("/tmp/img", data);
    GetParam().arm();
    const std::string said = Said([] { EXPECT_EQ(FlashMTD_byFileOffset("/tmp/img", 0, kSize, "/dev/mtd1"), -1); });
    EXPECT_NE(said.find(GetParam().says), std::string::npos) << said;
    ClearEvents();
    const std::string said_buf = Said([&] {
        EXPECT_EQ(FlashMTD_byBufferOffset(reinterpret_cast<const uint8_t*>(data.data()), 0, kSize, "/dev/mtd1"), -1);
    });
    EXPECT_NE(said_buf.find(GetParam().says), std::string::npos) << said_buf;
    // An erase stops at the failing block: no write follows it.
    if (std::string(GetParam().name).rfind("erase", 0) == 0) {
        for (const auto& e : Events()) EXPECT_NE(e.kind, FlashEvent::kWrite);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MtdFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& i) { return std::string(i.param.name); });

// An unknown, empty or null name gives 0, whereas -1 means that /proc/mtd itself could not be
// read.
TEST_F(Mtd, ProcMtdSizes) {
    EXPECT_EQ(get_mtd_size("mtd3"), 128 * 1024);
    EXPECT_EQ(get_mtd_size("mtd2"), 2 * 1024 * 1024);
    EXPECT_EQ(get_mtd_size("mtd9"), 0);
    EXPECT_EQ(get_mtd_size(""), 0);
    EXPECT_EQ(get_mtd_size(nullptr), 0);
    // "mtd1" names its own line, not that of mtd10 (listed first here).
    AddPartition({10, 0x40000, kBlock, "extra"});
    WriteFile("/proc/mtd",
              "dev:    size   erasesize  name\nmtd10: 00040000 00010000 \"x\"\nmtd1: 00100000 00010000 \"kernel\"\n");
    EXPECT_EQ(get_mtd_size("mtd1"), 0x100000);
    // The name has to match as a whole, so trailing characters find nothing.
    EXPECT_EQ(get_mtd_size("mtd1;reboot"), 0);
    unlink("/proc/mtd");
    EXPECT_EQ(get_mtd_size("mtd1"), -1);
}

// The two figures use different units: the block size is 4096, but the count is in 512-byte
// sectors, 131072 / 512 = 256. Sector numbers passed to flash_sect_rw count blocks of the given
// size, so 0 to 31 are valid here.
TEST_F(Mtd, SectorReadWriteAndBlockParameters) {
    uint32_t bs = 0, sectors = 0;
    EXPECT_EQ(flash_get_sect_param("/dev/mtdblock3", &bs, &sectors), 0);
    EXPECT_EQ(bs, 4096u);
    EXPECT_EQ(sectors, 256u);
    const std::string said = Said([&] { EXPECT_EQ(flash_get_sect_param("/dev/nothing", &bs, &sectors), -1); });
    EXPECT_NE(said.find("Open /dev/nothing Failed!\n"), std::string::npos);

    std::string sect = Pattern(4096, 5);
    EXPECT_EQ(flash_sect_rw(1, "/dev/mtdblock3", 4096, 30, &sect[0]), 0);
    EXPECT_EQ(Contents(3).substr(30 * 4096, 4096), sect);
    std::string back(4096, '\0');
    EXPECT_EQ(flash_sect_rw(0, "/dev/mtdblock3", 4096, 30, &back[0]), 0);
    EXPECT_EQ(back, sect);
    // Sector 32 starts exactly at the end of the partition, where a read returns 0 bytes. The
    // write to the same place must fail without making the file longer.
    const std::string said_rd = Said([&] { EXPECT_EQ(flash_sect_rw(0, "/dev/mtdblock3", 4096, 32, &back[0]), -1); });
    EXPECT_NE(said_rd.find("read /dev/mtdblock3 Error, return 0"), std::string::npos) << said_rd;
    EXPECT_EQ(flash_sect_rw(1, "/dev/mtdblock3", 4096, 32, &back[0]), -1);
    EXPECT_EQ(Contents(3).size(), 128u * 1024);
}

// The range runs from sector 7 up to, but not including, sector 15. The 5000 bytes take up sector
// 7 and part of 8, and the rest through sector 14 becomes zero. The 'o' filling shows that the
// sectors on either side are untouched.
TEST_F(Mtd, WriteDataPadsAndZeroesTheRangeItOwns) {
    SetContents(0, std::string(128 * 1024, 'o'));
    const std::string data = Pattern(5000, 2);
    EXPECT_EQ(WriteData(data.data(), 5000, "/dev/mtdblock0", 7, 15, 32), 0);
    const std::string f = Contents(0);
    EXPECT_EQ(f.substr(0, 7 * 4096), std::string(7 * 4096, 'o'));
    EXPECT_EQ(f.substr(7 * 4096, 5000), data);
    EXPECT_EQ(f.substr(7 * 4096 + 5000, 8 * 4096 - 5000), std::string(8 * 4096 - 5000, '\0'));
    EXPECT_EQ(f.substr(15 * 4096), std::string(17 * 4096, 'o'));
    ClearEvents();
    // Refused without a write: negative, longer than the range, or cut by
    // the limit (which used to drop the tail and report success).
    EXPECT_EQ(WriteData(data.data(), -1, "/dev/mtdblock0", 7, 15, 32), -1);
    EXPECT_EQ(WriteData(data.data(), 8 * 4096 + 1, "/dev/mtdblock0", 7, 15, 32), -1);
    // With a limit of 8 only sector 7 may be written, and its 4096 bytes cannot hold 5000.
    EXPECT_EQ(WriteData(data.data(), 5000, "/dev/mtdblock0", 7, 15, 8), -1);
    EXPECT_TRUE(Events().empty());
    // The limit still bounds the zero fill.
    EXPECT_EQ(WriteData(data.data(), 4096, "/dev/mtdblock0", 30, 40, 32), 0);
    // Sector 30 takes the data and 31 the zeros. Sectors 32 to 39 lie beyond the limit.
    EXPECT_EQ(Events().size(), 2u);
}

TEST_F(Mtd, ShowSector) {
    SetContents(3, std::string(4096, '\x11'));
    const std::string said = Said([] { show_mtd_sector("mtd3", 0); });
    EXPECT_NE(said.find("11 11 11 11"), std::string::npos) << said;
    // The partition has sectors 0 to 31, so 32 is the first one out of range.
    const std::string bad = Said([] { show_mtd_sector("mtd3", 32); });
    EXPECT_NE(bad.find("mtd mtd3 size 131072 error.\n"), std::string::npos) << bad;
}

}  // namespace
