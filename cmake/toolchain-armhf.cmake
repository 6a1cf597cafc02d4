# The camera's ABI: 32-bit little-endian ARM, hard float (Debian armhf).
# CAMCORE_SYSROOT holds the armhf packages unpacked by scripts/setup-armhf.sh.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

if(NOT CAMCORE_SYSROOT AND DEFINED ENV{CAMCORE_SYSROOT})
  set(CAMCORE_SYSROOT $ENV{CAMCORE_SYSROOT})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CAMCORE_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf ${CAMCORE_SYSROOT})
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run under qemu-arm with Debian's armhf C and C++ runtimes installed
# beside the native ones (multiarch), and the sysroot's libraries.  The cross
# toolchain's own runtime (qemu-arm -L) is not used: its loader is older than
# the multiarch libc it would pick up, and a child of fork() crashes.
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-arm
    -E LD_LIBRARY_PATH=${CAMCORE_SYSROOT}/usr/lib/arm-linux-gnueabihf:${CAMCORE_SYSROOT}/lib/arm-linux-gnueabihf)

# Debian keeps the arch-specific halves of some headers (opensslconf.h) here.
if(CAMCORE_SYSROOT)
  set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${CAMCORE_SYSROOT}/usr/include/arm-linux-gnueabihf)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${CAMCORE_SYSROOT}/usr/include/arm-linux-gnueabihf)
endif()
