#!/usr/bin/env bash
# Builds and runs the track composite benchmark under a virtual display: 1
# to 4 tracks with 0, 1, 8 and 16 occupied layers at 1280x720 and 1920x1080
# beside bare textured quads. Not part of CTest. Extra arguments go to
# Google Benchmark.
exec "$(dirname "$0")/bench.sh" --display track_composite_bench "$@"
