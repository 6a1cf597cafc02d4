// Small attribute records read from and written to OEM-style XML files: one
// row per text field (attribute name, offset, size) and one walker.
#pragma once

#include <stddef.h>

#include <string>

namespace camcore {
namespace oem {

struct TextField {
    const char* attr;
    size_t offset;
    size_t size;  // field bytes, terminator included
};

struct RecordShape {
    const char* root;     // the first element of this name is read
    const char* element;  // every such element under it, later ones winning
    const TextField* fields;
    size_t count;
    size_t record_size;
};

// Files larger than this are not OEM files.
constexpr int kFileLimit = 64 * 1024;

// Clears rec and fills it from the document text: 0, -1 when the text does
// not parse ("ixmlParseBuffer error"), -2 without the root element.
int ParseRecord(const RecordShape& shape, const char* text, size_t len, void* rec);

// The whole file (at most kFileLimit bytes); false when missing, unreadable
// or larger.
bool ReadSmallFile(const char* path, std::string* out);

// The path of the first of "/mnt/nand/cust/<name>" and "/opt/ch/<name>"
// that exists; false when neither does.
bool FindLayered(const char* name, std::string* path);

// The document: the declaration, the root, one element with every field as
// an escaped attribute ("\r\n" line ends as the device files have them).
std::string FormatRecord(const RecordShape& shape, const void* rec);

// The device type of the second default configuration
// ("/mnt/nand/cust/default_2_priority.xml"): false when the file is absent;
// true otherwise, with the `Name` of its Configuration group in *type
// (empty when it cannot be read or names none).
bool SecondDefaultDeviceType(std::string* type);

}  // namespace oem
}  // namespace camcore
