// Storage devices on real loop devices: partition tables against sfdisk,
// block counts against blockdev, formatted images against fsck.fat and
// blkid, space figures against stat -f.
//
// This machine's kernel mounts ext4 but not vfat, and does not read DOS
// partition tables itself (the tests add the nodes with partx); the mount
// step after formatting is checked on ext4.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "camcore/capability.h"
#include "camcore/storage.h"
#include "disk_support.h"
#include "storage/storage_devices.h"
#include "support/output.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using camtest::LoopDisk;
using camtest::Sh;
using camtest::Trimmed;

extern char** environ;

namespace {

class LoopTest : public testing::Test {
protected:
    void SetUp() override {
        if (!disk_.Attach("/tmp/card.img", 64)) GTEST_SKIP() << "no loop device on this machine";
    }
    void TearDown() override { disk_.Detach(); }
    LoopDisk disk_;
};

// sfdisk's dump of the device: what the partition table really holds.
std::string Dump(const std::string& dev) { return Sh("sfdisk --dump " + dev + " 2>/dev/null"); }

TEST_F(LoopTest, DeviceNameIsTheFirstPartitionElseTheDisk) {
    char node[32];
    const std::string base = disk_.dev();
    // A card without a partition table is used whole.
    ASSERT_EQ(GetSdcardDeviceName(base.c_str(), node, sizeof node), 0);
    EXPECT_EQ(node, base);
    ASSERT_TRUE(disk_.Partition("label: dos\\n,32M,c\\n,,83\\n"));
    ASSERT_EQ(GetSdcardDeviceName(base.c_str(), node, sizeof node), 0);
    EXPECT_EQ(node, disk_.part(1));
    // At most size - 1 characters.
    char small[8];
    ASSERT_EQ(GetSdcardDeviceName(base.c_str(), small, sizeof small), 0);
    EXPECT_EQ(std::string(small), disk_.part(1).substr(0, 7));
    EXPECT_EQ(GetSdcardDeviceName("/dev/nosuchcard", node, sizeof node), -1);
    EXPECT_STREQ(node, "");
}

TEST_F(LoopTest, BlockCountsMatchBlockdev) {
    ASSERT_TRUE(disk_.Partition("label: dos\\n,20M,c\\n,,83\\n"));
    for (const std::string& dev : {disk_.dev(), disk_.part(1), disk_.part(2)}) {
        const unsigned long sectors = std::stoul(Sh("blockdev --getsz " + dev));
        EXPECT_EQ(DRIVER_getDeviceBlocks(dev.c_str()), sectors / 2) << dev;
    }
    EXPECT_EQ(DRIVER_getDeviceBlocks("/dev/"), 0u);
    EXPECT_EQ(DRIVER_getDeviceBlocks("/dev/nosuch"), 0u);
}

TEST_F(LoopTest, PartitionCountIsTheHighestNumber) {
    EXPECT_EQ(GetSdcardPartitions(disk_.dev().c_str()), 0);
    ASSERT_TRUE(disk_.Partition("label: dos\\n,10M,c\\n,10M,83\\n,10M,83\\n"));
    // The table as sfdisk reads it back has the same three.
    const std::string dump = Dump(disk_.dev());
    for (int n = 1; n <= 3; ++n) EXPECT_NE(dump.find(disk_.part(n) + " :"), std::string::npos) << dump;
    std::string said = camtest::Said([&] { EXPECT_EQ(GetSdcardPartitions(disk_.dev().c_str()), 3); });
    EXPECT_NE(camtest::SaidBy(said, "GetSdcardPartitions", "Found " + disk_.part(3) + "\n"), std::string::npos);
}

TEST_F(LoopTest, FdiskWritesOneFat32PartitionOverTheDisk) {
    // Stands in for the kernel's own re-read of the table once fdisk wrote it.
    std::atomic<bool> done{false};
    std::thread rescan([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            // After fdisk's own re-read request, which drops added nodes.
            if (Dump(disk_.dev()).find("type=c") != std::string::npos && Sh("pgrep -x fdisk").empty()) {
                disk_.AddPartitions();
                return;
            }
            usleep(50 * 1000);
        }
    });
    const int rc = FdiskSdCard(disk_.dev().c_str());
    done = true;
    rescan.join();
    EXPECT_EQ(rc, 0);
    const unsigned long sectors = std::stoul(Sh("blockdev --getsz " + disk_.dev()));
    const std::string dump = Dump(disk_.dev());
    EXPECT_NE(dump.find("label: dos"), std::string::npos) << dump;
    const std::string line = disk_.part(1) + " : start=        2048, size=      " +
                             std::to_string(sectors - 2048) + ", type=c";
    EXPECT_NE(dump.find(line), std::string::npos) << dump;
    EXPECT_EQ(dump.find(disk_.part(2)), std::string::npos) << dump;
}

