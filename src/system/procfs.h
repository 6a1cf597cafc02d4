// Readers of the kernel's process files.
#pragma once

#include <string>
#include <vector>

namespace camcore {

// The fields of /proc/<pid>/stat this library uses.
struct ProcStat {
    int pid = 0;
    std::string comm;  // the name between the parentheses, blanks and ')' included
    char state = '?';
    int ppid = 0;
    unsigned long long utime = 0, stime = 0;  // fields 14 and 15
    long long cutime = 0, cstime = 0;         // fields 16 and 17
};

// "/proc/<pid>/<leaf>".
std::string ProcPath(int pid, const char* leaf);

// Parses one stat line.  The name may hold blanks and ')', so the fields
// are counted from the last ')'.  False for a malformed line.
bool ParseProcStat(const std::string& line, ProcStat* st);
bool ReadProcStat(int pid, ProcStat* st);

// Pids of /proc in ascending order; *ok (when given) false when /proc
// cannot be read.
std::vector<int> ListProcessIds(bool* ok = nullptr);

// The command line with its arguments joined by blanks ("" for kernel
// threads and zombies).
std::string ReadProcCmdline(int pid);

// True when the process is alive (not a zombie) and named `name` as pidof
// matches it: the base name of argv[0], the kernel's name, or the base name
// of the executable.
bool ProcessHasName(int pid, const char* name);

// The number after "key" at the start of a line of a "Key:  value" file
// (meminfo, status); false when no line starts with key.
bool FindKeyedNumber(const std::string& text, const char* key, long long* value);

}  // namespace camcore
