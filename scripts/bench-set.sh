#!/usr/bin/env bash
# Builds and runs the set file benchmark under a virtual display: a set of
# 100 patches saved (first and later saves) and loaded beside a plain write
# of the same bytes, then a summary with the file size, the ratio and the
# JPEG encode and decode share. Not part of CTest. Extra arguments go to
# Google Benchmark.
exec "$(dirname "$0")/bench.sh" --display set_file_bench "$@"
