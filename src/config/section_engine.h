// The table-driven section engine.
//
// An element of the configuration document is described once, as one row per
// attribute or child in write order.  A row names its record member once; the
// macros below take the offset and size from it, the attribute name from its
// spelling, and check the kind against the member's type at compile time.
// Rules that recur (defaults, corrections, conditions, renamed children, read
// widths) are columns of the row; hooks are left for what is one of a kind.
//
//     CFG_ELEMENT(kMaintainConfigElement, MaintainConfig, "MaintainConfig",
//         CFG_INT(Enable),
//         CFG_INT(Day).Fix(0, 7, 7),        // outside 0..7 reads as 7
//         CFG_TIME(Time),
//         CFG_RESERVED(reserved));
//
// One description drives the writer, which prints the element text byte for
// byte, the reader, which fills the record from a parsed element, and the
// coverage walk, which tells whether every byte of the record is described.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <ixml.h>

#include "camcore/config.h"

namespace camcore {
namespace cfg {

enum class Kind : uint8_t {
    kInt,          // integer of 1, 2 or 4 bytes, signed
    kUInt,         // the same, unsigned
    kText,         // char[size]: escaped when written, cut when read
    kEscapedText,  // char[size] that holds escaped text: written as held, escaped when read
    kTime,         // three bytes hour, minute, second as "hh:mm:ss"
    kHex,          // char[size] carried as lower-case hexadecimal pairs
    kPassword,     // char[size] as Password, or EncryptPwd in mode 1
    kConst,        // a fixed value written (value), not read
    kFlagIn,       // written only: 1 when bit v of the mask (def) is set for the member's value v
    kLiteral,      // only the text in `pre`, no attribute
    kCustom,       // the row's hooks write and read the attribute
    kChild,        // a child element (or repeated entries) of the element
    kPreset,       // a value the element's reset stores (def), no attribute
    kReserved,     // bytes that carry nothing
};

// Row flags.
enum : uint32_t {
    kPrintUnsigned = 1u << 0,  // write with %u (the member's type decides otherwise)
    kZeroPad = 1u << 1,        // times as %02d (the default is %2d)
    kNoRead = 1u << 2,         // written only
    kNoWrite = 1u << 3,        // read only
    kHasDefault = 1u << 4,     // def / value is stored when the element resets
    kFixAlways = 1u << 5,      // the correction holds whether or not the attribute came
    kFirstWins = 1u << 6,      // child: a repeat of a single child is ignored
};

// How an element starts a read.
enum class Reset : uint8_t {
    kNone,         // nothing cleared; defaults (if any) stored on every read
    kAlways,       // record cleared and defaults stored on every read
    kInResetMode,  // only in reset mode (mode 0); a merge read keeps the record
};

enum class Match : uint8_t {
    kByName,           // children of the element's name, in order
    kPositional,       // the first `max` child elements, whatever their names
    kPositionalNamed,  // the first `max` child elements take the entries; only
                       // those of the element's name are read
};

// A condition on the record that holds the row (for a child, the parent's).
enum class Op : uint8_t { kNone, kEq, kNe, kLt, kLe, kGt, kGe, kTextIs, kTextSet };

struct Cond {
    Op op = Op::kNone;
    uint32_t offset = 0;
    uint32_t size = 0;
    bool is_signed = true;
    int64_t value = 0;
    const char* text = nullptr;  // kTextIs: alternatives separated by '|'
    bool Holds(const uint8_t* rec) const;
};

// Range correction: below min becomes low, above max becomes high.
struct Correction {
    bool on = false;
    int64_t min = 0, max = 0, low = 0, high = 0;
};

struct Field;
struct Element;

// State of one element read, handed to the hooks.
struct ReadCtx {
    int mode = 0;                     // 0 reset, other merge (network, capture)
    void* user = nullptr;             // caller's data for the hooks
    IXML_Element* node = nullptr;     // the element being read
    const Element* element = nullptr;
    uint8_t* parent = nullptr;        // the parent's record, null at the top
    uint32_t index = 0;               // entry index among repeated children
    bool any_attribute = false;       // some described attribute was present
    std::vector<bool> present;        // per row: its attribute or child was present
    std::vector<uint16_t> counts;     // per row: children read (after the children)
    bool Present(const char* attribute) const;
    // Children read for the row of that child element (after the children).
    uint16_t CountOf(const Element& child) const;
};

struct WriteCtx {
    int password_mode = 1;            // 1 enciphered (files), 0 clear (replies)
    bool failed = false;              // a password could not be enciphered in mode 1
    const uint8_t* parent = nullptr;  // the parent's record, null at the top
    uint32_t index = 0;               // entry index among repeated children
    void* user = nullptr;
};

using WriteHook = void (*)(std::string* out, const Field& f, const uint8_t* rec, WriteCtx& ctx);
using ReadHook = void (*)(const Field& f, uint8_t* rec, const std::string& value, ReadCtx& ctx);
using ElementHook = void (*)(uint8_t* rec, ReadCtx& ctx);
// Called with a writable copy of the record before it is written; the text is
// made from the copy.  False: the element is not written at all.
using BeforeWrite = bool (*)(uint8_t* copy, WriteCtx& ctx);

// One row of an element: an attribute, a literal, a child or a reserved span.
struct Field {
    const char* name = nullptr;    // attribute name; child: element name override
    Kind kind = Kind::kLiteral;
    uint32_t offset = 0;           // in the element's record
    uint32_t size = 0;             // bytes of the member
    const char* pre = nullptr;     // literal text before the attribute
    const char* post = nullptr;    // after the closing quote (null: the element's separator)
    uint32_t flags = 0;
    uint32_t max = 0;              // text: characters kept (0: size - 1); hex: bytes written
    uint8_t read_width = 0;        // integers: bytes the read value is cut to (0: size)
    bool is_signed = true;         // integers and corrections
    Cond write_if;                 // written only when it holds (a child: nor read)
    const char* value = nullptr;   // kConst value; text default
    int64_t def = 0;               // default (times: hour << 16 | minute << 8 | second)
    Correction fix;
    WriteHook write = nullptr;     // kCustom
    ReadHook read = nullptr;       // kCustom
    // kChild
    const Element* element = nullptr;
    uint32_t stride = 0;           // entry size when repeated
    uint16_t entries = 1;          // entries in the member
    int32_t count_offset = -1;     // int32 count of entries in this record, or -1
    Match match = Match::kByName;

