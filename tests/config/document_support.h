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
#include "support/output.h"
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

using camtest::Said;
using camtest::SaidBy;

// A malloc'ed text a writer returned, as a string ("(null)" for none); frees it.
inline std::string Take(char* text) {
    std::string s = text != nullptr ? text : "(null)";
    free(text);
    return s;
}

}  // namespace doctest
