#!/usr/bin/env bash
# Builds and runs the keystone editor benchmark under a virtual display: brush
# dabs at pen size 400 on a 1920x1080 mask, a full undo step of 32 beamers
# with softedges, and the mask undo step's packing and restore of 1080p and 4K
# masks, flat and noisy (blockpack alone on the same masks:
# scripts/bench-blockpack.sh --benchmark_filter=mask). Not part of CTest.
# Extra arguments go to Google Benchmark.
exec "$(dirname "$0")/bench.sh" --display keystone_editor_bench "$@"
