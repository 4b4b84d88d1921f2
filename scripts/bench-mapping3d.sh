#!/usr/bin/env bash
# Builds and runs the 3D mesh benchmark under a virtual display: a
# 1,000,000-triangle OBJ file loaded as a mesh beside tinyobjloader's own
# parse of it, and one colour-ID pick over 100 objects at 1920 x 1080. Goals:
# the load within 1.3 times the parse; a pick under 2 ms. Not part of CTest.
# Extra arguments go to Google Benchmark.
exec "$(dirname "$0")/bench.sh" --display mapping3d_bench "$@"
