#!/bin/bash
# Demo on a scratch device: a short day of a camera.  The system server
# (mainctrl) publishes the configuration from a document; a client sends
# system requests; the media pipeline carries a stream to a reader thread;
# the time and title overlays are drawn into a PNG; the media, record,
# auxiliary, protocol and log servers take the client's requests and an
# alarm; a record search runs over a memory card on a loop device; the event
# log rotates; a firmware package is built, verified and written to the
# flash stand-in; the reboot sequence is recorded.
#
#   bash scripts/demo.sh
#
# Builds what it needs into ${CAMCORE_BUILD_DIR:-<repo>/build}/demo (Release,
# no sanitizers) and runs everything inside tools/sandbox/camcore-sandbox, so
# nothing touches this machine's queues or files.  The PNG, the servers' logs
# and the summary are left in <build>/demo/day.  Exit status 0 when every
# step went as expected.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != --on-device ]; then
    start=$SECONDS
    build=${CAMCORE_BUILD_DIR:-$root/build}/demo
    # The scratch device has a /tmp of its own.
    case "$build/ $root/" in
    /tmp/* | *" /tmp/"*) echo "demo: neither the build nor the source tree may lie under /tmp" >&2; exit 1 ;;
    esac
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    echo "== building the servers, tools and clients in $build (the first time takes a while)"
    if [ ! -f "$build/CMakeCache.txt" ]; then
        gen=()
        command -v ninja >/dev/null && gen=(-G Ninja)
        cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DCAMCORE_SANITIZE=OFF \
            -DBUILD_TESTING=OFF -DCAMCORE_BENCH=OFF >"$log" 2>&1 || { cat "$log"; exit 1; }
    fi
    targets=(system_server debug_server log_server camdemo peer_server peerdemo stream_service stream_writer
             streamdemo camcfg fwpack camday)
    # The overlay preview needs libpng, the glyph files GNU Unifont.
    known=$(cmake --build "$build" --target help 2>/dev/null || true)
    for t in osdpreview camcore_osd_data; do
        grep -qw "$t" <<<"$known" && targets+=("$t")
    done
    cmake --build "$build" -j "${CAMCORE_JOBS:-6}" --target "${targets[@]}" >"$log" 2>&1 || { cat "$log"; exit 1; }
    # The device's files vanish with it: what the day leaves comes out as a
    # tar on descriptor 3.
    out=$build/day
    rm -rf "$out"
    mkdir -p "$out"
    echo "== running on a scratch device"
    set +e
    "$root/tools/sandbox/camcore-sandbox" -- bash "$root/scripts/demo.sh" --on-device "$build" 3>"$out/day.tar"
    rc=$?
    set -e
    tar -C "$out" -xf "$out/day.tar" 2>/dev/null && rm -f "$out/day.tar"
    [ -f "$out/summary.txt" ] && cat "$out/summary.txt"
    echo "   took $((SECONDS - start)) s; the PNG, the logs and this summary are in $out"
    exit $rc
fi

# On the device.
build=$2
tools=$build/tools
work=/tmp/demo
mkdir -p "$work"
rc=0
summary=()
# One line of the summary: what happened, and whether it was as expected.
note() {   # ok|FAIL text
    summary+=("$(printf '   %-4s %s' "$1" "$2")")
    [ "$1" = ok ] || rc=1
}
check() {  # condition-status text
    if [ "$1" = 0 ]; then note ok "$2"; else note FAIL "$2"; fi
}
card_loop=
pids=()
finish() {
    local st=$?
    set +e
    [ "$st" = 0 ] || note FAIL "the day stopped early (exit $st); what it did so far is above"
    [ ${#pids[@]} -gt 0 ] && kill -TERM "${pids[@]}" 2>/dev/null && wait "${pids[@]}" 2>/dev/null
    if mountpoint -q /mnt/mmc0 && [ -n "$card_loop" ]; then umount /mnt/mmc0; fi
    # Mounted with autoclear, the loop device goes with the mount; this is
    # the fallback should it stay.
    [ -n "$card_loop" ] && losetup "$card_loop" >/dev/null 2>&1 && losetup -d "$card_loop"
    {
        echo "== the day in short"
        printf '%s\n' "${summary[@]}"
        if [ "$rc" = 0 ] && [ "$st" = 0 ]; then echo "== demo done: every step went as expected"
        else echo "== demo done: some steps did not go as expected (marked FAIL)"; fi
    } >"$work/summary.txt"
    rm -f "$work/mainctrl" "$work"/*.h264 "$work"/card.img
    tar -C "$work" -cf - . 2>/dev/null >&3
    [ "$st" = 0 ] || exit "$st"
    exit "$rc"
}
trap finish EXIT
stamp=$(date +%Y%m%d)
# The commands the sandbox's stand-ins recorded so far.
recorded() { wc -l <"$CAMCORE_STANDIN_LOG"; }
standins_since() {  # line count before; argv entries joined by blanks
    tail -n +"$(($1 + 1))" "$CAMCORE_STANDIN_LOG" | tr '\037' ' '
}

# --- 06:00 the camera starts: the configuration published from the document.
echo "== 06:00 start: mainctrl publishes the configuration from /mnt/nand/config.xml"
"$tools/camcfg/camcfg" default IPC301 /mnt/nand/config.xml >/dev/null
sed -i -e 's/^Language=""/Language="English"/' -e 's/^LogLevel=""/LogLevel="info"/' \
    -e 's/TimeZone="0"/TimeZone="1200"/' -e '/^<Overlay/,/^<\/Overlay>/{s/^Enable="0"/Enable="1"/;s/^Format=""/Format="yyyy-mm-dd hh:mm:ss"/;s/^TitleType="0"/TitleType="1"/;s/^TitleUtf8=""/TitleUtf8="Front Door"/;s/^Title=""/Title="Front Door"/}' \
    /mnt/nand/config.xml
# The default document holds no account: the first one gets its password
# on the device, as a provisioning script would give it.
echo "day-pass" | "$tools/camcfg/camcfg" passwd /mnt/nand/config.xml admin --stdin >/dev/null
cp /mnt/nand/config.xml "$work/config.xml"
# killall finds the system server by its process name.
ln -sf "$tools/system_server/system_server" "$work/mainctrl"
"$tools/debug_server/debug_server" >"$work/debug_server.log" 2>&1 &
debug_pid=$!
pids+=("$debug_pid")
# Datagrams sent before the debug server listens would be lost.
for _ in $(seq 200); do
    grep -qi ':270F ' /proc/net/udp && break
    sleep 0.05
done
"$work/mainctrl" -v -c /mnt/nand/config.xml >"$work/mainctrl.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
"$tools/log_server/log_server" -j "$work/log_server.journal" -b /mnt/mmc0/logbackup >"$work/log_server.log" 2>&1 &
pids+=($!)
# The reboot sequence kills it; the shell need not say so.
disown $!
echo "   debug server (pid $debug_pid) on UDP 127.0.0.1:9999"
echo "   reference system server as mainctrl (pid $server_pid) on module queue 1"
set +e
timeout 10 "$tools/camday/camday" config >"$work/config.txt"
crc=$?
set -e
sed 's/^/   /' "$work/config.txt"
title=$(sed -n 's/^title=//p' "$work/config.txt")
tformat=$(sed -n 's/^timeformat=//p' "$work/config.txt")
[ "$crc" = 0 ] && [ "$title" = "Front Door" ] && st=0 || st=1
check $st "configuration published from the document: version $(sed -n 's/^version=//p' "$work/config.txt"), zone code $(sed -n 's/^timezone=//p' "$work/config.txt"), title \"$title\""

echo
echo "== 06:30 camdemo: the web server's process index (3) sends system requests"
echo "   (each line: what was asked, the command number, what came back)"
set +e
"$tools/camdemo/camdemo"
drc=$?
set -e
check $drc "system requests answered by mainctrl ($(grep -c 'cmd=' "$work/mainctrl.log") requests, time-outs and a late answer among them)"

echo
echo "== 06:45 a client's requests through mainctrl: a section read and changed, a login,"
echo "   a session, a device command and an alarm report"
set +e
"$tools/camday/camday" requests day-pass >"$work/requests.txt"
rrc=$?
set -e
sed 's/^/   /' "$work/requests.txt"
check $rrc "configuration, login, session, device command and alarm through mainctrl ($(grep -c '^ok' "$work/requests.txt") steps; the file on flash replaced by the guarded save)"

# --- 07:00 the stream: an encoder's stream through the shared memory pool to a reader.
if command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null; then
    echo
    echo "== 07:00 media: the stream service owns the pool, a writer feeds it H.264 at 25 fps,"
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
    probe=$(ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,nb_read_frames \
        -of default=nw=1 "$work/received.h264")
    sed 's/^/     /' <<<"$probe"
    frames=$(sed -n 's/^nb_read_frames=//p' <<<"$probe")
    check $src "stream 0 read on a reader thread: ${frames:-no} frames of H.264 $(sed -n 's/^width=//p' <<<"$probe")x$(sed -n 's/^height=//p' <<<"$probe") decoded back"
    rm -f "$work/received.h264"
else
    note skip "stream read (no ffmpeg to make the source)"
fi

# --- 08:00 the overlays the encoder will carry, as the configuration says.
echo
if [ -x "$tools/osdpreview/osdpreview" ] && [ -d "$build/osd-data" ]; then
    now=$(date '+%Y-%m-%d %H:%M:%S')
    echo "== 08:00 overlays: time ($now) and title \"$title\" drawn on the main stream"
    set +e
    "$tools/osdpreview/osdpreview" --fonts "$build/osd-data" --product 769 --stream 0 --time "$now" \
        --format "${tformat:-0}" --week 2 --title "$title" --title-pos 3 -o "$work/overlay.png" \
        2>"$work/osdpreview.log" | tee "$work/osdpreview.txt" | grep -v 'font count' | sed 's/^/   /'
    orc=${PIPESTATUS[0]}
    set -e
    [ "$orc" = 0 ] && [ -s "$work/overlay.png" ] && grep -q '^title:' "$work/osdpreview.txt" && st=0 || st=1
    check $st "time and title overlays drawn: overlay.png ($(sed -n 's/^picture \([0-9x]*\).*/\1/p' "$work/osdpreview.txt"))"
