// Helpers of the configuration document tests.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "camcore/diag.h"
#include "camcore/util.h"
#include "support/sandbox.h"

namespace doctest {

// A string cipher key for this private device (root-only, as required).
inline void InstallCipherKey() {
    mkdir("/etc/camcore", 0700);
    camtest::WriteFile(STRING_CIPHER_KEY_FILE, std::string(64, 'a').replace(0, 8, "00112233"));
    chmod(STRING_CIPHER_KEY_FILE, 0600);
}

// A key file the cipher refuses (open to others), so every cipher call fails.
inline void BreakCipherKey() {
    InstallCipherKey();
    chmod(STRING_CIPHER_KEY_FILE, 0644);
}

// Whether xmllint, a parser no one here wrote, accepts the text.
inline bool XmllintAccepts(const std::string& text) {
    char path[] = "/tmp/xmllint-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    close(fd);
    camtest::WriteFile(path, text);
    const std::string cmd = std::string("/usr/bin/xmllint --noout ") + path + " >/dev/null 2>&1";
    const int status = system(cmd.c_str());
    unlink(path);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool Exists(const char* path) { return access(path, F_OK) == 0; }

// What the call printed through the diagnostic print (every level).
template <typename Call>
std::string Said(Call call) {
    debug_setlevel(~0u);
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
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

}  // namespace doctest
