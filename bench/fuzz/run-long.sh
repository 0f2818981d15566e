#!/usr/bin/env bash
# Runs every libFuzzer target for a set number of executions (default 10 million each), a few at a
# time, and prints per target the executions, the time taken and the coverage reached.
#   bench/fuzz/run-long.sh [executions] [targets...]      e.g. bench/fuzz/run-long.sh 1000000 url_scope
# TN_FUZZ_JOBS sets how many run at once (default 3); the working corpora stay in build-fuzz/corpus.
# Targets that build a scratch tree run faster with TMPDIR on a memory file system (/dev/shm).
set -uo pipefail
runs=${1:-10000000}
shift || true
source "$(dirname "$0")/../../tests/fuzz/fuzz-lib.sh"
jobs=${TN_FUZZ_JOBS:-3}

selected=()
for t in "${fuzz_targets[@]}"; do
  if [ $# -eq 0 ] || [[ " $* " == *" ${t%% *} "* ]]; then selected+=("$t"); fi
done

fuzz_build_all || exit 1
echo "[bench] ${#selected[@]} targets, $runs executions each, $jobs at a time"
running=0
for t in "${selected[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  (
    start=$(date +%s)
    fuzz_run "$t" -runs="$runs"
    status=$?
    echo "$status $(($(date +%s) - start))" >"$fuzz_build/${t%% *}.bench"
  ) &
  running=$((running + 1))
done
wait

status=0
printf '%-16s %12s %8s %8s %8s  %s\n' target executions seconds cov ft result
for t in "${selected[@]}"; do
  name=${t%% *}
  read -r code took <"$fuzz_build/$name.bench"
  read -r done cov ft <<<"$(fuzz_figures "$name")"
  result="no fault"
  if [ "$code" != 0 ]; then
    result="FAULT: see $fuzz_build/$name.log and $fuzz_build/artifacts/$name"
    status=1
  fi
  printf '%-16s %12s %8s %8s %8s  %s\n' "$name" "$done" "$took" "$cov" "$ft" "$result"
done
exit $status
