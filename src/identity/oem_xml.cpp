/*
 * Moves records of fixed-size text fields to and from XML attributes, driven by a RecordShape
 * table, so the parsing and formatting code knows no particular record. ParseRecord fills a record
 * from text already in memory and FormatRecord turns one back into a document. ReadSmallFile and
 * FindLayered serve the file side: a caller can look up a path, load it and pass the bytes on, but
 * must chain these steps itself. SecondDefaultDeviceType stands apart and uses the configuration
 * store's reader.
 */
#include "identity/oem_xml.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "camcore/config.h"
#include "util/xml_escape.h"
#include "util/xml_doc.h"
#include "util/file_io.h"

namespace camcore {
namespace oem {
namespace {

void TakeAttributes(const RecordShape& shape, IXML_Element* el, unsigned char* rec) {
    for (size_t k = 0; k < shape.count; ++k) {
        const TextField& f = shape.fields[k];
        const char* v = ixmlElement_getAttribute(el, f.attr);
        // An absent attribute keeps what an earlier element stored, so several elements can fill
        // one record between them.
        if (v == nullptr) continue;
        const std::string bytes = xml::Bytes(v);
        char* dst = reinterpret_cast<char*>(rec + f.offset);
        // Clearing first removes the tail of a longer value from an earlier element and supplies
        // the terminator. With size 8, a 10-byte value is cut to 7 bytes and the eighth stays
        // zero.
        memset(dst, 0, f.size);
        memcpy(dst, bytes.data(), bytes.size() < f.size ? bytes.size() : f.size - 1);
    }
}

}  // namespace

int ParseRecord(const RecordShape& shape, const char* text, size_t len, void* rec) {
    memset(rec, 0, shape.record_size);
    IXML_Document* doc = xml::Parse(text, len);
    if (doc == nullptr) return -1;
    // Stays -2 unless a root is found; a root without matching elements still gives 0 and an
    // all-zero record.
    int rc = -2;
    IXML_NodeList* roots = ixmlDocument_getElementsByTagName(doc, shape.root);
    IXML_Node* root = roots != nullptr ? ixmlNodeList_item(roots, 0) : nullptr;
    if (root != nullptr) {
        rc = 0;
        IXML_NodeList* items =
            ixmlElement_getElementsByTagName(reinterpret_cast<IXML_Element*>(root), shape.element);
        const unsigned long n = items != nullptr ? ixmlNodeList_length(items) : 0;
        for (unsigned long k = 0; k < n; ++k)
            TakeAttributes(shape, reinterpret_cast<IXML_Element*>(ixmlNodeList_item(items, k)),
                           static_cast<unsigned char*>(rec));
        if (items != nullptr) ixmlNodeList_free(items);
    }
    if (roots != nullptr) ixmlNodeList_free(roots);
    ixmlDocument_free(doc);
    return rc;
}

bool ReadSmallFile(const char* path, std::string* out) {
    out->clear();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The one byte beyond the limit exposes oversized files: a longer file yields 65537 bytes,
    // which the check below rejects, while exactly 65536 pass.
    out->resize(static_cast<size_t>(kFileLimit) + 1);
    const ssize_t n = ReadFull(fd, &(*out)[0], out->size());
    close(fd);
    if (n < 0 || n > kFileLimit) {
        out->clear();
        return false;
    }
    out->resize(static_cast<size_t>(n));
    return true;
}

bool FindLayered(const char* name, std::string* path) {
    for (const char* dir : {"/mnt/nand/cust", "/opt/ch"}) {
        *path = std::string(dir) + "/" + name;
        if (access(path->c_str(), F_OK) == 0) return true;
    }
    path->clear();
    return false;
}

std::string FormatRecord(const RecordShape& shape, const void* rec) {
    std::string out = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n<";
    out += shape.root;
    out += ">\r\n<";
    out += shape.element;
    const unsigned char* p = static_cast<const unsigned char*>(rec);
    for (size_t k = 0; k < shape.count; ++k) {
        const TextField& f = shape.fields[k];
        out += " ";
        out += f.attr;
        out += "=\"";
        // A quote or an ampersand in a value used to break the file; the
        // parser turns the references back into the same bytes.
        AppendEscaped(&out, reinterpret_cast<const char*>(p + f.offset), f.size - 1);
        out += "\"";
    }
    out += "\r\n />\r\n</";
    out += shape.root;
    out += ">\r\n";
    return out;
}

bool SecondDefaultDeviceType(std::string* type) {
    type->clear();
    if (access(SECOND_DEFAULT_CONFIG_FILE, F_OK) != 0) return false;
    // The configuration store's reader; its Name is the device type.
    SECOND_DEFAULTCONFIG_DATA data;
    memset(&data, 0, sizeof data);
    // The length is bounded by the array, so a Name that fills it without a terminator is not read
    // past its end.
    if (Init_SecondConfig(&data) == 0) type->assign(data.Name, strnlen(data.Name, sizeof data.Name));
    return true;
}

}  // namespace oem
}  // namespace camcore
