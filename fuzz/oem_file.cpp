// OEM files: the reader on any text, and the writer's escaping read back.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "camcore/diag.h"
#include "camcore/identity.h"
#include "identity/oem_xml.h"

namespace {

// Parses the input as an OEM record, checks that the last byte of each field is zero, then formats
// the record and parses that text again. kShape gives the formatter and the second parser the
// names, offsets and sizes of the fields.
#define F(m) {#m, offsetof(OEM_INFO, m), OEM_FIELD_SIZE}
const camcore::oem::TextField kFields[] = {F(DEVICETYPE), F(OEMVERSION), F(OEMBUILDTIME), F(SN), F(HW),
                                           F(ETHMAC),     F(WIFIMAC),    F(MBL),          F(LANGUAGE)};
#undef F
// The 9 has to match the number of entries in kFields.
const camcore::oem::RecordShape kShape = {"OEM_CONFIG", "SYSTEM", kFields, 9, sizeof(OEM_INFO)};

// Control characters such as 0x1F cannot stand in XML 1.0, so records holding them skip the round
// trip.
bool Printable(const OEM_INFO& r) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&r);
    for (size_t k = 0; k < sizeof r; ++k)
        if (p[k] != 0 && p[k] < 0x20 && p[k] != '\t' && p[k] != '\n' && p[k] != '\r') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (debug_setlevel(0), true);
    (void)quiet;
    if (size > 64 * 1024) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    OEM_INFO rec;
    if (GetOemInfo_byxml(text.c_str(), &rec) != 0) return 0;
    for (const auto& f : kFields)
        if (reinterpret_cast<const char*>(&rec)[f.offset + OEM_FIELD_SIZE - 1] != '\0') __builtin_trap();
    if (!Printable(rec)) return 0;
    // What the writer makes of the record reads back as the same record.
    const std::string doc = camcore::oem::FormatRecord(kShape, &rec);
    OEM_INFO back;
    if (camcore::oem::ParseRecord(kShape, doc.data(), doc.size(), &back) != 0) __builtin_trap();
    // Bytes behind each terminator are compared too, so both parsers must leave the same ones
    // there.
    if (memcmp(&back, &rec, sizeof rec) != 0) __builtin_trap();
    return 0;
}
