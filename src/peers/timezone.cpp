// Applying the device time zone and announcing it to every peer.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>

#include "camcore/diag.h"
#include "camcore/peers.h"
#include "diag/log.h"
#include "util/file_io.h"
#include "util/spawn.h"

namespace {

// Maps a numeric zone code to a zoneinfo file, points the system's time zone link at it and
// records the code in two files. SetTimeZone does the work in a fixed order: replace the link,
// reload the C library's zone, remember the code, notify the peers, then write the files. g_last
// and g_have_last make a repeated call with the same code return early.
struct Zone {
    int code;
    const char* name;
    const char* file;
};

// A code is the offset from UTC in minutes plus 720: 1200 - 720 = 480 minutes, or 8 hours east.
// The Etc names use the opposite sign, so UTC+8 is GMT-8; do not "correct" them. Zones with a
// part-hour offset use their regional file, since Etc has whole hours only.
const Zone kZones[] = {
    {0, "Pacific/Kwajalein", "/usr/share/zoneinfo/Etc/GMT+12"},
    {60, "Pacific/Midway", "/usr/share/zoneinfo/Etc/GMT+11"},
    {120, "Pacific/Tahiti", "/usr/share/zoneinfo/Etc/GMT+10"},
    {180, "America/Anchorage", "/usr/share/zoneinfo/Etc/GMT+9"},
    {240, "America/Whitehorse", "/usr/share/zoneinfo/Etc/GMT+8"},
    {300, "America/Edmonton", "/usr/share/zoneinfo/Etc/GMT+7"},
    {360, "America/Belize", "/usr/share/zoneinfo/Etc/GMT+6"},
    {420, "America/Bogota", "/usr/share/zoneinfo/Etc/GMT+5"},
    {450, "America/Caracas", "/usr/share/zoneinfo/America/Caracas"},
    {480, "America/Halifax", "/usr/share/zoneinfo/Etc/GMT+4"},
    {510, "Canada/Newfoundland", "/usr/share/zoneinfo/Canada/Newfoundland"},
    {540, "America/Argentina/Jujuy", "/usr/share/zoneinfo/Etc/GMT+3"},
    {600, "Atlantic/South_Georgia", "/usr/share/zoneinfo/Etc/GMT+2"},
    {660, "Atlantic/Cape_Verde", "/usr/share/zoneinfo/Etc/GMT+1"},
    {720, "Europe/London", "/usr/share/zoneinfo/Etc/GMT+0"},
    {780, "Europe/Tirane", "/usr/share/zoneinfo/Etc/GMT-1"},
    {840, "Africa/Bujumbura", "/usr/share/zoneinfo/Etc/GMT-2"},
    {900, "Africa/Addis_Ababa", "/usr/share/zoneinfo/Etc/GMT-3"},
    {930, "Asia/Tehran", "/usr/share/zoneinfo/Asia/Tehran"},
    {960, "Asia/Muscat", "/usr/share/zoneinfo/Etc/GMT-4"},
    {990, "Asia/Kabul", "/usr/share/zoneinfo/Asia/Kabul"},
    {1020, "Asia/Dushanbe", "/usr/share/zoneinfo/Etc/GMT-5"},
    {1050, "Asia/Calcutta", "/usr/share/zoneinfo/Asia/Calcutta"},
    {1065, "Asia/Katmandu", "/usr/share/zoneinfo/Asia/Katmandu"},
    {1080, "Asia/Thimphu", "/usr/share/zoneinfo/Etc/GMT-6"},
    {1110, "Asia/Rangoon", "/usr/share/zoneinfo/Asia/Rangoon"},
    {1140, "Indian/Christmas", "/usr/share/zoneinfo/Etc/GMT-7"},
    {1200, "Asia/Shanghai", "/usr/share/zoneinfo/Etc/GMT-8"},
    {1260, "Asia/Tokyo", "/usr/share/zoneinfo/Etc/GMT-9"},
    {1290, "Australia/Darwin", "/usr/share/zoneinfo/Australia/Darwin"},
    {1320, "Australia/Lindeman", "/usr/share/zoneinfo/Etc/GMT-10"},
    {1380, "Asia/Magadan", "/usr/share/zoneinfo/Etc/GMT-11"},
    {1440, "Pacific/Funafuti", "/usr/share/zoneinfo/Etc/GMT-12"},
    {1500, "Pacific/Tongatapu", "/usr/share/zoneinfo/Etc/GMT-13"},
};
constexpr Zone kDefaultZone = {1200, "Asia/Shanghai", "/usr/share/zoneinfo/Etc/GMT-8"};

// The code set last by this process; none at start.
std::atomic<bool> g_have_last{false};
std::atomic<int> g_last{0};

// Matches exactly, without rounding to a near code: 1201 is not in the table and gives the default
// zone.
const Zone& Lookup(int code) {
    for (const Zone& z : kZones)
        if (z.code == code) return z;
    return kDefaultZone;
}

// The argument list must end with a null pointer. A program that cannot be started is logged, but
// the caller is not told and goes on.
void Run(const char* const argv[]) {
    int exec_errno = 0;
    if (camcore::SpawnWait(argv[0], argv, nullptr, &exec_errno) < 0 || exec_errno != 0)
        CAM_LOG_AS("SetTimeZone", DEBUG_LEVEL_ERROR, "cannot start %s\n\n", argv[0]);
}

// The code as 4 bytes in the camera's (little-endian) order; a link
// standing there is replaced, never written through.
bool WriteCode(const char* path, int code) {
    unsigned char b[4];
    uint32_t v = static_cast<uint32_t>(code);
    // For example 1200, which is 0x04B0, becomes the bytes B0 04 00 00.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    return camcore::PutNewFile(path, std::string(reinterpret_cast<char*>(b), 4), 0644) == camcore::FileWrite::kOk;
}

// The saved code, or -1 when the file holds none.
int ReadCode(const char* path) {
    std::string s;
    if (!camcore::ReadWholeFile(path, &s, 16) || s.size() < 4) return -1;
    uint32_t v = 0;
    // Goes from the last byte to the first to undo WriteCode: 00 00 04 B0 builds up to 4 * 256 +
    // 176 = 1200.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[static_cast<size_t>(i)]);
    return static_cast<int>(v);
}

}  // namespace

