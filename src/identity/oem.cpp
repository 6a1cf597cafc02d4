// OEM information: the device's own file over the factory file, the test
// website and ONVIF records, the intercom record and the product version.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "camcore/identity.h"
#include "camcore/system.h"
#include "diag/log.h"
#include "identity/oem_xml.h"

namespace {

using camcore::oem::RecordShape;
using camcore::oem::TextField;

// Reads and writes small XML records of device identity, each described by a RecordShape that ties
// document names to offsets in a plain struct. Readers load a file as text and hand it with the
// shape to ParseRecord; the savers run FormatRecord and then WriteDocument. GetOemInfo merges
// several sources field by field, where an empty string means not set. The website and ONVIF
// records come through ReadLayered, the intercom record from one fixed file.
#define OEM_FIELD(m) {#m, offsetof(OEM_INFO, m), OEM_FIELD_SIZE}
// The member name itself becomes the document name, so renaming a member of OEM_INFO changes the
// file format.
const TextField kOemFields[] = {
    OEM_FIELD(DEVICETYPE), OEM_FIELD(OEMVERSION), OEM_FIELD(OEMBUILDTIME),
    OEM_FIELD(SN),         OEM_FIELD(HW),         OEM_FIELD(ETHMAC),
    OEM_FIELD(WIFIMAC),    OEM_FIELD(MBL),        OEM_FIELD(LANGUAGE),
};
#undef OEM_FIELD
// The 9 must be kept equal to the number of entries in kOemFields.
const RecordShape kOemShape = {"OEM_CONFIG", "SYSTEM", kOemFields, 9, sizeof(OEM_INFO)};

#define WEB_FIELD(m) {#m, offsetof(TEST_WEBSITE_INFO, m), sizeof(TEST_WEBSITE_INFO::m)}
const TextField kWebsiteFields[] = {
    WEB_FIELD(website_name1), WEB_FIELD(website_name2), WEB_FIELD(website_name3), WEB_FIELD(website_name4),
};
#undef WEB_FIELD
const RecordShape kWebsiteShape = {"WEBSITE_CONFIG", "WEBSITE", kWebsiteFields, 4, sizeof(TEST_WEBSITE_INFO)};

#define ONVIF_FIELD(m) {#m, offsetof(ONVIF_OEM_INFO, m), sizeof(ONVIF_OEM_INFO::m)}
const TextField kOnvifFields[] = {
    ONVIF_FIELD(name), ONVIF_FIELD(location), ONVIF_FIELD(city), ONVIF_FIELD(manufacturer), ONVIF_FIELD(model),
};
#undef ONVIF_FIELD
const RecordShape kOnvifShape = {"ONVIF_CONFIG", "OEM", kOnvifFields, 5, sizeof(ONVIF_OEM_INFO)};

#define ICOM_FIELD(m, a) {a, offsetof(INTERCOM_INFO, m), sizeof(INTERCOM_INFO::m)}
const TextField kIntercomFields[] = {
    ICOM_FIELD(device_type, "DEVICETYPE"), ICOM_FIELD(extension_no, "EXTENSIONNO"),
    ICOM_FIELD(main_no, "MAINNO"),         ICOM_FIELD(extension_name, "EXTENSIONNAME"),
    ICOM_FIELD(box_address, "BOXADDRESS"), ICOM_FIELD(notes, "NOTES"),
    ICOM_FIELD(centre, "CENTRE"),
};
#undef ICOM_FIELD
const RecordShape kIntercomShape = {"INTERCOM_CONFIG", "INTERCOM", kIntercomFields, 7, sizeof(INTERCOM_INFO)};

std::string FactoryPath() {
    char path[64];
    snprintf(path, sizeof path, "%s/%s", OEM_FACTORY_DIR, OEM_FILE_NAME);
    return path;
}

std::string DevicePath() {
    char path[64];
    snprintf(path, sizeof path, "%s/%s/%s", "/mnt/nand", "cust", OEM_FILE_NAME);
    return path;
}

// Parses with the messages of the OEM reader, on behalf of `func`.
int ParseOem(const char* func, const std::string& text, OEM_INFO* out) {
    const int rc = camcore::oem::ParseRecord(kOemShape, text.data(), text.size(), out);
    if (rc == -1) CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "ixmlParseBuffer error\r\n\n");
    if (rc == -2) CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "xmlDocument_getElementsByTagName(OEM_CONFIG) return NULL!\n\n");
    return rc == 0 ? 0 : -1;
}

