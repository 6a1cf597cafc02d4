#!/bin/bash
# Fuzz campaign: builds the libFuzzer targets (clang, CAMCORE_FUZZ=ON) and runs
# each for a given time, starting from its kept inputs in fuzz/corpus/<target>/.
# A crashing input it finds (crash, leak, timeout, out of memory) is copied into
# fuzz/corpus/<target>/ as <kind>-<sha1>, unless the folder holds those bytes
# already or an input failing at the same place was kept in this campaign, and
# the target goes on fuzzing for the rest of its time.  Prints the
# executions of each target and every input found.  Not part of CI.
#
#   bash fuzz/campaign.sh [-t SECONDS] [-j PARALLEL] [TARGET...]
#
# -t: time per target (default 600); -j: targets run at once (default 1);
# TARGET: names as in fuzz/<name>.cpp (default: all).  CAMCORE_BUILD_DIR
# (default build/) holds build/fuzz, where each target's growing corpus stays
# (fuzz/campaign/<target>/) for the next campaign; CAMCORE_JOBS caps the build.
# Exit status 1 when anything was found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CAMCORE_BUILD_DIR:-$root/build}/fuzz
jobs=${CAMCORE_JOBS:-$(nproc)}
seconds=600 parallel=1
while getopts t:j: opt; do
    case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) sed -n 's/^#   bash/usage: bash/p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in "$root"/fuzz/*.cpp; do
        n=$(basename "$src" .cpp)
        [ "$n" = replay_main ] || targets+=("$n")
    done
fi

echo "== clang libFuzzer build in $build" >&2
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCAMCORE_FUZZ=ON -DBUILD_TESTING=OFF -DCAMCORE_BENCH=OFF -DCAMCORE_TOOLS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" >/dev/null

# One target for its whole time: libFuzzer stops at the first crash, so it is
# started again on the grown corpus until the time is spent.  Writes
# <dir>/result: executions, runs, found.
fuzz_one() {
    local t=$1 dir=$build/campaign/$1 kept=$root/fuzz/corpus/$1
    local execs=0 runs=0 found=0 left=$seconds start=$SECONDS n
    mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp" "$kept"
    # The kept inputs, less any that crash: a restart would stop on it again.
    rm -rf "$dir/seeds" "$dir/places"; cp -r "$kept" "$dir/seeds"
    while [ "$left" -gt 0 ]; do
        runs=$((runs + 1))
        # The parsers that read files write them under TMPDIR.
        TMPDIR=$dir/tmp ASAN_OPTIONS=detect_leaks=1 \
        "$build/fuzz/fuzz_$t" -max_total_time="$left" -timeout=25 -print_final_stats=1 \
            -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$dir/seeds" > "$dir/run$runs.log" 2>&1 || true
        # stat:: lines at a normal end; the last status line after a crash.
        n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/run$runs.log" | tail -n 1)
        [ -n "$n" ] || n=$(sed -n 's/^#\([0-9][0-9]*\)[[:space:]].*/\1/p' "$dir/run$runs.log" | tail -n 1)
        execs=$((execs + ${n:-0}))
        local a
        for a in "$dir"/artifacts/*; do
            [ -f "$a" ] || continue
            # Slow inputs are reported beside the crashes but are none.
            case $(basename "$a") in slow-unit-*) rm -f "$a"; continue ;; esac
            local sum kind have where
            sum=$(sha1sum < "$a" | cut -c1-40)
            kind=$(basename "$a"); kind=${kind%%-*}
            have=$(find "$kept" -maxdepth 1 -type f -exec sha1sum {} + | awk -v s="$sum" '$1 == s {print $2; exit}')
            # One input per place of failure: the first frame in the tree.
            where=$(grep -m1 -o " in [^ ]* $root/[^ ]*" "$dir/run$runs.log" | sed "s| $root/| |") || true
            where=${where:- in an unknown place}
            if [ -z "$have" ] && ! grep -qxF -- "$where" "$dir/places" 2>/dev/null; then
                echo "$where" >> "$dir/places"
                cp "$a" "$kept/$kind-$sum"
                found=$((found + 1))
                echo "$t: $kind$where: kept as fuzz/corpus/$t/$kind-$sum (log $dir/run$runs.log)" >&2
            fi
            find "$dir/seeds" "$dir/corpus" -type f -exec sha1sum {} + |
                awk -v s="$sum" '$1 == s {print $2}' | xargs -r rm -f
            rm -f "$a"
        done
        left=$((seconds - (SECONDS - start)))
        rm -rf "${dir:?}/tmp/"*
    done
    echo "$execs $runs $found" > "$dir/result"
}

echo "== ${#targets[@]} targets, $seconds s each, $parallel at once" >&2
running=0
for t in "${targets[@]}"; do
    rm -f "$build/campaign/$t/result" "$build/campaign/$t"/run*.log
    fuzz_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
done
wait

total_found=0
printf '%-20s %12s %10s %6s %6s\n' target executions "exec/s" runs found
for t in "${targets[@]}"; do
    read -r execs runs found < "$build/campaign/$t/result"
    printf '%-20s %12d %10d %6d %6d\n' "$t" "$execs" $((execs / seconds)) "$runs" "$found"
    total_found=$((total_found + found))
done
if [ "$total_found" -gt 0 ]; then
    echo "$total_found new crashing input(s) kept in fuzz/corpus/; the suite replays them"
    exit 1
fi
echo "nothing found"
