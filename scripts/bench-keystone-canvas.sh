#!/usr/bin/env bash
# Builds and runs the keystone canvas benchmark under a virtual display: the
# editor's drawing of 10 and 30 elements at the largest precision, with the
# construction shown and hidden, beside the output pass alone. Not part of
# CTest. Extra arguments go to Google Benchmark.
exec "$(dirname "$0")/bench.sh" --display keystone_canvas_bench "$@"
