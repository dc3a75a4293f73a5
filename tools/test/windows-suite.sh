#!/usr/bin/env bash
# The Windows suite as `make test` runs it, in two worlds at the same time:
#   windows-suite.sh <windows build dir> <report> [ctest args...]
# The tests labelled apart run in a second world (a copy of the prefix made by
# the build, with its own wineserver, display, network namespace and local
# cloud), so that the chain of tests that take turns on a cloud or the
# installer is cut in two that run side by side.
#
# The rest print to standard output and write their JUnit report to
# <report>.xml; the tests apart write <report>-apart.xml, their output to
# <report>-apart.log and CTest's exit code to <report>-apart.status. Exits
# with the rest's CTest exit code.
set -uo pipefail
win=$(cd "$1" && pwd)
report=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-2}
ctest_args=(-j "$jobs" --no-tests=error --output-on-failure --timeout 300 "$@")

export TARVEL_WINEPREFIX="$win/wineprefix"
# CTest lists the tests once before, so that the two runs never write the same
# listings.
"$here/isolate" "$here/wine-ctest" "$win" -N >/dev/null
(
  export TARVEL_WORLD=apart TARVEL_WINEPREFIX="$win/wineprefix-apart" TARVEL_WINE_RUN_PREFIX="$win/wineprefix-apart"
  "$here/isolate" "$here/wine-ctest" "$win" -L apart "${ctest_args[@]}" --output-junit "$report-apart.xml" \
    >"$report-apart.log" 2>&1
  echo $? >"$report-apart.status"
) &
apart=$!
"$here/isolate" "$here/wine-ctest" "$win" -LE apart "${ctest_args[@]}" --output-junit "$report.xml"
status=$?
wait "$apart"
exit "$status"
