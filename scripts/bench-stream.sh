#!/usr/bin/env bash
# Builds and runs the network stream benchmark: 1280x720 pictures through the
# stream's MPEG-2 encoder and RTP sender beside `ffmpeg -f rawvideo ...
# -c:v mpeg2video -f rtp` on the same pictures, CPU time per picture and
# their ratio (goal <= 1.1). RTP goes to a loopback port only. Not part of CTest.
#   scripts/bench-stream.sh [pictures]
exec "$(dirname "$0")/bench.sh" stream_encoder_bench "$@"
