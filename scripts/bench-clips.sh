#!/usr/bin/env bash
# Builds and runs the clip render benchmark under a virtual display: 1,
# 16 and 64 playing clips (still 1920x1080 medium, two effects) beside the
# same bare effect passes. Not part of CTest. Extra arguments go to Google
# Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZVR_BUILD_DIR:-build}
ZVR_BUILD_DIR=$build_dir scripts/build.sh --target clip_render_bench
export GDK_BACKEND=x11 NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/bin/clip_render_bench" "$@"
