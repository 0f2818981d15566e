# Sourced by test-env.sh: openbox as the window manager of the Xvfb display, so that minimise,
# restore, focus, stacking and window positions behave as on a desktop.
#
# Needs: DISPLAY, TN_TEST_PIDS. Exports: TN_WINDOW_MANAGER=openbox once it manages the screen.

tn_start_wm() {
  if ! command -v openbox >/dev/null 2>&1; then
    echo "[start-wm] openbox is not installed (scripts/setup-system.sh installs it)" >&2
    return 1
  fi
  openbox --sm-disable >/dev/null 2>&1 &
  echo $! >>"$TN_TEST_PIDS"
  # A window manager announces itself through _NET_SUPPORTING_WM_CHECK on the root window.
  for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      export TN_WINDOW_MANAGER=openbox
      return 0
    fi
    sleep 0.05
  done
  echo "[start-wm] openbox did not take the screen" >&2
  return 1
}

tn_start_wm
