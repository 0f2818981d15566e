#!/usr/bin/env bash
# Builds if needed, starts the stand-in service on loopback and runs the program against it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/build.sh

service_pid=""
if [ -f tests/service/server.ts ]; then
  node --import tsx tests/service/server.ts --port 47831 &
  service_pid=$!
  trap 'kill "$service_pid" 2>/dev/null || true' EXIT
  echo "[run] stand-in service on http://127.0.0.1:47831 (sign-in codes appear in its log)"
fi

./build/tavronotes "$@"
