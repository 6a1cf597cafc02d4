// The boot loader's environment: a CRC-32 and name=value texts, each ended
// by NUL, the list ended by an empty text.  4096 bytes on NOR, 128 KB on
// SPI NAND, always read and written whole.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "camcore/diag.h"
#include "camcore/firmware.h"
#include "camcore/storage.h"
#include "camcore/util.h"
#include "diag/log.h"
#include "firmware/uboot_env.h"

namespace {

// Reads the boot loader's environment from flash into a byte vector, looks up or edits one entry,
// and writes the area back with a new CRC. An edit runs through PartitionOk, Load, EditBytes and
// Store, and flash is written only when EditBytes reports a change. Reading a value needs just
// Load and Lookup. The functions in camcore::env work on bytes alone and do not touch flash. List
// positions count from the start of the area, so the first text stands at 4, behind the CRC.
constexpr size_t kCrcBytes = 4;

// size is the partition's and is set by PartitionOk or show_ubootargs, not by Load. The length of
// the environment itself is bytes.size().
struct Env {
    std::vector<uint8_t> bytes;
    int size = 0;  // partition size from /proc/mtd
};

size_t EnvSize() { return FlashIsSpiNandFlash() ? UBOOT_ENV_SIZE_NAND : UBOOT_ENV_SIZE_NOR; }

// Declared apart from the definition because GCC does not accept the attribute in this place on a
// function body. It lets the compiler check the arguments against the format.
void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
    // Flushed at once, so a message is out before the flash access that may follow it.
    fflush(stdout);
}

}  // namespace

namespace camcore {
namespace env {

namespace {

// One text of the list: [start, end) with b[end] its NUL (or the end).
struct Entry {
    size_t start;
    size_t end;
};

size_t TextEnd(const std::vector<uint8_t>& b, size_t from) {
    while (from < b.size() && b[from] != 0) ++from;
    // Gives b.size() when no NUL is left, so callers must not assume that b[end] exists.
    return from;
}

// The entry "name=..." at the start of a text; false when absent.
bool Find(const std::vector<uint8_t>& b, const char* name, Entry* e) {
    const size_t nlen = strlen(name);
    for (size_t p = kCrcBytes; p < b.size() && b[p] != 0;) {
        const size_t end = TextEnd(b, p);
        // The '=' must follow the name directly: looking for "boot" in "bootargs=x" finds 'a' at
        // that place and goes on. The length test comes first and keeps b[p + nlen] inside the
        // text. With duplicates the first entry wins.
        if (end - p > nlen && memcmp(&b[p], name, nlen) == 0 && b[p + nlen] == '=') {
            *e = {p, end};
            return true;
        }
        p = end + 1;
    }
    return false;
}

// Where the empty text that ends the list stands; false when the texts run
// to the end of the area.
bool ListEnd(const std::vector<uint8_t>& b, size_t* at) {
    // In an empty list the ending NUL stands directly behind the CRC, so *at is 4.
    size_t p = kCrcBytes;
    while (p < b.size() && b[p] != 0) p = TextEnd(b, p) + 1;
    if (p >= b.size()) return false;
    *at = p;
    return true;
}

// Replaces the entry by text (empty: removes it with its NUL) and moves the
// rest to follow; false when the list would not fit in the area.
bool Replace(std::vector<uint8_t>* b, const Entry& e, const std::string& text) {
    size_t list_end = 0;
    if (!ListEnd(*b, &list_end)) return false;
    const size_t old_len = e.end - e.start + 1;
    const size_t new_len = text.empty() ? 0 : text.size() + 1;
    // list_end + 1 is the number of bytes in use, CRC and final NUL included. With only "a=1" at
    // 4, list_end is 8 and 9 bytes are used; changing it to "a=123" needs 9 - 4 + 6 = 11.
    if (list_end + 1 - old_len + new_len > b->size()) return false;
    std::vector<uint8_t> out(b->begin(), b->begin() + static_cast<ptrdiff_t>(e.start));
    out.insert(out.end(), text.begin(), text.end());
    if (!text.empty()) out.push_back(0);
    const size_t rest = e.end + 1 < b->size() ? e.end + 1 : b->size();
    out.insert(out.end(), b->begin() + static_cast<ptrdiff_t>(rest), b->end());
    // Brings the area back to its fixed size, padding with NUL after a shorter text. After a
    // longer one it cuts only bytes behind the list's end, because the fit was tested above.
    out.resize(b->size(), 0);
    b->swap(out);
    return true;
}

bool Append(std::vector<uint8_t>* b, const std::string& text) {
    size_t at = 0;
    // The new text starts on the NUL that ended the list and needs two more bytes, its own NUL and
    // the new end. With at = 8, "b=2" takes 8 to 10, the NULs 11 and 12, so 13 bytes must be
    // there.
    if (!ListEnd(*b, &at) || at + text.size() + 2 > b->size()) return false;
    memcpy(b->data() + at, text.data(), text.size());
    (*b)[at + text.size()] = 0;
    (*b)[at + text.size() + 1] = 0;
    return true;
}

}  // namespace

// Steps 2 and 3 of an edit on the environment bytes: 1 changed, 0
// unchanged, -1 refused, -2 no room.  `whole` compares and limits the
// entry text (check_ubootargs2), otherwise only the old value.
int EditBytes(std::vector<uint8_t>* bytes, const char* name, const char* value, int verbose, bool add_missing,
              bool whole) {
    std::vector<uint8_t>& b = *bytes;
    // An empty text stands for removal, and only callers that may add entries can ask for it. For
    // the others an empty value is written as "name=".
    const std::string text = (value == nullptr || value[0] == '\0') && add_missing
                                 ? std::string()
                                 : std::string(name) + "=" + (value ? value : "");
    Entry e;
    if (Find(b, name, &e)) {
        const size_t skip = whole ? 0 : strlen(name) + 1;
        const std::string old(reinterpret_cast<const char*>(&b[e.start + skip]), e.end - e.start - skip);
        // An empty old value can occur only without whole, since a whole text contains at least
        // its "=".
        if (old.empty() || old.size() >= UBOOT_ARGS_MAX) return -1;
        if (verbose > 0) Say("old: %s\n", old.c_str());
        // Must have the same form as old, the full entry or the value alone, or an unchanged entry
        // would look changed and flash would be written for nothing.
        const std::string now = whole ? text : std::string(value ? value : "");
        if (old == now) {
            Say("old is same with new\n");
            return 0;
        }
        Say("new: %s\n", now.c_str());
        return Replace(&b, e, text) ? 1 : -2;
    }
    // Without add_missing the entry must already exist, so nothing new is put into the
    // environment.
    if (!add_missing) return -1;
    if (text.empty()) return 0;  // nothing to remove
    Say("new: %s\n", text.c_str());
    return Append(&b, text) ? 1 : -2;
}

bool Lookup(const std::vector<uint8_t>& b, const char* name, std::string* value) {
    Entry e;
    if (!Find(b, name, &e)) return false;
    // Skips the name and its '='. An entry with nothing behind the '=' is still found and gives an
    // empty value.
    const size_t from = e.start + strlen(name) + 1;
    value->assign(reinterpret_cast<const char*>(&b[from]), e.end - from);
    return true;
}

}  // namespace env
}  // namespace camcore

