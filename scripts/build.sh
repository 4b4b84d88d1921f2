#!/usr/bin/env bash
# Configures (once) and builds the project with every core.
#   ZVR_BUILD_DIR  build folder (build/)
#   ZVR_SANITIZE   instrumentation: address or thread (the folder should be its own)
#   ZVR_JOBS       compile jobs at once (every core)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZVR_BUILD_DIR:-build}
sanitize=${ZVR_SANITIZE:-}
export CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR=$PWD
gen=()
if command -v ninja >/dev/null 2>&1; then gen=(-G Ninja); fi
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# Instrumented builds run the tests only: no benchmarks.
if [ -n "$sanitize" ]; then options+=(-DZVR_SANITIZE="$sanitize" -DZVR_BUILD_BENCH=OFF); fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "${gen[@]}" "${options[@]}"
fi
cmake --build "$build_dir" --parallel "${ZVR_JOBS:-$(nproc)}" "$@"
