#!/usr/bin/env bash
# Builds and runs the frame clock benchmark: the clock thread's CPU time per
# second of wall time at 25 fps, polling every millisecond and as it runs
# (rate cached, idle sleeps between ticks). Not part of CTest. Arguments: seconds per run, runs.
exec "$(dirname "$0")/bench.sh" frame_clock_bench "$@"
