# Sourced by test-env.sh: the stand-in service on the loopback port the pages are built against.
TN_STANDIN_PORT="${TN_STANDIN_PORT:-47831}"
tn_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
node --import tsx "$tn_root/tests/service/server.ts" --port "$TN_STANDIN_PORT" >"$XDG_RUNTIME_DIR/tn-stand-in.log" 2>&1 &
echo $! >>"$TN_TEST_PIDS"
for _ in $(seq 1 150); do
  curl -sf "http://127.0.0.1:$TN_STANDIN_PORT/__test/health" >/dev/null && break
  sleep 0.1
done
curl -sf "http://127.0.0.1:$TN_STANDIN_PORT/__test/health" >/dev/null || {
  echo "[start-stand-in] the stand-in service did not start:" >&2
  cat "$XDG_RUNTIME_DIR/tn-stand-in.log" >&2
  return 1
}
export TN_STANDIN_ORIGIN="http://127.0.0.1:$TN_STANDIN_PORT"
echo "[start-stand-in] stand-in service at $TN_STANDIN_ORIGIN"
