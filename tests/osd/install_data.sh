#!/usr/bin/env bash
# Installs the osd_data component into a scratch root and checks that the
# files land in /opt/ch there, unchanged, and that a plain install leaves
# them out.
set -euo pipefail
build=${1:?usage: install_data.sh <build-dir>}
root=$(mktemp -d /tmp/osd-root.XXXXXX)
DESTDIR=$root cmake --install "$build" --component osd_data >/dev/null
for f in unicode_16x16-ch.font unicode_16x16-en.font unicode_16x16-ru.font unicode_16x16_jp.font \
         unicode_16x16-ko.font unicode_16x16-ch.font.codecmap; do
    cmp "$build/osd-data/$f" "$root/opt/ch/$f" || { echo "FAIL: $f not installed in /opt/ch"; exit 1; }
done
plain=$(mktemp -d /tmp/osd-plain.XXXXXX)
DESTDIR=$plain cmake --install "$build" --prefix /usr >/dev/null
if [ -e "$plain/opt/ch" ]; then echo "FAIL: a plain install wrote /opt/ch"; exit 1; fi
echo "osd data installed in $root/opt/ch"
