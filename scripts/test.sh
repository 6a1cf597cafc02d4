#!/bin/bash
# Installs what is missing, builds camcore natively (AddressSanitizer and
# UndefinedBehaviorSanitizer) and for the camera's armhf ABI, and runs the
# whole suite on both: natively, and under qemu-arm.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CAMCORE_BUILD_DIR:-$root/build}
jobs=${CAMCORE_JOBS:-$(nproc)}

# Every test runs on a private device: without the namespaces and the overlay
# that camcore-sandbox makes, nothing can run, so say so before building.
"$root/scripts/preflight.sh"

[ "$(id -u)" != 0 ] || "$root/scripts/install-deps.sh"

# ccache (when installed) finds the objects of another checkout of the tree.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

step() {   # name: prints the name, and the time the previous step took
    [ -z "${step_name:-}" ] || echo "== $step_name: $((SECONDS - step_start)) s"
    step_name=$1 step_start=$SECONDS
    [ -z "$1" ] || echo "== $1"
}

step "native build with ASan and UBSan"
cmake -S "$root" -B "$build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAMCORE_SANITIZE=ON \
    -DCAMCORE_BENCH=OFF
cmake --build "$build/asan" -j "$jobs"
step "native tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$build/asan" -j "$jobs" --output-on-failure --no-tests=error

step "armhf build"
"$root/scripts/setup-armhf.sh" "$build/armhf-sysroot"
# The camera's release flags (-O2); no debug information, which nothing here reads.
cmake -S "$root" -B "$build/armhf" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-armhf.cmake" \
    -DCAMCORE_SYSROOT="$build/armhf-sysroot" -DCAMCORE_BENCH=OFF
cmake --build "$build/armhf" -j "$jobs"
step "armhf tests under qemu-arm"
ctest --test-dir "$build/armhf" -j "$jobs" --output-on-failure --no-tests=error
step ""
echo "== all tests passed on both ABIs in $SECONDS s"
