// Product and sensor identification, the device identity store and the
// 3G/4G data card lookup.
#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "camcore/capability.h"
#include "camcore/diag.h"
#include "camcore/util.h"
#include "util/file_io.h"
#include "capability/product_name.h"
#include "diag/log.h"

extern "C" {

// One row per hardware model.
ProductInfo g_productarray[PRODUCT_ARRAY_SIZE] = {
    {769, "IPC301", "S301", 1, 1, "ARGUS_LINUX_B301", 0},
    {770, "IPC302", "S302", 2, 1, "ARGUS_LINUX_B302", 0},
    {771, "IPC303", "S303", 1, 1, "ARGUS_LINUX_B303", 0},
    {772, "IPC304", "S304", 3, 1, "ARGUS_LINUX_B304", 0},
    {773, "IPC305", "S305", 2, 1, "ARGUS_LINUX_B305", 0},
    {849, "IPC351", "S351", 3, 2, "BOREAS_LINUX_B351", 0},
    {850, "IPC352", "S352", 4, 2, "BOREAS_LINUX_B352", 0},
    {851, "IPC353", "S353", 5, 2, "BOREAS_LINUX_B353", 0},
    {1025, "IPC401", "S401", 1, 3, "CETUS_LINUX_B401", 0},
    {1026, "IPC402", "S402", 2, 3, "CETUS_LINUX_B402", 0},
    {1027, "IPC403", "S403", 1, 3, "CETUS_LINUX_B403", 0},
    {1028, "IPC404", "S404", 3, 3, "CETUS_LINUX_B404", 0},
    {1029, "IPC405", "S405", 1, 3, "CETUS_LINUX_B405", 0},
    {1030, "IPC406", "S406", 3, 3, "CETUS_LINUX_B406", 0},
    {1031, "IPC407", "S407", 3, 3, "CETUS_LINUX_B407", 0},
    {1153, "IPC481", "S481", 2, 4, "DRACO_LINUX_B481", 0},
    {1154, "IPC482", "S482", 4, 4, "DRACO_LINUX_B482", 0},
    {1155, "IPC483", "S483", 3, 4, "DRACO_LINUX_B483", 0},
    {1156, "IPC484", "S484", 4, 4, "DRACO_LINUX_B484", 0},
    {1157, "IPC485", "S485", 2, 4, "DRACO_LINUX_B485", 0},
    {1158, "IPC486", "S486", 5, 4, "DRACO_LINUX_B486", 0},
    {1159, "IPC487", "S487", 4, 4, "DRACO_LINUX_B487", 0},
    {1160, "IPC488", "S488", 5, 4, "DRACO_LINUX_B488", 0},
    {1281, "IPC501", "S501", 4, 5, "ERIS_LINUX_B501", 0},
    {1282, "IPC502", "S502", 5, 5, "ERIS_LINUX_B502", 0},
    {1283, "IPC503", "S503", 5, 5, "ERIS_LINUX_B503", 0},
    {4098, "IPC1002", "S1002", 1, 3, "CETUS_LINUX_B1002", 0},
    {4099, "IPC1003", "S1003", 2, 3, "CETUS_LINUX_B1003", 0},
    {407, "IPC197", "S197", 1, 6, "FORNAX_LINUX_B197", 0},
    {45586, "IPCB212", "SB212", 2, 7, "GEMMA_LINUX_B212", 0},
    {45587, "IPCB213", "SB213", 4, 7, "GEMMA_LINUX_B213", 0},
};

// Searched by the vendor and product pair, compared exactly, so the identifiers stay in lower
// case; the row with the null vendor ends the search.
G3ModuleInfo g_g3_module_list[] = {
    {"1c9e", "9e00", "U5100", "LONGSUNG", 10},
    {"1c9e", "9603", "U6100", "LONGSUNG", 20},
    {"12d1", "1404", "EM820W", "HUAWEI", 20},
    {"12d1", "1001", "EM660", "HWAWEI", 10},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

}  // extern "C"

namespace {

const char kFlagDir[] = "/opt/ch";
constexpr int kNameMax = PRODUCT_TYPE_NAME_SIZE - 1;
// Enough to see the end of one name line (with CR LF) or that it is too long.
constexpr int kNameReadLen = 64;
// The same value that the U6100 and EM820W rows carry, so a caller cannot tell an unlisted card
// from those two by the result alone.
constexpr int kUnknownCardType = 20;

// Product type held by this process; 0 until set.
std::atomic<int> g_product_type{0};

// Identity handed over by the identity store, and names derived from it.
std::mutex g_identity_mutex;
// Needed because the zeroed array below cannot show by itself whether a serial was ever handed
// over.
bool g_have_serial = false;
uint8_t g_serial[DEVICE_SN_SIZE];
char g_identity_name[PRODUCT_TYPE_NAME_SIZE];
// Empty until GetDeviceTypeStr finds a table row; from then on it answers that function's calls
// without another lookup.
char g_device_type_cache[PRODUCT_TYPE_NAME_SIZE];
char g_sn_text_cache[DEVICE_SN_TEXT_SIZE];

// The name read from the device type file: published once, then constant.
std::mutex g_name_file_mutex;
std::atomic<bool> g_name_file_ready{false};
char g_name_file[PRODUCT_TYPE_NAME_SIZE];

// The length is bounded by the field size, so a name that fills its field without a terminator is
// still read correctly.
std::string RowName(const ProductInfo& row) {
    return std::string(row.device_type, strnlen(row.device_type, sizeof(row.device_type)));
}

const ProductInfo* FindRowByType(int type) {
    if (type < 0) return nullptr;
    for (const ProductInfo& row : g_productarray) {
        if (row.product_type == type) return &row;
    }
    return nullptr;
}

// The destination must hold PRODUCT_TYPE_NAME_SIZE bytes; longer names are cut to kNameMax
// characters.
void CopyName(char* dst, const std::string& src) {
    size_t n = src.size() < static_cast<size_t>(kNameMax) ? src.size() : kNameMax;
    memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// A bad file is read again on every call until it is fixed: say so once.
std::atomic<bool> g_name_file_reported{false};

// The device type name in the file.  Anything but one short printable line
// is not a name: the name ends up in file names.
bool ReadNameFile(std::string& name) {
    std::string head;
    if (!camcore::ReadFileHead(PRODUCT_TYPE_FILE, kNameReadLen, head)) return false;
    // A full buffer means that the line may go on beyond what was read. The parser needs to know
    // this when it finds no newline.
    bool cut = head.size() >= static_cast<size_t>(kNameReadLen);
    camcore::NameLine got = camcore::ParseDeviceTypeName(head, cut, kNameMax, name);
    if (got == camcore::NameLine::kOk) return true;
    // The exchange lets just one thread report a bad file, once per process. An empty file is not
    // reported at all.
    if (got == camcore::NameLine::kEmpty || g_name_file_reported.exchange(true)) return false;
    if (got == camcore::NameLine::kTooLong)
        CAM_ERR("device type name in %s too long, skipped\n\n", PRODUCT_TYPE_FILE);
    else
        CAM_ERR("malformed device type name in %s, skipped\n\n", PRODUCT_TYPE_FILE);
    return false;
}

// Copies len bytes of src when they fit with their NUL; else dst stays as it is.
void CopyPart(char* dst, int size, const char* src, size_t len) {
    if (dst == nullptr || size <= 0 || len >= static_cast<size_t>(size)) return;
    memcpy(dst, src, len);
    dst[len] = '\0';
}

}  // namespace

namespace camcore {

// The name stays empty unless the result is kOk. "IPC403\r\n" gives "IPC403": the text is cut at
// the newline, then the trailing carriage return is stripped. A last line without a newline is
// accepted as long as the read was not cut short.
NameLine ParseDeviceTypeName(const std::string& head, bool cut, size_t max_len, std::string& name) {
    name.clear();
    size_t eol = head.find('\n');
    if (eol == std::string::npos && cut) return NameLine::kTooLong;
    std::string line = head.substr(0, eol);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (line.size() > max_len) return NameLine::kTooLong;
    // The bytes are taken as unsigned so that values from 0x80 up, as in UTF-8 text, pass instead
    // of comparing as negative. A slash is refused because it would change the path of a file
    // named after the device.
    for (unsigned char c : line) {
        if (c < 0x20 || c == 0x7f || c == '/') return NameLine::kMalformed;
    }
    if (line.empty()) return NameLine::kEmpty;
    name = line;
    return NameLine::kOk;
}

}  // namespace camcore

extern "C" {

// Publishes the type name in the file that product_type_read uses, then returns the numeric type.
// A failed write is only logged and does not change the result.
int product_type_detect(void) {
    char name[PRODUCT_TYPE_NAME_SIZE];
    if (GetDeviceTypeStr(name) == 0) {
        // Readers in other processes open the file by name: readable by all.
        if (camcore::ReplaceFileAtomic(PRODUCT_TYPE_FILE, name, 0644) != camcore::FileWrite::kOk)
            CAM_ERR("cannot write %s\n\n", PRODUCT_TYPE_FILE);
    }
    int type = sn_get_product_type();
    if (type < 1) {
        CAM_ERR("Unknown device type from encrypt.\n");
        return -1;
    }
    return type;
}

// The acquire load pairs with the release store below, so a thread that sees the flag set also
// sees the complete name and needs no lock. Failures are not remembered: a call returns "" and the
// next one tries the file again.
const char* product_type_str_read(void) {
    if (g_name_file_ready.load(std::memory_order_acquire)) return g_name_file;
    std::lock_guard<std::mutex> lock(g_name_file_mutex);
    // Another thread may have filled the name while this one waited. A relaxed load is enough here
    // because the mutex already orders the two.
    if (g_name_file_ready.load(std::memory_order_relaxed)) return g_name_file;
    std::string name;
    if (!ReadNameFile(name)) return "";
    CopyName(g_name_file, name);
    // Must come after the copy; set earlier, it would let readers on the lock-free path see a
    // half-written name.
    g_name_file_ready.store(true, std::memory_order_release);
    return g_name_file;
}

// Goes by the name in the file, not by the type held in g_product_type, so it can differ from
// sn_get_product_type. Type 1 stands for a missing or unknown name, and callers never get a
// negative value.
int product_type_read(void) {
    const char* name = product_type_str_read();
    if (name[0] == '\0') return 1;
    return GetDeviceTypeFromStr(name);
}

int sensor_type_read(void) { return sn_get_sensor_type(); }

// A value below 1 does not count as set: sn_get_product_type then looks at the flag files again.
void sn_set_product_type(int type) { g_product_type.store(type); }

// Reads DEVICE_SN_SIZE bytes from serial, which must be that long; the bytes are copied, so the
// caller keeps its buffer.
int sn_set_serial(const uint8_t* serial) {
    if (serial == nullptr) return -1;
    std::lock_guard<std::mutex> lock(g_identity_mutex);
    memcpy(g_serial, serial, sizeof(g_serial));
    g_have_serial = true;
    return 0;
}

// The output is left untouched when it returns -1.
int sn_get_serial(uint8_t* serial) {
    if (serial == nullptr) return -1;
    std::lock_guard<std::mutex> lock(g_identity_mutex);
    if (!g_have_serial) return -1;
    memcpy(serial, g_serial, sizeof(g_serial));
    return 0;
}

int sn_set_device_type_name(const char* name) {
    if (name == nullptr) return -1;
    std::lock_guard<std::mutex> lock(g_identity_mutex);
    CopyName(g_identity_name, std::string(name, strnlen(name, kNameMax)));
    return 0;
}

int sn_get_product_type(void) {
    int type = g_product_type.load();
    if (type >= 1) return type;
    return GetDeviceTypeByFlag();
}

// The first row in table order whose flag file exists wins. A name of IPC403 is looked for as
// /opt/ch/ipc403.flag. The type found is stored, so later calls of sn_get_product_type skip the
// scan; when none is found, the scan is repeated on each call.
int GetDeviceTypeByFlag(void) {
    for (const ProductInfo& row : g_productarray) {
        std::string name = RowName(row);
        if (name.empty()) continue;
        // The cast matters because tolower is undefined for negative values other than EOF, and
        // char may be signed.
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        char path[64];
        snprintf(path, sizeof(path), "%s/%s.flag", kFlagDir, name.c_str());
        if (access(path, F_OK) != 0) continue;
        if (row.product_type < 0) return -1;
        g_product_type.store(row.product_type);
        return row.product_type;
    }
    printf("[%s] cannot judge device type.\n", __FUNCTION__);
    fflush(stdout);
    return -1;
}

// An undetected type arrives here as -1, which FindRowByType refuses, so the result is 0.
int sn_get_sensor_type(void) {
    const ProductInfo* row = FindRowByType(sn_get_product_type());
    return row ? row->sensor_type : 0;
}

int sn_get_dsp_type(void) {
    const ProductInfo* row = FindRowByType(sn_get_product_type());
    return row ? row->dsp_type : 0;
}

// Points into the table, so the caller must not free it; null when the type has no row.
const char* sn_get_kernel_identity(void) {
    const ProductInfo* row = FindRowByType(sn_get_product_type());
    return row ? row->kernel_identity : nullptr;
}

// The match is exact, including case. A row with a negative type ends the search and falls back to
// 1, as an unknown or null name does.
int GetDeviceTypeFromStr(const char* name) {
    if (name != nullptr) {
        for (const ProductInfo& row : g_productarray) {
            if (RowName(row) != name) continue;
            if (row.product_type >= 0) return row.product_type;
            break;
        }
    }
    CAM_ERR("set default product type: %d.\n\n", 1);
    return 1;
}

// The output must hold PRODUCT_TYPE_NAME_SIZE bytes, because the whole array is copied and not
// just the text. It becomes an empty string on failure.
int GetDeviceTypeStr(char* out) {
    if (out == nullptr) return -1;
    out[0] = '\0';
    {
        std::lock_guard<std::mutex> lock(g_identity_mutex);
        if (g_device_type_cache[0] != '\0') {
            memcpy(out, g_device_type_cache, sizeof(g_device_type_cache));
            return 0;
        }
    }
    // Runs between the two locked sections, so the file checks it may make do not hold up other
    // users of the identity data.
    int type = sn_get_product_type();
    if (type < 1) return -1;
    std::lock_guard<std::mutex> lock(g_identity_mutex);
    if (const ProductInfo* row = FindRowByType(type)) {
        CopyName(g_device_type_cache, RowName(*row));
        memcpy(out, g_device_type_cache, sizeof(g_device_type_cache));
        return 0;
    }
    // Used only for a valid type that has no row in the table. It is not cached, so a name set
    // later by sn_set_device_type_name still takes effect.
    if (g_identity_name[0] != '\0') {
        memcpy(out, g_identity_name, sizeof(g_identity_name));
        return 0;
    }
    return -1;
}

// Builds the text on the first successful call and copies it from the cache afterwards. The output
// must hold DEVICE_SN_TEXT_SIZE bytes.
int GetSN(char* out) {
    if (out == nullptr) return -1;
    std::lock_guard<std::mutex> lock(g_identity_mutex);
    if (g_sn_text_cache[0] == '\0') {
        if (!g_have_serial) {
            out[0] = '\0';
            return -1;
        }
        // Each step writes two digits and a terminator that the next step overwrites: a second
        // byte of 10 puts "0A" at positions 2 and 3.
        for (int i = 0; i < DEVICE_SN_SIZE; ++i)
            snprintf(g_sn_text_cache + 2 * i, 3, "%02X", g_serial[i]);
    }
    memcpy(out, g_sn_text_cache, sizeof(g_sn_text_cache));
    return 0;
}

// "IPC403 V5.2.0 build 7" gives the name "IPC403" and the version "V5.2.0", with its V kept. The
// build marker only has to be present. A part that does not fit its buffer, or has a null one, is
// skipped and the result is still 0.
int parseFsVersion(const char* text, char* name, int name_size, char* version, int version_size) {
    if (text == nullptr) return -1;
    const char* v = strstr(text, " V");
    const char* build = strstr(text, " build ");
    if (v == nullptr || build == nullptr) return -1;
    CopyPart(name, name_size, text, static_cast<size_t>(v - text));
    const char* ver = v + 1;
    CopyPart(version, version_size, ver, strcspn(ver, " "));
    return 0;
}

// Answers for types 4098 and 4099 only, with fixed identifiers; each buffer needs at least 5
// bytes.
int g3_get_vendor_product(char* vendor, char* product) {
    if (vendor == nullptr || product == nullptr) return -1;
    int type = product_type_read();
    if (type != 4098 && type != 4099) return -1;
    strcpy(vendor, "1c9e");
    strcpy(product, "9603");
    return 0;
}

int g3_get_module_type(char* vendor, char* product) {
    char own_vendor[16];
    char own_product[16];
    // Callers that want only the type may pass null; the local buffers then take the identifiers.
    if (vendor == nullptr) vendor = own_vendor;
    if (product == nullptr) product = own_product;
    int ret = g3_get_vendor_product(vendor, product);
    if (ret != 0) {
        CAM_ERR("failed %d to get 3g data card vendor and prod id!\n\n", ret);
        return -1;
    }
    // Trims in place, so a caller's own buffers receive the trimmed text as well. The pair 1c9e
    // and 9603 then matches the U6100 row and gives 20.
    string_trim_tail(vendor);
    string_trim_tail(product);
    CAM_INFO("vendor: [%s], prod: [%s]\n\n", vendor, product);
    for (const G3ModuleInfo* m = g_g3_module_list; m->vendor != nullptr; ++m) {
        if (strcmp(m->vendor, vendor) == 0 && strcmp(m->product, product) == 0) {
            CAM_INFO("module: %s, vendor: %s\n\n", m->module, m->maker);
            return m->type;
        }
    }
    return kUnknownCardType;
}

}  // extern "C"
