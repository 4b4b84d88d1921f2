#!/usr/bin/env bash
# Builds and runs the file browser benchmark under a virtual display: a
# folder of 10,000 files listed and drawn beside `ls -f` (first screen and
# whole listing), thumbnails from the cache, and resident memory after a
# folder of 100,000 files. Not part of CTest.
#   scripts/bench-file-browser.sh [runs]
exec "$(dirname "$0")/bench.sh" --display file_browser_bench "$@"
