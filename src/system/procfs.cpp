// Readers of /proc/<pid>/{stat,cmdline,exe} and keyed text files.
#include "system/procfs.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/file_io.h"

namespace camcore {

namespace {

// Reads facts about processes from /proc: the stat fields, the command line, the list of pids, and
// whether a process goes by a given name. The file readers load a text under a size limit and
// parse it in memory; ReadProcStat feeds ParseProcStat, and ProcessHasName combines the stat name,
// the command line and the exe link. No state is kept between calls, so a process may end between
// two reads, which then shows as a failed read.
std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// p moves past the number only on success, so that calls can be chained along a row of fields.
bool ParseDecimal(const char*& p, long long* v) {
    while (*p == ' ') ++p;
    char* end = nullptr;
    long long x = strtoll(p, &end, 10);
    if (end == p) return false;
    p = end;
    *v = x;
    return true;
}

}  // namespace

std::string ProcPath(int pid, const char* leaf) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/%s", pid, leaf);
    return path;
}

bool ParseProcStat(const std::string& line, ProcStat* st) {
    // Pairing the first '(' with the last ')' keeps odd names whole: "12 (a) b) S 1" gives "a) b".
    size_t open = line.find('(');
    size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    *st = ProcStat();
    st->pid = atoi(line.c_str());
    st->comm = line.substr(open + 1, close - open - 1);
    // Fields from 3 on, counted after the last ')'.
    const char* p = line.c_str() + close + 1;
    while (*p == ' ') ++p;
    if (*p == '\0') return false;
    st->state = *p++;
    // Indexed by the field number itself, hence 18 slots with 0 to 3 unused.
    long long f[18] = {};
    for (int field = 4; field <= 17; ++field)
        if (!ParseDecimal(p, &f[field])) return false;
    st->ppid = static_cast<int>(f[4]);
    st->utime = static_cast<unsigned long long>(f[14]);
    st->stime = static_cast<unsigned long long>(f[15]);
    st->cutime = f[16];
    st->cstime = f[17];
    return true;
}

bool ReadProcStat(int pid, ProcStat* st) {
    std::string text;
    if (pid <= 0 || !ReadWholeFile(ProcPath(pid, "stat").c_str(), &text, 4096)) return false;
    return ParseProcStat(text, st);
}

std::vector<int> ListProcessIds(bool* ok) {
    std::vector<int> pids;
    DIR* d = opendir("/proc");
    if (ok) *ok = d != nullptr;
    if (d == nullptr) return pids;
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        // Process directories are all digits; entries such as "self" and "meminfo" are passed
        // over.
        if (*n < '1' || *n > '9' || strspn(n, "0123456789") != strlen(n)) continue;
        pids.push_back(atoi(n));
    }
    closedir(d);
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::string ReadProcCmdline(int pid) {
    std::string text;
    if (!ReadWholeFile(ProcPath(pid, "cmdline").c_str(), &text, 64 * 1024)) return std::string();
    while (!text.empty() && text.back() == '\0') text.pop_back();
    // Arguments are separated by NUL bytes: "ls\0-l\0" becomes "ls -l". The trailing ones went
    // first, or they would end up as blanks.
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

bool ProcessHasName(int pid, const char* name) {
    if (name == nullptr || *name == '\0') return false;
    ProcStat st;
    // A zombie keeps its stat entry until it is reaped, so the state has to be looked at too.
    if (!ReadProcStat(pid, &st) || st.state == 'Z' || st.state == 'X') return false;
    std::string arg0;
    if (ReadWholeFile(ProcPath(pid, "cmdline").c_str(), &arg0, 4096)) {
        size_t nul = arg0.find('\0');
        if (nul != std::string::npos) arg0.resize(nul);
        if (!arg0.empty() && BaseName(arg0) == name) return true;
    }
    // The kernel cuts this name to 15 characters, so a longer name can match only by argv[0] or
    // the executable.
    if (st.comm == name) return true;
    char exe[PATH_MAX];
    // readlink adds no terminator; one byte is held back for it.
    ssize_t n = readlink(ProcPath(pid, "exe").c_str(), exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string base = BaseName(exe);
        const char kDeleted[] = " (deleted)";
        // The kernel adds this suffix when the running file was removed or replaced: "webs
        // (deleted)" is cut by 10 characters to "webs".
        if (base.size() > sizeof kDeleted - 1 && base.compare(base.size() - (sizeof kDeleted - 1), std::string::npos, kDeleted) == 0)
            base.resize(base.size() - (sizeof kDeleted - 1));
        if (base == name) return true;
    }
    return false;
}

bool FindKeyedNumber(const std::string& text, const char* key, long long* value) {
    size_t klen = strlen(key);
    for (size_t pos = 0; pos < text.size();) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        // The key is matched as a prefix, so "Mem" would already take a "MemTotal:" line. Give it
        // in full.
        if (eol - pos >= klen && text.compare(pos, klen, key) == 0) {
            std::string rest = text.substr(pos + klen, eol - pos - klen);
            const char* p = rest.c_str();
            while (*p == ' ' || *p == '\t' || *p == ':') ++p;
            *value = strtoll(p, nullptr, 10);
            return true;
        }
        pos = eol + 1;
    }
    return false;
}

}  // namespace camcore