    constexpr Field Pre(const char* s) const { Field f = *this; f.pre = s; return f; }
    constexpr Field Post(const char* s) const { Field f = *this; f.post = s; return f; }
    // The attribute (or the child element) goes by another name.
    constexpr Field Named(const char* s) const { Field f = *this; f.name = s; return f; }
    constexpr Field Default(int64_t v) const { Field f = *this; f.def = v; f.flags |= kHasDefault; return f; }
    constexpr Field Default(const char* text) const {
        Field f = *this; f.value = text; f.flags |= kHasDefault; return f;
    }
    constexpr Field DefaultTime(int h, int m, int s) const { return Default((h << 16) | (m << 8) | s); }
    // Outside min..max reads as repl (below: low, above: high), when the
    // attribute was present unless Always().
    constexpr Field Fix(int64_t min, int64_t max, int64_t repl) const { return Fix(min, max, repl, repl); }
    constexpr Field Fix(int64_t min, int64_t max, int64_t low, int64_t high) const {
        Field f = *this; f.fix = {true, min, max, low, high}; return f;
    }
    constexpr Field Clamp(int64_t min, int64_t max) const { return Fix(min, max, min, max); }
    constexpr Field Always() const { Field f = *this; f.flags |= kFixAlways; return f; }
    constexpr Field Max(uint32_t chars) const { Field f = *this; f.max = chars; return f; }
    constexpr Field ReadWidth(uint8_t bytes) const { Field f = *this; f.read_width = bytes; return f; }
    constexpr Field When(Cond c) const { Field f = *this; f.write_if = c; return f; }
    constexpr Field Unsigned() const { Field f = *this; f.flags |= kPrintUnsigned; return f; }
    constexpr Field ZeroPad() const { Field f = *this; f.flags |= kZeroPad; return f; }
    constexpr Field WriteOnly() const { Field f = *this; f.flags |= kNoRead; return f; }
    constexpr Field ReadOnly() const { Field f = *this; f.flags |= kNoWrite; return f; }
    constexpr Field FirstWins() const { Field f = *this; f.flags |= kFirstWins; return f; }
    constexpr Field Positional() const { Field f = *this; f.match = Match::kPositional; return f; }
    constexpr Field PositionalNamed() const { Field f = *this; f.match = Match::kPositionalNamed; return f; }
    // Stops the build (not a constant expression) when the check fails.
    constexpr Field Checked(bool ok) const {
        if (!ok) throw "the row's record does not match its member";
        return *this;
    }
    // The int32 at that offset of this record counts the entries (CFG_COUNT).
    constexpr Field Count(int32_t off) const { Field f = *this; f.count_offset = off; return f; }
    constexpr Field Hooks(WriteHook w, ReadHook r) const { Field f = *this; f.write = w; f.read = r; return f; }
};

struct Element {
    const char* name = nullptr;
    uint32_t size = 0;              // record size
    const Field* rows = nullptr;
    uint16_t nrows = 0;
    const char* open = "\r\n";      // after "<name"
    const char* sep = "\r\n";       // after each attribute whose row names none
    const char* after_attrs = "/>\r\n";
    const char* close = nullptr;    // after "</name>"; null: no end tag
    const char* empty_close = nullptr;  // instead of after_attrs and end tag when no child was written
    Reset reset = Reset::kNone;
    ElementHook before_read = nullptr;  // after reset and defaults, before the attributes
    ElementHook after_read = nullptr;   // after attributes, children and corrections
    BeforeWrite before_write = nullptr;

