#!/usr/bin/env bash
# Installs everything the build, the program and the tests need: Debian packages, the npm
# packages of package-lock.json and the pinned whisper.cpp source. Idempotent.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup-system.sh

# npm packages: reinstalled only when package-lock.json changed since the last install.
stamp=node_modules/.tn-lock-sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "[setup] installing npm packages"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi

if [ -x scripts/fetch-whisper.sh ] || [ -f scripts/fetch-whisper.sh ]; then
  bash scripts/fetch-whisper.sh
fi
