#!/usr/bin/env bash
# Builds and runs the keystone file benchmark under a virtual display: save
# and load of a setup with a 3840x2160 mask (flat and noisy) beside the XML
# library's bare parse of the same file. Not part of CTest. Extra arguments
# go to Google Benchmark.
exec "$(dirname "$0")/bench.sh" --display keystone_file_bench "$@"
