// The package tool against the reference builder, and the optional
// signature checked with the openssl command.
#include <unistd.h>

#include "fw_support.h"

using camtest::ReadFile;
using camtest::WriteFile;
using namespace fwtest;

namespace {

// Runs fwpack with the arguments; its exit code, with what it printed in *out.
int RunFwpack(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::string cmd;
    // The single quotes keep a version text with spaces together as one argument. An argument must
    // therefore not contain a single quote itself.
    for (const auto& a : camtest::ToolCommand(camtest::ToolPath("fwpack"), args)) cmd += "'" + a + "' ";
    // The order of the redirections matters: 2>&1 has to follow the file, so that error messages
    // land in it too.
    const int rc = Sh(cmd + "> /tmp/fwpack.out 2>&1");
    if (out != nullptr) *out = ReadFile("/tmp/fwpack.out");
    // system gives a wait status, in which exit code 1 reads as 256, so it is decoded here. A run
    // ended by a signal yields -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Names the part files RefPackage leaves in /tmp/src, so it is of use only after that has run. The
// versions are RefPackage's defaults, which is what makes the two packages comparable.
std::vector<std::string> BuildArgs(const std::string& out) {
    return {"build", "-o", out, "--kernel", "/tmp/src/kernel", "--kernel-version", kKernelVersion,
            "--fs", "/tmp/src/fs", "--fs-version", kFsVersion, "--uboot", "/tmp/src/uboot",
            "--tgz", "/tmp/src/tgz", "--oem", "/tmp/src/oem"};
}

// Building ref_ also leaves the part files the tool reads as its input.
class Tool : public testing::Test {
protected:
    void SetUp() override {
        UseDevice();
        ref_ = RefPackage(AllParts());
    }
    std::string ref_;
};

TEST_F(Tool, BuildsTheReferencePackageByteForByte) {
    ASSERT_EQ(RunFwpack(BuildArgs("/tmp/tool.bin")), 0);
    EXPECT_TRUE(ReadFile("/tmp/tool.bin") == ReadFile(ref_));
    EXPECT_EQ(CheckFirmwareFile("/tmp/tool.bin", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    std::string out;
    EXPECT_EQ(RunFwpack({"verify", "/tmp/tool.bin"}, &out), 0);
    EXPECT_NE(out.find("/tmp/tool.bin: valid"), std::string::npos) << out;
    EXPECT_EQ(RunFwpack({"verify", "/tmp/tool.bin", "--device"}, &out), 1);  // no device identity in the tool
    EXPECT_NE(out.find("Unknown device type."), std::string::npos) << out;
    EXPECT_EQ(RunFwpack({"show", "/tmp/tool.bin"}, &out), 0);
    EXPECT_NE(out.find("fs_version_info     \tIPC301_V2.1.0 build 20260101"), std::string::npos) << out;
    // Only some parts.
    ASSERT_EQ(RunFwpack({"build", "-o", "/tmp/k.bin", "--kernel", "/tmp/src/kernel"}), 0);
    Parts k;
    // RefPackage skips empty parts, and the empty version texts match the tool call above, which
    // passes none.
    k.kernel = AllParts().kernel;
    EXPECT_TRUE(ReadFile("/tmp/k.bin") == ReadFile(RefPackage(k, "kref.bin", "", "")));
}

TEST_F(Tool, SplitGivesBackEveryPart) {
    mkdir("/tmp/out", 0755);
    ASSERT_EQ(RunFwpack({"split", ref_, "/tmp/out"}), 0);
    const std::pair<const char*, const char*> pairs[] = {{"kernel.img", "kernel"}, {"fs.img", "fs"},
                                                        {"uboot.bin", "uboot"},   {"app.tgz", "tgz"},
                                                        {"oem.tgz", "oem"}};
    // cmp exits with 0 only when content and length both agree.
    for (const auto& [out, src] : pairs)
        EXPECT_EQ(Sh(std::string("cmp /tmp/out/") + out + " /tmp/src/" + src), 0) << out;
}

TEST_F(Tool, VerifyRejectsBrokenPackagesWithTheReason) {
    const std::string good = ReadFile(ref_);
    struct Row {
        const char* says;
        std::string pkg;
    };
    std::vector<Row> rows;
    rows.push_back({"crc error", good});
    // Byte 700 lies in the header and is not resealed, so the header CRC fails.
    rows.back().pkg[700] ^= 1;
    rows.push_back({"part 2 crc error", good});
    // Damages the part's data and leaves the header intact, so the error must come from the CRC of
    // that part.
    rows.back().pkg[HeaderOf(good).fs_start + 5] ^= 1;
    rows.push_back({"size error(header->file_size = ", good.substr(0, good.size() - 1)});
    // 100 bytes are less than a header, so reading it fails before any field can be checked.
    rows.push_back({"read error", good.substr(0, 100)});
    for (const Row& r : rows) {
        WriteFile("/tmp/bad.bin", r.pkg);
        std::string out;
        EXPECT_EQ(RunFwpack({"verify", "/tmp/bad.bin"}, &out), 1) << r.says;
        EXPECT_NE(out.find(r.says), std::string::npos) << out;
        EXPECT_NE(out.find("/tmp/bad.bin: INVALID"), std::string::npos) << out;
    }
    std::string out;
    EXPECT_EQ(RunFwpack({"build", "-o", "/tmp/x.bin", "--kernel", "/tmp/none"}, &out), 1);
    // A failed build must not leave an output file behind.
    EXPECT_EQ(access("/tmp/x.bin", F_OK), -1);
    // Exit code 2 marks bad arguments, such as a version of 256 characters or an unknown command;
    // 1 marks a failed operation.
    EXPECT_EQ(RunFwpack({"build", "-o", "/tmp/x.bin", "--fs-version", std::string(256, 'v')}), 2);
    EXPECT_EQ(RunFwpack({"frobnicate", "x"}), 2);
}

// Adds a fresh key pair to the Tool set-up and puts the public half where the library looks for
// it. The base SetUp has to be called by hand, because this one overrides it.
class Signed : public Tool {
protected:
    void SetUp() override {
        Tool::SetUp();
        ASSERT_EQ(Sh("openssl genpkey -algorithm ed25519 -out /tmp/priv.pem 2>/dev/null"), 0);
        mkdir("/etc/camcore", 0755);
        ASSERT_EQ(Sh("openssl pkey -in /tmp/priv.pem -pubout -out " FIRMWARE_PUBKEY_FILE), 0);
    }
    static int Check(const std::string& path) {
        return CheckFirmwareFile(path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(Signed, APublicKeyMakesTheSignatureRequired) {
    EXPECT_EQ(FirmwareSignatureRequired(), 1);
    std::vector<std::string> args = BuildArgs("/tmp/s.bin");
    // The signature goes to a file of its own, named after the package with .sig added.
    args.insert(args.end(), {"--sign", "/tmp/priv.pem"});
    ASSERT_EQ(RunFwpack(args), 0);
    // The signature is Ed25519 over the SHA-256 of the package, as openssl
    // checks it.
    EXPECT_EQ(Sh("openssl dgst -sha256 -binary /tmp/s.bin > /tmp/s.sha && openssl pkeyutl -verify -pubin -inkey "
                 FIRMWARE_PUBKEY_FILE " -rawin -in /tmp/s.sha -sigfile /tmp/s.bin.sig > /dev/null"),
              0);
    EXPECT_EQ(Check("/tmp/s.bin"), 0);
    EXPECT_EQ(Check(ref_), -1);  // unsigned
    // A signature of other bytes (a re-sealed header), or by another key,
    // is refused.
    const std::string sig = ReadFile("/tmp/s.bin.sig");
    std::string pkg = ReadFile("/tmp/s.bin");
    pkg[1500] ^= 1;  // reserved
    // With the header CRC right again the package passes CheckFirmwareParts, which leaves the
    // signature as the one thing that can refuse it.
    Reseal(&pkg);
    WriteFile("/tmp/t.bin", pkg);
    WriteFile("/tmp/t.bin.sig", sig);
    EXPECT_EQ(CheckFirmwareParts("/tmp/t.bin", nullptr), 0);
    EXPECT_EQ(Check("/tmp/t.bin"), -1);
    ASSERT_EQ(Sh("openssl genpkey -algorithm ed25519 -out /tmp/other.pem 2>/dev/null && openssl pkeyutl -sign -inkey "
                 "/tmp/other.pem -rawin -in /tmp/s.sha -out /tmp/s.bin.sig"),
              0);
    EXPECT_EQ(Check("/tmp/s.bin"), -1);
    // Putting the first signature back makes the same file pass, so the refusal above was due to
    // the key. The buffer check below reads this file again.
    WriteFile("/tmp/s.bin.sig", sig);
    EXPECT_EQ(Check("/tmp/s.bin"), 0);

    // The buffer form expects the signature right behind the package. The one made for s.bin fits
    // ref_, since both are built from the same parts and versions and are identical.
    const std::string good = ReadFile(ref_) + ReadFile("/tmp/s.bin.sig");
    const auto* b = reinterpret_cast<const uint8_t*>(good.data());
    // The length without the signature: the same bytes, now unsigned, must be refused.
    const int plain = static_cast<int>(good.size()) - FIRMWARE_SIG_SIZE;
    EXPECT_EQ(CheckFirmwareBuf(b, static_cast<int>(good.size()), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(CheckFirmwareBuf(b, plain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    // A key file that can't be parsed must not turn the check off; the unsigned package is still
    // refused.
    WriteFile(FIRMWARE_PUBKEY_FILE, "not a key");
    EXPECT_EQ(Check(ref_), -1);
    // Removing the file lifts the requirement, and the unsigned package passes again.
    unlink(FIRMWARE_PUBKEY_FILE);
    EXPECT_EQ(FirmwareSignatureRequired(), 0);
    EXPECT_EQ(Check(ref_), 0);
}

}  // namespace
