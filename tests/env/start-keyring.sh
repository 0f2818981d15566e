# Sourced by tests/env/test-env.sh inside the private D-Bus session: starts gnome-keyring's Secret
# Service with an unlocked default "login" collection, so libsecret clients never meet a prompt (there
# is no display to show one, and a prompt nobody can answer blocks the caller).
#
# The keyring lives in a throw-away folder: the daemon gets its own XDG_DATA_HOME and XDG_RUNTIME_DIR,
# the user's real keyrings are never touched. The collection is a plain-text keyring, which
# gnome-keyring keeps unlocked without any password; it holds only test secrets.
#
# Needs: DBUS_SESSION_BUS_ADDRESS (the private session), TN_TEST_PIDS (file the PIDs are appended to).
# Exports: TN_KEYRING_DIR (the keyring folder, for diagnostics).

tn_start_keyring() {
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    echo "[start-keyring] DBUS_SESSION_BUS_ADDRESS is not set; run inside dbus-run-session" >&2
    return 1
  fi
  if ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    echo "[start-keyring] gnome-keyring-daemon is not installed (scripts/setup-system.sh installs it)" >&2
    return 1
  fi

  # Inside tests/env/test-env.sh the private runtime folder is removed at the end, and this with it.
  local base="${TMPDIR:-/tmp}"
  if [ "${TN_TEST_ENV:-}" = 1 ] && [ -n "${XDG_RUNTIME_DIR:-}" ]; then base="$XDG_RUNTIME_DIR"; fi
  local root
  root=$(mktemp -d "$base/tn-keyring.XXXXXX") || return 1
  mkdir -p "$root/data/keyrings" "$root/run" || return 1
  chmod 700 "$root" "$root/data/keyrings" "$root/run"
  cat >"$root/data/keyrings/login.keyring" <<'KEYRING'
[keyring]
display-name=login
ctime=0
mtime=0
lock-on-idle=false
lock-after=false
KEYRING
  chmod 600 "$root/data/keyrings/login.keyring"
  printf 'login' >"$root/data/keyrings/default"

  XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/run" \
    gnome-keyring-daemon --foreground --components=secrets </dev/null >"$root/daemon.log" 2>&1 &
  local pid=$!
  if [ -n "${TN_TEST_PIDS:-}" ]; then echo "$pid" >>"$TN_TEST_PIDS"; fi

  # Wait until our daemon owns the name. NameHasOwner never triggers D-Bus activation, which would
  # start a second daemon on the default (real) keyring folder.
  local i owned=""
  for i in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "[start-keyring] gnome-keyring-daemon exited; its log:" >&2
      cat "$root/daemon.log" >&2
      return 1
    fi
    if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true; then
      owned=yes
      break
    fi
    sleep 0.1
  done
  if [ -z "$owned" ]; then
    echo "[start-keyring] org.freedesktop.secrets did not appear within 10 s" >&2
    return 1
  fi

  # A plain-text keyring opens without a prompt; the answer's prompt path "/" says none was needed.
  local unlock
  unlock=$(gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
    --method org.freedesktop.Secret.Service.Unlock "['/org/freedesktop/secrets/aliases/default']" 2>&1 || true)
  case "$unlock" in
    *"objectpath '/')"*) ;;
    *)
      echo "[start-keyring] unlocking the default collection did not succeed without a prompt: $unlock" >&2
      return 1
      ;;
  esac

  local locked
  locked=$(gdbus call --session --dest org.freedesktop.secrets \
    --object-path /org/freedesktop/secrets/aliases/default \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked 2>&1 || true)
  case "$locked" in
    *false*) ;;
    *)
      echo "[start-keyring] the default collection is not open and unlocked: $locked" >&2
      return 1
      ;;
  esac

  export TN_KEYRING_DIR="$root"
  echo "[start-keyring] gnome-keyring (pid $pid) serves an unlocked default collection"
}

tn_start_keyring
