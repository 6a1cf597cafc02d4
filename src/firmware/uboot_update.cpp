// The one-shot boot-loader update from an image shipped in /opt/ch.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "camcore/diag.h"
#include "camcore/firmware.h"
#include "camcore/system.h"
#include "util/spawn.h"

// Looks in UBOOT_UPDATE_DIR for an image whose name carries an identity, hands its path to
// UBOOT_SSN_PROGRAM, waits for it and reboots when it exits with 0. A flag file named after the
// identity records the success, so a later start that finds the same image stops at the flag
// check. Flags of earlier identities are removed before the program runs, and the new one is made
// only after it succeeds.
#define STAMPED(fmt, ...)                                                                       \
    do {                                                                                        \
        printf(fmt, static_cast<int>(GetCurrentTimeStamp()), __FUNCTION__, __LINE__, ##__VA_ARGS__); \
        fflush(stdout);                                                                         \
    } while (0)

namespace {

constexpr size_t kIdentityMax = 63;
const char kPrefix[] = "u-boot.xz.img_";

// The identity of a file named "u-boot.xz.img_<identity>.bin": the text up
// to the next '.', at most 63 characters, followed by ".bin".
bool IdentityOf(const char* name, std::string* identity) {
    char id[kIdentityMax + 1] = "";
    if (sscanf(name, "u-boot.xz.img_%63[^.].bin", id) != 1) return false;
    const std::string tail = std::string(kPrefix) + id + ".bin";
    // sscanf returns 1 once the identity is read, whether or not ".bin" followed, so the name is
    // rebuilt and compared: "u-boot.xz.img_A1.bin.old" yields A1 but differs from
    // "u-boot.xz.img_A1.bin" and is refused.
    if (tail != name) return false;
    *identity = id;
    return true;
}

}  // namespace

extern "C" void uboot_update(void) {
    DIR* dir = opendir(UBOOT_UPDATE_DIR);
    if (dir == nullptr) return;
    std::string path, identity;
    while (dirent* d = readdir(dir)) {
        if (IdentityOf(d->d_name, &identity)) {
            path = std::string(UBOOT_UPDATE_DIR) + "/" + d->d_name;
            break;
        }
    }
    closedir(dir);
    if (path.empty()) return;
    // STAMPED passes the time, function name and line itself, so its format must open with %d, %s,
    // %d.
    STAMPED("%d [%s:%d] Get uboot %s, identity %s.\n\n", path.c_str(), identity.c_str());

    char flag[128];
    snprintf(flag, sizeof flag, "%s/uboot_flag_%s", UBOOT_FLAG_DIR, identity.c_str());
    if (access(flag, F_OK) == 0) {
        STAMPED("%d [%s:%d] uboot %s already updated. egnored!\n\n", path.c_str());
        return;
    }
    STAMPED("%d [%s:%d] Ready to update: %s \n\n", path.c_str());
    mysystem_with_param("rm -f %s/uboot_flag_*", UBOOT_FLAG_DIR);
    const char* argv[] = {UBOOT_SSN_PROGRAM, "--uboot", path.c_str(), nullptr};
    int exec_errno = 0;
    const int status = camcore::SpawnWait(UBOOT_SSN_PROGRAM, argv, nullptr, &exec_errno);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // Without the flag the next start tries again.
        STAMPED("%d [%s:%d] update %s failed, status %d\n\n", path.c_str(), status);
        return;
    }
    STAMPED("%d [%s:%d] Finished update: %s \n\n", path.c_str());
    // Must come before the reboot, or the next start would find no flag and run the same update
    // again.
    int fd = open(flag, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    mysystem("sync && sleep 3 && reboot");
}
