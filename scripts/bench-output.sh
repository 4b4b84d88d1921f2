#!/usr/bin/env bash
# Builds and runs the output benchmark under a virtual display: the
# renderer's whole draw at 1920x1080 with 4 tracks beside a bare textured
# quad, then the frame cycle's rate and jitter at 60 fps with 4 tracks of 4
# stills at 1280x720; each with the unchanged stills' pictures kept and with
# every still drawn anew each frame. Not part of CTest. An argument "pass" or
# "cycle" runs one of the two; "roots" times the main window's roots;
# "movies" runs the cycle with 4 x 4 movies, each clip drawing its own pass
# and then handing its movie's texture straight to the track.
# "startup" [rounds] [seconds] runs the program's start-up to the first
# frame, its resident memory and its CPU at rest at 25 fps beside a bare
# two-window GLX loop, fresh processes in alternating rounds (startup_bench).
# Without an argument: pass, cycle and startup.
set -euo pipefail
here=$(dirname "$0")
case "${1:-}" in
  startup)
    shift
    exec "$here/bench.sh" --display startup_bench "$@"
    ;;
  "")
    "$here/bench.sh" --display output_pass_bench
    exec "$here/bench.sh" --display startup_bench
    ;;
  *)
    exec "$here/bench.sh" --display output_pass_bench "$@"
    ;;
esac
