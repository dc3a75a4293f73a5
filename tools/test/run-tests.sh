#!/usr/bin/env bash
# The whole test run behind `make test`, after the builds:
#   run-tests.sh <build root>
# native tests (ASan/UBSan), Windows tests under Wine in an isolated network
# with their own display, the endpoint-profile check, and a short fuzz smoke
# run. Prints each runner's summary and one closing block: every failure, every
# test that passed only on a retry, and the counts of passed, failed and
# skipped tests.
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-2}
failed=0
reports=$(mktemp -d)
state=$reports/tally.json
trap 'rm -rf "$reports"' EXIT

# A test run that fell back to the host network would skip the tests that
# need a private one, and could reach past loopback.
export TARVEL_REQUIRE_NETNS=1

# run_ctest <suite> <title> <build dir> command...: one CTest run, with its
# JUnit report added to the accounts.
run_ctest() {
  local suite=$1 title=$2 dir=$3
  shift 3
  echo "== $title"
  "$@" -j "$jobs" --no-tests=error --output-on-failure --timeout 300 --output-junit "$reports/$suite.xml"
  local status=$?
  python3 "$here/tally.py" add "$state" "$suite" "$reports/$suite.xml" "$dir/fixture-tests.txt" "$status"
}

run_ctest native "native tests (ASan, UBSan)" "$build/native" ctest --test-dir "$build/native"

"$here/check-binaries.sh" "$build" || failed=1
python3 "$here/check-layers.py" "$here/../../src" || failed=1

export TARVEL_WINEPREFIX="$build/win/wineprefix"
win="$build/win"
run_ctest windows "Windows tests under Wine" "$win" "$here/isolate" "$here/wine-ctest" "$win"
again=$(python3 "$here/tally.py" window-failures "$state" windows)
if [ -n "$again" ]; then
  echo "== Windows tests that failed to create a window, again under a fresh wineserver and display"
  "$here/isolate" "$here/wine-ctest" "$win" -R "$again" -j "$jobs" --no-tests=error \
    --output-on-failure --timeout 300 --output-junit "$reports/windows-again.xml"
  python3 "$here/tally.py" retry "$state" windows "$reports/windows-again.xml" "$win/fixture-tests.txt"
fi

echo "== fuzz smoke run"
"$here/fuzz.sh" "$build/fuzz" "${FUZZ_SECONDS:-3}" || failed=1
targets=$(tr ';' ' ' <"$build/fuzz/fuzz-targets.txt" 2>/dev/null | wc -w)
python3 "$here/tally.py" floor "$here/floors" fuzz-targets "$targets" || failed=1

echo "== closing"
python3 "$here/tally.py" close "$state" "$here/floors" "$here/allowed-skips" || failed=1
[ "$failed" -eq 0 ]
