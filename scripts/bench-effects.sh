#!/usr/bin/env bash
# Builds and runs the effect pass benchmark under a virtual display: one
# 1920x1080 pass with 0, 8 and 32 parameters and 1 to 4 samplers beside a
# bare textured quad. Not part of CTest. Extra arguments go to Google
# Benchmark.
exec "$(dirname "$0")/bench.sh" --display effect_pass_bench "$@"
