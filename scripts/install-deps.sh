#!/bin/bash
# Installs what the build and the tests need on a Debian machine (as root).
set -euo pipefail
pkgs=(cmake ninja-build g++ clang pkg-config libupnp-dev googletest libgtest-dev libgmock-dev
      libbenchmark-dev zlib1g-dev libssl-dev openssl libxml2-utils iproute2 psmisc procps
      net-tools util-linux g++-arm-linux-gnueabihf qemu-user ccache
      ffmpeg
      unifont libfreetype-dev
      libpng-dev
      u-boot-tools libubootenv-tool
      sigrok-cli
      fdisk dosfstools e2fsprogs
      python3-pyftpdlib python3-aiosmtpd curl
      libc6:armhf libstdc++6:armhf libgcc-s1:armhf libixml10:armhf zlib1g:armhf libssl3:armhf)
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    dpkg --add-architecture armhf
    need_update=1
fi
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=900 update -q
    [ ${#missing[@]} -eq 0 ] || apt-get -o DPkg::Lock::Timeout=900 install -y -q "${missing[@]}"
fi