else
    note skip "overlay preview (osdpreview needs libpng, the glyph files GNU Unifont)"
fi

# --- 09:00 the peers: the client's frame rate, overlay, alarm and time zone,
# then a motion alarm to the protocol and record servers.
echo
echo "== 09:00 peerdemo: media, record, auxiliary and peer-to-peer servers as reference peers"
peer_pids=()
for role in media record aux "proto -q 9"; do
    name=${role%% *}
    # shellcheck disable=SC2086
    "$tools/peer_server/peer_server" $role -l "$work/peer_$name.log" &
    peer_pids+=($!)
done
pids+=("${peer_pids[@]}")
for _ in $(seq 200); do
    [ -e /tmp/flag.mediaserver.starup ] && [ "$(cat "$work"/peer_*.log 2>/dev/null | wc -l)" -ge 4 ] && break
    sleep 0.05
done
set +e
"$tools/peerdemo/peerdemo"
prc=$?
echo "== 09:30 motion on input 1: the alarm to the protocol and record servers"
"$tools/camday/camday" alarm | sed 's/^/   /'
arc=${PIPESTATUS[0]}
set -e
sleep 0.2
kill -TERM "${peer_pids[@]}" 2>/dev/null || true
wait "${peer_pids[@]}" 2>/dev/null || true
for name in media record aux proto; do
    echo "== what the $name peer took (command, source, bytes)"
    sed -E 's/ raw=[0-9a-f]+//; s/ area=[0-9a-f]+/ +area/' "$work/peer_$name.log"
