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

// Where the message `text` of `func` ("[func:line]text") starts in the
// output at or after `from`, or npos.
inline size_t SaidBy(const std::string& said, const std::string& func, const std::string& text, size_t from = 0) {
    const std::string head = "[" + func + ":";
    for (size_t at = said.find(head, from); at != std::string::npos; at = said.find(head, at + 1)) {
        const size_t close = said.find(']', at);
        if (close != std::string::npos && said.compare(close + 1, text.size(), text) == 0) return at;
    }
    return std::string::npos;
}

}  // namespace camtest
