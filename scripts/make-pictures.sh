#!/usr/bin/env bash
# Draws the program's own pictures (splash) with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
res=resources
font="$res/monda/Monda-Bold.ttf"
convert_cmd=$(command -v magick || command -v convert)

splash="$res/splash_KV-52.bmp"
if [ ! -s "$splash" ]; then
  # Pure white is the splash's transparent colour: the rounded card floats.
  "$convert_cmd" -size 640x320 xc:white \
    -fill '#1b222b' -draw 'roundrectangle 0,0 639,319 36,36' \
    -fill '#2f6fb0' -draw 'rectangle 40,200 600,206' \
    -font "$font" -pointsize 72 -fill '#e8eef6' -annotate +40+170 'Zorvander' \
    -pointsize 20 -fill '#9fb3c8' -annotate +42+250 'live video performance and media server' \
    -type TrueColor BMP3:"$splash"
fi
