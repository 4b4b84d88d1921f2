#!/usr/bin/env bash
# Builds and runs the preload launch benchmark under a virtual display: a
# key mapped to a preload place's Trigger, timed to the launched clip's first
# frame on the output (a still and a preloaded movie), in frames of a
# stepped clock and in wall milliseconds at 25 fps. Not part of CTest. An
# argument "frames" or "wall" runs one of the two.
exec "$(dirname "$0")/bench.sh" --display preload_launch_bench "$@"
