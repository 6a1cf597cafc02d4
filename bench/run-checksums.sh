#!/bin/bash
# Builds the checksum benchmarks with the release flags at -O2, natively and
# for the camera's armhf ABI, runs both (armhf under qemu-arm) and prints the
# ratio tables: ratio is our time over the anchor's (zlib crc32, OpenSSL MD5
# and AES) in the same loop, speed its inverse (1.00x or more: as fast).
#
#   bash bench/run-checksums.sh [FILTER]     # FILTER: benchmark regex, default Crc|Md5
#
# CAMCORE_BUILD_DIR (default build/) holds build/rel-native and build/rel-armhf;
# CAMCORE_JOBS caps the build jobs; CAMCORE_BENCH_REPS (default 5) repetitions,
# of which the median is shown.  These benchmarks need no private device.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CAMCORE_BUILD_DIR:-$root/build}
jobs=${CAMCORE_JOBS:-$(nproc)}
reps=${CAMCORE_BENCH_REPS:-5}
filter=${1:-Crc|Md5}
sysroot=$build/armhf-sysroot

release=(-G Ninja -DCMAKE_BUILD_TYPE=Release
         -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
         -DBUILD_TESTING=OFF -DCAMCORE_TOOLS=OFF)

echo "== native -O2 build" >&2
cmake -S "$root" -B "$build/rel-native" "${release[@]}" >/dev/null
cmake --build "$build/rel-native" -j "$jobs" --target bench_checksum_bench >/dev/null

echo "== armhf -O2 build" >&2
"$root/scripts/setup-armhf.sh" "$sysroot" >/dev/null
cmake -S "$root" -B "$build/rel-armhf" "${release[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-armhf.cmake" -DCAMCORE_SYSROOT="$sysroot" >/dev/null
cmake --build "$build/rel-armhf" -j "$jobs" --target bench_checksum_bench >/dev/null

# The median of each benchmark: its name, the two rates and the ratio.
table() {
    "$@" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '
        $1 == "name" { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i }; next }
        !("ratio" in col) || $1 !~ /_median"$/ { next }
        {
            name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
            r = $col["ratio"]
            printf "%-40s %10.1f %10.1f %8.3f %7.2fx\n", name, $col["lib_MBps"], $col["ref_MBps"], r, (r > 0 ? 1 / r : 0)
        }' | { printf "%-40s %10s %10s %8s %8s\n" benchmark "ours MB/s" "ref MB/s" ratio speed; cat; }
}

echo
echo "native ($(uname -m)), -O2:"
table "$build/rel-native/bench/bench_checksum_bench"
echo
echo "armhf under qemu-arm, -O2:"
table qemu-arm -E "LD_LIBRARY_PATH=$sysroot/usr/lib/arm-linux-gnueabihf:$sysroot/lib/arm-linux-gnueabihf" \
    "$build/rel-armhf/bench/bench_checksum_bench"
