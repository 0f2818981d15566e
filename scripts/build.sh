#!/usr/bin/env bash
# Sets up (if needed) and builds the pages (dist/) and the native program and tests (build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

# The real service does not exist on these machines: the pages are built against the stand-in
# service that the run and test commands start on this loopback port. Give your own addresses in
# these variables to build for a real deployment.
export TN_API_BASE_URL=${TN_API_BASE_URL:-http://127.0.0.1:47831/api}
export TN_SITE_URL=${TN_SITE_URL:-http://127.0.0.1:47831/site}
export TN_STREAMING_URL=${TN_STREAMING_URL:-ws://127.0.0.1:47831/v1/listen}
export TN_SUPPORT_EMAIL=${TN_SUPPORT_EMAIL:-support@tavronotes.app}

echo "[build] pages"
npm run --silent build

echo "[build] native"
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
