// Running programs without a shell.  Every child has only descriptors 0 to
// 2 (and its output pipe); arguments reach it unchanged.
#pragma once

#include <string>

namespace camcore {

// Runs `file` (looked up on PATH when it holds no '/') with argv (null
// terminated; argv[0] is what the program sees as its name) and waits for
// it.  With `out`, the child's standard output is collected there (up to
// 64 KiB kept).  Returns the wait status, or -1 when no child could be made
// or the wait failed.  A program that cannot be started gives the status of
// exit code 127, and its errno in *exec_errno (else 0 there).
int SpawnWait(const char* file, const char* const argv[], std::string* out, int* exec_errno);

// The two ways of starting the child: posix_spawn with a close-from action
// (where the C library has one) and a vfork child that closes descriptors
// with close_range or a loop.  SpawnWait picks the first available.
bool SpawnHasPosixCloseFrom();
int SpawnWaitPosix(const char* file, const char* const argv[], std::string* out, int* exec_errno);
int SpawnWaitVfork(const char* file, const char* const argv[], std::string* out, int* exec_errno);

}  // namespace camcore
