#!/usr/bin/env bash
# Sets up, builds and runs every test: native (ctest), pages (vitest) and end-to-end (the real
# program under Xvfb, D-Bus, gnome-keyring, PulseAudio and a notification daemon). Ends with one
# summary line that counts passed and failed tests over all suites.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/build.sh || { echo "tests: 0 passed, 1 failed (the build failed)"; exit 1; }

results="$root/test-results"
rm -rf "$results"
mkdir -p "$results"
export TN_TEST_RESULTS="$results"

bash tests/env/test-env.sh bash scripts/test-suites.sh
suites_status=$?

node scripts/summarize-junit.mjs "$results"
summary_status=$?
if [ $suites_status -ne 0 ] || [ $summary_status -ne 0 ]; then exit 1; fi
exit 0
