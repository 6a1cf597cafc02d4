#!/bin/bash
# The shared library exports the C interface and nothing else.
#
#   exports.sh <nm> <shared library> [<C compiler> <include dir>]
#
# Always: no C++ symbol is exported but those of CMutex, the one class of the
# public interface (its members, vtable and type information, which C++
# callers of the shared library need).  With a compiler: every function and
# variable declared in a public header is exported, and nothing else is.
set -euo pipefail
nm=$1 lib=$2 cc=${3:-} inc=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# Names the linker and the C runtime put into every shared object, and the
# one-definition markers AddressSanitizer adds beside each global variable.
runtime='^(_init|_fini|_edata|_end|__bss_start|__end__|__bss_end__|_bss_end__|__bss_start__)$|^__odr_asan[._]'

"$nm" -D --defined-only "$lib" | awk 'NF == 3 { print $3 }' | sed 's/@.*//' | sort -u >"$work/exported"
[ -s "$work/exported" ] || { echo "no dynamic symbols read from $lib"; exit 1; }

grep '^_Z' "$work/exported" | grep -Ev '^_Z(N|TV|TI|TS)6CMutex' >"$work/cxx" || true
if [ -s "$work/cxx" ]; then
    echo "C++ symbols exported by $lib:"
    c++filt <"$work/cxx" | sed 's/^/  /'
    fail=1
fi

if [ -n "$cc" ]; then
    for h in "$inc"/camcore/*.h; do echo "#include \"camcore/$(basename "$h")\""; done >"$work/all.c"
    # Functions: the prototypes the compiler saw in the public headers.
    "$cc" -std=c99 -I"$inc" -aux-info "$work/aux" -c "$work/all.c" -o "$work/all.o"
    grep -F "$inc/camcore/" "$work/aux" | grep ' extern ' |
        sed -E 's/^[^(]*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*) \(.*$/\1/' >"$work/declared"
    # Variables: extern declarations of the public headers without a
    # parameter list (the line markers tell which header a line comes from).
    "$cc" -std=c99 -I"$inc" -E "$work/all.c" |
        awk -v dir="$inc/camcore/" '/^# [0-9]+ "/ { mine = index($3, dir) == 2; next } mine && !/^#/' |
        tr '\n' ' ' | tr ';{}' '\n\n\n' |
        awk '$1 == "extern" && index($0, "(") == 0' |
        sed -E 's/\[[^]]*\]//g; s/=.*//' | tr ',' '\n' |
        sed -E 's/^.*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*$/\1/' >>"$work/declared"
    sort -u -o "$work/declared" "$work/declared"
    [ -s "$work/declared" ] || { echo "no declarations found in $inc/camcore"; exit 1; }

    comm -23 "$work/declared" "$work/exported" >"$work/hidden"
    if [ -s "$work/hidden" ]; then
        echo "declared in a public header but not exported by $lib:"
        sed 's/^/  /' "$work/hidden"
        fail=1
    fi
    grep -v '^_Z' "$work/exported" | grep -Ev "$runtime" | comm -23 - "$work/declared" >"$work/extra"
    if [ -s "$work/extra" ]; then
        echo "exported by $lib but declared in no public header:"
        sed 's/^/  /' "$work/extra"
        fail=1
    fi
    echo "$(wc -l <"$work/declared") declared names checked"
fi
[ "$fail" = 0 ] && echo "$lib exports the C interface only"
exit "$fail"