done
echo "   /tmp/localtime -> $(readlink /tmp/localtime)"
check $prc "peer channels: frame rate, user overlay and time zone taken by the media, record, auxiliary and protocol peers"
p_alarms=$(grep -c '^proto cmd=131 ' "$work/peer_proto.log" || true)
r_events=$(grep -c '^record cmd=' "$work/peer_record.log" || true)
[ "$arc" = 0 ] && [ "$p_alarms" -ge 2 ] && grep -q '^record cmd=3 ' "$work/peer_record.log" && st=0 || st=1
check $st "alarm reached the protocol server ($p_alarms alarm records) and the record server ($r_events records)"

# --- 12:00 the memory card: recordings of the day, searched.
echo
echo "== 12:00 memory card in slot 1 (/mnt/mmc0), recordings of today searched"
card=tmpfs
truncate -s 64M "$work/card.img"
if command -v mkfs.ext4 >/dev/null && mkfs.ext4 -q -F -L VELTA "$work/card.img" 2>/dev/null &&
    mount -o loop "$work/card.img" /mnt/mmc0 2>/dev/null; then
    card_loop=$(losetup -n -O NAME -j "$work/card.img" | head -n 1)
    card="an ext4 image on $card_loop; this kernel mounts no FAT"
else
    card="tmpfs (no loop device could be had)"
