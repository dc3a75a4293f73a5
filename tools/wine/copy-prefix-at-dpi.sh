#!/usr/bin/env bash
# Makes a copy of the build tree's Wine prefix that runs at another display
# DPI, once, and again whenever Wine has made or updated the prefix itself.
#   copy-prefix-at-dpi.sh <prefix> <copy> <dpi>
# Wine reads the DPI from the prefix's LogPixels (HKCU\Control Panel\Desktop)
# when a process starts, and one prefix serves every test of a run: a suite
# that runs at another DPI needs a prefix of its own. The system folders,
# which Wine only reads, are hard links to the prefix's files; everything it
# writes is copied.
set -euo pipefail
base=$1
copy=$2
dpi=$3
stamp="$copy/.tarvel-dpi-$dpi"
[ -f "$stamp" ] && [ "$stamp" -nt "$base/.update-timestamp" ] && exit 0

echo "wine: copying $base to $copy at $dpi dpi"
rm -rf "$copy"
mkdir -p "$copy/drive_c/windows"
cp -a "$base/.update-timestamp" "$base"/*.reg "$base/dosdevices" "$copy/"
find "$base/drive_c" -mindepth 1 -maxdepth 1 ! -name windows -exec cp -a {} "$copy/drive_c/" \;
find "$base/drive_c/windows" -mindepth 1 -maxdepth 1 \( -name system32 -o -name winsxs \) \
  -exec cp -al {} "$copy/drive_c/windows/" \;
find "$base/drive_c/windows" -mindepth 1 -maxdepth 1 ! -name system32 ! -name winsxs \
  -exec cp -a {} "$copy/drive_c/windows/" \;

export WINEPREFIX=$copy
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 </dev/null
# The server writes the registry out as it ends.
wineserver -w
touch "$stamp"