    constexpr Element Open(const char* s) const { Element e = *this; e.open = s; return e; }
    constexpr Element Sep(const char* s) const { Element e = *this; e.sep = s; return e; }
    constexpr Element AfterAttrs(const char* s) const { Element e = *this; e.after_attrs = s; return e; }
    constexpr Element Close(const char* s) const { Element e = *this; e.close = s; return e; }
    constexpr Element NoEndTag() const { Element e = *this; e.close = nullptr; return e; }
    constexpr Element EmptyClose(const char* s) const { Element e = *this; e.empty_close = s; return e; }
    constexpr Element Clear() const { Element e = *this; e.reset = Reset::kAlways; return e; }
    constexpr Element ClearOnReset() const { Element e = *this; e.reset = Reset::kInResetMode; return e; }
    constexpr Element BeforeRead(ElementHook h) const { Element e = *this; e.before_read = h; return e; }
    constexpr Element AfterRead(ElementHook h) const { Element e = *this; e.after_read = h; return e; }
    constexpr Element OnWrite(BeforeWrite h) const { Element e = *this; e.before_write = h; return e; }
};

// ---- row makers (used through the CFG_ macros) -----------------------------

namespace detail {

template <typename M>
constexpr bool kIsCharArray = std::is_array<M>::value && std::is_same<std::remove_extent_t<M>, char>::value;

constexpr bool StartsWith(const char* s, const char* prefix) {
    while (*prefix != '\0')
        if (*s++ != *prefix++) return false;
    return true;
}

template <typename M>
constexpr Field Int(const char* name, uint32_t off, uint32_t size) {
    static_assert(std::is_integral<M>::value && !std::is_same<M, bool>::value,
                  "CFG_INT names a member that is not an integer");
    static_assert(sizeof(M) == 1 || sizeof(M) == 2 || sizeof(M) == 4, "integers are 1, 2 or 4 bytes");
    Field f;
    f.name = name;
    f.kind = std::is_signed<M>::value ? Kind::kInt : Kind::kUInt;
    f.is_signed = std::is_signed<M>::value;
    f.offset = off;
    f.size = size;
    if (!std::is_signed<M>::value) f.flags |= kPrintUnsigned;
    return f;
}

template <typename M>
constexpr Field Chars(Kind kind, const char* name, uint32_t off, uint32_t size) {
    static_assert(kIsCharArray<M>, "a text row names a member that is not a char array");
    Field f;
    f.name = name;
    f.kind = kind;
    f.offset = off;
    f.size = size;
    return f;
}

template <typename M>
constexpr Field Time(const char* name, uint32_t off, uint32_t size) {
    static_assert(std::is_same<M, CfgTimeOfDay>::value || std::is_same<M, uint8_t[3]>::value,
                  "CFG_TIME names a member that is not a time of day");
    Field f;
    f.name = name;
    f.kind = Kind::kTime;
    f.offset = off;
    f.size = size;
    return f;
}

template <typename M>
constexpr Field Child(const char* name, uint32_t off, uint32_t size, const Element* e) {
    static_assert(!std::is_pointer<std::remove_all_extents_t<M>>::value, "CFG_CHILD names a pointer");
    Field f;
    f.name = name;
    f.kind = Kind::kChild;
    f.offset = off;
    f.size = size;
    f.element = e;
    f.entries = static_cast<uint16_t>(std::is_array<M>::value ? std::extent<M>::value : 1);
    f.stride = static_cast<uint32_t>(sizeof(std::remove_all_extents_t<M>));
    return f;
}

constexpr Field Custom(const char* name, uint32_t off, uint32_t size, WriteHook w, ReadHook r) {
    Field f;
    f.name = name;
    f.kind = Kind::kCustom;
    f.offset = off;
    f.size = size;
    f.write = w;
    f.read = r;
    return f;
}

constexpr Field Simple(Kind kind, const char* name, uint32_t off, uint32_t size) {
    Field f;
    f.name = name;
    f.kind = kind;
    f.offset = off;
    f.size = size;
    return f;
}

constexpr Cond Compare(Op op, uint32_t off, uint32_t size, bool is_signed, int64_t v, const char* text) {
    Cond c;
    c.op = op;
    c.offset = off;
    c.size = size;
    c.is_signed = is_signed;
    c.value = v;
    c.text = text;
    return c;
}

// Stops the build (not a constant expression) when the member is not one
// of the record's reserved spans.
constexpr Field Reserved(const char* name, uint32_t off, uint32_t size) {
    if (!StartsWith(name, "reserved") && !StartsWith(name, "unused")) throw "CFG_RESERVED on a member that carries data";
    return Simple(Kind::kReserved, name, off, size);
}

template <typename T, size_t N>
constexpr Element MakeElement(const char* name, const Field (&rows)[N]) {
    Element e;
    e.name = name;
    e.size = static_cast<uint32_t>(sizeof(T));
    e.rows = rows;
    e.nrows = static_cast<uint16_t>(N);
    bool children = false, attributes = false;
    for (size_t k = 0; k < N; ++k) {
        if (rows[k].kind == Kind::kChild) children = true;
        if (rows[k].kind != Kind::kChild && rows[k].kind != Kind::kPreset && rows[k].kind != Kind::kReserved)
            attributes = true;
    }
    if (children) {
        // "<Name>\r\n" when there is nothing to put in the start tag.
        if (!attributes) e.open = ">\r\n";
        e.after_attrs = attributes ? ">\r\n" : "";
        e.close = "\r\n";
    }
    return e;
}

// A section element whose children are not described yet: its frame only.
template <typename T>
constexpr Element SectionFrame(const char* name) {
    Element e;
    e.name = name;
    e.size = static_cast<uint32_t>(sizeof(T));
    e.open = ">\r\n";
    e.after_attrs = "";
    e.close = "\r\n";
    e.reset = Reset::kAlways;
    return e;
}

}  // namespace detail

// Member m of the record being described (CfgRec): offset and size.
#define CFG_OFF(m) \
    static_cast<uint32_t>(offsetof(CfgRec, m)), static_cast<uint32_t>(sizeof(static_cast<CfgRec*>(nullptr)->m))
#define CFG_TYPE(m) std::remove_reference_t<decltype(static_cast<CfgRec*>(nullptr)->m)>

#define CFG_INT(m) ::camcore::cfg::detail::Int<CFG_TYPE(m)>(#m, CFG_OFF(m))
#define CFG_TEXT(m) ::camcore::cfg::detail::Chars<CFG_TYPE(m)>(::camcore::cfg::Kind::kText, #m, CFG_OFF(m))
#define CFG_ESCAPED_TEXT(m) \
    ::camcore::cfg::detail::Chars<CFG_TYPE(m)>(::camcore::cfg::Kind::kEscapedText, #m, CFG_OFF(m))
#define CFG_HEX(m) ::camcore::cfg::detail::Chars<CFG_TYPE(m)>(::camcore::cfg::Kind::kHex, #m, CFG_OFF(m))
#define CFG_PASSWORD(m) ::camcore::cfg::detail::Chars<CFG_TYPE(m)>(::camcore::cfg::Kind::kPassword, #m, CFG_OFF(m))
#define CFG_TIME(m) ::camcore::cfg::detail::Time<CFG_TYPE(m)>(#m, CFG_OFF(m))
// A child element, or the entries of an array member (Count: the int32
// member that counts them).
#define CFG_CHILD(m, element) ::camcore::cfg::detail::Child<CFG_TYPE(m)>(nullptr, CFG_OFF(m), &(element))
// A child element that describes the whole record of this one.
#define CFG_SAME(element) \
    ::camcore::cfg::detail::Child<CfgRec>(nullptr, 0, static_cast<uint32_t>(sizeof(CfgRec)), &(element))
// A child element whose record (T) is the whole of member m, of the same size
// (an array member read as one element).
#define CFG_CHILD_AS(m, element, T)                                                                         \
    ::camcore::cfg::detail::Child<T>(nullptr, CFG_OFF(m), &(element))                                       \
        .Checked(sizeof(T) == sizeof(static_cast<CfgRec*>(nullptr)->m))
#define CFG_COUNT(m) static_cast<int32_t>(offsetof(CfgRec, m))
// The hooks write and read the attribute; the member names the bytes they own.
#define CFG_CUSTOM(m, write, read) ::camcore::cfg::detail::Custom(#m, CFG_OFF(m), (write), (read))
// A write hook that owns no bytes of this record (it writes from the parent's
// or from several members); nothing is read for it.
#define CFG_HOOK(write) ::camcore::cfg::detail::Custom(nullptr, 0, 0, (write), nullptr)
// Bytes that carry nothing: only members named reserved... or unused...
#define CFG_RESERVED(m) ::camcore::cfg::detail::Reserved(#m, CFG_OFF(m))
// A value stored in member m when the element resets, without attribute.
#define CFG_PRESET(m, v) \
    ::camcore::cfg::detail::Simple(::camcore::cfg::Kind::kPreset, #m, CFG_OFF(m)).Default(static_cast<int64_t>(v))
// Written only: 1 when the value of m is one of the set's bits, else 0 (the
// day and night switches of an arming flag: CFG_FLAG_IN("EnableDay", flag, 0x16)).
#define CFG_FLAG_IN(name, m, mask) \
    ::camcore::cfg::detail::Simple(::camcore::cfg::Kind::kFlagIn, name, CFG_OFF(m)).Default(static_cast<int64_t>(mask)).WriteOnly()
#define CFG_LITERAL(text) ::camcore::cfg::detail::Simple(::camcore::cfg::Kind::kLiteral, nullptr, 0, 0).Pre(text)
#define CFG_CONST(name, text) \
    ::camcore::cfg::detail::Simple(::camcore::cfg::Kind::kConst, name, 0, 0).Default(text).WriteOnly()
// Write conditions on the record that holds the row: CFG_IF(m, kEq, 0),
// CFG_IF_TEXT(m, "ScanOn|Orbit"), CFG_IF_SET(m) (text not empty).
#define CFG_IF(m, op, v) \
    ::camcore::cfg::detail::Compare(::camcore::cfg::Op::op, CFG_OFF(m), std::is_signed<CFG_TYPE(m)>::value, (v), nullptr)
#define CFG_IF_TEXT(m, alternatives) \
    ::camcore::cfg::detail::Compare(::camcore::cfg::Op::kTextIs, CFG_OFF(m), false, 0, (alternatives))
#define CFG_IF_SET(m) \
    ::camcore::cfg::detail::Compare(::camcore::cfg::Op::kTextSet, CFG_OFF(m), false, 0, nullptr)

// Describes element `var` of record T named `name` by its rows; options
// follow as calls on the result: CFG_ELEMENT(...).Clear().Sep(" ");
#define CFG_ELEMENT(var, T, name, ...)                                      \
    struct var##_rows {                                                     \
        using CfgRec = T;                                                   \
        static constexpr ::camcore::cfg::Field rows[] = {__VA_ARGS__};      \
    };                                                                      \
    const ::camcore::cfg::Element var = ::camcore::cfg::detail::MakeElement<T>(name, var##_rows::rows)

// The exported writer and reader of an element, one line each.
#define CFG_EXPORT_WRITER(func, T, element) \
    extern "C" char* func(const T* config) { return ::camcore::cfg::WriteToHeap(element, config, 1); }
#define CFG_EXPORT_WRITER_MODE(func, T, element) \
    extern "C" char* func(const T* config, int mode) { return ::camcore::cfg::WriteToHeap(element, config, mode); }
#define CFG_EXPORT_READER(func, T, element) \
    extern "C" int func(T* config, const char* xml) {                                            \
        return ::camcore::cfg::ReadFromText(element, xml, config, 0, __FUNCTION__);               \
    }
#define CFG_EXPORT_READER_MODE(func, T, element) \
    extern "C" int func(T* config, const char* xml, int mode) {                                  \
        return ::camcore::cfg::ReadFromText(element, xml, config, mode, __FUNCTION__);            \
    }
#define CFG_EXPORT_PAIR(writer, reader, T, element) \
    CFG_EXPORT_WRITER(writer, T, element)            \
    CFG_EXPORT_READER(reader, T, element)

// ---- writing ---------------------------------------------------------------

// Appends the element text of rec; false when a password could not be
// enciphered in mode 1 (nothing usable was written then).
bool Write(const Element& e, const void* rec, int password_mode, std::string* out);
// The element text in a malloc'd buffer (the caller frees), or null.
char* WriteToHeap(const Element& e, const void* rec, int password_mode);
// A malloc'd copy of the text, or null.
char* ToHeap(const std::string& text);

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

// ---- coverage --------------------------------------------------------------

enum : uint8_t { kUndescribed = 0, kDescribed = 1, kReservedByte = 2 };

// Marks, per byte of e's record, what its description says of it (marks has
// e.size bytes).  False when a child's record size does not match the member
// that holds it (the description would lie about the layout).
bool Cover(const Element& e, uint8_t* marks);
// Every byte of the record is described or reserved, and the walk is sound.
bool Complete(const Element& e);

}  // namespace cfg
}  // namespace camcore
