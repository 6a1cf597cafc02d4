// Profile (ini) files: read a value as text or integer, write one.  Every
// call loads the whole file; nothing is cached.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "camcore/config_profile.h"
#include "util/file_io.h"

namespace {

// Caller errors stop the process, as an assertion would, in every build.
#define PROFILE_REQUIRE(cond, text)                                                        \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", __FILE__, __LINE__,    \
                    __func__, text);                                                       \
            abort();                                                                       \
        }                                                                                  \
    } while (0)

enum class Load { kOk, kMissing, kRefused };

// The text up to the first 0xFF.  A missing file loads as empty; one that
// cannot be read, or holds more than PROFILE_MAX_TEXT bytes, is refused so a
// write never replaces what it could not see.
Load LoadText(const char* file, std::string* text) {
    text->clear();
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Load::kMissing : Load::kRefused;
    char buf[PROFILE_MAX_TEXT + 1];
    ssize_t n = camcore::ReadFull(fd, buf, sizeof buf);
    close(fd);
    if (n < 0) return Load::kRefused;
    const void* ff = memchr(buf, 0xFF, static_cast<size_t>(n));
    size_t len = ff ? static_cast<size_t>(static_cast<const char*>(ff) - buf) : static_cast<size_t>(n);
    if (len > PROFILE_MAX_TEXT) return Load::kRefused;
    text->assign(buf, len);
    return Load::kOk;
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool SameName(const std::string& text, size_t from, size_t to, const char* name) {
    size_t len = strlen(name);
    return to - from == len && text.compare(from, len, name) == 0;
}

struct Found {
    bool section = false;   // a header of that name was seen
    bool key = false;
    size_t body = 0;        // body start of the last matching section
    size_t value_start = 0;
    size_t value_end = 0;
};

// Searches the sections named `section` in file order; the first that holds
// `key` wins.
Found Find(const std::string& text, const char* section, const char* key) {
    Found f;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (text[i] == '[') {
            // A header ends on its own line: one without "]" names no
            // section (else it would swallow the sections after it).
            size_t close = i + 1;
            while (close < n && text[close] != ']' && !IsLineEnd(text[close])) ++close;
            bool header = close < n && text[close] == ']';
            size_t after = header ? close + 1 : close;
            if (header && SameName(text, i + 1, close, section)) {
                f.section = true;
                size_t b = after;
                while (b < n && IsBlank(text[b])) ++b;
                f.body = b;
                size_t ls = b;
                while (ls < n && text[ls] != '[') {
                    size_t le = ls;
                    while (le < n && !IsLineEnd(text[le])) ++le;
                    if (le > ls && text[ls] != ';' && text[ls] != '=') {
                        for (size_t e = ls; e < le; ++e) {
                            if (text[e] == '=' && SameName(text, ls, e, key)) {
                                f.key = true;
                                f.value_start = e + 1;
                                f.value_end = le;
                                return f;
                            }
                        }
                    }
                    ls = le < n ? le + 1 : n;
                }
                i = ls;
                continue;
            }
            i = after;
        }
        while (i < n && !IsLineEnd(text[i])) ++i;
        ++i;
    }
    return f;
}

void CopyCut(char* value, int size, const char* from, size_t len) {
    size_t cap = static_cast<size_t>(size) - 1;
    if (len > cap) len = cap;
    memcpy(value, from, len);
    value[len] = '\0';
}

std::atomic<unsigned> g_tmp_counter{0};

// Writes the new text beside the file and renames it over; the old file is
// untouched on any failure.  A file that existed keeps its mode.
bool ReplaceFile(const char* file, const std::string& text) {
    std::string tmp = std::string(file) + ".tmp." + std::to_string(getpid()) + "." +
                      std::to_string(g_tmp_counter.fetch_add(1));
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    bool ok = camcore::WriteFull(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    struct stat st;
    if (ok && stat(file, &st) == 0 && S_ISREG(st.st_mode)) ok = fchmod(fd, st.st_mode & 07777) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(tmp.c_str(), file) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

}  // namespace

extern "C" {

int read_profile_string(const char* section, const char* key, char* value, int size,
                        const char* default_value, const char* file) {
    PROFILE_REQUIRE(section != NULL && strlen(section), "section != NULL && strlen(section)");
    PROFILE_REQUIRE(key != NULL && strlen(key), "key != NULL && strlen(key)");
    PROFILE_REQUIRE(value != NULL, "value != NULL");
    PROFILE_REQUIRE(size > 0, "size > 0");
    PROFILE_REQUIRE(file != NULL, "file !=NULL &&strlen(key)");
    std::string text;
    if (LoadText(file, &text) == Load::kOk) {
        Found f = Find(text, section, key);
        if (f.key) {
            memset(value, 0, static_cast<size_t>(size));
            CopyCut(value, size, text.data() + f.value_start, f.value_end - f.value_start);
            return 1;
        }
    }
    if (default_value != NULL) CopyCut(value, size, default_value, strlen(default_value));
    return 0;
}

int read_profile_int(const char* section, const char* key, int default_value, const char* file) {
    char buf[32] = {0};
    if (read_profile_string(section, key, buf, sizeof buf, NULL, file) == 0) return default_value;
    long v = strtol(buf, NULL, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int write_profile_string(const char* section, const char* key, const char* value, const char* file) {
    PROFILE_REQUIRE(section != NULL && strlen(section), "section != NULL && strlen(section)");
    PROFILE_REQUIRE(key != NULL && strlen(key), "key != NULL && strlen(key)");
    PROFILE_REQUIRE(value != NULL, "value != NULL");
    PROFILE_REQUIRE(file != NULL, "file !=NULL &&strlen(key)");
    // A line break would add lines the caller never asked for.
    if (strpbrk(section, "\r\n") || strpbrk(key, "\r\n") || strpbrk(value, "\r\n")) return 0;
    std::string text;
    if (LoadText(file, &text) == Load::kRefused) return 0;
    Found f = Find(text, section, key);
    std::string out;
    if (f.key) {
        out.assign(text, 0, f.value_start);
        out += value;
        out.append(text, f.value_end, std::string::npos);
    } else if (f.section) {
        out.assign(text, 0, f.body);
        out.append(key).append("=").append(value).append("\n");
        out.append(text, f.body, std::string::npos);
    } else {
        if (!text.empty()) out = text + "\n";
        out.append("[").append(section).append("]\n").append(key).append("=").append(value).append("\n");
    }
    if (out.size() > PROFILE_MAX_TEXT) return 0;
    return ReplaceFile(file, out) ? 1 : 0;
}

}  // extern "C"
