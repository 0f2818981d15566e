#!/usr/bin/env bash
# Runs a command inside the test environment: a private D-Bus session, a private home and
# runtime folder, Xvfb, and every tests/env/start-*.sh (keyring, PulseAudio, notification daemon,
# ...). Everything it starts is stopped by PID when the command ends.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${TN_TEST_ENV_DBUS:-}" ]; then
  export TN_TEST_ENV_DBUS=1
  exec dbus-run-session -- bash "$here/test-env.sh" "$@"
fi

export TN_TEST_ENV=1
export TN_TEST_PIDS=$(mktemp)
export HOME=$(mktemp -d /tmp/tn-home.XXXXXX)
export XDG_RUNTIME_DIR=$(mktemp -d /tmp/tn-runtime.XXXXXX)
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
export NO_AT_BRIDGE=1 GTK_A11Y=none

cleanup() {
  if [ -f "$TN_TEST_PIDS" ]; then
    tac "$TN_TEST_PIDS" | while read -r pid; do kill "$pid" 2>/dev/null || true; done
    sleep 0.3
    tac "$TN_TEST_PIDS" | while read -r pid; do kill -9 "$pid" 2>/dev/null || true; done
    rm -f "$TN_TEST_PIDS"
  fi
  rm -rf "$HOME" "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

# A free display number.
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=$n; break; }
done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
echo $! >> "$TN_TEST_PIDS"
export DISPLAY=":$display"
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done

for start in "$here"/start-*.sh; do
  [ -f "$start" ] || continue
  # shellcheck source=/dev/null
  source "$start" || { echo "[test-env] $(basename "$start") failed" >&2; exit 1; }
done

"$@"
