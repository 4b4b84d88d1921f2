#!/usr/bin/env bash
# Builds and runs the effect pass benchmark under a virtual display: one
# 1920x1080 pass with 0, 8 and 32 parameters and 1 to 4 samplers beside a
# bare textured quad. Not part of CTest. Extra arguments go to Google
# Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZVR_BUILD_DIR:-build}
ZVR_BUILD_DIR=$build_dir scripts/build.sh --target effect_pass_bench
export GDK_BACKEND=x11 NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/bin/effect_pass_bench" "$@"
