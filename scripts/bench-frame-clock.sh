#!/usr/bin/env bash
# Builds and runs the frame clock benchmark: the clock thread's wake-ups and
# CPU time per second and the frames' jitter at 25 and 60 fps, polling every
# millisecond, polling only while a frame runs, and as it runs (sleeping until
# a tick is due or a frame ends). Not part of CTest. Arguments: seconds per run, runs.
exec "$(dirname "$0")/bench.sh" frame_clock_bench "$@"
