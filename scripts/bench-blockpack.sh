#!/usr/bin/env bash
# Builds and runs the blockpack benchmark: DXT5 qualities on one thread and on
# the pool beside stb_dxt and libsquish, and slice packing, on a 1920x1080
# picture. Not part of CTest. Extra arguments go to Google Benchmark, e.g.
#   scripts/bench-blockpack.sh --benchmark_filter=fastdxtc
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZVR_BUILD_DIR:-build}
ZVR_BUILD_DIR=$build_dir scripts/build.sh --target blockpack_bench
exec "$build_dir/bin/blockpack_bench" "$@"
