// Pieces shared by the network helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace camcore {

// Runs the program with argv (no shell), reporting `func`'s failure with
// "call cmd (%s) fail" and the display text (argv joined, or `display`
// when it must hide a value).  The wait status, -1 when nothing ran.
int NetRunArgv(const char* func, const std::vector<std::string>& argv, const char* display = nullptr);

// Route lines of /proc/net/route after the header (at most 100); false
// when the file cannot be opened (reported on behalf of func).
bool NetReadRouteLines(const char* func, std::vector<std::string>* lines);


// Runs argv in its own process group, killed with the group after
// timeout_ms (0: none) and reaped; the wait status, -1 when no process
// could be made.  `func` and `display` name it in the reports.
int RunWithTimeout(const char* func, const std::vector<std::string>& argv, uint32_t timeout_ms,
                   const std::string& display);

}  // namespace camcore
