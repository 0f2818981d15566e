#!/usr/bin/env bash
# Short libFuzzer runs of the WAV reader, the permission scopes, the command requests and the
# settings loader (longer by hand: TN_FUZZ_SECONDS=600; bench/fuzz/run-long.sh counts executions).
exec bash tests/fuzz/run-short.sh "${TN_FUZZ_SECONDS:-20}"
