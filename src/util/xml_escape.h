// Escaping of text values for XML documents, shared by every writer of
// document text (configuration, OEM files, on-screen display settings).
#pragma once

#include <cstddef>
#include <string>

namespace camcore {

// Appends at most `bound` bytes of text (up to its NUL) with the five
// entities escaped; tab, line feed and carriage return go as character
// references, other control bytes (which no XML document can hold) are
// dropped.  A null text appends nothing.
void AppendEscaped(std::string* out, const char* text, size_t bound);

// The same for text that may already hold entities: a well-formed entity or
// character reference is kept as it stands, everything else is escaped, so
// escaping such text again does not change it.
void AppendEscapedKeepingEntities(std::string* out, const char* text, size_t bound);

// The text of an escaped value: the five entities and decimal or hexadecimal
// character references below 256 are decoded; anything else is kept as it
// stands.
std::string Unescaped(const char* text, size_t bound);

}  // namespace camcore
