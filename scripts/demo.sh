#!/bin/bash
# Demo on a scratch device: the debug server, the reference system server
# running as mainctrl, and a client (camdemo) that sends system requests.
#
#   bash scripts/demo.sh
#
# Builds what it needs into ${CAMCORE_BUILD_DIR:-<repo>/build}/demo (Release,
# no sanitizers) and runs everything inside tools/sandbox/camcore-sandbox, so
# nothing touches this machine's queues or files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != --on-device ]; then
    build=${CAMCORE_BUILD_DIR:-$root/build}/demo
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    echo "== building system_server, debug_server and camdemo in $build"
    if [ ! -f "$build/CMakeCache.txt" ]; then
        gen=()
        command -v ninja >/dev/null && gen=(-G Ninja)
        cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DCAMCORE_SANITIZE=OFF \
            -DBUILD_TESTING=OFF -DCAMCORE_BENCH=OFF >"$log" 2>&1 || { cat "$log"; exit 1; }
    fi
    cmake --build "$build" --target system_server debug_server camdemo >"$log" 2>&1 || { cat "$log"; exit 1; }
    echo "== running on a scratch device"
    "$root/tools/sandbox/camcore-sandbox" -- bash "$root/scripts/demo.sh" --on-device "$build"
    exit $?
fi

# On the device.
tools=$2/tools
work=/tmp/demo
mkdir -p "$work"
# killall finds the system server by its process name.
ln -sf "$tools/system_server/system_server" "$work/mainctrl"

"$tools/debug_server/debug_server" >"$work/debug_server.log" 2>&1 &
debug_pid=$!
# Datagrams sent before the debug server listens would be lost.
for _ in $(seq 200); do
    grep -qi ':270F ' /proc/net/udp && break
    sleep 0.05
done
"$work/mainctrl" -v >"$work/mainctrl.log" 2>&1 &
server_pid=$!

echo "== camdemo (process 3, the web server's index)"
set +e
"$tools/camdemo/camdemo"
rc=$?
set -e

kill -TERM "$server_pid" "$debug_pid"
wait "$server_pid" "$debug_pid" || true

echo
echo "== system server (mainctrl -v)"
cat "$work/mainctrl.log"
echo
echo "== debug server (diagnostics of camdemo)"
cat "$work/debug_server.log"
exit $rc