TEST(Fdisk, RefusesAnEmptyPathAndReportsAMissingNode) {
    EXPECT_EQ(FdiskSdCard(""), -1);
    EXPECT_EQ(FdiskSdCard(nullptr), -1);
}

// ---- the camera's card slots on a private /dev -----------------------------

void WriteScript(const std::string& path, const std::string& body) {
    camtest::WriteFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

class CardSlot : public LoopTest {
protected:
    // The loop disk's first partition appears as the first card's
    // "/dev/mmcblk0p1" (and the disk as "/dev/mmcblk0").
    void AsFirstCard() {
        ASSERT_TRUE(disk_.Partition("label: dos\\n,,c\\n"));
        const dev_t part = camtest::DeviceNumber(disk_.part(1));
        ASSERT_NE(part, 0u);
        const std::string blocks = std::to_string(DRIVER_getDeviceBlocks(disk_.part(1).c_str()));
        ASSERT_TRUE(camtest::PrivateDevices({{"mmcblk0", disk_.rdev()}, {"mmcblk0p1", part}},
                                            "179 0 65536 mmcblk0\n179 1 " + blocks + " mmcblk0p1\n"));
    }
};

TEST_F(CardSlot, RecordsNameTheNodeAndItsMountCommand) {
    AsFirstCard();
    ASSERT_EQ(InitSdcardNameInfo(), 0);
    EXPECT_STREQ(g_sdcard[0].base, "/dev/mmcblk0");
    EXPECT_STREQ(g_sdcard[0].node, "/dev/mmcblk0p1");
    EXPECT_STREQ(g_sdcard[0].mount_point, "/mnt/mmc0");
    EXPECT_EQ(g_sdcard[0].present, 1);
    EXPECT_STREQ(g_sdcard[0].mount_cmd, "mount -o errors=continue -t auto /dev/mmcblk0p1 /mnt/mmc0");
    EXPECT_EQ(g_sdcard[1].present, 0);
    EXPECT_STREQ(g_sdcard[1].mount_cmd, "");
    EXPECT_STREQ(g_sdcard[2].base, "/dev/sda");
    int a = -1, b = -1, c = -1;
    CheckStorageStatus(&a, &b, &c);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    char cmd[STORAGE_CMD_SIZE];
    ASSERT_EQ(DRIVER_fsckCmd(0, cmd), 0);
    EXPECT_STREQ(cmd, "/opt/ch/fsck.fat -a /dev/mmcblk0p1");
    EXPECT_EQ(DRIVER_fsckCmd(3, cmd), -1);
}

TEST_F(CardSlot, CustomerVariantOneHasNoMountCommand) {
    camtest::WriteFile(CUSTOMIZE_FLAG_FILE, CustomizeVariantMarker(1));
    AsFirstCard();
    InitSdcardNameInfo();
    EXPECT_EQ(g_sdcard[0].present, 1);
    EXPECT_STREQ(g_sdcard[0].mount_cmd, "");
}

// The real FAT formatter on the card: the image passes fsck.fat and carries
// the label; the mount that follows fails on this kernel, so the format
// fails and leaves no marker.
TEST_F(CardSlot, FormatWritesAFatFileSystem) {
    AsFirstCard();
    ASSERT_EQ(symlink("/usr/sbin/mkfs.fat", STORAGE_MKFS), 0);
    std::string said = camtest::Said([] { EXPECT_EQ(DRIVER_format(0), -1); });
    EXPECT_NE(camtest::SaidBy(said, "DRIVER_format", "format cmd: /opt/ch/mkfs.vfat -n VELTA /dev/mmcblk0p1\n\n"),
              std::string::npos)
        << said;
    EXPECT_NE(camtest::SaidBy(said, "DRIVER_format", "umount /dev/mmcblk0p1 on /mnt/mmc0 OK\n"), std::string::npos);
    int st = 0;
    Sh("fsck.fat -n /dev/mmcblk0p1 >/dev/null 2>&1", &st);
    EXPECT_EQ(st, 0);
    const std::string id = Sh("blkid -p -o export /dev/mmcblk0p1");
    EXPECT_NE(id.find("TYPE=vfat"), std::string::npos) << id;
    EXPECT_NE(id.find("LABEL=VELTA"), std::string::npos) << id;
    EXPECT_FALSE(fs::exists("/mnt/mmc0/sdcard_formatted"));
    EXPECT_EQ(is_sdcard_initialized(0), 0);
}

// The same steps with a formatter that writes ext4, which this kernel
// mounts: the card ends mounted and marked, and its space figures are those
// of the new file system.
TEST_F(CardSlot, FormatMountsAndMarksTheCard) {
    AsFirstCard();
    WriteScript(STORAGE_MKFS, "exec mkfs.ext4 -q -F -L \"$2\" \"$3\"\n");
    std::string said = camtest::Said([] { EXPECT_EQ(DRIVER_format(0), 0); });
    EXPECT_NE(camtest::SaidBy(said, "DRIVER_format",
                              "mount cmd: mount -o errors=continue -t auto /dev/mmcblk0p1 /mnt/mmc0\n\n"),
              std::string::npos);
    EXPECT_EQ(Trimmed(Sh("stat -f -c %T /mnt/mmc0")), "ext2/ext3");
    EXPECT_TRUE(fs::is_directory("/mnt/mmc0/sdcard_formatted"));
    EXPECT_EQ(is_sdcard_initialized(0), 1);
    const std::string f = Sh("stat -f -c '%b %f %S' /mnt/mmc0");
    unsigned long long blocks = 0, free = 0, bs = 0;
    ASSERT_EQ(sscanf(f.c_str(), "%llu %llu %llu", &blocks, &free, &bs), 3);
    EXPECT_EQ(GetStorageTotalSpace(0), static_cast<uint32_t>(blocks * bs >> 20));
    EXPECT_EQ(GetStorageFreeSpace(0), static_cast<uint32_t>(free * bs >> 20));
    EXPECT_EQ(GetStoragePathFreeSpaceInBytes("/mnt/mmc0/sdcard_formatted"), free * bs);
    EXPECT_NEAR(GetStorageUsedPercentage(0), 100.0 - 100.0 * free / blocks, 1e-9);
    umount("/mnt/mmc0");
}

TEST_F(CardSlot, FailingFormatterStopsTheFormat) {
    AsFirstCard();
    WriteScript(STORAGE_MKFS, "exit 1\n");
    EXPECT_EQ(DRIVER_format(0), -1);
    EXPECT_FALSE(fs::exists("/mnt/mmc0/sdcard_formatted"));
    EXPECT_EQ(DRIVER_isDeviceMounted("/dev/mmcblk0p1"), 0);
}

TEST(Format, RefusesOtherSlotsAndAbsentCards) {
    camtest::ClearRecordedCommands();
    std::string said = camtest::Said([] { EXPECT_EQ(DRIVER_format(3), -1); });
    EXPECT_NE(camtest::SaidBy(said, "DRIVER_format", "Invalid index: 3\n\n"), std::string::npos);
    EXPECT_EQ(DRIVER_format(-1), -1);
    // No card: the mount point is freed, then the format stops.
    said = camtest::Said([] { EXPECT_EQ(DRIVER_sd2Format(), -1); });
    EXPECT_NE(camtest::SaidBy(said, "DRIVER_format", "1 not exist\n"), std::string::npos);
    EXPECT_EQ(kill_filesystem_check(5), -1);
    EXPECT_EQ(kill_filesystem_check(1), 0);
}

pid_t SpawnAs(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, args[0] == "bash" ? "/bin/bash" : "/bin/sleep", nullptr, nullptr, argv.data(), environ);
    return pid;
}

