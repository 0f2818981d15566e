#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (on their own, outside the main build) and runs each
# for a short while from a seed corpus of small WAV files. CI runs it briefly; by hand give a
# longer time:  tests/fuzz/run-short.sh 600
# Writes a JUnit report to $TN_TEST_RESULTS/fuzz.xml when that folder is set.
set -uo pipefail
seconds=${1:-30}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${TN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
corpus="$build/corpus/decode_wav"
artifacts="$build/artifacts/decode_wav"

report() {  # name, status (pass|fail), message
  [ -n "${TN_TEST_RESULTS:-}" ] || return 0
  mkdir -p "$TN_TEST_RESULTS"
  local failure=""
  [ "$2" = pass ] || failure="<failure message=\"$3\"/>"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="fuzz" tests="1" failures="%d">\n<testcase classname="fuzz" name="%s">%s</testcase>\n</testsuite>\n' \
    "$([ "$2" = pass ] && echo 0 || echo 1)" "$1" "$failure" >"$TN_TEST_RESULTS/fuzz.xml"
}

mkdir -p "$build"
if ! cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >"$build/configure.log" 2>&1 ||
  ! cmake --build "$build" --target tn_fuzz_decode_wav >"$build/build.log" 2>&1; then
  cat "$build/configure.log" "$build/build.log" 2>/dev/null | tail -30
  report decode_wav fail "the fuzz target did not build"
  exit 1
fi

# Seed corpus: one small file per sample format and layout the reader handles, plus a non-WAV.
mkdir -p "$corpus" "$artifacts"
if [ -z "$(ls -A "$corpus")" ]; then
  seed() { sox -n -r "$1" -c "$2" "${@:3}" "$corpus/seed-$1-$2-$#.wav" synth 0.02 sine 440 2>/dev/null; }
  seed 16000 1 -b 16
  seed 44100 2 -b 16
  seed 8000 1 -b 8
  seed 48000 3 -b 24
  seed 22050 1 -b 32 -e signed-integer
  seed 16000 2 -b 32 -e floating-point
  sox -n -r 8000 -c 1 -b 16 "$corpus/seed.au" synth 0.01 sine 440 2>/dev/null
fi

echo "[fuzz] decode_wav for ${seconds}s"
if "$build/tn_fuzz_decode_wav" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" 2>"$build/decode_wav.log"; then
  tail -12 "$build/decode_wav.log" | grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov:" || true
  report decode_wav pass
  exit 0
fi
tail -40 "$build/decode_wav.log"
report decode_wav fail "libFuzzer found a crash; see $artifacts"
exit 1
