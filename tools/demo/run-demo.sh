#!/usr/bin/env bash
# make demo: runs the installer of the Windows build under Wine against the
# local servers, on the caller's display or an Xvfb of its own, and in a
# loopback-only network namespace where the machine allows one, then reports
# what happened in plain words.
#   run-demo.sh <build root> [scenario]     (tools/demo/scenario.py --list)
set -uo pipefail
build=$(cd "$1" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
export TARVEL_WINEPREFIX="$build/win/wineprefix"

if [ -z "${TARVEL_DEMO_INSIDE:-}" ]; then
  export TARVEL_DEMO_INSIDE=1
  if [ -n "${DISPLAY:-}" ]; then
    exec "$repo/tools/test/isolate-network" "$0" "$@"
  fi
  # Nobody at the display: the demo drives the installer itself.
  export TARVEL_DEMO_DRIVE=1
  exec "$repo/tools/test/isolate" "$0" "$@"
fi

demo="$build/demo"
mkdir -p "$demo"
records="$demo/analytics.jsonl"
: >"$records"

pidfile="$demo/cloud.pid"
cleanup() {
  python3 "$repo/tools/cloud/cloud.py" stop --pidfile "$pidfile" >/dev/null 2>&1
  "$build/win/wine-run" --stop-server
}
trap cleanup EXIT

"$build/win/wine-run" --start-server
# The local vendor cloud: gateway, CDN and the analytics collector. It serves
# the stand-in product as the package.
python3 "$repo/tools/cloud/cloud.py" start --pidfile "$pidfile" --env "$build/win/endpoints.env" --collector "$records" ||
  exit 1
python3 "$repo/tools/demo/scenario.py" "$build" "${2:-install}" || exit 1
rm -f "$demo"/*.png "$demo"/first-run.json "$demo"/first-run.jsonl

# The file name carries the channel, as a downloaded installer's would.
installer="$demo/TarvelSetup_U1234567.exe"
cp "$build/win/TarvelSetup.exe" "$installer"
if [ "${2:-install}" = resume ]; then
  echo "demo: first run, to be ended mid-download (display $DISPLAY)"
  "$build/win/wine-run" "$installer" &
  first_pid=$!
  python3 "$repo/tools/demo/cut_short.py" "$build" "$installer" "$records" || {
    kill "$first_pid" 2>/dev/null
    exit 1
  }
  wait "$first_pid"
  echo "demo: the installer starts again"
fi
echo "demo: running $installer (display $DISPLAY)"
"$build/win/wine-run" "$installer" &
installer_pid=$!
status=0
if [ -n "${TARVEL_DEMO_DRIVE:-}" ]; then
  timeout 300 python3 "$repo/tools/demo/drive.py" "$demo" "$records" || status=$?
  # The installer ends by itself after the last click; never wait for ever.
  for _ in $(seq 100); do kill -0 "$installer_pid" 2>/dev/null || break; sleep 0.2; done
  kill "$installer_pid" 2>/dev/null
fi
installer_status=0
wait "$installer_pid" || installer_status=$?
echo
python3 "$repo/tools/demo/report.py" "$build" "$records" "$installer_status" || status=1
echo
echo "Pictures of the pages: $demo/*.png; the collector's raw records: $records"
exit "$status"
