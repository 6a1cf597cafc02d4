#!/bin/bash
# Installs what is missing, builds camcore natively (AddressSanitizer and
# UndefinedBehaviorSanitizer) and for the camera's armhf ABI, and runs the
# whole suite on both: natively, and under qemu-arm.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CAMCORE_BUILD_DIR:-$root/build}
jobs=${CAMCORE_JOBS:-$(nproc)}

[ "$(id -u)" != 0 ] || "$root/scripts/install-deps.sh"

echo "== native build with ASan and UBSan"
cmake -S "$root" -B "$build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAMCORE_SANITIZE=ON
cmake --build "$build/asan" -j "$jobs"
echo "== native tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$build/asan" -j "$jobs" --output-on-failure --no-tests=error

echo "== armhf build"
"$root/scripts/setup-armhf.sh" "$build/armhf-sysroot"
cmake -S "$root" -B "$build/armhf" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-armhf.cmake" \
    -DCAMCORE_SYSROOT="$build/armhf-sysroot"
cmake --build "$build/armhf" -j "$jobs"
echo "== armhf tests under qemu-arm"
ctest --test-dir "$build/armhf" -j "$jobs" --output-on-failure --no-tests=error
echo "== all tests passed on both ABIs"