namespace {

// Runs before an edit loads anything, so a partition that is missing or has an odd size is never
// written.
bool PartitionOk(Env* env) {
    env->size = get_mtd_size(GET_UBOOTENV_MTD_NAME());
    if (env->size <= 0 || env->size % UBOOT_ENV_PART_UNIT != 0) {
        Say("mtd %s size %d error.\n", GET_UBOOTENV_MTD_NAME(), env->size);
        return false;
    }
    return true;
}

bool Load(Env* env, bool erased_as_nul) {
    const size_t n = EnvSize();
    env->bytes.assign(n, 0);
    const int first = GET_UBOOTENV_MTD_PAGENO();
    // Read sector by sector into place; one failed sector fails the whole load, since an edit
    // writes the complete area back.
    for (size_t s = 0; s < n / FLASH_SECT_SIZE; ++s) {
        const int sect = first + static_cast<int>(s);
        if (flash_sect_rw(0, GET_UBOOTENV_MTD_BLOCK(), FLASH_SECT_SIZE, static_cast<uint32_t>(sect),
                          env->bytes.data() + s * FLASH_SECT_SIZE) != 0) {
            Say("sect %d: flash_read error.\n", sect);
            return false;
        }
    }
    // Erased flash reads as 0xFF. Turned into NUL, an erased area becomes an empty list that
    // Append can extend. The CRC bytes are left alone, as 0xFF may be a real value there.
    if (erased_as_nul)
        for (size_t k = kCrcBytes; k < n; ++k)
            if (env->bytes[k] == 0xFF) env->bytes[k] = 0;
    return true;
}

// Put together byte by byte, lowest first, so the host's byte order does not matter: 78 56 34 12
// gives 0x12345678. Store writes it the same way round.
uint32_t StoredCrc(const std::vector<uint8_t>& b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// Covers everything behind the CRC up to the end of the area, padding included, so a wrong area
// size would give a different CRC.
uint32_t BodyCrc(const std::vector<uint8_t>& b) {
    return GetCrcValue(b.data() + kCrcBytes, static_cast<uint32_t>(b.size() - kCrcBytes));
}

// Returns 1 when written, the same code EditBytes uses for a change, and -1 when the write fails.
int Store(Env* env) {
    std::vector<uint8_t>& b = env->bytes;
    const uint32_t crc = BodyCrc(b);
    Say("sect current crc=%#x, change to crc=%#x\n", StoredCrc(b), crc);
    for (int k = 0; k < 4; ++k) b[static_cast<size_t>(k)] = static_cast<uint8_t>(crc >> (8 * k));
    const int first = GET_UBOOTENV_MTD_PAGENO();
    const int sectors = static_cast<int>(b.size() / FLASH_SECT_SIZE);
    if (WriteData(b.data(), static_cast<int>(b.size()), GET_UBOOTENV_MTD_BLOCK(), first, first + sectors,
                  GET_UBOOTENV_MTD_PAGES()) != 0)
        return -1;
    return 1;
}

int Edit(Env* env, const char* name, const char* value, int verbose, bool add_missing, bool whole) {
    const int rc = camcore::env::EditBytes(&env->bytes, name, value, verbose, add_missing, whole);
    if (rc == -2)
        CAM_LOG_AS(whole ? "check_ubootargs2" : "check_ubootargs", DEBUG_LEVEL_ERROR,
                   "environment full, %s not set\n\n", name);
    // Only a change reaches Store. The code for a full environment becomes -1, so callers of the
    // public functions see 1, 0 or -1.
    return rc == 1 ? Store(env) : (rc == -2 ? -1 : rc);
}

// A name with '=' in it would blur where the value starts, so it is refused along with null and
// empty names.
bool NameOk(const char* name) { return name != nullptr && name[0] != '\0' && strchr(name, '=') == nullptr; }

}  // namespace

extern "C" {

int get_ubootargs(const char* name, char* out, int size) {
    if (out == nullptr || size <= 0) return -1;
    // Cleared before anything can fail, so the caller has a valid empty string next to an error.
    out[0] = '\0';
    if (!NameOk(name)) return -1;
    Env env;
    if (!Load(&env, true)) return -1;
    std::string value;
    if (!camcore::env::Lookup(env.bytes, name, &value)) return -1;
    // A long value is cut to size - 1 bytes and the call still returns 0: with size 8,
    // "console=tty" becomes "console".
    const size_t n = value.size() < static_cast<size_t>(size - 1) ? value.size() : static_cast<size_t>(size - 1);
    memcpy(out, value.data(), n);
    out[n] = '\0';
    return 0;
}

int check_ubootargs(const char* bootargs, int verbose) {
    if (bootargs == nullptr) return -1;
    Env env;
    if (!PartitionOk(&env) || !Load(&env, false)) return -1;
    // Replaces the value of an existing bootargs entry and does not create one. The area is loaded
    // without changing 0xFF bytes, so those outside the entry keep their value.
    return Edit(&env, "bootargs", bootargs, verbose, false, false);
}

int check_ubootargs2(const char* name, const char* value, int verbose) {
    if (!NameOk(name)) return -1;
    Env env;
    if (!PartitionOk(&env) || !Load(&env, true)) return -1;
    // Sets, adds or, for a null or empty value, removes the entry. Comparison is on the whole
    // "name=value" text.
    return Edit(&env, name, value, verbose, true, true);
}

void show_ubootargs_byitem(const uint8_t* env, int size) {
    if (env == nullptr || size <= static_cast<int>(kCrcBytes)) return;
    std::string text;
    for (int p = static_cast<int>(kCrcBytes); p < size; ++p) {
        const uint8_t c = env[p];
        // Takes raw bytes, so 0xFF ends a text just as NUL does, and an erased area prints
        // nothing. Two such bytes in a row end the list.
        if (c == 0 || c == 0xFF) {
            if (text.empty()) break;
            Say("%s\n", text.c_str());
            text.clear();
        } else {
            text.push_back(static_cast<char>(c));
        }
    }
    // Prints a last text that runs to the end of the area without a NUL.
    if (!text.empty()) Say("%s\n", text.c_str());
}

void show_ubootargs(void) {
    Env env;
    env.size = get_mtd_size(GET_UBOOTENV_MTD_NAME());
    Say("mtd %s size %d, sect number=%d.\n", GET_UBOOTENV_MTD_NAME(), env.size, GET_UBOOTENV_MTD_PAGENO());
    if (!Load(&env, false)) return;
    // Only the first sector is dumped in hex, while the list and the CRC below cover the whole
    // area.
    debug_show_data_hex_ex(env.bytes.data(), FLASH_SECT_SIZE, 0);
    show_ubootargs_byitem(env.bytes.data(), static_cast<int>(env.bytes.size()));
    // Prints the computed and the stored CRC side by side; equal values mean the body matches its
    // CRC.
    Say("crc=%#x, sect current crc=%#x\n", BodyCrc(env.bytes), StoredCrc(env.bytes));
}

}  // extern "C"