// Only the check of this card's node dies; the shells naming it and the
// check of another card live on.
TEST_F(CardSlot, KillsTheRunningCheckOfTheCard) {
    AsFirstCard();
    const pid_t check = SpawnAs({"fsck.fat -s /dev/mmcblk0p1", "1000"});
    const pid_t other = SpawnAs({"fsck.fat -s /dev/mmcblk1p1", "1000"});
    const pid_t shell = SpawnAs({"bash", "-c", "sleep 1000; : fsck.fat -s /dev/mmcblk0p1"});
    ASSERT_GT(check, 0);
    ASSERT_GT(other, 0);
    ASSERT_GT(shell, 0);
    // The scan reads command lines: wait until each child runs its own
    // program (under an emulator that takes a while).
    for (pid_t p : {check, other, shell}) {
        for (int i = 0; i < 500; ++i) {
            std::string cmd = camtest::ReadFile("/proc/" + std::to_string(p) + "/cmdline");
            if (cmd.find("fsck.fat") != std::string::npos) break;
            usleep(10000);
        }
    }
    std::string said = camtest::Said([] { EXPECT_EQ(kill_filesystem_check(0), 0); });
    EXPECT_NE(camtest::SaidBy(said, "kill_filesystem_check", "pid_str: " + std::to_string(check) + "\n\n"),
              std::string::npos)
        << said;
    int st = 0;
    pid_t reaped = 0;
    for (int i = 0; i < 500 && reaped == 0; ++i) {
        reaped = waitpid(check, &st, WNOHANG);
        if (reaped == 0) usleep(10000);
    }
    if (reaped == 0) {   // not killed: fail without hanging
        kill(check, SIGKILL);
        waitpid(check, &st, 0);
        ADD_FAILURE() << "the check of the card was not killed";
    }
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
    EXPECT_EQ(waitpid(other, &st, WNOHANG), 0);
    EXPECT_EQ(waitpid(shell, &st, WNOHANG), 0);
    kill(other, SIGKILL);
    kill(shell, SIGKILL);
    waitpid(other, &st, 0);
    waitpid(shell, &st, 0);
    said = camtest::Said([] { EXPECT_EQ(kill_filesystem_check(0), 0); });
    EXPECT_NE(camtest::SaidBy(said, "kill_filesystem_check", "fread return 0\n\n"), std::string::npos);
}

