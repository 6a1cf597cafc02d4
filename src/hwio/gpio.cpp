// GPIO pins, the IO table selection, alarm channels and pin roles.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <mutex>

#include "camcore/capability.h"
#include "camcore/system.h"
#include "diag/log.h"
#include "hwio/gpio_internal.h"

// Picks one pin table for the product and answers pin questions from it: lookups by role and
// channel, level reads and writes through GPIO value files, and the export of pins at start.
// IoArraySelect fills g_IoArray, g_IoArraySize and g_product_type once, and most lookups call it
// first. Alarm inputs and outputs choose their table by rules of their own, which can differ from
// the shared one.
#define IO_COUNT(t) static_cast<int>(sizeof(t) / sizeof((t)[0]))

extern "C" {
IoArrayEntry* g_IoArray = nullptr;
int g_IoArraySize = 0;
}

namespace {

std::once_flag g_select_once;
// Separate from g_select_once because ReadVersion runs inside that flag's callback; waiting on the
// same flag there would deadlock.
std::once_flag g_version_once;
bool g_customer2 = false;
// Stays 0 until IoArraySelect has run, so read it only after that call.
int g_product_type = 0;

bool FlagExists(const char* path) { return access(path, F_OK) == 0; }

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

struct Table {
    IoArrayEntry* entries;
    int count;
};

Table Of(IoArrayEntry* t, int n) { return Table{t, n}; }

// The tests run in order and the first match wins. Product 1156 gets g_io_t9 with the UART flag
// file, else g_io_t7 when g_customer2 is set, else g_io_t0; 1157 without the flag file goes
// straight to g_io_t0.
Table SelectByProduct(int pt) {
    if (InRange(pt, 849, 851)) return Of(g_io_t1, IO_COUNT(g_io_t1));
    if (InRange(pt, 45586, 45587)) return Of(g_io_t2, IO_COUNT(g_io_t2));
    if (InRange(pt, 1281, 1283)) {
        if (FlagExists(UART_TO_GPIO_FLAG)) return Of(g_io_t3, IO_COUNT(g_io_t3));
        return Of(g_io_t4, IO_COUNT(g_io_t4));
    }
    if (pt == 1027) {
        // Tested before the LED flag file, so g_customer2 wins when both hold.
        if (g_customer2) return Of(g_io_t7, IO_COUNT(g_io_t7));
        if (FlagExists(BR_LED_FLAG)) return Of(g_io_t6, IO_COUNT(g_io_t6));
        return Of(g_io_t5, IO_COUNT(g_io_t5));
    }
    if (pt == 1028) return Of(g_io_t5, IO_COUNT(g_io_t5));
    if (pt == 1160) return Of(g_io_t8, IO_COUNT(g_io_t8));
    if (InRange(pt, 1156, 1157) && FlagExists(UART_TO_GPIO_FLAG)) return Of(g_io_t9, IO_COUNT(g_io_t9));
    if (InRange(pt, 1030, 1031)) return Of(g_io_t10, IO_COUNT(g_io_t10));
    if (g_customer2 && (pt == 1156 || pt == 1158 || pt == 1159)) return Of(g_io_t7, IO_COUNT(g_io_t7));
    return Of(g_io_t0, IO_COUNT(g_io_t0));
}

// The alarm input table follows its own rule.
Table AlarmInTable(int pt) {
    // Ignores g_customer2 and the LED flag file: product 1027 reads its alarm inputs from g_io_t0
    // although its shared table is g_io_t5, g_io_t6 or g_io_t7.
    if (InRange(pt, 45586, 45587)) return Of(g_io_t2, IO_COUNT(g_io_t2));
    if (InRange(pt, 1281, 1283)) {
        if (FlagExists(UART_TO_GPIO_FLAG)) return Of(g_io_t3, IO_COUNT(g_io_t3));
        return Of(g_io_t4, IO_COUNT(g_io_t4));
    }
    if (InRange(pt, 1156, 1157) && FlagExists(UART_TO_GPIO_FLAG)) return Of(g_io_t9, IO_COUNT(g_io_t9));
    if (InRange(pt, 849, 851)) return Of(g_io_t1, IO_COUNT(g_io_t1));
    return Of(g_io_t0, IO_COUNT(g_io_t0));
}

// Null and 0 before IoArraySelect has run.
Table CurrentTable() { return Table{g_IoArray, g_IoArraySize}; }

// The alarm output table of WriteIooutByChannel.
Table AlarmOutTable(int pt) {
    if (InRange(pt, 849, 851)) return Of(g_io_t1, IO_COUNT(g_io_t1));
    if (InRange(pt, 45586, 45587)) return Of(g_io_t2, IO_COUNT(g_io_t2));
    if (InRange(pt, 1281, 1283)) {
        if (FlagExists(UART_TO_GPIO_FLAG)) return Of(g_io_t3, IO_COUNT(g_io_t3));
        return Of(g_io_t4, IO_COUNT(g_io_t4));
    }
    if (InRange(pt, 1156, 1157) && FlagExists(UART_TO_GPIO_FLAG)) return Of(g_io_t9, IO_COUNT(g_io_t9));
    // Products with no rule above use the shared table, unlike AlarmInTable, which falls back to
    // g_io_t0.
    return CurrentTable();
}

// The entry of the role and channel (any channel when channel < 0), or null.
// A count above IO_ARRAY_MAX is refused with the caller's message.
const IoArrayEntry* Find(const char* func, Table t, int role, int channel, bool current) {
    // The `current` flag changes only the wording of the message, not the search.
    if (t.count > IO_ARRAY_MAX) {
        if (current)
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "g_IoArraySize=%d , error\n", t.count);
        else
            CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "size=%d , error\n", t.count);
        return nullptr;
    }
    if (t.entries == nullptr) return nullptr;
    for (int i = 0; i < t.count; ++i) {
        const IoArrayEntry& e = t.entries[i];
        // The first match in table order wins, so the order of entries matters when a role or
        // channel occurs twice.
        if (e.role == role && (channel < 0 || e.channel == channel)) return &e;
    }
    return nullptr;
}

