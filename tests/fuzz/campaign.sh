#!/usr/bin/env bash
# A longer fuzz run, by hand: each libFuzzer target runs until it has
# executed at least RUNS inputs, spread over WORKERS processes that share one
# working corpus; the new inputs that add coverage are then merged into
# tests/fuzz/corpus/<target>/. Prints the executions, the time taken and
# how many inputs the saved corpus gained.
#
#   tests/fuzz/campaign.sh [RUNS per target, default 10000000] [WORKERS, default 4]
#
# Environment: KMR_FUZZ_TARGETS (names without fuzz_, default all),
# KMR_FUZZ_MAX_LEN (longest input tried, default 8192, which keeps the saved
# files small).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"

runs="${1:-10000000}"
workers="${2:-4}"
max_len="${KMR_FUZZ_MAX_LEN:-8192}"
[ "$workers" -ge 1 ] || { echo "WORKERS must be at least 1" >&2; exit 2; }

# The targets' scratch files go into a folder of this run (in memory where
# /dev/shm exists: the join target writes three pieces per input).
scratch_root=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_root=/dev/shm
TMPDIR=$(mktemp -d "$scratch_root/kmr-campaign.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$workers" >/dev/null

targets=()
if [ -n "${KMR_FUZZ_TARGETS:-}" ]; then
  for name in $KMR_FUZZ_TARGETS; do targets+=("build/fuzz/tests/fuzz/fuzz_$name"); done
else
  targets=(build/fuzz/tests/fuzz/fuzz_*)
fi

status=0
for target in "${targets[@]}"; do
  [ -x "$target" ] || { echo "no such target: $target" >&2; exit 2; }
  name=$(basename "$target")
  name=${name#fuzz_}
  corpus="tests/fuzz/corpus/$name"
  mkdir -p "$corpus"
  work=$(mktemp -d)
  cp "$corpus"/* "$work"/ 2>/dev/null || true
  before=$(find "$corpus" -type f | wc -l)
  per_worker=$(( (runs + workers - 1) / workers ))
  start=$(date +%s)
  pids=()
  for ((w = 0; w < workers; w++)); do
    # Each worker writes what it finds into the shared folder and picks up
    # the others' finds from it (libFuzzer reloads the folder now and then).
    "$target" -runs="$per_worker" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -reload=1 \
      -print_final_stats=1 -seed=$((start + w)) -artifact_prefix="$work/crash-$w-" "$work" \
      >"$work.log.$w" 2>&1 &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  seconds=$(( $(date +%s) - start ))
  executed=0
  for ((w = 0; w < workers; w++)); do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work.log.$w" | tail -n 1)
    executed=$((executed + ${n:-0}))
  done
  if [ "$failed" -ne 0 ]; then
    echo "$name: FAILED after $executed executions in ${seconds}s"
    for ((w = 0; w < workers; w++)); do tail -n 30 "$work.log.$w"; done
    ls "$work"/crash-* 2>/dev/null || true
    status=1
  fi
  # Only what adds coverage to the saved corpus is kept.
  "$target" -merge=1 -max_len="$max_len" "$corpus" "$work" >"$work.merge.log" 2>&1 || status=1
  after=$(find "$corpus" -type f | wc -l)
  echo "$name: $executed executions in ${seconds}s with $workers workers;" \
       "saved corpus $before -> $after inputs"
  rm -rf "$work" "$work".log.* "$work.merge.log"
done
exit "$status"