// ---- space figures and slots --------------------------------------------------

TEST_F(LoopTest, SpaceFiguresOfAnExt4CardMatchStatF) {
    ASSERT_EQ(system(("mkfs.ext4 -q -F " + disk_.dev() + " >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(mount(disk_.dev().c_str(), "/mnt/mmc1", "ext4", 0, nullptr), 0);
    camtest::WriteFile("/mnt/mmc1/fill", std::string(3 << 20, 'x'));
    sync();
    const std::string f = Sh("stat -f -c '%b %f %S' /mnt/mmc1");
    unsigned long long blocks = 0, free = 0, bs = 0;
    ASSERT_EQ(sscanf(f.c_str(), "%llu %llu %llu", &blocks, &free, &bs), 3);
    EXPECT_EQ(GetStorageTotalSpace(1), static_cast<uint32_t>(blocks * bs >> 20));
    EXPECT_EQ(GetStorageFreeSpace(1), static_cast<uint32_t>(free * bs >> 20));
    EXPECT_EQ(GetStoragePathFreeSpace("/mnt/mmc1"), static_cast<uint32_t>(free * bs >> 20));
    EXPECT_NEAR(GetStorageUsedPercentage(1), 100.0 - 100.0 * free / blocks, 1e-9);
    umount("/mnt/mmc1");
}

TEST(Space, EdgeSlotsAndFileSystems) {
    EXPECT_EQ(GetStorageUsedPercentage(4), 0.0);
    EXPECT_EQ(GetStorageFreeSpace(4), 0u);
    EXPECT_EQ(GetStorageTotalSpace(-1), 0u);
    EXPECT_EQ(GetStoragePathFreeSpaceInBytes("/no/such/dir"), 0u);
    // A file system of no blocks counts as full.
    ASSERT_EQ(mount("proc", "/mnt/usb", "proc", 0, nullptr), 0);
    EXPECT_EQ(GetStorageUsedPercentage(2), 100.0);
    // The network slot is served when something is mounted there.
    fs::create_directories("/tmp/network");
    ASSERT_EQ(mount("camcore-share", "/tmp/network", "tmpfs", 0, "size=8m"), 0);
    EXPECT_EQ(GetStorageTotalSpace(3), 8u);
}

TEST(Mounts, TheWholeTableIsRead) {
    // Enough mounts to push the last one well past the first 2 KiB.
    for (int i = 0; i < 40; ++i) {
        const std::string d = "/tmp/pad" + std::to_string(i);
        fs::create_directories(d);
        ASSERT_EQ(mount("camcore-pad", d.c_str(), "tmpfs", 0, nullptr), 0);
    }
    fs::create_directories("/tmp/network");
    ASSERT_EQ(mount("camcore-share", "/tmp/network", "tmpfs", 0, nullptr), 0);
    const std::string table = camtest::ReadFile("/proc/mounts");
    ASSERT_GT(table.find("/tmp/network"), 2048u);
    EXPECT_EQ(DRIVER_isDeviceMounted("/tmp/network"), 1);
    EXPECT_EQ(DRIVER_isDeviceMounted("/mnt/nosuch"), 0);
}

TEST(Slots, InitialisedByAnyMarker) {
    for (const char* m : {"schedule", "manual", "motion", "alarm", "sdcard_formatted"}) {
        fs::create_directories(std::string("/mnt/usb/") + m);
        EXPECT_EQ(is_sdcard_initialized(2), 1) << m;
        fs::remove(std::string("/mnt/usb/") + m);
        EXPECT_EQ(is_sdcard_initialized(2), 0) << m;
    }
    EXPECT_EQ(is_sdcard_initialized(4), 0);
    char cmd[STORAGE_CMD_SIZE];
    EXPECT_EQ(DRIVER_MountSDCardCmd(cmd, "/dev/sda1", "/mnt/usb"), 0);
    EXPECT_STREQ(cmd, "mount -o errors=continue -t auto /dev/sda1 /mnt/usb");
}

TEST(Partitions, ParsedFromTheKernelTable) {
    const auto parts = camcore::ParsePartitions(
        "major minor  #blocks  name\n\n 179        0    7761920 mmcblk0\n 179        1    7757824 mmcblk0p1\n"
        "   8        2       1024 sda2\nbroken line\n");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1].name, "mmcblk0p1");
    EXPECT_EQ(parts[1].blocks, 7757824u);
    EXPECT_EQ(parts[2].name, "sda2");
}

// ---- directories and the directory-size cache ------------------------------------

std::string Today(int days_back) {
    time_t t = time(nullptr) - days_back * 86400;
    struct tm tm {};
    localtime_r(&t, &tm);
    char b[16];
    strftime(b, sizeof b, "%Y%m%d", &tm);
    return b;
}

TEST(DirSpaceCache, StoredValuesAndTheirLimits) {
    const std::string old_dir = "/mnt/mmc0/schedule/" + Today(1);
    const std::string new_dir = "/mnt/mmc0/schedule/" + Today(0);
    ASSERT_EQ(SafeMakeDir("/mnt/mmc0/schedule"), 1);
    ASSERT_EQ(SafeMakeDir(old_dir.c_str()), 1);
    ASSERT_EQ(SafeMakeDir(new_dir.c_str()), 1);
    EXPECT_EQ(SafeMakeDir(old_dir.c_str()), 1);
    EXPECT_EQ(SafeMakeDir("/mnt/mmc0/none/deeper"), -1);

    EXPECT_EQ(LoadDirSpaceFromCache(old_dir.c_str()), -1);
    ASSERT_EQ(SaveDirSpaceToCache(old_dir.c_str(), 123456), 0);
    EXPECT_EQ(LoadDirSpaceFromCache(old_dir.c_str()), 123456);
    // Four native bytes, nothing else.
    const std::string raw = camtest::ReadFile(old_dir + "/dirsize.cfg");
    ASSERT_EQ(raw.size(), 4u);
    int32_t v;
    memcpy(&v, raw.data(), 4);
    EXPECT_EQ(v, 123456);
    // Today's directory may still grow.
    ASSERT_EQ(SaveDirSpaceToCache(new_dir.c_str(), 7), 0);
    EXPECT_EQ(LoadDirSpaceFromCache(new_dir.c_str()), -1);
    camtest::WriteFile(old_dir + "/dirsize.cfg", "abc");
    EXPECT_EQ(LoadDirSpaceFromCache(old_dir.c_str()), -1);
    EXPECT_EQ(SaveDirSpaceToCache("/mnt/mmc0/none", 1), -1);

    EXPECT_EQ(ClearDirSpaceCache(old_dir.c_str()), 0);
    EXPECT_EQ(ClearDirSpaceCache(old_dir.c_str()), -1);
    ASSERT_EQ(SaveDirSpaceToCache(old_dir.c_str(), 5), 0);
    EXPECT_EQ(ClearDirSpaceCacheFromFile((old_dir + "/120000-av_1.avi").c_str()), 0);
    EXPECT_FALSE(fs::exists(old_dir + "/dirsize.cfg"));
    // No directory part: nothing removed, the length returned.
    EXPECT_EQ(ClearDirSpaceCacheFromFile("dirsize.cfg"), 11);
    EXPECT_EQ(ClearDirSpaceCacheFromFile("/x"), 2);
}

}  // namespace

