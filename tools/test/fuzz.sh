#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a number of seconds each, JOBS
# targets at a time (default 2).
#   fuzz.sh <fuzz build dir> <seconds>
# Seeds come from tests/fuzz/corpus/<name>/; new inputs go to a scratch corpus
# in the build tree, findings (crash-*, leak-*, timeout-*) to build/fuzz/findings/.
set -uo pipefail
dir=$1
seconds=$2
jobs=${JOBS:-2}
repo=$(cd "$(dirname "$0")/../.." && pwd)
status=0
targets=$(cat "$dir/fuzz-targets.txt" 2>/dev/null | tr ';' ' ')
if [ -z "${targets// /}" ]; then
  echo "fuzz: no targets listed in $dir/fuzz-targets.txt (is $dir a fuzz build?)" >&2
  exit 1
fi
mkdir -p "$dir/findings"

# One target; its report is printed in one piece, so that two targets that
# end together never mix their lines.
fuzz_one() {
  local name=$1 short=${1%_fuzz}
  local scratch="$dir/corpus/$short" seeds=()
  mkdir -p "$scratch"
  [ -d "$repo/tests/fuzz/corpus/$short" ] && seeds=("$repo/tests/fuzz/corpus/$short")
  if "$dir/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$dir/findings/" "$scratch" "${seeds[@]}" >"$dir/$name.log" 2>&1; then
    echo "fuzz: $name ran ${seconds}s: $(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$dir/$name.log" | tail -n 1)"
    return 0
  fi
  printf 'fuzz: %s FAILED (log: %s)\n%s\n' "$name" "$dir/$name.log" "$(tail -n 30 "$dir/$name.log")"
  return 1
}

running=()
for name in $targets; do
  if [ "${#running[@]}" -ge "$jobs" ]; then
    wait "${running[0]}" || status=1
    running=("${running[@]:1}")
  fi
  fuzz_one "$name" &
  running+=("$!")
done
for pid in "${running[@]}"; do
  wait "$pid" || status=1
done
exit "$status"