extern "C" {

int SetTimeZone(int code) {
    // A repeated code skips everything, including the notifications and the file writes. The flag
    // is needed because 0 is a valid code and also the initial value of g_last.
    if (g_have_last.load() && g_last.load() == code) return 0;
    const Zone& z = Lookup(code);
    CAM_ERR("##################tzName :%s\n\n", z.name);
    // The old link has to go first, as ln -s does not replace an existing name.
    const char* const rm[] = {"rm", TIMEZONE_LINK, "-rf", nullptr};
    Run(rm);
    // This string is only for the log; the command itself runs from the argument list below.
    const std::string cmd = std::string("ln -s ") + z.file + " " + TIMEZONE_LINK;
    CAM_ERR("cmd: %s\n\n", cmd.c_str());
    const char* const ln[] = {"ln", "-s", z.file, TIMEZONE_LINK, nullptr};
    Run(ln);
    CAM_ERR("No TZ set\n");
    // Must follow the new link, so that this process reads the new zone.
    tzset();
    // The code is stored before the flag, so a thread that sees the flag set also finds a valid
    // code.
    g_last = code;
    g_have_last = true;

    P2pMsgNotifyTimeZoneChange("");
    AuxMsgNotifyTimeZoneChange("");
    StreamNotifyTimeZoneChange("");
    RecordMsgNotifyTimeZoneChange("");
    DebugMsgNotifyTimeZoneChange("");
    WebMsgNotifyTimeZoneChange("");

    CAM_ERR("save zone = %d to %s\n\n", z.code, TIMEZONE_RUN_FILE);
    // This file gets the code of the zone in effect, the saved file the code asked for. They
    // differ for an unknown code: 1201 writes 1200 here and 1201 there.
    if (!WriteCode(TIMEZONE_RUN_FILE, z.code)) CAM_ERR("write %s failed\n\n", TIMEZONE_RUN_FILE);
    int saved = ReadCode(TIMEZONE_SAVED_FILE);
    CAM_ERR("saved timezone  is %d \n\n", saved);
    // Written only when the value differs, which spares the file a rewrite. A missing or short
    // file reads as -1 and so gets written for any code in the table. A failed write is logged and
    // the function still returns 0.
    if (saved != code && !WriteCode(TIMEZONE_SAVED_FILE, code)) CAM_ERR("write %s failed\n\n", TIMEZONE_SAVED_FILE);
    return 0;
}

int LoadTimezoneFromFile(void) { return 0; }

}  // extern "C"
