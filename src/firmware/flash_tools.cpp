// Whole-partition programming through the busybox flash tools, copied to
// /tmp because the update replaces the file system they live on.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "camcore/firmware.h"
#include "camcore/hwio.h"
#include "camcore/storage.h"
#include "camcore/system.h"
#include "camcore/util.h"
#include "diag/log.h"
#include "util/spawn.h"

namespace {

// Erases and programs a partition by running busybox tools as child processes. FlashNand is the
// general entry and hands SPI NAND over to FlashSpiNAND, which uses nandwrite; otherwise it
// repeats flash_eraseall and flashcp until one round succeeds or the attempts run out. Both paths
// first copy busybox and then link the tool names to that copy, and they share those fixed paths
// in /tmp, so two updates must not run at the same time.
bool Usable(const char* s) { return s != nullptr && s[0] != '\0'; }

// The status is a wait status, not an exit code: a failed start (-1) and death by a signal both
// count as failure.
bool Succeeded(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// The tool's link is made fresh: whatever stood at that path in /tmp
// before (another file, a link elsewhere) is not what we run.
void FreshLink(const char* tool) {
    const std::string link = std::string(FLASH_TOOL_DIR) + "/" + tool;
    // symlink fails when the path already exists, so the old entry has to go first.
    unlink(link.c_str());
    if (symlink(FLASH_TOOL_DIR "/busybox", link.c_str()) != 0)
        CAM_ERR("link %s failed: %s\n\n", link.c_str(), strerror(errno));
}

void CopyBusybox() {
    // Removed first because cp would write through a link standing at this path. The command below
    // spells out /tmp, so FLASH_TOOL_DIR must name the same directory for the links to resolve.
    unlink(FLASH_TOOL_DIR "/busybox");
    mysystem("cp /bin/busybox /tmp/busybox && chmod +x /tmp/busybox");
}

// The first element of argv is also the path of the program, and the array must end with a null
// pointer. Pass null for out when the tool's output is not needed.
int Run(const char* const argv[], std::string* out) {
    int exec_errno = 0;
    return camcore::SpawnWait(argv[0], argv, out, &exec_errno);
}

// Gives details about the input after a failed nandwrite; it changes nothing and returns no
// result.
void DescribeFile(const char* file) {
    if (access(file, F_OK) != 0) {
        CAM_LOG_AS("FlashSpiNAND", DEBUG_LEVEL_ERROR, "not exist: %s\n\n", file);
        return;
    }
    struct stat st;
    if (stat(file, &st) == 0)
        CAM_LOG_AS("FlashSpiNAND", DEBUG_LEVEL_ERROR, "file %s size: %d\n\n", file, static_cast<int>(st.st_size));
    else
        CAM_LOG_AS("FlashSpiNAND", DEBUG_LEVEL_ERROR, "get file stat error: %s\n\n", file);
    uint32_t crc = 0;
    if (GetFileCrc(file, &crc) == 0)
        printf("get file %s crc: %#x\n", file, crc);
    else
        printf("get file %s crc error\n", file);
    fflush(stdout);
}

// What nandwrite printed goes to its log file, which is made fresh too.
void SaveLog(const std::string& text) {
    unlink(NANDWRITE_LOG);
    // With O_EXCL the open fails if something reappeared at the path after the unlink, and the log
    // is then skipped without affecting the update.
    int fd = open(NANDWRITE_LOG, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, text.data(), text.size()) < 0) CAM_ERR("write %s failed\n\n", NANDWRITE_LOG);
    close(fd);
}

}  // namespace

extern "C" {

int FlashSpiNAND(const char* file, const char* mtd_dev, int offset) {
    if (!Usable(file) || !Usable(mtd_dev)) return -1;
    WatchDogFeed();
    CopyBusybox();
    FreshLink("flash_eraseall");
    FreshLink("nandwrite");
    unlink(NANDWRITE_LOG);
    mysystem("echo --help > /tmp/nandwrite.txt");
    mysystem("reboot --help > /tmp/nandwrite.txt");
    mysystem("sync");
    usleep(100 * 1000);

    // The whole partition is erased even when offset is not 0, so whatever stood before the offset
    // is lost as well.
    const char* erase[] = {FLASH_TOOL_DIR "/flash_eraseall", mtd_dev, nullptr};
    if (!Succeeded(Run(erase, nullptr))) {
        CAM_ERR("flash_eraseall block %s fail\n\n", mtd_dev);
        return -1;
    }
    WatchDogFeed();
    char start[24];
    snprintf(start, sizeof start, "%ld", static_cast<long>(offset));
    // The -s option sets the start address inside the partition and -p pads the last page, since
    // NAND is programmed in whole pages.
    const char* nandwrite[] = {FLASH_TOOL_DIR "/nandwrite", "-s", start, "-p", mtd_dev, file, nullptr};
    std::string log;
    errno = 0;
    const int status = Run(nandwrite, &log);
    // Saved at once, because SaveLog makes system calls that can overwrite errno before the
    // message is printed.
    const int err = errno;
    // Must come before the cat commands below, which print this file to the console.
    SaveLog(log);
    int rc;
    if (!Succeeded(status)) {
        CAM_ERR("nandwrite %s->%s return %d, error %d(%s).\n\n", file, mtd_dev, status, err, strerror(err));
        DescribeFile(file);
        mysystem("cat /tmp/nandwrite.txt");
        rc = -1;
    } else {
        mysystem("cat /tmp/nandwrite.txt");
        mysystem("sync");
        rc = 0;
    }
    WatchDogFeed();
    sleep(1);
    return rc;
}

// The offset is used on the SPI NAND path; flashcp writes from the start of the partition.
int FlashNand(const char* file, const char* mtd_dev, int offset) {
    if (!Usable(file) || !Usable(mtd_dev)) return -1;
    if (FlashIsSpiNandFlash()) return FlashSpiNAND(file, mtd_dev, offset);

    CopyBusybox();
    FreshLink("flash_eraseall");
    FreshLink("flashcp");
    mysystem("reboot --help");
    WatchDogFeed();

    bool done = false;
    // Each round begins with a new erase, because a copy that broke off leaves programmed cells
    // behind. A failed erase uses up an attempt too.
    for (int attempt = 0; attempt < FLASH_TOOL_ATTEMPTS && !done; ++attempt) {
        CAM_INFO("try update firmware, times=%d\n\n", attempt);
        const char* erase[] = {FLASH_TOOL_DIR "/flash_eraseall", mtd_dev, nullptr};
        if (!Succeeded(Run(erase, nullptr))) {
            // Copying over a partition that was not erased cannot succeed.
            CAM_ERR("flash_eraseall block %s fail\n\n", mtd_dev);
            continue;
        }
        WatchDogFeed();
        const char* copy[] = {FLASH_TOOL_DIR "/flashcp", "-v", file, mtd_dev, nullptr};
        // Success of the copy alone ends the loop, so 0 is returned only after an erase and a copy
        // succeeded in the same round.
        done = Succeeded(Run(copy, nullptr));
        if (!done) CAM_ERR("flashcp file(%s) to block(%s) fail\n\n", file, mtd_dev);
    }
    WatchDogFeed();
    // Five failed attempts used to be reported as success.
    return done ? 0 : -1;
}

}  // extern "C"