fi
echo "   card: $card"
for t in motion/093000-av_0.mp4 motion/093000-av_1.mp4 schedule/060000-av_0.mp4 schedule/070000-av_0.mp4 \
         schedule/080000-av_0.mp4 alarm/093012-vv_0.mp4 manual/110500-av_0.mp4; do
    mkdir -p "/mnt/mmc0/${t%%/*}/$stamp"
    head -c 20000 /dev/urandom >"/mnt/mmc0/${t%%/*}/$stamp/${t#*/}"
done
set +e
"$tools/camday/camday" search "$stamp" >"$work/search.txt"
qrc=$?
set -e
sed 's/^/   /' "$work/search.txt"
check $qrc "record search on the card, $card: $(sed -n 's/^matches=\([0-9]*\).*/\1/p' "$work/search.txt") recordings of today found"

# --- 18:00 the event log: its card copy rotates into numbered backups.
echo
echo "== 18:00 event log: 80 events on the card copy (2 KB, then a backup), the daily files to the log server"
# Two lines of today's daily file, as the log server writes them.
for l in "06:00:01 1 camera started" "09:30:00 2 motion on input 1"; do
    printf '%-74.74s\n' "$l"
done >"/mnt/nand/$stamp.log"
set +e
"$tools/camday/camday" log 80 >"$work/eventlog.txt"
lrc=$?
set -e
sed 's/^/   /' "$work/eventlog.txt"
mkdir -p "$work/eventlog"
cp /mnt/mmc0/velcamera*.log /tmp/velcamera.log "$work/eventlog/" 2>/dev/null || true
check $lrc "event log rotated: $(sed -n 's/^backups=//p' "$work/eventlog.txt") backups on the card, the temporary copy cut to its newer half, $(sed -n 's/^MsgLogBackup -> //p' "$work/eventlog.txt") daily file backed up"

# --- 22:00 a firmware package: built, verified, written to the flash stand-in.
echo
echo "== 22:00 firmware: fwpack builds and verifies a package, the library writes it to the flash stand-in"
# The stand-in's busybox: flash_eraseall and flashcp act on one file per
# partition under /tmp/flash and record their calls; nothing reaches a real
# flash.
mkdir -p /tmp/flash "$work/firmware"
cat >/bin/busybox <<'EOF'
#!/bin/bash
applet=${0##*/}
echo "$applet $*" >>/tmp/flash/calls.log
case $applet in
flash_eraseall) : >"/tmp/flash/${1##*/}" ;;
flashcp) [ "$1" = -v ] && shift; cp "$1" "/tmp/flash/${2##*/}" ;;
*) exit 1 ;;
esac
EOF
chmod 755 /bin/busybox
# The device: IPC301 (product type 769), product version 2.1.0.
echo 2.1.0 >/etc/product.ver
fw=$work/firmware
head -c 300000 /dev/urandom >"$fw/uImage"
head -c 700000 /dev/urandom >"$fw/rootfs.img"
head -c 20000 /dev/urandom >"$fw/app.tgz"
head -c 5000 /dev/urandom >"$fw/oem.tgz"
set +e
"$tools/fwpack/fwpack" build -o "$fw/fw.bin" --kernel "$fw/uImage" \
    --kernel-version "Linux 4.9 ARGUS_LINUX_B301 build $stamp" --fs "$fw/rootfs.img" \
    --fs-version "IPC301_V2.1.0 build $stamp" --tgz "$fw/app.tgz" --oem "$fw/oem.tgz" >"$fw/fwpack.log" 2>&1 &&
    "$tools/fwpack/fwpack" verify "$fw/fw.bin" >>"$fw/fwpack.log" 2>&1
