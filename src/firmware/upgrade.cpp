// A whole package to flash: every check first, then the split, then the
// partitions, so a broken package leaves every partition as it was.
#include <string>

#include "camcore/firmware.h"
#include "camcore/storage.h"
#include "diag/log.h"

namespace {

// Checks a package, splits it into image files under the work directory and writes the parts named
// in the header's type bits, stopping at the first failure. Flash counts a null or empty device
// name as success, so a board lacking a backup partition still upgrades.
bool Flash(const std::string& file, const char* dev) {
    if (dev == nullptr || dev[0] == '\0') return true;  // no such partition here
    if (FlashNand(file.c_str(), dev, 0) == 0) return true;
    CAM_LOG_AS("FirmwareUpgradeFile", DEBUG_LEVEL_ERROR, "write %s to %s failed\n\n", file.c_str(), dev);
    return false;
}

}  // namespace

extern "C" int FirmwareUpgradeFile(const char* path, const char* work_dir) {
    if (path == nullptr || work_dir == nullptr || work_dir[0] == '\0') return -1;
    FIRMWARE_HEADER h;
    // The first check also fills h, whose type bits steer the writes below.
    if (CheckFirmwareFile(path, nullptr, nullptr, nullptr, nullptr, nullptr, &h) != 0 ||
        CheckFirmwareParts(path, nullptr) != 0) {
        CAM_ERR("firmware %s refused, flash not touched\n\n", path);
        return -1;
    }
    const std::string dir(work_dir);
    const std::string kernel = dir + "/kernel.img", fs = dir + "/fs.img", uboot = dir + "/uboot.bin",
                      tgz = dir + "/app.tgz", oem = dir + "/oem.tgz";
    if (SeparateFirmWareFile(path, kernel.c_str(), fs.c_str(), uboot.c_str(), tgz.c_str(), oem.c_str(), nullptr) != 0)
        return -1;
    // The || chain writes the backup only after the main partition succeeded, so a failed main
    // write leaves the backup kernel untouched.
    if ((h.type & FIRMWARE_PART_KERNEL) != 0 &&
        (!Flash(kernel, GET_KERNEL_MTD_DEV()) || !Flash(kernel, GET_KERNEL_MTD_DEV_BK())))
        return -1;
    if ((h.type & FIRMWARE_PART_FS) != 0 &&
        (!Flash(fs, GET_FILESYS_MTD_DEV()) || !Flash(fs, GET_FILESYS_MTD_DEV_BK())))
        return -1;
    // From here on a failure returns -1 with any kernel and fs parts already written.
    if ((h.type & FIRMWARE_PART_UBOOT) != 0 && WriteUboot_byFile(uboot.c_str()) != 0) {
        CAM_ERR("write %s to the boot loader failed\n\n", uboot.c_str());
        return -1;
    }
    if ((h.type & FIRMWARE_PART_OEM) != 0 && !Flash(oem, GET_OEM_MTD_DEV())) return -1;
    CAM_INFO("firmware %s written\n\n", path);
    return 0;
}
