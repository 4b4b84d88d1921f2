#!/usr/bin/env bash
# Builds and runs the 3D keystone element benchmark under a virtual display:
# the element's frame at 1920 x 1080 with a 100,000-triangle mesh and four
# sources beside a bare draw of the same mesh with one texture, and the
# projector calibration from 6 and 60 points. Goals: the frame within 1.5
# times the bare draw; calibration under 50 ms for 60 points. Not part of CTest.
# Extra arguments go to Google Benchmark.
exec "$(dirname "$0")/bench.sh" --display keystone3d_bench "$@"
