#!/bin/bash
# The figures page: every benchmark's ratio against its anchor (native and
# armhf under qemu-arm, both Release -O2), the memory of the main client
# paths, and the reliability figures (the kill and stress tests, fuzz
# executions per target), written to docs/figures.md.
#
#   bash bench/report.sh [-b MIN_TIME] [-f FUZZ_SECONDS] [-o FILE]
#
# -b: seconds each benchmark runs at least (default 0.5); -f: fuzz time per
# target (default 60); -o: the page (default docs/figures.md).
# CAMCORE_BUILD_DIR (default build/) holds report-native, report-armhf, the
# suite's asan build (its kill and stress tests are run) and fuzz;
# CAMCORE_JOBS caps build jobs and the fuzz targets run at once.
# Needs root or user namespaces (camcore-sandbox), valgrind, /usr/bin/time,
# ffmpeg, clang; scripts/install-deps.sh installs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CAMCORE_BUILD_DIR:-$root/build}
jobs=${CAMCORE_JOBS:-$(nproc)}
min_time=0.5 fuzz_time=60 out=$root/docs/figures.md bench_timeout=${CAMCORE_BENCH_TIMEOUT:-900}
while getopts b:f:o: opt; do
    case $opt in
    b) min_time=$OPTARG ;;
    f) fuzz_time=$OPTARG ;;
    o) out=$OPTARG ;;
    *) sed -n 's/^#   bash/usage: bash/p' "$0" >&2; exit 2 ;;
    esac
done
sandbox=$root/tools/sandbox/camcore-sandbox
sysroot=$build/armhf-sysroot
native=$build/report-native armhf=$build/report-armhf
work=$build/report-work
rm -rf "$work"; mkdir -p "$work"
log() { echo "== $*" >&2; }

release=(-G Ninja -DCMAKE_BUILD_TYPE=Release
         -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
         -DBUILD_TESTING=OFF)
