#!/usr/bin/env bash
# The whole test run behind `make test`, once the Windows build is made:
#   run-tests.sh <build root> [<command that builds the other trees>]
# native tests (ASan/UBSan), Windows tests under Wine in an isolated network
# with their own display, the endpoint-profile check, and a short fuzz smoke
# run. Prints each runner's summary and one closing block: every failure, every
# test that passed only on a retry, and the counts of passed, failed and
# skipped tests.
#
# The Windows suite mostly waits on Wine and on the one installer that may run
# at a time, leaving the cores idle; the native, fuzz and release trees are
# built (by the command given) and their tests run meanwhile, at the lowest
# priority so that the Windows tests' timing is not theirs to disturb.
set -uo pipefail
build=$1
build_others=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-2}
failed=0
# The run's reports and logs stay until the next run, for a look at a failure
# whose output said nothing.
reports="$(cd "$build" && pwd)/test-reports"
rm -rf "$reports"
mkdir -p "$reports"
state=$reports/tally.json

# A test run that fell back to the host network would skip the tests that
# need a private one, and could reach past loopback.
export TARVEL_REQUIRE_NETNS=1

# The other trees' lane, run in the background: its output goes to logs that
# are printed after the Windows suite, its native CTest run's exit code to a
# file for the accounts.
others_lane() {
  if [ -n "$build_others" ] && ! bash -c "$build_others" >"$reports/others-build.log" 2>&1; then
    echo "build of the native, fuzz and release trees failed" >"$reports/others-failed"
    return
  fi
  ctest --test-dir "$build/native" -j "$jobs" --no-tests=error --output-on-failure --timeout 300 \
    --output-junit "$reports/native.xml" >"$reports/native.log" 2>&1
  echo $? >"$reports/native.status"
  "$here/fuzz.sh" "$build/fuzz" "${FUZZ_SECONDS:-3}" >"$reports/fuzz.log" 2>&1 || echo "fuzz smoke run failed" >>"$reports/others-failed"
}

"$here/check-binaries.sh" "$build" || failed=1
python3 "$here/check-layers.py" "$here/../../src" || failed=1

nice -n 19 bash -c "$(declare -f others_lane); $(declare -p build build_others here jobs reports); others_lane" &
lane=$!

win="$build/win"
echo "== Windows tests under Wine"
"$here/windows-suite.sh" "$win" "$reports/windows"
status=$?
python3 "$here/tally.py" add "$state" windows "$reports/windows.xml" "$win/fixture-tests.txt" "$status"
echo "== Windows tests apart, in their own prefix and cloud"
cat "$reports/windows-apart.log"
python3 "$here/tally.py" add "$state" windows "$reports/windows-apart.xml" "$win/fixture-tests.txt" \
  "$(cat "$reports/windows-apart.status" 2>/dev/null || echo 1)"
again=$(python3 "$here/tally.py" rerun-failures "$state" windows)
if [ -n "$again" ]; then
  echo "== Windows tests that failed to create a window or whose program never started, again under a fresh wineserver and display"
  TARVEL_WINEPREFIX="$win/wineprefix" "$here/isolate" "$here/wine-ctest" "$win" -R "$again" -j "$jobs" --no-tests=error \
    --output-on-failure --timeout 300 --output-junit "$reports/windows-again.xml"
  python3 "$here/tally.py" retry "$state" windows "$reports/windows-again.xml" "$win/fixture-tests.txt"
fi

wait "$lane"
if [ -s "$reports/others-build.log" ]; then
  echo "== build of the native, fuzz and release trees"
  tail -n 40 "$reports/others-build.log"
fi
echo "== native tests (ASan, UBSan)"
cat "$reports/native.log" 2>/dev/null
if [ -f "$reports/native.status" ]; then
  python3 "$here/tally.py" add "$state" native "$reports/native.xml" "$build/native/fixture-tests.txt" \
    "$(cat "$reports/native.status")"
else
  failed=1
fi
echo "== fuzz smoke run"
cat "$reports/fuzz.log" 2>/dev/null
if [ -f "$reports/others-failed" ]; then
  cat "$reports/others-failed"
  failed=1
fi
# The release tree exists only now.
"$here/check-binaries.sh" "$build" || failed=1
targets=$(tr ';' ' ' <"$build/fuzz/fuzz-targets.txt" 2>/dev/null | wc -w)
python3 "$here/tally.py" floor "$here/floors" fuzz-targets "$targets" || failed=1

echo "== closing"
python3 "$here/tally.py" close "$state" "$here/floors" "$here/allowed-skips" || failed=1
[ "$failed" -eq 0 ]
