#!/usr/bin/env bash
# Builds and runs the DMX input benchmark: four Art-Net universes at 44 Hz,
# every channel changed, from a sender on this host's loopback to 2048 mapped
# widgets for 60 s (or the seconds given), frames at 25 fps: the per-frame
# dispatch cost and the latency from packet to value in frames. Not part of CTest.
#   scripts/bench-dmx.sh [seconds] [framerate]
exec "$(dirname "$0")/bench.sh" dmx_input_bench "$@"
