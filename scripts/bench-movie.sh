#!/usr/bin/env bash
# Builds and runs the movie pipeline benchmark under a virtual display: a
# 10 s 1080p25 H.264 + AAC movie (made once in <build>/bench-media/) played
# in real time beside ffmpeg decoding it, then again with sound on a JACK
# dummy device (skipped when jackd cannot start). Not part of CTest.
exec "$(dirname "$0")/bench.sh" --display movie_decode_bench "$@"
