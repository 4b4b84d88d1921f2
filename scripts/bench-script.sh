#!/usr/bin/env bash
# Builds and runs the script hook benchmark: a map line whose on_trigger runs
# a small script, fired 10 000 times (or the count given), beside a line
# without a script: microseconds per call and the resident memory over the
# run. No display needed. Not part of CTest.
#   scripts/bench-script.sh [calls]
exec "$(dirname "$0")/bench.sh" script_hook_bench "$@"
