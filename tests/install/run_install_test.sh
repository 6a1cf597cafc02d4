#!/usr/bin/env bash
# Installs a camcore build tree into a fresh prefix and builds a small C
# program against it the ways a firmware project would: through the CMake
# package (shared, static, whole static archive) and through pkg-config
# (shared, and static from a prefix that holds only the archive).  Then makes
# the Debian packages of the build tree with CPack, checks that each keeps to
# its prefix, unpacks them into a scratch root and builds the same programs
# against what they installed.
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

# Builds and runs the consumer programs against the camcore installed under
# <prefix>, writing them into <out>.
check_prefix() {
    local prefix=$1 out=$2
    mkdir -p "$out"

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

    step "CMake package: configure and build the consumer"
    cmake -S "$consumer_src" -B "$out/consumer" "${generator[@]}" \
          -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc"
    cmake --build "$out/consumer" --verbose

    expect_installed_lib "$out/consumer/consumer_shared"
    expect_no_shared_lib "$out/consumer/consumer_static"
    expect_no_shared_lib "$out/consumer/consumer_static_whole"
    run "$out/consumer/consumer_shared"
    run "$out/consumer/consumer_static"
    run "$out/consumer/consumer_static_whole"

    step "pkg-config: shared library"
    export PKG_CONFIG_PATH=$pc_dir
    pc_prefix=$(pkg-config --variable=prefix camcore)
    [[ $(cd "$pc_prefix" && pwd) == "$prefix" ]] ||
        fail "camcore.pc names prefix '$pc_prefix', not the one it was installed into"
    # shellcheck disable=SC2046  # the flags are meant to split into words
    "$cc" -Wall -Wextra -Werror -o "$out/pc_shared" "$consumer_src/main.c" \
          $(pkg-config --cflags --libs camcore) -Wl,-rpath,"$libdir"
    expect_installed_lib "$out/pc_shared"
    run "$out/pc_shared"

    step "pkg-config: static library only"
    # A firmware image that ships only the archive: without the shared library
    # -lcamcore can only mean libcamcore.a.
    static_prefix=$out/static-prefix
    cp -a "$prefix" "$static_prefix"
    rm -f "$static_prefix/${libdir#"$prefix"/}"/libcamcore.so*
    export PKG_CONFIG_PATH=$static_prefix/${pc_dir#"$prefix"/}
    # shellcheck disable=SC2046
    "$cc" -Wall -Wextra -Werror -o "$out/pc_static" "$consumer_src/main.c" \
          $(pkg-config --static --cflags --libs camcore)
    expect_no_shared_lib "$out/pc_static"
    run "$out/pc_static"

    # shellcheck disable=SC2046
    "$cc" -Wall -Wextra -Werror -o "$out/pc_static_whole" "$consumer_src/main.c" \
          $(pkg-config --cflags camcore) \
          $(pkg-config --libs-only-L camcore) -Wl,--whole-archive -lcamcore -Wl,--no-whole-archive \
          $(pkg-config --static --libs camcore)
    run "$out/pc_static_whole"
}

step "install $build into $prefix"
cmake --install "$build" --prefix "$prefix"
check_prefix "$prefix" "$work/installed"

step "Debian packages: cpack"
debs=$work/debs
cpack --config "$build/CPackConfig.cmake" -B "$debs"
shopt -s nullglob
packages=("$debs"/*.deb)
shopt -u nullglob
[[ ${#packages[@]} -gt 0 ]] || fail "cpack made no package"
declare -A made=()
pkg_root=$work/root
mkdir -p "$pkg_root"
for deb in "${packages[@]}"; do
    name=$(dpkg-deb -f "$deb" Package)
    made[$name]=$deb
    echo "$name $(dpkg-deb -f "$deb" Version) $(dpkg-deb -f "$deb" Architecture): depends '$(dpkg-deb -f "$deb" Depends)'"
    # Each keeps to its prefix; only the glyph and codec files go to the
    # device path the library reads them from.
    allowed=./usr/
    [[ $name == camcore-osd-data ]] && allowed=./opt/ch/
    while read -r path; do
        case $path in
        ./|./usr/|./opt/) ;;
        "$allowed"*) ;;
        *) fail "$name installs $path, outside $allowed" ;;
        esac
    done < <(dpkg-deb -c "$deb" | awk '{print $6}')
    dpkg -x "$deb" "$pkg_root"
done
for name in libcamcore0 libcamcore-dev camcore-tools; do
    [[ -n ${made[$name]:-} ]] || fail "no package $name"
done
dpkg-deb -c "${made[libcamcore0]}" | awk '{print $6}' | grep -q '/libcamcore\.so\.0$' ||
    fail "libcamcore0 carries no libcamcore.so.0"
if dpkg-deb -c "${made[libcamcore0]}" | awk '{print $6}' | grep -Eq '/include/|\.a$|/libcamcore\.so$'; then
    fail "libcamcore0 carries development files"
fi
[[ $(dpkg-deb -f "${made[libcamcore-dev]}" Depends) == *libcamcore0* ]] ||
    fail "libcamcore-dev does not depend on libcamcore0"
# The build makes the glyph and codec files where Unifont is installed.
if [[ -f $build/osd-data/unicode_16x16-en.font ]]; then
    [[ -n ${made[camcore-osd-data]:-} ]] || fail "no package camcore-osd-data"
    cmp "$build/osd-data/unicode_16x16-en.font" "$pkg_root/opt/ch/unicode_16x16-en.font" ||
        fail "camcore-osd-data does not carry the glyph files at /opt/ch"
fi
[[ -x $pkg_root/usr/bin/fwpack ]] || fail "camcore-tools carries no fwpack"
{ "$pkg_root/usr/bin/fwpack" 2>&1 || true; } | grep -q '^usage: fwpack' ||
    fail "the packaged fwpack does not start"

step "Debian packages: consumer against the unpacked root"
check_prefix "$pkg_root/usr" "$work/packaged"

echo
echo "install test passed (sanitized build: $sanitized)"
