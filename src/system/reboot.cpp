// Orderly reboot, delayed reboot, the data partition clean-up and the
// sequences that stop the camera's servers.  Every command is run without a
// shell, its arguments as single argv entries.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "camcore/capability.h"
#include "camcore/hwio.h"
#include "camcore/storage.h"
#include "camcore/system.h"
#include "diag/log.h"
#include "system/reboot.h"
#include "util/spawn.h"

// Stops the camera's servers, restarts the system, and rebuilds the data partition without its
// audio files. Commands go through Run, which waits for the child, or RunInBackground, which does
// not; pauses go through g_sleep, which SetRebootSleep can replace. delay_reboot starts a detached
// thread that forces the reboot, and SystemReboot starts one before its slow steps so that a
// hanging step cannot hold the restart back. Servers are stopped before the unmounts, because open
// files keep a mount busy. The KillProcess functions only stop servers and leave the restart to
// others.
extern char** environ;

namespace camcore {
namespace {

bool RealSleep(unsigned seconds) {
    sleep(seconds);
    return true;
}

// A result of false makes RebootThread return before it resets anything; the other callers ignore
// the result.
RebootSleep g_sleep = RealSleep;

using Args = std::vector<std::string>;

int Run(const Args& args) {
    // The pointers refer to the strings in args, which must stay unchanged until the child has
    // been started.
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return SpawnWait(argv[0], argv.data(), nullptr, nullptr);
}

// Started and left running, as "cmd &" would; a thread reaps it.
void RunInBackground(const Args& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    // pid is copied because the thread outlives this call. Without the wait, the finished child
    // would stay a zombie.
    std::thread([pid] {
        int st;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Takes a wait status, not an exit code: an exit code of 1 arrives as 256. -1 is ruled out first
// because it is not a wait status.
bool Ok(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

void Killall(const char* name) { Run({"killall", name}); }
void Killall9(const char* name) { Run({"killall", "-9", name}); }

// Only the file's presence counts; without O_TRUNC an existing file keeps its content.
void TouchFile(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}

bool Exists(const char* path) { return access(path, F_OK) == 0; }

const char* const kStorageRoots[] = {"/mnt/mmc0", "/mnt/mmc1", "/mnt/usb"};

// The camera's servers stopped at a reboot (the caller, mainctrl, stays).
const char* const kRebootKill[] = {"media_server", "webs",           "stream_caster", "rtsp_server",
                                   "hik_server",   "juan_server",    "p2p_server",    "ac2_server",
                                   "gb28181_server", "hb_server",    "onvif_server",  "aux_server",
                                   "cloud_adaptor", "rtmp_publisher", "log_server"};

void RebootThread(int seconds) {
    CAM_LOG_AS("delay_reboot", DEBUG_LEVEL_INFO, "reboot_thread start, system will reboot after %ds...\n\n", seconds);
    Killall("procman");
    Killall("record_server");
    TouchFile(SOFT_REBOOT_FLAG);
    // Values from 0 to 30 are used as they are, negative ones become 0, and anything above 30
    // becomes 10: 30 waits 30 seconds, 31 waits 10.
    const unsigned delay = seconds > 30 ? 10u : static_cast<unsigned>(seconds < 0 ? 0 : seconds);
    if (!g_sleep(delay)) return;
    CAM_LOG_AS("delay_reboot", DEBUG_LEVEL_INFO, "call reboot to reboot system...\n\n");
    WatchDogForceReset();
    for (int i = 0; i < 6; ++i) Run({"reboot", "-f"});
    // Reached when the reboot commands failed or returned before the system went down; a new
    // thread then repeats the whole sequence after 3 seconds.
    delay_reboot(3);
}

// The length test comes first, so that s + n - t never points before s.
bool EndsWith(const char* s, const char* tail) {
    size_t n = strlen(s), t = strlen(tail);
    return n >= t && strcmp(s + n - t, tail) == 0;
}

// rm -f /tmp/nand/*.mp3: what the glob names (no dot-files, no directories).
void RemoveAudioFiles(const char* dir) {
    DIR* d = opendir(dir);
    if (!d) return;
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' || !EndsWith(e->d_name, ".mp3")) continue;
        const std::string p = std::string(dir) + "/" + e->d_name;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link named *.mp3 is removed while its
        // target stays.
        if (lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(p.c_str());
    }
    closedir(d);
}

// Protocol servers and the upgrade kinds that arrive through them, which
// keep them running while the upgrade is written.
struct UpgradePath {
    const char* server;
    // The upgrade kind during which this server is kept. -1 equals no mode of 0 or more, so such
    // upgrades stop those servers too.
    int mode;
};
const UpgradePath kProtocolServers[] = {{"onvif_server", 3},  {"hik_server", 6},     {"juan_server", 7},
                                        {"p2p_server", 8},    {"ac2_server", 9},     {"gb28181_server", 10},
                                        {"hb_server", 12},    {"rtsp_server", -1},   {"cloud_adaptor", -1}};

}  // namespace

void SetRebootSleep(RebootSleep sleep) { g_sleep = sleep ? sleep : RealSleep; }

}  // namespace camcore

using namespace camcore;

extern "C" {

// Returns at once. The thread lives in the calling process, so that process must keep running
// until the delay is over.
void delay_reboot(int seconds) {
    printf("%s: reboot.\n", __FUNCTION__);
    fflush(stdout);
    std::thread(RebootThread, seconds).detach();
}

void SystemReboot(void) {
    MsgLogEvent();
    printf("%s: reboot.\n", __FUNCTION__);
    fflush(stdout);
    RunInBackground({"rmmod", "atbm603x_wifi_usb"});
    RunInBackground({"rmmod", "ssw101b_wifi_usb"});
    TouchFile(SOFT_REBOOT_FLAG);
    // The fallback: this thread counts its 30 seconds while the steps below run, and reboots even
    // if one of them blocks.
    delay_reboot(30);
    Killall("procman");
    Killall("record_server");
    // Gives record_server up to 30 one-second polls to finish by itself; the sync after it then
    // also covers what was written on its way out.
    for (int i = 0; i < 30 && !check_process_finish("record_server"); ++i) g_sleep(1);
    sync();
    CAM_INFO("record_server exited, start to kill other processes...\n\n");
    for (const char* name : kRebootKill) Killall9(name);
    Run({"ifconfig", "eth1", "down"});
    // An unmount fails while a killed process still has files open, so it is tried up to ten
    // times, a second apart, until no root is mounted.
    for (int i = 0; i < 10; ++i) {
        for (const char* root : kStorageRoots) Run({"umount", root});
        bool any = false;
        for (const char* root : kStorageRoots) any = any || DRIVER_isDeviceMounted(root);
        if (!any) break;
        g_sleep(1);
    }
    if (DRIVER_isDeviceMounted(g_mount_path[STORAGE_SLOT_NETWORK])) {
        // Unmounting a network share can block when its server does not answer, so this is not
        // waited for beyond one second.
        RunInBackground({"umount", "-fl", g_mount_path[STORAGE_SLOT_NETWORK]});
        g_sleep(1);
    }
    Run({"umount", "/mnt/nand"});
    WatchDogForceReset();
    delay_reboot(1);
}

int System_Eraseall_MP3(void) {
    CAM_INFO("System_Eraseall_MP3, start to reboot system...\n\n");
    CAM_INFO("################GET /mnt/nand/eraseall.txt################\n\n");
    // A copy left by an earlier attempt would be merged into the new one.
    Run({"rm", "-rf", "/tmp/nand"});
    // During the erase the copy in /tmp is the only one left, so a failed copy ends the call while
    // the partition is still untouched.
    if (!Ok(Run({"cp", "-R", "/mnt/nand", "/tmp/"}))) {
        CAM_ERR("copy of /mnt/nand failed, nothing erased\n\n");
        return -1;
    }
    RemoveAudioFiles("/tmp/nand");
    Run({"rm", "-fr", "/tmp/nand/mp3"});
    Killall("procman");
    Run({"fuser", "-k", "/mnt/nand/"});
    g_sleep(2);
    const int a = Run({"umount", "-fl", "/mnt/nand"});
    // With -j the erased blocks get JFFS2 clean markers, to suit the jffs2 mount that follows.
    const int b = Run({"/bin/flash_eraseall", "-j", GET_DATA_BLOCK1_DEV()});
    const int c = Run({"mount", "-t", "jffs2", GET_DATA_BLOCK1(), "/mnt/nand"});
    CAM_INFO("flash_eraseall a=%d,b=%d,c =%d\n\n", a, b, c);
    // "/tmp/nand/." copies the dot-files too.
    Run({"cp", "-R", "/tmp/nand/.", "/mnt/nand/"});
    Run({"reboot"});
    return 0;
}

int KillProcessForEncodeRestart(void) {
    // Each flag file keeps one server running: the first record_server, the second rtsp_server.
    const bool keep_record = Exists("/opt/ch/flag.tf.test");
    const bool keep_rtsp = Exists("/opt/ch/flag.rtsp.keep.link");
    for (const char* n : {"stream_caster", "webs", "hik_server", "juan_server", "ac2_server", "gb28181_server",
                          "hb_server", "onvif_server"})
        Killall(n);
    // These three get SIGKILL, which they cannot handle or delay; the others get SIGTERM and can
    // shut down in order.
    for (const char* n : {"p2p_server", "cloud_adaptor", "rtmp_publisher"}) Killall9(n);
    if (!keep_record) Killall("record_server");
    if (!keep_rtsp) Killall("rtsp_server");
    return 0;
}

int KillProcessForEncodeFormatChanged(void) {
    for (const char* n : {"stream_caster", "rtsp_server", "hik_server", "juan_server", "ac2_server",
                          "gb28181_server", "hb_server", "onvif_server"})
        Killall(n);
    // The file decides the signal: SIGKILL when it exists, SIGTERM otherwise.
    if (Exists("/opt/ch/tencent_iot"))
        Killall9("p2p_server");
    else
        Killall("p2p_server");
    if (!Exists("/opt/ch/flag.tf.test")) Killall("record_server");
    // Passes on the wait status of this last command alone. When no rtmp_publisher was running,
    // killall exits with 1 and the result is 256, whatever happened to the others.
    return Run({"killall", "rtmp_publisher"});
}

// mode is the upgrade kind, compared with kProtocolServers to spare the server that carries the
// upgrade.
int KillProcessForFirmware(int unused, int mode) {
    Killall("watchdog.sh");
    killprocess("procman");
    Killall("alarm_server");
    Killall("alarm_input");
    if (CustomizeHasVariant(1, CUSTOMIZE_HEAD_LEN)) {
        Run({"/tmp/oem/upgrade_killall.sh"});
        for (const char* n : {"oem_app", "oem_daemon", "oem_monitor"}) Killall(n);
    }
    Killall("webs");
    Killall("stream_caster");
    TouchFile("/tmp/not.check.stream.exist");
    Killall("media_server");
    const struct {
        const char* file;
        const char* process;
    } analysis[] = {{"/opt/ch/plate_attendance", "plate_attendance"}, {"/opt/ch/fire_detect", "fire_detect"}};
    for (const auto& a : analysis) {
        // Only an installed program is logged and stopped.
        if (!Exists(a.file)) continue;
        CAM_INFO("stop %s\n\n", a.process);
        Killall(a.process);
    }
    Killall("record_server");
    sync();
    Killall("aux_server");
    g_sleep(3);
    killprocess("media_server");
    for (const auto& s : kProtocolServers) {
        // With mode 6, hik_server keeps running and the other eight are stopped.
        if (s.mode == mode) continue;
        CAM_INFO("stop %s\n\n", s.server);
        Killall(s.server);
    }
    int total = get_system_totalmem(), free_kb = get_system_freemem();
    CAM_INFO("freemem=%d kB, totalmen=%d kB.\n\n", free_kb, total);
    // The figures are in kB: less than 12 MB free or less than 64 MB in total is enough to drop
    // the caches.
    if (free_kb < 12288 || total < 65536) {
        int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            // Writing 3 frees the page cache, dentries and inodes. Dirty pages are not freed, so
            // the sync above lets more go. A failure is only logged, and the sequence goes on.
            if (write(fd, "3\n", 2) < 0) CAM_ERR("drop_caches: %s\n\n", strerror(errno));
            close(fd);
        }
        free_kb = get_system_freemem();
        g_sleep(1);
        CAM_INFO("freemem is %d kB\n\n", free_kb);
    }
    return 0;
}

}  // extern "C"
