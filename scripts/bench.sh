#!/usr/bin/env bash
# Builds one benchmark target and runs it; with --display under a virtual
# X display (the GL benchmarks). Extra arguments go to Google Benchmark.
#   scripts/bench.sh [--display] <target> [benchmark arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
display=0
if [[ ${1:-} == --display ]]; then display=1; shift; fi
target=${1:?usage: scripts/bench.sh [--display] <target> [args]}
shift
build_dir=${ZVR_BUILD_DIR:-build}
ZVR_BUILD_DIR=$build_dir scripts/build.sh --target "$target"
if (( display )); then
  export GDK_BACKEND=x11 NO_AT_BRIDGE=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/bin/$target" "$@"
fi
exec "$build_dir/bin/$target" "$@"