// Channel -1 accepts any channel; the result is the pin of the first entry with the role, or -1.
int RolePort(const char* func, int role) {
    camcore::IoArraySelect();
    const IoArrayEntry* e = Find(func, CurrentTable(), role, -1, true);
    return e ? e->gpio : -1;
}

// The audio and Wi-Fi lookups report what they examine.
int RolePortVerbose(const char* func, int role) {
    camcore::IoArraySelect();
    const Table t = CurrentTable();
    if (t.count > IO_ARRAY_MAX) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "g_IoArraySize=%d , error\n", t.count);
        return -1;
    }
    CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "g_IoArraySize=%d\n", t.count);
    if (t.entries == nullptr) return -1;
    for (int i = 0; i < t.count; ++i) {
        CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "iIndex: %d\n", t.entries[i].role);
        if (t.entries[i].role == role) return t.entries[i].gpio;
    }
    return -1;
}

}  // namespace

namespace camcore {

// The order inside matters: ReadVersion sets g_customer2, which SelectByProduct reads.
// InitGpioThread clears every pattern slot, so the selection has to happen before a pattern
// starts; once-only execution keeps later calls from wiping running slots.
void IoArraySelect() {
    std::call_once(g_select_once, [] {
        InitGpioThread();
        ReadVersion();
        g_product_type = product_type_read();
        const Table t = SelectByProduct(g_product_type);
        g_IoArray = t.entries;
        g_IoArraySize = t.count;
    });
}

bool WriteSysfsText(const char* path, const char* text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const size_t n = strlen(text);
    // The text goes out in a single write, since sysfs takes each write as a complete value; a
    // short write counts as failure.
    const bool ok = write(fd, text, n) == static_cast<ssize_t>(n);
    close(fd);
    return ok;
}

}  // namespace camcore

