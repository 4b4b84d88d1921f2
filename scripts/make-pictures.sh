#!/usr/bin/env bash
# Draws the program's own pictures (splash, skin, keystone rasters, the
# dome wizard's side picture) with ImageMagick.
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
# The drawing's own digest beside the picture: a skin drawn by an older
# script is drawn again, so a new rectangle reaches every tree.
skin_drawn="$res/skin/.default_skin.drawn"
# rect X1 Y1 X2 Y2: the draw primitive for that rectangle, y turned top-down.
rect() { echo "rectangle $1,$((512 - $4)) $(($3 - 1)),$((511 - $2))"; }
# pt X Y: one point, y turned top-down.
pt() { echo "$1,$((511 - $2))"; }
skin_drawing=(-size 512x512 xc:none \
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
    -fill '#3a3f46' -draw "$(rect 84 0 114 15)" -fill '#22262b' -draw "$(rect 98 0 100 15)" \
    -fill '#d8dde3' \
    -draw "polygon $(pt 89 10) $(pt 93 10) $(pt 91 14)" -draw "polygon $(pt 89 4) $(pt 93 4) $(pt 91 0)" \
    -draw "polygon $(pt 88 5) $(pt 88 9) $(pt 84 7)" -draw "polygon $(pt 94 5) $(pt 94 9) $(pt 97 7)" \
    -draw "polygon $(pt 102 9) $(pt 112 9) $(pt 107 14)" -draw "polygon $(pt 102 5) $(pt 112 5) $(pt 107 0)" \
    -type TrueColorAlpha)
skin_digest=$(printf '%s\n' "${skin_drawing[@]}" | sha1sum | cut -d' ' -f1)
if [ ! -s "$skin" ] || [ "$(cat "$skin_drawn" 2>/dev/null)" != "$skin_digest" ]; then
  mkdir -p "$res/skin"
  "$convert_cmd" "${skin_drawing[@]}" PNG32:"$skin"
  echo "$skin_digest" >"$skin_drawn"
fi

# The keystone helper pictures: a raster per size folder, every name in
# every folder (the element page offers each name with each size). White
# lines on black and black on white: a 16-column grid of square cells,
# a frame on the outer pixels, the centre cross, both diagonals and the
# circle of the picture's height, for lining projectors up.
raster() {  # raster WIDTH HEIGHT BACKGROUND LINES FILE
  local w=$1 h=$2 bg=$3 fg=$4 out=$5
  local cell=$((w / 16)) cx=$((w / 2)) cy=$((h / 2)) r=$((h / 2 - 1))
  local lines="" x y
  for ((x = cell; x < w; x += cell)); do lines+="line $x,0 $x,$((h - 1)) "; done
  # Rows from the centre line out, so the grid is even about it.
  for ((y = cy % cell; y < h; y += cell)); do
    if [ "$y" -gt 0 ]; then lines+="line 0,$y $((w - 1)),$y "; fi
  done
  "$convert_cmd" -size "${w}x${h}" "xc:$bg" -fill none -stroke "$fg" -strokewidth 1 \
    -draw "$lines" \
    -draw "rectangle 0,0 $((w - 1)),$((h - 1))" \
    -draw "line 0,0 $((w - 1)),$((h - 1))" -draw "line 0,$((h - 1)) $((w - 1)),0" \
    -strokewidth 3 -draw "line $cx,0 $cx,$((h - 1))" -draw "line 0,$cy $((w - 1)),$cy" \
    -draw "circle $cx,$cy $cx,$((cy - r))" \
    -type TrueColor PNG24:"$out"
}
for size in 1024x768 1280x720 1920x1080; do
  folder="$res/skin/keystone/$size"
  mkdir -p "$folder"
  w=${size%x*} h=${size#*x}
  [ -s "$folder/Raster_White.png" ] || raster "$w" "$h" black white "$folder/Raster_White.png"
  [ -s "$folder/Raster_Black.png" ] || raster "$w" "$h" white black "$folder/Raster_Black.png"
done

# The dome wizard's side picture: a dome under a night sky with three
# projectors filling it, in the wizard's tall side format.
dome="$res/skin/recast/ConfSmall.bmp"
if [ ! -s "$dome" ]; then
  mkdir -p "$res/skin/recast"
  "$convert_cmd" -size 164x312 gradient:'#10243c-#2f5f8f' \
    -fill '#0b1522' -draw 'rectangle 0,236 163,311' \
    -fill '#1f3550' -stroke '#cfe3f7' -strokewidth 2 -draw 'ellipse 82,236 66,66 180,360' \
    -fill none -strokewidth 1 -stroke '#8fb3d6' \
    -draw 'ellipse 82,236 44,66 180,360' -draw 'ellipse 82,236 20,66 180,360' -draw 'line 82,170 82,236' \
    -draw 'ellipse 82,236 66,22 180,360' -draw 'ellipse 82,236 66,44 180,360' \
    -stroke '#cfe3f7' -strokewidth 2 -draw 'line 10,236 154,236' \
    -stroke none -fill 'rgba(255,214,120,0.35)' \
    -draw 'polygon 30,272 28,196 70,176' -draw 'polygon 82,280 58,172 106,172' -draw 'polygon 134,272 94,176 136,196' \
    -fill '#e8a33c' -draw 'rectangle 24,268 36,278' -draw 'rectangle 76,276 88,286' -draw 'rectangle 128,268 140,278' \
    -font "$font" -pointsize 15 -fill '#e8eef6' -annotate +14+40 'Dome' -annotate +14+60 'projection' \
    -pointsize 11 -fill '#9fb3c8' -annotate +14+80 'warp, blend and' -annotate +14+94 'black level maps' \
    -type TrueColor BMP3:"$dome"
fi
