// camid: what this unit is, for a firmware engineer at its console.
//
//   camid
//
// Prints the product type and device type name, then the unit's OEM
// information and platform identifiers, then the I/O channel roles of its
// board's IO table.  Touches no pin.
#include <stdio.h>
#include <string.h>

#include "camcore/capability.h"
#include "camcore/hwio.h"
#include "camcore/identity.h"

namespace {

struct NamedTable {
    const char* name;
    const IoArrayEntry* entries;
};

const NamedTable kTables[] = {
    {"g_io_t0", g_io_t0}, {"g_io_t1", g_io_t1}, {"g_io_t2", g_io_t2}, {"g_io_t3", g_io_t3},
    {"g_io_t4", g_io_t4}, {"g_io_t5", g_io_t5}, {"g_io_t6", g_io_t6}, {"g_io_t7", g_io_t7},
    {"g_io_t8", g_io_t8}, {"g_io_t9", g_io_t9}, {"g_io_t10", g_io_t10},
};

const char* TableName(const IoArrayEntry* t) {
    for (const NamedTable& n : kTables)
        if (n.entries == t) return n.name;
    return "?";
}

// The role as a reader of the board's schematic says it.
void RoleText(const IoArrayEntry& e, char* out, size_t size) {
    switch (e.role) {
    case IO_ROLE_ALARM_IN: snprintf(out, size, "alarm input %d", static_cast<int>(e.channel)); break;
    case IO_ROLE_ALARM_OUT: snprintf(out, size, "alarm output %d", static_cast<int>(e.channel)); break;
    case IO_ROLE_RESET: snprintf(out, size, "reset button"); break;
    case IO_ROLE_AUDIO_OUT: snprintf(out, size, "audio output enable"); break;
    case IO_ROLE_WIFI_POWER: snprintf(out, size, "Wi-Fi power"); break;
    case IO_ROLE_LED: snprintf(out, size, "LED"); break;
    default: snprintf(out, size, "board signal %d", static_cast<int>(e.role)); break;
    }
}

void PrintProduct() {
    printf("product type: %d\n", product_type_read());
    char name[PRODUCT_TYPE_NAME_SIZE] = "";
    const char* cached = product_type_str_read();
    if (cached != nullptr && cached[0] != '\0')
        snprintf(name, sizeof name, "%s", cached);
    else if (GetDeviceTypeStr(name) < 0)
        name[0] = '\0';
    printf("device type: %s\n", name[0] ? name : "(unknown)");
}

// OEM information and platform identifiers: printed here by the identity
// subsystem (its own lines, between the product and the I/O channels).
void PrintIdentity() {
    OEM_INFO oem;
    memset(&oem, 0, sizeof oem);
    if (GetOemInfo(&oem) == 0) {
        printf("OEM information:\n");
        const struct {
            const char* name;
            const char* value;
        } fields[] = {{"device type", oem.DEVICETYPE}, {"OEM version", oem.OEMVERSION},
                      {"OEM build time", oem.OEMBUILDTIME}, {"serial number", oem.SN},
                      {"hardware", oem.HW},            {"Ethernet MAC", oem.ETHMAC},
                      {"Wi-Fi MAC", oem.WIFIMAC},        {"MBL", oem.MBL},
                      {"language", oem.LANGUAGE}};
        for (const auto& f : fields) printf("  %-15s %.*s\n", f.name, OEM_FIELD_SIZE, f.value);
    } else {
        printf("OEM information: none\n");
    }
    const char* version = GetProductVersion();
    printf("product version: %s\n", version && version[0] ? version : "(none)");
    // Only whether each platform has an identifier and how long it is: the
    // identifiers themselves are the unit's credentials.
    printf("platform identifiers:\n");
    int shown = 0;
    for (int p = 0; p < P2PID_PLATFORMS; ++p) {
        const char* name = GetP2pIdName(p);
        if (name == nullptr) continue;
        uint8_t buf[P2PID_MAX_LEN];
        const int n = ReadP2pID(buf, sizeof buf, p);
        if (n <= 0) continue;
        printf("  %2d %-40s %d bytes\n", p, name, n);
        ++shown;
    }
    if (shown == 0) printf("  none\n");
}

void PrintChannels() {
    GetResetGpioPort();  // chooses the board's table
    const IoArrayEntry* t = g_IoArray;
    const int n = g_IoArraySize;
    if (t == nullptr || n <= 0 || n > IO_ARRAY_MAX) {
        printf("I/O channels: none\n");
        return;
    }
    printf("I/O channels (%s, %d pins):\n", TableName(t), n);
    for (int i = 0; i < n; ++i) {
        char role[48];
        RoleText(t[i], role, sizeof role);
        printf("  %-20s GPIO %-4d %-3s %s\n", role, static_cast<int>(t[i].gpio),
               t[i].direction == IO_DIR_OUT ? "out" : "in", t[i].name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        fprintf(stderr, "usage: %s\n", argv[0]);
        return 2;
    }
    PrintProduct();
    PrintIdentity();
    PrintChannels();
    return 0;
}
