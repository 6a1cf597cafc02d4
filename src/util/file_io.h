// Descriptor and whole-file helpers shared by the utilities and the process
// toolbox.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace camcore {

// read() until n bytes, end of file or an error; bytes read, or -1 when
// nothing was read before the error.  Interrupted calls are retried.
ssize_t ReadFull(int fd, void* buf, size_t n);
// write() until all n bytes are written; n, or -1.
ssize_t WriteFull(int fd, const void* buf, size_t n);
// At most max bytes of the file (proc files included) into out; false when
// it cannot be opened or read.  *opened (when given) tells the two apart:
// after a failed read, out holds what was read before it.
bool ReadWholeFile(const char* path, std::string* out, size_t max = 1 << 20, bool* opened = nullptr);

// At most len bytes from the head of path into out, cut at the first NUL; a
// read error keeps what came before it.  False (out empty) when the file
// cannot be opened.
bool ReadFileHead(const char* path, int len, std::string& out);

// The directory part of a path: "." for a bare name, "/" for a name in "/".
std::string ParentDirectory(const std::string& path);

enum class FileWrite { kOk, kOpen, kWrite, kRename, kDirSync };

// Makes path anew with data and the given mode, synced: whatever stood there
// (a link included) is removed first, never written through.  kOk, kOpen,
// or kWrite (a partial file may be left).
FileWrite PutNewFile(const char* path, const std::string& data, mode_t mode);

// Replaces path with data so that a power cut at any moment leaves the old
// file or the new one: "." + name + ".new" beside it is made by PutNewFile,
// renamed over path, then the directory is synced.  kOk; kOpen, kWrite or
// kRename with path as it was and no temporary left; kDirSync with the new
// file in place but not yet sure to outlast a power cut.  Calls within a
// process are serialised; one process at a time may write a given path.
FileWrite ReplaceFileAtomic(const char* path, const std::string& data, mode_t mode);

// Called before each step of the two writers above ("open", "write" for
// each chunk, "fsync", "close", "rename", "dirsync"); a true result makes
// the step fail, so tests reach every failure and crash point.  Null
// removes the hook.
using FileFaultHook = bool (*)(const char* step);
void SetFileFaultHook(FileFaultHook hook);

}  // namespace camcore
