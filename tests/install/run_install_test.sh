#!/usr/bin/env bash
# Installs a camcore build tree into a fresh prefix and builds a small C
# program against it the ways a firmware project would: through the CMake
# package (shared, static, whole static archive) and through pkg-config
# (shared, and static from a prefix that holds only the archive).
#
#   run_install_test.sh <build-dir> [c-compiler]
#
# A build made with the sanitizers needs its consumers linked with them too;
# the installed package must carry that, so nothing here adds the flags: the
# programs would not start (or not link) if the package left them out.
set -euo pipefail

build=${1:?usage: run_install_test.sh <build-dir> [c-compiler]}
cc=${2:-cc}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
consumer_src=$here/consumer

build=$(cd "$build" && pwd)
[[ -f $build/CMakeCache.txt ]] || { echo "not a build tree: $build" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/camcore-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

step() { printf '\n== %s\n' "$*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

cache_value() {  # the value of one cache entry of the build, or nothing
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | head -n 1
}

sanitized=no
case "$(cache_value CAMCORE_SANITIZE)" in
    ON|on|TRUE|true|1|YES|yes) sanitized=yes ;;
esac

step "install $build into $prefix"
cmake --install "$build" --prefix "$prefix"

pc_file=$(find "$prefix" -name camcore.pc -path '*/pkgconfig/*' | head -n 1)
[[ -n $pc_file ]] || fail "no camcore.pc installed"
pc_dir=$(dirname "$pc_file")
libdir=$(dirname "$pc_dir")
[[ -f $libdir/libcamcore.a ]] || fail "no libcamcore.a in $libdir"
[[ -e $libdir/libcamcore.so ]] || fail "no libcamcore.so in $libdir"
[[ -f $prefix/include/camcore/diag.h ]] || fail "headers not installed"
echo "camcore.pc:"; cat "$pc_file"

if [[ $sanitized == yes ]]; then
    grep -q -- '-fsanitize=' "$pc_file" ||
        fail "sanitized build, but camcore.pc does not carry the sanitizer link flags"
fi

# The program that links libcamcore.so must load the installed copy.
expect_installed_lib() {
    local exe=$1 where
    where=$(ldd "$exe" | awk '/libcamcore\.so/ {print $3}')
    [[ $where == "$libdir"/* ]] || fail "$exe loads libcamcore from '${where:-nowhere}', not $libdir"
}
expect_no_shared_lib() {
    if ldd "$1" | grep -q 'libcamcore\.so'; then fail "$1 should not need libcamcore.so"; fi
}
run() {
    echo "run $1"
    "$1" || fail "$1 exited with $?"
}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

step "CMake package: configure and build the consumer"
cmake -S "$consumer_src" -B "$work/consumer" "${generator[@]}" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc"
cmake --build "$work/consumer" --verbose

expect_installed_lib "$work/consumer/consumer_shared"
expect_no_shared_lib "$work/consumer/consumer_static"
expect_no_shared_lib "$work/consumer/consumer_static_whole"
run "$work/consumer/consumer_shared"
run "$work/consumer/consumer_static"
run "$work/consumer/consumer_static_whole"

step "pkg-config: shared library"
export PKG_CONFIG_PATH=$pc_dir
pc_prefix=$(pkg-config --variable=prefix camcore)
[[ $(cd "$pc_prefix" && pwd) == "$prefix" ]] ||
    fail "camcore.pc names prefix '$pc_prefix', not the one it was installed into"
# shellcheck disable=SC2046  # the flags are meant to split into words
"$cc" -Wall -Wextra -Werror -o "$work/pc_shared" "$consumer_src/main.c" \
      $(pkg-config --cflags --libs camcore) -Wl,-rpath,"$libdir"
expect_installed_lib "$work/pc_shared"
run "$work/pc_shared"

step "pkg-config: static library only"
# A firmware image that ships only the archive: without the shared library
# -lcamcore can only mean libcamcore.a.
static_prefix=$work/static-prefix
cp -a "$prefix" "$static_prefix"
rm -f "$static_prefix/${libdir#"$prefix"/}"/libcamcore.so*
export PKG_CONFIG_PATH=$static_prefix/${pc_dir#"$prefix"/}
# shellcheck disable=SC2046
"$cc" -Wall -Wextra -Werror -o "$work/pc_static" "$consumer_src/main.c" \
      $(pkg-config --static --cflags --libs camcore)
expect_no_shared_lib "$work/pc_static"
run "$work/pc_static"

# shellcheck disable=SC2046
"$cc" -Wall -Wextra -Werror -o "$work/pc_static_whole" "$consumer_src/main.c" \
      $(pkg-config --cflags camcore) \
      $(pkg-config --libs-only-L camcore) -Wl,--whole-archive -lcamcore -Wl,--no-whole-archive \
      $(pkg-config --static --libs camcore)
run "$work/pc_static_whole"

echo
echo "install test passed (sanitized build: $sanitized)"
