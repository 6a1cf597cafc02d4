#!/bin/bash
# Unpacks the armhf libraries camcore builds against (ixml, zlib and
# OpenSSL as test and benchmark references, Google Benchmark) into a sysroot:
# Debian's armhf -dev packages cannot be co-installed with the native ones.
set -euo pipefail
sysroot=${1:?usage: setup-armhf.sh SYSROOT}
pkgs=(libupnp-dev libixml10 zlib1g-dev zlib1g libssl-dev libssl3 libbenchmark-dev libbenchmark1debian)
stamp="$sysroot/.camcore-sysroot"
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "${pkgs[*]}" ] && exit 0
mkdir -p "$sysroot/debs"
debs=$(cd "$sysroot/debs" && pwd)
# apt's download user must be able to write the folder.
chmod 777 "$debs"
( cd "$debs" && apt-get download "${pkgs[@]/%/:armhf}" )
for d in "$debs"/*.deb; do dpkg -x "$d" "$sysroot"; done
echo "${pkgs[*]}" > "$stamp"