benches=()
for src in "$root"/bench/*.cpp; do benches+=("bench_$(basename "$src" .cpp)"); done

log "native -O2 build in $native"
cmake -S "$root" -B "$native" "${release[@]}" >/dev/null
cmake --build "$native" -j "$jobs" >/dev/null

log "armhf -O2 build in $armhf"
"$root/scripts/setup-armhf.sh" "$sysroot" >/dev/null
cmake -S "$root" -B "$armhf" "${release[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-armhf.cmake" -DCAMCORE_SYSROOT="$sysroot" >/dev/null
cmake --build "$armhf" -j "$jobs" --target "${benches[@]}" system_server stream_service camcore_osd_data >/dev/null

# ---- ratios --------------------------------------------------------------
# Each program on a scratch device (they use the real keys).  The results
# come out as JSON on descriptor 3: the sandbox keeps no file it writes, and
# the library's messages share standard output.
arm_env=LD_LIBRARY_PATH=$sysroot/usr/lib/arm-linux-gnueabihf:$sysroot/lib/arm-linux-gnueabihf
bench_run() {  # abi program...
    local abi=$1 b; shift
    b=$(basename "$1")
    [ "$abi" = native ] || set -- qemu-arm -E "$arm_env" "$@"
    log "$b $abi"
    # A program stuck on something the emulator lacks must not stop the page.
    timeout -k 10 "$bench_timeout" "$sandbox" -- "$@" --benchmark_min_time="$min_time" \
        --benchmark_out=/dev/fd/3 --benchmark_out_format=json \
        3> "$work/$b.$abi.json" > "$work/$b.$abi.err" 2>&1 || echo "exit $?" >> "$work/$b.$abi.err"
}
for b in "${benches[@]}"; do
    bench_run native "$native/bench/$b"
    bench_run armhf "$armhf/bench/$b"
done

# ---- memory --------------------------------------------------------------
log "memory probes"
inc=$root/include
cc -O2 -Wall -Wextra -Werror -DPROBE_RUNTIME_ONLY -o "$work/probe_runtime" "$root/bench/memory/probe.c"
cc -O2 -Wall -Wextra -Werror -I"$inc" -o "$work/probe" "$root/bench/memory/probe.c" \
    -L"$native" -lcamcore -Wl,-rpath,"$native"
# The same linked with the archive, as a firmware image without the shared
# library would: only the parts it calls are loaded.
cc -O2 -Wall -Wextra -Werror -I"$inc" -o "$work/probe_static" "$root/bench/memory/probe.c" \
    "$native/libcamcore.a" -lixml -lstdc++ -lm -lpthread
ffmpeg -v error -y -f lavfi -i testsrc=size=640x480:rate=25 -frames:v 100 -pix_fmt yuv420p \
    -c:v libx264 -bf 0 -g 25 -f h264 "$work/source.h264"
cat > "$work/memory.sh" <<'EOF'
# Runs inside camcore-sandbox, whose writes never reach the host: works in
# the private /tmp and prints "name max-rss-KB peak-heap-bytes status
# private-KB" lines (private: the probe's own dirty pages at its end).
# Each path runs twice: for the resident size (/usr/bin/time) and for the
# heap (valgrind massif, heap blocks with their overhead, at its peak).
set -u
probes=$1 tools=$2 m=/tmp/memory
mkdir -p "$m"
peak_heap() {
    awk -F= '/^mem_heap_B=/ {h = $2} /^mem_heap_extra_B=/ {if (h + $2 > p) p = h + $2} END {print p + 0}' "$1" 2>/dev/null || echo 0
}
measure() {  # name command...
    local name=$1 rc=0 vrc=0; shift
    /usr/bin/time -f %M -o "$m/$name.rss" "$@" > "$m/$name.out" 2>&1 || rc=$?
    valgrind -q --tool=massif --massif-out-file="$m/$name.massif" "$@" > /dev/null 2>&1 || vrc=$?
    local private
    private=$(sed -n 's/^private_dirty_kb //p' "$m/$name.out")
    echo "$name $(tail -n 1 "$m/$name.rss") $(peak_heap "$m/$name.massif") $rc/$vrc ${private:--}"
}
measure runtime "$probes/probe_runtime" runtime
measure loaded "$probes/probe" loaded
"$tools/system_server/system_server" > "$m/system_server.log" 2>&1 &
server=$!
measure client "$probes/probe" client
measure client_static "$probes/probe_static" client
kill "$server"; wait "$server" 2>/dev/null
"$probes/probe" mktree /mnt/mmc0 > /dev/null
measure search "$probes/probe" search
"$tools/peer_server/peer_server" media -l "$m/media_server.log" > /dev/null 2>&1 &
media=$!
"$tools/stream_service/stream_service" > "$m/stream_service.log" 2>&1 &
service=$!
sleep 0.5
# The reader of 50 frames, started first, while a writer sends 100 at 25 fps.
reader() {  # wrapper...
    "$@" "$tools/streamdemo/streamdemo" -s 0 -n 50 -t 30 -o "$m/received.h264" > /dev/null 2>&1 &
    local pid=$! rc=0
    sleep "$delay"
    "$tools/stream_writer/stream_writer" -s 0 -r 25 "$probes/source.h264" > /dev/null 2>&1
    wait "$pid" || rc=$?
    echo "$rc"
}
delay=0.3 rc=$(reader /usr/bin/time -f %M -o "$m/reader.rss")
delay=3 vrc=$(reader valgrind -q --tool=massif --massif-out-file="$m/reader.massif")
echo "reader $(tail -n 1 "$m/reader.rss") $(peak_heap "$m/reader.massif") $rc/$vrc -"
kill "$service" "$media"; wait 2>/dev/null
exit 0
EOF
"$sandbox" -- bash "$work/memory.sh" "$work" "$native/tools" > "$work/memory.txt"

# ---- reliability ---------------------------------------------------------
# The kill and stress tests of the suite, in its sanitizer build.
reliability=(config.DocumentSave.DeathAtAnyStepLeavesOldOrNew config.DocumentSave.KilledSaverLeavesOldOrNew
             system.EventLogWriters.KilledWriterLeavesEveryFileWhole system.EventLogWriters.ConcurrentProcessesLoseAndMixNothing
             media.StreamStress.WriterAndEightReaders sysreq.SysReqStress.ProcessesAndThreadsGetTheirOwnReplies)
log "kill and stress tests in $build/asan"
cmake -S "$root" -B "$build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAMCORE_SANITIZE=ON \
    -DCAMCORE_BENCH=OFF >/dev/null
cmake --build "$build/asan" -j "$jobs" --target test_config test_system test_media test_sysreq system_server stream_service >/dev/null
regex=$(IFS='|'; echo "^(${reliability[*]//./\\.})\$")
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$build/asan" -R "$regex" -j "$jobs" --output-junit "$work/reliability.xml" > "$work/reliability.log" 2>&1 || true

log "fuzz campaign, $fuzz_time s per target"
CAMCORE_BUILD_DIR=$build CAMCORE_JOBS=$jobs bash "$root/fuzz/campaign.sh" -t "$fuzz_time" -j "$jobs" \
    > "$work/fuzz.txt" 2> "$work/fuzz.err" || true

# ---- the page ------------------------------------------------------------
log "writing $out"
mkdir -p "$(dirname "$out")"
python3 "$root/bench/report_page.py" --work "$work" --root "$root" --min-time "$min_time" \
    --fuzz-time "$fuzz_time" --jobs "$jobs" --benches "${benches[@]}" > "$out"
echo "$out"
