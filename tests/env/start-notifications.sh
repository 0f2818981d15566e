# Sourced by tests/env/test-env.sh inside the private D-Bus session and Xvfb: starts dunst as the
# desktop's notification daemon (org.freedesktop.Notifications), so the program's notifications
# are really shown and can be observed on the bus (dbus-monitor).
#
# Needs: DBUS_SESSION_BUS_ADDRESS, DISPLAY, TN_TEST_PIDS (file the PIDs are appended to).
# Exports: TN_NOTIFICATIONS_DAEMON=dunst once the daemon owns its bus name.

tn_start_notifications() {
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${DISPLAY:-}" ]; then
    echo "[start-notifications] needs the private D-Bus session and a display" >&2
    return 1
  fi
  if ! command -v dunst >/dev/null 2>&1; then
    echo "[start-notifications] dunst is not installed (scripts/setup-system.sh installs it)" >&2
    return 1
  fi
  local config
  config=$(mktemp "${XDG_RUNTIME_DIR:-/tmp}/tn-dunstrc.XXXXXX") || return 1
  cat >"$config" <<'DUNSTRC'
[global]
    timeout = 0
    history_length = 50
DUNSTRC
  dunst -config "$config" >/dev/null 2>&1 &
  echo $! >>"$TN_TEST_PIDS"
  local owner=""
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q "boolean true"; then
      owner=1
      break
    fi
    sleep 0.05
  done
  if [ -z "$owner" ]; then
    echo "[start-notifications] dunst did not take org.freedesktop.Notifications" >&2
    return 1
  fi
  export TN_NOTIFICATIONS_DAEMON=dunst
}

tn_start_notifications
