#!/usr/bin/env bash
# Builds and runs the blockpack benchmark: DXT5 qualities on one thread and on
# the pool beside stb_dxt and libsquish, and slice packing, on a 1920x1080
# picture, and of 1080p and 4K output masks, flat and noisy (the keystone
# editor's undo packing of the same masks: scripts/bench-keystone-editor.sh).
# Not part of CTest. Extra arguments go to Google Benchmark, e.g.
#   scripts/bench-blockpack.sh --benchmark_filter=fastdxtc
#   scripts/bench-blockpack.sh --benchmark_filter=mask --ratio_rounds=0
exec "$(dirname "$0")/bench.sh" blockpack_bench "$@"
