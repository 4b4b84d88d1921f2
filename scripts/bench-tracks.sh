#!/usr/bin/env bash
# Builds and runs the track composite benchmark under a virtual display: 1
# to 4 tracks with 0, 1, 8 and 16 occupied layers at 1280x720 and 1920x1080
# beside bare textured quads. Not part of CTest. Extra arguments go to
# Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZVR_BUILD_DIR:-build}
ZVR_BUILD_DIR=$build_dir scripts/build.sh --target track_composite_bench
export GDK_BACKEND=x11 NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/bin/track_composite_bench" "$@"
