#!/usr/bin/env bash
# make pictures: the README's pictures (docs/pictures) taken from the current
# Windows build by the demo's own user, without a display of the caller's:
# a fresh installation (with a look at the custom-install page and the cancel
# prompt), a second run that meets the installed product, three failed
# downloads and three failed installations.
#   pictures.sh <build root>
set -euo pipefail
build=$(cd "$1" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
demo="$build/demo"
pictures="$repo/docs/pictures"

# One demo run with the demo's user at an Xvfb of its own, then its pictures
# copied as "demo name:README name" pairs.
run() {
  local scenario=$1
  shift
  env -u DISPLAY TARVEL_DEMO_PICTURES=1 "$repo/tools/demo/run-demo.sh" "$build" "$scenario" >/dev/null ||
    { echo "pictures: the $scenario demo failed" >&2; exit 1; }
  local pair
  for pair in "$@"; do
    cp "$demo/${pair%%:*}" "$pictures/${pair##*:}"
  done
}

run fresh page-1-first.png:first-page.png page-2-custom.png:custom-page.png dialog-cancel.png:cancel-dialog.png \
  page-3-progress.png:progress-page.png page-4-finished.png:finished-page.png
run install page-0-reminder.png:reminder-page.png
run broken-network dialog-1.png:network-error-dialog.png dialog-3.png:manual-download-dialog.png
run install-fails dialog-3.png:manual-installation-dialog.png
echo "pictures: $(ls "$pictures" | wc -l) pictures in $pictures"
