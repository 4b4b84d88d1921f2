#!/usr/bin/env bash
# Draws the program's own pictures (splash) with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
res=resources
font="$res/skin/font/monda/Monda-Bold.ttf"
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

# The skin: one 512 x 512 picture whose rectangles the controls cut out.
# Rectangles are given as the controls name them, y counted from the
# picture's bottom row (the texture's first row).
skin="$res/skin/default_skin.png"
if [ ! -s "$skin" ]; then
  mkdir -p "$res/skin"
  # rect X1 Y1 X2 Y2: the draw primitive for that rectangle, y turned top-down.
  rect() { echo "rectangle $1,$((512 - $4)) $(($3 - 1)),$((511 - $2))"; }
  # pt X Y: one point, y turned top-down.
  pt() { echo "$1,$((511 - $2))"; }
  "$convert_cmd" -size 512x512 xc:none \
    -fill '#3a3f46' -draw "$(rect 0 0 15 15)" \
    -stroke '#c8ced6' -strokewidth 1 \
    -draw "line $(pt 3 1) $(pt 13 11)" -draw "line $(pt 7 1) $(pt 13 7)" -draw "line $(pt 11 1) $(pt 13 3)" \
    -stroke none \
    -fill '#3a3f46' -draw "$(rect 15 0 32 33)" -draw "$(rect 32 0 50 33)" \
    -draw "$(rect 50 0 83 17)" -draw "$(rect 50 17 83 34)" \
    -fill '#d8dde3' \
    -draw "polygon $(pt 18 10) $(pt 29 10) $(pt 23 24)" \
    -draw "polygon $(pt 35 24) $(pt 47 24) $(pt 41 10)" \
    -draw "polygon $(pt 74 3) $(pt 74 14) $(pt 58 8)" \
    -draw "polygon $(pt 59 20) $(pt 59 31) $(pt 75 25)" \
    -fill '#2b3038' -draw "$(rect 114 0 179 64)" \
    -fill '#e8a33c' -draw "$(rect 122 14 171 50)" \
    -fill '#2b3038' -draw "polygon $(pt 138 22) $(pt 138 42) $(pt 156 32)" \
    -fill '#2b3038' -draw "$(rect 308 0 371 64)" \
    -stroke '#ffa100' -strokewidth 7 -fill none \
    -draw "polyline $(pt 318 34) $(pt 334 16) $(pt 362 50)" \
    -stroke none -fill '#2b3038' -draw "$(rect 443 64 512 119)" \
    -stroke '#d8dde3' -strokewidth 5 -fill none \
    -draw "circle $(pt 470 97) $(pt 470 110)" -draw "line $(pt 480 86) $(pt 500 70)" \
    -stroke none \
    -fill '#e8a33c' -draw "$(rect 440 8 495 44)" -draw "$(rect 440 44 462 52)" \
    -fill '#2b3038' -draw "$(rect 378 64 432 119)" \
    -stroke '#d8dde3' -strokewidth 5 -fill none -draw "arc $(pt 388 109) $(pt 422 75) 0,300" \
    -stroke none -fill '#d8dde3' -draw "polygon $(pt 414 104) $(pt 426 104) $(pt 420 94)" \
    -fill '#d8dde3' -draw "$(rect 318 80 332 102)" -draw "polygon $(pt 332 80) $(pt 348 70) $(pt 348 112) $(pt 332 102)" \
    -stroke '#d8dde3' -strokewidth 4 -fill none -draw "arc $(pt 344 104) $(pt 364 78) 300,60" \
    -stroke none \
    -type TrueColorAlpha PNG32:"$skin"
fi
