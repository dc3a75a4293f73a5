#!/usr/bin/env bash
# Runs the Windows suite of one build K times, each under a fresh wineserver,
# display and network, and prints per test in how many runs it failed. Outside
# `make test`: a test that fails even once is a finding to fix.
#   flake-hunt.sh <build root> <K> [ctest args, e.g. -R 'pages\.']
set -uo pipefail
build=$1
runs=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-2}
# CTest writes a relative report path below the test directory.
out="$(cd "$build" && pwd)/flake-hunt"
rm -rf "$out"
mkdir -p "$out"
export TARVEL_WINEPREFIX="$build/win/wineprefix" TARVEL_REQUIRE_NETNS=1
for i in $(seq "$runs"); do
  echo "== run $i of $runs"
  "$here/isolate" "$here/wine-ctest" "$build/win" -j "$jobs" --no-tests=error --timeout 300 \
    --output-junit "$out/run$i.xml" "$@" >"$out/run$i.log" 2>&1
  grep -E 'tests passed|Total Test time' "$out/run$i.log"
done
python3 "$here/tally.py" flakes "$out"/run*.xml
