# Sourced by tests/env/test-env.sh: starts a private PulseAudio server for the system-audio tests.
#
# Per-user mode (also as root), no systemd, no D-Bus, in its own XDG_RUNTIME_DIR. A null sink at
# 48 kHz stereo is the default output; a silent pacat keeps it rendering in small blocks (an idle
# null sink renders ~2 s at a time, so a fresh monitor stream would wait that long for data).
# The default source is a test microphone fed through the null sink "tn_mic_in".
# Exports PULSE_SERVER, PULSE_RUNTIME_PATH, TN_PULSE_DIR, TN_MIC_SINK and TN_MIC_SOURCE; appends
# the PIDs it started to "$TN_TEST_PIDS".

tn_start_pulse() {
  local dir sock pid i
  # Inside the environment's runtime folder when there is one, so its clean-up removes it too.
  dir="$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/tn-pulse.XXXXXX")" || return 1
  mkdir -p "$dir/runtime" "$dir/home" "$dir/state" || return 1
  chmod 700 "$dir/runtime"
  sock="$dir/runtime/native"

  XDG_RUNTIME_DIR="$dir/runtime" HOME="$dir/home" PULSE_STATE_PATH="$dir/state" \
    PULSE_RUNTIME_PATH="$dir/runtime" DBUS_SESSION_BUS_ADDRESS=disabled: DISPLAY= \
    pulseaudio --daemonize=no --system=no --use-pid-file=no --disallow-exit --exit-idle-time=-1 \
    --disable-shm=yes --log-target=file:"$dir/pulse.log" --log-level=notice \
    -n \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$sock" \
    -L "module-null-sink sink_name=tn_speakers rate=48000 channels=2 sink_properties=device.description=TN-Speakers" \
    </dev/null >>"$dir/pulse.log" 2>&1 &
  pid=$!
  echo "$pid" >>"${TN_TEST_PIDS:?TN_TEST_PIDS must name a file}"

  export PULSE_SERVER="unix:$sock"
  export PULSE_RUNTIME_PATH="$dir/runtime"
  export TN_PULSE_DIR="$dir"

  for i in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then break; fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "[start-pulse] pulseaudio exited; log follows" >&2
      cat "$dir/pulse.log" >&2
      return 1
    fi
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "[start-pulse] pulseaudio did not answer within 10 s" >&2
    return 1
  fi
  pactl set-default-sink tn_speakers >/dev/null || return 1

  # Keep-alive: silence into the default sink at low latency.
  pacat --playback --device=tn_speakers --format=s16le --rate=48000 --channels=2 --latency-msec=20 \
    --client-name=tn-keepalive --stream-name=keepalive </dev/zero >/dev/null 2>&1 &
  echo "$!" >>"$TN_TEST_PIDS"

  # The test microphone: tests play into the null sink "tn_mic_in"; its monitor, remapped as an
  # ordinary source (WebKit does not offer monitor sources as microphones), is the default source.
  pactl load-module module-null-sink sink_name=tn_mic_in rate=48000 channels=1 \
    sink_properties=device.description=TN-Microphone-Input >/dev/null || return 1
  pactl load-module module-remap-source master=tn_mic_in.monitor source_name=tn_mic \
    source_properties=device.description=TN-Microphone >/dev/null || return 1
  pactl set-default-source tn_mic >/dev/null || return 1
  export TN_MIC_SINK=tn_mic_in TN_MIC_SOURCE=tn_mic
  echo "[start-pulse] PulseAudio ready at $PULSE_SERVER" >&2
}

tn_start_pulse || { echo "[start-pulse] failed" >&2; false; }