vrc=$?
tail -n 3 "$fw/fwpack.log" | sed 's/^/   /'
mkdir -p /tmp/fwwork
"$tools/camday/camday" firmware "$fw/fw.bin" /tmp/fwwork >"$fw/upgrade.txt" 2>"$fw/upgrade.log"
urc=$?
set -e
sed 's/^/   /' "$fw/upgrade.txt"
cp /tmp/flash/calls.log "$fw/flash_calls.log" 2>/dev/null || true
sed 's/^/   flash stand-in: /' "$fw/flash_calls.log" 2>/dev/null || true
written=()
for pair in "uImage mtd1" "rootfs.img mtd2" "oem.tgz mtd5"; do
    set -- $pair
    if [ -f "/tmp/flash/$2" ] && cmp -s "$fw/$1" "/tmp/flash/$2"; then written+=("$1->$2"); else urc=1; fi
done
cmp -s "$fw/app.tgz" /tmp/fwwork/app.tgz || urc=1
check $vrc "firmware package built and verified by fwpack ($(stat -c %s "$fw/fw.bin" 2>/dev/null || echo 0) bytes)"
check $urc "firmware written to the flash stand-in (the demo's busybox, a file per partition): ${written[*]:-nothing}; app.tgz left for the caller"
rm -f "$fw/uImage" "$fw/rootfs.img" "$fw/app.tgz" "$fw/oem.tgz"

# --- 23:59 the reboot: the sequence the sandbox's stand-ins recorded.
echo
echo "== 23:59 reboot: SystemReboot stops the servers, unmounts the storage and resets the board"
# The card goes first: the sequence unmounts it, and the loop device with it.
umount /mnt/mmc0 2>/dev/null || true
[ -n "$card_loop" ] && losetup "$card_loop" >/dev/null 2>&1 && losetup -d "$card_loop"
card_loop=
# A watchdog here would be the machine's: the sequence gets none.
if [ -e /dev/watchdog ]; then mount --bind /dev/null /dev/watchdog; fi
before=$(recorded)
set +e
"$tools/camday/camday" reboot >"$work/reboot.log" 2>&1
brc=$?
set -e
standins_since "$before" >"$work/reboot_commands.log"
# In order, repeats counted; the servers killed at once on one line.
grep -v -- '--help' "$work/reboot_commands.log" | awk '
    function flush() {
        if (nine != "") printf "   recorded: killall -9 of%s\n", nine
        else if (last != "") printf "   recorded: %s%s\n", last, (n > 1 ? " (x" n ")" : "")
        nine = ""; last = ""
    }
    /^killall -9 / { if (nine == "") flush(); nine = nine " " $3; next }
    { if (nine == "" && $0 == last) { n++; next } flush(); last = $0; n = 1 }
    END { flush() }'
resets=$(grep -c '^reboot -f$' "$work/reboot_commands.log" || true)
[ "$brc" = 0 ] && [ "$resets" -ge 1 ] && grep -q '^killall record_server' "$work/reboot_commands.log" && st=0 || st=1
check $st "reboot sequence recorded: $(grep -c '^killall' "$work/reboot_commands.log" || true) killall calls, $resets x reboot -f"

kill -TERM "$server_pid" "$debug_pid" 2>/dev/null || true
wait "$server_pid" "$debug_pid" 2>/dev/null || true
echo
echo "== what mainctrl saw: one line per request (seq is the number echoed in the reserved word)"
cat "$work/mainctrl.log"
echo
echo "== diagnostics of the clients as they reached the debug server"
echo "   (level 1 progress, level 8 errors; the time-outs and the dropped late answer are here)"
cat "$work/debug_server.log"
echo
