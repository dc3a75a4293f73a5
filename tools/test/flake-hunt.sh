#!/usr/bin/env bash
# Runs the Windows suite of one build K times as `make test` runs it (its two
# worlds side by side, windows-suite.sh), each time under fresh wineservers,
# displays and networks, and prints per test in how many runs it failed. Outside
# `make test`: a test that fails even once is a finding to fix.
#   flake-hunt.sh <build root> <K> [ctest args, e.g. -R 'pages\.']
set -uo pipefail
build=$1
runs=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
# CTest writes a relative report path below the test directory.
out="$(cd "$build" && pwd)/flake-hunt"
rm -rf "$out"
mkdir -p "$out"
export TARVEL_REQUIRE_NETNS=1
for i in $(seq "$runs"); do
  echo "== run $i of $runs"
  "$here/windows-suite.sh" "$build/win" "$out/run$i" "$@" >"$out/run$i.log" 2>&1
  grep -hE 'tests passed|Total Test time' "$out/run$i.log" "$out/run$i-apart.log"
done
python3 "$here/tally.py" flakes "$out"/run*.xml
