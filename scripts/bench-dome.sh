#!/usr/bin/env bash
# Builds and runs the dome projection import benchmark: the three maps
# composed from 4 and 8 tiles of 1920 x 1080 beside the picture library's
# own PNG write of maps that size. Not part of CTest. Extra arguments go to
# Google Benchmark.
exec "$(dirname "$0")/bench.sh" dome_maps_bench "$@"
