#!/usr/bin/env bash
# Runs each suite inside the test environment; each writes JUnit XML into $TN_TEST_RESULTS.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0

run_suite() {
  local name=$1
  shift
  echo
  echo "=== $name ==="
  if ! "$@"; then
    echo "=== $name: FAILED ==="
    status=1
  fi
}

run_suite native ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)" \
  --output-junit "$TN_TEST_RESULTS/native.xml"

run_suite pages npx vitest run --reporter=default --reporter=junit \
  --outputFile.junit="$TN_TEST_RESULTS/pages.xml"

for extra in scripts/test-suites.d/*.sh; do
  [ -f "$extra" ] || continue
  run_suite "$(basename "$extra" .sh)" bash "$extra"
done

shopt -s nullglob
e2e=(tests/e2e/*.e2e.ts)
if [ ${#e2e[@]} -gt 0 ]; then
  run_suite e2e node --import tsx --test --test-concurrency=1 --test-timeout=300000 \
    --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=junit --test-reporter-destination="$TN_TEST_RESULTS/e2e.xml" "${e2e[@]}"
fi

exit $status
