#!/usr/bin/env bash
# Builds and runs the frame-cache benchmark: playback of 1920x1080 DXT5 and
# lossless chunks (read whole or mapped) beside a memcpy of their bytes, and
# the cache writer's frames per second by quality beside the encoders' own
# rate. Not part of CTest. Extra arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZVR_BUILD_DIR:-build}
ZVR_BUILD_DIR=$build_dir scripts/build.sh --target frame_cache_bench
exec "$build_dir/bin/frame_cache_bench" "$@"