int ReadFactory(const char* func, OEM_INFO* out, bool report_missing) {
    // Cleared first, so a missing file leaves an empty record and not old contents.
    memset(out, 0, sizeof *out);
    std::string text;
    if (!camcore::oem::ReadSmallFile(FactoryPath().c_str(), &text)) {
        if (report_missing) CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "can not read oem specific config file\r\n\n");
        return -1;
    }
    return ParseOem(func, text, out);
}

// A longer source is cut to OEM_FIELD_SIZE - 1 characters; the memset supplies the terminator that
// strncpy leaves out in that case.
void CopyField(char* dst, const char* src) {
    memset(dst, 0, OEM_FIELD_SIZE);
    strncpy(dst, src, OEM_FIELD_SIZE - 1);
}

// Fields of `from` that are set win over those of `to`.
void Overlay(OEM_INFO* to, const OEM_INFO& from) {
    // Walks the table that also describes the document, so a field added to kOemFields is merged
    // without further change.
    for (const TextField& f : kOemFields) {
        const char* src = reinterpret_cast<const char*>(&from) + f.offset;
        if (src[0] != '\0') CopyField(reinterpret_cast<char*>(to) + f.offset, src);
    }
}

// Fields still empty in `to` are taken from `from`.
void FillEmpty(OEM_INFO* to, const OEM_INFO& from) {
    for (const TextField& f : kOemFields) {
        char* dst = reinterpret_cast<char*>(to) + f.offset;
        if (dst[0] == '\0') CopyField(dst, reinterpret_cast<const char*>(&from) + f.offset);
    }
}

int ReadLayered(const char* func, const RecordShape& shape, const char* name, void* out) {
    // The caller's buffer must hold shape.record_size bytes, which the char pointers of
    // GetTestWebsiteInfo and GetOnvifOemInfo do not show.
    memset(out, 0, shape.record_size);
    std::string path, text;
    if (!camcore::oem::FindLayered(name, &path) || !camcore::oem::ReadSmallFile(path.c_str(), &text)) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "can not read oem specific config file\r\n\n");
        return -1;
    }
    const int rc = camcore::oem::ParseRecord(shape, text.data(), text.size(), out);
    if (rc == -1) CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "ixmlParseBuffer error\r\n\n");
    if (rc == -2)
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "xmlDocument_getElementsByTagName(%s) return NULL!\n\n", shape.root);
    return rc == 0 ? 0 : -1;
}

// Writes the document to path; messages on behalf of `func`.
int WriteDocument(const char* func, const char* path, const std::string& text) {
    // Checked before fopen, since opening for writing empties the file; a text that is too long
    // leaves the old file as it was.
    if (text.size() > OEM_TEXT_MAX) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "malloc fail\n\n");
        return -1;
    }
    FILE* f = fopen(path, "we");
    if (f == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "open oem file for write fail\n\n");
        return -1;
    }
    const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short fwrite, and because
    // buffered data may fail to be written only then.
    if (fclose(f) != 0 || !ok) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "fwrite fail\n\n");
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" {

int GetOemInfo_byxml(const char* xml, OEM_INFO* out) {
    if (xml == nullptr || out == nullptr) return -1;
    return ParseOem(__FUNCTION__, std::string(xml), out);
}

// Differs from GetOemInfo_VqFactory only in keeping quiet about a missing file; parse errors are
// logged by both.
int GetFactoryOemInfo(OEM_INFO* out) {
    if (out == nullptr) return -1;
    return ReadFactory(__FUNCTION__, out, false);
}

int GetOemInfo_VqFactory(OEM_INFO* out) {
    if (out == nullptr) return -1;
    return ReadFactory(__FUNCTION__, out, true);
}