extern "C" {

// Reports the inverse of the pin level: '0' gives 1, anything else gives 0. A pin that cannot be
// opened or read also gives 0, the same as a high level.
int io_in_read(int gpio) {
    char path[64];
    snprintf(path, sizeof path, GPIO_VALUE_FILE, gpio);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    close(fd);
    return (n == 1 && c == '0') ? 1 : 0;
}

int io_out_write(int gpio, int value, int unused) {
    if (gpio < 0) return -1;
    char path[64], text[16];
    snprintf(path, sizeof path, GPIO_VALUE_FILE, gpio);
    snprintf(text, sizeof text, "%d", value);
    // The result is dropped, so a return of 0 means only that the pin number was not negative.
    camcore::WriteSysfsText(path, text);
    return 0;
}

int ReadVersion(void) {
    // Only a result of exactly 1 sets the flag; the function itself returns 0 in every case.
    std::call_once(g_version_once, [] { g_customer2 = CustomizeHasVariant(2, CUSTOMIZE_HEAD_LEN) == 1; });
    return 0;
}

int gpio_init_by_array(const IoArrayEntry* entries, int count) {
    // A null table with count 0 is accepted and does nothing.
    if (entries == nullptr && count > 0) return -1;
    printf("gpio_init_by_array size=%d\n", count);
    for (int i = 0; i < count; ++i) {
        const IoArrayEntry& e = entries[i];
        if (e.direction != IO_DIR_IN && e.direction != IO_DIR_OUT) {
            CAM_ERR("%s type %d error.\n", e.name, e.direction);
            continue;
        }
        char cmd[MYSYSTEM_CMD_SIZE];
        // The table's numbers are the only values in these commands.
        snprintf(cmd, sizeof cmd, "echo %d > " GPIO_EXPORT_FILE, static_cast<int>(e.gpio));
        const int status = mysystem(cmd);
        // Non-zero when the pin is already exported: configured all the same.
        if (status != 0) printf("failed: %s\n", cmd);
        const char* dir = e.direction == IO_DIR_OUT ? "out" : "in";
        char path[64];
        snprintf(path, sizeof path, GPIO_DIRECTION_FILE, static_cast<int>(e.gpio));
        mysystem_with_param("echo %s > %s", dir, path);
        // A negative initial leaves the level alone; above zero all values become 1, so 5 writes 1
        // and 0 writes 0.
        if (e.direction == IO_DIR_OUT && e.initial >= 0) io_out_write(e.gpio, e.initial >= 1 ? 1 : 0, 0);
        // "OK" or "failed" reflects the export command alone, so an already exported pin prints
        // "failed" although it was configured.
        printf("set %s %s to GPIO %s, usertype %d, channel %d\n", status == 0 ? "OK" : "failed", e.name, dir,
               static_cast<int>(e.role), static_cast<int>(e.channel));
    }
    fflush(stdout);
    return 0;
}

int gpio_init(void) {
    camcore::IoArraySelect();
    if (FlagExists(UART_TO_GPIO_FLAG)) mysystem("/bin/riu_w 0x103c 0x60 0x0");
    // An oversized table is passed as count 0, so no pin is set up, but the register commands
    // below still run.
    gpio_init_by_array(g_IoArray, g_IoArraySize > IO_ARRAY_MAX ? 0 : g_IoArraySize);
    const int pt = g_product_type;
    if (InRange(pt, 769, 773) || InRange(pt, 1025, 1031) || InRange(pt, 1153, 1160))
        return mysystem("/bin/riu_w 0x103C 0x65 0x0022");
    if (InRange(pt, 849, 851)) return mysystem("/bin/riu_w 0x103C 0x65 0x0033");
    return 0;
}

int InitIoOutValueByChannel(int channel, const char* normal) {
    if (normal == nullptr || normal[0] == '\0') return 0;
    int level;
    // Only the exact text "HIGH" selects level 0; any other non-empty text, "high" included,
    // selects 1.
    if (strcmp(normal, "HIGH") == 0) {
        CAM_INFO("normal status high, write 0.\n\n");
        level = 0;
    } else {
        CAM_INFO("normal status low, write 1.\n\n");
        level = 1;
    }
    // This function does not run the selection itself; before IoArraySelect the table is null and
    // the loop does nothing.
    const Table t = CurrentTable();
    if (t.count > IO_ARRAY_MAX) {
        CAM_ERR("g_IoArraySize=%d , error\n", t.count);
        return 0;
    }
    for (int i = 0; t.entries != nullptr && i < t.count; ++i) {
        const IoArrayEntry& e = t.entries[i];
        if (e.role != IO_ROLE_ALARM_OUT || e.channel != channel) continue;
        CAM_INFO("ch=%d, set gpio%d (%s) to %d\n", channel, static_cast<int>(e.gpio), e.name, level);
        // Sets each matching entry, where the Find-based calls stop at the first.
        io_out_write(e.gpio, level, 0);
    }
    return 0;
}

int ReadIoinByChannel(int channel) {
    camcore::IoArraySelect();
    // io_in_read inverts the level, so a low input reads as 1; -1 means the table has no such
    // channel.
    const IoArrayEntry* e = Find(__FUNCTION__, AlarmInTable(g_product_type), IO_ROLE_ALARM_IN, channel, false);
    return e ? io_in_read(e->gpio) : -1;
}

int ReadIooutByChannel(int channel) {
    camcore::IoArraySelect();
    const IoArrayEntry* e = Find(__FUNCTION__, CurrentTable(), IO_ROLE_ALARM_OUT, channel, true);
    if (e == nullptr) return -1;
    char path[64];
    snprintf(path, sizeof path, GPIO_VALUE_FILE, static_cast<int>(e->gpio));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    close(fd);
    // Not inverted, unlike io_in_read: '0' gives 0, and anything else, a failed read included,
    // gives 1.
    return (n == 1 && c == '0') ? 0 : 1;
}

int WriteIooutByChannel(int channel, int value) {
    camcore::IoArraySelect();
    const int pt = g_product_type;
    const Table t = AlarmOutTable(pt);
    // Serves only to choose the wording of Find's size message.
    const bool current = t.entries == g_IoArray && t.count == g_IoArraySize;
    if (InRange(pt, 45586, 45587)) CAM_INFO("channelno = %d, status = %d\n\n", channel, value);
    const IoArrayEntry* e = Find(__FUNCTION__, t, IO_ROLE_ALARM_OUT, channel, current);
    return e ? io_out_write(e->gpio, value, 0) : -1;
}

int GetResetGpioPort(void) { return RolePort(__FUNCTION__, IO_ROLE_RESET); }
int GetAudioOutGpioPort(void) { return RolePortVerbose(__FUNCTION__, IO_ROLE_AUDIO_OUT); }
int GetWifiPowerGpioPort(void) { return RolePortVerbose(__FUNCTION__, IO_ROLE_WIFI_POWER); }
int GetLedBrGpioPort(void) { return RolePort(__FUNCTION__, IO_ROLE_LED); }
// Returns the first alarm output of the table, whatever its channel.
int GetIoAlarmOutPort(void) { return RolePort(__FUNCTION__, IO_ROLE_ALARM_OUT); }

// The functions from here to the end ignore their arguments and return a constant; those taking
// pointers leave the targets unwritten.
int gpio_mux_ctrl(int, int) { return -1; }
int gpio_read(int) { return -1; }
int gpio_write(int, int) { return -1; }
int pwm_write(int, int) { return -1; }
int adxl345_init(void) { return -1; }
int adxl345_release(void) { return -1; }
int adxl345_getxyz(int*, int*, int*) { return -1; }
int htu21d_getTemerature(float*) { return -1; }
int htu21d_getHumidity(float*) { return -1; }
int light_intensity_read(void) { return 0; }
int hcsd_read_alarmin(int) { return 0; }
int hcsd_write_alarmout(int, int) { return 0; }

}  // extern "C"
