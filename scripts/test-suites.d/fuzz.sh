#!/usr/bin/env bash
# A short libFuzzer run of the WAV reader (longer by hand: TN_FUZZ_SECONDS=600).
exec bash tests/fuzz/run-short.sh "${TN_FUZZ_SECONDS:-30}"
