# Sourced by test-env.sh: a StatusNotifier watcher and host on the private session bus
# (tests/tools/tray_host.py), so the program's tray icon is registered and can be driven.
#
# Needs: DBUS_SESSION_BUS_ADDRESS, TN_TEST_PIDS. Exports: TN_TRAY_HOST (the script's path).

tn_start_tray_host() {
  local script
  script="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tools" && pwd)/tray_host.py"
  # The system interpreter: its D-Bus bindings come from Debian (python3-dbus, python3-gi).
  "$script" serve >"${XDG_RUNTIME_DIR:-/tmp}/tn-tray-host.log" 2>&1 &
  echo $! >>"$TN_TEST_PIDS"
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q "boolean true"; then
      export TN_TRAY_HOST="$script"
      return 0
    fi
    sleep 0.05
  done
  echo "[start-tray-host] the tray host did not start:" >&2
  cat "${XDG_RUNTIME_DIR:-/tmp}/tn-tray-host.log" >&2
  return 1
}

tn_start_tray_host
