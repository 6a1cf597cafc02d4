// Helpers for tests that run on the private device of camcore-sandbox.
#pragma once

#include <string>
#include <vector>

namespace camtest {

// True when this process runs inside camcore-sandbox.
bool InSandbox();

// Every stand-in call so far (reboot, killall, flash tools, ...), one argv each,
// argv[0] being the command's base name.
std::vector<std::vector<std::string>> RecordedCommands();
// Recorded calls joined with blanks, for readable assertions ("killall mainctrl").
std::vector<std::string> RecordedCommandLines();
void ClearRecordedCommands();

// Whole-file helpers for laying out device files.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
void RemoveFile(const std::string& path);

}  // namespace camtest
