#!/usr/bin/env bash
# Builds and runs the CITP browse benchmark: a console on 127.0.0.1 lists
# four libraries of 250 pictures with GELI, GEIn and GETh (ten 128 x 128
# thumbnails a request), with the file-information cache cold and then
# warm, while frames run at the frame rate (25): replies per second and the
# main thread's stall per frame. No display. Not part of CTest.
#   scripts/bench-citp.sh [framerate]
exec "$(dirname "$0")/bench.sh" citp_browse_bench "$@"
