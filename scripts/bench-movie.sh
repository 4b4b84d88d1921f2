#!/usr/bin/env bash
# Builds and runs the movie pipeline benchmark under a virtual display: a
# 10 s 1080p25 H.264 + AAC movie (made once in <build>/bench-media/) played
# in real time beside ffmpeg decoding it, then again with sound on a JACK
# dummy device (skipped when jackd cannot start). Not part of CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZVR_BUILD_DIR:-build}
ZVR_BUILD_DIR=$build_dir scripts/build.sh --target movie_decode_bench
export GDK_BACKEND=x11 NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/bin/movie_decode_bench" "$@"
