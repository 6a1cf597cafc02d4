/*
 * Reads the head of a small text file into a string, and replaces such a file whole by writing a
 * temporary neighbour and renaming it over the old one.
 */
#include "capability/device_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "util/file_io.h"

namespace camcore {

bool ReadFileHead(const char* path, int len, std::string& out) {
    out.clear();
    if (path == nullptr || len < 0) return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char> buf(static_cast<size_t>(len));
    ssize_t n = ReadFull(fd, buf.data(), buf.size());
    close(fd);
    // A read error counts as an empty file: the result is still true, with empty text.
    size_t got = n > 0 ? static_cast<size_t>(n) : 0;
    size_t end = 0;
    while (end < got && buf[end] != '\0') ++end;
    out.assign(buf.data(), end);
    return true;
}

bool WriteFileAtomic(const char* path, const std::string& text) {
    // The temporary file sits beside the target because rename cannot cross file systems.
    std::string tmpl = std::string(path) + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteFull(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Readers in other processes open the file by name: make it readable.
    if (ok && fchmod(fd, 0644) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(name.data(), path) != 0) ok = false;
    // On failure the temporary file is removed and the target keeps its old content.
    if (!ok) unlink(name.data());
    return ok;
}

}  // namespace camcore
