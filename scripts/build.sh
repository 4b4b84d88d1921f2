#!/usr/bin/env bash
# Configures (once) and builds the project into build/ with every core.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZVR_BUILD_DIR:-build}
export CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR=$PWD
gen=()
if command -v ninja >/dev/null 2>&1; then gen=(-G Ninja); fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --parallel "$(nproc)" "$@"
