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
    # The scratch device has a /tmp of its own.
    case "$build/ $root/" in
    /tmp/* | *" /tmp/"*) echo "demo: neither the build nor the source tree may lie under /tmp" >&2; exit 1 ;;
    esac
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    echo "== building system_server, debug_server and camdemo in $build (the first time takes a while)"
    if [ ! -f "$build/CMakeCache.txt" ]; then
        gen=()
        command -v ninja >/dev/null && gen=(-G Ninja)
        cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DCAMCORE_SANITIZE=OFF \
            -DBUILD_TESTING=OFF -DCAMCORE_BENCH=OFF >"$log" 2>&1 || { cat "$log"; exit 1; }
    fi
    cmake --build "$build" --target system_server debug_server camdemo peer_server peerdemo \
        stream_service stream_writer streamdemo >"$log" 2>&1 || { cat "$log"; exit 1; }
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
echo "   debug server (pid $debug_pid) on UDP 127.0.0.1:9999"
echo "   reference system server as mainctrl (pid $server_pid) on module queue 1"

echo
echo "== camdemo: the web server's process index (3) sends system requests"
echo "   (each line: what was asked, the command number, what came back)"
set +e
"$tools/camdemo/camdemo"
rc=$?
set -e

kill -TERM "$server_pid" "$debug_pid"
wait "$server_pid" "$debug_pid" || true

echo
echo "== what mainctrl saw: one line per request (seq is the number echoed in the reserved word)"
cat "$work/mainctrl.log"
echo
echo "== diagnostics of camdemo as they reached the debug server"
echo "   (level 1 progress, level 8 errors; the time-outs and the dropped late answer are here)"
cat "$work/debug_server.log"

# Media: an encoder's stream through the shared memory pool to a reader.
if command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null; then
    echo
    echo "== media: the stream service owns the pool, a writer feeds it H.264 at 25 fps,"
    echo "   a client reads it on a reader thread (peer_server stands in for the media server)"
    ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v 100 -pix_fmt yuv420p \
        -c:v libx264 -bf 0 -g 25 -f h264 "$work/source.h264"
    "$tools/peer_server/peer_server" media -l "$work/media_server.log" >/dev/null 2>&1 &
    media_pid=$!
    "$tools/stream_service/stream_service" >"$work/stream_service.log" 2>&1 &
    stream_pid=$!
    sleep 0.3
    "$tools/stream_writer/stream_writer" -s 0 -r 25 "$work/source.h264" >"$work/stream_writer.log" 2>&1 &
    writer_pid=$!
    set +e
    "$tools/streamdemo/streamdemo" -s 0 -n 50 -o "$work/received.h264"
    src=$?
    set -e
    wait "$writer_pid" || true
    kill -TERM "$stream_pid" "$media_pid" 2>/dev/null || true
    wait "$stream_pid" "$media_pid" 2>/dev/null || true
    echo "   ffprobe of what the client wrote:"
    ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,nb_read_frames -of default=nw=1 \
        "$work/received.h264" | sed 's/^/     /'
    [ "$src" = 0 ] || rc=1
fi

echo

# Peer channels: a reference media server, record and auxiliary servers and
# the peer-to-peer protocol server beside the system server; the client's
# frame rate, overlay, alarm and time-zone change as each peer logged them.
echo "== peerdemo: media, record, auxiliary and peer-to-peer servers as reference peers"
"$work/mainctrl" >/dev/null 2>&1 &
server_pid=$!
peer_pids=()
for role in media record aux "proto -q 9"; do
    name=${role%% *}
    # shellcheck disable=SC2086
    "$tools/peer_server/peer_server" $role -l "$work/peer_$name.log" &
    peer_pids+=($!)
done
for _ in $(seq 200); do
    [ -e /tmp/flag.mediaserver.starup ] && [ "$(cat "$work"/peer_*.log 2>/dev/null | wc -l)" -ge 4 ] && break
    sleep 0.05
done
set +e
"$tools/peerdemo/peerdemo"
prc=$?
set -e
sleep 0.2
kill -TERM "${peer_pids[@]}" "$server_pid"
wait "${peer_pids[@]}" "$server_pid" 2>/dev/null || true
for name in media record aux proto; do
    echo "== what the $name peer took (command, source, bytes)"
    sed -E 's/ raw=[0-9a-f]+//; s/ area=[0-9a-f]+/ +area/' "$work/peer_$name.log"
done
echo "   /tmp/localtime -> $(readlink /tmp/localtime)"
[ "$prc" = 0 ] || rc=$prc
echo
if [ "$rc" = 0 ]; then
    echo "== demo done: every answer was as expected"
else
    echo "== demo done: camdemo saw unexpected answers (exit $rc)"
fi
exit $rc
