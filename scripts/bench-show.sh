#!/usr/bin/env bash
# Builds and runs the show file benchmark: a large show saved and loaded
# beside zip and unzip of the same member files, then the ratios' inputs and
# the resident memory after one and ten loads. Not part of CTest. Extra
# arguments go to Google Benchmark.
exec "$(dirname "$0")/bench.sh" show_file_bench "$@"
