/*
 * Checks that firmware packages are accepted, refused and split correctly, both as a file and as a
 * buffer in memory. The tests build a good package with RefPackage, change bytes of it where
 * needed, and compare the return value, the reported sizes, the log text and the files written.
 * Reseal repairs the header CRC after a change, so that a later check gets its turn. Version
 * matching depends on the device identity, which the fixtures set before each test and some tests
 * then replace.
 */
#include <fcntl.h>
#include <unistd.h>

#include "fw_support.h"

using camtest::ReadFile;
using camtest::Said;
using camtest::SaidBy;
using camtest::WriteFile;
using namespace fwtest;

namespace {

// Starts at 7, which is the size of no part used here, so an output that was never written can be
// told from one set to 0.
struct Sizes {
    uint32_t k = 7, f = 7, u = 7, t = 7, o = 7;
};

// Passes s and h on to be filled; h may be null when a test has no use for the header.
int CheckFile(const std::string& path, Sizes* s, FIRMWARE_HEADER* h) {
    return CheckFirmwareFile(path.c_str(), &s->k, &s->f, &s->u, &s->t, &s->o, h);
}

// The buffer twin of CheckFile. The bytes are handed over in place, so pkg has to stay unchanged
// during the call.
int CheckBuf(const std::string& pkg, Sizes* s, FIRMWARE_HEADER* h) {
    return CheckFirmwareBuf(reinterpret_cast<const uint8_t*>(pkg.data()), static_cast<int>(pkg.size()), &s->k, &s->f,
                            &s->u, &s->t, &s->o, h);
}

// The device is set again for each test, because several of them switch to another one.
class Package : public testing::Test {
protected:
    void SetUp() override { UseDevice(); }
};

TEST_F(Package, ReferencePackageIsAcceptedWithEveryPartReported) {
    const Parts p = AllParts();
    const std::string path = RefPackage(p);
    const std::string pkg = ReadFile(path);
    Sizes s;
    FIRMWARE_HEADER h;
    const std::string said = Said([&] { EXPECT_EQ(CheckFile(path, &s, &h), 0); });
    EXPECT_EQ(s.k, p.kernel.size());
    EXPECT_EQ(s.f, p.fs.size());
    EXPECT_EQ(s.u, p.uboot.size());
    EXPECT_EQ(s.t, p.tgz.size());
    EXPECT_EQ(s.o, p.oem.size());
    // The header handed back must equal the stored bytes, including header_crc, which Reseal shows
    // to be zero while the sum is taken.
    EXPECT_EQ(memcmp(&h, pkg.data(), sizeof h), 0);
    EXPECT_NE(SaidBy(said, "CheckVersionMatch", "IPC301: kernel info OK: "), std::string::npos) << said;
    EXPECT_NE(SaidBy(said, "CheckVersionMatch", "fs info OK: IPC301_V2.1.0"), std::string::npos) << said;
    EXPECT_NE(SaidBy(said, "ShowHeader", "fs_crc              \t0x"), std::string::npos) << said;

    Sizes b;
    FIRMWARE_HEADER hb;
    // The buffer form has to report the same sizes and the same header as the file form.
    EXPECT_EQ(CheckBuf(pkg, &b, &hb), 0);
    EXPECT_EQ(b.f, p.fs.size());
    EXPECT_EQ(memcmp(&hb, &h, sizeof h), 0);
}

// One broken package per row: what was done to a good one and what both
// forms must say.
struct Broken {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*spoil)(std::string* pkg);
    // The two forms have a text each, though the rows below expect the same one from both.
    const char* file_says;
    const char* buf_says;
};

