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

// argv that runs a program of this build (a reference peer, a tool): on a
// cross build the emulator comes first.  ToolPath("system_server") is
// <build>/tools/system_server/system_server.
std::string ToolPath(const std::string& name);
std::vector<std::string> ToolCommand(const std::string& path, const std::vector<std::string>& args = {});
// Starts ToolCommand(path, args) as a child; its pid, or -1.
int SpawnTool(const std::string& path, const std::vector<std::string>& args = {});

}  // namespace camtest
