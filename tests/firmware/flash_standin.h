// A flash device for the tests, inside the test's own mount namespace.
//
// Install() puts a tmpfs over /dev (the host's null, zero, urandom, tty
// and pts are bound back), a regular file at /dev/watchdog, and a /proc
// whose entries point into a fresh proc mount beside a "/proc/mtd" that the
// test lays out.  AddPartition() makes "/dev/mtd<N>" and "/dev/mtdblock<N>"
// (one file, two names, as one flash seen through two drivers).
//
// This program answers the ioctls the library makes on those paths
// (MEMGETINFO, MEMERASE, BLKBSZGET, BLKGETSIZE, the watchdog's), and
// write() on "/dev/mtd<N>" behaves like NOR: it can only clear bits, so a
// page written without an erase comes back wrong and is recorded.  Every
// erase and write is recorded; faults can be set per partition.
//
// "/bin/busybox" becomes a stand-in whose flash_eraseall, flashcp and
// nandwrite act on the same files with the same rules and record their
// calls like the sandbox's stand-ins.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace fwtest {

struct FlashEvent {
    enum Kind { kErase, kWrite, kUnerased } kind;
    int mtd;           // partition number
    uint64_t offset;   // byte address in the partition
    uint64_t length;
    bool block;        // through /dev/mtdblock<N>
};

struct Partition {
    int index;
    uint32_t size;
    uint32_t erasesize;
    std::string name;  // the name in /proc/mtd
};

// Once per test, before anything opens the devices.
void Install();
// Creates the partition erased (0xFF) and rewrites /proc/mtd.
void AddPartition(const Partition& p);
// The NOR layout of the partition map: mtd0 SN (128 KB), mtd1 kernel,
// mtd2 file system, mtd3 boot loader with its environment (128 KB), mtd4
// data, mtd5 OEM.
void AddNorLayout();
// The SPI NAND layout: mtd3 boot loader, mtd4 its backup, mtd5 environment
// (256 KB), mtd6..mtd10.
void AddNandLayout();

std::string DevPath(int index);    // "/dev/mtd<N>"
std::string BlockPath(int index);  // "/dev/mtdblock<N>"
std::string Contents(int index);
void SetContents(int index, const std::string& bytes);

std::vector<FlashEvent> Events();
void ClearEvents();
int WatchdogFeeds();

// Faults: the erase of block `block` fails; a write touching byte `offset`
// fails; the byte at `offset` reads back changed after the next write.
void FailErase(int index, int block);
void FailWrite(int index, uint64_t offset);
void CorruptAfterWrite(int index, uint64_t offset);
void ClearFaults();

// The busybox stand-in fails its next `count` calls of `tool`.
void FailTool(const std::string& tool, int count);

}  // namespace fwtest
