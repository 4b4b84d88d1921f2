#!/usr/bin/env bash
# Builds and runs the keystone pass benchmark under a virtual display: 1, 10
# and 100 elements of 8 x 8 pivots at 1920x1080 beside bare textured quads,
# and mesh rebuilds of a dragged 8 x 8 grid. Not part of CTest. Extra
# arguments go to Google Benchmark.
exec "$(dirname "$0")/bench.sh" --display keystone_pass_bench "$@"
