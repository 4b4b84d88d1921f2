#!/usr/bin/env bash
# Builds and runs the frame-cache benchmark: playback of 1920x1080 DXT5 and
# lossless chunks (read whole or mapped) beside a memcpy of their bytes, and
# the cache writer's frames per second by quality beside the encoders' own
# rate. Not part of CTest. Extra arguments go to Google Benchmark.
exec "$(dirname "$0")/bench.sh" frame_cache_bench "$@"
