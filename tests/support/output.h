// What a call printed: the library's diagnostics go to standard output until
// the process registers with the debug server.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "camcore/diag.h"

namespace camtest {

// Standard output of f, at the print levels in force.
inline std::string Captured(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Standard output of f with every print level enabled.
inline std::string Said(const std::function<void()>& f) {
    debug_setlevel(~0u);
    return Captured(f);
}

// Where the message `text` of `func` ("[func:line]text", the line in
// digits) starts in the output at or after `from`, or npos.
inline size_t SaidBy(const std::string& said, const std::string& func, const std::string& text, size_t from = 0) {
    const std::string head = "[" + func + ":";
    for (size_t at = said.find(head, from); at != std::string::npos; at = said.find(head, at + 1)) {
        const size_t close = said.find(']', at);
        if (close == std::string::npos) break;
        const size_t digits = at + head.size();
        const bool line = close > digits && said.find_first_not_of("0123456789", digits) == close;
        if (line && said.compare(close + 1, text.size(), text) == 0) return at;
    }
    return std::string::npos;
}

// Whether the output ends with the message `text` of `func`.
inline bool SaidLast(const std::string& said, const std::string& func, const std::string& text) {
    for (size_t at = SaidBy(said, func, text); at != std::string::npos; at = SaidBy(said, func, text, at + 1))
        if (said.find(']', at) + 1 + text.size() == said.size()) return true;
    return false;
}

// Whether text has the shape: in it '#' stands for a decimal digit, '@' for a
// lower-case hexadecimal digit, and every other character for itself.
inline bool Fits(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        if (shape[i] == '#' ? !digit : shape[i] == '@' ? !(digit || (c >= 'a' && c <= 'f')) : c != shape[i])
            return false;
    }
    return true;
}

}  // namespace camtest
