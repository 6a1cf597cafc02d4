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
// it cannot be opened or read.
bool ReadWholeFile(const char* path, std::string* out, size_t max = 1 << 20);

}  // namespace camcore
