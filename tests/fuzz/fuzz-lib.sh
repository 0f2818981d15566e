#!/usr/bin/env bash
# Shared by tests/fuzz/run-short.sh and bench/fuzz/run-long.sh: the list of libFuzzer targets, how
# to build them (clang-14, on their own, outside the main build) and how to run one.
fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fuzz_build="${TN_FUZZ_BUILD_DIR:-$fuzz_root/build-fuzz}"

# name, dictionary (or -), longest input in bytes
fuzz_targets=(
  "decode_wav - 8192"
  "path_scope path.dict 512"
  "url_scope url.dict 512"
  "command_request command.dict 2048"
  "settings_file - 4096"
)

fuzz_build_all() {
  mkdir -p "$fuzz_build"
  local names=()
  for t in "${fuzz_targets[@]}"; do names+=("tn_fuzz_${t%% *}"); done
  if ! cmake -S "$fuzz_root/tests/fuzz" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >"$fuzz_build/configure.log" 2>&1 ||
    ! cmake --build "$fuzz_build" --target "${names[@]}" >"$fuzz_build/build.log" 2>&1; then
    cat "$fuzz_build/configure.log" "$fuzz_build/build.log" 2>/dev/null | tail -30
    return 1
  fi
}

# The working corpus of a target: kept between runs in the build folder, started from the seeds.
fuzz_seed_wav() {
  local corpus=$1
  [ -z "$(ls -A "$corpus")" ] || return 0
  seed() { sox -n -r "$1" -c "$2" "${@:3}" "$corpus/seed-$1-$2-$#.wav" synth 0.02 sine 440 2>/dev/null; }
  seed 16000 1 -b 16
  seed 44100 2 -b 16
  seed 8000 1 -b 8
  seed 48000 3 -b 24
  seed 22050 1 -b 32 -e signed-integer
  seed 16000 2 -b 32 -e floating-point
  sox -n -r 8000 -c 1 -b 16 "$corpus/seed.au" synth 0.01 sine 440 2>/dev/null
}

# Runs one target. Arguments: the target's line of fuzz_targets, then libFuzzer options that set the
# length of the run (-max_total_time=S or -runs=N). The log is $fuzz_build/<name>.log; the status is
# libFuzzer's (non-zero when it found a crash, a leak, a time-out or a broken invariant).
fuzz_run() {
  local name dict max_len
  read -r name dict max_len <<<"$1"
  shift
  local corpus="$fuzz_build/corpus/$name" artifacts="$fuzz_build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  local seeds=()
  if [ "$name" = decode_wav ]; then
    fuzz_seed_wav "$corpus"
  else
    seeds=("$fuzz_root/tests/fuzz/corpus/$name")
  fi
  local dict_option=()
  [ "$dict" = - ] || dict_option=(-dict="$fuzz_root/tests/fuzz/dict/$dict")
  "$fuzz_build/tn_fuzz_$name" "$@" "${dict_option[@]}" -max_len="$max_len" -rss_limit_mb=2048 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" >"$fuzz_build/$name.log" 2>&1
}

# "executions coverage features" of a finished run, from its log.
fuzz_figures() {
  local log="$fuzz_build/$1.log"
  local runs cov ft
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  echo "${runs:-?} ${cov:-?} ${ft:-?}"
}