// The first row leaves the header CRC wrong on purpose. The others reseal the header, so the fault
// they carry is the one that gets reported.
const Broken kBroken[] = {
    {"reserved_byte", [](std::string* p) { (*p)[1000] ^= 1; }, "crc error", "crc error"},
    {"magic",
     [](std::string* p) {
         (*p)[0] = 'X';
         Reseal(p);
     },
     "magic number error", "magic number error"},
    {"declared_longer",
     [](std::string* p) {
         FIRMWARE_HEADER h = HeaderOf(*p);
         // Claims one byte more than there is, like a package cut short at the end.
         h.file_size += 1;
         memcpy(&(*p)[0], &h, sizeof h);
         Reseal(p);
     },
     "size error(header->file_size = ", "size error(header->file_size = "},
    {"sum_short",
     [](std::string* p) {
         FIRMWARE_HEADER h = HeaderOf(*p);
         // Declares 9998 bytes instead of 9999, so the part sizes no longer add up to file_size.
         // The newline in the expected text tells this message from the longer one in the row
         // above.
         h.tgz_size -= 1;
         memcpy(&(*p)[0], &h, sizeof h);
         Reseal(p);
     },
     "size error\n", "size error\n"},
    {"type_bit_dropped",
     [](std::string* p) {
         FIRMWARE_HEADER h = HeaderOf(*p);
         // The part's bytes are still there but its bit is gone. As the part is a single byte, the
         // sum is off by just 1.
         h.type &= ~FIRMWARE_PART_OEM;
         memcpy(&(*p)[0], &h, sizeof h);
         Reseal(p);
     },
     "size error\n", "size error\n"},
    {"part_past_end",
     [](std::string* p) {
         FIRMWARE_HEADER h = HeaderOf(*p);
         // With the kernel's 70000 bytes the end wraps to 69744, well inside a package of over
         // 200000 bytes. A check done in 32 bits would let it pass.
         h.kernel_start = 0xFFFFFF00u;  // start + size wraps in 32 bits
         memcpy(&(*p)[0], &h, sizeof h);
         Reseal(p);
     },
     "part 1 out of package", "part 1 out of package"},
    {"other_product_version",
     [](std::string* p) {
         FIRMWARE_HEADER h = HeaderOf(*p);
         // The device name is right and the product version is not: 2.2.0 against the 2.1.0 set by
         // UseDevice.
         snprintf(h.fs_version_info, sizeof h.fs_version_info, "IPC301_V2.2.0 build 1");
         memcpy(&(*p)[0], &h, sizeof h);
         Reseal(p);
     },
     "bad fs info IPC301_V2.2.0 build 1 for IPC301_V2.1.0", "bad fs info IPC301_V2.2.0 build 1 for IPC301_V2.1.0"},
    {"other_device",
     [](std::string* p) {
         FIRMWARE_HEADER h = HeaderOf(*p);
         // Here the version fits and the device name does not, which has a message of its own.
         snprintf(h.fs_version_info, sizeof h.fs_version_info, "IPC302_V2.1.0");
         memcpy(&(*p)[0], &h, sizeof h);
         Reseal(p);
     },
     "bad fs info: IPC302_V2.1.0", "bad fs info: IPC302_V2.1.0"},
    {"other_kernel",
     [](std::string* p) {
         FIRMWARE_HEADER h = HeaderOf(*p);
         snprintf(h.kernel_version_info, sizeof h.kernel_version_info, "BOREAS_LINUX_B351");
         memcpy(&(*p)[0], &h, sizeof h);
         Reseal(p);
     },
     "IPC301: bad kernel info BOREAS_LINUX_B351", "IPC301: bad kernel info BOREAS_LINUX_B351"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Broken. Without it a failing row would be printed as raw bytes.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }

// Repeats the set-up of Package because TEST_P needs a fixture derived from TestWithParam.
class BrokenPackage : public testing::TestWithParam<Broken> {
protected:
    void SetUp() override { UseDevice(); }
};

TEST_P(BrokenPackage, BothFormsRefuseWithTheReason) {
    std::string pkg = ReadFile(RefPackage(AllParts()));
    GetParam().spoil(&pkg);
    WriteFile("/tmp/bad.bin", pkg);
    Sizes s, b;
    const std::string said_file = Said([&] { EXPECT_EQ(CheckFile("/tmp/bad.bin", &s, nullptr), -1); });
    EXPECT_NE(said_file.find(GetParam().file_says), std::string::npos) << said_file;
    const std::string said_buf = Said([&] { EXPECT_EQ(CheckBuf(pkg, &b, nullptr), -1); });
    EXPECT_NE(said_buf.find(GetParam().buf_says), std::string::npos) << said_buf;
    // Nothing is split out of a package that fails.
    EXPECT_EQ(SeparateFirmWareFile("/tmp/bad.bin", "/tmp/k", "/tmp/f", "/tmp/u", "/tmp/t", "/tmp/o", nullptr), -1);
    // The kernel is the first part to be written, so its absence shows that the whole header is
    // checked before any output is made.
    EXPECT_EQ(access("/tmp/k", F_OK), -1);
    EXPECT_EQ(SeparateFirmWareFromBuf(reinterpret_cast<const uint8_t*>(pkg.data()), static_cast<int>(pkg.size()),
                                      "/tmp/k", "/tmp/f", "/tmp/u", "/tmp/t", "/tmp/o", nullptr),
              -1);
    EXPECT_EQ(access("/tmp/k", F_OK), -1);
}

// Row names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, BrokenPackage, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& i) { return std::string(i.param.name); });

TEST_F(Package, ShortInputsFailBeforeTheHeaderIsRead) {
    const std::string pkg = ReadFile(RefPackage(AllParts()));
    // A heap copy of exactly the short length, so a read past it is caught.
    for (size_t len : {size_t{0}, size_t{8}, size_t{FIRMWARE_HEADER_SIZE - 1}}) {
        // Length 0 gives a vector whose data() may be null, and FIRMWARE_HEADER_SIZE - 1 is the
        // longest input that is still too short.
        std::vector<uint8_t> shortbuf(pkg.begin(), pkg.begin() + static_cast<long>(len));
        Sizes b;
        const std::string said = Said([&] {
            EXPECT_EQ(CheckFirmwareBuf(shortbuf.data(), static_cast<int>(len), &b.k, &b.f, &b.u, &b.t, &b.o, nullptr),
                      -1);
        });
        EXPECT_NE(SaidBy(said, "CheckFirmwareBuf", "size error"), std::string::npos) << said;
        // The 7 set at the start is gone, so sizes are cleared even when the check fails.
        EXPECT_EQ(b.k, 0u);
        WriteFile("/tmp/short.bin", pkg.substr(0, len));
        const std::string said_file = Said([&] { EXPECT_EQ(CheckFile("/tmp/short.bin", &b, nullptr), -1); });
        // The same shortage is called a read error here and a size error in the buffer form.
        EXPECT_NE(SaidBy(said_file, "CheckFirmwareFile", "read error"), std::string::npos) << said_file;
    }
    // The length is plausible, so it is the null pointer that has to be refused. The outputs may
    // be null too.
    EXPECT_EQ(CheckFirmwareBuf(nullptr, 5000, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    const std::string said = Said([] {
        EXPECT_EQ(CheckFirmwareFile("/tmp/none.bin", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    });
    EXPECT_NE(SaidBy(said, "CheckFirmwareFile", "open file (/tmp/none.bin) fail("), std::string::npos) << said;
}

TEST_F(Package, TrailingBytesPassWithAWarning) {
    // Eight bytes are added and the header keeps its file_size, which is why the warning names
    // pkg.size() - 8. Too many bytes are tolerated, too few are not.
    std::string pkg = ReadFile(RefPackage(AllParts())) + "trailing";
    WriteFile("/tmp/long.bin", pkg);
    Sizes s;
    const std::string said = Said([&] { EXPECT_EQ(CheckFile("/tmp/long.bin", &s, nullptr), 0); });
    EXPECT_NE(said.find("warnning: header->file_size=" + std::to_string(pkg.size() - 8) +
                        ", file size=" + std::to_string(pkg.size())),
              std::string::npos)
        << said;
    Sizes b;
    EXPECT_EQ(CheckBuf(pkg, &b, nullptr), 0);
}

TEST_F(Package, EmptyPackageIsValidAndSplitsToNothing) {
    const std::string path = RefPackage(Parts{});
    // 1556 bytes is the header alone.
    EXPECT_EQ(ReadFile(path).size(), 1556u);
    Sizes s;
    EXPECT_EQ(CheckFile(path, &s, nullptr), 0);
    // The fields add up to 35 before the call, so 0 means that all five were written.
    EXPECT_EQ(s.k + s.f + s.u + s.t + s.o, 0u);
    EXPECT_EQ(SeparateFirmWareFile(path.c_str(), "/tmp/k", "/tmp/f", "/tmp/u", "/tmp/t", "/tmp/o", nullptr), 0);
    // An absent part must not even leave an empty file.
    for (const char* f : {"/tmp/k", "/tmp/f", "/tmp/u", "/tmp/t", "/tmp/o"}) EXPECT_EQ(access(f, F_OK), -1) << f;
}

TEST_F(Package, KernelOnlyPackageNeedsOnlyTheKernelIdentity) {
    Parts p;
    p.kernel = Pattern(5000, 9);
    // The kernel identity may stand anywhere in the text. "anything" would not pass as file system
    // information, but it is not looked at when that part is absent.
    const std::string path = RefPackage(p, "k.bin", "xx ARGUS_LINUX_B301 yy", "anything");
    Sizes s;
    EXPECT_EQ(CheckFile(path, &s, nullptr), 0);
    EXPECT_EQ(s.k, 5000u);
    // A device missing from the product table has an empty identity.
    sn_set_product_type(9999);
    sn_set_device_type_name("IPC999");
    FIRMWARE_HEADER h = HeaderOf(ReadFile(path));
    // A match is expected although the name IPC999 appears nowhere in this header.
    EXPECT_EQ(CheckVersionMatch(&h), 1);
}

TEST_F(Package, UnknownDeviceMatchesNothing) {
    sn_set_product_type(0);
    FIRMWARE_HEADER h = HeaderOf(ReadFile(RefPackage(Parts{})));
    // CheckVersionMatch returns 1 for a match and 0 for none, unlike the package checks, where 0
    // is success. The refusal holds even for a package without parts.
    const std::string said = Said([&] { EXPECT_EQ(CheckVersionMatch(&h), 0); });
    EXPECT_NE(SaidBy(said, "CheckVersionMatch", "Unknown device type.\n"), std::string::npos) << said;
}

TEST_F(Package, CustomerVariantThreeAlsoNeedsTheFactoryDeviceType) {
    WriteFile("/etc/flag.customize", CUSTOMER_MARKER_3A " " CUSTOMER_MARKER_3B);
    WriteFile("/opt/ch/specific.xml", "<OEM_CONFIG><SYSTEM DEVICETYPE=\"ACME-9\"/></OEM_CONFIG>");
    Parts p;
    // A file system part is needed here, since its version text is what must name the device type.
    p.fs = Pattern(100, 1);
    FIRMWARE_HEADER plain = HeaderOf(ReadFile(RefPackage(p, "a.bin")));
    const std::string said = Said([&] { EXPECT_EQ(CheckVersionMatch(&plain), 0); });
    EXPECT_NE(said.find("bad fs info IPC301_V2.1.0 build 20260101 for ACME-9"), std::string::npos) << said;
    // Carries both the usual identity and ACME-9; the package above had the first and was refused
    // for lacking the second.
    FIRMWARE_HEADER oem = HeaderOf(ReadFile(RefPackage(p, "b.bin", kKernelVersion, "IPC301_V2.1.0 ACME-9")));
    EXPECT_EQ(CheckVersionMatch(&oem), 1);
}

TEST_F(Package, SplitWritesEachPartAndTruncatesStaleFiles) {
    const Parts p = AllParts();
    const std::string path = RefPackage(p);
    // Stale, longer outputs of an earlier split.
    for (const char* f : {"/tmp/k", "/tmp/f", "/tmp/u", "/tmp/t", "/tmp/o"}) WriteFile(f, std::string(200000, 'x'));
    FIRMWARE_HEADER h;
    EXPECT_EQ(SeparateFirmWareFile(path.c_str(), "/tmp/k", "/tmp/f", "/tmp/u", "/tmp/t", "/tmp/o", &h), 0);
    const std::pair<const char*, const char*> pairs[] = {
        {"/tmp/k", "/tmp/src/kernel"}, {"/tmp/f", "/tmp/src/fs"}, {"/tmp/u", "/tmp/src/uboot"},
        {"/tmp/t", "/tmp/src/tgz"},    {"/tmp/o", "/tmp/src/oem"}};
    // The stale files were longer than the largest part, 123457 bytes, so a leftover tail would
    // make cmp fail.
    for (const auto& [out, src] : pairs) EXPECT_EQ(Sh(std::string("cmp ") + out + " " + src), 0) << out;

    // Filled with junk again, or the good files from the first split would hide a buffer split
    // that wrote nothing.
    for (const char* f : {"/tmp/k", "/tmp/f", "/tmp/u", "/tmp/t", "/tmp/o"}) WriteFile(f, std::string(200000, 'x'));
    const std::string pkg = ReadFile(path);
    EXPECT_EQ(SeparateFirmWareFromBuf(reinterpret_cast<const uint8_t*>(pkg.data()), static_cast<int>(pkg.size()),
                                      "/tmp/k", "/tmp/f", "/tmp/u", "/tmp/t", "/tmp/o", nullptr),
              0);
    for (const auto& [out, src] : pairs) EXPECT_EQ(Sh(std::string("cmp ") + out + " " + src), 0) << out;
}

TEST_F(Package, APartWithAWrongCrcStopsTheSplitThere) {
    std::string pkg = ReadFile(RefPackage(AllParts()));
    FIRMWARE_HEADER h = HeaderOf(pkg);
    // The header CRC doesn't cover part data, so the header check passes and the damage shows up
    // only when this part is copied.
    pkg[h.uboot_start + 10] ^= 0x40;  // inside the boot loader
    WriteFile("/tmp/bad.bin", pkg);
    const std::string said = Said([&] {
        EXPECT_EQ(SeparateFirmWareFile("/tmp/bad.bin", "/tmp/k", "/tmp/f", "/tmp/u", "/tmp/t", "/tmp/o", nullptr), -1);
    });
    EXPECT_NE(said.find("file /tmp/u crc error. header->size=4096, header->crc="), std::string::npos) << said;
    EXPECT_NE(SaidBy(said, "SeparateFirmWareFile", "Get firmware file /tmp/u failed"), std::string::npos) << said;
    EXPECT_EQ(access("/tmp/f", F_OK), 0);   // parts before stay
    EXPECT_EQ(access("/tmp/t", F_OK), -1);  // parts after are not made
    const std::string said_parts = Said([] { EXPECT_EQ(CheckFirmwareParts("/tmp/bad.bin", nullptr), -1); });
    // Parts are numbered by their type bit and not by position, so the boot loader, third in
    // order, is part 4.
    EXPECT_NE(said_parts.find("part 4 crc error"), std::string::npos) << said_parts;
    EXPECT_EQ(CheckFirmwarePartsBuf(reinterpret_cast<const uint8_t*>(pkg.data()), static_cast<int>(pkg.size()), nullptr),
              -1);
}

TEST_F(Package, ExtractionBySelector) {
    const Parts p = AllParts();
    const std::string path = RefPackage(p);
    const std::string pkg = ReadFile(path);
    const FIRMWARE_HEADER h = HeaderOf(pkg);
    const auto* buf = reinterpret_cast<const uint8_t*>(pkg.data());
    const std::pair<int, const std::string*> rows[] = {{FIRMWARE_PART_KERNEL, &p.kernel}, {FIRMWARE_PART_FS, &p.fs},
                                                      {FIRMWARE_PART_UBOOT, &p.uboot},   {FIRMWARE_PART_TGZ, &p.tgz},
                                                      {FIRMWARE_PART_OEM, &p.oem}};
    // /tmp/x and /tmp/y are reused from row to row and some parts are shorter than the one before,
    // so comparing whole contents also proves truncation.
    for (const auto& [sel, data] : rows) {
        EXPECT_EQ(GetFileFromFirmwareEx(path.c_str(), &h, sel, "/tmp/x"), 0) << sel;
        EXPECT_EQ(ReadFile("/tmp/x"), *data) << sel;
        struct stat st;
        ASSERT_EQ(stat("/tmp/x", &st), 0);
        // The extracted file belongs to its owner alone and is executable.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(GetFileFromBufEx(buf, &h, sel, "/tmp/y"), 0) << sel;
        EXPECT_EQ(ReadFile("/tmp/y"), *data) << sel;
    }
    // A selector has to be exactly one part bit: 3 combines kernel and file system and is refused
    // like 0. The message prints it unsigned, so -1 reads 4294967295.
    for (int sel : {0, 3, 32, -1}) {
        const std::string said = Said([&] { EXPECT_EQ(GetFileFromFirmwareEx(path.c_str(), &h, sel, "/tmp/z"), -1); });
        EXPECT_NE(said.find("unknown firmware type " + std::to_string(static_cast<unsigned>(sel))), std::string::npos);
        EXPECT_NE(said.find("get file () fail."), std::string::npos) << said;
        EXPECT_EQ(GetFileFromBufEx(buf, &h, sel, "/tmp/z"), -1);
    }
    // Every refused selector was given this path, so one look covers them all.
    EXPECT_EQ(access("/tmp/z", F_OK), -1);
    // A header whose part lies past the package is refused, not read past.
    FIRMWARE_HEADER far = h;
    // The part is one byte long and now starts right behind the last byte of the package.
    far.oem_start = static_cast<uint32_t>(pkg.size());
    EXPECT_EQ(GetFileFromFirmwareEx(path.c_str(), &far, FIRMWARE_PART_OEM, "/tmp/z"), -1);
    // This form is given no buffer length, so it can find the end of the package only from the
    // header.
    EXPECT_EQ(GetFileFromBufEx(buf, &far, FIRMWARE_PART_OEM, "/tmp/z"), -1);
    const std::string said = Said([&] { EXPECT_EQ(GetFileFromFirmwareEx("/tmp/none", &h, 1, "/tmp/z"), -1); });
    EXPECT_NE(said.find("open file (/tmp/none) fail("), std::string::npos) << said;
}

TEST_F(Package, CopyStopsAtTheEndOfThePackage) {
    const std::string pkg = ReadFile(RefPackage(AllParts()));
    WriteFile("/tmp/p.bin", pkg);
    int fd = open("/tmp/p.bin", O_RDONLY);
    ASSERT_GE(fd, 0);
    // The CRC of the bytes that are there: a short copy must still fail.
    const uint32_t crc = RefCrc(pkg.data() + pkg.size() - 100, 100);
    // Asks for 5000 bytes where 100 are left. As the CRC fits those 100, only the count can reveal
    // the short copy.
    const std::string said = Said([&] { EXPECT_EQ(GetFileFromFirmware(fd, "/tmp/x", pkg.size() - 100, 5000, crc), -1); });
    close(fd);
    EXPECT_NE(said.find("read data error"), std::string::npos) << said;
    EXPECT_EQ(GetFileFromFirmware(-1, "/tmp/x", 0, 10, 0), -1);
    // Size 0 counts as CRC 0.
    fd = open("/tmp/p.bin", O_RDONLY);
    // Offset 1556 is where the parts begin. An empty part succeeds and still creates its file.
    EXPECT_EQ(GetFileFromFirmware(fd, "/tmp/e", 1556, 0, 0), 0);
    close(fd);
    EXPECT_EQ(ReadFile("/tmp/e"), "");
}

TEST_F(Package, VendorIdentifierIsClearedAndUnscrambled) {
    char buf[VENDOR_ID_SIZE + 1];
    // Filled without a terminator, so the null byte found below must have been written by
    // CheckVendor. With no identifier file it returns 0 and an empty text.
    memset(buf, 'q', sizeof buf);
    EXPECT_EQ(CheckVendor(buf), 0);
    EXPECT_EQ(buf[0], '\0');
    // "AB" sums to 131, map 1: neither letter is in it, both stay.
    WriteFile(VENDOR_CHECK_FILE, "AB");
    const std::string said = Said([&] { EXPECT_EQ(CheckVendor(buf), 0); });
    EXPECT_STREQ(buf, "AB");
    EXPECT_NE(said.find("sum: 131, map mode is : 1"), std::string::npos) << said;
    // "0" sums to 48, map 3, where it is a source character.
    WriteFile(VENDOR_CHECK_FILE, "0");
    EXPECT_EQ(CheckVendor(buf), 0);
    // The buffer held "AB" before, so this also shows that the shorter result is terminated.
    EXPECT_STREQ(buf, "S");
    WriteFile(VENDOR_CHECK_FILE, "");
    // A failed read is reported in the log only; the return value stays 0.
    const std::string empty = Said([&] { EXPECT_EQ(CheckVendor(buf), 0); });
    EXPECT_NE(empty.find("read file: vendor_check.dat failed"), std::string::npos) << empty;
}

}  // namespace
