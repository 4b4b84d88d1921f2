#!/usr/bin/env bash
# Builds and runs the grabber benchmark under a virtual display: Art-Net and
# DMX grabbers' per-frame step on a 1920x1080 output beside a bare read-back
# of the same size. Not part of CTest. Extra arguments go to Google Benchmark.
exec "$(dirname "$0")/bench.sh" --display grabber_output_bench "$@"
