#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (on their own, outside the main build) and runs each
# for a short while from its seed corpus, several at once when there are cores to spare. CI runs
# them briefly; by hand give a longer time per target:  tests/fuzz/run-short.sh 600
# (bench/fuzz/run-long.sh runs them for a set number of executions and prints the figures.)
# Writes a JUnit report to $TN_TEST_RESULTS/fuzz.xml when that folder is set.
set -uo pipefail
seconds=${1:-20}
source "$(dirname "$0")/fuzz-lib.sh"

jobs=${TN_FUZZ_JOBS:-$(($(nproc) / 2))}
[ "$jobs" -ge 1 ] || jobs=1

report() {  # lines of "name status message"
  [ -n "${TN_TEST_RESULTS:-}" ] || return 0
  mkdir -p "$TN_TEST_RESULTS"
  local cases="" failures=0 count=0 name status message
  while read -r name status message; do
    count=$((count + 1))
    if [ "$status" = pass ]; then
      cases+="<testcase classname=\"fuzz\" name=\"$name\"/>"$'\n'
    else
      failures=$((failures + 1))
      cases+="<testcase classname=\"fuzz\" name=\"$name\"><failure message=\"$message\"/></testcase>"$'\n'
    fi
  done
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="fuzz" tests="%d" failures="%d">\n%s</testsuite>\n' \
    "$count" "$failures" "$cases" >"$TN_TEST_RESULTS/fuzz.xml"
}

if ! fuzz_build_all; then
  for t in "${fuzz_targets[@]}"; do echo "${t%% *} fail the fuzz targets did not build"; done | report
  exit 1
fi

echo "[fuzz] ${#fuzz_targets[@]} targets for ${seconds}s each, $jobs at a time"
running=0
for t in "${fuzz_targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  (
    fuzz_run "$t" -max_total_time="$seconds"
    echo $? >"$fuzz_build/${t%% *}.status"
  ) &
  running=$((running + 1))
done
wait

status=0
results=""
for t in "${fuzz_targets[@]}"; do
  name=${t%% *}
  read -r runs cov ft <<<"$(fuzz_figures "$name")"
  if [ "$(cat "$fuzz_build/$name.status" 2>/dev/null)" = 0 ]; then
    echo "[fuzz] $name: $runs executions, cov $cov, ft $ft"
    results+="$name pass"$'\n'
  else
    echo "[fuzz] $name FAILED ($runs executions); the end of its log:"
    tail -40 "$fuzz_build/$name.log"
    results+="$name fail libFuzzer found a fault; see $fuzz_build/artifacts/$name"$'\n'
    status=1
  fi
done
printf '%s' "$results" | report
exit $status
