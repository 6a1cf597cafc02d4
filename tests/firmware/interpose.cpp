// The test program's own ioctl and write: calls on the flash stand-in's
// paths are answered by it, everything else goes to the kernel.  Kept apart
// from the headers that declare ioctl.
#include <stdarg.h>
#include <stddef.h>
#include <sys/syscall.h>
#include <sys/types.h>

extern "C" long syscall(long number, ...) noexcept;

namespace fwtest {
int HandleIoctl(int fd, unsigned long req, void* arg, bool* handled);
ssize_t HandleWrite(int fd, const void* buf, size_t n, bool* handled);
}  // namespace fwtest

extern "C" int ioctl(int fd, unsigned long req, ...) {
    va_list ap;
    va_start(ap, req);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    bool handled = false;
    const int rc = fwtest::HandleIoctl(fd, req, arg, &handled);
    if (handled) return rc;
    return static_cast<int>(syscall(SYS_ioctl, fd, req, arg));
}

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    bool handled = false;
    const ssize_t rc = fwtest::HandleWrite(fd, buf, n, &handled);
    if (handled) return rc;
    return static_cast<ssize_t>(syscall(SYS_write, fd, buf, n));
}
