#!/usr/bin/env bash
# Makes the seeds of the movie reader's fuzz target (fuzz/corpus/movie_reader/)
# with ffmpeg: tiny movies and sound files of the kinds the reader meets.
# Each seed is the target's input: a choice byte and three bytes of seek
# target (see fuzz/movie_reader.cpp), then the file. The seeds are kept in the
# repository; run this again only to remake them (it replaces the seed-*
# files and leaves the reproducers alone).
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/corpus/movie_reader
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Same bytes at every run: no encoder names, dates or random identifiers.
exact=(-fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1)
picture="nullsrc=s=32x24:r=25,format=yuv420p,geq=lum='mod(N*40+X*4\\,256)':cb=128:cr=128"
tone="sine=frequency=1000:sample_rate=44100"

# seed NAME CHOICE VALUE FILE: the header (choice, value as 3 bytes big-endian) before the file.
seed() {
  local name=$1 choice=$2 value=$3 file=$4
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' "$choice" $((value >> 16 & 255)) $((value >> 8 & 255)) \
    $((value & 255)))" >"$out/seed-$name"
  cat "$file" >>"$out/seed-$name"
}
make() {
  local file=$1
  shift
  ffmpeg -nostdin -v error -y "$@" "${exact[@]}" "$work/$file"
}

# H.264 with B-frames (delayed pictures) and AAC in MP4; seek to half the duration.
make h264-aac.mp4 -f lavfi -i "$picture" -f lavfi -i "$tone" -frames:v 5 -t 0.2 -g 5 \
  -c:v libx264 -preset ultrafast -bf 2 -c:a aac -b:a 32k
seed h264-aac.mp4 2 $((1 << 23)) "$work/h264-aac.mp4"
# MPEG-4 part 2 in AVI with 16-bit PCM, 8 kHz mono; seek to 120 ms, then to the start.
make mpeg4-pcm.avi -f lavfi -i "$picture" -f lavfi -i sine=frequency=500:sample_rate=8000 -frames:v 5 -t 0.2 \
  -c:v mpeg4 -q:v 10 -c:a pcm_s16le -ac 1
seed mpeg4-pcm.avi 16 120 "$work/mpeg4-pcm.avi"
# MJPEG at an odd size in MOV; seek before the start.
make mjpeg-odd.mov -f lavfi -i "nullsrc=s=31x23:r=10,format=yuvj444p" -frames:v 5 -c:v mjpeg -q:v 20
seed mjpeg-odd.mov 4 300 "$work/mjpeg-odd.mov"
# Sound only: WAV, 6 channels at 22050 Hz; seek beyond the end.
make six.wav -f lavfi -i sine=frequency=700:sample_rate=22050 -t 0.03 -ac 6 -c:a pcm_s16le
seed six.wav 6 50 "$work/six.wav"
# Sound only: stereo AAC at 48 kHz in M4A; seek to the first picture's time (none: -1).
make sound.m4a -f lavfi -i sine=frequency=300:sample_rate=48000 -t 0.15 -ac 2 -c:a aac -b:a 32k
seed sound.m4a 8 0 "$work/sound.m4a"
# Raw H.264: no duration, measured by reading to the end; sound read first.
make raw.h264 -f lavfi -i "$picture" -frames:v 5 -c:v libx264 -preset ultrafast -bf 2
seed raw.h264 1 100 "$work/raw.h264"
# Variable frame rate: uneven gaps between the pictures; seek to the current position.
make vfr.mkv -f lavfi -i "$picture" -frames:v 5 -vf "setpts='N*N*2/TB/25'" -fps_mode vfr \
  -c:v libx264 -preset ultrafast
seed vfr.mkv 14 0 "$work/vfr.mkv"
# MPEG-TS: timestamps that start well above 0; MP2 sound; seek to the largest target.
make stream.ts -f lavfi -i "$picture" -f lavfi -i "$tone" -frames:v 5 -t 0.2 -c:v mpeg2video -c:a mp2
seed stream.ts 10 0 "$work/stream.ts"
# Negative start (B-frames with an edit list moved back); seek to the smallest target.
make negative.mp4 -f lavfi -i "$picture" -frames:v 5 -output_ts_offset -0.5 -c:v libx264 -preset ultrafast -bf 3
seed negative.mp4 12 0 "$work/negative.mp4"
# FLAC, mono at 11025 Hz: a rate far from the output one.
make low.flac -f lavfi -i sine=frequency=200:sample_rate=11025 -t 0.05 -c:a flac
seed low.flac 2 $((3 << 22)) "$work/low.flac"
ls -l "$out"