// The device file wins over the second default type, and that over the factory file. If the device
// file sets just SN to 5, the second type is A and the factory file has DEVICETYPE B and HW C, the
// result holds SN 5, DEVICETYPE A and HW C.
int GetOemInfo(OEM_INFO* out) {
    static const char kName[] = "GetOemInfo_cust";
    if (out == nullptr) return -1;
    memset(out, 0, sizeof *out);
    std::string second_type;
    const bool second = camcore::oem::SecondDefaultDeviceType(&second_type);
    if (!second_type.empty()) CopyField(out->DEVICETYPE, second_type.c_str());

    std::string text;
    bool read = camcore::oem::ReadSmallFile(DevicePath().c_str(), &text);
    // The factory file stands in for the device file only when there is no second type, since
    // Overlay would otherwise replace that type with the factory's.
    if (!read && second_type.empty()) read = camcore::oem::ReadSmallFile(FactoryPath().c_str(), &text);
    if (read) {
        OEM_INFO layer;
        // A document that does not parse ends the merge: ReadFactory clears out, the second type
        // included, and its result is returned.
        if (ParseOem(kName, text, &layer) != 0) return ReadFactory(kName, out, false);
        Overlay(out, layer);
    } else if (!second) {
        CAM_LOG_AS(kName, DEBUG_LEVEL_ERROR, "can not read oem specific config file\r\n\n");
        return ReadFactory(kName, out, false);
    }
    OEM_INFO factory;
    // Failure to read the factory file is no error at this point; the unset fields just stay
    // empty.
    if (ReadFactory(kName, &factory, false) == 0) FillEmpty(out, factory);
    return 0;
}

int SaveOemInfo(const OEM_INFO* in) {
    if (in == nullptr) return -1;
    struct stat st;
    if (stat(OEM_DEVICE_DIR, &st) != 0 || !S_ISDIR(st.st_mode)) {
        // stat also fails on a dangling link, which lstat still sees; whatever stands in place of
        // the directory has to go before mkdir can make it.
        if (lstat(OEM_DEVICE_DIR, &st) == 0) mysystem_with_param("rm -fr %s", OEM_DEVICE_DIR);
        if (mkdir(OEM_DEVICE_DIR, 0775) != 0 && errno != EEXIST) {
            CAM_ERR("open oem file path failed\n\n");
            return -1;
        }
    }
    return WriteDocument(__FUNCTION__, DevicePath().c_str(), camcore::oem::FormatRecord(kOemShape, in));
}

int GetTestWebsiteInfo(char* out) {
    if (out == nullptr) return -1;
    return ReadLayered(__FUNCTION__, kWebsiteShape, OEM_TEST_WEBSITE_FILE, out);
}

int GetOnvifOemInfo(char* out) {
    if (out == nullptr) return -1;
    return ReadLayered(__FUNCTION__, kOnvifShape, OEM_ONVIF_FILE, out);
}

// The file is read once per process, so a later change shows only after a restart. The result
// points to a static buffer that callers must not free. It is "0" when no line can be read, but
// empty when the first line is empty.
const char* GetProductVersion(void) {
    static char version[PRODUCT_VERSION_MAX + 1];
    static std::once_flag once;
    std::call_once(once, [] {
        snprintf(version, sizeof version, "0");
        FILE* f = fopen(PRODUCT_VERSION_FILE, "re");
        if (f == nullptr) return;
        char line[64] = "";
        if (fgets(line, sizeof line, f) != nullptr) {
            line[strcspn(line, "\r\n")] = '\0';
            snprintf(version, sizeof version, "%.*s", PRODUCT_VERSION_MAX, line);
        }
        fclose(f);
    });
    return version;
}

int GetIntercomInfo(INTERCOM_INFO* out) {
    if (out == nullptr) return -1;
    memset(out, 0, sizeof *out);
    std::string text;
    if (!camcore::oem::ReadSmallFile(OEM_INTERCOM_FILE, &text)) {
        CAM_ERR("can not read %s\n\n", OEM_INTERCOM_FILE);
        return -1;
    }
    const int rc = camcore::oem::ParseRecord(kIntercomShape, text.data(), text.size(), out);
    if (rc != 0) CAM_ERR("%s is not an intercom document\n\n", OEM_INTERCOM_FILE);
    return rc == 0 ? 0 : -1;
}

// Makes no directory, unlike SaveOemInfo, so a missing one ends in -1.
int SaveIntercomInfo(const INTERCOM_INFO* in) {
    if (in == nullptr) return -1;
    return WriteDocument(__FUNCTION__, OEM_INTERCOM_FILE, camcore::oem::FormatRecord(kIntercomShape, in));
}

// Looks only at existence: a file that does not parse still gives 1, while GetIntercomInfo returns
// -1 for it.
int HasIntercomInfo(void) { return access(OEM_INTERCOM_FILE, F_OK) == 0 ? 1 : 0; }

}  // extern "C"
