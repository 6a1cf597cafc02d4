/*
 * Exercises the product table, the device type file in /tmp, the model flag files in /opt/ch, name
 * and serial lookups, firmware text parsing and the data card queries, through their public
 * functions. A test puts a file or a stored type in place, calls the code and compares return
 * value, buffers, file content and reported text. The pieces feed one another: flag files or a
 * stored type give the product type, detection writes its name to the type file, and the type
 * readers and data card queries start from that file. Stored type, name and serial text stay in
 * the process once set, and some tests edit global tables, so the expectations hold only when a
 * test starts with fresh state and files.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "util/file_io.h"
#include "support/output.h"
#include "support/sandbox.h"

using camtest::ReadFile;
using camtest::WriteFile;

namespace {

// Gives the name in the first row with this type, or an empty string when no row has it. Tests
// that change product_type in the table must call this beforehand, since the lookup goes by that
// field.
std::string NameOf(int type) {
    for (const ProductInfo& row : g_productarray)
        if (row.product_type == type) return row.device_type;
    return "";
}

// The cast to unsigned char matters because tolower has undefined behaviour for negative values
// other than EOF, which a signed char can hold.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Creates the empty file that marks a model, for example /opt/ch/ipc484.flag for type 1156. The
// type must be in the table, otherwise the name is empty and the path becomes /opt/ch/.flag.
void TouchModelFlag(int type) {
    WriteFile("/opt/ch/" + Lower(NameOf(type)) + ".flag", "");
}

// Messages of every level, so a test can see what was reported.
using camtest::Said;

// Lists names without their directory, leaving out the two dot entries. If /tmp cannot be opened
// the list is empty.
std::vector<std::string> TmpEntries() {
    std::vector<std::string> out;
    if (DIR* d = opendir("/tmp")) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(n);
        }
        closedir(d);
    }
    return out;
}

}  // namespace

// ---- the product table ------------------------------------------------------

TEST(ProductTable, HoldsEveryModelOnceWithUsableTexts) {
    // Types that must have a named row. Removing a model from the table fails here with the
    // missing number in the message.
    const int tested[] = {407,  769,  770,  771,  772,  773,  849,  850,  851,  1025, 1026,
                          1027, 1028, 1029, 1030, 1031, 1153, 1154, 1155, 1156, 1157, 1158,
                          1159, 1160, 1281, 1282, 1283, 4098, 4099, 45586, 45587};
    for (int type : tested) EXPECT_FALSE(NameOf(type).empty()) << type;
    for (size_t i = 0; i < PRODUCT_ARRAY_SIZE; ++i) {
        const ProductInfo& a = g_productarray[i];
        // A length below the array size proves that a terminating NUL lies inside the field. The
        // string comparisons further down depend on that, as they read up to the NUL.
        EXPECT_LT(strnlen(a.device_type, sizeof a.device_type), sizeof a.device_type);
        EXPECT_LT(strnlen(a.kernel_identity, sizeof a.kernel_identity), sizeof a.kernel_identity);
        EXPECT_NE(strstr(a.kernel_identity, "_LINUX_"), nullptr) << a.kernel_identity;
        // Starting at i + 1 compares each pair of rows once and keeps a row from being compared
        // with itself. Duplicates matter because lookups by type or name could reach just one of
        // two equal rows.
        for (size_t j = i + 1; j < PRODUCT_ARRAY_SIZE; ++j) {
            EXPECT_NE(a.product_type, g_productarray[j].product_type);
            EXPECT_STRNE(a.device_type, g_productarray[j].device_type);
        }
    }
    // Pins the row layout: a new field or a longer text array that changes the size of a row shows
    // up here.
    EXPECT_EQ(sizeof(ProductInfo), 76u);
}

// ---- the device type file ----------------------------------------------------

TEST(ProductTypeFile, MissingFileGivesTypeOne) {
    // The missing file shows up as an empty name in one function and as the default type 1 in the
    // other.
    EXPECT_STREQ(product_type_str_read(), "");
    EXPECT_EQ(product_type_read(), 1);
}

// The parameter is an index into the table, not a product type.
class ProductTypeByName : public testing::TestWithParam<int> {};

TEST_P(ProductTypeByName, NameInFileMapsToItsType) {
    const ProductInfo& row = g_productarray[GetParam()];
    // The name is written without a line feed, which is also the form product_type_detect leaves
    // behind.
    WriteFile(PRODUCT_TYPE_FILE, row.device_type);
    EXPECT_STREQ(product_type_str_read(), row.device_type);
    EXPECT_EQ(product_type_read(), row.product_type);
}

// Range leaves out its end value, so the indexes run from 0 to PRODUCT_ARRAY_SIZE - 1 and new rows
// are covered without a change here.
INSTANTIATE_TEST_SUITE_P(EveryRow, ProductTypeByName, testing::Range(0, PRODUCT_ARRAY_SIZE));

// One content of the type file with the results expected from it. A null message only demands that
// the word "skipped" is absent; other text, such as the default type message for an unknown name,
// may still appear.
struct NameFileCase {
    const char* label;
    std::string content;
    const char* name;   // what product_type_str_read gives
    int type;
    const char* message;  // reported text, or nullptr
};

// Makes a failing case show its label instead of a dump of the struct's bytes.
void PrintTo(const NameFileCase& c, std::ostream* os) { *os << c.label; }

class ProductTypeFileContent : public testing::TestWithParam<NameFileCase> {};

TEST_P(ProductTypeFileContent, ReadsOnlyAWellFormedFirstLine) {
    const NameFileCase& c = GetParam();
    WriteFile(PRODUCT_TYPE_FILE, c.content);
    std::string name;
    int type = 0;
    // The two reads share one capture, so a message counts whichever of them reports it. The name
    // is copied into a std::string at once, so the later comparison doesn't depend on the returned
    // pointer.
    std::string out = Said([&] {
        name = product_type_str_read();
        type = product_type_read();
    });
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(type, c.type);
    if (c.message) EXPECT_NE(out.find(c.message), std::string::npos) << out;
    else EXPECT_EQ(out.find("skipped"), std::string::npos) << out;
}

// The length limit lies between 31 characters, which are kept, and 32, which give an empty name.
// Bad characters empty the name too, while an unknown but well-formed name is returned as it
// stands and only its type falls back to 1. The NUL case passes the length 14 (6 + 1 + 7), because
// a string built from the bare literal would stop at the NUL. Labels become part of the test
// names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductTypeFileContent,
    testing::Values(
        NameFileCase{"Plain", "IPC403", "IPC403", 1027, nullptr},
        NameFileCase{"LineFeed", "IPC403\n", "IPC403", 1027, nullptr},
        NameFileCase{"CrLf", "IPC403\r\n", "IPC403", 1027, nullptr},
        NameFileCase{"TrailingBlanks", "IPC403  \t\n", "IPC403", 1027, nullptr},
        NameFileCase{"SecondLineIgnored", "IPC484\nIPC403\n", "IPC484", 1156, nullptr},
        NameFileCase{"Empty", "", "", 1, nullptr},
        NameFileCase{"OnlyLineFeed", "\n", "", 1, nullptr},
        NameFileCase{"UnknownName", "NOSUCHMODEL", "NOSUCHMODEL", 1, "set default product type: 1."},
        NameFileCase{"OtherCase", "ipc403", "ipc403", 1, "set default product type: 1."},
        NameFileCase{"LongestName", std::string(31, 'A'), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 1,
                     nullptr},
        NameFileCase{"TooLong", std::string(32, 'A') + "\n", "", 1, "too long, skipped"},
        NameFileCase{"HugeWithoutLineFeed", std::string(5000, 'B'), "", 1, "too long, skipped"},
        NameFileCase{"ControlCharacter", "IPC\x1b[2J403\n", "", 1, "malformed"},
        NameFileCase{"PathSeparator", "../../etc/x\n", "", 1, "malformed"},
        NameFileCase{"NulEndsTheText", std::string("IPC403\0garbage", 14), "IPC403", 1027,
                     nullptr}),
    [](const testing::TestParamInfo<NameFileCase>& i) { return std::string(i.param.label); });

// An empty result isn't kept, so the file is opened again on the next call. The first real name is
// kept: after IPC484 was read, the later IPC403 in the file changes neither the type, 1156, nor
// the text.
TEST(ProductTypeFile, EmptyFileIsReadAgainButANameIsKept) {
    WriteFile(PRODUCT_TYPE_FILE, "");
    EXPECT_EQ(product_type_read(), 1);
    WriteFile(PRODUCT_TYPE_FILE, "IPC484");
    EXPECT_EQ(product_type_read(), 1156);
    WriteFile(PRODUCT_TYPE_FILE, "IPC403");
    EXPECT_EQ(product_type_read(), 1156);
    EXPECT_STREQ(product_type_str_read(), "IPC484");
}

TEST(ProductTypeFile, BadFileIsReportedOnceAndReadAgain) {
    WriteFile(PRODUCT_TYPE_FILE, std::string(40, 'A') + "\n");
    std::string out = Said([] {
        // Three reads of the same bad file show that the fallback type repeats while the report
        // does not.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(product_type_read(), 1);
    });
    size_t first = out.find("too long, skipped");
    ASSERT_NE(first, std::string::npos) << out;
    // The search resumes behind the whole first message, since that message itself contains
    // "skipped" and would otherwise be found again.
    EXPECT_EQ(out.find("skipped", first + strlen("too long, skipped")), std::string::npos) << out;
    // Once the system server writes a good name it is taken.
    WriteFile(PRODUCT_TYPE_FILE, "IPC484\n");
    // Having reported the file as bad must not stop later reads from picking up a corrected name.
    EXPECT_EQ(product_type_read(), 1156);
}

// ---- model flag files ----------------------------------------------------------

TEST(DeviceTypeByFlag, NoFlagFileReportsOnStandardOutput) {
    int type = 0;
    std::string out = Said([&] { type = GetDeviceTypeByFlag(); });
    EXPECT_EQ(type, -1);
    EXPECT_NE(out.find("[GetDeviceTypeByFlag] cannot judge device type.\n"), std::string::npos);
    // With nothing stored, this getter searches the flag files itself and passes their -1 on.
    EXPECT_EQ(sn_get_product_type(), -1);
}

TEST(DeviceTypeByFlag, LowerCaseFlagFileSetsTheStoredType) {
    TouchModelFlag(1156);
    EXPECT_EQ(GetDeviceTypeByFlag(), 1156);
    // With the flag file gone, a new search would give -1, so the 1156 below can only come from
    // the value stored by the first call.
    unlink(("/opt/ch/" + Lower(NameOf(1156)) + ".flag").c_str());
    EXPECT_EQ(sn_get_product_type(), 1156);  // stored, no second search
}

// The file is named IPC484.flag here, whereas the search looks for the lower-case name and file
// names on Linux are case sensitive.
TEST(DeviceTypeByFlag, UpperCaseFlagFileDoesNotCount) {
    WriteFile("/opt/ch/" + NameOf(1156) + ".flag", "");
    EXPECT_EQ(GetDeviceTypeByFlag(), -1);
}

// The flags are created in the reverse of the expected order, so the result 1027 shows that the
// position in the table decides and not the creation of the files.
TEST(DeviceTypeByFlag, FirstRowInTableOrderWins) {
    TouchModelFlag(4098);
    TouchModelFlag(1027);
    EXPECT_EQ(sn_get_product_type(), 1027);
}

// The flags must be created before the row is changed, because TouchModelFlag finds the name
// through the type. The row of 1027 then holds -3, and the search gives -1 instead of that value
// or of 1156, whose flag exists too.
TEST(DeviceTypeByFlag, NegativeRowEndsTheSearch) {
    TouchModelFlag(1027);
    TouchModelFlag(1156);
    for (ProductInfo& row : g_productarray)
        if (row.product_type == 1027) row.product_type = -3;
    EXPECT_EQ(GetDeviceTypeByFlag(), -1);
}

// ---- stored product type and row queries ----------------------------------------

struct RowQueryCase {
    // Type to store, followed by what the queries must give for it. A null kernel means that a
    // null pointer is expected, not an empty string.
    int type;
    int sensor;
    int dsp;
    const char* kernel;
};

void PrintTo(const RowQueryCase& c, std::ostream* os) { *os << c.type; }

class RowQueries : public testing::TestWithParam<RowQueryCase> {};

// Stores a type and checks that the sensor, DSP and kernel queries take their answers from that
// type's row. sn_get_sensor_type and sensor_type_read must agree.
TEST_P(RowQueries, FollowTheRowOfTheStoredType) {
    const RowQueryCase& c = GetParam();
    sn_set_product_type(c.type);
    EXPECT_EQ(sn_get_product_type(), c.type);
    EXPECT_EQ(sn_get_sensor_type(), c.sensor);
    EXPECT_EQ(sensor_type_read(), c.sensor);
    EXPECT_EQ(sn_get_dsp_type(), c.dsp);
    if (c.kernel) EXPECT_STREQ(sn_get_kernel_identity(), c.kernel);
    else EXPECT_EQ(sn_get_kernel_identity(), nullptr);
}

// Type 9999 has no row: it is still stored and returned as given, while the row queries answer 0,
// 0 and null.
INSTANTIATE_TEST_SUITE_P(Cases, RowQueries,
                         testing::Values(RowQueryCase{1027, 1, 3, "CETUS_LINUX_B403"},
                                         RowQueryCase{1156, 4, 4, "DRACO_LINUX_B484"},
                                         RowQueryCase{45587, 4, 7, "GEMMA_LINUX_B213"},
                                         RowQueryCase{9999, 0, 0, nullptr}));

TEST(StoredProductType, BelowOneFallsBackToFlagFiles) {
    TouchModelFlag(850);
    // Zero counts as no stored type, so the getter searches the flag files and finds 850. The
    // kernel identity then follows the row of 850.
    sn_set_product_type(0);
    EXPECT_EQ(sn_get_product_type(), 850);
    EXPECT_STREQ(sn_get_kernel_identity(), "BOREAS_LINUX_B352");
}

// Without a type there is no row to read, and the queries must answer with the same zeros and null
// as for an unknown type.
TEST(StoredProductType, NoTypeAndNoFlagHasNoRow) {
    EXPECT_EQ(sn_get_sensor_type(), 0);
    EXPECT_EQ(sn_get_dsp_type(), 0);
    EXPECT_EQ(sn_get_kernel_identity(), nullptr);
}

// ---- name lookups -----------------------------------------------------------

TEST(DeviceTypeFromStr, ExactNamesOnly) {
    // IPC40 is a prefix of a real name and IPC4030 extends one; both must give the default 1, so a
    // comparison of leading characters would not do. Null is accepted and gives 1 as well.
    struct { const char* name; int type; } cases[] = {
        {"IPC403", 1027}, {"IPC1002", 4098}, {"IPCB212", 45586}, {"IPC40", 1},
        {"IPC4030", 1},   {"ipc403", 1},     {"", 1},            {nullptr, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(GetDeviceTypeFromStr(c.name), c.type) << (c.name ? c.name : "null");
}

// The name IPC403 is still found, but its row now holds -1. A negative type must not reach the
// caller: it is replaced by 1 and reported.
TEST(DeviceTypeFromStr, NegativeMatchGivesDefaultWithMessage) {
    for (ProductInfo& row : g_productarray)
        if (row.product_type == 1027) row.product_type = -1;
    int type = 0;
    std::string out = Said([&] { type = GetDeviceTypeFromStr("IPC403"); });
    EXPECT_EQ(type, 1);
    EXPECT_NE(out.find("[GetDeviceTypeFromStr:"), std::string::npos);
    // The message is checked in two pieces, so the text between the colon and the closing bracket
    // is left open. The two line feeds at the end belong to the expected text.
    EXPECT_NE(out.find("]set default product type: 1.\n\n"), std::string::npos);
}

// The first successful name is kept for later calls. Type 1158 gives IPC486, and after the switch
// to 1027 the answer is still IPC486, not IPC403.
TEST(DeviceTypeStr, RowNameIsCachedForTheProcess) {
    char name[PRODUCT_TYPE_NAME_SIZE] = "x";
    sn_set_product_type(1158);
    EXPECT_EQ(GetDeviceTypeStr(name), 0);
    EXPECT_STREQ(name, "IPC486");
    sn_set_product_type(1027);
    EXPECT_EQ(GetDeviceTypeStr(name), 0);
    EXPECT_STREQ(name, "IPC486");
}

// Type 777 has no row, so the name has to come from sn_set_device_type_name. The first call fails
// and empties the buffer, and that failure is not kept: the same call works once the name is set.
// The 40-character name comes back cut to 31 characters plus the NUL.
TEST(DeviceTypeStr, ModelMissingFromTableUsesTheIdentityName) {
    char name[PRODUCT_TYPE_NAME_SIZE] = "x";
    sn_set_product_type(777);
    EXPECT_EQ(GetDeviceTypeStr(name), -1);
    EXPECT_STREQ(name, "");
    ASSERT_EQ(sn_set_device_type_name("OEM-CAM-777-WITH-A-VERY-LONG-NAME-BEYOND"), 0);
    EXPECT_EQ(GetDeviceTypeStr(name), 0);
    EXPECT_STREQ(name, "OEM-CAM-777-WITH-A-VERY-LONG-NA");
}

// An identity name alone is not enough, a product type is needed too. The buffer starts as "x" to
// show that failure empties it, and a null buffer gives -1.
TEST(DeviceTypeStr, NoProductTypeFails) {
    char name[PRODUCT_TYPE_NAME_SIZE] = "x";
    sn_set_device_type_name("OEM777");
    EXPECT_EQ(GetDeviceTypeStr(name), -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(GetDeviceTypeStr(nullptr), -1);
}

// ---- detection --------------------------------------------------------------

TEST(ProductTypeDetect, WritesTheNameForEveryOtherProcess) {
    sn_set_product_type(1156);
    EXPECT_EQ(product_type_detect(), 1156);
    EXPECT_EQ(ReadFile(PRODUCT_TYPE_FILE), "IPC484");
    struct stat st;
    ASSERT_EQ(stat(PRODUCT_TYPE_FILE, &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: writable by the
    // owner, readable by everyone.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Only the file itself is left in /tmp (no temporary file).
    for (const std::string& n : TmpEntries()) EXPECT_EQ(n.find("product_type.txt."), std::string::npos) << n;

    // The child starts with a copy of the parent's memory, including the stored type. It clears
    // that type so that the answer has to be found without it, and reports through its exit code,
    // because a failed expectation in the child would not reach the parent's results. _exit skips
    // the exit handlers and the flushing of output buffers inherited from the parent.
    pid_t pid = fork();
    if (pid == 0) {
        sn_set_product_type(0);  // a process that never saw the identity
        _exit(product_type_read() == 1156 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WIFEXITED comes first because the exit code has a meaning only if the child ended normally
    // and not by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// For a type without a row, detection writes the identity name and returns the type. A reader of
// the file cannot turn that name back into 45000 and gets the default 1.
TEST(ProductTypeDetect, IdentityNameOfMissingModel) {
    sn_set_product_type(45000);
    sn_set_device_type_name("OEM45000");
    EXPECT_EQ(product_type_detect(), 45000);
    EXPECT_EQ(ReadFile(PRODUCT_TYPE_FILE), "OEM45000");
    EXPECT_EQ(product_type_read(), 1);  // not in the table
}

TEST(ProductTypeDetect, NoIdentityReportsAndWritesNothing) {
    int type = 0;
    std::string out = Said([&] { type = product_type_detect(); });
    EXPECT_EQ(type, -1);
    EXPECT_NE(out.find("]Unknown device type from encrypt.\n"), std::string::npos);
    // Failure must leave no type file behind, not even an empty one.
    EXPECT_NE(access(PRODUCT_TYPE_FILE, F_OK), 0);
}

// The type file's path starts out as a symbolic link to another file. Detection has to put a new
// regular file in place of the link, so the target keeps its text.
TEST(ProductTypeDetect, ReplacesALinkInsteadOfWritingThroughIt) {
    WriteFile("/tmp/victim", "keep");
    ASSERT_EQ(symlink("/tmp/victim", PRODUCT_TYPE_FILE), 0);
    sn_set_product_type(1027);
    EXPECT_EQ(product_type_detect(), 1027);
    EXPECT_EQ(ReadFile("/tmp/victim"), "keep");
    struct stat st;
    // lstat looks at the path itself; stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(lstat(PRODUCT_TYPE_FILE, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(PRODUCT_TYPE_FILE), "IPC403");
}

// One process reads the file in a loop while the other replaces it 2000 times. The two contents
// differ in length and letters, so an empty, cut or mixed read equals neither of them.
TEST(ProductTypeDetect, ReadersNeverSeeAPartialName) {
    const std::string a(31, 'A');
    const std::string b = "B";
    // The first write comes before the fork, so the reader finds a file from its first pass on.
    ASSERT_EQ(camcore::ReplaceFileAtomic(PRODUCT_TYPE_FILE, a, 0644), camcore::FileWrite::kOk);
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // The child must close its own copy of the write end. While that stayed open, read would
        // not report end of file and the loop would not finish.
        close(pipefd[1]);
        // Read until the writer closes its end; every read must be whole.
        int bad = 0;
        // Without blocking, read returns -1 while the parent still holds the write end and 0 once
        // it is closed, so checking for the end doesn't hold up the file reads.
        fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
        for (;;) {
            std::string got = ReadFile(PRODUCT_TYPE_FILE);
            if (got != a && got != b) ++bad;
            char c;
            ssize_t n = read(pipefd[0], &c, 1);
            if (n == 0) break;
        }
        _exit(bad == 0 ? 0 : 1);
    }
    close(pipefd[0]);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(camcore::ReplaceFileAtomic(PRODUCT_TYPE_FILE, i % 2 ? a : b, 0644), camcore::FileWrite::kOk);
    // Closing the write end tells the reader to stop. It has to come before waitpid, otherwise
    // parent and child would wait for each other.
    close(pipefd[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// ---- serial number -------------------------------------------------------------

TEST(SerialNumber, NoIdentityFails) {
    char text[DEVICE_SN_TEXT_SIZE] = "x";
    EXPECT_EQ(GetSN(text), -1);
    EXPECT_STREQ(text, "");
    uint8_t bytes[DEVICE_SN_SIZE];
    EXPECT_EQ(sn_get_serial(bytes), -1);
}

TEST(SerialNumber, UpperCaseHexCachedAfterFirstSuccess) {
    // Eight bytes become sixteen digits. 0x00 and 0x09 check that the leading zero is kept, and
    // 0x1a that letters come out in upper case.
    const uint8_t sn[DEVICE_SN_SIZE] = {0x00, 0x1a, 0xbc, 0xde, 0xf0, 0x09, 0x7f, 0xff};
    ASSERT_EQ(sn_set_serial(sn), 0);
    char text[DEVICE_SN_TEXT_SIZE];
    EXPECT_EQ(GetSN(text), 0);
    EXPECT_STREQ(text, "001ABCDEF0097FFF");
    const uint8_t other[DEVICE_SN_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8};
    sn_set_serial(other);
    // The text stays that of the first serial, although a second one has been set. sn_get_serial
    // below returns the new bytes, so the two getters can differ after a change.
    EXPECT_EQ(GetSN(text), 0);
    EXPECT_STREQ(text, "001ABCDEF0097FFF");
    uint8_t back[DEVICE_SN_SIZE];
    EXPECT_EQ(sn_get_serial(back), 0);
    EXPECT_EQ(memcmp(back, other, sizeof back), 0);
}

// ---- firmware version text -------------------------------------------------------

struct FsVersionCase {
    // The input and the two sizes passed to the parser, then the expected result. The sizes are
    // what the parser is told, not the real length of the test's buffers.
    const char* text;
    int name_size;
    int version_size;
    int result;
    const char* name;
    const char* version;
};

void PrintTo(const FsVersionCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" " << c.name_size << " " << c.version_size;
}

class ParseFsVersion : public testing::TestWithParam<FsVersionCase> {};

TEST_P(ParseFsVersion, SplitsNameAndVersion) {
    const FsVersionCase& c = GetParam();
    char name[64];
    char version[64];
    // The marker text tells an output that was left alone from one that was set to an empty
    // string.
    strcpy(name, "untouched");
    strcpy(version, "untouched");
    EXPECT_EQ(parseFsVersion(c.text, name, c.name_size, version, c.version_size), c.result);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(version, c.version);
}

// A size has to cover the text and its NUL: IPC484 and V5.2.1 have six characters, so 7 is enough
// and 6 is not. An output that doesn't fit is left alone, the other is still filled, and the
// result stays 0. The name ends before the first " V" and the version at the next blank, so "Cam
// V2 V3 build x" gives Cam and V2. Without the V or the build part the result is -1 and neither
// output changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFsVersion,
    testing::Values(
        FsVersionCase{"IPC484 V5.2.1 build 20240101", 64, 64, 0, "IPC484", "V5.2.1"},
        FsVersionCase{"IPC484 V5.2.1 build ", 64, 64, 0, "IPC484", "V5.2.1"},
        FsVersionCase{"Cam V2 V3 build x", 64, 64, 0, "Cam", "V2"},
        FsVersionCase{"IPC484 V5.2.1 build 1", 7, 7, 0, "IPC484", "V5.2.1"},
        FsVersionCase{"IPC484 V5.2.1 build 1", 6, 6, 0, "untouched", "untouched"},
        FsVersionCase{"IPC484 V5.2.1 build 1", 6, 64, 0, "untouched", "V5.2.1"},
        FsVersionCase{"IPC484 V5.2.1 build 1", 64, 6, 0, "IPC484", "untouched"},
        FsVersionCase{" V1 build 2", 64, 64, 0, "", "V1"},
        FsVersionCase{"IPC484 V build 1", 64, 64, 0, "IPC484", "V"},
        FsVersionCase{"IPC484 V5.2.1", 64, 64, -1, "untouched", "untouched"},
        FsVersionCase{"IPC484 5.2.1 build 1", 64, 64, -1, "untouched", "untouched"},
        FsVersionCase{"", 64, 64, -1, "untouched", "untouched"}));

TEST(ParseFsVersionNull, NullTextFails) {
    char n[8], v[8];
    EXPECT_EQ(parseFsVersion(nullptr, n, 8, v, 8), -1);
    // Null outputs with size 0 are allowed, so a caller can use the function just to check the
    // form of a text.
    EXPECT_EQ(parseFsVersion("A V1 build 2", nullptr, 0, nullptr, 0), 0);
}

// ---- 3G/4G data card --------------------------------------------------------------

class DataCard : public testing::TestWithParam<int> {};

TEST_P(DataCard, CellularProductsHaveTheU6100) {
    // The card is derived from the product name in the type file, so the file must be written
    // before the first query.
    WriteFile(PRODUCT_TYPE_FILE, NameOf(GetParam()));
    char vendor[16], product[16];
    EXPECT_EQ(g3_get_vendor_product(vendor, product), 0);
    EXPECT_STREQ(vendor, "1c9e");
    EXPECT_STREQ(product, "9603");
    // The module query fills the caller's buffers itself and returns the type from the module
    // list.
    std::string out = Said([&] { EXPECT_EQ(g3_get_module_type(vendor, product), 20); });
    EXPECT_NE(out.find("]vendor: [1c9e], prod: [9603]\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("]module: U6100, vendor: LONGSUNG\n\n"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Products, DataCard, testing::Values(4098, 4099));

TEST(DataCardOther, OtherProductsHaveNoCard) {
    WriteFile(PRODUCT_TYPE_FILE, NameOf(1027));
    char vendor[16] = "", product[16] = "";
    EXPECT_EQ(g3_get_vendor_product(vendor, product), -1);
    // The -1 from the vendor and product lookup is passed on as the result and also appears in the
    // message.
    std::string out = Said([&] { EXPECT_EQ(g3_get_module_type(vendor, product), -1); });
    EXPECT_NE(out.find("]failed -1 to get 3g data card vendor and prod id!\n\n"), std::string::npos);
}

TEST(DataCardOther, TypeComesFromTheListAndUnknownCardsAreType20) {
    WriteFile(PRODUCT_TYPE_FILE, NameOf(4098));
    // The entry's own type equals the fallback of 20, so it is changed to 33 first to prove that
    // the list is consulted. Changing the product id then leaves no matching entry, and the
    // fallback 20 appears. Null buffers are accepted in both calls.
    g_g3_module_list[1].type = 33;
    EXPECT_EQ(g3_get_module_type(nullptr, nullptr), 33);
    g_g3_module_list[1].product = "0000";
    EXPECT_EQ(g3_get_module_type(nullptr, nullptr), 20);
    int n = 0;
    while (g_g3_module_list[n].vendor) ++n;
    // The list ends at an entry with a null vendor, and that end marker is not counted.
    EXPECT_EQ(n, 4);
}
