// The table-driven section engine.
//
// An element of the configuration document is described once: its name, the
// literal text that opens it, its attributes in write order (kind, place in
// the record, the literal text around each), the text that closes the start
// tag, its children (single or repeated, with an optional count that indexes
// the entries) and its end tag.  One description drives both the writer, which
// prints the element text byte for byte, and the reader, which fills the
// record from a parsed element.  Rules that a table cannot say go into hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <ixml.h>

namespace camcore {
namespace cfg {

enum class Kind : uint8_t {
    kInt,       // signed integer of 1, 2 or 4 bytes
    kUInt,      // unsigned integer of 1, 2 or 4 bytes
    kText,      // char[size]: escaped when written, cut to max when read
    kTime,      // three bytes hour, minute, second as "hh:mm:ss"
    kHex,       // char[size] carried as lower-case hexadecimal pairs
    kPassword,  // char[size] as Password or EncryptPwd (mode 1)
    kConst,     // fixed value written (value), ignored when read
    kLiteral,   // only the text in `pre`, no attribute
    kCustom,    // the hooks write and read
};

// Field flags.
enum : uint32_t {
    kPrintUnsigned = 1u << 0,  // write with %u (the default is %d)
    kZeroPad = 1u << 1,        // times as %02d (the default is %2d)
    kNoRead = 1u << 2,         // written only
    kNoWrite = 1u << 3,        // read only
};

// Element flags.
enum : uint32_t {
    kClearOnRead = 1u << 0,  // the reader clears the record (each entry) first
};

struct Field;
struct Element;

// State of one element read, handed to the hooks.
struct ReadCtx {
    int mode = 0;                   // 0 reset, other merge (network, capture)
    void* user = nullptr;           // caller's data for the hooks
    IXML_Element* node = nullptr;   // the element being read
    const Element* element = nullptr;
    bool any_attribute = false;     // some described attribute was present
    std::vector<bool> present;      // per field index: its attribute was present
    bool Present(const char* attribute) const;
};

struct WriteCtx {
    int password_mode = 1;  // 1 enciphered (files), 0 clear (replies)
    bool failed = false;    // a password could not be enciphered in mode 1
};

using WriteIf = bool (*)(const uint8_t* rec);
using WriteHook = void (*)(std::string* out, const Field& f, const uint8_t* rec, WriteCtx& ctx);
using ReadHook = void (*)(const Field& f, uint8_t* rec, const std::string& value, ReadCtx& ctx);
using ElementHook = void (*)(uint8_t* rec, ReadCtx& ctx);

struct Field {
    const char* name;           // attribute name (null for kLiteral)
    Kind kind;
    uint32_t offset;            // in the element's record
    uint32_t size;              // bytes of the field
    const char* pre;            // literal text before the attribute
    const char* post;           // literal text after the closing quote
    uint32_t flags = 0;
    uint32_t max = 0;           // text: characters kept (0: size - 1); hex: bytes written (0: all)
    WriteIf write_if = nullptr; // the attribute is written only when true
    const char* value = nullptr;  // kConst
    WriteHook write = nullptr;  // kCustom
    ReadHook read = nullptr;    // kCustom
};

enum class Match : uint8_t {
    kByName,          // children of the element's name, in order
    kPositional,      // the first `max` child elements, whatever their names
    kPositionalNamed, // the first `max` child elements take the entries; only
                      // those of the element's name are read
};

struct Child {
    const Element* element;
    uint32_t offset;            // first entry in the parent record
    uint32_t stride = 0;        // entry size when repeated
    uint16_t max = 1;           // entries
    int32_t count_offset = -1;  // int32 count of entries in the parent, or -1
    Match match = Match::kByName;
    WriteIf write_if = nullptr;
};

struct Element {
    const char* name;
    const char* open;           // e.g. "<MiscConfig\r\n"
    const Field* fields;
    uint16_t nfields;
    const char* after_attrs;    // e.g. "/>\r\n" or ">\r\n"
    const Child* children;
    uint16_t nchildren;
    const char* end;            // e.g. "</PTZConfig>\r\n", or null
    uint32_t size;              // record size
    uint32_t flags = 0;
    ElementHook before_read = nullptr;  // after the clearing, before the attributes
    ElementHook after_read = nullptr;   // after attributes and children
};

// The offset and size of member m of record T, as a Field takes them.
#define CFG_AT(T, m) static_cast<uint32_t>(offsetof(T, m)), static_cast<uint32_t>(sizeof(static_cast<T*>(nullptr)->m))

template <size_t N>
constexpr uint16_t Count(const Field (&)[N]) { return static_cast<uint16_t>(N); }
template <size_t N>
constexpr uint16_t Count(const Child (&)[N]) { return static_cast<uint16_t>(N); }

// ---- writing ---------------------------------------------------------------

// Appends the element text of rec; false when a password could not be
// enciphered in mode 1 (nothing usable was written then).
bool Write(const Element& e, const void* rec, int password_mode, std::string* out);
// The element text in a malloc'd buffer (the caller frees), or null.
char* WriteToHeap(const Element& e, const void* rec, int password_mode);
// A malloc'd copy of the text, or null.
char* ToHeap(const std::string& text);

// Text appenders with the document's conventions; text is taken with a bound
// because records arrive raw from other processes.  The five entities are
// escaped, tab, line feed and carriage return go as character references,
// and other control bytes (which no XML document can hold) are dropped.
void AppendEscaped(std::string* out, const char* text, size_t bound);
void AppendAttribute(std::string* out, const char* name, const char* value_escaped, const char* post);

// ---- reading ---------------------------------------------------------------

// Fills rec from the element node (mode: 0 reset, other merge).
void Read(const Element& e, IXML_Element* node, void* rec, int mode = 0, void* user = nullptr);
// The first element of that name anywhere in the document, or null.
IXML_Element* FindFirst(IXML_Document* doc, const char* name);
// Parses the text, finds the first element of e's name anywhere and reads it:
// 0; -1 with "xml error" (logged as from `func`) when the text is not XML;
// -1 silently when the element is missing.
int ReadFromText(const Element& e, const char* xml, void* rec, int mode, const char* func);

// Attribute value conversions of the document.
int32_t ParseInt(const char* text);
uint32_t ParseUInt(const char* text);
// "hh:mm:ss" into three bytes; logs a length other than 8 (empty text
// included) and a null text.
void ParseTime(const char* text, uint8_t out[3]);
// Hexadecimal pairs into at most size - 1 bytes, terminated.
void DecodeHex(const std::string& text, char* out, size_t size);

// ---- passwords -------------------------------------------------------------

// Appends the password attribute of a text field: "Password" escaped (any
// mode but 1), or "EncryptPwd" (mode 1) with the characters past the first 16
// in "EncryptPwdExt" (one enciphered block per 16 characters, which older
// readers ignore).  False when the cipher fails in mode 1: then nothing is
// appended and the caller must not write the text.
bool AppendPassword(std::string* out, const char* text, size_t bound, const char* post, int mode);
// Fills the field from a Password or EncryptPwd (+ EncryptPwdExt) value.
void ReadPassword(IXML_Element* node, char* field, size_t size);

}  // namespace cfg
}  // namespace camcore
