#!/usr/bin/env bash
# Builds and runs the clip render benchmark under a virtual display: 1,
# 16 and 64 playing clips (still 1920x1080 medium, two effects) beside the
# same bare effect passes. Not part of CTest. Extra arguments go to Google
# Benchmark.
exec "$(dirname "$0")/bench.sh" --display clip_render_bench "$@"
