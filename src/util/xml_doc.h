// Parsing of configuration-style XML documents with ixml.
//
// Stored documents carry GB2312 or UTF-8 text byte for byte, which ixml would
// reject; the parser sees each byte as one Latin-1 character and Bytes() turns
// a parsed value back into the original bytes.  Input size and element nesting
// are bounded before ixml sees the text.
#pragma once

#include <cstddef>
#include <string>

#include <ixml.h>

namespace camcore {
namespace xml {

constexpr size_t kMaxDocumentBytes = 4u << 20;
constexpr int kMaxDepth = 64;

// The parsed document, or null when the text is not well-formed or out of
// bounds.  Free with ixmlDocument_free.
IXML_Document* Parse(const char* text, size_t len);
inline IXML_Document* Parse(const std::string& s) { return Parse(s.data(), s.size()); }

// Whether the text is a well-formed document within the bounds.
bool WellFormed(const char* text, size_t len);

// The original bytes of a value (attribute value, text) of a parsed document.
std::string Bytes(const char* dom_string);

}  // namespace xml
}  // namespace camcore