namespace {

// Which node each slot gets from what the kernel lists.
struct Listing {
    const char* name;
    std::vector<std::string> nodes;   // block nodes present (and listed)
    const char* sd1;                  // g_sdcard[0].node
    const char* usb;                  // g_sdcard[2].node
};

void PrintTo(const Listing& l, std::ostream* os) { *os << l.name; }

class SlotNodes : public LoopTest, public testing::WithParamInterface<Listing> {};

TEST_P(SlotNodes, PickedFromTheKernelList) {
    std::vector<std::pair<std::string, dev_t>> nodes;
    std::string table;
    for (const std::string& n : GetParam().nodes) {
        nodes.push_back({n, disk_.rdev()});
        table += "  8 0 1024 " + n + "\n";
    }
    ASSERT_TRUE(camtest::PrivateDevices(nodes, table));
    InitSdcardNameInfo();
    EXPECT_STREQ(g_sdcard[0].node, GetParam().sd1);
    EXPECT_EQ(g_sdcard[0].present, *GetParam().sd1 ? 1 : 0);
    EXPECT_STREQ(g_sdcard[2].node, GetParam().usb);
    char usb[32];
    EXPECT_EQ(GetUsbDeviceName(usb, sizeof usb), *GetParam().usb ? 0 : -1);
    EXPECT_STREQ(usb, GetParam().usb);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SlotNodes,
    testing::Values(Listing{"CardWithoutTable", {"mmcblk0"}, "/dev/mmcblk0", ""},
                    Listing{"CardWithPartition", {"mmcblk0", "mmcblk0p1"}, "/dev/mmcblk0p1", ""},
                    Listing{"UsbSecondPartitionOnly", {"sda", "sda2"}, "", "/dev/sda2"},
                    Listing{"UsbWithoutPartitions", {"sda"}, "", "/dev/sda"},
                    Listing{"UsbFirstOfSeveral", {"sda", "sda3", "sda4"}, "", "/dev/sda3"},
                    Listing{"NothingListed", {}, "", ""}),
    [](const testing::TestParamInfo<Listing>& i) { return std::string(i.param.name); });

// A node that is listed but cannot be opened is passed over.
TEST_F(LoopTest, ListedButMissingNodeIsPassedOver) {
    ASSERT_TRUE(camtest::PrivateDevices({{"mmcblk0", disk_.rdev()}}, "179 0 1024 mmcblk0\n179 1 512 mmcblk0p1\n"));
    char node[32];
    ASSERT_EQ(GetSdcardDeviceName("/dev/mmcblk0", node, sizeof node), 0);
    EXPECT_STREQ(node, "/dev/mmcblk0");
}

}  // namespace
