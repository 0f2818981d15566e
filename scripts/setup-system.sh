#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need. Idempotent.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git ca-certificates openssl
  # native libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libnotify-dev
  libdbusmenu-glib-dev libcurl4-openssl-dev libsndfile1-dev libpulse-dev
  libbrotli-dev nlohmann-json3-dev
  # native tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libsoxr-dev libsamplerate0-dev
  clang-14 libclang-rt-14-dev
  # real components the tests drive
  webkit2gtk-driver xvfb xauth dbus dbus-bin dbus-x11 libglib2.0-bin gnome-keyring libsecret-tools
  dunst libnotify-bin pulseaudio pulseaudio-utils espeak-ng sox
  python3 procps psmisc curl
  # window manager under Xvfb, and the StatusNotifier host the tray tests drive
  openbox x11-utils xdotool python3-dbus python3-gi
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node.js 20 with its npm; a machine that already has node (with npm) keeps it.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
