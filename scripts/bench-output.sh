#!/usr/bin/env bash
# Builds and runs the output benchmark under a virtual display: the
# renderer's whole draw at 1920x1080 with 4 tracks beside a bare textured
# quad, then the frame cycle's rate and jitter at 60 fps with 4 tracks of 4
# stills at 1280x720; each with the unchanged stills' pictures kept and with
# every still drawn anew each frame. Not part of CTest. An argument "pass" or
# "cycle" runs one of the two; "roots" times the main window's roots;
# "movies" runs the cycle with 4 x 4 movies, each clip drawing its own pass
# and then handing its movie's texture straight to the track.
exec "$(dirname "$0")/bench.sh" --display output_pass_bench "$@"
