#!/bin/bash
# Checks that this machine can make what tools/sandbox/camcore-sandbox needs:
# IPC, mount, network, UTS and PID namespaces (in a user namespace when not
# root) and an overlay of the root file system.  Says what is missing and
# exits non-zero.
set -u
userns=()
[ "$(id -u)" = 0 ] || userns=(--user --map-root-user)

fail() {
    echo "preflight: $1" >&2
    echo "preflight: the tests run only on camcore-sandbox's private device; run them where this works" \
         "(as root, or with unprivileged user namespaces enabled; not inside a container that forbids them)" >&2
    exit 1
}

command -v unshare >/dev/null || fail "unshare (util-linux) is not installed"
if ! err=$(unshare "${userns[@]}" --ipc --mount --net --pid --uts --fork --propagation private true 2>&1); then
    fail "cannot make the IPC, mount, network, UTS and PID namespaces: $err"
fi
overlay='mount -t tmpfs preflight /mnt && mkdir /mnt/u /mnt/w /mnt/r &&
         mount -t overlay preflight -o lowerdir=/,upperdir=/mnt/u,workdir=/mnt/w /mnt/r'
if ! err=$(unshare "${userns[@]}" --mount --propagation private /bin/sh -c "$overlay" 2>&1); then
    fail "cannot mount an overlay of / (overlayfs): $err"
fi
